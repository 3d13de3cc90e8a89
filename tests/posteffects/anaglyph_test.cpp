// Anaglyph: the grey runs in blue and red.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kernels/streaming.h"
#include "screen_fixture.h"

namespace {
class Anaglyph : public KernelScreen {
protected:
    void SetUp() override {
        for (int c = 0; c < FRAME_CHANNEL_COUNT; ++c) saved2_[c] = frame_scratch2[c];
    }
    // The second scratch pointers are global while aux dies with the fixture, so they are put back
    // before the buffers go.
    void TearDown() override {
        for (int c = 0; c < FRAME_CHANNEL_COUNT; ++c) frame_scratch2[c] = saved2_[c];
        KernelScreen::TearDown();
    }
    void screen(int32_t w, int32_t h) {
        use(w, h, 0xDEADBEEFu);
        for (int c = 0; c < FRAME_CHANNEL_COUNT; ++c) {
            // Filled with a nonzero pattern, so reading a stale pixel would show up in the result.
            aux[c].assign(size_t(w) * size_t(h + 1), 0xCAFEF00Du);
            frame_scratch2[c] = aux[c].data();
        }
    }
    std::vector<uint32_t> aux[FRAME_CHANNEL_COUNT];
    uint32_t* saved2_[FRAME_CHANNEL_COUNT] = {};
};
}  // namespace

TEST_F(Anaglyph, LevelZeroGivesBlack) {
    screen(16, 4);
    fill_noise(frame, pixels());
    // The kernel swaps frame with the channel's scratch, so the source is kept by pointer;
    // afterwards it is found in frame_scratch[1], still unchanged for the grey check below.
    uint32_t* input = frame;
    pe_anaglyph(&frame, 1, 0);
    EXPECT_EQ(frame_scratch[1], input);
    for (size_t i = 0; i < pixels(); ++i) ASSERT_EQ(frame[i], 0u);
    const uint32_t v = input[5];
    EXPECT_EQ(aux[1][5], ((v & 255) + (v >> 8 & 255) + (v >> 16 & 255)) / 3) << "grey kept as B";
}

TEST_F(Anaglyph, SpreadTwoAndOneAndTheEdges) {
    screen(12, 3);
    at(frame, 5, 1) = 0x00FFFFFFu;  // grey 255, level 2: d = 2
    at(frame, 5, 2) = 0x007F7F7Fu;  // grey 127, level 2: d = 0
    at(frame, 0, 0) = 0x00FFFFFFu;
    at(frame, 11, 0) = 0x00FFFFFFu;
    pe_anaglyph(&frame, 0, 2);
    for (int x = 0; x < 12; ++x) {
        // With d = 2 the pixel at 5 covers 3 up to but not including 7: blue through its own
        // column, red at 6. Black neighbours have d = 0 and overwrite nothing.
        const uint32_t blue = (x >= 3 && x <= 5) ? 255u : 0u, red = x == 6 ? 255u : 0u;
        EXPECT_EQ(at(frame, x, 1), red << 16 | blue) << x;
        EXPECT_EQ(at(frame, x, 2), 0u) << x;
    }
    // Row 0: pixel 0 writes blue at 0 and red at 1; pixel 11 writes blue at 9 and 10, never 11.
    for (int x = 0; x < 12; ++x) {
        const uint32_t blue = (x == 0 || x == 9 || x == 10) ? 255u : 0u, red = x == 1 ? 255u : 0u;
        EXPECT_EQ(at(frame, x, 0), red << 16 | blue) << x;
    }
}

TEST_F(Anaglyph, UniformGreyFillsAllButTheLastColumn) {
    screen(20, 5);
    for (size_t i = 0; i < pixels(); ++i) frame[i] = 0xFF646464u;  // grey 100
    pe_anaglyph(&frame, 2, 320);  // d = 125
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 20; ++x) {
            // d exceeds the width, so every run is cut to columns 0 to 18. Red lies only right of
            // its pixel, so column 0 never gets any, and column 19 stays black.
            const uint32_t blue = x < 19 ? 100u : 0u, red = x >= 1 && x < 19 ? 100u : 0u;
            ASSERT_EQ(at(frame, x, y), red << 16 | blue) << x;
        }
}

// Random greys and levels against the runs written out pixel by pixel, left to right.
TEST_F(Anaglyph, MatchesTheRunsWrittenInOrder) {
    for (int32_t level : {1, 3, 40, 255, 320}) {
        screen(37, 6);
        fill_noise(frame, pixels(), uint32_t(level));
        // Grey 0 gives d = 0 and writes no run, so the runs of neighbours must show through these
        // pixels.
        for (size_t i = 0; i < pixels(); i += 3) frame[i] &= 0xFF000000u;  // some black pixels
        std::vector<uint32_t> expect(pixels(), 0);
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 37; ++x) {
                const uint32_t v = at(frame, x, y);
                const int32_t g = int32_t(((v & 255) + (v >> 8 & 255) + (v >> 16 & 255)) / 3);
                const int32_t d = level * g / 255;
                // The end is exclusive and capped at 36, the last column, which therefore is never
                // written.
                const int32_t lo = std::max(x - d, 0), hi = std::min(x + d, 36);
                if (lo == hi) continue;
                for (int32_t p = lo; p < hi; ++p) {
                    uint32_t& e = expect[size_t(y) * 37 + size_t(p)];
                    // Each write replaces one colour byte and keeps the other, so blue and red
                    // runs overlap while a later pixel wins within its own colour. For x = 10 and
                    // d = 2, blue goes to 8, 9 and 10 and red to 11.
                    e = p <= x ? (e & ~0xFFu) | uint32_t(g) : (e & ~0xFF0000u) | uint32_t(g) << 16;
                }
            }
        // Runs after expect is built, because the call makes frame point at the result instead of
        // the source.
        pe_anaglyph(&frame, 1, level);
        for (size_t i = 0; i < pixels(); ++i) ASSERT_EQ(frame[i], expect[i]) << level << " " << i;
    }
}
