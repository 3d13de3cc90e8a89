// The OBJ/MTL loader: faces as triangles with their normals and materials, the word machines,
// material files, refused names and numbers, bounds.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "core/log.h"
#include "framework_fixture.h"
#include "show/objloader.h"
#include "show/rigid.h"

namespace {
// A loaded model together with what its loading printed, so a test can check the result and the
// log lines side by side.
struct Model {
    std::unique_ptr<objloader> model;
    std::string out, err;
};

// Writes the model (and files beside it) into a new folder and loads it.
Model load(const std::string& obj, const std::vector<std::pair<const char*, const char*>>& beside = {}) {
    const std::string folder = framework_scratch_folder();
    framework_write(folder + "/m.obj", obj);
    for (const auto& [name, text] : beside) framework_write(folder + "/" + name, text);
    // Both captures start before the constructor, since loading happens inside it, and end before
    // the return, since gtest allows one capture per stream at a time.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Model m;
    m.model = std::make_unique<objloader>(folder + "/m.obj");
    m.out = testing::internal::GetCapturedStdout();
    m.err = testing::internal::GetCapturedStderr();
    return m;
}

// Nine vertices with nine equal normals, so each vertex number also has a normal. x and y both run
// from 0 to 3, which the bounds test at the end relies on.
constexpr const char* kNine = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nv 2 0 0\nv 0 2 0\nv 2 2 0\nv 3 0 0\nv 0 3 0\n"
                              "vn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\n";

// The model's triangles material by material: "[name] v:nx,ny,nz v:... ; ..." with each
// corner's vertex number and the normal it is drawn with.
std::string triangles(const objloader& model) {
    // A material without faces still prints its name in brackets, so an empty result means that
    // the model has no material at all.
    std::string text;
    for (const auto& material : model.materials) {
        text += (text.empty() ? "[" : " [") + material->name + "]";
        for (size_t f = 0; f < material->faces.size(); ++f) {
            const objFace& face = material->faces[f];
            text += f ? " ;" : "";
            for (int k = 0; k < 3; ++k) {
                // Normal numbers count from 1. at() throws on 0 or on a number past the end, so a
                // corner left without a usable normal fails the test. Normals computed from a face
                // must therefore be in model.normals too.
                const vector3& n = model.normals.at(static_cast<size_t>(face.normal[k] - 1));
                char corner[64];
                std::snprintf(corner, sizeof corner, " %d:%g,%g,%g", face.index[k], static_cast<double>(n.x),
                              static_cast<double>(n.y), static_cast<double>(n.z));
                text += corner;
            }
        }
    }
    return text;
}

// A convex pentagon in the plane z = 0, counter-clockwise seen from +z.
constexpr const char* kPentagon = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv -1 0.5 0\n";
// Normal k is (k, 0, 0), so a corner shows which number it took.
constexpr const char* kFiveNormals = "vn 1 0 0\nvn 2 0 0\nvn 3 0 0\nvn 4 0 0\nvn 5 0 0\n";
}  // namespace

TEST(ObjLoader, FacesBecomeTheTrianglesNormalsAndMaterialsTheFileMeans) {
    using namespace std::string_literals;
    // Five vertices and five normals, so a corner that names no normal takes the one with its
    // vertex's number. Without such a normal it gets the face's. A named normal that doesn't exist
    // also goes to the face's normal, not to the vertex's own: 1//9 prints 0,0,1 although normal 1
    // is there.
    const std::string both = std::string(kPentagon) + kFiveNormals;
    // The counts in the case of dropped corners add up like this: "1 2", "-1 -2 -3" and "0 1 2"
    // keep fewer than three corners, so 3 faces go. The corners passed over are three negatives,
    // the 0, the 99 and the -1 between 2 and 3, so 6, of which 4 are negative. "1 2 99 3" still
    // gives a triangle, and "1 2 -1 3 4" a quad of two.
    struct Case {
        const char* what;
        // A std::string, because the UTF-16 case holds zero bytes that would end a plain C string
        // early.
        std::string obj;
        std::vector<std::pair<const char*, const char*>> beside;
        const char* expected;
        const char* log;  // a piece of the log text; empty: no log line at all
    } cases[] = {
        {"triangle", both + "f 1 2 3\n", {}, "[] 1:1,0,0 2:2,0,0 3:3,0,0", ""},
        {"quad fans from its first corner", both + "f 1 2 3 4\n", {},
         "[] 1:1,0,0 2:2,0,0 3:3,0,0 ; 1:1,0,0 3:3,0,0 4:4,0,0", ""},
        {"pentagon", both + "f 1 2 3 4 5\n", {},
         "[] 1:1,0,0 2:2,0,0 3:3,0,0 ; 1:1,0,0 3:3,0,0 4:4,0,0 ; 1:1,0,0 4:4,0,0 5:5,0,0", ""},
        {"winding kept", both + "f 4 3 2 1\n", {}, "[] 4:4,0,0 3:3,0,0 2:2,0,0 ; 4:4,0,0 2:2,0,0 1:1,0,0", ""},
        {"v//vn names other normals", both + "f 1//3 2//1 3//2\n", {}, "[] 1:3,0,0 2:1,0,0 3:2,0,0", ""},
        {"v/vt/vn names other normals", both + "vt 0 0\nvt 1 0\nvt 1 1\nf 1/3/5 2/1/4 3/2/4 4/2/1\n", {},
         "[] 1:5,0,0 2:4,0,0 3:4,0,0 ; 1:5,0,0 3:4,0,0 4:1,0,0", ""},
        {"v/vt keeps the vertex's own normal", both + "vt 0 0\nf 3/1 4/1 5/1\n", {}, "[] 3:3,0,0 4:4,0,0 5:5,0,0", ""},
        {"no vn: the face's normal", std::string(kPentagon) + "f 1 2 3 4\nf 4/1 3/1 2/1\n", {},
         "[] 1:0,0,1 2:0,0,1 3:0,0,1 ; 1:0,0,1 3:0,0,1 4:0,0,1 ; 4:0,0,-1 3:0,0,-1 2:0,0,-1", ""},
        {"vertex without a normal of its own", std::string(kPentagon) + "vn 1 0 0\nvn 2 0 0\nf 1 2 3\n", {},
         "[] 1:1,0,0 2:2,0,0 3:0,0,1", ""},
        {"a named normal that does not exist", both + "f 1//9 2//2 3//0\n", {}, "[] 1:0,0,1 2:2,0,0 3:0,0,1",
         "2 normal numbers naming none replaced by the face's normal"},
        {"line ends, comments and CRLF end a face", both + "f 1 2 3 # 4 5\r\nf 3 4\r\n5\r\n", {},
         "[] 1:1,0,0 2:2,0,0 3:3,0,0", "1 faces with fewer than three usable corners dropped"},
        {"dropped corners and faces", both + "f 1 2\nf -1 -2 -3\nf 0 1 2\nf 1 2 99 3\nf 1 2 -1 3 4\n", {},
         "[] 1:1,0,0 2:2,0,0 3:3,0,0 ; 1:1,0,0 2:2,0,0 3:3,0,0 ; 1:1,0,0 3:3,0,0 4:4,0,0",
         "3 faces with fewer than three usable corners dropped, 6 corners naming no vertex passed over, 0 normal "
         "numbers naming none replaced by the face's normal, 4 negative numbers among them"},
        {"mtllib with two names reads the first", both + "mtllib a.mtl b.mtl\nf 1 2 3\n",
         {{"a.mtl", "Kd 1 0 0\n"}, {"b.mtl", "Kd 0 1 0\n"}}, "[a.mtl] 1:1,0,0 2:2,0,0 3:3,0,0",
         "mtllib names 2 files, a.mtl read, passed over: b.mtl"},
        {"a name with a blank, when that file exists", both + "mtllib my skin.mtl \r\nf 1 2 3\n",
         {{"my skin.mtl", "Kd 1 0 0\n"}}, "[my skin.mtl] 1:1,0,0 2:2,0,0 3:3,0,0", ""},
        {"a missing MTL keeps the default material", both + "f 1 2 3\nmtllib gone.mtl\nf 3 4 5\n", {},
         "[] 1:1,0,0 2:2,0,0 3:3,0,0 ; 3:3,0,0 4:4,0,0 5:5,0,0", "gone.mtl not found, default material used"},
        {"UTF-16 is not read", "\xFF\xFEv\0 \0001\0 \0002\0 \0003\0\n\0"s, {}, "", "is UTF-16 text, not read"},
    };
    for (const Case& c : cases) {
        const Model m = load(c.obj, c.beside);
        EXPECT_EQ(triangles(*m.model), c.expected) << c.what;
        // An empty log text is a strict check: the load must then write nothing at all to stderr,
        // so a needless warning fails the case.
        if (*c.log)
            EXPECT_NE(m.err.find(c.log), std::string::npos) << c.what << ": " << m.err;
        else
            EXPECT_EQ(m.err, "") << c.what;
        EXPECT_EQ(m.out, "") << c.what;
    }
}

TEST(ObjLoader, VerticesAndTheCommentMark) {
    // first_x is compared only when a vertex is expected. A fourth number is ignored, while a line
    // with just two gives no vertex and doesn't borrow from the next line.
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
        // ASSERT, because vertices[0] is read next.
        ASSERT_EQ(m.model->vertices.size(), c.vertices) << c.text;
        if (c.vertices) { EXPECT_EQ(m.model->vertices[0].x, c.first_x) << c.text; }
    }
    const Model one = load("v 1 2 3\n");
    // With a single vertex the box shrinks to that point: the centre is the vertex, the half size
    // 0, and the corners coincide.
    EXPECT_EQ(one.model->center.y, 2.0f);
    EXPECT_EQ(one.model->halfSize.x, 0.0f);
    for (const vector3& c : one.model->corners) EXPECT_EQ(c.z, 3.0f);
}

TEST(ObjLoader, MaterialFiles) {
    // The current material changes in the middle of the faces: triangle 1 comes before any mtllib,
    // triangle 2 goes to a.mtl, triangle 3 to c.mtl, and triangle 4 back to a.mtl.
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
    // A file makes one material named after the file, whatever its newmtl lines say. Both Kd lines
    // write to it, so the later 0.4 replaces 0.1.
    EXPECT_FLOAT_EQ(mats[1]->diffuse[0], 0.4f);
    EXPECT_FLOAT_EQ(mats[1]->ambient[0], 1.0f);
    EXPECT_FLOAT_EQ(mats[1]->specular[0], 0.0f);  // no Ks: the default
    // Naming a file again reuses its material instead of adding a fourth. ASSERT guards the read
    // of faces[1] below.
    ASSERT_EQ(mats[1]->faces.size(), 2u);         // a.mtl again makes it current again
    EXPECT_EQ(mats[1]->faces[1].index[1], 3);
    EXPECT_FLOAT_EQ(mats[2]->diffuse[0], 0.8f);
    EXPECT_FLOAT_EQ(mats[2]->diffuse[1], 0.6f);
    EXPECT_FLOAT_EQ(mats[2]->diffuse[2], 0.8f);  // the third kept its earlier value
    // The bare Ka at the end of the illum line has no numbers and leaves the earlier 0.5 alone.
    EXPECT_FLOAT_EQ(mats[2]->ambient[0], 0.5f);
    EXPECT_EQ(mats[2]->emission[3], 1.0f);
    EXPECT_EQ(m.out, "");
}

TEST(ObjLoader, MaterialNamesOutsideTheModelsFolderAreRefused) {
    const Model outside = load(std::string(kNine) + "mtllib ../secret.mtl\nf 1 2 3\nmtllib /etc/x.mtl\nf 2 3 4\n");
    ASSERT_EQ(outside.model->materials.size(), 1u);
    // One name climbs out with "..", the other is absolute. Loading goes on after both, and the
    // two triangles share the one default material.
    EXPECT_EQ(outside.model->materials[0]->faces.size(), 2u);
    // Neither file is created here, so the word in the log is what tells a refusal from a file
    // that is merely missing.
    EXPECT_NE(outside.err.find("refused"), std::string::npos) << outside.err;
}

TEST(ObjLoader, MissingFilesThrowAfterTheirLine) {
    const std::string folder = framework_scratch_folder();
    testing::internal::CaptureStdout();
    // The exception leaves the constructor, so no loader exists afterwards; the line on stdout has
    // been written by then.
    EXPECT_THROW(objloader(folder + "/none.obj"), fileNotFound);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "file \"" + folder + "/none.obj\" not found\n");
    // Asked for directly, a material file still throws; the model's own "mtllib" goes on.
    framework_write(folder + "/m.obj", "mtllib gone.mtl\n");
    // This load logs the missing material file to stderr, which is captured only to keep the
    // test's output quiet.
    testing::internal::CaptureStderr();
    objloader model(folder + "/m.obj");
    testing::internal::GetCapturedStderr();
    testing::internal::CaptureStdout();
    // The name is looked up in the model's folder, as the full path in the expected line shows.
    EXPECT_THROW(model.objloader_load_mtl("gone.mtl"), fileNotFound);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "file \"" + folder + "/gone.mtl\" not found\n");
    // Neither failed attempt leaves a material behind, and without faces no default one is made.
    EXPECT_TRUE(model.materials.empty());
}

TEST(Rigid, CopiesTheModelAndItsBounds) {
    const std::string folder = framework_scratch_folder();
    framework_write(folder + "/p.obj", std::string(kNine) + "mtllib p.mtl\nf 1 2 3\n");
    framework_write(folder + "/p.mtl", "Kd 1 0 0\n");
    rigid part(folder + "/p.obj");
    EXPECT_EQ(part.vertices.size(), 9u);
    EXPECT_EQ(part.normals.size(), 9u);
    ASSERT_EQ(part.materials.size(), 1u);
    // The part holds plain pointers to materials that its model owns, so they are valid only as
    // long as part.model keeps them.
    EXPECT_EQ(part.materials[0], part.model->materials[0].get());
    EXPECT_EQ(part.center.x, 0.0f);  // not computed until asked
    part.calcBounds();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(part.corners[i].x, part.model->corners[i].x);
        EXPECT_EQ(part.corners[i].y, part.model->corners[i].y);
    }
    // The bounds take in all nine vertices, not just those of the one face: x runs from 0 to 3, so
    // the centre is 1.5. The face alone ends at x = 1 and would give 0.5.
    EXPECT_EQ(part.center.x, 1.5f);
    EXPECT_EQ(part.halfSize.y, 1.5f);
}
