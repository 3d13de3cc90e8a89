// Pixel interpolation: blocks flat where they spread little, cut where they spread more.
#include <gtest/gtest.h>

#include <vector>

#include "core/engine.h"
#include "kernels/kernels1.h"
#include "tests/posteffects/screen_fixture.h"

namespace {
class PixelateInterpol : public KernelScreen {
protected:
    void TearDown() override {
        frame_current = saved_current_;
        KernelScreen::TearDown();
    }
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(frame); }
    uint32_t* saved_current_ = frame_current;
};

TEST_F(PixelateInterpol, Level255GivesAFourByFourMosaic) {
    use(24, 16);
    fill_noise(frame, pixels());
    const std::vector<uint32_t> src = work;
    pe_pixelate_interpol(bytes(), 255 + 256);  // the low byte counts
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 24; ++x) {
            uint32_t want = src[size_t(y) * 24 + size_t(x)] & 0xFF000000u;
            for (int k = 0; k < 3; ++k) {
                int32_t sum = 0;
                for (int32_t j = y / 4 * 4; j < y / 4 * 4 + 4; ++j)
                    for (int32_t i = x / 6 * 6; i < x / 6 * 6 + 6; ++i) sum += int32_t((src[size_t(j) * 24 + size_t(i)] >> (8 * k)) & 255);
                want |= uint32_t(sum / 24) << (8 * k);
            }
            ASSERT_EQ(at(frame, x, y), want) << x << "," << y;
        }
}

TEST_F(PixelateInterpol, MeansFloorAndTwoPixelRule) {
    // 8 x 4: top-level blocks of 2 x 1. 10 and 11 give 10 and 10.
    use(8, 4);
    at(frame, 0, 0) = 0x0A0A0A0Au;
    at(frame, 1, 0) = 0x0B0B0B0Bu;
    at(frame, 2, 0) = 0x00000010u;  // spread 80 in blue: kept whatever the threshold
    at(frame, 3, 0) = 0x00000060u;
    pe_pixelate_interpol(bytes(), 100);
    EXPECT_EQ(at(frame, 0, 0), 0x0A0A0A0Au);
    EXPECT_EQ(at(frame, 1, 0), 0x0B0A0A0Au);
    EXPECT_EQ(at(frame, 2, 0), 0x00000010u);
    EXPECT_EQ(at(frame, 3, 0), 0x00000060u);
    // 16 x 16: blocks of 4 x 4 cut into 2 x 2 quadrants at threshold 10; a quadrant spreading
    // 40 is filled with its mean, one spreading 200 is kept; green is flat and filled whole.
    use(16, 16);
    const uint32_t q1[4] = {10, 11, 12, 50}, q2[4] = {0, 200, 0, 0};
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) at(frame, x, y) = 0x00006400u;  // green 100
    for (int i = 0; i < 4; ++i) {
        at(frame, i % 2, i / 2) = q1[i] | 0x00000100u * uint32_t(100 + i);
        at(frame, 2 + i % 2, i / 2) = q2[i] | 0x00006400u;
    }
    pe_pixelate_interpol(bytes(), 10);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(at(frame, i % 2, i / 2) & 255, 20u);
        EXPECT_EQ(at(frame, 2 + i % 2, i / 2) & 255, q2[i]);
    }
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ((at(frame, x, y) >> 8) & 255, 100u) << x << "," << y;  // 1606 / 16
}

TEST_F(PixelateInterpol, OddEdgesAndBeyondTheGridKeepTheirValues) {
    // 22 x 13: blocks 5 x 3 over 20 x 12; cut, their quadrants are 2 x 1, so each block's
    // column 4 and row 2 stay, and so do columns 20, 21 and row 12.
    use(22, 13);
    fill_noise(frame, pixels());
    const std::vector<uint32_t> src = work;
    pe_pixelate_interpol(bytes(), 1);
    for (int32_t y = 0; y < 13; ++y)
        for (int32_t x = 0; x < 22; ++x) {
            const bool kept = x >= 20 || y >= 12 || x % 5 == 4 || y % 3 == 2;
            if (kept) { ASSERT_EQ(at(frame, x, y), src[size_t(y) * 22 + size_t(x)]) << x << "," << y; }
            ASSERT_EQ(at(frame, x, y) >> 24, src[size_t(y) * 22 + size_t(x)] >> 24);
        }
    // One colour stays at every level; frames under 4 pixels are left alone.
    for (int32_t level : {1, 64, 255}) {
        use(30, 17);
        for (size_t i = 0; i < pixels(); ++i) work[i] = 0x12345678u;
        pe_pixelate_interpol(bytes(), level);
        for (size_t i = 0; i < pixels(); ++i) ASSERT_EQ(work[i], 0x12345678u);
    }
    use(3, 9);
    fill_noise(frame, pixels());
    const std::vector<uint32_t> small = work;
    pe_pixelate_interpol(bytes(), 255);
    EXPECT_EQ(work, small);
}

TEST_F(PixelateInterpol, InterpolateTwice) {
    use(4, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) at(frame, x, y) = 0x77000000u | uint32_t(x * 40 + y * 9 + 1) * 0x010101u;
    const std::vector<uint32_t> src = work;
    frame_current = frame;
    frame_interpolate_2x();
    auto half = [](uint32_t a, uint32_t b) {
        uint32_t out = a & 0xFF000000u;
        for (int k = 0; k < 3; ++k) out |= ((((a >> (8 * k)) & 255) >> 1) + (((b >> (8 * k)) & 255) >> 1)) << (8 * k);
        return out;
    };
    for (int32_t y : {0, 2}) {
        EXPECT_EQ(at(frame, 1, y), half(src[size_t(y) * 4], src[size_t(y) * 4 + 2]));
        EXPECT_EQ(at(frame, 3, y), src[size_t(y) * 4 + 3]);
    }
    for (int32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(at(frame, x, 1), (half(at(frame, x, 0), at(frame, x, 2)) & 0xFFFFFFu) | (src[4 + size_t(x)] & 0xFF000000u));
        EXPECT_EQ(at(frame, x, 3), src[12 + size_t(x)]);
    }
}
}  // namespace
