// Mosaics: every pixel from the first pixel of its block.
#include <gtest/gtest.h>

#include <vector>

#include "kernels/kernels1.h"
#include "tests/posteffects/screen_fixture.h"

namespace {
// Compares each mosaic kernel with a rule that computes, for every pixel, which source pixel it
// must show. The frame is filled with noise and copied before the call, because the kernels
// overwrite it in place. pe_mosaic takes a type and a block size, while pe_mosaic8 and pe_mosaic16
// have fixed cells and leave cut cells alone.
class Mosaic : public KernelScreen {};

// The rule written out: the source of (x, y) for each type.
TEST_F(Mosaic, EveryTypeFromItsBlockStart) {
    struct Case {
        int32_t w, h, type, n;
    };
    // Block size 40 exceeds the 37 x 29 screen, so type 0 shows one pixel everywhere and type 1
    // repeats column 0 along each row. Size 1 must leave the picture as it was.
    for (const Case& c : {Case{1280, 720, 0, 255}, Case{37, 29, 0, 5}, Case{37, 29, 1, 5}, Case{37, 29, 2, 5},
                          Case{37, 29, 1, 40}, Case{37, 29, 0, 40}, Case{37, 29, 2, 7}, Case{20, 9, 0, 1}}) {
        use(c.w, c.h);
        fill_noise(frame, pixels());
        const std::vector<uint32_t> src = work;
        uint32_t* before = frame;
        pe_mosaic(&frame, c.type, c.n);
        ASSERT_EQ(frame, before);
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x) {
                // Type 1 joins pixels only along x, type 2 only along y, and type 0 along both.
                // With n = 5, x = 36 reads column 35.
                const int32_t sx = c.type == 2 ? x : x - x % c.n, sy = c.type == 1 ? y : y - y % c.n;
                ASSERT_EQ(at(frame, x, y), src[size_t(sy) * size_t(c.w) + size_t(sx)])
                    << c.type << " " << c.n << " " << x << "," << y;
            }
        // The scratch buffer must keep its fill, as the work is done in place.
        EXPECT_EQ(scratch[0][0], 0xA5A5A5A5u);
    }
}

TEST_F(Mosaic, BlockStartsAndOtherTypes) {
    use(1280, 720);
    fill_noise(frame, pixels());
    pe_mosaic(&frame, 0, 255);
    // Block columns at 0, 255, ..., 1275 (the last 5 wide), rows at 0, 255, 510.
    for (int32_t x : {255, 510, 765, 1020, 1275}) EXPECT_NE(at(frame, x, 0), at(frame, x - 1, 0)) << x;
    EXPECT_EQ(at(frame, 1279, 719), at(frame, 1275, 510));
    // Types outside 0 to 2 change nothing.
    for (int32_t type : {3, 7, -1}) {
        use(9, 9);
        fill_noise(frame, pixels());
        const std::vector<uint32_t> src = work;
        pe_mosaic(&frame, type, 3);
        EXPECT_EQ(work, src);
    }
}

TEST_F(Mosaic, WholeCellsOnly) {
    struct Case {
        int32_t w, h, n;
    };
    for (const Case& c : {Case{1280, 720, 8}, Case{1366, 40, 8}, Case{50, 600, 16}, Case{1920, 1080, 16}, Case{7, 30, 8}}) {
        use(c.w, c.h);
        fill_noise(frame, pixels());
        const std::vector<uint32_t> src = work;
        (c.n == 8 ? pe_mosaic8 : pe_mosaic16)(&frame);
        // Cells cut by the right or bottom edge keep their pixels: at width 1366 the cells of 8
        // end at 1360. At width 7 no cell fits, so the whole picture stays.
        const int32_t cw = c.w / c.n * c.n, ch = c.h / c.n * c.n;
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x) {
                const bool inside = x < cw && y < ch;
                const size_t from = inside ? size_t(y - y % c.n) * size_t(c.w) + size_t(x - x % c.n)
                                           : size_t(y) * size_t(c.w) + size_t(x);
                ASSERT_EQ(at(frame, x, y), src[from]) << c.n << " " << x << "," << y;
            }
        EXPECT_EQ(work[pixels()], 0u);  // the spare row
    }
}
}  // namespace
