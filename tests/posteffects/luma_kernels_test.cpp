// Luma pixel and luma blur: cell sizes and blur radii that follow brightness.
#include <gtest/gtest.h>

#include <vector>

#include "kernels/kernels1.h"
#include "tests/posteffects/screen_fixture.h"

namespace {
// Checks the luma pixel and luma blur kernels against a direct per-pixel model, then against a few
// values worked by hand. Each test sizes the screen, fills work, keeps a copy as the source and
// passes the frame pointer by address, so results are read through frame afterwards. The model
// takes a cell size or radius from the source pixel's own brightness, by the sum of its bytes or
// by each byte alone.
class LumaKernels : public KernelScreen {
protected:
    // A noise frame with dark and bright patches, so both ends of the tables are used.
    void fill_mixed() {
        fill_noise(frame, pixels(), 4242);
        for (size_t i = 0; i < pixels(); ++i) {
            if (i % 7 == 0) work[i] |= 0x00FFFFFFu;
            // This runs after the whitening, so a pixel whose index divides by 35 ends as
            // 0x0F0F0F, not white.
            if (i % 5 == 0) work[i] &= 0xFF0F0F0Fu;
        }
    }
    static int sum(uint32_t p) { return int(p & 255) + int((p >> 8) & 255) + int((p >> 16) & 255); }
    static int byte(uint32_t p, int k) { return int((p >> (8 * k)) & 255); }
};

TEST_F(LumaKernels, PixelTakesItsCellCorner) {
    for (uint8_t dark : {0, 1})
        for (int size : {1, 9, 255}) {
            for (bool rgb : {false, true}) {
                use(300, 270);
                fill_mixed();
                const std::vector<uint32_t> src = work;
                (rgb ? pe_luma_pixel_rgb : pe_luma_pixel_luma)(&frame, 2, dark, uint8_t(size));
                for (int y = 0; y < screen_height; ++y)
                    for (int x = 0; x < screen_width; ++x) {
                        const uint32_t p = src[size_t(y) * 300 + size_t(x)];
                        // The rgb kernels leave the fourth byte at the fixture's 0xA5 fill, while
                        // the luma kernel copies the whole source pixel with its own fourth byte.
                        uint32_t want = rgb ? 0xA5000000u : 0;
                        for (int k = 0; k < (rgb ? 3 : 1); ++k) {
                            // The + 1 keeps the cell at least 1 wide, so the divisions below never
                            // divide by 0. In rgb each byte has its own cell, so one pixel may
                            // take its colours from three places.
                            const int d = rgb ? size * (dark ? byte(p, k) : 255 - byte(p, k)) / 255 + 1
                                              : size * (dark ? sum(p) : 767 - sum(p)) / 767 + 1;
                            const uint32_t c = src[size_t(y / d * d) * 300 + size_t(x / d * d)];
                            want |= rgb ? c & (0xFFu << (8 * k)) : c;
                        }
                        ASSERT_EQ(at(frame, x, y), want) << int(dark) << " " << size << " " << rgb << " " << x << "," << y;
                    }
            }
        }
}

TEST_F(LumaKernels, PixelWorkedCells) {
    // light_luma, size 255: black has cell 256, white cell 1; dark_luma: white cell 255.
    use(520, 300);
    fill_noise(frame, pixels());
    // Only the colour is blanked. The noise left in the fourth byte tells black pixels apart, so
    // the test can see which one was copied.
    for (size_t i = 0; i < pixels(); ++i) work[i] &= 0xFF000000u;
    at(frame, 300, 280) = 0x01FFFFFFu;
    const std::vector<uint32_t> src = work;
    pe_luma_pixel_luma(&frame, 0, 0, 255);
    EXPECT_EQ(at(frame, 300, 280), 0x01FFFFFFu);
    // Both coordinates round down to 256: 511 / 256 * 256 and 299 / 256 * 256.
    EXPECT_EQ(at(frame, 511, 299), src[256 * 520 + 256]);
    use(520, 300);
    fill_noise(frame, pixels());
    for (size_t i = 0; i < pixels(); ++i) work[i] |= 0x00FFFFFFu;
    const std::vector<uint32_t> white = work;
    pe_luma_pixel_luma(&frame, 0, 1, 255);
    // With cell 255, x 509 rounds down to 255 and y 254 to 0.
    EXPECT_EQ(at(frame, 509, 254), white[255]);
    EXPECT_EQ(at(frame, 254, 254), white[0]);
    EXPECT_EQ(at(frame, 510, 255), white[255 * 520 + 510]);
}

TEST_F(LumaKernels, BlurRingMean) {
    for (uint8_t dark : {0, 1})
        for (int size : {1, 30, 255})
            for (bool rgb : {false, true}) {
                use(90, 70);
                fill_mixed();
                const std::vector<uint32_t> src = work;
                (rgb ? pe_luma_blur_rgb : pe_luma_blur_luma)(&frame, 1, dark, uint8_t(size));
                for (int y = 0; y < 70; ++y)
                    for (int x = 0; x < 90; ++x) {
                        const uint32_t p = src[size_t(y) * 90 + size_t(x)];
                        uint32_t want = 0xA5000000u;
                        for (int k = 0; k < 3; ++k) {
                            // There is no + 1 here, so the radius may be 0, and then all eight
                            // samples are the pixel itself.
                            const int r = rgb ? size * (dark ? byte(p, k) : 255 - byte(p, k)) / 255
                                              : size * (dark ? sum(p) : 767 - sum(p)) / 767;
                            // A sample past an edge falls back to the pixel's own coordinate, not
                            // to the edge. At x = 5 with radius 10, xl is 5 and xr is 15.
                            const int xl = x - r >= 0 ? x - r : x, xr = x + r < 90 ? x + r : x;
                            const int yu = y - r >= 0 ? y - r : y, yd = y + r < 70 ? y + r : y;
                            int v = 0;
                            const int xs[8] = {xl, xr, x, x, xl, xr, xl, xr};
                            const int ys[8] = {y, y, yu, yd, yu, yu, yd, yd};
                            // Each sample is shifted before the sum, so the total is at most 8 *
                            // 31 = 248 and cannot carry into the next colour.
                            for (int s = 0; s < 8; ++s) v += byte(src[size_t(ys[s]) * 90 + size_t(xs[s])], k) >> 3;
                            want |= uint32_t(v) << (8 * k);
                        }
                        ASSERT_EQ(at(frame, x, y), want) << int(dark) << " " << size << " " << rgb << " " << x << "," << y;
                    }
            }
}

TEST_F(LumaKernels, BlurWorkedValues) {
    // White gives 248 whatever the type; a radius of 0 clears the three low bits.
    for (uint8_t dark : {0, 1})
        for (bool rgb : {false, true}) {
            use(16, 9);
            for (size_t i = 0; i < pixels(); ++i) work[i] = 0x12FFFFFFu;
            (rgb ? pe_luma_blur_rgb : pe_luma_blur_luma)(&frame, 0, dark, 200);
            for (size_t i = 0; i < pixels(); ++i) ASSERT_EQ(frame[i], 0xA5F8F8F8u);
        }
    use(16, 9);
    // The sum is 255 + 255 + 15 = 525, and 1 * 525 / 767 gives 0. The low byte 15 becomes 8 * (15
    // >> 3) = 8.
    for (size_t i = 0; i < pixels(); ++i) work[i] = 0x00FFFF0Fu;  // dark_luma, size 1: radius 0
    pe_luma_blur_luma(&frame, 0, 1, 1);
    EXPECT_EQ(frame[40], 0xA5F8F808u);
}
}  // namespace
