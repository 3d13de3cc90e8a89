// The OBJ/MTL loader: its word machines, material files, refused names and indices, bounds.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/log.h"
#include "framework_fixture.h"
#include "show/objloader.h"
#include "show/rigid.h"

namespace {
struct Model {
    std::unique_ptr<objloader> model;
    std::string out, err;
};

// Writes the model (and files beside it) into a new folder and loads it.
Model load(const std::string& obj, std::initializer_list<std::pair<const char*, const char*>> beside = {}) {
    const std::string folder = framework_scratch_folder();
    framework_write(folder + "/m.obj", obj);
    for (const auto& [name, text] : beside) framework_write(folder + "/" + name, text);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Model m;
    m.model = std::make_unique<objloader>(folder + "/m.obj");
    m.out = testing::internal::GetCapturedStdout();
    m.err = testing::internal::GetCapturedStderr();
    return m;
}

constexpr const char* kNine = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nv 2 0 0\nv 0 2 0\nv 2 2 0\nv 3 0 0\nv 0 3 0\n"
                              "vn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\n";
}  // namespace

TEST(ObjLoader, FaceWordsKeepTheVertexIndexOfTheirFirstThreeCorners) {
    struct Case {
        const char* faces;
        std::vector<std::array<int, 3>> expected;
    } cases[] = {
        {"f 1/2/3 4/5/6 7/8/9\n", {{1, 4, 7}}},
        {"f 1//1 2//2 3//3\n", {{1, 2, 3}}},
        {"f 1 2 3 4\n", {{1, 2, 3}}},
        {"f 1 2\nf 4 5 6\n", {{4, 5, 6}}},  // a keyword abandons the unfinished triangle
        {"usemtl skin\nvt 0.5 0.5\nf 2 3 4\n", {{2, 3, 4}}},
    };
    for (const Case& c : cases) {
        const Model m = load(std::string(kNine) + c.faces);
        ASSERT_EQ(m.model->materials.size(), 1u) << c.faces;
        const auto& faces = m.model->materials[0]->faces;
        ASSERT_EQ(faces.size(), c.expected.size()) << c.faces;
        for (size_t i = 0; i < faces.size(); ++i)
            for (int k = 0; k < 3; ++k) EXPECT_EQ(faces[i].index[k], c.expected[i][k]) << c.faces;
    }
}

TEST(ObjLoader, VerticesAndTheCommentMark) {
    struct Case {
        const char* text;
        size_t vertices;
        float first_x;
    } cases[] = {
        {"v 1 2 3 4\n", 1, 1.0f},
        {"# v 9 9 9\n", 1, 9.0f},  // only the word "#" is skipped
        {"#v 1 2 3\n", 0, 0.0f},
        {"v 1 2\nvn 0 0 1\n", 0, 0.0f},
        {"v x 2 3\n", 1, 0.0f},  // not a number: 0
    };
    for (const Case& c : cases) {
        const Model m = load(c.text);
        ASSERT_EQ(m.model->vertices.size(), c.vertices) << c.text;
        if (c.vertices) EXPECT_EQ(m.model->vertices[0].x, c.first_x) << c.text;
    }
    const Model one = load("v 1 2 3\n");
    EXPECT_EQ(one.model->center.y, 2.0f);
    EXPECT_EQ(one.model->halfSize.x, 0.0f);
    for (const vector3& c : one.model->corners) EXPECT_EQ(c.z, 3.0f);
}

TEST(ObjLoader, MaterialFiles) {
    const Model m = load(std::string(kNine) + "f 1 2 3\nmtllib a.mtl b.mtl\nf 4 5 6\nmtllib c.mtl\nf 7 8 9\n"
                                              "mtllib a.mtl\nf 1 3 5\n",
                         {{"a.mtl", "newmtl skin\nKd 0.1 0.2 0.3\nnewmtl cloth\nKd 0.4 0.5 0.6\nKa 1 1 1\n"},
                          {"c.mtl", "# partial\nKs 0.9 0.9 0.9\nKd 0.8 0.6\nKa 0.5 0.5 0.5\nillum 2 Ka\n"}});
    const auto& mats = m.model->materials;
    ASSERT_EQ(mats.size(), 3u);  // the default for the first triangle, a.mtl, c.mtl (b.mtl never read)
    EXPECT_EQ(mats[0]->name, "");
    EXPECT_FLOAT_EQ(mats[0]->diffuse[0], 0.8f);
    EXPECT_EQ(mats[0]->faces.size(), 1u);
    EXPECT_EQ(mats[1]->name, "a.mtl");
    EXPECT_FLOAT_EQ(mats[1]->diffuse[0], 0.4f);
    EXPECT_FLOAT_EQ(mats[1]->ambient[0], 1.0f);
    EXPECT_FLOAT_EQ(mats[1]->specular[0], 0.0f);  // no Ks: the default
    ASSERT_EQ(mats[1]->faces.size(), 2u);         // a.mtl again makes it current again
    EXPECT_EQ(mats[1]->faces[1].index[1], 3);
    EXPECT_FLOAT_EQ(mats[2]->diffuse[0], 0.8f);
    EXPECT_FLOAT_EQ(mats[2]->diffuse[1], 0.6f);
    EXPECT_FLOAT_EQ(mats[2]->diffuse[2], 0.8f);  // the third kept its earlier value
    EXPECT_FLOAT_EQ(mats[2]->ambient[0], 0.5f);
    EXPECT_EQ(mats[2]->emission[3], 1.0f);
    EXPECT_EQ(m.out, "");
}

TEST(ObjLoader, RefusedNamesAndIndicesThatNameNothing) {
    const Model outside = load(std::string(kNine) + "mtllib ../secret.mtl\nf 1 2 3\nmtllib /etc/x.mtl\nf 2 3 4\n");
    ASSERT_EQ(outside.model->materials.size(), 1u);
    EXPECT_EQ(outside.model->materials[0]->faces.size(), 2u);
    EXPECT_NE(outside.err.find("refused"), std::string::npos) << outside.err;

    const Model bad = load(std::string(kNine) + "f 1 2 3\nf 0 1 2\nf 1 2 10\nf -1 2 3\nf 7 8 9\n");
    EXPECT_EQ(bad.model->materials[0]->faces.size(), 2u);
    EXPECT_NE(bad.err.find("3 triangles"), std::string::npos) << bad.err;

    // Fewer normals than vertices: faces on a vertex without a normal go too, so a draw never
    // reads past the normals.
    const Model thin = load("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\nf 1 2 3\nf 2 3 4\n");
    EXPECT_EQ(thin.model->materials[0]->faces.size(), 1u);
}

TEST(ObjLoader, MissingFilesThrowAfterTheirLine) {
    const std::string folder = framework_scratch_folder();
    testing::internal::CaptureStdout();
    EXPECT_THROW(objloader(folder + "/none.obj"), fileNotFound);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "file \"" + folder + "/none.obj\" not found\n");
    framework_write(folder + "/m.obj", "mtllib gone.mtl\n");
    testing::internal::CaptureStdout();
    EXPECT_THROW(rigid(folder + "/m.obj"), fileNotFound);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "file \"" + folder + "/gone.mtl\" not found\n");
}

TEST(Rigid, CopiesTheModelAndItsBounds) {
    const std::string folder = framework_scratch_folder();
    framework_write(folder + "/p.obj", std::string(kNine) + "mtllib p.mtl\nf 1 2 3\n");
    framework_write(folder + "/p.mtl", "Kd 1 0 0\n");
    rigid part(folder + "/p.obj");
    EXPECT_EQ(part.vertices.size(), 9u);
    EXPECT_EQ(part.normals.size(), 9u);
    ASSERT_EQ(part.materials.size(), 1u);
    EXPECT_EQ(part.materials[0], part.model->materials[0].get());
    EXPECT_EQ(part.center.x, 0.0f);  // not computed until asked
    part.calcBounds();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(part.corners[i].x, part.model->corners[i].x);
        EXPECT_EQ(part.corners[i].y, part.model->corners[i].y);
    }
    EXPECT_EQ(part.center.x, 1.5f);
    EXPECT_EQ(part.halfSize.y, 1.5f);
}
