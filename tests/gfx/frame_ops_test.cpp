// Frame primitives: boxes, copies, single pixels, channel maps and texture maps.
#include <gtest/gtest.h>

#include <vector>

#include "core/engine.h"
#include "core/memory.h"
#include "data/picture.h"
#include "gfx/frame_ops.h"
#include "gfx/raster/raster.h"
#include "gfx_fixture.h"

namespace {

// Draws into a plain vector standing for a 16 by 12 screen and checks single pixels or the number
// of changed ones. The fixture fills the frame with a background value that changed() compares
// against. Routines that are given no frame work on the global frame_current, so those tests point
// it at their own frame and put the old pointer back. Outlines are tested apart, with a blend
// table and the row table set up first.
constexpr int32_t W = 16, H = 12;

class FrameOps : public ::testing::Test {
protected:
    // Must stay declared before frame: members are initialised in order, and make_frame sizes its
    // buffer from the screen size set here.
    ScreenSize screen{W, H};
    std::vector<uint32_t> frame = make_frame(0x11111111u);
    // Covers the W * H visible pixels only; a write into the spare row is not counted.
    int changed() const {
        int n = 0;
        for (int i = 0; i < W * H; ++i) n += frame[i] != 0x11111111u;
        return n;
    }
};

TEST_F(FrameOps, BoxesClipAndNeverReorder) {
    const uint8_t rgb[3] = {1, 2, 3};
    // Both corners belong to the box: columns 2 to 5 and rows 3 to 4 give 4 * 2 = 8 pixels. With
    // x2 left of x1 nothing is drawn.
    struct Case { int x1, y1, x2, y2, pixels; };
    const Case cases[] = {
        {10, 10, 10, 10, 1}, {5, 5, 4, 9, 0}, {-20, -20, W + 20, H + 20, W * H}, {-20, 0, -1, 10, 0},
        {W, 0, W + 5, 3, 0}, {0, H, 3, H + 5, 0}, {W - 1, H - 1, W + 9, H + 9, 1}, {2, 3, 5, 4, 8},
    };
    for (const Case& c : cases) {
        std::fill(frame.begin(), frame.end(), 0x11111111u);
        gfx_box(frame.data(), c.x1, c.y1, c.x2, c.y2, rgb);
        EXPECT_EQ(changed(), c.pixels) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        std::fill(frame.begin(), frame.end(), 0x11111111u);
        gfx_box_xor(frame.data(), c.x1, c.y1, c.x2, c.y2, rgb);
        EXPECT_EQ(changed(), c.pixels) << "xor";
    }
    std::fill(frame.begin(), frame.end(), 0xFF000000u);
    // The plain box overwrites the whole pixel, so the top byte becomes 0, while the xor box
    // leaves the top byte at 0xFF.
    gfx_box(frame.data(), 0, 0, 0, 0, rgb);
    gfx_box_xor(frame.data(), 1, 0, 1, 0, rgb);
    EXPECT_EQ(frame[0], 0x00010203u);
    EXPECT_EQ(frame[1], 0xFF010203u);
    // The spare row below the frame is never written.
    EXPECT_EQ(frame[W * H], 0xFF000000u);

    std::vector<uint32_t> other = make_frame(0xCAFEu);
    gfx_copy_rect(frame.data(), -3, 2, 1, 2, other.data());
    EXPECT_EQ(frame[2 * W + 0], 0xCAFEu);
    EXPECT_EQ(frame[2 * W + 1], 0xCAFEu);
    EXPECT_EQ(frame[2 * W + 2], 0xFF000000u);
}

TEST_F(FrameOps, PixelsAndTheirBlend) {
    for (auto [x, y] : {std::pair{W, 0}, {0, H}, {-1, 0}, {0, -1}}) gfx_put_pixel(frame.data(), x, y, 5);
    EXPECT_EQ(changed(), 0);
    gfx_put_pixel(frame.data(), W - 1, H - 1, 0x00ABCDEFu);
    EXPECT_EQ(frame[W * H - 1], 0x00ABCDEFu);

    // Both results fit (d * (255 - a) + s * a) / 256 per channel: 255 * 255 / 256 = 254 = 0xFE, so
    // even strength 0 darkens white by one. The top byte is kept.
    frame[0] = 0x7F000000u;
    gfx_put_pixel_alpha(frame.data(), 0, 0, 0xFFFFFF, 255);
    EXPECT_EQ(frame[0], 0x7FFEFEFEu);  // full strength still one short
    frame[0] = 0x00FFFFFFu;
    gfx_put_pixel_alpha(frame.data(), 0, 0, 0x000000, 256);  // low byte 0: strength 0
    EXPECT_EQ(frame[0], 0x00FEFEFEu);
    gfx_put_pixel_alpha(frame.data(), -1, 0, 0, 0);
    gfx_put_pixel_alpha(frame.data(), 0, H, 0, 0);
}

TEST_F(FrameOps, FillClearChannelAndInvert) {
    const uint8_t rgb[3] = {0x12, 0x34, 0x56};
    gfx_frame_fill(frame.data(), rgb);
    EXPECT_EQ(frame[W * H - 1], 0x00123456u);
    std::vector<uint8_t> map(W * H);
    gfx_frame_channel_to8(map.data(), frame.data(), 2);
    EXPECT_EQ(map[7], 0x12);
    gfx_frame_channel_to8(map.data(), frame.data(), 0);
    EXPECT_EQ(map[7], 0x56);

    uint32_t* saved = frame_current;
    frame_current = frame.data();
    gfx_frame_invert();
    EXPECT_EQ(frame[3], 0x00EDCBA9u);
    gfx_frame_clear(nullptr);
    frame_current = saved;
    EXPECT_EQ(changed(), W * H);
    EXPECT_EQ(frame[W * H - 1], 0u);

    // A one-pixel picture laid over the frame's own memory, so it must not be freed.
    Picture pic{PICTURE_COLOR, 1, 1, reinterpret_cast<uint8_t*>(frame.data())};
    pic_invert(pic);
    EXPECT_EQ(frame[0], 0x00FFFFFFu);
}

TEST_F(FrameOps, TextureMapsWrapAtTwoHundredFiftyFive) {
    std::vector<uint32_t> texture(256 * 256);
    // Each texel holds its own index, so a drawn pixel tells which one was fetched: v * 256 + u.
    for (int i = 0; i < 256 * 256; ++i) texture[i] = uint32_t(i);
    texture[5 * 256 + 0] = 0;
    std::vector<uint8_t> u(W * H, 254), v(W * H, 5);
    uint32_t* saved = frame_current;
    frame_current = frame.data();
    gfx_uvmap_frame(u.data(), v.data(), texture.data(), 2, 0);  // (254 + 2) mod 255 = 1
    EXPECT_EQ(frame[0], 5u * 256 + 1);
    // (254 + 1) mod 255 = 0 picks the texel zeroed above, and the pixel from the previous call
    // stays.
    gfx_uvmap_frame_key(u.data(), v.data(), texture.data(), 1, 0);  // column 0 of row 5 is 0: kept
    EXPECT_EQ(frame[0], 5u * 256 + 1);
    frame_current = saved;

    std::vector<uint8_t> u256(65536, 10), v256(65536, 20);
    std::vector<uint32_t> out(65536);
    // Here columns wrap at 256: 10 + 259 = 269 gives 13, where a wrap at 255 would give 14.
    gfx_uvmap_256(out.data(), u256.data(), v256.data(), texture.data(), 256 + 3, 0);
    EXPECT_EQ(out[65535], 20u * 256 + 13);

    uint8_t* rgb24 = nullptr;
    ASSERT_EQ(alloc_mem(&rgb24, 65536 * 3, false), 1);
    rgb24[3] = 7, rgb24[4] = 8, rgb24[5] = 9;
    std::vector<uint8_t> planes(65536 * 3);
    gfx_rgb24_to_planes(rgb24, planes.data());
    // The call nulls the caller's pointer, so the test has nothing left to free.
    EXPECT_EQ(rgb24, nullptr);
    EXPECT_EQ(planes[1], 7);
    EXPECT_EQ(planes[65536 + 1], 8);
    EXPECT_EQ(planes[2 * 65536 + 1], 9);
}

}  // namespace

namespace {

// Outlines are four lines: every corner is an end of two of them, so the blended form
// blends each corner twice.
TEST(FrameRect, OutlinesAndTheirCorners) {
    ScreenSize screen(16, 12);
    TestBlendTable table;
    raster_row_table_init();
    std::vector<uint32_t> frame = make_frame(0);
    const uint8_t white[3] = {255, 255, 255};
    gfx_rect(frame.data(), 2, 3, 6, 8, white);
    int set = 0;
    for (int i = 0; i < 16 * 12; ++i) set += frame[i] != 0;
    // Columns 2 to 6 make two rows of 5; rows 4 to 7 add two sides of 4, with each corner counted
    // once.
    EXPECT_EQ(set, 2 * 5 + 2 * 4);
    EXPECT_EQ(frame[3 * 16 + 2], 0x00FFFFFFu);
    EXPECT_EQ(frame[5 * 16 + 4], 0u);

    std::fill(frame.begin(), frame.end(), 0u);
    gfx_rect_alpha(frame.data(), 2, 3, 6, 8, white, 128);
    const uint32_t edge = frame[3 * 16 + 4], corner = frame[3 * 16 + 2];
    EXPECT_NE(edge, 0u);
    EXPECT_GT(corner & 255, edge & 255);  // blended by two lines
    EXPECT_EQ(frame[5 * 16 + 4], 0u);
}

}  // namespace
