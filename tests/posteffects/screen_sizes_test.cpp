// Every routine of the kernels library at the show's screen sizes, on frames of exactly the
// engine's size, with parameters at the ends of their ranges: under ASan any read or write
// outside a frame shows. Flat frames must come out flat where a mean or a copy is taken.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/picture.h"
#include "kernels/kernels.h"
#include "screen_fixture.h"

using ScreenSizes = KernelScreen;

TEST_F(ScreenSizes, EveryRoutineStaysInsideItsFrames) {
    ASSERT_TRUE(pe_average_tables_init());
    for (auto [w, h] : {std::pair{640, 480}, std::pair{1366, 768}, std::pair{1920, 1080}}) {
        use(w, h);
        const size_t n = pixels();
        std::vector<uint32_t> other(n + size_t(w));
        fill_noise(other.data(), n);
        fill_noise(frame, n, 3);
        frame_copy_shifted(frame_scratch[0], frame, w, h, w - 1, h - 1);
        for (int32_t count : {-w, -1, 0, w / 2, w - 1, 2 * w - 1})
            row_plane_shift(reinterpret_cast<const uint8_t*>(other.data()) + 2, reinterpret_cast<uint8_t*>(frame) + 2, w,
                            count);
        for (int32_t b : {1, 2, 3, 4, 7}) pe_border_fill(frame, w, h, b);
        for (int32_t t : {1, 128, 255}) pe_tile(frame, w, h, t);
        Picture pic;
        pic.kind = PICTURE_COLOR, pic.width = 33, pic.height = 17, pic.pixels = reinterpret_cast<uint8_t*>(other.data());
        pic_rotozoom_tiled(frame, w, h, pic, -w, 3 * h, 2.5f, 9.0f);
        frame_shuffle_4x4(frame_scratch[1], frame, w, h);
        frame_flip_wave(frame_scratch[2], frame, other.data(), w, h, w);
        frame_negate(frame, w, h);
        LumaGridParams grid{};
        grid.corner_scale_x = 4000, grid.corner_scale_y = -4000, grid.centre_scale_x = 3000, grid.opacity = 255;
        grid.corner_x = -50, grid.centre_y = h;
        luma_grid_draw(frame, grid);

        // The box blurs at their largest windows, and the square at its largest half size.
        std::fill(work.begin(), work.end(), 0x80336699u);
        for (int32_t size : {1, 2, 255, w, h}) {
            blur_box_hor(&frame, size, 0);
            blur_box_ver(&frame, size, 1);
            blur_box_hv(&frame, size, 2);
        }
        for (size_t i = 0; i < n; ++i) ASSERT_EQ(frame[i] & 0xFFFFFFu, 0x336699u) << w << "x" << h << " at " << i;
        for (int32_t a : {1, 16, 17, (h - 1) / 2, h}) blur_box_square(&frame, 3, a);
        EXPECT_EQ(at(frame, w / 2, h / 2), 0x336699u) << w << "x" << h;
    }
}
