// Text meshes: face forms, fans, corner numbering, welding, objects, materials, mirroring,
// ranges, bounds, normals and tangents, the geometric operations, and refused input.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "framework_fixture.h"
#include "show/text_mesh.h"

namespace {
// Runs both passes over `text` with the mesh's flags as they are.
void read_text(TextMesh& mesh, const std::string& text) {
    // The cast only satisfies fmemopen's signature, since mode "r" never writes to the string. The
    // ASSERT below returns from this helper alone, so the calling test carries on after a failure.
    std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    ASSERT_NE(file, nullptr);
    mesh.mesh_count_pass(file);
    // The reading pass needs the same text from its first line, and the counting pass has already
    // moved the stream on.
    std::rewind(file);
    mesh.mesh_read_pass(file);
    std::fclose(file);
}

// Loads `text` from a file through mesh_load; returns its result.
int load_text(TextMesh& mesh, const std::string& text, bool rebuild = false) {
    const std::string path = framework_scratch_folder() + "/m.objt";
    framework_write(path, text);
    testing::internal::CaptureStdout();
    const int result = mesh.mesh_load(path.c_str(), rebuild);
    // The announcing line is expected whatever the result, so this helper also serves texts that
    // are refused with 0.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Obj Load: " + path + "\n");
    return result;
}

// The x of each triangle's corners, to name positions whose x is their number.
std::vector<int> corner_xs(const TextMesh& m) {
    std::vector<int> xs;
    for (int32_t i : m.indices) xs.push_back(static_cast<int>(m.vertices[i].position[0]));
    return xs;
}

// Each x is the position's number counted from 0, while faces count from 1: "f 1 2 3" therefore
// shows up in corner_xs as 0, 1, 2.
constexpr const char* kFive = "v 0 0 0\nv 1 0 0\nv 2 1 0\nv 3 1 1\nv 4 0 1\n";
}  // namespace

TEST(TextMesh, FansNegativeCornersAndForms) {
    // A polygon becomes a fan around its first corner: 1 2 3 4 gives 0 1 2 and 0 2 3. Negative
    // corners count back from the newest position, so with five positions -1 is x 4 and -3 is x 2.
    struct Case {
        const char* faces;
        std::vector<int> corners;
    } cases[] = {
        {"o a\nf 1 2 3 4\n", {0, 1, 2, 0, 2, 3}},
        {"o a\nf 1 2 3 4 5\n", {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {"o a\nf -3 -2 -1\n", {2, 3, 4}},
        {"o a\nf 1//1 2//1 3//1 4//1\n", {0, 1, 2, 0, 2, 3}},
        {"o a\nf 1/1/1 2/1/1 3/1/1\n", {0, 1, 2}},
        {"o a\nf 1/1 2/1 3/1\no b\nf 3 4 5\n", {0, 1, 2, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        TextMesh m;
        // Every case gets the same normal and texture lines, used or not. The third number on the
        // vt line must not disturb the faces after it.
        ASSERT_EQ(load_text(m, std::string(kFive) + "vn 0 0 1\nvt 0.5 0.5 9\n" + c.faces), 1) << c.faces;
        EXPECT_EQ(corner_xs(m), c.corners) << c.faces;
        EXPECT_EQ(m.droppedTriangles, 0) << c.faces;
    }
}

TEST(TextMesh, WeldingJoinsOnlyCornersOfOnePositionLine) {
    TextMesh m;
    // Nine corners give four vertices: the first face makes three, the second reuses them in
    // another order, and the third adds one for position 4.
    ASSERT_EQ(load_text(m, "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 1 0\nvn 0 0 1\no a\nf 1//1 2//1 3//1\nf 1//1 3//1 2//1\nf 1//1 2//1 4//1\n", false), 1);
    EXPECT_EQ(m.vertices.size(), 4u);  // position 4 equals position 3 but never merges
    EXPECT_EQ(m.indices[0], m.indices[3]);
    EXPECT_EQ(m.faceRecords.size(), 3u);
}

TEST(TextMesh, ObjectsMaterialsAndRanges) {
    TextMesh none;
    // With no "o" line there is no object, and objectStarts holds just its closing entry, the
    // triangle total 2. The usemtl name matches nothing, so both triangles use the default
    // material, which numMaterials does not count.
    ASSERT_EQ(load_text(none, std::string(kFive) + "f 1 2 3\nusemtl whatever\nf 2 3 4\n"), 1);
    EXPECT_EQ(none.objectStarts, (std::vector<int32_t>{2}));
    EXPECT_EQ(none.mesh_object_count(), 0);
    EXPECT_EQ(none.numMaterials, 0);
    ASSERT_EQ(none.materials.size(), 1u);
    EXPECT_EQ(none.materials[0].name, "default");
    EXPECT_EQ(none.triangleMaterials, (std::vector<int32_t>{0, 0}));
    ASSERT_EQ(none.numRanges, 1);
    EXPECT_EQ(none.ranges[0].triangleCount, 2);
    EXPECT_FALSE(none.hasTangents);

    TextMesh two;
    // Each mtllib line is expected to yield one material. The starts read 0 and 1 for the two
    // objects, then the closing total 2.
    ASSERT_EQ(load_text(two, std::string(kFive) + "mtllib a.mtl\nmtllib b.mtl\no x\nf 1 2 3\no y\nf 3 4 5\n"), 1);
    EXPECT_EQ(two.numMaterials, 2);
    EXPECT_EQ(two.materials.size(), 2u);
    EXPECT_EQ(two.materials[0].alpha, 0.0f);
    EXPECT_EQ(two.objectStarts, (std::vector<int32_t>{0, 1, 2}));

    TextMesh sorted;
    sorted.materials.resize(3);
    sorted.materials[0].alpha = 0.5f, sorted.materials[1].alpha = 1.0f, sorted.materials[2].alpha = 0.0f;
    // Two triangles use material 0, one uses material 1 and three use material 2. Ranges come out
    // by falling alpha (1, 0.5, 0), and the last has three triangles before it, so it starts at
    // index 3 x 3 = 9.
    sorted.triangleMaterials = {0, 0, 1, 2, 2, 2};
    sorted.mesh_build_ranges();
    ASSERT_EQ(sorted.numRanges, 3);
    EXPECT_EQ(sorted.ranges[0].material->alpha, 1.0f);
    EXPECT_EQ(sorted.ranges[1].material->alpha, 0.5f);
    EXPECT_EQ(sorted.ranges[1].triangleCount, 2);
    EXPECT_EQ(sorted.ranges[2].startIndex, 9);
}

TEST(TextMesh, MirroringUsesItsOwnSequenceSeeded123456) {
    const std::string text = "v 1 2 3\nv 1 2 3\nv 1 2 3\nv 1 2 3\n";
    // Taking the first value after seeding and then seeding again lets the later rand() reveal
    // whether the reading drew from the program's generator.
    std::srand(77);
    const int before = std::rand();
    std::srand(77);
    TextMesh m;  // constructed with mirroring on
    read_text(m, text);
    EXPECT_EQ(std::rand(), before);  // the program's sequence is untouched
    // 9977 odd keeps, 22818 and 10150 even negate, 16017 odd keeps.
    const float signs[4] = {1, -1, -1, 1};
    // Positions are stored flat as x, y, z, so 3 * i + 1 is the y of line i, which is 2 or -2.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.positions[3 * i + 1], 2 * signs[i]) << i;
    TextMesh again;
    read_text(again, text);
    EXPECT_EQ(again.positions, m.positions);
    TextMesh loaded;
    ASSERT_EQ(load_text(loaded, text + "o a\nf 1 2 3\n"), 1);  // a load without wall mode keeps them
    // Element 4 is the second position's y, the first one that mirroring would have negated.
    EXPECT_EQ(loaded.positions[4], 2.0f);
}

TEST(TextMesh, BoundsNormaliseCentreAndWinding) {
    TextMesh a;
    ASSERT_EQ(load_text(a, "v -2 0 1\nv 4 2 1\nv 0 0 1\no a\nf 1 2 3\n"), 1);
    EXPECT_EQ(a.centre[0], 1.0f);
    EXPECT_EQ(a.centre[1], 1.0f);
    EXPECT_EQ(a.width, 6.0f);
    EXPECT_EQ(a.height, 2.0f);
    EXPECT_EQ(a.length, 0.0f);
    EXPECT_EQ(a.maxExtent, 6.0f);

    TextMesh n;
    ASSERT_EQ(load_text(n, "v 0 0 0\nv 4 1 0\nv 0 1 1\no a\nf 1 2 3\n"), 1);
    // The largest extent, 4, is scaled to 2, so everything halves and x runs from -1 to 1 about
    // the origin. mesh_bounds then measures again, which checks the vertices and not just the
    // stored width.
    n.mesh_normalise(2.0f, true);
    EXPECT_EQ(n.width, 2.0f);
    float c[3], w, h, l, big;
    n.mesh_bounds(c, &w, &h, &l, &big);
    EXPECT_FLOAT_EQ(c[0], 0.0f);
    EXPECT_FLOAT_EQ(w, 2.0f);

    TextMesh t;
    ASSERT_EQ(load_text(t, "v 0 0 0\nv 3 0 0\nv 0 3 0\no a\nf 1 2 3\n"), 1);
    const TaggedVec3 centre = t.mesh_object_centre(0);
    // The plain mean of 0, 3 and 0 would be 1. The expected value is what 3 x 0.33333 gives, and
    // EXPECT_FLOAT_EQ is tight enough to tell the two apart.
    EXPECT_FLOAT_EQ(centre.x, 0.99999f);
    EXPECT_FLOAT_EQ(centre.y, 0.99999f);
    EXPECT_EQ(centre.z, 0.0f);
    // The mesh has one object, so 1 is the first number past the end, where objectStarts has only
    // its closing entry.
    for (int k : {-1, 1, 5}) EXPECT_EQ(t.mesh_object_centre(k).x, 0.0f) << k;
    // Computed normals face +z for this winding.
    EXPECT_FLOAT_EQ(t.vertices[0].normal[2], 1.0f);
    // This is a copy, so it still holds the loaded order after the two reversals.
    const auto indices = t.indices;
    const float nz = t.vertices[0].normal[2];
    t.mesh_reverse_winding();
    EXPECT_EQ(t.vertices[0].normal[2], -nz);
    t.mesh_reverse_winding();
    EXPECT_EQ(t.indices, indices);
    EXPECT_EQ(t.vertices[0].normal[2], nz);

    TextMesh empty_object;
    ASSERT_EQ(load_text(empty_object, "v 0 0 0\nv 3 0 0\nv 0 3 0\no a\no b\nf 1 2 3\n"), 1);
    EXPECT_EQ(empty_object.mesh_object_centre(0).x, 0.0f);  // no triangles: zero, not a division by 0
}

TEST(TextMesh, NormalsFromTheFileOrRebuiltAndTangents) {
    // The file's normal points along x while the triangle itself faces z, so the component that is
    // 1 tells which source was used. Corner positions are kept only for the rebuild.
    const std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 1 0 0\no a\nf 1//1 2//1 3//1\n";
    TextMesh kept;
    ASSERT_EQ(load_text(kept, text, false), 1);
    EXPECT_EQ(kept.vertices[0].normal[0], 1.0f);
    EXPECT_TRUE(kept.cornerPositions.empty());
    TextMesh rebuilt;
    ASSERT_EQ(load_text(rebuilt, text, true), 1);
    EXPECT_EQ(rebuilt.vertices[0].normal[2], 1.0f);
    EXPECT_EQ(rebuilt.cornerPositions.size(), 3u);

    TextMesh flat;  // equal texture coordinates: T (1, 0, 0), B (0, 1, 0) per triangle
    ASSERT_EQ(load_text(flat, "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.5 0.5\nvn 0 0 1\no a\nf 1/1/1 2/1/1 3/1/1\n"), 1);
    // All texture differences are zero here, so no tangent direction can be derived from them and
    // the fixed T and B must apply.
    flat.mesh_tangents();
    EXPECT_TRUE(flat.hasTangents);
    EXPECT_FLOAT_EQ(flat.vertices[0].tangent[0], 1.0f);
    EXPECT_FLOAT_EQ(flat.vertices[0].bitangent[1], 1.0f);  // n x T = (0, 1, 0)
    EXPECT_EQ(flat.vertices[0].tangent[3], -1.0f);         // B . b' is positive: w = -1
}

TEST(TextMesh, RefusedInputLoadsNothingOrDropsWhatNamesNothing) {
    TextMesh missing;
    testing::internal::CaptureStdout();
    EXPECT_EQ(missing.mesh_load("/nonexistent/x.objt", false), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Obj Load: /nonexistent/x.objt\n");
    EXPECT_FALSE(missing.loaded);
    TextMesh empty;
    EXPECT_EQ(load_text(empty, "# nothing\n"), 0);
    EXPECT_FALSE(empty.loaded);

    TextMesh bad;
    testing::internal::CaptureStderr();
    // Dropped are the faces with corner 0, 9 and -9, the one naming a texture coordinate when the
    // text has none, and the quad's second triangle, whose corner 4 does not exist. The quad's
    // first triangle stays, leaving two kept and five dropped.
    ASSERT_EQ(load_text(bad, "v 0 0 0\nv 1 0 0\nv 0 1 0\no a\nf 1 2 3\nf 0 1 2\nf 1 2 9\nf -9 1 2\nf 1/1 2/1 3/1\n"
                             "f 1 2 3 4\n"), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(bad.numTriangles, 2);
    EXPECT_EQ(bad.indices.size(), 6u);
    EXPECT_EQ(bad.droppedTriangles, 5);
    // The closing entry follows the kept triangles, not the seven that the face lines describe.
    EXPECT_EQ(bad.objectStarts, (std::vector<int32_t>{0, 2}));
    EXPECT_NE(err.find("dropped"), std::string::npos);

    // A value beginning with a letter turns into a face the counting pass never saw.
    TextMesh uncounted;
    testing::internal::CaptureStderr();
    ASSERT_EQ(load_text(uncounted, "v 0 0 0\nv 1 0 0\nv 0 1 fx 1 2 3\no a\nf 1 2 3\n"), 1);
    testing::internal::GetCapturedStderr();
    // One triangle was counted, so at most three indices may be stored, whichever face supplies
    // them.
    EXPECT_LE(uncounted.indices.size(), 3u);

    // After a reset the old object list names triangles that are gone: nothing is drawn from
    // it, and its centre is zero.
    bad.mesh_reset();
    // Before the reset this x would be about 0.33, from corners at 0, 1 and 0, so a zero cannot
    // come from the old geometry.
    EXPECT_EQ(bad.mesh_object_centre(0).x, 0.0f);
}
