// The box blurs with their mirror fills, and the eight-neighbour blur.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/engine.h"
#include "kernels/kernels.h"

namespace {
// A screen of w x h with a work frame and scratch frame 0 of its own, both one row taller.
class Kernels : public ::testing::Test {
protected:
    // Resets both buffers and the pointers to them. Blurs exchange frame with frame_scratch[0], so
    // a test that blurs again from known input calls this first. Pointers into work or scratch
    // taken before the call may be stale after it.
    void use(int32_t w, int32_t h, uint32_t scratch_fill = 0xA5A5A5A5u) {
        screen_width = w, screen_height = h;
        work.assign(size_t(w) * (h + 1), 0);
        scratch.assign(size_t(w) * (h + 1), scratch_fill);
        frame = work.data();
        saved_scratch = frame_scratch[0];
        frame_scratch[0] = scratch.data();
    }
    void TearDown() override {
        frame_scratch[0] = saved_scratch;
        screen_width = 640, screen_height = 480;
    }
    uint32_t& at(uint32_t* f, int32_t x, int32_t y) {
        return f[size_t(y) * size_t(screen_width) + size_t(x)];
    }
    uint32_t at(const std::vector<uint32_t>& f, int32_t x, int32_t y) {
        return f[size_t(y) * size_t(screen_width) + size_t(x)];
    }
    // Drops the fourth byte, which the single-axis blurs may leave as the scratch frame held it.
    static uint32_t rgb(uint32_t p) { return p & 0xFFFFFFu; }
    // A frame whose every byte is a hash of its place, so mix-ups show.
    void fill_noise() {
        // The fixed start value gives the same picture on each call for a given size, so two blurs
        // can be compared on equal input. The spare row is not filled and stays 0.
        uint32_t s = 12345;
        for (size_t i = 0; i < size_t(screen_width) * screen_height; ++i) {
            s = s * 1103515245u + 12345u;
            work[i] = s;
        }
    }
    std::vector<uint32_t> work, scratch;
    uint32_t* frame = nullptr;
    uint32_t* saved_scratch = nullptr;
};

// Mean of one channel over the n pixels from (x, y) along dx, dy.
uint32_t mean(const std::vector<uint32_t>& f, int32_t w, int32_t x, int32_t y, int32_t dx, int32_t dy,
              int32_t n, int shift) {
    // Sums whole bytes first and divides once at the end, so the only truncation is the final one.
    // n must be above 0, and the caller keeps the run inside the frame.
    uint32_t sum = 0;
    for (int32_t i = 0; i < n; ++i)
        sum += (f[size_t(y + i * dy) * size_t(w) + size_t(x + i * dx)] >> shift) & 255;
    return sum / uint32_t(n);
}

// Windows up to about two thirds of the frame: beyond that the mirrors read rows and columns
// that no mean reached (outside the callers' use, yet inside the frame).
TEST_F(Kernels, FlatFramesStayFlat) {
    // Sizes 1 to 13 fit the 24 x 20 frame; 261 is larger than both sides and must still give a
    // flat picture.
    for (int32_t size : {1, 2, 3, 8, 13, 256 + 5}) {
        for (int pass = 0; pass < 3; ++pass) {
            use(24, 20);
            // The fourth byte is set to a value unlike the scratch fill and is left out of the
            // comparison below.
            for (uint32_t& p : work) p = 0x11405080u;
            void (*blur)(uint32_t**, int32_t, int32_t) =
                pass == 0 ? blur_box_hor : (pass == 1 ? blur_box_ver : blur_box_hv);
            blur(&frame, size, 0);
            for (int32_t y = 0; y < 20; ++y)
                for (int32_t x = 0; x < 24; ++x)
                    ASSERT_EQ(rgb(at(frame, x, y)), 0x405080u) << size << " " << pass;
        }
    }
}

// Windows larger than the frame are held to it: no read or write outside the buffers.
TEST_F(Kernels, OversizedWindowsStayInsideTheFrame) {
    // Each size exceeds both sides of the 9 x 5 frame, so the window has to be cut down on either
    // axis.
    for (int32_t size : {255, 254, 200}) {
        use(9, 5);
        fill_noise();
        // The order matters for where the output goes: blur_box_hv ends in the caller's buffer,
        // blur_box_hor then moves frame to scratch, and blur_box_ver writes back into work.
        blur_box_hv(&frame, size, 0);
        blur_box_hor(&frame, size, 0);
        blur_box_ver(&frame, size, 0);
        EXPECT_EQ(scratch.back(), 0xA5A5A5A5u) << "the spare row is not written";
    }
}

TEST_F(Kernels, RowMeansTruncateAndTheEdgesMirror) {
    use(10, 3);
    // Columns alternate between 0 and 255, so any window of 2 holds one of each and its mean is
    // 255 / 2 = 127 after truncation.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 10; ++x) at(frame, x, y) = (x % 2) ? 0x000000FFu : 0;
    blur_box_hor(&frame, 2, 0);
    for (int32_t x = 1; x <= 10 - 3; ++x) EXPECT_EQ(at(frame, x, 1) & 255, 127u) << x;
    // The fills mirror about the line between two columns: 0 takes 1 on the left, while 8 takes 7
    // and 9 takes 6 on the right.
    EXPECT_EQ(at(frame, 0, 1), at(frame, 1, 1));
    EXPECT_EQ(at(frame, 8, 1), at(frame, 7, 1));
    EXPECT_EQ(at(frame, 9, 1), at(frame, 6, 1));
}

// Interior means by definition, the fourth byte left as the scratch held it, and the edges
// that each size fills.
TEST_F(Kernels, HorizontalAndVerticalWindowsWithTheirFills) {
    // Unequal sides make a swap of width and height show up.
    const int32_t W = 17, H = 19;
    for (int32_t n : {1, 2, 3, 4, 5, 8}) {
        use(W, H);
        fill_noise();
        const std::vector<uint32_t> in = work;
        // The mean of pixels x - k to x - k + n - 1 is stored at x. For n = 5 the means occupy
        // columns 2..13 of 17.
        const int32_t k = n / 2;
        blur_box_hor(&frame, n, 0);
        ASSERT_EQ(frame, scratch.data());
        // The blur hands the old input to the scratch slot instead of copying pixels back, so
        // whoever holds the old pointer still sees the input.
        EXPECT_EQ(frame_scratch[0], work.data());
        EXPECT_EQ(work, in) << "the input is left as it was";
        for (int32_t y = 0; y < H; ++y) {
            // With an even window the right fill takes the last mean's place as well.
            for (int32_t x = k; x < k + W - n && x < W - k - 1 + (n & 1); ++x) {
                const uint32_t p = at(frame, x, y);
                for (int shift : {0, 8, 16})
                    ASSERT_EQ((p >> shift) & 255, mean(in, W, x - k, y, 1, 0, n, shift));
                if (x < W - k - 1) { ASSERT_EQ(p >> 24, 0xA5u) << "fourth byte untouched"; }
            }
            // The left k columns mirror the first means: for n = 5, column 1 takes 2 and column 0
            // takes 3.
            for (int32_t m = 0; m < k; ++m) ASSERT_EQ(at(frame, k - 1 - m, y), at(frame, k + m, y));
            // The right side fills k + 1 columns, one more than the left: for n = 5, column 14
            // takes 13, 15 takes 12 and 16 takes 11.
            for (int32_t m = 0; m <= k; ++m)
                ASSERT_EQ(at(frame, W - k - 1 + m, y), at(frame, W - k - 2 - m, y));
        }

        // The first blur has exchanged the pointers, so the vertical pass needs a fresh set-up;
        // the noise comes out the same as before.
        use(W, H);
        fill_noise();
        const std::vector<uint32_t> in2 = work;
        blur_box_ver(&frame, n, 0);
        ASSERT_EQ(frame, scratch.data());
        // Unlike the horizontal pass, an even window keeps its last mean here: for n = 4 the means
        // run through row 16 of 19.
        for (int32_t x = 0; x < W; ++x)
            for (int32_t y = k; y < k + H - n; ++y)
                for (int shift : {0, 8, 16})
                    ASSERT_EQ((at(frame, x, y) >> shift) & 255, mean(in2, W, x, y - k, 0, 1, n, shift)) << n;
        std::vector<uint32_t> rows(frame, frame + size_t(W) * H);
        // The top mirrors about row (n - 1) / 2, unlike the left edge. For n = 5, row 0 takes 4
        // and row 1 takes 3, and row 2 is the axis.
        for (int32_t y = 0; y < k; ++y)
            for (int32_t x = 0; x < W; ++x) ASSERT_EQ(at(frame, x, y), at(frame, x, n - 1 - y)) << n;
        // For n = 5, row 18 takes 13, 17 takes 14 and 16 takes 15. With an even n the last step
        // compares a row with itself: for n = 4, row 16 with row 16.
        for (int32_t j = 0; j <= k; ++j)
            for (int32_t x = 0; x < W; ++x)
                ASSERT_EQ(at(frame, x, H - 1 - j), at(frame, x, H - 1 - n + j)) << n;
    }
}

TEST_F(Kernels, SmallWindowEdgeCases) {
    const int32_t W = 12, H = 9;
    struct Case {
        int32_t n;
        bool rows;         // along rows (columns compared) or along columns (rows compared)
        int32_t dst, src;  // this column or row is a copy of that one
    };
    // Sizes 2 and 3 share the column fills, since k is 1 for both. Size 3 differs between the axes
    // at the near edge: column 0 copies column 1, but row 0 copies row 2.
    const Case cases[] = {
        {1, true, W - 1, W - 2}, {1, false, H - 1, H - 2}, {2, true, 0, 1},          {2, true, W - 2, W - 3},
        {2, true, W - 1, W - 4}, {3, true, 0, 1},          {3, true, W - 2, W - 3},  {3, true, W - 1, W - 4},
        {3, false, 0, 2},        {3, false, H - 2, H - 3}, {3, false, H - 1, H - 4},
    };
    for (const Case& c : cases) {
        use(W, H);
        fill_noise();
        const std::vector<uint32_t> in = work;
        if (c.rows)
            blur_box_hor(&frame, c.n, 0);
        else
            blur_box_ver(&frame, c.n, 0);
        for (int32_t i = 0; i < (c.rows ? H : W); ++i) {
            const uint32_t a = c.rows ? at(frame, c.dst, i) : at(frame, i, c.dst);
            const uint32_t b = c.rows ? at(frame, c.src, i) : at(frame, i, c.src);
            ASSERT_EQ(a, b) << c.n << (c.rows ? " columns " : " rows ") << c.dst;
        }
        // A window of 1 is its own mean. The last column or row is left out because the fill
        // replaces it with its neighbour.
        if (c.n == 1) {  // every other pixel keeps its colour
            for (int32_t y = 0; y < (c.rows ? H : H - 1); ++y)
                for (int32_t x = 0; x < (c.rows ? W - 1 : W); ++x)
                    ASSERT_EQ(rgb(at(frame, x, y)), rgb(at(in, x, y)));
        }
    }
}

TEST_F(Kernels, BothAxesKeepTheCallersBuffer) {
    use(20, 14);
    fill_noise();
    // The reference starts from a copy taken before blur_box_hv runs, since that call replaces the
    // contents of work.
    std::vector<uint32_t> expect = work;
    {
        // The same through the two single passes.
        uint32_t* f = expect.data();
        std::vector<uint32_t> s(scratch);
        uint32_t* saved = frame_scratch[0];
        // The single passes take their target from this slot, so it is pointed at a private copy;
        // otherwise they would write into the fixture's scratch frame.
        frame_scratch[0] = s.data();
        blur_box_hor(&f, 5, 0);
        blur_box_ver(&f, 5, 0);
        expect.assign(f, f + 20 * 14);
        frame_scratch[0] = saved;
    }
    blur_box_hv(&frame, 5, 0);
    // Two passes mean two exchanges, which bring both pointers back to where they began.
    EXPECT_EQ(frame, work.data());
    EXPECT_EQ(frame_scratch[0], scratch.data());
    for (size_t i = 0; i < 20 * 14; ++i) ASSERT_EQ(rgb(work[i]), rgb(expect[i])) << i;
}

TEST_F(Kernels, MirrorFillsRefuseWhatTheyCannotRead) {
    use(8, 6);
    fill_noise();
    const std::vector<uint32_t> in = work;
    // With a size of 1 only the far edge changes: row 5 takes row 4, and in the column fill below
    // column 7 takes column 6.
    pe_median_fill_rows(frame, 1);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 8; ++x) ASSERT_EQ(at(frame, x, y), at(in, x, y));
    for (int32_t x = 0; x < 8; ++x) ASSERT_EQ(at(frame, x, 5), at(in, x, 4));
    work = in;
    pe_median_fill_cols(frame, 1);
    for (int32_t y = 0; y < 6; ++y) {
        for (int32_t x = 0; x < 7; ++x) ASSERT_EQ(at(frame, x, y), at(in, x, y));
        ASSERT_EQ(at(frame, 7, y), at(in, 6, y));
    }
    // Negative sizes and sizes above both sides, 8 and 6, must leave the whole buffer as it was,
    // spare row included.
    for (int32_t n : {-1, -7, 9, 200}) {
        work = in;
        pe_median_fill_cols(frame, n);
        pe_median_fill_rows(frame, n);
        EXPECT_EQ(work, in) << n;
    }
}

TEST_F(Kernels, EightNeighbourBlurOfOnePixel) {
    use(7, 6);
    std::vector<uint32_t> dst(size_t(7) * 7, 0x5A5A5A5Au);
    // The lit pixel sits at (3, 3), so its eight neighbours all lie inside the ring.
    work[size_t(3) * 7 + 3] = 0xFFFFFFFFu;
    frame_blur8(work.data(), dst.data());
    for (int32_t y = 0; y < 6; ++y) {
        for (int32_t x = 0; x < 7; ++x) {
            const uint32_t p = dst[size_t(y) * 7 + size_t(x)];
            const bool ring = x == 0 || y == 0 || x == 6 || y == 5;
            // The lit pixel is excluded because it is no neighbour of itself; its own output is 0.
            const bool near = std::abs(x - 3) <= 1 && std::abs(y - 3) <= 1 && !(x == 3 && y == 3);
            if (ring)
                EXPECT_EQ(p, 0x5A5A5A5Au) << x << "," << y;
            else if (near)
                EXPECT_EQ(p, 0x1F1F1F1Fu) << x << "," << y;
            else
                EXPECT_EQ(p, 0u) << x << "," << y;
        }
    }
}

TEST_F(Kernels, EightNeighbourBlurMatchesItsSumEverywhere) {
    use(33, 9);
    fill_noise();
    std::vector<uint32_t> dst(size_t(33) * 10, 0);
    frame_blur8(work.data(), dst.data());
    for (int32_t y = 1; y < 8; ++y)
        for (int32_t x = 1; x < 32; ++x)
            for (int shift = 0; shift < 32; shift += 8) {
                // The sum can reach 8 * 255 = 2040, so it needs more than a byte. Shifting only at
                // the end matters: eight samples of 7 give 56 >> 3 = 7, but shifted one by one
                // they would give 0.
                uint32_t sum = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (dx || dy) sum += (at(work, x + dx, y + dy) >> shift) & 255;
                ASSERT_EQ((dst[size_t(y) * 33 + size_t(x)] >> shift) & 255, sum >> 3);
            }
}
}  // namespace
