// Test helpers for the 3D pipeline.
#include "tests/gfx/model3d_fixture.h"

#include <gtest/gtest.h>

#include "core/log.h"
#include "gfx/model3d/model3d_local.h"
#include "gfx/model3d/render3d.h"

// The difference is unsigned, so `before` must be a log_count() taken earlier; a larger value
// would wrap to a huge count.
std::vector<std::string> logged_since(size_t before) { return log_recent_text(log_count() - before); }

TestObject::TestObject(const std::vector<float>& xyz, const std::vector<int>& corners) {
    const int32_t v = int32_t(xyz.size() / 3), f = int32_t(corners.size() / 3);
    // Aborting ends the whole test program, so no test goes on with an object without arrays.
    if (!object3d_alloc(object, v, f)) std::abort();
    for (int32_t j = 0; j < v; ++j) object3d_set_vertex(object, j, xyz[3 * j], xyz[3 * j + 1], xyz[3 * j + 2], 0, 0);
    for (int32_t j = 0; j < f; ++j) object3d_set_face(object, j, corners[3 * j], corners[3 * j + 1], corners[3 * j + 2]);
    // Comes last because the normals are computed from the corners set above.
    object3d_face_normals(object);
}

TestObject::~TestObject() { object3d_free(object); }
