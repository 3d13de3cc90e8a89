// Mosaics 8/16 interpolated and smooth, and their corner weights.
#include <gtest/gtest.h>

#include <vector>

#include "kernels/kernels1.h"
#include "tests/posteffects/screen_fixture.h"

namespace {
class MosaicBlend : public KernelScreen {
protected:
    void SetUp() override { resample_weights_planar_init(); }
};

TEST_F(MosaicBlend, CornerWeights) {
    struct Row {
        int fy, fx, w[4];
    };
    for (const Row& r : {Row{0, 0, {255, 0, 0, 0}}, Row{0, 1, {239, 15, 0, 0}}, Row{0, 8, {127, 127, 0, 0}},
                         Row{1, 1, {224, 14, 14, 0}}, Row{2, 2, {195, 27, 27, 3}}, Row{8, 8, {63, 63, 63, 63}},
                         Row{15, 15, {0, 14, 14, 224}}})
        for (int p = 0; p < 4; ++p) EXPECT_EQ(corner_weight_planes[p * 256 + r.fy * 16 + r.fx], r.w[p]) << r.fy << "," << r.fx;
    int sums[3] = {};  // 255, 254, 252
    for (int i = 0; i < 256; ++i) {
        const int s = corner_weight_planes[i] + corner_weight_planes[256 + i] + corner_weight_planes[512 + i] +
                      corner_weight_planes[768 + i];
        sums[s == 255 ? 0 : s == 254 ? 1 : 2] += 1;
        if (s != 255 && s != 254) { EXPECT_EQ(s, 252); }
    }
    EXPECT_EQ(sums[0], 1);
    EXPECT_EQ(sums[1], 30);
    for (int fx = 0; fx < 16; ++fx) EXPECT_EQ(corner_weight_planes[fx], 255 - 16 * fx);
}

using Kernel = void (*)(uint32_t**, int32_t);

TEST_F(MosaicBlend, WhiteGivesTheWeightSums) {
    // Smooth everywhere, interpol above the bottom row of cells: 254 at each cell's corner,
    // 253 along its top row and left column, 251 inside; the fourth byte is the scratch's.
    for (auto [kernel, n, interpol] : {std::tuple{Kernel(pe_mosaic8_smooth), 8, false},
                                       std::tuple{Kernel(pe_mosaic16_smooth), 16, false},
                                       std::tuple{Kernel(pe_mosaic8_interpol), 8, true},
                                       std::tuple{Kernel(pe_mosaic16_interpol), 16, true}}) {
        use(64, 48, 0x80000000u);
        for (size_t i = 0; i < pixels() + 64; ++i) work[i] = 0x00FFFFFFu;
        kernel(&frame, 1);
        ASSERT_EQ(frame, scratch[1].data());
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                const uint32_t v = x % n == 0 && y % n == 0 ? 254 : x % n == 0 || y % n == 0 ? 253 : 251;
                ASSERT_EQ(at(frame, x, y), 0x80000000u | v * 0x010101u) << n << " " << x << "," << y;
            }
    }
}

TEST_F(MosaicBlend, OneWhitePixel) {
    // 16_interpol: a tent peaking at 254 on (16, 16), falling to 0 sixteen pixels away.
    use(64, 48);
    at(frame, 16, 16) = 0x00FFFFFFu;
    pe_mosaic16_interpol(&frame, 0);
    EXPECT_EQ(at(frame, 16, 16) & 0xFFFFFFu, 0xFEFEFEu);
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const int dx = std::abs(x - 16), dy = std::abs(y - 16);
            const uint32_t v = at(frame, x, y) & 255;
            if (dx >= 16 || dy >= 16) ASSERT_EQ(v, 0u) << x << "," << y;
            else ASSERT_EQ(v, uint32_t((255 * (16 - dy) * (16 - dx)) >> 8) * 255 >> 8) << x << "," << y;
        }
    // 16_smooth: only the cell whose top-left quadrant holds it, by at most 2; 8_smooth: the
    // 8 x 8 cell from (16, 16), by at most 14.
    for (auto [kernel, n, most] : {std::tuple{Kernel(pe_mosaic16_smooth), 16, 2u}, std::tuple{Kernel(pe_mosaic8_smooth), 8, 14u}}) {
        use(64, 48);
        at(frame, 16, 16) = 0x00FFFFFFu;
        kernel(&frame, 0);
        uint32_t top = 0;
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                const uint32_t v = at(frame, x, y) & 255;
                const bool cell = x >= 16 && x < 16 + n && y >= 16 && y < 16 + n;
                if (!cell) { ASSERT_EQ(v, 0u) << n << " " << x << "," << y; }
                top = std::max(top, v);
            }
        EXPECT_EQ(top, most) << n;
    }
}

TEST_F(MosaicBlend, SamplesPastTheEdges) {
    // Interpol's right-edge samples read the first pixel of the next row; the bottom row of
    // cells the spare row; the bottom-right cell's last sample the spare row's last pixel.
    use(32, 32);
    for (size_t i = 0; i < pixels(); ++i) work[i] = 0;
    at(frame, 0, 1) = 0x000000FFu;         // C1 of cell (16, 0): x = 32 of row 0
    work[pixels() + 31] = 0x0000FF00u;     // C3 of cell (16, 16): past the buffer
    pe_mosaic16_interpol(&frame, 2);
    EXPECT_EQ(at(frame, 31, 0) & 255, uint32_t((255 * 16 * 15) >> 8) * 255 >> 8);
    EXPECT_EQ((at(frame, 31, 31) >> 8) & 255, uint32_t((255 * 15 * 15) >> 8) * 255 >> 8);
    // Sizes that cut cells: nothing is written past the frame, every pixel of it is.
    for (auto [w, h] : {std::pair{1366, 768}, std::pair{1920, 1080}, std::pair{50, 21}}) {
        for (Kernel k : {pe_mosaic8_interpol, pe_mosaic8_smooth, pe_mosaic16_interpol, pe_mosaic16_smooth}) {
            use(w, h, 0xA5A5A5A5u);
            for (size_t i = 0; i < pixels() + size_t(w); ++i) work[i] = 0x00FFFFFFu;
            k(&frame, 3);
            for (size_t i = 0; i < pixels(); ++i) ASSERT_GE(frame[i] & 255, 251u) << w << " " << i;
            for (size_t i = pixels(); i < pixels() + size_t(w); ++i) ASSERT_EQ(frame[i], 0xA5A5A5A5u);
        }
    }
}
}  // namespace
