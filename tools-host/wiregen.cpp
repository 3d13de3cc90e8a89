// Wire-scene and figure content: text meshes, motion-capture files, OBJ/MTL parts and curve
// files, written below the generated folder given as the first argument:
//
//   run/meshes/figure.objt      the figure's 19 numbered parts (objects 0-18), wire slot 0
//   run/meshes/wire<k>.objt     the meshes of wire slots 1-11
//   run/dancers/dancer_a.bvh    two dancers whose joints carry the body's part names
//   run/dancers/dancer_b.bvh    (hip, abdomen, chest, neck, head, lCollar, ...)
//   run/other/figure.bvh        a figure whose joints carry the rigid part names
//   run/other/obj/<part>.obj    its 15 part models, each with <part>.mtl beside it
//   run/curves/ring.crv         curve files as curve_save writes them
//   run/curves/spiral.crv
//
// Deterministic: everything is computed, nothing random.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "show/bvh.h"
#include "show/curve.h"

namespace {
namespace fs = std::filesystem;
constexpr double kPi = 3.14159265358979323846;
// The dancers stand about 46 units tall: the wire scenes scale them by 0.04 to 0.155 and set
// them 2 units apart. The figure mesh's parts are sized for that (the body scales them by ~45).
constexpr double kDancerUnit = 0.27;

// Opened in binary so that line ends stay a single newline on any platform.
bool write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // The file is closed even after a short write, since fclose stands first. Its result counts
    // too, because buffered data may only fail to reach the disk at that point.
    return std::fclose(file) == 0 && ok;
}

// Fixed four decimals keep the text free of exponents: 1e-7 becomes 0.0000. The buffer leaves
// ample room for the sizes used here; snprintf would cut off a longer number.
std::string num(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.4f", v);
    return buffer;
}

// ---- text meshes ----

struct MeshText {
    std::string text;
    // Counts over the whole text. OBJ numbering starts at 1 and does not restart at an object, so
    // a shape that follows another has to continue from these.
    int positions = 0, normals = 0, texCoords = 0;

    // Returns the number of the new position, ready for use in a face line. The counter and the
    // text must only change together.
    int v(double x, double y, double z) {
        text += "v " + num(x) + " " + num(y) + " " + num(z) + "\n";
        return ++positions;
    }
    int vn(double x, double y, double z) {
        text += "vn " + num(x) + " " + num(y) + " " + num(z) + "\n";
        return ++normals;
    }
    int vt(double u, double w) {
        text += "vt " + num(u) + " " + num(w) + "\n";
        return ++texCoords;
    }
    // Opens an object without touching the counters; the shapes written after it belong to it.
    void object(const std::string& name) { text += "o " + name + "\n"; }

    // A box in the position//normal form, each side one quad (two fan triangles).
    void box(double cx, double cy, double cz, double hx, double hy, double hz) {
        // The bits of i choose the corner: 4 for x, 2 for y, 1 for z. Corner 5 is therefore +x,
        // -y, +z.
        int p[8];
        for (int i = 0; i < 8; ++i)
            p[i] = v(cx + (i & 4 ? hx : -hx), cy + (i & 2 ? hy : -hy), cz + (i & 1 ? hz : -hz));
        // Row s lists the corners of the side whose outward direction is normal[s], so both tables
        // must keep the same order. The corners run counter-clockwise seen from outside.
        static const int sides[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        static const double normal[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
        for (int s = 0; s < 6; ++s) {
            const int n = vn(normal[s][0], normal[s][1], normal[s][2]);
            text += "f";
            for (int k = 0; k < 4; ++k) text += " " + std::to_string(p[sides[s][k]]) + "//" + std::to_string(n);
            text += "\n";
        }
    }

    // A torus about the y axis in the position/texture/normal form.
    void torus(double R, double r, int segments, int sides) {
        // Taken before anything is added. The three kinds may start at different numbers, as faces
        // without textures or normals can come before, so each needs its own base.
        const int first = positions + 1, firstT = texCoords + 1, firstN = normals + 1;
        for (int i = 0; i < segments; ++i)
            for (int j = 0; j < sides; ++j) {
                const double a = 2 * kPi * i / segments, b = 2 * kPi * j / sides;
                // a runs round the ring and b round the tube: R + r * cos(b) is the distance from
                // the y axis, and the normal below is the same direction without the radii.
                v((R + r * std::cos(b)) * std::cos(a), r * std::sin(b), (R + r * std::cos(b)) * std::sin(a));
                vt(double(i) / segments, double(j) / sides);
                vn(std::cos(b) * std::cos(a), std::sin(b), std::cos(b) * std::sin(a));
            }
        auto corner = [&](int i, int j) {
            // The remainders join the last segment and side to the first. With 16 segments and 8
            // sides, corner(16, 8) is k = 0 again, so no points are doubled at the seam.
            const int k = (i % segments) * sides + (j % sides);
            return std::to_string(first + k) + "/" + std::to_string(firstT + k) + "/" + std::to_string(firstN + k);
        };
        for (int i = 0; i < segments; ++i)
            for (int j = 0; j < sides; ++j)
                text += "f " + corner(i, j) + " " + corner(i, j + 1) + " " + corner(i + 1, j + 1) + " " +
                        corner(i + 1, j) + "\n";
    }

    // A sphere of rings in the position/texture form (normals computed at load).
    void sphere(double radius, int rings, int segments) {
        // Both loops below include their upper end. The seam column is stored twice, with texture
        // coordinate 0 and 1, so the image does not run backwards across the last quad.
        const int first = positions + 1, firstT = texCoords + 1;
        for (int i = 0; i <= rings; ++i)
            for (int j = 0; j <= segments; ++j) {
                const double a = kPi * i / rings, b = 2 * kPi * j / segments;
                v(radius * std::sin(a) * std::cos(b), radius * std::cos(a), radius * std::sin(a) * std::sin(b));
                vt(double(j) / segments, double(i) / rings);
            }
        auto corner = [&](int i, int j) {
            // A row holds segments + 1 points. With 12 segments, corner(1, 0) is k = 13. In the
            // first and last ring one edge of each quad shrinks to the pole.
            const int k = i * (segments + 1) + j;
            return std::to_string(first + k) + "/" + std::to_string(firstT + k);
        };
        for (int i = 0; i < rings; ++i)
            for (int j = 0; j < segments; ++j)
                text += "f " + corner(i, j) + " " + corner(i, j + 1) + " " + corner(i + 1, j + 1) + " " +
                        corner(i + 1, j) + "\n";
    }

    // Plain position faces with numbers counted back from the last position.
    void octahedron(double size) {
        // In order +x, -x, +y, -y, +z, -z, which the face table numbers 1 to 6.
        v(size, 0, 0), v(-size, 0, 0), v(0, size, 0), v(0, -size, 0), v(0, 0, size), v(0, 0, -size);
        static const int faces[8][3] = {{1, 3, 5}, {3, 2, 5}, {2, 4, 5}, {4, 1, 5},
                                        {3, 1, 6}, {2, 3, 6}, {4, 2, 6}, {1, 4, 6}};
        // Subtracting 7 turns 1..6 into -6..-1, where -1 is the position written last. The faces
        // thus fit after any earlier shape, provided no position comes between them and these six.
        for (const auto& f : faces)
            text += "f " + std::to_string(f[0] - 7) + " " + std::to_string(f[1] - 7) + " " + std::to_string(f[2] - 7) + "\n";
    }

    void tetrahedron(double size) {
        // Alternate corners of a cube, so all six edges have the same length, 2.83 times the size.
        // The declarations run left to right, which fixes the numbering.
        const int a = v(size, size, size), b = v(-size, -size, size), c = v(-size, size, -size), d = v(size, -size, -size);
        text += "f " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + "\n";
        text += "f " + std::to_string(a) + " " + std::to_string(d) + " " + std::to_string(b) + "\n";
        text += "f " + std::to_string(a) + " " + std::to_string(c) + " " + std::to_string(d) + "\n";
        text += "f " + std::to_string(b) + " " + std::to_string(d) + " " + std::to_string(c) + "\n";
    }
};

// The figure's parts, one box per object number, sized in the mesh's units (the body scales
// them by about 45 into the motion's centimetres).
std::string figure_mesh() {
    MeshText m;
    m.text = "# the figure's parts, objects 0-18\n";
    // Half sizes in x, y and z. The row is the object number, so rows must not be reordered.
    static const double half[19][3] = {
        {0.05, 0.03, 0.12}, {0.05, 0.03, 0.12}, {0.12, 0.12, 0.07}, {0.05, 0.45, 0.05}, {0.06, 0.45, 0.06},
        {0.06, 0.45, 0.06}, {0.14, 0.12, 0.08}, {0.05, 0.05, 0.05}, {0.06, 0.03, 0.03}, {0.06, 0.03, 0.03},
        {0.25, 0.04, 0.04}, {0.25, 0.04, 0.04}, {0.27, 0.05, 0.05}, {0.27, 0.05, 0.05}, {0.1, 0.05, 0.05},
        {0.1, 0.05, 0.05},  {0.17, 0.2, 0.1},   {0.04, 0.08, 0.04}, {0.08, 0.1, 0.09},
    };
    for (int k = 0; k < 19; ++k) {
        m.object("part" + std::to_string(k));
        // Every part is centred on its own origin. A half height of 0.45 is written as 0.1215;
        // scaled by 45, the full part is about 10.9 high, close to the dancers' 42 * 0.27 = 11.34
        // long thigh.
        m.box(0, 0, 0, kDancerUnit * half[k][0], kDancerUnit * half[k][1], kDancerUnit * half[k][2]);
    }
    return m.text;
}

std::string wire_mesh(int slot) {
    // A slot outside 1..11 matches no case and yields only the comment line.
    MeshText m;
    m.text = "# wire slot " + std::to_string(slot) + "\n";
    switch (slot) {
    case 1: m.object("star"); m.octahedron(2.0); break;
    case 2: m.object("ball"); m.sphere(1.0, 8, 12); break;
    case 3: m.object("cube"); m.box(0, 0, 0, 1, 1, 1); break;
    case 4: m.object("tetra"); m.tetrahedron(1.0); break;
    case 5: m.object("ring"); m.torus(2.0, 0.4, 16, 8); break;
    case 6:
        m.object("tower");
        // Eight blocks, 1.6 high and 2 apart, so gaps of 0.4 remain. They narrow upwards from a
        // half width of 1.5 at y = -8 to 0.8 at y = 6.
        for (int i = 0; i < 8; ++i) m.box(0, 2.0 * i - 8.0, 0, 1.5 - 0.1 * i, 0.8, 1.5 - 0.1 * i);
        break;
    case 7: m.object("hoop"); m.torus(4.0, 1.0, 24, 10); break;
    case 8:
        // The numbering runs on through all three objects: the ring takes positions 1 to 144, the
        // star 145 to 150 and the plate 151 to 158.
        m.object("flat_ring");
        m.torus(2.5, 0.3, 24, 6);
        m.object("star");
        m.octahedron(2.0);
        m.object("plate");
        m.box(0, 0, 0, 2.0, 0.3, 2.0);
        break;
    case 9: m.object("cube"); m.box(0, 0, 0, 0.7, 0.7, 0.7); break;
    case 10: m.object("torus"); m.torus(2.0, 0.6, 20, 10); break;
    case 11: m.object("tetra"); m.tetrahedron(0.6); break;
    }
    return m.text;
}

// ---- motion-capture files ----

struct JointRow {
    // Also selects the movement: motion_file looks for parts of this name, and a joint that
    // matches nothing keeps zero rotation.
    const char* name;
    // Index into the same table. Rows must stand depth first, a joint followed by its whole
    // subtree: write_joint nests by parent, while motion_file writes values in row order, and a
    // BVH reader pairs the two by position.
    int parent;  // -1: the root
    double offset[3];
    double end[3];  // End Site offset of a chain's last joint (all zero: none)
};

// The dancers carry the names the body's part tables look for.
const JointRow dancer_joints[] = {
    {"hip", -1, {0, 0, 0}, {}},          {"abdomen", 0, {0, 10, 0}, {}},     {"chest", 1, {0, 15, 0}, {}},
    {"neck", 2, {0, 20, 0}, {}},         {"head", 3, {0, 8, 0}, {0, 15, 0}}, {"lCollar", 2, {3, 17, 0}, {}},
    {"lShldr", 5, {12, 0, 0}, {}},       {"lForeArm", 6, {27, 0, 0}, {}},    {"lHand", 7, {25, 0, 0}, {10, 0, 0}},
    {"rCollar", 2, {-3, 17, 0}, {}},     {"rShldr", 9, {-12, 0, 0}, {}},     {"rForeArm", 10, {-27, 0, 0}, {}},
    {"rHand", 11, {-25, 0, 0}, {-10, 0, 0}}, {"lThigh", 0, {9, 0, 0}, {}},   {"lShin", 13, {0, -42, 0}, {}},
    {"lFoot", 14, {0, -40, 0}, {0, -5, 12}}, {"rThigh", 0, {-9, 0, 0}, {}},  {"rShin", 16, {0, -42, 0}, {}},
    {"rFoot", 17, {0, -40, 0}, {0, -5, 12}},
};

// The figure carries the names of the rigid parts.
const JointRow figure_joints[] = {
    {"Hips", -1, {0, 0, 0}, {}},               {"Chest", 0, {0, 10, 0}, {}},
    {"Chest2", 1, {0, 15, 0}, {}},             {"Neck", 2, {0, 20, 0}, {}},
    {"Head", 3, {0, 8, 0}, {0, 15, 0}},        {"LeftShoulder", 2, {15, 17, 0}, {}},
    {"LeftElbow", 5, {27, 0, 0}, {}},          {"LeftWrist", 6, {25, 0, 0}, {10, 0, 0}},
    {"RightShoulder", 2, {-15, 17, 0}, {}},    {"RightElbow", 8, {-27, 0, 0}, {}},
    {"RightWrist", 9, {-25, 0, 0}, {-10, 0, 0}}, {"LeftHip", 0, {9, 0, 0}, {}},
    {"LeftKnee", 11, {0, -42, 0}, {}},         {"LeftAnkle", 12, {0, -40, 0}, {0, -5, 12}},
    {"RightHip", 0, {-9, 0, 0}, {}},           {"RightKnee", 14, {0, -42, 0}, {}},
    {"RightAnkle", 15, {0, -40, 0}, {0, -5, 12}},
};

// `unit`: motion units per centimetre of the tables.
void write_joint(std::string& text, const JointRow* rows, int count, int index, int depth, double unit) {
    // Writes joint `index` with everything below it by calling itself for each child; depth only
    // sets the indentation.
    const std::string pad(2 * depth, ' ');
    const JointRow& j = rows[index];
    text += pad + (j.parent < 0 ? "ROOT " : "JOINT ") + j.name + "\n" + pad + "{\n";
    text += pad + "  OFFSET " + num(unit * j.offset[0]) + " " + num(unit * j.offset[1]) + " " + num(unit * j.offset[2]) + "\n";
    // The root carries a position before its rotations. The order Z, X, Y has to match the order
    // in which motion_file writes its numbers.
    text += pad + (j.parent < 0 ? "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
                                : "  CHANNELS 3 Zrotation Xrotation Yrotation\n");
    bool child = false;
    // Children are found by scanning the whole table and come out in row order.
    for (int k = 0; k < count; ++k)
        if (rows[k].parent == index) {
            write_joint(text, rows, count, k, depth + 1, unit);
            child = true;
        }
    // A joint without children closes its chain with an End Site, which gives the last bone its
    // length.
    if (!child) {
        text += pad + "  End Site\n" + pad + "  {\n";
        text += pad + "    OFFSET " + num(unit * j.end[0]) + " " + num(unit * j.end[1]) + " " + num(unit * j.end[2]) + "\n" +
                pad + "  }\n";
    }
    text += pad + "}\n";
}

// A dance: hips sway, arms swing and legs step; `style` shifts phases and amplitudes.
std::string motion_file(const JointRow* rows, int count, int frames, double style, double unit) {
    // The frame count here must equal the number of lines below. A line holds 6 numbers for the
    // root and 3 for each other joint: 60 for the 19 dancer joints, 54 for the figure's 17.
    std::string text = "HIERARCHY\n";
    write_joint(text, rows, count, 0, 0, unit);
    text += "MOTION\nFrames: " + std::to_string(frames) + "\nFrame Time: 0.033333\n";
    for (int f = 0; f < frames; ++f) {
        // Stops one step short of the full circle, so the last frame leads back into the first:
        // frame 47 of 48 stands at 352.5 degrees.
        const double phase = 2 * kPi * f / frames;
        std::string line;
        for (int k = 0; k < count; ++k) {
            double z = 0, x = 0, y = 0;
            const std::string name = rows[k].name;
            // Covers both naming styles, lShldr and LeftShoulder. Names without a side count as
            // right, which has no effect because their branches use neither side nor swing.
            const bool left = name[0] == 'l' || name.rfind("Left", 0) == 0;
            const double side = left ? 1.0 : -1.0;
            // The right side runs half a cycle behind the left, so when one arm or leg is at one
            // end of its swing the other is at the opposite end.
            const double swing = std::sin(phase + (left ? 0.0 : kPi) + style);
            // Must be tested before the names, as the figure's root Hips would otherwise match Hip
            // and move like a thigh.
            if (k == 0) {
                // The hips rise and sink twice per cycle around 92, just above the 87 of the leg
                // offsets (42 + 40 + 5). Only this position is scaled by unit; rotations are
                // angles and stay as they are.
                line += num(unit * 5 * std::sin(phase)) + " " + num(unit * (92 + 3 * std::sin(2 * phase))) + " 0 ";
                z = 5 * std::sin(phase + style), y = 25 * style * std::sin(phase);
            } else if (name.find("Shldr") != std::string::npos || name.find("Shoulder") != std::string::npos) {
                // The arms point along +x and -x at rest, so opposite signs lower both. The angle
                // runs from 20 to 90 degrees below the horizontal.
                z = side * (-55 + 35 * swing);
            } else if (name.find("ForeArm") != std::string::npos || name.find("Elbow") != std::string::npos) {
                y = side * (30 + 25 * swing);
            } else if (name.find("Thigh") != std::string::npos || name.find("Hip") != std::string::npos) {
                x = 25 * swing;
            } else if (name.find("Shin") != std::string::npos || name.find("Knee") != std::string::npos) {
                // Stays within 0..40, so the knee bends one way only.
                x = 20 + 20 * swing;
            } else if (name == "head" || name == "Head") {
                y = 15 * std::sin(2 * phase + style);
            } else if (name == "abdomen" || name == "Chest") {
                // Leans against the roll of the hips, which keeps the upper body steadier. The
                // comparison is for the full name, so Chest2 is not moved as well.
                z = -4 * std::sin(phase);
            }
            // Written in channel order Z, X, Y, not x, y, z. The blank is left out after the last
            // joint.
            line += num(z) + " " + num(x) + " " + num(y) + (k + 1 < count ? " " : "");
        }
        text += line + "\n";
    }
    return text;
}

// ---- the figure's part models ----

const char* const part_models[15] = {"leftforeleg", "rightforeleg", "leftthigh",  "rightthigh", "leftfoot",
                                     "rightfoot",   "torso",        "leftshoulder", "rightshoulder", "leftforearm",
                                     "rightforearm", "lefthand",    "righthand",  "neck",       "head"};

// A box with one normal per vertex, in the vertex//normal form.
std::string part_obj(const std::string& name, double hx, double hy, double hz) {
    // The material name and the .mtl file name both come from name, and part_mtl must be given the
    // same one for the reference to resolve.
    std::string text = "# " + name + "\nmtllib " + name + ".mtl\nusemtl " + name + "\n";
    for (int i = 0; i < 8; ++i) {
        const double x = i & 4 ? hx : -hx, y = i & 2 ? hy : -hy, z = i & 1 ? hz : -hz;
        text += "v " + num(x) + " " + num(y) + " " + num(z) + "\n";
    }
    for (int i = 0; i < 8; ++i) {
        // Each normal points along the corner's diagonal with components of 1 / sqrt(3) = 0.5774,
        // so shading blends over the edges instead of showing flat sides.
        const double x = i & 4 ? 1 : -1, y = i & 2 ? 1 : -1, z = i & 1 ? 1 : -1, l = std::sqrt(3.0);
        text += "vn " + num(x / l) + " " + num(y / l) + " " + num(z / l) + "\n";
    }
    // Two triangles per side, counted from 1, with the same corner order as MeshText::box.
    // Position i and normal i belong to the same corner, so one number serves for both.
    static const int tris[12][3] = {{1, 2, 4}, {1, 4, 3}, {5, 7, 8}, {5, 8, 6}, {1, 5, 6}, {1, 6, 2},
                                    {3, 4, 8}, {3, 8, 7}, {1, 3, 7}, {1, 7, 5}, {2, 6, 8}, {2, 8, 4}};
    for (const auto& t : tris) {
        text += "f";
        for (int k : t) text += " " + std::to_string(k) + "//" + std::to_string(k);
        text += "\n";
    }
    return text;
}

std::string part_mtl(const std::string& name, int index) {
    // Goes from 0.4 for the first part to 0.96 for the fifteenth, while blue falls from 0.6 to
    // 0.04. An index above 15 would leave the range 0..1.
    const double shade = 0.4 + 0.04 * index;
    return "newmtl " + name + "\nNs 32\nd 1\nillum 2\nKa 0.2 0.2 0.2\nKd " + num(shade) + " " + num(0.5) + " " +
           num(1.0 - shade) + "\nKs 0.3 0.3 0.3\n";
}

// Places the points evenly over one turn without repeating the first at the end: 16 points lie
// 22.5 degrees apart. With climb 0.25, the 40th point stands at height 9.75.
bool write_curve(const fs::path& path, int points, double radius, double climb) {
    Curve curve;
    for (int i = 0; i < points; ++i) {
        const double a = 2 * kPi * i / points;
        curve.points.push_back({1, static_cast<float>(radius * std::cos(a)), static_cast<float>(climb * i),
                                static_cast<float>(radius * std::sin(a))});
        // Kept equal to the number of points by hand, since the two are separate fields.
        ++curve.count;
    }
    fs::create_directories(path.parent_path());
    return curve_save(curve, path.string());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s GENERATED_DIR\n", argv[0]);
        return 2;
    }
    const fs::path run = fs::path(argv[1]) / "run";
    bool ok = write_text(run / "meshes" / "figure.objt", figure_mesh());
    for (int slot = 1; slot < 12; ++slot)
        ok = write_text(run / "meshes" / ("wire" + std::to_string(slot) + ".objt"), wire_mesh(slot)) && ok;
    // Taken from the tables, so an added joint is counted in both the hierarchy and the motion
    // lines.
    constexpr int dancers = static_cast<int>(std::size(dancer_joints));
    constexpr int figure = static_cast<int>(std::size(figure_joints));
    // The dancers differ in length and style: 48 frames last about 1.6 seconds, 64 about 2.1. With
    // style 0 the hips do not twist, as the style scales that angle.
    ok = write_text(run / "dancers" / "dancer_a.bvh", motion_file(dancer_joints, dancers, 48, 0.0, kDancerUnit)) && ok;
    ok = write_text(run / "dancers" / "dancer_b.bvh", motion_file(dancer_joints, dancers, 64, 0.7, kDancerUnit)) && ok;
    // Unit 1.0 keeps the table's centimetres, which the part models below are sized in.
    ok = write_text(run / "other" / "figure.bvh", motion_file(figure_joints, figure, 32, 0.3, 1.0)) && ok;
    // Half sizes in the order of part_models; both lists must change together. A thigh of half
    // height 21 is 42 long, exactly the offset from hip to knee, and the foreleg's 20 fits the 40
    // to the ankle.
    static const double sizes[15][3] = {
        {4, 20, 4}, {4, 20, 4}, {5, 21, 5}, {5, 21, 5}, {4, 3, 8}, {4, 3, 8}, {15, 22, 9}, {13, 3, 3},
        {13, 3, 3}, {12, 3, 3}, {12, 3, 3}, {5, 2, 3},  {5, 2, 3}, {3, 5, 3}, {8, 10, 9},
    };
    for (int i = 0; i < 15; ++i) {
        const std::string name = part_models[i];
        ok = write_text(run / "other" / "obj" / (name + ".obj"), part_obj(name, sizes[i][0], sizes[i][1], sizes[i][2])) && ok;
        ok = write_text(run / "other" / "obj" / (name + ".mtl"), part_mtl(name, i)) && ok;
    }
    // Every part the figure's joints ask for is written above.
    for (const BvhPartRow& row : bvh_part_table) ok = fs::exists(run / row.model) && ok;
    ok = write_curve(run / "curves" / "ring.crv", 16, 5.0, 0.0) && ok;
    ok = write_curve(run / "curves" / "spiral.crv", 40, 3.0, 0.25) && ok;
    if (!ok) std::fprintf(stderr, "wiregen: writing below %s failed\n", run.c_str());
    // Any failed write, or a model named in bvh_part_table that does not exist, ends in 1; wrong
    // arguments give 2.
    return ok ? 0 : 1;
}
