// The luma displacement grid: the points' pushes by brightness, the mesh's lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "kernels/kernels.h"
#include "screen_fixture.h"

using LumaGrid = KernelScreen;

namespace {
// Recomputes every grid point, line and background by hand and holds them against what the kernels
// return. The params helper gives both point sets their offsets and scales; luma_grid_sample turns
// frame and params into points, luma_grid_lines hands the joined points to the collect callback,
// and luma_grid_draw writes the mesh into the frame. The tests share the fixture's frame, whose
// pixels lie in work, so each sets the size with use and fills work before it calls a kernel.
struct Line {
    int32_t x0, y0, x1, y1;
};
// The void pointer must be the std::vector<Line> passed beside this callback. The coordinates are
// copied at once, so the two point pointers need to hold only during the call.
void collect(void* user, const int32_t* from, const int32_t* to) {
    static_cast<std::vector<Line>*>(user)->push_back({from[0], from[1], to[0], to[1]});
}
// The offsets and the four scales all come out different for the scales 300 and -77: corners get
// 300 and -600, centres -77 and -72. A swapped axis or point set therefore shows. Fields not set
// here, clear among them, stay 0.
LumaGridParams params(int32_t scale_corner, int32_t scale_centre) {
    LumaGridParams p{};
    p.corner_x = 3, p.corner_y = -2, p.centre_x = 11, p.centre_y = 7;
    p.corner_scale_x = scale_corner, p.corner_scale_y = -2 * scale_corner;
    p.centre_scale_x = scale_centre, p.centre_scale_y = scale_centre + 5;
    p.colour[0] = 255, p.colour[1] = 255, p.colour[2] = 255, p.opacity = 255;
    return p;
}
}  // namespace

// Black, white and a mid grey push every point by -19, 19 and 0 brightness steps.
TEST_F(LumaGrid, FlatFramesPushEveryPointAlike) {
    // 640 divides into 64 columns of 10 pixels, 1366 does not, so its columns are unevenly spaced
    // and the rounding in the position formula is tested too.
    for (auto [w, h] : {std::pair{640, 480}, std::pair{1366, 768}}) {
        use(w, h);
        const struct {
            // The two greys have sums 382 and 399, one on each side of 384, and both must still
            // give step 0.
            uint32_t pixel;
            int32_t v;
        } shades[] = {{0x00000000u, -19}, {0xFFFFFFFFu, 19}, {0x00807F7Fu, 0}, {0x00858585u, 0}};
        for (const auto& s : shades) {
            std::fill(work.begin(), work.end(), s.pixel);
            const auto p = params(300, -77);
            auto points = std::make_unique<LumaGridPoints>();
            luma_grid_sample(frame, p, *points);
            for (int32_t i = 0; i < LUMA_GRID_CORNER_ROWS; ++i)
                for (int32_t j = 0; j < LUMA_GRID_CORNER_COLUMNS; ++j) {
                    // A corner row holds 65 points, one more than the 64 centres, hence the two
                    // strides. Division truncates towards zero: column 0 gives -1 / 64 = 0, column
                    // 64 at width 640 gives 40959 / 64 = 639, and a black frame pushes x by -5700
                    // / 256 = -22, not -23.
                    const int32_t* pt = points->corner[i * 65 + j];
                    ASSERT_EQ(pt[0], 3 + (j * w - 1) / 64 + (300 * s.v) / 256);
                    ASSERT_EQ(pt[1], -2 + (i * h - 1) / 48 + (-600 * s.v) / 256);
                }
            for (int32_t i = 0; i < LUMA_GRID_CENTRE_ROWS; ++i)
                for (int32_t j = 0; j < LUMA_GRID_CENTRE_COLUMNS; ++j) {
                    // A centre's position uses the same lattice formula as a corner's; the half
                    // cell enters only where it reads its pixel.
                    const int32_t* pt = points->centre[i * 64 + j];
                    ASSERT_EQ(pt[0], 11 + (j * w - 1) / 64 + (-77 * s.v) / 256);
                    ASSERT_EQ(pt[1], 7 + (i * h - 1) / 48 + (-72 * s.v) / 256);
                }
        }
    }
}

// Each point reads the pixel under its own cell corner (the centres half a cell on).
TEST_F(LumaGrid, PointsReadTheirOwnSamples) {
    use(640, 480);
    std::fill(work.begin(), work.end(), 0x00808080u);  // sum 384: step 0
    const int32_t w = 640, h = 480;
    // Samples use w - 1 and h - 1, unlike the positions. Corner (4, 10) reads x = 6390 / 64 = 99
    // and y = 1916 / 48 = 39; centre (30, 20) reads x = 199 + 5 = 204 and y = 5 + 299 = 304.
    at(frame, (10 * (w - 1)) / 64, (4 * (h - 1)) / 48) = 0x00FFFFFFu;
    at(frame, (20 * (w - 1)) / 64 + w / 128, h / 96 + (30 * (h - 1)) / 48) = 0;
    auto points = std::make_unique<LumaGridPoints>();
    // With a scale of 256 the push in x equals the brightness step, so 19 and -19 can be read
    // straight off the positions.
    luma_grid_sample(frame, params(256, 256), *points);
    for (int32_t i = 0; i < LUMA_GRID_CORNER_ROWS; ++i)
        for (int32_t j = 0; j < LUMA_GRID_CORNER_COLUMNS; ++j)
            ASSERT_EQ(points->corner[i * 65 + j][0] - 3 - (j * w - 1) / 64, i == 4 && j == 10 ? 19 : 0) << i << "," << j;
    for (int32_t i = 0; i < LUMA_GRID_CENTRE_ROWS; ++i)
        for (int32_t j = 0; j < LUMA_GRID_CENTRE_COLUMNS; ++j)
            ASSERT_EQ(points->centre[i * 64 + j][0] - 11 - (j * w - 1) / 64, i == 30 && j == 20 ? -19 : 0)
                << i << "," << j;
}

// Scales 0: the same regular lattice whatever the picture; 12096 lines joining the corners
// of columns 1..63 to the centres beside them, never corner column 0 or 64.
TEST_F(LumaGrid, ScalesZeroGiveTheLatticeAndItsLines) {
    use(640, 480);
    fill_noise(frame, pixels());
    auto a = std::make_unique<LumaGridPoints>(), b = std::make_unique<LumaGridPoints>();
    // The helper still sets centre_scale_y to 5 here, but the largest push, 5 * 19 / 256,
    // truncates to 0, so the lattice does not move.
    luma_grid_sample(frame, params(0, 0), *a);
    std::fill(work.begin(), work.end(), 0);
    luma_grid_sample(frame, params(0, 0), *b);
    EXPECT_EQ(0, std::memcmp(a.get(), b.get(), sizeof(LumaGridPoints)));
    std::vector<Line> lines;
    luma_grid_lines(*a, collect, &lines);
    ASSERT_EQ(lines.size(), size_t(LUMA_GRID_LINES));
    const auto corner = [&](int32_t i, int32_t j) { return a->corner[i * 65 + j]; };
    const auto centre = [&](int32_t i, int32_t j) { return a->centre[i * 64 + j]; };
    for (int32_t i = 0; i < 48; ++i)
        for (int32_t j = 0; j < 63; ++j) {
            const Line* l = &lines[size_t(i * 63 + j) * 4];
            // The shift by one skips corner column 0, and j ends at 62, so the last corner column
            // used is 63.
            const int32_t* p = corner(i, j + 1);
            const int32_t* q = corner(i + 1, j + 1);
            const int32_t* c0 = centre(i, j);
            const int32_t* c1 = centre(i, j + 1);
            // The order and direction of the four lines are fixed as well: upper corner to left
            // centre to lower corner, then the same by the right centre.
            const Line want[4] = {{p[0], p[1], c0[0], c0[1]},
                                  {c0[0], c0[1], q[0], q[1]},
                                  {p[0], p[1], c1[0], c1[1]},
                                  {c1[0], c1[1], q[0], q[1]}};
            for (int k = 0; k < 4; ++k) {
                ASSERT_EQ(l[k].x0, want[k].x0);
                ASSERT_EQ(l[k].y0, want[k].y0);
                ASSERT_EQ(l[k].x1, want[k].x1);
                ASSERT_EQ(l[k].y1, want[k].y1);
            }
        }
}

// Clear 1 draws the mesh over black, clear 0 over the picture.
TEST_F(LumaGrid, ClearFlagDecidesTheBackground) {
    use(640, 480);
    auto p = params(0, 0);
    std::vector<uint8_t> drawn[2];
    for (uint8_t clear : {0, 1}) {
        // The kernel draws in place, so the picture must be laid down again before the second
        // pass.
        std::fill(work.begin(), work.end(), 0x00204060u);
        p.clear = clear;
        luma_grid_draw(frame, p);
        const uint32_t background = clear ? 0u : 0x204060u;
        drawn[clear].resize(pixels());
        size_t count = 0;
        for (size_t i = 0; i < pixels(); ++i) {
            drawn[clear][i] = (work[i] & 0xFFFFFFu) != background;
            count += drawn[clear][i];
            // A white mesh over black can only give greys, so a pixel that still has the picture's
            // colour was not cleared.
            if (clear) { ASSERT_NE(work[i] & 0xFFFFFFu, 0x204060u) << i; }
        }
        EXPECT_GT(count, size_t(10000));
        EXPECT_LT(count, pixels());
    }
    // A pixel the mesh lit over black it also changed over the picture (coverage too faint to
    // show on black may still move the picture's bytes).
    for (size_t i = 0; i < pixels(); ++i)
        if (drawn[1][i]) { ASSERT_TRUE(drawn[0][i]) << i; }
}
