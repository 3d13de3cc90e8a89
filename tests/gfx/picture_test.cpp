// Picture records: new blocks, grey to 32-bit, rescaling to the screen width, fitting.
#include <gtest/gtest.h>

#include "core/memory.h"
#include "data/picture.h"
#include "gfx/gfxlib_init.h"
#include "gfx/picture.h"
#include "gfx/tables.h"
#include "gfx_fixture.h"

namespace {

uint32_t px(const Picture& p, int x, int y) { return reinterpret_cast<const uint32_t*>(p.pixels)[y * p.width + x]; }

TEST(PictureAlloc, FreshBlackBlocksCountedAndReleased) {
    const int64_t before = mem_counter.load();
    Picture p;
    ASSERT_EQ(pic_alloc32(p, 10, 5), 1);
    EXPECT_EQ(p.kind, PICTURE_COLOR);
    EXPECT_EQ(mem_counter.load() - before, 200);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(px(p, i % 10, i / 10), 0u);
    // A second allocation releases the first block.
    ASSERT_EQ(pic_alloc8(p, 7, 3), 1);
    EXPECT_EQ(p.kind, PICTURE_GREY);
    EXPECT_EQ(mem_counter.load() - before, 21);
    free_picture(p);
    EXPECT_EQ(mem_counter.load(), before);

    // Failure and negative sizes: the size is set, pixels stay null.
    alloc_mem_fail_next(1);
    EXPECT_EQ(pic_alloc32(p, 4, 4), 0);
    EXPECT_EQ(p.pixels, nullptr);
    EXPECT_EQ(p.width, 4);
    EXPECT_EQ(pic_alloc32(p, -4, 4), 0);
    EXPECT_EQ(p.pixels, nullptr);
    EXPECT_EQ(mem_counter.load(), before);
}

TEST(PictureGreyTo32, ExpandsGreyAndLeavesColourAlone) {
    Picture g = make_picture8(3, 2, [](int32_t x, int32_t y) { return uint8_t(x * 100 + y); });
    const int64_t before = mem_counter.load();
    pic_grey_to_32(g);
    EXPECT_EQ(g.kind, PICTURE_COLOR);
    EXPECT_EQ(px(g, 2, 1), 201u * 65793u);
    EXPECT_EQ(mem_counter.load() - before, 6 * 4 - 6);
    uint8_t* block = g.pixels;
    pic_grey_to_32(g);  // already 32-bit
    EXPECT_EQ(g.pixels, block);
    free_picture(g);
}

struct ScaleCase {
    int32_t w, h;          // source size
    int32_t height;        // resulting height
    int32_t top, bottom;   // first and last picture rows; black outside
};

TEST(PictureScaleToScreen, BandsAndHeights) {
    ScreenSize screen(1280, 720);
    TestBlendTable table;
    gfx_bilinear_weights_build();
    const ScaleCase cases[] = {
        {640, 400, 800, 0, 799},   // taller than the screen: no bands
        {1000, 500, 720, 40, 679}, // n = 640, t = 40
        {1000, 498, 720, 41, 677}, // n = 637: H - n odd, the extra black row at the bottom
        {1280, 300, 300, 0, 0},    // as wide as the screen: left alone
        {1000, 499, 720, 41, 678}, // n = 638, t = 41: 41 rows above, 41 below
        {1280 * 8, 4, 720, -1, -1},// n = 0: all black
        {1, 300, 720, -1, -1},     // too narrow to sample: black
    };
    for (const ScaleCase& c : cases) {
        Picture p = make_picture32(c.w, c.h, [](int32_t, int32_t) { return 0x00FFFFFFu; });
        pic_scale_to_screen(p);
        if (c.w == 1280) {  // as wide as the screen: unchanged
            EXPECT_EQ(p.height, c.height);
            free_picture(p);
            continue;
        }
        ASSERT_NE(p.pixels, nullptr);
        EXPECT_EQ(p.width, 1280);
        EXPECT_EQ(p.height, c.height) << c.w << "x" << c.h;
        for (int y = 0; y < p.height; ++y) {
            const bool inside = y >= c.top && y <= c.bottom;
            EXPECT_EQ(px(p, 5, y) != 0, inside) << c.w << "x" << c.h << " row " << y;
            if (HasFailure()) break;
        }
        free_picture(p);
    }
}

TEST(PictureScaleToScreen, NeverSamplesTheLastColumnOrRow) {
    ScreenSize screen(64, 48);
    gfx_bilinear_weights_build();
    // The last column and row are bright; the steps come from w - 2 and h - 2, so they only
    // enter as neighbours with a weight below one.
    Picture p = make_picture8(32, 24, [](int32_t x, int32_t y) { return uint8_t(x == 31 || y == 23 ? 255 : 16); });
    pic_scale_to_screen(p);
    ASSERT_EQ(p.width, 64);
    ASSERT_EQ(p.kind, PICTURE_GREY);
    EXPECT_EQ(p.pixels[0], (16 * 255) >> 8);
    for (int i = 0; i < p.width * p.height; ++i) EXPECT_LT(p.pixels[i], 255) << i;
    free_picture(p);
}

TEST(PictureFitScreen, CropsCentresAndConvertsGrey) {
    ScreenSize screen(8, 6);
    Picture same = make_picture32(8, 6, [](int32_t x, int32_t) { return uint32_t(x); });
    uint8_t* block = same.pixels;
    pic_fit_screen(same);
    EXPECT_EQ(same.pixels, block);
    EXPECT_FALSE(log_has("fit640480", 4));
    free_picture(same);

    // w - W = -3 gives dx = -2: the picture lands from column 2.
    Picture narrow = make_picture8(5, 6, [](int32_t x, int32_t y) { return uint8_t(1 + x + 10 * y); });
    pic_fit_screen(narrow);
    EXPECT_TRUE(log_has("fit640480", 4));
    EXPECT_EQ(narrow.kind, PICTURE_COLOR);
    EXPECT_EQ(px(narrow, 1, 0), 0u);
    EXPECT_EQ(px(narrow, 2, 0), 1u * 65793u);
    EXPECT_EQ(px(narrow, 6, 5), uint32_t(1 + 4 + 50) * 65793u);
    EXPECT_EQ(px(narrow, 7, 5), 0u);
    free_picture(narrow);

    // Larger: cropped from ((12 - 8) >> 1, (10 - 6) >> 1) = (2, 2).
    Picture wide = make_picture32(12, 10, [](int32_t x, int32_t y) { return uint32_t(x + 100 * y); });
    pic_fit_screen(wide);
    EXPECT_EQ(px(wide, 0, 0), 202u);
    EXPECT_EQ(px(wide, 7, 5), 709u);
    free_picture(wide);
}

}  // namespace
