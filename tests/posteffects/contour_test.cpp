// Contour: which pixels a step marks, and the three kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kernels/streaming.h"
#include "screen_fixture.h"

namespace {
// Runs the two contour kernels, one on the sum of a pixel's colour bytes and one on each colour
// byte alone, over small frames. A pixel is marked when one to three of its four neighbours lie at
// or below a threshold, and the thresholds are the multiples of the step below 256, taken three
// times for the sum. Kind 0 writes to the channel's scratch buffer and exchanges the pointers,
// while kinds 1 and 2 change the frame in place. Tests therefore go through the frame pointer
// again after each call.
class Contour : public KernelScreen {
protected:
    // Fills through the current frame pointer, so it also works after a kernel has exchanged the
    // buffers. The non-zero fourth byte tells a copied dark pixel from an unmarked one, which is
    // 0.
    void dark(uint32_t v = 0x10000000u) {
        for (size_t i = 0; i < pixels(); ++i) frame[i] = v;
    }
};
}  // namespace

TEST_F(Contour, BrightPixelMarksItsFourNeighbours) {
    use(7, 7);
    dark(0x10101010u);
    for (int x = 0; x < 7; ++x)  // the marked neighbours keep their colour and fourth byte
        for (int y = 0; y < 7; ++y) at(frame, x, y) = 0x20101010u + uint32_t(x + 7 * y);
    at(frame, 3, 3) = 0x40FFFFFFu;
    const uint32_t* input = frame;
    // The step of 100 gives sum thresholds of 300 and 600. The dark pixels sum to at most 96 and
    // the bright one to 765, so each of its neighbours sees three dark and one bright, while the
    // bright pixel sees four dark and stays unmarked.
    pe_countour_luma(&frame, 2, 100, 0);
    ASSERT_NE(frame, input);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) {
            const bool marked = (x == 3 && (y == 2 || y == 4)) || (y == 3 && (x == 2 || x == 4));
            EXPECT_EQ(at(frame, x, y), marked ? 0x20101010u + uint32_t(x + 7 * y) : 0u) << x << "," << y;
        }
}

TEST_F(Contour, OnePixelLineGivesThreePixelBand) {
    use(9, 6);
    dark();
    for (int y = 0; y < 6; ++y) at(frame, 4, y) = 0x00C0C0C0u;
    pe_countour_luma(&frame, 0, 16, 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x) {
            // A line pixel has two dark and two bright neighbours, and the pixels beside it have
            // three dark and one bright, so all three columns are marked. The first and last rows
            // are not examined.
            const bool marked = y >= 1 && y <= 4 && x >= 3 && x <= 5;
            EXPECT_EQ(at(frame, x, y) != 0, marked) << x << "," << y;
        }
}

TEST_F(Contour, Level255AndKinds) {
    use(9, 6);
    dark(0x30FFFFFFu);
    at(frame, 4, 2) = 0x30000000u;
    pe_countour_luma(&frame, 1, 255, 0);  // no value lies above 765
    for (size_t i = 0; i < pixels(); ++i) ASSERT_EQ(frame[i], 0u);

    dark(0x30405060u);
    at(frame, 4, 2) = 0x30F0F0F0u;
    const uint32_t* input = frame;
    pe_countour_luma(&frame, 1, 200, 1);  // step 200: threshold 600
    EXPECT_EQ(frame, input);
    // The bytes 0x30, 0x40, 0x50 and 0x60 all lie below 128, so doubling carries nothing into the
    // next byte.
    EXPECT_EQ(at(frame, 4, 1), 0x6080A0C0u) << "every byte doubled";
    EXPECT_EQ(at(frame, 4, 2), 0x30F0F0F0u) << "the bright pixel itself is not marked";
    // Runs on the result of kind 1. The doubled neighbours sum to 480, still below 600, so the
    // same four pixels are marked and now turn black.
    pe_countour_luma(&frame, 1, 200, 2);
    EXPECT_EQ(at(frame, 3, 2), 0u);
    EXPECT_EQ(at(frame, 0, 0), 0x30405060u);
}

TEST_F(Contour, RgbMarksOnlyTheColourThatSteps) {
    use(8, 8);
    dark(0x77000000u);
    for (int y = 2; y < 5; ++y)
        for (int x = 2; x < 5; ++x) at(frame, x, y) = 0x77FF0000u;
    pe_countour_rgb(&frame, 3, 16, 0);
    int marked = 0;
    for (size_t i = 0; i < pixels(); ++i) {
        // The mask covers all but red, so the fourth byte of 0x77 must be gone as well.
        EXPECT_EQ(frame[i] & 0xFF00FFFFu, 0u) << i;
        marked += frame[i] != 0;
    }
    // The square less its centre; the dark pixels around it are marked too, with their red of 0.
    EXPECT_EQ(marked, 8);
    EXPECT_EQ(at(frame, 1, 3), 0u) << "dark pixels are copied as their own (zero) red";
    EXPECT_EQ(at(frame, 2, 2), 0x00FF0000u);
}

// Random frames against the steps tested one by one: count the four neighbours at or below
// each threshold, mark on 1 to 3.
TEST_F(Contour, MatchesEveryStepTestedInTurn) {
    for (int level : {16, 37, 100, 128}) {
        use(23, 11);
        fill_noise(frame, pixels(), uint32_t(level));
        // Limits the colour bytes of every other pixel to 63, so neighbours often fall on
        // different sides of the low thresholds.
        for (size_t i = 0; i < pixels(); i += 2) frame[i] &= 0xFF3F3F3Fu;  // darker pixels too
        const std::vector<uint32_t> input(frame, frame + pixels());
        std::vector<uint32_t> luma(pixels(), 0), rgb(pixels(), 0);
        const size_t w = 23;
        for (int t = level; t < 256; t += level)
            for (size_t i = w + 1; i <= w * 10 - 2; ++i) {
                // The range runs on across row ends, so a pixel in the first or last column takes
                // its side neighbour from the adjoining row, and the kernels must do the same.
                const size_t nb[4] = {i - 1, i + 1, i - w, i + w};
                int n = 0;
                for (size_t j : nb) n += (input[j] & 255) + (input[j] >> 8 & 255) + (input[j] >> 16 & 255) <= uint32_t(3 * t);
                // The sum version copies the whole pixel, fourth byte included; the colour version
                // below gathers single colour bytes and leaves the fourth at 0.
                if (n >= 1 && n <= 3) luma[i] = input[i];
                for (int s = 0; s <= 16; s += 8) {
                    int m = 0;
                    for (size_t j : nb) m += (input[j] >> s & 255) <= uint32_t(t);
                    if (m >= 1 && m <= 3) rgb[i] |= input[i] & 255u << s;
                }
            }
        pe_countour_luma(&frame, 0, uint8_t(level), 0);
        for (size_t i = 0; i < pixels(); ++i) ASSERT_EQ(frame[i], luma[i]) << level << " " << i;
        // The first kernel's result now stands behind the frame pointer, so the input is put back
        // before the second one runs.
        std::copy(input.begin(), input.end(), frame);
        pe_countour_rgb(&frame, 0, uint8_t(level), 0);
        for (size_t i = 0; i < pixels(); ++i) ASSERT_EQ(frame[i], rgb[i]) << level << " " << i;
    }
}

// A step below 16 is taken as 16 (a step of 0 would never advance).
TEST_F(Contour, StepsBelowSixteenAreSixteen) {
    use(17, 9);
    fill_noise(frame, pixels(), 77);
    const std::vector<uint32_t> input(frame, frame + pixels());
    pe_countour_luma(&frame, 0, 16, 0);
    const std::vector<uint32_t> at16(frame, frame + pixels());
    for (uint8_t level : {0, 1, 15}) {
        std::copy(input.begin(), input.end(), frame);
        pe_countour_luma(&frame, 0, level, 0);
        ASSERT_EQ(std::vector<uint32_t>(frame, frame + pixels()), at16) << int(level);
    }
}
