// The six blur sizes: means of their sample patterns over the inner rectangle.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "kernels/kernels.h"
#include "kernels/kernels1.h"
#include "tests/posteffects/screen_fixture.h"

namespace {
using Blur = void (*)(uint32_t**, int32_t);
// Indexed by size - 1. The second argument of each blur picks the scratch frame that receives the
// result.
constexpr std::array<Blur, 6> kBlurs{pe_blur_size1, pe_blur_size2, pe_blur_size3,
                                     pe_blur_size4, pe_blur_size5, pe_blur_size6};

class BlurTest : public KernelScreen {};

TEST_F(BlurTest, OnePixelSpreadsToItsNeighbours) {
    // Size 1: the cross gets 255 / 4; size 2: all eight neighbours get 255 / 8; the pixel 0.
    for (int size : {1, 2}) {
        // Set up afresh for each size, because a blur exchanges frame with the scratch frame it
        // wrote.
        use(9, 7);
        at(frame, 4, 3) = 0xFFFFFFFFu;
        uint32_t* input = frame;
        kBlurs[size - 1](&frame, 2);
        ASSERT_EQ(frame, scratch[2].data());
        ASSERT_EQ(frame_scratch[2], input);
        EXPECT_EQ(at(input, 4, 3), 0xFFFFFFFFu);  // the input is kept
        // 255 / 4 truncates to 63 (0x3F) and 255 / 8 to 31 (0x1F), the same in all four bytes.
        const uint32_t side = size == 1 ? 0x3F3F3F3Fu : 0x1F1F1F1Fu;
        const uint32_t corner = size == 1 ? 0u : 0x1F1F1F1Fu;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                // The centre is 0 because neither pattern samples the pixel itself, and size 1 has
                // no diagonal samples.
                const uint32_t want = dx == 0 && dy == 0 ? 0u : dx != 0 && dy != 0 ? corner : side;
                EXPECT_EQ(at(frame, 4 + dx, 3 + dy), want) << size << " " << dx << "," << dy;
            }
        EXPECT_EQ(at(frame, 2, 3), 0u);
    }
}

TEST_F(BlurTest, UniformStaysAndTheRingKeepsTheScratch) {
    // Each border equals the farthest reach of that size's samples, for instance 4 for size 6, so
    // a sample taken from the inner rectangle never leaves the frame.
    const int border[6] = {1, 1, 2, 2, 3, 4};
    for (int size = 1; size <= 6; ++size) {
        use(21, 17);
        // The four bytes differ, so a mix-up of channels would show even in a uniform picture.
        for (size_t i = 0; i < pixels(); ++i) work[i] = 0xC8643219u;
        kBlurs[size - 1](&frame, 1);
        const int n = border[size - 1];
        EXPECT_EQ(pe_blur_border(size), n);
        for (int y = 0; y < screen_height; ++y)
            for (int x = 0; x < screen_width; ++x) {
                const bool inner = x >= n && x < screen_width - n && y >= n && y < screen_height - n;
                ASSERT_EQ(at(frame, x, y), inner ? 0xC8643219u : 0xA5A5A5A5u) << size << " " << x << "," << y;
            }
        EXPECT_EQ(frame[pixels()], 0xA5A5A5A5u);  // the spare row is not written
    }
}

// frame_blur8 is the size-2 rule between given buffers, its ring untouched.
TEST_F(BlurTest, EightNeighbourBlurIsSizeTwo) {
    use(37, 23);
    fill_noise(frame, pixels());
    std::vector<uint32_t> mine(pixels() + size_t(screen_width), 0x5A5A5A5Au);
    // This has to run before pe_blur_size2, which makes frame point at its own output; the noise
    // would no longer be reached through frame.
    frame_blur8(frame, mine.data());
    pe_blur_size2(&frame, 0);
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x) {
            // The ring is judged by the fill of mine alone, since the two outputs start from
            // different fills.
            const bool ring = x == 0 || y == 0 || x == screen_width - 1 || y == screen_height - 1;
            ASSERT_EQ(mine[size_t(y) * size_t(screen_width) + size_t(x)], ring ? 0x5A5A5A5Au : at(frame, x, y));
        }
}

TEST_F(BlurTest, MeansTruncate) {
    // Three neighbours at 1, one at 0: 3 / 4 gives 0.
    use(5, 5);
    // The four samples add up to 3 in each byte. Rounding 3 / 4 would give 1, so the 0 shows that
    // the division truncates.
    at(frame, 1, 2) = at(frame, 3, 2) = at(frame, 2, 1) = 0x01010101u;
    pe_blur_size1(&frame, 0);
    EXPECT_EQ(at(frame, 2, 2), 0u);
}

// Each size's sample pattern, seen from one lit pixel: an output pixel at (x, y) takes
// 255 * weight / total from a sample at (x + dx, y + dy).
TEST_F(BlurTest, SamplePatterns) {
    // The weights of a case add up to its total, which is why a uniform frame keeps its value. An
    // offset appears once per case, as the expected picture is assigned and not summed.
    struct Case {
        int size, total;
        std::vector<std::array<int, 3>> taps;  // dx, dy, weight
    };
    const std::vector<Case> cases = {
        {3, 8, {{-2, 0, 1}, {2, 0, 1}, {0, 1, 1}, {0, 2, 1}, {-1, 1, 2}, {1, 1, 2}}},
        {4, 16, {{-1, 0, 1}, {1, 0, 1}, {0, -1, 1}, {0, 1, 2}, {-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1},
                 {-2, 0, 1}, {2, 0, 1}, {0, 2, 1}, {-2, 1, 1}, {2, 1, 1}, {-2, 2, 1}, {2, 2, 1}}},
        {5, 16, {{0, 1, 1}, {1, 1, 1}, {2, 1, 1}, {3, 1, 2}, {3, 0, 1}, {2, 2, 1}, {-3, 1, 2}, {0, 3, 1},
                 {-1, 3, 1}, {-2, 3, 1}, {1, 3, 1}, {-3, 0, 1}, {-2, 1, 1}, {-1, 1, 1}}},
        {6, 32, {{-1, 0, 1}, {1, 0, 1}, {0, -1, 1}, {0, 1, 3}, {-1, -1, 1}, {1, -1, 1}, {-1, 1, 2},
                 {1, 1, 2}, {-2, 0, 1}, {2, 0, 1}, {0, 2, 1}, {-2, 1, 1}, {2, 1, 1}, {-2, 2, 1},
                 {2, 2, 1}, {-3, 1, 3}, {3, 1, 3}, {-1, 3, 1}, {-3, 3, 1}, {3, 3, 1}, {1, 3, 1},
                 {4, 0, 1}, {0, 4, 1}, {-4, 0, 1}}},
    };
    for (const Case& c : cases) {
        // A scratch fill of 0 lets the unwritten border compare equal to the empty expected
        // picture.
        use(21, 21, 0);
        // From the middle of a 21 x 21 frame, even a reach of 4 lands on 6..14, within size 6's
        // inner rectangle of 4..16.
        const int px = 10, py = 10;
        at(frame, px, py) = 0xFFFFFFFFu;
        kBlurs[c.size - 1](&frame, 3);
        std::vector<uint32_t> want(pixels(), 0);
        for (const auto& t : c.taps) {
            // The product copies one byte into all four: weight 3 of 32 gives 255 * 3 / 32 = 23,
            // hence 0x17171717.
            const uint32_t v = uint32_t(255 * t[2] / c.total) * 0x01010101u;
            // Offsets are subtracted because the lit pixel is the sample, not the output: the tap
            // (0, 2) of size 3 lights the output pixel two rows above it, at (10, 8).
            want[size_t(py - t[1]) * 21 + size_t(px - t[0])] = v;
        }
        for (int y = 0; y < 21; ++y)
            for (int x = 0; x < 21; ++x) EXPECT_EQ(at(frame, x, y), want[size_t(y) * 21 + x]) << c.size << " " << x << "," << y;
    }
}
}  // namespace
