// Model writers and procedural shapes for generated content.
#include "tools-host/modelwriter.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

using Bytes = std::vector<uint8_t>;

void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

struct Vec3 {
    float x, y, z;
};
Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Here k is a vertex number, not a float index: vertex 2 is read from elements 6, 7 and 8.
Vec3 position(const ModelMesh& m, int k) { return {m.positions[3 * k], m.positions[3 * k + 1], m.positions[3 * k + 2]}; }

// Turns every face whose normal points towards `inner(face centre)` around.
template <typename Inner>
void orient_outward(ModelMesh& m, Inner inner) {
    // Winding is judged face by face, so callers may build faces in whatever order is convenient
    // and call this last. `inner` receives the face centre and must return a point behind that
    // face.
    for (size_t f = 0; f + 2 < m.corners.size(); f += 3) {
        const Vec3 a = position(m, m.corners[f]), b = position(m, m.corners[f + 1]), c = position(m, m.corners[f + 2]);
        const Vec3 centre{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
        // The cross product of the two edges is the face normal. A negative dot product with the
        // direction from the inner point to the face centre means the normal looks inward, and
        // swapping two corners reverses it. A face without area gives zero and stays as it is.
        if (dot(cross(sub(b, a), sub(c, a)), sub(centre, inner(centre))) < 0) std::swap(m.corners[f + 1], m.corners[f + 2]);
    }
}

// A quad a-b-c-d as two faces.
void add_quad(ModelMesh& m, uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    // Both faces share the diagonal a-c and run the same way round, so the corners must be passed
    // in order around the outline.
    m.add_face(a, b, c);
    m.add_face(a, c, d);
}

// A grid of (rows + 1) x (columns + 1) vertices from `point(row, column)` joined by quads.
template <typename Point>
void add_grid(ModelMesh& m, int rows, int columns, Point point) {
    // Vertices already in the mesh shift the numbering, so the first new number has to be read
    // before the loop adds more. Vertex numbers are 16 bits wide, which limits how large a grid
    // can be joined.
    const uint16_t first = uint16_t(m.vertex_count());
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c) {
            const Vec3 p = point(r, c);
            // Texture coordinates run from 0 to 1 across the grid, so both `rows` and `columns`
            // must be at least 1. On closed shapes the last column lies on the first but keeps its
            // own vertices, letting u end at 1 instead of jumping back to 0.
            m.add_vertex(p.x, p.y, p.z, float(c) / float(columns), float(r) / float(rows));
        }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // A row holds columns + 1 vertices, so the vertex in the next row is that many further
            // on. With 2 columns and first = 0, the first quad is 0, 1, 4, 3.
            const uint16_t a = uint16_t(first + r * (columns + 1) + c);
            add_quad(m, a, uint16_t(a + 1), uint16_t(a + columns + 2), uint16_t(a + columns + 1));
        }
}

// A convex quad outline (x, y corners in order) extruded from z = -depth/2 to +depth/2.
void add_prism(ModelMesh& m, const float outline[4][2], float depth) {
    // The prism is built in a mesh of its own because its faces are oriented around its own
    // centre; doing that in `m` would also turn the faces of earlier prisms by the wrong centre.
    ModelMesh part;
    const float z[2] = {-depth / 2, depth / 2};
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < 4; ++k) part.add_vertex(outline[k][0], outline[k][1], z[side], side ? 1.0f : 0.0f, float(k) / 3.0f);
    // Vertices 0 to 3 are the outline at -depth/2 and 4 to 7 the same corners at +depth/2. Both
    // caps are wound alike here, and orient_outward later turns whichever looks inward.
    add_quad(part, 0, 1, 2, 3);
    add_quad(part, 4, 5, 6, 7);
    for (int k = 0; k < 4; ++k) {
        // The last side wraps round to the first corner: k = 3 gives n = 0 and the quad 3, 0, 4,
        // 7.
        const int n = (k + 1) % 4;
        add_quad(part, uint16_t(k), uint16_t(n), uint16_t(n + 4), uint16_t(k + 4));
    }
    Vec3 centre{0, 0, 0};
    // The average of the corners lies inside the outline only because the outline is convex. Its z
    // stays 0, as the two caps are symmetric about that plane.
    for (int k = 0; k < 4; ++k) centre.x += outline[k][0] / 4, centre.y += outline[k][1] / 4;
    orient_outward(part, [&](Vec3) { return centre; });
    // Corner numbers in `part` start at 0, so they are moved up by the vertices already in `m`.
    // This must be read before the positions are appended.
    const uint16_t first = uint16_t(m.vertex_count());
    m.positions.insert(m.positions.end(), part.positions.begin(), part.positions.end());
    m.uvs.insert(m.uvs.end(), part.uvs.begin(), part.uvs.end());
    for (uint16_t c : part.corners) m.corners.push_back(uint16_t(first + c));
}

ModelMesh ellipsoid(const std::string& name, Vec3 centre, Vec3 radii, int rings, int segments) {
    // The unit sphere arrives with its degenerate faces dropped and its winding set. Stretching by
    // positive radii and moving it keeps the faces outward, so nothing has to be oriented again.
    ModelMesh m = model_sphere(1.0f, rings, segments);
    m.name = name;
    for (size_t k = 0; k < m.positions.size(); k += 3) {
        m.positions[k] = centre.x + m.positions[k] * radii.x;
        m.positions[k + 1] = centre.y + m.positions[k + 1] * radii.y;
        m.positions[k + 2] = centre.z + m.positions[k + 2] * radii.z;
    }
    return m;
}

}  // namespace

void model_put_u16(std::vector<uint8_t>& out, uint32_t v) {
    // The low byte goes first, and bits above the sixteenth are dropped: 0x1234 is stored as 34
    // 12.
    for (int k = 0; k < 2; ++k) out.push_back(uint8_t(v >> (8 * k)));
}

void model_put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(v >> (8 * k)));
}

void model_put_f32(std::vector<uint8_t>& out, float f) {
    uint32_t bits;
    // Copying the bytes takes the float's bit pattern without converting its value: 1.0f becomes
    // 0x3F800000, stored as 00 00 80 3F.
    std::memcpy(&bits, &f, sizeof bits);
    model_put_u32(out, bits);
}

std::vector<uint8_t> model3ds_chunk(uint16_t id, const std::vector<uint8_t>& body) {
    Bytes out;
    model_put_u16(out, id);
    // The size counts the 2-byte id and the 4-byte size field itself, so a 4-byte body gives 10
    // and an empty one 6.
    model_put_u32(out, uint32_t(body.size() + 6));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

uint16_t ModelMesh::add_vertex(float x, float y, float z, float u, float v) {
    positions.insert(positions.end(), {x, y, z});
    uvs.insert(uvs.end(), {u, v});
    // The count already includes the new vertex, so its number is one less. The result is 16 bits
    // wide, as are the face corners that use it.
    return uint16_t(vertex_count() - 1);
}

std::vector<uint8_t> model3d_file_bytes(const std::vector<ModelMesh>& meshes) {
    Bytes out;
    // The object count comes first, then each mesh with its two counts, 20 bytes per vertex and 8
    // per face. A single cube of 24 vertices and 12 faces takes 4 + 8 + 480 + 96 = 588 bytes.
    model_put_u32(out, uint32_t(meshes.size()));
    for (const ModelMesh& m : meshes) {
        model_put_u32(out, uint32_t(m.vertex_count()));
        model_put_u32(out, uint32_t(m.face_count()));
        // The file keeps x, depth, up.
        for (int k = 0; k < m.vertex_count(); ++k) {
            model_put_f32(out, m.positions[3 * k]);
            model_put_f32(out, m.positions[3 * k + 2]);
            model_put_f32(out, m.positions[3 * k + 1]);
            model_put_f32(out, m.uvs[2 * k]);
            model_put_f32(out, m.uvs[2 * k + 1]);
        }
        for (int f = 0; f < m.face_count(); ++f) {
            for (int c = 0; c < 3; ++c) model_put_u16(out, m.corners[3 * f + c]);
            // A fourth 16-bit value follows the three corners, making each face record 8 bytes
            // long.
            model_put_u16(out, 0);
        }
    }
    return out;
}

std::vector<uint8_t> model3ds_file_bytes(const std::vector<ModelMesh>& meshes) {
    Bytes editor;
    for (const ModelMesh& m : meshes) {
        // A chunk header states the size of its body, so the file is built from the inside out:
        // children are finished before the chunk that wraps them. For the cube, the three inner
        // chunks take 296 + 104 + 200 = 600 bytes, and the mesh chunk around them 606.
        Bytes vertices, faces, mapping, mesh, object;
        // Vertex and face counts are written in 16 bits, so a mesh must stay below 65536 of
        // either.
        model_put_u16(vertices, uint32_t(m.vertex_count()));
        // The file's z is up and its y the depth.
        for (int k = 0; k < m.vertex_count(); ++k) {
            model_put_f32(vertices, m.positions[3 * k]);
            model_put_f32(vertices, m.positions[3 * k + 2]);
            model_put_f32(vertices, m.positions[3 * k + 1]);
        }
        model_put_u16(faces, uint32_t(m.face_count()));
        for (int f = 0; f < m.face_count(); ++f) {
            for (int c = 0; c < 3; ++c) model_put_u16(faces, m.corners[3 * f + c]);
            model_put_u16(faces, 7);  // all three edges visible
        }
        model_put_u16(mapping, uint32_t(m.vertex_count()));
        for (float uv : m.uvs) model_put_f32(mapping, uv);
        append(mesh, model3ds_chunk(0x4110, vertices));
        append(mesh, model3ds_chunk(0x4120, faces));
        append(mesh, model3ds_chunk(0x4140, mapping));
        object.insert(object.end(), m.name.begin(), m.name.end());
        // The zero byte ends the name; the mesh chunk starts directly after it, so the name itself
        // must not contain one.
        object.push_back(0);
        append(object, model3ds_chunk(0x4100, mesh));
        append(editor, model3ds_chunk(0x4000, object));
    }
    Bytes version;
    model_put_u32(version, 3);
    Bytes main = model3ds_chunk(0x0002, version);
    append(main, model3ds_chunk(0x3D3D, editor));
    return model3ds_chunk(0x4D4D, main);
}

ModelMesh model_cube(float half) {
    ModelMesh m;
    m.name = "cube";
    // Each side has its own four corners so that its texture covers it whole.
    const int axes[3][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};
    for (const auto& axis : axes)
        for (float side : {-half, half}) {
            const uint16_t first = uint16_t(m.vertex_count());
            const float corners[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
            for (int k = 0; k < 4; ++k) {
                float p[3];
                p[axis[0]] = side, p[axis[1]] = corners[k][0], p[axis[2]] = corners[k][1];
                m.add_vertex(p[0], p[1], p[2], k == 1 || k == 2 ? 1.0f : 0.0f, k >= 2 ? 1.0f : 0.0f);
            }
            add_quad(m, first, uint16_t(first + 1), uint16_t(first + 2), uint16_t(first + 3));
        }
    // The corners are listed in the same order for both sides of an axis, so the sides at -half
    // come out facing inward and are turned here.
    orient_outward(m, [](Vec3) { return Vec3{0, 0, 0}; });
    return m;
}

ModelMesh model_sphere(float radius, int rings, int segments) {
    ModelMesh m;
    m.name = "sphere";
    const float pi = std::numbers::pi_v<float>;
    add_grid(m, rings, segments, [&](int r, int c) {
        // Latitude runs from -pi/2 in row 0 to pi/2 in the last row, and longitude makes one full
        // turn along the columns.
        const float lat = pi * float(r) / float(rings) - pi / 2, lon = 2 * pi * float(c) / float(segments);
        return Vec3{radius * std::cos(lat) * std::cos(lon), radius * std::sin(lat), radius * std::cos(lat) * std::sin(lon)};
    });
    // The rows at the poles collapse to points: drop their faces without area.
    ModelMesh kept = m;
    kept.corners.clear();
    for (size_t f = 0; f < m.corners.size(); f += 3) {
        const Vec3 a = position(m, m.corners[f]), b = position(m, m.corners[f + 1]), c = position(m, m.corners[f + 2]);
        const Vec3 n = cross(sub(b, a), sub(c, a));
        // The squared length of the cross product grows with the fourth power of the radius, so
        // the limit is scaled likewise and works at any size. A tolerance is needed because the
        // cosine at a pole isn't exactly zero in floats. Each pole quad loses one of its two
        // faces: 6 rings of 8 segments keep 96 - 16 = 80.
        if (dot(n, n) > 1e-6f * radius * radius * radius * radius) kept.corners.insert(kept.corners.end(), m.corners.begin() + long(f), m.corners.begin() + long(f) + 3);
    }
    orient_outward(kept, [](Vec3) { return Vec3{0, 0, 0}; });
    return kept;
}

ModelMesh model_torus(float ring_radius, float tube_radius, int ring_steps, int tube_steps) {
    ModelMesh m;
    m.name = "torus";
    const float pi = std::numbers::pi_v<float>;
    add_grid(m, ring_steps, tube_steps, [&](int r, int c) {
        const float a = 2 * pi * float(r) / float(ring_steps), b = 2 * pi * float(c) / float(tube_steps);
        // This is the distance from the y axis, between ring_radius - tube_radius and ring_radius
        // + tube_radius.
        const float d = ring_radius + tube_radius * std::cos(b);
        return Vec3{d * std::cos(a), tube_radius * std::sin(b), d * std::sin(a)};
    });
    // The origin can't serve as the inner point, since faces around the hole properly look towards
    // the axis. Each face is compared with the nearest point on the circle at the tube's middle
    // instead: for ring radius 3, a centre at (4, 1, 0) uses (3, 0, 0).
    orient_outward(m, [&](Vec3 p) {
        const float d = std::sqrt(p.x * p.x + p.z * p.z);
        return d > 0 ? Vec3{p.x * ring_radius / d, 0, p.z * ring_radius / d} : Vec3{0, 0, 0};
    });
    return m;
}

ModelMesh model_logo(float height, float depth) {
    ModelMesh m;
    m.name = "logo";
    const float h = height / 2, s = height / 6;  // half height, stroke width
    // For height 6, h is 3 and s is 1: this stroke runs from x -3..-2 at y 3 down to x -0.5..0.5
    // at y -2. The right stroke mirrors it and ends on the same foot, while the bar fills y -3 to
    // -2.2.
    const float left[4][2] = {{-h, h}, {-h + s, h}, {s / 2, -h + s}, {-s / 2, -h + s}};
    const float right[4][2] = {{h - s, h}, {h, h}, {s / 2, -h + s}, {-s / 2, -h + s}};
    const float bar[4][2] = {{-h, -h}, {h, -h}, {h, -h + s * 0.8f}, {-h, -h + s * 0.8f}};
    add_prism(m, left, depth);
    add_prism(m, right, depth);
    add_prism(m, bar, depth);
    return m;
}

std::vector<ModelMesh> model_head() {
    std::vector<ModelMesh> parts;
    parts.push_back(ellipsoid("head", {0, 40, 0}, {70, 90, 75}, 14, 20));
    parts.push_back(ellipsoid("nose", {0, 30, -78}, {12, 22, 14}, 6, 8));
    parts.push_back(ellipsoid("ear_left", {-72, 40, 0}, {10, 24, 14}, 6, 8));
    parts.push_back(ellipsoid("ear_right", {72, 40, 0}, {10, 24, 14}, 6, 8));
    parts.push_back(ellipsoid("neck", {0, -70, 5}, {32, 40, 32}, 6, 12));
    return parts;
}

ModelMesh model_merge(const std::vector<ModelMesh>& parts, const std::string& name, float scale) {
    ModelMesh m;
    m.name = name;
    for (const ModelMesh& part : parts) {
        // Each part numbers its vertices from 0, so its corners are shifted by the vertices merged
        // before it. The scale also applies to the distances between parts, and a positive one
        // keeps the winding.
        const uint16_t first = uint16_t(m.vertex_count());
        for (float p : part.positions) m.positions.push_back(p * scale);
        m.uvs.insert(m.uvs.end(), part.uvs.begin(), part.uvs.end());
        for (uint16_t c : part.corners) m.corners.push_back(uint16_t(first + c));
    }
    return m;
}

namespace {

// An ellipsoid along a limb from `top`, hanging at `angle` radians from straight down.
ModelMesh limb(const std::string& name, Vec3 top, float length, float thickness, float angle) {
    // The ellipsoid is placed with its upper end at the origin, so the rotation below pivots about
    // the joint and `top` is added afterwards.
    ModelMesh m = ellipsoid(name, {0, -length / 2, 0}, {thickness, length / 2, thickness}, 5, 8);
    const float c = std::cos(angle), s = std::sin(angle);
    for (size_t k = 0; k < m.positions.size(); k += 3) {
        const float x = m.positions[k], y = m.positions[k + 1];
        // A positive angle moves the lower end towards +x: length 6.5 at 0.25 radians shifts it by
        // about 1.6. Rotation doesn't mirror the mesh, so the faces stay outward.
        m.positions[k] = top.x + x * c - y * s;
        m.positions[k + 1] = top.y + x * s + y * c;
        m.positions[k + 2] += top.z;
    }
    return m;
}

}  // namespace

ModelMesh model_figure(int pose) {
    // The swing grows from 0.25 radians at pose 0 to 0.85 at pose 3; each limb takes its own share
    // of it, with left limbs going towards -x and right ones towards +x.
    const float swing = 0.25f + 0.2f * float(pose);
    std::vector<ModelMesh> parts;
    parts.push_back(ellipsoid("head", {0, 8.5f, 0}, {1.3f, 1.6f, 1.4f}, 8, 10));
    parts.push_back(ellipsoid("body", {0, 3.5f, 0}, {2.4f, 3.5f, 1.4f}, 8, 12));
    parts.push_back(limb("arm_left", {-2.6f, 6.5f, 0}, 6.5f, 0.6f, -swing));
    parts.push_back(limb("arm_right", {2.6f, 6.5f, 0}, 6.5f, 0.6f, swing * 0.5f));
    parts.push_back(limb("leg_left", {-1.1f, 0.3f, 0}, 9, 0.9f, -swing * 0.4f));
    parts.push_back(limb("leg_right", {1.1f, 0.3f, 0}, 9, 0.9f, swing * 0.6f));
    return model_merge(parts, "figure", 1.0f);
}

ModelMesh model_lettering() {
    // Letters of straight strokes on a 4 x 6 cell; each stroke a quad outline extruded.
    struct Stroke {
        float x0, y0, x1, y1;
    };
    // A character without strokes draws nothing but still takes up its cell, like a space. The two
    // ends of a stroke must differ, because its length is used as a divisor below.
    const auto strokes = [](char letter) -> std::vector<Stroke> {
        switch (letter) {
            case 'V': return {{0, 6, 2, 0}, {2, 0, 4, 6}};
            case 'E': return {{0, 0, 0, 6}, {0, 6, 4, 6}, {0, 3, 3, 3}, {0, 0, 4, 0}};
            case 'L': return {{0, 0, 0, 6}, {0, 0, 4, 0}};
            case 'M': return {{0, 0, 0, 6}, {0, 6, 2, 3}, {2, 3, 4, 6}, {4, 6, 4, 0}};
            case 'O': return {{0, 0, 0, 6}, {0, 6, 4, 6}, {4, 6, 4, 0}, {4, 0, 0, 0}};
            case 'R': return {{0, 0, 0, 6}, {0, 6, 4, 6}, {4, 6, 4, 3}, {4, 3, 0, 3}, {0, 3, 4, 0}};
            case 'A': return {{0, 0, 2, 6}, {2, 6, 4, 0}, {1, 3, 3, 3}};
            default: return {};
        }
    };
    // A small line round the origin first (its faces cover every index modulo 256, so a near
    // view of the middle always meets some of them), then four large lines above it that fill
    // a far view.
    struct Line {
        const char* text;
        float cell, baseline;
    };
    const Line lines[] = {{"VELMORA", 0.7f, -2.1f}, {"VELMORA", 6, 40}, {"MORE", 6, 95}, {"LOVE", 6, 150}, {"REAL", 6, 205}};
    ModelMesh m;
    m.name = "titles";
    const float half_width = 0.45f;
    for (const Line& line : lines) {
        const float cell = line.cell, baseline = line.baseline;
        const float width = float(std::strlen(line.text)) * 6 * cell;
        // Letters are 4 cells wide and advance by 6, so starting one cell in centres the line.
        // Seven letters at cell 6 give a width of 252, and the strokes' centre lines run from -120
        // to 120.
        float left = -width / 2 + cell;
        for (const char* c = line.text; *c; ++c) {
            for (const Stroke& s : strokes(*c)) {
                const float x0 = left + s.x0 * cell, y0 = baseline + s.y0 * cell, x1 = left + s.x1 * cell,
                            y1 = baseline + s.y1 * cell;
                const float dx = x1 - x0, dy = y1 - y0, length = std::sqrt(dx * dx + dy * dy);
                // This is the stroke's unit normal scaled to half its thickness; adding and
                // subtracting it at both ends gives the four outline corners in order, as
                // add_prism needs.
                const float nx = -dy / length * half_width * cell, ny = dx / length * half_width * cell;
                const float outline[4][2] = {{x0 - nx, y0 - ny}, {x1 - nx, y1 - ny}, {x1 + nx, y1 + ny}, {x0 + nx, y0 + ny}};
                add_prism(m, outline, cell * 1.5f);
            }
            left += 6 * cell;
        }
    }
    return m;
}

ModelMesh model_grid(float width, int cells) {
    ModelMesh m;
    m.name = "grid";
    // At least one cell is required. A width of 10 with 5 cells gives a step of 2 and vertices
    // from -5 to 5.
    const float step = width / float(cells), origin = -width / 2;
    // The faces keep the winding of add_grid, whose normals point towards -y in this plane.
    add_grid(m, cells, cells, [&](int r, int c) { return Vec3{origin + step * float(c), 0, origin + step * float(r)}; });
    return m;
}

std::vector<std::pair<std::string, ModelMesh>> extra3d_model_set() {
    std::vector<std::pair<std::string, ModelMesh>> set;
    // The pieces of the head are merged because each entry holds a single mesh; the scale brings
    // the main ellipsoid's half height from 90 down to 4.5.
    set.emplace_back("demos\\nadrel\\head.3ds", model_merge(model_head(), "head", 0.05f));
    const char* figures[4] = {"human_angle.3ds", "human_angle2.3ds", "human_angle3.3ds", "human_angle4.3ds"};
    for (int pose = 0; pose < 4; ++pose)
        set.emplace_back(std::string("demos\\nadrel\\") + figures[pose], model_figure(pose));
    ModelMesh head2 = model_merge(model_head(), "head2", 0.06f);
    // Starting at 1 in steps of 3 touches only y, and the stretch is about y = 0, so the top of
    // the head moves from 7.8 to about 9.
    for (size_t k = 1; k < head2.positions.size(); k += 3) head2.positions[k] *= 1.15f;  // a longer face
    set.emplace_back("demos\\nadrel\\head2.3ds", head2);
    set.emplace_back("demos\\nadrel\\titles.3ds", model_lettering());
    return set;
}
