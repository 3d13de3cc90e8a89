// Test helpers for the 3D pipeline: hand-made objects, loaded models released at the end,
// and the log lines a call wrote. Packs in a working folder: PackFolder (gfx_fixture.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "data/datapack_writer.h"
#include "gfx/model3d/model3d.h"
#include "tests/data/datapack_fixture.h"
#include "tests/gfx/gfx_fixture.h"

// The texts logged since log_count() was `before`, oldest first.
std::vector<std::string> logged_since(size_t before);

// An object made in the test: mesh vertices at the points, faces by vertex numbers, normals
// computed, released at the end.
class TestObject {
public:
    TestObject(const std::vector<float>& xyz, const std::vector<int>& corners);
    ~TestObject();
    TestObject(const TestObject&) = delete;
    TestObject& operator=(const TestObject&) = delete;
    Object3D object{};
};

// Releases a loaded model at the end of a test.
struct ModelGuard {
    Model3D model{};
    ~ModelGuard() { model3d_free(model); }
};
