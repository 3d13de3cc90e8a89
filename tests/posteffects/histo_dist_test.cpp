// Histogram distortion: the plane rotation and the running offset across colours.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kernels/streaming.h"
#include "screen_fixture.h"

namespace {
class HistoDist : public KernelScreen {};

// One plane (byte 1) of an 8-pixel row rotated by n; the other bytes of dst kept.
std::vector<uint32_t> rotated(int32_t n) {
    std::vector<uint32_t> src(8), dst(8, 0xAA00AAAAu);
    for (uint32_t k = 0; k < 8; ++k) src[k] = (k + 1) << 8 | 0x11u;
    row_copy_rotated_mod(reinterpret_cast<uint8_t*>(src.data()) + 1, reinterpret_cast<uint8_t*>(dst.data()) + 1, n);
    return dst;
}
uint32_t green_of(const std::vector<uint32_t>& v, int k) { return v[size_t(k)] >> 8 & 255; }
}  // namespace

TEST_F(HistoDist, RotationWrapsEitherWay) {
    use(8, 2);
    const struct {
        int32_t n;
        int first, last;  // green of pixel 0 and 7 (source pixel k holds k + 1)
    } cases[] = {{0, 1, 8}, {8, 1, 8}, {1, 2, 1}, {-1, 8, 7}, {-9, 8, 7}, {17, 2, 1}, {INT32_MIN, 1, 8}};
    for (const auto& c : cases) {
        const auto d = rotated(c.n);
        EXPECT_EQ(green_of(d, 0), uint32_t(c.first)) << c.n;
        EXPECT_EQ(green_of(d, 7), uint32_t(c.last)) << c.n;
        for (uint32_t p : d) EXPECT_EQ(p & 0xFFFF00FFu, 0xAA0000AAu) << "only the chosen byte changes";
    }
    EXPECT_EQ(rotated(-9), rotated(-1));
    EXPECT_EQ(rotated(INT32_MIN), rotated(0));  // INT32_MIN is a multiple of 8
}

// Blue all 0 drives the offset to 4, then 2 at its bright row; green's first row reads an empty
// bin, so only the carried offset (2 + 0) / 2 = 1 turns it.
TEST_F(HistoDist, OffsetCarriesFromBlueIntoGreen) {
    use(8, 2, 0x7F000000u);
    for (int x = 0; x < 8; ++x) at(frame, x, 0) = uint32_t(10 + x) << 8, at(frame, x, 1) = 255u << 8;
    uint32_t* input = frame;
    PeHistogram hist{};
    pe_histo_dist(&frame, 0, 8, hist);
    ASSERT_NE(frame, input);
    EXPECT_EQ(frame_scratch[0], input);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(at(frame, x, 0), 0x7F000000u | uint32_t(10 + (x + 1) % 8) << 8) << x;
    }
    EXPECT_EQ(hist.bins[0][0], 8u);
    EXPECT_EQ(hist.bins[1][255], 8u);
    EXPECT_EQ(hist.bins[1][10], 1u);
}

TEST_F(HistoDist, LevelZeroAndUniformFrames) {
    use(16, 9);
    for (size_t i = 0; i < pixels(); ++i) frame[i] = 0x00406080u;
    uint32_t* input = frame;
    PeHistogram hist{};
    pe_histo_dist(&frame, 1, 0, hist);
    EXPECT_EQ(frame, input);
    pe_histo_dist(&frame, 1, 320, hist);
    ASSERT_NE(frame, input);
    for (size_t i = 0; i < pixels(); ++i) ASSERT_EQ(frame[i] & 0xFFFFFFu, 0x406080u) << i;
}
