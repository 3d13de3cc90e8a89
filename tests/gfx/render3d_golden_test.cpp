// The first rendered-frame check: the generated cube, loaded from a pack, turned, culled,
// clipped, projected and filled in context 0, compared with the stored frame's checksum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "data/tga.h"
#include "gfx/model3d/render3d.h"
#include "gfx/raster/raster.h"
#include "tests/gfx/model3d_fixture.h"
#include "tests/gfx/raster_fixture.h"
#include "tools-host/modelwriter.h"

namespace {

// FNV-1a over the frame's pixels.
uint64_t checksum(const uint32_t* pixels, size_t count) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < count; ++i)
        for (int k = 0; k < 4; ++k) h = (h ^ ((pixels[i] >> (8 * k)) & 0xFF)) * 1099511628211ull;
    return h;
}

// Flat shading by the turned normal, as a source's fill callback does: faces turned away
// are left out, faces towards the camera are bright.
void shade(uint32_t* frame, int n, Face3D* face) {
    const float facing = -face->normal->tz;
    if (facing <= 0.0f) return;
    const int level = 48 + int(200.0f * facing);
    const uint8_t colour[3] = {uint8_t(level), uint8_t(level * 3 / 4), uint8_t(level / 2)};
    triangle_fill(frame, n, face, colour);
}

constexpr uint64_t CUBE_FRAME_CHECKSUM = 0xf157821eada3b4f6ull;

TEST(Render3dGolden, TurnedCubeInContextZero) {
    RasterFrame frame(640, 480, 0x00101010);
    PackFolder pack({{"velmora\\models\\cube.3d", model3d_file_bytes({model_cube(100)}), false}});
    ModelGuard guard;
    ASSERT_EQ(model3d_load("velmora\\models\\cube.3d", guard.model), 1);
    Object3D& cube = guard.model.objects[0];
    // Modifiers pre-multiply: the last one given acts first on a point.
    matrix_translate(cube.matrix, 0, 0, 3500);
    matrix_rotate_y(cube.matrix, 0.8f);
    matrix_rotate_x(cube.matrix, 0.6f);
    Matrix4 camera;
    matrix_identity(camera);
    matrix_translate(camera, 60, -150, 0);  // the cube reaches past the top edge: clipped

    soft3d_set_near_clip(0, 500);
    soft3d_set_far_clip(0, 4000);
    object3d_cull_clip(0, cube, camera);
    object3d_transform_visible(cube, camera);
    object3d_project_visible(cube);
    object3d_set_filler(0, shade);
    object3d_draw_clipped(frame.data(), 0, cube, 0, 0);
    object3d_set_filler(0, nullptr);
    soft3d_set_far_clip(0, 2000);

    EXPECT_TRUE(frame.guards_intact());
    const size_t covered = frame.changed(0x00101010).size();
    EXPECT_GT(covered, 50000u);  // three faces of about 240 x 240 pixels, cut at the top
    EXPECT_LT(covered, 90000u);
    const uint64_t sum = checksum(frame.data(), size_t(640) * 480);
    EXPECT_EQ(sum, CUBE_FRAME_CHECKSUM);
    if (sum != CUBE_FRAME_CHECKSUM) {
        // Left for a look at what changed.
        const std::string path = std::string(VELMORA_BINARY_DIR) + "/render3d_cube_frame.tga";
        tga_save(path.c_str(), frame.data(), 640, 480, 2, 0);
        std::printf("frame written to %s, checksum 0x%016llx\n", path.c_str(), (unsigned long long)sum);
    }
}

}  // namespace
