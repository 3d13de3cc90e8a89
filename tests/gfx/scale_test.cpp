// Scalers, resamplers and thumbnails.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/engine.h"
#include "core/memory.h"
#include "data/picture.h"
#include "gfx/gfxlib_init.h"
#include "gfx/resample.h"
#include "gfx/scale.h"
#include "gfx/tables.h"
#include "gfx_fixture.h"

namespace {

class Scale : public ::testing::Test {
protected:
    void SetUp() override {
        gfx_bilinear_weights_build();
        resample_weights_init();
    }
};

uint8_t blue(uint32_t p) { return p & 255; }

TEST_F(Scale, WhiteThroughTheBilinearResampler) {
    // 5 x 5 to 8 x 8: steps (4 << 16) / 8 = half a pixel, so fractions 0 and 8/16 alternate.
    std::vector<uint32_t> src(25, 0x00FFFFFFu), dst(64, 0);
    resample_bilinear(dst.data(), 8, 8, src.data(), 5, 5, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint32_t p = dst[y * 8 + x];
            const int zero_fractions = (x % 2 == 0) + (y % 2 == 0);
            const uint8_t expected = zero_fractions == 2 ? 254 : zero_fractions == 1 ? 253 : 251;
            EXPECT_EQ(blue(p), expected) << x << "," << y;
            EXPECT_EQ(p >> 24, 255u);
            EXPECT_EQ((p >> 8) & 255, expected);
        }
}

TEST_F(Scale, OnePixelSourcesAreNeverReadPast) {
    // Exactly one pixel each (a vector sized to it): ASan reports any read beyond.
    std::vector<uint32_t> one{0x00402010u}, dst(6 * 4);
    resample_bilinear(dst.data(), 6, 4, one.data(), 1, 1, 0);
    for (uint32_t p : dst) EXPECT_EQ(p, 0xFF000000u | ((0x40u * 255) >> 8) << 16 | ((0x20u * 255) >> 8) << 8 | ((0x10u * 255) >> 8));
    std::vector<uint32_t> column{0x00000010u, 0x00000020u, 0x00000030u};
    resample_bilinear(dst.data(), 6, 4, column.data(), 1, 3, 0);
    std::vector<uint32_t> row{0x00000010u, 0x00000020u, 0x00000030u};
    resample_bilinear(dst.data(), 6, 4, row.data(), 3, 1, 0);
    downscale_box2x(dst.data(), 6, 4, one.data(), 1, 1, 0);
    EXPECT_EQ(dst[0] & 0xFFFFFF, 0x402010u);
    // Below their minimum the scalers write nothing.
    std::fill(dst.begin(), dst.end(), 7u);
    gfx_scale_bilinear(dst.data(), 6, 4, one.data(), 1, 1, 0, 0);
    gfx_scale_bilinear(dst.data(), 6, 4, column.data(), 1, 3, 0, 0);
    gfx_scale_avg4(dst.data(), 0, 4, one.data(), 1, 1);
    std::vector<uint32_t> two_by_two(4, 1);
    downscale_box4x(dst.data(), 6, 4, two_by_two.data(), 2, 2, 0);
    resample_bilinear(dst.data(), 6, 4, one.data(), 0, 1, 0);
    for (uint32_t p : dst) EXPECT_EQ(p, 7u);
}

TEST_F(Scale, BoxMeansAndTheirAlpha) {
    // Each source pixel holds its column in blue and 4 * column in the fourth byte.
    std::vector<uint32_t> src(640 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 640; ++x) src[y * 640 + x] = uint32_t(x & 255) | uint32_t(x & 63) << 26;
    std::vector<uint32_t> dst(32 * 2, 0xAB000000u);
    downscale_box2x(dst.data(), 32, 2, src.data(), 640, 4, 0);
    // The last output pixel samples columns (62 * hx) >> 16 and one half step on: 629 at most.
    const int hx = (639 << 16) / 64;
    for (int i = 0; i < 32; ++i) {
        const int c0 = (2 * i * hx) >> 16, c1 = (2 * i * hx + hx) >> 16;
        EXPECT_EQ(dst[i] & 255, uint32_t(((c0 & 255) * 2 + (c1 & 255) * 2) >> 2)) << i;
        EXPECT_EQ(dst[i] >> 24, 0xABu) << i;  // the destination keeps its fourth byte
        if (i == 31) {
            EXPECT_EQ(c1, 629);
        }
    }
    downscale_box2x_rgba(dst.data(), 32, 2, src.data(), 640, 4, 0);
    const int c0 = (2 * 3 * hx) >> 16, c1 = (2 * 3 * hx + hx) >> 16;
    EXPECT_EQ(dst[3] >> 24, uint32_t(((c0 & 63) * 4 * 2 + (c1 & 63) * 4 * 2) >> 2));

    // 4 x 4 means over columns fx + k * step: the fourth byte 255.
    std::vector<uint32_t> ramp(16 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) ramp[y * 16 + x] = uint32_t(x * 10 + y);
    std::vector<uint32_t> out(4);
    downscale_box4x(out.data(), 4, 1, ramp.data(), 16, 4, 0);
    const int qx = (13 << 16) / 16, qy = (1 << 16) / 4;
    for (int i = 0; i < 4; ++i) {
        int sum = 0;
        for (int ky = 0; ky < 4; ++ky)
            for (int kx = 0; kx < 4; ++kx) sum += ((4 * i * qx + kx * qx) >> 16) * 10 + ((ky * qy) >> 16);
        EXPECT_EQ(out[i], 0xFF000000u | uint32_t(sum >> 4)) << i;
    }
    std::vector<uint8_t> grey(16 * 4), out8(4);
    for (int i = 0; i < 64; ++i) grey[i] = uint8_t(ramp[i]);
    downscale_box4x_8bit(out8.data(), 4, 1, grey.data(), 16, 4, 0);
    // The byte form steps its columns by whole pixels of the quarter step (0 here).
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out8[i], ((4 * i * qx) >> 16) * 10) << i;
}

TEST_F(Scale, GfxBilinearRules) {
    // 100 x 100 to 50 x 50: the first output pixel is 255 * p(0,0) >> 8.
    std::vector<uint32_t> src(100 * 100), dst(50 * 50, 0x5A000000u);
    for (int i = 0; i < 10000; ++i) src[i] = uint32_t(i % 100) * 0x00010101u | 0xFF000000u;
    gfx_scale_bilinear(dst.data(), 50, 50, src.data(), 100, 100, 0, 0);
    EXPECT_EQ(dst[0], 0x5A000000u);  // p(0,0) = 0; fourth byte untouched
    const int step = (98 << 16) / 50;
    for (int i = 0; i < 50; ++i) {
        const int x = i * step, fx = (x >> 12) & 15, c = x >> 16;
        const uint8_t* w = bilinear_weights + fx * 4;
        EXPECT_EQ(blue(dst[i]), (c * w[0] + (c + 1) * w[1]) >> 8) << i;
    }
    // The RGBA form writes the fourth byte too; a destination pitch skips pixels.
    std::vector<uint32_t> wide(60 * 50, 0x12345678u);
    gfx_scale_bilinear_rgba(wide.data(), 50, 50, src.data(), 100, 100, 0, 60);
    EXPECT_EQ(wide[0] >> 24, (255u * 255) >> 8);
    EXPECT_EQ(wide[55], 0x12345678u);
    // White gives 254 at zero fractions and 251 at both halves.
    std::vector<uint32_t> white(9, 0x00FFFFFFu), two(4);
    gfx_scale_bilinear(two.data(), 2, 2, white.data(), 3, 3, 0, 0);
    EXPECT_EQ(blue(two[0]), 254);
    EXPECT_EQ(blue(two[3]), 251);
    std::vector<uint8_t> grey8(9, 255), out8(4);
    gfx_scale_bilinear8(out8.data(), 2, 2, grey8.data(), 3, 3, 0, 0);
    EXPECT_EQ(out8[0], 254);
    EXPECT_EQ(out8[3], 251);
}

// Bands of destination rows, run last first, against the whole call and the plain form, up
// (rows read twice) and down (rows a step apart), at widths off the eight-pixel lanes. The
// cases run twice in turn, so that a thread's columns and weights kept from a call of other
// widths (the same destination width from another source width, or the other way) show.
TEST_F(Scale, BilinearRowsInBandsMatchTheWholeAndThePlainCall) {
    const struct {
        int32_t dw, dh, sw, sh;
    } cases[] = {{61, 37, 20, 12}, {61, 37, 33, 12}, {60, 37, 20, 12}, {29, 11, 90, 70}, {16, 16, 16, 16}};
    const std::vector<int32_t> cuts[] = {{0, 1}, {0, 5, 6, 17, 18}, {-4, 3, 1000}};
    for (int round = 0; round < 2; ++round)
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.dw << "x" << c.dh << " from " << c.sw << "x" << c.sh);
            const int32_t pitch = c.sw + 3;  // a source pitch past its width
            std::vector<uint32_t> src(size_t(pitch) * size_t(c.sh));
            for (size_t i = 0; i < src.size(); ++i) src[i] = uint32_t(i * 2654435761u);
            std::vector<uint32_t> plain(size_t(c.dw) * size_t(c.dh), 0xA5000000u), whole(plain);
            gfx_scale_bilinear_plain(plain.data(), c.dw, c.dh, src.data(), c.sw, c.sh, pitch, 0);
            gfx_scale_bilinear(whole.data(), c.dw, c.dh, src.data(), c.sw, c.sh, pitch, 0);
            EXPECT_EQ(whole, plain);
            for (const auto& bounds : cuts) {
                std::vector<int32_t> b = bounds;
                b.back() = std::max(b.back(), c.dh);  // the last band ends at or past the rows
                std::vector<uint32_t> banded(plain.size(), 0xA5000000u);
                for (size_t k = b.size() - 1; k > 0; --k)
                    gfx_scale_bilinear_rows(banded.data(), c.dw, c.dh, src.data(), c.sw, c.sh, pitch, 0, b[k - 1], b[k]);
                EXPECT_EQ(banded, plain) << "bounds from " << b.front() << " in " << b.size() - 1 << " bands";
            }
        }
}

TEST_F(Scale, FourSampleAverage) {
    // 4 x 4 to 2 x 2: hx = hy = 0xC000; pixel (0, 0) averages (0,0) four times, (0, 1)
    // averages columns 1 and 2 of row 0.
    std::vector<uint32_t> src(16), dst(4, 0xEE000000u);
    for (int i = 0; i < 16; ++i) src[i] = uint32_t(i * 8);
    gfx_scale_avg4(dst.data(), 2, 2, src.data(), 4, 4);
    EXPECT_EQ(dst[0], 0xEE000000u);
    EXPECT_EQ(dst[1], 0xEE000000u | ((8 + 16 + 8 + 16) >> 2));
    std::vector<uint8_t> grey(16);
    for (int i = 0; i < 16; ++i) grey[i] = uint8_t(i * 8);
    gfx_scale_avg4_grey(dst.data(), 2, 2, grey.data(), 4, 4);
    EXPECT_EQ(dst[1], 0xEE000000u | 12u * 0x010101u);
}

TEST_F(Scale, PointSampledThumbnails) {
    ScreenSize screen(1280, 720);
    std::vector<uint32_t> frame(1280 * 720);
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x) frame[y * 1280 + x] = uint32_t(y) << 16 | uint32_t(x);
    std::vector<uint32_t> t80(80 * 60);
    gfx_thumb80x60(t80.data(), frame.data());
    EXPECT_EQ(t80[1], 16u);
    EXPECT_EQ(t80[80], 12u << 16);
    EXPECT_EQ(t80[59 * 80 + 79], (59u * 12) << 16 | 79u * 16);

    std::vector<uint8_t> map(1280 * 720), t32(32 * 24);
    for (int i = 0; i < 1280 * 720; ++i) map[i] = uint8_t((i / 1280) / 30 * 8 + (i % 1280) / 40 % 8);
    gfx_map_thumb32x24(map.data(), t32.data());
    for (int i = 0; i < 24; ++i)
        for (int j = 0; j < 32; ++j) EXPECT_EQ(t32[i * 32 + j], uint8_t(i * 8 + j % 8)) << i << "," << j;
}

TEST_F(Scale, MapThumbnailOfALowScreenStaysInsideTheMap) {
    // At 320 x 200 the rows step by 9: row 207 of the map would be read, past its end.
    ScreenSize screen(320, 200);
    std::vector<uint8_t> map(320 * 200, 3), t32(32 * 24);
    map.back() = 99;
    gfx_map_thumb32x24(map.data(), t32.data());
    EXPECT_EQ(t32[0], 3);
    EXPECT_EQ(t32[23 * 32 + 31], 99);
}

TEST_F(Scale, Thumbnails36x27) {
    std::vector<uint32_t> frame(72 * 54);
    for (int y = 0; y < 54; ++y)
        for (int x = 0; x < 72; ++x) frame[y * 72 + x] = uint32_t(y * 4);
    Picture thumb, flipped;
    pic_thumb36x27(frame.data(), 72, 54, thumb, 0);
    pic_thumb36x27(frame.data(), 72, 54, flipped, 1);
    ASSERT_EQ(thumb.width, 36);
    ASSERT_EQ(thumb.height, 27);
    const uint32_t* a = reinterpret_cast<const uint32_t*>(thumb.pixels);  // again after each remake
    const uint32_t* b = reinterpret_cast<const uint32_t*>(flipped.pixels);
    for (int y = 0; y < 27; ++y) EXPECT_EQ(b[y * 36 + 5], a[(26 - y) * 36 + 5]) << y;
    EXPECT_EQ(a[0] >> 24, 255u);
    // Remaking releases the old block first.
    const int64_t before = mem_counter.load();
    pic_thumb36x27(frame.data(), 72, 54, thumb, 0);
    EXPECT_EQ(mem_counter.load(), before);
    a = reinterpret_cast<const uint32_t*>(thumb.pixels);

    // From an 80 x 60 picture through the index; nothing without the index.
    Picture p80 = make_picture32(80, 60, [](int32_t x, int32_t y) { return uint32_t(y * 80 + x); });
    std::vector<int32_t> index(972);
    thumb36x27_index_build(index.data());
    pic_thumb36x27_from80x60(thumb, p80);
    EXPECT_EQ(a[0], 0u | 0xFF000000u);  // untouched: no index
    thumb36x27_index = index.data();
    pic_thumb36x27_from80x60(thumb, p80);
    thumb36x27_index = nullptr;
    EXPECT_EQ(a[35], 79u);
    EXPECT_EQ(a[36], 160u);
    EXPECT_EQ(a[971], 4799u);
    free_picture(thumb);
    free_picture(flipped);
    free_picture(p80);

    std::vector<int32_t> grid(972);
    thumb36x27_grid_build(grid.data(), 100, 53, 0);
    EXPECT_EQ(grid[36 + 35], 100 * 2 + 99);
    thumb36x27_grid_build(grid.data(), 100, 53, 1);
    EXPECT_EQ(grid[0], 100 * 52);
}

TEST_F(Scale, Double320x240) {
    std::vector<uint32_t> src(320 * 240), dst(640 * 480, 0xAA000000u);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) src[y * 320 + x] = uint32_t(y) << 8 | uint32_t(x & 1);
    gfx_double_320x240(dst.data(), src.data());
    EXPECT_EQ(dst[0], 239u << 8);                      // row 0 shows the last source row
    EXPECT_EQ(dst[1], 0xAA000000u | (239u >> 1) * 2 << 8);  // 1 and 0 give 0 in blue
    EXPECT_EQ(dst[639], 239u << 8 | 1u);               // column 639 repeats source column 319
    EXPECT_EQ(dst[2 * 640 + 3], 0xAA000000u | ((238u >> 1) + (238u >> 1)) << 8);
    for (int x = 0; x < 640; ++x) ASSERT_EQ(dst[479 * 640 + x], dst[478 * 640 + x]);
    // Odd rows: per channel half of the rows above and below, the fourth byte kept.
    EXPECT_EQ(dst[640], 0xAA000000u | ((239u >> 1) + (238u >> 1)) << 8);
}

}  // namespace

namespace {

// The per-channel rule, byte by byte: the reference of the word-wide scaler.
void bilinear_reference(uint32_t* dst, int dw, int dh, const uint32_t* src, int sw, int sh, int sp, int dp,
                        int channels) {
    const int step_x = ((sw << 16) - 0x20000) / dw, step_y = ((sh << 16) - 0x20000) / dh;
    for (int j = 0; j < dh; ++j)
        for (int i = 0; i < dw; ++i) {
            const int x = i * step_x, y = j * step_y;
            const uint8_t* w = bilinear_weights + (((y >> 12) & 15) * 16 + ((x >> 12) & 15)) * 4;
            const uint8_t* a = reinterpret_cast<const uint8_t*>(src + (y >> 16) * sp + (x >> 16));
            const uint8_t* c = a + sp * 4;
            uint8_t* o = reinterpret_cast<uint8_t*>(dst + j * dp + i);
            for (int k = 0; k < channels; ++k)
                o[k] = uint8_t((a[k] * w[0] + a[4 + k] * w[1] + c[k] * w[2] + c[4 + k] * w[3]) >> 8);
        }
}

TEST_F(Scale, WordWideBilinearMatchesTheChannelRule) {
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 214013u + 2531011u; };
    struct Size { int dw, dh, sw, sh, sp, dp; };
    const Size sizes[] = {{37, 21, 100, 64, 100, 37}, {200, 150, 64, 48, 70, 210}, {5, 3, 2, 2, 2, 5},
                          {128, 72, 1280, 720, 1280, 128}, {64, 36, 32, 18, 32, 64}, {33, 19, 67, 39, 67, 33},
                          {75, 43, 37, 21, 40, 75}, {9, 300, 3, 7, 3, 9},
                          // Halving and doubling, whose neighbours come from one load, with rows
                          // that end off the eight-pixel step and a pitch past the row.
                          {160, 90, 320, 180, 320, 160}, {38, 21, 77, 43, 80, 40}, {46, 27, 93, 55, 93, 46},
                          {320, 180, 160, 90, 160, 320}, {77, 43, 38, 21, 40, 80}};
    for (const Size& s : sizes) {
        std::vector<uint32_t> src(size_t(s.sp) * s.sh);
        for (uint32_t& p : src) p = next();
        for (int rgba = 0; rgba < 2; ++rgba) {
            std::vector<uint32_t> got(size_t(s.dp) * s.dh), want;
            for (uint32_t& p : got) p = next();
            want = got;
            bilinear_reference(want.data(), s.dw, s.dh, src.data(), s.sw, s.sh, s.sp, s.dp, rgba ? 4 : 3);
            // Without the fourth byte in both forms, the one picked at load and the baseline one.
            using Scale = void (*)(uint32_t*, int32_t, int32_t, const uint32_t*, int32_t, int32_t, int32_t, int32_t);
            const std::vector<Scale> forms = rgba ? std::vector<Scale>{gfx_scale_bilinear_rgba}
                                                  : std::vector<Scale>{gfx_scale_bilinear, gfx_scale_bilinear_plain};
            for (const Scale scale : forms) {
                std::vector<uint32_t> out = got;
                scale(out.data(), s.dw, s.dh, src.data(), s.sw, s.sh, s.sp, s.dp);
                ASSERT_EQ(out, want) << s.dw << "x" << s.dh << " from " << s.sw << "x" << s.sh << " rgba " << rgba
                                     << (scale == gfx_scale_bilinear_plain ? " plain" : "");
            }
        }
    }
}

}  // namespace
