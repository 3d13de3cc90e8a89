// Four render threads drawing a model in four render contexts at once, each through the
// scaled scratch face of its own thread, get the frames one thread gets drawing alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "core/engine.h"
#include "gfx/model3d/render3d.h"
#include "gfx/raster/raster.h"
#include "tests/gfx/model3d_fixture.h"
#include "tools-host/modelwriter.h"

namespace {

constexpr int32_t W = 320, H = 240;
constexpr int FRAMES = 20;

// A fill callback as an outline effect draws: the face shrunk about its centre, shaded by
// its normal, through this thread's scratch face.
void shrunk(uint32_t* frame, int n, Face3D* face) {
    if (face->normal->tz >= 0) return;
    face_scale_copy(*face, 0.8f);
    const uint8_t level = uint8_t(60 + 190 * -face->normal->tz);
    const uint8_t colour[3] = {level, uint8_t(level / 2), uint8_t(255 - level)};
    triangle_fill(frame, n, &face_scratch, colour);
}

TestObject* make_cube() {
    const ModelMesh cube = model_cube(100);
    std::vector<int> corners(cube.corners.begin(), cube.corners.end());
    return new TestObject(cube.positions, corners);
}

// Frames of one context: the object turns by the context's own step.
std::vector<uint32_t> render(int n, Object3D& o) {
    std::vector<uint32_t> frame(size_t(W) * (H + 1), 0);
    Matrix4 camera;
    matrix_identity(camera);
    for (int f = 0; f < FRAMES; ++f) {
        matrix_identity(o.matrix);
        matrix_translate(o.matrix, 0, 0, 6000);  // a narrow view at this screen size
        matrix_rotate_y(o.matrix, 0.05f * float(f) * float(n + 1));
        matrix_rotate_x(o.matrix, 0.3f + 0.02f * float(f));
        matrix_translate(o.matrix, 30.0f * float(n) - 45.0f, 0, 0);  // off its centre, differently per context
        object3d_cull_clip(n, o, camera);
        object3d_transform_visible(o, camera);
        object3d_project_visible(o);
        object3d_draw_clipped(frame.data(), n, o, 0, 0);
    }
    return frame;
}

TEST(Render3dThreads, FourContextsAtOnceMatchOneByOne) {
    screen_width = W, screen_height = H;
    std::vector<TestObject*> objects;
    for (int n = 0; n < 4; ++n) {
        objects.push_back(make_cube());
        soft3d_set_near_clip(n, 500);
        soft3d_set_far_clip(n, 8000);
        object3d_set_filler(n, shrunk);
    }
    std::vector<std::vector<uint32_t>> alone;
    for (int n = 0; n < 4; ++n) {
        alone.push_back(render(n, objects[n]->object));
        EXPECT_GT(std::count_if(alone[n].begin(), alone[n].end(), [](uint32_t p) { return p != 0; }), 5000);
    }

    std::vector<std::vector<uint32_t>> together(4);
    std::vector<std::thread> threads;
    for (int n = 0; n < 4; ++n) threads.emplace_back([&, n] { together[n] = render(n, objects[n]->object); });
    for (std::thread& t : threads) t.join();
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(together[n], alone[n]) << "context " << n;
        object3d_set_filler(n, nullptr);
        delete objects[n];
    }
    screen_width = 640, screen_height = 480;
}

}  // namespace
