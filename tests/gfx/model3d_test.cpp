// The engine's ".3d" model files: layout, axes, normals and lists, and files that don't
// hold what they promise.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "core/log.h"
#include "core/memory.h"
#include "tests/gfx/model3d_fixture.h"
#include "tools-host/modelwriter.h"

namespace {

// A triangle in the x-y plane and a quad of two faces, as the generator would write them.
std::vector<ModelMesh> two_meshes() {
    ModelMesh tri;
    tri.add_vertex(0, 0, 0, -0.25f, 1.5f);
    tri.add_vertex(10, 0, 0, 0.5f, -3);
    tri.add_vertex(0, 10, 5, 1, 0);
    tri.add_face(0, 1, 2);
    ModelMesh quad;
    quad.add_vertex(-1, 2, 3, 0, 0);
    quad.add_vertex(4, 5, 6, 0, 0);
    quad.add_vertex(7, -8, 9, 0, 0);
    quad.add_vertex(1, 1, 1, 0, 0);
    quad.add_face(0, 1, 2);
    quad.add_face(2, 3, 0);
    return {tri, quad};
}

TEST(Model3dLoad, TwoObjectsWithAxesNormalsAndLists) {
    PackFolder pack({{"models\\two.3d", model3d_file_bytes(two_meshes()), false}});
    ModelGuard guard;
    Model3D& model = guard.model;
    ASSERT_EQ(model3d_load("models\\two.3d", model), 1);
    EXPECT_STREQ(model.name, "models\\two.3d");
    ASSERT_EQ(model.object_count, 2);

    const Object3D& tri = model.objects[0];
    EXPECT_EQ(tri.vertex_count, 3 + 1);
    EXPECT_EQ(tri.face_count, 1);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(tri.matrix.m[k], k % 5 == 0 ? 1.0f : 0.0f);
    // The writer stores x, depth, up; the loader gives them back in the engine's axes.
    EXPECT_EQ(tri.vertices[2].x, 0);
    EXPECT_EQ(tri.vertices[2].y, 10);
    EXPECT_EQ(tri.vertices[2].z, 5);
    // u, v lose their sign and stop at 1.
    EXPECT_EQ(tri.vertices[0].u, 0.25f);
    EXPECT_EQ(tri.vertices[0].v, 1.0f);
    EXPECT_EQ(tri.vertices[1].v, 1.0f);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(tri.vertices[j].index, j);
        EXPECT_EQ(tri.vertices[j].level, 255);
        EXPECT_EQ(tri.vertices[j].is_normal, 0);
    }
    const Face3D& f = tri.faces[0];
    EXPECT_EQ(f.v[0], &tri.vertices[0]);
    EXPECT_EQ(f.v[2], &tri.vertices[2]);
    EXPECT_EQ(f.normal, &tri.vertices[3]);
    EXPECT_EQ(f.normal->is_normal, 1);
    const float len = std::sqrt(f.normal->x * f.normal->x + f.normal->y * f.normal->y + f.normal->z * f.normal->z);
    EXPECT_NEAR(len, 1, 1e-6f);
    // (10,0,0) x (0,10,5) = (0,-50,100)
    EXPECT_NEAR(f.normal->y, -50 / std::sqrt(12500.0f), 1e-6f);
    EXPECT_NE(tri.visible_list, nullptr);
    EXPECT_NE(tri.normal_list, nullptr);
    EXPECT_NE(tri.paint_list, nullptr);

    // The second block starts right after the first one's faces.
    const Object3D& quad = model.objects[1];
    EXPECT_EQ(quad.vertex_count, 4 + 2);
    EXPECT_EQ(quad.vertices[1].y, 5);
    EXPECT_EQ(quad.vertices[1].z, 6);
    EXPECT_EQ(quad.faces[1].v[1], &quad.vertices[3]);
    EXPECT_EQ(quad.faces[1].normal, &quad.vertices[5]);
    EXPECT_EQ(quad.faces[1].index, 1);
}

TEST(Model3dLoad, EmptyModelAndEmptyObject) {
    std::vector<uint8_t> none, empty_object;
    model_put_u32(none, 0);
    model_put_u32(empty_object, 1);
    model_put_u32(empty_object, 0);
    model_put_u32(empty_object, 0);
    PackFolder pack({{"none.3d", none, false}, {"empty.3d", empty_object, false}});
    ModelGuard a, b;
    ASSERT_EQ(model3d_load("none.3d", a.model), 1);
    EXPECT_EQ(a.model.object_count, 0);
    ASSERT_EQ(model3d_load("empty.3d", b.model), 1);
    ASSERT_EQ(b.model.object_count, 1);
    EXPECT_EQ(b.model.objects[0].vertex_count, 0);
    EXPECT_NE(b.model.objects[0].paint_list, nullptr);
}

// Files whose counts, sizes or indices don't hold are refused whole: 0, one "fileread error"
// line, and nothing but the name written.
TEST(Model3dLoad, BrokenFilesLoadNothing) {
    const std::vector<uint8_t> good = model3d_file_bytes(two_meshes());
    auto with = [&](size_t at, uint32_t value, int bytes) {
        std::vector<uint8_t> b = good;
        for (int k = 0; k < bytes; ++k) b[at + k] = uint8_t(value >> (8 * k));
        return b;
    };
    const size_t first_face = 4 + 8 + 3 * 20;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"shorter than its count", {1, 0}},
        {"cut inside the second object", std::vector<uint8_t>(good.begin(), good.end() - 3)},
        {"one object too many", with(0, 3, 4)},
        {"vertex count beyond the file", with(4, 0x7fffffff, 4)},
        {"face count beyond the file", with(8, 0xffffffff, 4)},
        {"corner index at V", with(first_face + 2, 3, 2)},
        {"corner index far out", with(first_face + 4, 0xffff, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackFolder pack({{"bad.3d", c.bytes, false}});
        Model3D model{};
        model.object_count = 77;
        const size_t before = log_count();
        EXPECT_EQ(model3d_load("bad.3d", model), 0);
        EXPECT_EQ(model.object_count, 77);
        EXPECT_EQ(model.objects, nullptr);
        EXPECT_STREQ(model.name, "bad.3d");
        EXPECT_EQ(logged_since(before), std::vector<std::string>{"3D model fileread error bad.3d"});
    }
}

TEST(Model3dLoad, MissingFileAndFailedMemory) {
    PackFolder pack({{"ok.3d", model3d_file_bytes(two_meshes()), false}});
    Model3D model{};
    size_t before = log_count();
    EXPECT_EQ(model3d_load("gone.3d", model), 0);
    EXPECT_EQ(logged_since(before),
              (std::vector<std::string>{"Datapack file not found: gone.3d", "3D model fileread error gone.3d"}));

    // Every allocation of the load can fail in turn: the load then builds nothing, keeps
    // nothing and leaks nothing.
    const int64_t held = mem_counter.load();
    int failures = 0;
    for (int nth = 1; nth < 64; ++nth) {
        SCOPED_TRACE(nth);
        Model3D m{};
        alloc_mem_fail_nth(nth);
        const int result = model3d_load("ok.3d", m);
        alloc_mem_fail_nth(0);
        if (result == 1) {
            model3d_free(m);
            EXPECT_EQ(mem_counter.load(), held);
            break;  // the n-th allocation came after the whole load
        }
        ++failures;
        EXPECT_EQ(m.objects, nullptr);
        EXPECT_EQ(m.object_count, 0);
        EXPECT_EQ(mem_counter.load(), held);
    }
    EXPECT_GE(failures, 11);  // the file, the object array, five arrays for each of two objects
}

}  // namespace

namespace {

// The generated models, stored in a pack as the pack writer stores them (3DS raw), load with
// both loaders into what the generator wrote.
TEST(Model3dGenerated, EveryGeneratedModelLoads) {
    const std::filesystem::path folder = std::filesystem::path(VELMORA_BINARY_DIR) / "generated/pack/velmora/models";
    const struct {
        const char* name;
        int32_t objects;
        int32_t faces;  // of the first object
    } models[] = {{"cube", 1, 12}, {"sphere", 1, 16 * 24 * 2 - 2 * 24}, {"torus", 1, 48 * 24 * 2}, {"logo", 1, 36}, {"head", 5, -1}};
    std::vector<DatapackInput> entries;
    for (const auto& m : models) {
        entries.push_back({std::string("velmora\\models\\") + m.name + ".3d", read_bytes((folder / (std::string(m.name) + ".3d")).string()), false});
        entries.push_back({std::string("velmora\\models\\") + m.name + ".3ds", read_bytes((folder / (std::string(m.name) + ".3ds")).string()), true});
    }
    PackFolder pack(entries);
    for (const auto& m : models) {
        SCOPED_TRACE(m.name);
        ModelGuard own, studio;
        ASSERT_EQ(model3d_load((std::string("velmora\\models\\") + m.name + ".3d").c_str(), own.model), 1);
        const size_t before = log_count();
        ASSERT_EQ(model3ds_load((std::string("velmora\\models\\") + m.name + ".3ds").c_str(), studio.model), 1);
        EXPECT_EQ(log_count(), before);  // nothing to complain about
        ASSERT_EQ(own.model.object_count, m.objects);
        ASSERT_EQ(studio.model.object_count, m.objects);
        if (m.faces >= 0) { EXPECT_EQ(own.model.objects[0].face_count, m.faces); }
        for (int32_t i = 0; i < m.objects; ++i) {
            const Object3D &a = own.model.objects[i], &b = studio.model.objects[i];
            ASSERT_EQ(a.vertex_count, b.vertex_count);
            ASSERT_EQ(a.face_count, b.face_count);
            for (int32_t j = 0; j < a.vertex_count; ++j) {
                EXPECT_EQ(a.vertices[j].x, b.vertices[j].x);
                EXPECT_EQ(a.vertices[j].y, b.vertices[j].y);
                EXPECT_EQ(a.vertices[j].z, b.vertices[j].z);
                EXPECT_EQ(a.vertices[j].u, b.vertices[j].u);
            }
            // Outward faces: every normal points away from the object's middle.
            if (i == 0 && m.faces >= 0 && std::string(m.name) != "logo") {
                for (int32_t f = 0; f < a.face_count; ++f) {
                    const Face3D& face = a.faces[f];
                    const float cx = (face.v[0]->x + face.v[1]->x + face.v[2]->x) / 3;
                    const float cy = (face.v[0]->y + face.v[1]->y + face.v[2]->y) / 3;
                    const float cz = (face.v[0]->z + face.v[1]->z + face.v[2]->z) / 3;
                    // The torus's middle is the ring through its tube (radius 100).
                    const float d = std::sqrt(cx * cx + cz * cz) / 100;
                    const bool ring = std::string(m.name) == "torus";
                    const float mx = ring ? cx / d : 0, mz = ring ? cz / d : 0;
                    const float radial = (cx - mx) * face.normal->x + cy * face.normal->y + (cz - mz) * face.normal->z;
                    EXPECT_GT(radial, 0) << "face " << f;
                }
            }
        }
    }
}

}  // namespace
