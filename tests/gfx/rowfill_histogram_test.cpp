// Row fills, glyph cells, frame reduction and the frame histogram.
#include <gtest/gtest.h>

#include <vector>

#include "core/engine.h"
#include "gfx/histogram.h"
#include "gfx/raster/rowfill.h"
#include "gfx_fixture.h"

namespace {

// The last two arguments are the pixel count and the fade type: type 1 rises from black, type 2
// falls from the full colour. The row starts non-zero, so the 0 expected first has to be written.
TEST(RowFill, Fades) {
    std::vector<uint32_t> row(256, 0x12345678u);
    gfx_row_fill_gradient(row.data(), 0xFFFFFFFFu, 1, 1);
    EXPECT_EQ(row[0], 0u);
    gfx_row_fill_gradient(row.data(), 0xFFFFFFFFu, 1, 2);
    // Level 255 does not reproduce the colour, since each byte becomes (255 * 255) >> 8 = 254.
    EXPECT_EQ(row[0], 0xFEFEFEFEu);
    gfx_row_fill_gradient(row.data(), 0xFFFFFFFFu, 256, 1);
    // The level at pixel i is (255 * i) >> 8 and scales the byte with a second shift. Both
    // truncate: at i = 255 the level is 254 and (255 * 254) >> 8 = 253, the 0xFD below.
    for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(row[i] & 255, (255 * ((255 * i) >> 8)) >> 8) << i;
    EXPECT_EQ(row[255], 0xFDFDFDFDu);
    std::fill(row.begin(), row.end(), 7u);
    // Neither a count of 0 nor type 3 may write. Colour 1 under any level up to 255 would fade to
    // 0, so even one stray pixel would replace the 7.
    gfx_row_fill_gradient(row.data(), 1, 0, 1);
    gfx_row_fill_gradient(row.data(), 1, 4, 3);
    EXPECT_EQ(row[0], 7u);

    ScreenSize screen(4, 4);
    std::vector<uint32_t> src{0x10203040u, 0xFFFFFFFFu, 0, 1}, rows(16, 9);
    // Type 0 copies unfaded. The call takes a row count but no width, and the rows land 4 pixels
    // apart, as the screen set above is wide.
    gfx_rows_copy_fade(rows.data(), src.data(), 3, 0);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(rows[j * 4 + i], src[i]);
    EXPECT_EQ(rows[12], 9u);
    gfx_rows_copy_fade(rows.data(), src.data(), 2, 2);
    EXPECT_EQ(rows[1], 0xFEFEFEFEu);
    // Row 1 of 2, white: level 32640 >> 8 = 127, and (255 * 127) >> 8 = 126 in each byte.
    EXPECT_EQ(rows[5], (((255u * (32640 >> 8)) >> 8)) * 0x01010101u);  // level 65280 - 32640
}

// Bands of the faded rows, cut anywhere and run last first, against the whole call: each
// band's rows start at their own fade level, not at the first row's.
TEST(RowFill, FadedRowsInBandsMatchTheWholeCall) {
    constexpr int32_t W = 5, N = 13;
    ScreenSize screen(W, N);
    const std::vector<uint32_t> src{0xFFFFFFFFu, 0x80402010u, 0x01FE7F00u, 0x00000001u, 0xC3C3C3C3u};
    const struct {
        const char* name;
        std::vector<int32_t> cuts;  // band bounds, first and last included
    } cuts[] = {
        {"one band", {0, N}},
        {"one row each end", {0, 1, N - 1, N}},
        {"uneven", {0, 4, 5, 9, N}},
        {"bounds past the rows", {-3, 6, N + 4}},
    };
    // N is passed with every band, because the fade step depends on the full row count and not on
    // the band's own.
    for (const uint8_t type : {uint8_t{0}, uint8_t{1}, uint8_t{2}})
        for (const auto& c : cuts) {
            SCOPED_TRACE(testing::Message() << c.name << ", type " << int(type));
            std::vector<uint32_t> whole(size_t(W) * N, 9), bands(whole);
            gfx_rows_copy_fade(whole.data(), src.data(), N, type);
            // Going backwards, no band can lean on a level left by the rows above it. The bounds
            // -3 and 17 must be clipped to 0 and 13, or the writes would leave the vector.
            for (size_t k = c.cuts.size() - 1; k > 0; --k)
                gfx_rows_copy_fade_rows(bands.data(), src.data(), N, type, c.cuts[k - 1], c.cuts[k]);
            EXPECT_EQ(bands, whole);
        }
}

// The high bit is the leftmost pixel: 0x80 sets column 0 of row 0, 0x01 column 7 of row 1. The
// pitch of 32 is in bytes, 8 pixels of 4.
TEST(GlyphCells, BitsToPixels) {
    ScreenSize screen(8, 8);
    const uint8_t glyph[8] = {0x80, 0x01, 0, 0, 0, 0, 0, 0xFF};
    std::vector<uint32_t> cell(8 * 8, 5);
    uint8_t* target = reinterpret_cast<uint8_t*>(cell.data());
    gfx_glyph8_cell(glyph, 0, target, 32, 0, 0xAA, 0xBB);
    EXPECT_EQ(cell[0], 0xAAu);
    EXPECT_EQ(cell[1], 0xBBu);
    EXPECT_EQ(cell[8 + 7], 0xAAu);
    EXPECT_EQ(cell[8 + 6], 0xBBu);

    std::fill(cell.begin(), cell.end(), 5u);
    // This form takes one colour and leaves pixels under clear bits as they were.
    gfx_glyph8(glyph, 0, target, 32, 0, 0xCC);
    EXPECT_EQ(cell[0], 0xCCu);
    EXPECT_EQ(cell[1], 5u);

    std::vector<uint32_t> output(8 * 9, 0xFFFFFFFFu);
    uint32_t* saved = frame_output;
    // The shaded form takes its background from this global, so it is swapped for a white buffer
    // and put back straight after the call.
    frame_output = output.data();
    gfx_glyph8_shaded(glyph, 0, target, 32, 0, 0, 0xDD, 0);
    frame_output = saved;
    EXPECT_EQ(cell[0], 0xDDu);
    // The cell held 5 here, so the 0xFF on top can only come from the output buffer; 255 >> 2 = 63
    // = 0x3F.
    EXPECT_EQ(cell[1], 0xFF3F3F3Fu);  // a quarter of white, the fourth byte kept
}

TEST(Reduce, TwoByTwoMeansOfAllFourBytes) {
    // A 4 x 2 canvas into 2 x 1.
    std::vector<uint32_t> src{0x01010101u, 0x02020202u, 0, 0, 0x02020202u, 0x02020202u, 0, 0xFFFFFFFFu};
    std::vector<uint32_t> dst(2);
    gfx_reduce_2160_to_1080(dst.data(), src.data(), 2, 1);
    EXPECT_EQ(dst[0], 0x01010101u);  // 7 >> 2
    // The sum 255 is divided by 4 within each byte; nothing may carry into the neighbouring one.
    EXPECT_EQ(dst[1], 0x3F3F3F3Fu);
}

class Histogram : public ::testing::Test {
protected:
    ScreenSize screen{640, 480};  // a grid of 160 x 120 points
    // Bins start at -1, so exact counts and zeros in the tests show that the call clears them
    // itself.
    std::vector<int32_t> hist = std::vector<int32_t>(HISTOGRAM_BINS, -1);
};

TEST_F(Histogram, CountsTheGrid) {
    std::vector<uint32_t> frame(640 * 480, 0x00102030u);
    // Samples lie 4 pixels apart starting at (2, 2), hence 640 / 4 by 480 / 4 points.
    frame[2 * 640 + 2] = 0x00FFFFFFu;  // the first sample point
    frame[0] = 0x00FFFFFFu;            // never sampled
    gfx_frame_histogram(hist.data(), frame.data());
    // Bins run blue, green, red, 256 each, so one white sample lands in 255 and 767.
    EXPECT_EQ(hist[0x30], 160 * 120 - 1);
    EXPECT_EQ(hist[256 + 0x20], 160 * 120 - 1);
    EXPECT_EQ(hist[512 + 0x10], 160 * 120 - 1);
    EXPECT_EQ(hist[255], 1);
    EXPECT_EQ(hist[767], 1);
}

TEST_F(Histogram, RefusesScreensBelow160x120) {
    // Only the width falls short, by one pixel. The bins are still cleared, not left at -1.
    ScreenSize small(159, 240);
    std::vector<uint32_t> frame(159 * 240, 0);
    gfx_frame_histogram(hist.data(), frame.data());
    for (int32_t v : hist) ASSERT_EQ(v, 0);
}

TEST_F(Histogram, Normalisation) {
    // A black frame: each channel's bin 0 comes out at the height.
    std::vector<uint32_t> black(640 * 480, 0);
    gfx_frame_histogram(hist.data(), black.data());
    // Normalising overwrites the counts with bar heights, so each case below counts its frame
    // again first.
    gfx_histogram_normalise(hist.data(), 33);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(hist[c * 256], 33);
        for (int i = 1; i < 256; ++i) ASSERT_EQ(hist[c * 256 + i], 0);
    }
    // One grey v everywhere: bins v - 1 and v at height / 2; for v = 1 only bin 1.
    for (uint32_t v : {128u, 2u, 254u, 1u}) {
        std::vector<uint32_t> grey(640 * 480, v * 0x010101u);
        gfx_frame_histogram(hist.data(), grey.data());
        gfx_histogram_normalise(hist.data(), 100);
        for (int i = 0; i < 256; ++i) {
            // For v = 128 bins 127 and 128 each reach 50 of 100; for v = 1 bin 0 stays 0. Only the
            // green channel is checked.
            const bool spike = v == 1 ? i == 1 : (i == int(v) - 1 || i == int(v));
            ASSERT_EQ(hist[256 + i], spike ? 50 : 0) << "v " << v << " bin " << i;
        }
    }
    // Empty: every bar stays 0; height 0 makes every bar 0.
    std::fill(hist.begin(), hist.end(), 0);
    gfx_histogram_normalise(hist.data(), 50);
    for (int32_t v : hist) ASSERT_EQ(v, 0);
    // Fresh counts are needed here: bars already at 0 would pass with any height.
    gfx_frame_histogram(hist.data(), black.data());
    gfx_histogram_normalise(hist.data(), 0);
    for (int32_t v : hist) ASSERT_EQ(v, 0);
}

}  // namespace
