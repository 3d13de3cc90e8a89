// Figure outlines, value bars and the bit-grid puzzle pictures on a 1280 x 720 frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/engine.h"
#include "sources/crypto/crypto_outline.h"
#include "tests/sources/crypto/crypto_fixture.h"
#include "tests/sources/crypto/crypto_seq_fixture.h"

namespace {
// Draws the figures and puzzle pictures into a frame the test owns and checks them two ways: by
// lit pixels, and by the SVG text the drawing code adds to the state. That text is written only
// while dump_request is set, so tests that read it set the flag first. Successive draws append to
// it, so a test empties it by zeroing its first character when it wants to count one draw alone.
// polygons() turns the text back into numbers, which lets bar corners be compared to a fraction of
// a pixel.
class CryptoOutlineTest : public CryptoTest {
protected:
    void SetUp() override {
        CryptoTest::SetUp();
        reset(1280, 720);
        frame.assign(size_t(1280) * 720, 0);
        state = block();
        grid = std::make_unique<BitGrid>();
    }
    // Looks at the 3 x 3 pixels around the point, which allows for rounding in the line drawing.
    // There is no bounds check, so the point must lie at least one pixel inside the frame.
    bool lit_near(int32_t x, int32_t y) const {
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx)
                if ((frame[size_t(y + dy) * 1280 + size_t(x + dx)] & 0xFFFFFF) != 0) return true;
        return false;
    }
    size_t lit() const {
        size_t n = 0;
        for (uint32_t p : frame) n += (p & 0xFFFFFF) != 0;
        return n;
    }
    std::string svg() const { return state->puzzle_svg_text; }
    static size_t occurrences(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    // The length of the number "-?[0-9]+.[0-9]+" at `at` of `text`, 0 when there is none.
    static size_t decimal_at(const std::string& text, size_t at) {
        // Steps over one optional minus sign. At least one digit is needed on both sides of the
        // point, so "12" and "12." both give 0.
        size_t i = at + (text[at] == '-');
        auto digits = [&] {
            const size_t from = i;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
            return i > from;
        };
        if (!digits() || i >= text.size() || text[i] != '.') return 0;
        ++i;
        return digits() ? i - at : 0;
    }
    // The polygons of the SVG text as their eight numbers.
    std::vector<std::vector<float>> polygons() const {
        std::vector<std::vector<float>> out;
        const std::string text = svg();
        for (size_t at = text.find("points=\""); at != std::string::npos; at = text.find("points=\"", at + 1)) {
            // The 8 is the length of the searched text, points=" with its quote, so the list
            // starts right after it and runs to the closing quote.
            const std::string list = text.substr(at + 8, text.find('"', at + 8) - at - 8);
            std::vector<float> v;
            for (size_t i = 0; i < list.size();) {
                const size_t length = decimal_at(list, i);
                if (length) v.push_back(std::stof(list.substr(i, length)));
                // A separator has length 0 and is passed one character at a time; without the 1
                // the loop would never end.
                i += length ? length : 1;
            }
            out.push_back(v);
        }
        return out;
    }
    std::vector<uint32_t> frame;
    std::unique_ptr<CryptoState> state;
    std::unique_ptr<BitGrid> grid;
};

TEST_F(CryptoOutlineTest, MFigurePolylinesOnTheFrame) {
    mfig_draw_outlines(frame.data(), -2, -16, 192);
    const int32_t first[7][2] = {{378, 435}, {466, 435}, {466, 189}, {656, 380}, {847, 189}, {847, 435}, {935, 435}};
    const int32_t second[7][2] = {{408, 510}, {530, 510}, {530, 354}, {658, 483}, {786, 353}, {786, 510}, {910, 510}};
    for (const auto& p : first) EXPECT_TRUE(lit_near(p[0], p[1])) << p[0] << "," << p[1];
    for (const auto& p : second) EXPECT_TRUE(lit_near(p[0], p[1])) << p[0] << "," << p[1];
    // Halfway between the first two points, x 378 and 466, so this proves a line joins them and
    // not just that the corners are lit.
    EXPECT_TRUE(lit_near(422, 435));   // along the first foot
    EXPECT_FALSE(lit_near(422, 445));  // not beside it
    EXPECT_FALSE(lit_near(640, 300));  // inside the M
}

TEST_F(CryptoOutlineTest, MidlineDistanceIsToTheSegmentsLines) {
    // Midline point 0 and 1 at s = 256, offset 0: (632 - 320, 701 - 180) and (772 - 320, ...).
    EXPECT_NEAR(mfig_midline_distance(312, 521, 0, 0, 256), 0.0f, 1e-3f);
    // Segment 0 spans x 312 to 452 at y 521. The point at x 100 is well to the left but on the
    // same height, so 0 shows the distance is to the endless line.
    EXPECT_NEAR(mfig_midline_distance(100, 521, 0, 0, 256), 0.0f, 1e-3f) << "the line goes past the segment's end";
    EXPECT_NEAR(mfig_midline_distance(380, 531, 0, 0, 256), 10.0f, 0.01f);
    // Scale 0 shrinks both ends onto one point, which leaves no direction to measure from; the
    // large value stands in for a distance.
    EXPECT_EQ(mfig_midline_distance(0, 0, 0, 0, 0), 1111111.0f) << "segments of no length have no line";
}

TEST_F(CryptoOutlineTest, TriangleMidlineAndBars) {
    state->dump_request = 1;
    grid->columns[0].value = 8;  // one column that fills its whole cell
    for (int32_t seg = 0; seg < 3; ++seg) trifig_draw_value_bars(frame.data(), *state, *grid, seg, 0, 1, 640, 360, 4.5f);
    const auto p = polygons();
    ASSERT_EQ(p.size(), 3u);
    // The corners are offsets from the centre (640, 360) times the scale 4.5: 640 - 45.5 * 4.5 =
    // 435.25 and 360 + 26 * 4.5 = 477. Segment seg runs from entry seg to seg + 1, and the last
    // entry differs from the first, so the path is not closed.
    const float expected[4][2] = {{435.25f, 477}, {640, 114.75f}, {838, 447.75f}, {547.75f, 447.75f}};
    for (int32_t seg = 0; seg < 3; ++seg) {
        ASSERT_EQ(p[size_t(seg)].size(), 8u);
        const auto& q = p[size_t(seg)];
        // A bar's corners come in pairs across its width, so the mean of a pair is the bar's end
        // on the segment itself.
        EXPECT_NEAR((q[0] + q[2]) / 2, expected[seg][0], 0.01f) << seg;  // c0, c1 about A
        EXPECT_NEAR((q[1] + q[3]) / 2, expected[seg][1], 0.01f) << seg;
        EXPECT_NEAR((q[4] + q[6]) / 2, expected[seg + 1][0], 0.01f) << seg;  // c2, c3 about B
        EXPECT_NEAR((q[5] + q[7]) / 2, expected[seg + 1][1], 0.01f) << seg;
        EXPECT_NEAR(std::hypot(q[2] - q[0], q[3] - q[1]), 10.0f, 0.01f);  // ten pixels wide
    }
    EXPECT_GT(lit(), 1000u);
}

TEST_F(CryptoOutlineTest, ZeroColumnKeepsItsCellAndZeroCountDrawsNoBar) {
    state->dump_request = 1;
    // A value of 8 fills a cell, so 4 gives half a cell with a quarter free on each side. The 0 in
    // the middle gives no polygon, yet the third column must not move up into its place.
    grid->columns[0].value = 4, grid->columns[1].value = 0, grid->columns[2].value = 4;
    trifig_draw_value_bars(frame.data(), *state, *grid, 1, 0, 3, 640, 360, 4.5f);
    const auto p = polygons();
    ASSERT_EQ(p.size(), 2u);
    // Segment 1 runs from (640, 114.75) to (838, 447.75): three cells, bars half a cell long.
    const float ux = 198 / std::hypot(198.0f, 333.0f), uy = 333 / std::hypot(198.0f, 333.0f);
    const float cell = std::hypot(198.0f, 333.0f) / 3;
    const float start = 2 * cell + cell / 4;  // third cell, gap of a quarter cell
    // The start is 2.25 of 3 cells, three quarters along: x is 640 + 0.75 * 198 = 788.5, and y is
    // 114.75 + 0.75 * 333 = 364.5.
    EXPECT_NEAR((p[1][0] + p[1][2]) / 2, 640 + start * ux, 0.02f);
    EXPECT_NEAR((p[1][1] + p[1][3]) / 2, 114.75f + start * uy, 0.02f);

    state->puzzle_svg_text[0] = 0;
    frame.assign(frame.size(), 0);
    trifig_draw_value_bars(frame.data(), *state, *grid, 0, 0, 0, 640, 360, 4.5f);
    EXPECT_EQ(svg(), "");
    EXPECT_EQ(lit(), 0u);
    mfig_draw_value_bars(frame.data(), *grid, 0, 0, 0, -1, -8, 192);
    EXPECT_GT(lit(), 90u) << "the M routine still draws its segment's line";
    // Scale 192 is three quarters of 256, taken about (640, 360). The midline's first point (312,
    // 521) lands at x 640 - 328 * 0.75 - 1 = 393 and y 360 + 161 * 0.75 - 8, about 472; the second
    // lands at x 498, so x 450 is between them.
    EXPECT_TRUE(lit_near(450, 472));
}

TEST_F(CryptoOutlineTest, ColumnsOutsideTheTwentyFiveAndWildInputs) {
    state->dump_request = 1;
    for (int32_t i = 0; i < BEAD_COLUMNS; ++i) grid->columns[i].value = 8;
    // Columns -5..1: only 0 and 1 have bars, in cells 5 and 6 of 7.
    trifig_draw_value_bars(frame.data(), *state, *grid, 0, -5, 7, 640, 360, 4.5f);
    EXPECT_EQ(polygons().size(), 2u);
    state->puzzle_svg_text[0] = 0;
    trifig_draw_value_bars(frame.data(), *state, *grid, 0, 24, 2000000000, 640, 360, 4.5f);
    // The range from INT32_MIN ends at column -2, so it holds no real column and adds no polygon.
    // Both huge counts must be cut to the real columns before looping, or the test would crawl.
    trifig_draw_value_bars(frame.data(), *state, *grid, 0, INT32_MIN, INT32_MAX, 640, 360, 4.5f);
    EXPECT_EQ(polygons().size(), 1u) << "column 24 only, and quickly";
    state->puzzle_svg_text[0] = 0;
    grid->columns[0].value = INT32_MAX;
    trifig_draw_value_bars(frame.data(), *state, *grid, 2, 0, 1, 640, 360, 4.5f);
    mfig_draw_value_bars(frame.data(), *grid, 0, 0, 1, 0, 0, 256);
    trifig_draw_value_bars(frame.data(), *state, *grid, 7, 0, 1, 640, 360, 4.5f);  // no such segment
    // Only the segment 2 call adds a polygon: the M routine is given no state to write to, and
    // segment 7 is ignored.
    EXPECT_EQ(polygons().size(), 1u);
    // Nothing is compared after these calls. They pass if not-a-number, huge and extreme inputs
    // return without a crash.
    trifig_draw_outline(frame.data(), *state, 640, 360, std::nanf(""));
    trifig_draw_outline(frame.data(), *state, 3e9f, -3e9f, 1e30f);
    trifig_draw_value_bars(frame.data(), *state, *grid, 0, 0, 3, 640, 360, std::nanf(""));
    mfig_draw_outlines(frame.data(), INT32_MAX, INT32_MIN, INT32_MAX);
}

TEST_F(CryptoOutlineTest, TriangleOutlineWritesEightLinesOnlyWithSvgOn) {
    trifig_draw_outline(frame.data(), *state, 640, 360, 4.5f);
    EXPECT_EQ(svg(), "");
    const std::vector<uint32_t> without = frame;
    frame.assign(frame.size(), 0);
    state->dump_request = 1;
    trifig_draw_outline(frame.data(), *state, 640, 360, 4.5f);
    EXPECT_EQ(occurrences(svg(), "<line "), 8u);
    EXPECT_EQ(occurrences(svg(), "\n"), 8u);
    // Turning the SVG on must not change a single pixel.
    EXPECT_EQ(frame, without);
    EXPECT_NE(svg().find("x1=\"398.638\" y1=\"477.576\""), std::string::npos) << svg().substr(0, 200);

    frame.assign(frame.size(), 0);
    trifig_draw_outline_int(frame.data(), 640, 360, 4);
    // The whole-number version scales its own offsets by 4: 53 * 4 = 212 to the left, 26 * 4 = 104
    // down, and 67 * 4 = 268 up to the top corner.
    EXPECT_TRUE(lit_near(640 - 212, 360 + 104));
    EXPECT_TRUE(lit_near(640, 360 - 268));
}

TEST_F(CryptoOutlineTest, GridWordsAsRingsOrBars) {
    state->dump_request = 1;
    grid->word_count = 1;
    const struct {
        uint32_t word;
        // Only the low 11 bits of a word are drawn, a clear bit as a ring and a set bit as a bar,
        // and the outline adds 8 lines. So 0x5, with two bits set, gives 9 circles and 2 + 8 = 10
        // lines, while 0xFFFFF800 draws the same as 0.
        size_t circles, lines;
    } cases[] = {{0, 11, 8}, {2047, 0, 19}, {0xFFFFF800u, 11, 8}, {0x7FF | 0x800, 0, 19}, {0x5, 9, 10}};
    for (const auto& c : cases) {
        state->puzzle_svg_text[0] = 0;
        grid->bit_words[0] = c.word;
        puzzle_picture_svg(frame.data(), *state, *grid);
        EXPECT_EQ(occurrences(svg(), "<circle"), c.circles) << c.word;
        EXPECT_EQ(occurrences(svg(), "<line"), c.lines) << c.word;
        EXPECT_EQ(occurrences(svg(), "<polygon"), 1u) << "the background only: every column value is 0";
    }
    // The first cells: (8, 16), (24, 16), ...: bit 0 is a bar there for 0x5, bit 1 a ring.
    EXPECT_NE(svg().find("<line x1=\"8.000\" y1=\"12.000\" x2=\"8.000\" y2=\"20.000\""), std::string::npos);
    EXPECT_NE(svg().find("<circle cx=\"24.000\" cy=\"16.000\" r=\"4.000\""), std::string::npos);

    // No words: no grid, but the beads and the figure.
    grid->word_count = 0;
    grid->columns[3] = {2, 0, 0};
    state->puzzle_svg_text[0] = 0;
    puzzle_picture_svg(frame.data(), *state, *grid);
    EXPECT_EQ(occurrences(svg(), "<circle"), 2u);
    EXPECT_EQ(occurrences(svg(), "<line"), 8u);
    // Column 3 sits at x 56 + 3 * 16 = 104, and its two beads lie 16 above and below y 360.
    EXPECT_NE(svg().find("<circle cx=\"104.000\" cy=\"344.000\" r=\"3.000\""), std::string::npos);
}

TEST_F(CryptoOutlineTest, GridCursorLimitsAndTooLong) {
    grid->word_count = 600;  // more than the arrays hold: cut to 512 with a line
    std::vector<std::string> lines = logged([&] { puzzle_picture_svg(frame.data(), *state, *grid); });
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("cut to 512"), std::string::npos);
    EXPECT_EQ(lines[1], "too long");
    // Rings have radius 4, so the pixel 4 to the right of the centre is on the ring; the centre
    // itself stays dark.
    auto ring_at = [&](int32_t x, int32_t y) { return (frame[size_t(y) * 1280 + size_t(x + 4)] & 0xFFFFFF) != 0; };
    EXPECT_TRUE(ring_at(1256, 16));
    EXPECT_FALSE(ring_at(1272, 16));
    EXPECT_TRUE(ring_at(1256, 672));
    // Rows from y 680 down stop at x 1112 instead of 1256, which keeps the bottom right corner
    // free.
    EXPECT_TRUE(ring_at(1112, 688));
    EXPECT_TRUE(ring_at(1112, 704));
    EXPECT_FALSE(ring_at(1128, 688));
    EXPECT_FALSE(ring_at(1256, 704));
    EXPECT_FALSE(ring_at(648, 48)) << "350 pixels about the centre stay clear";
    EXPECT_FALSE(ring_at(296, 352)) << "a cell 344 from the centre is not free";
    // From the centre this cell is 360 across and 8 up, just past the 350 limit.
    EXPECT_TRUE(ring_at(280, 352));
    // The cells down to the row at 704: the words that fit log nothing, one more logs "too long".
    int32_t fitting = 0;
    for (int32_t y = 16; y <= 704; y += 16)
        for (int32_t x = 8; x <= (y < 680 ? 1264 : 1120); x += 16) fitting += std::hypot(x - 640.0f, y - 360.0f) > 350.0f;
    // Each word takes 11 cells, so the division rounds down to whole words. One word more then
    // needs more cells than there are, whatever the remainder.
    grid->word_count = fitting / 11;
    lines = logged([&] { puzzle_picture_svg(frame.data(), *state, *grid); });
    EXPECT_EQ(lines, std::vector<std::string>{});
    grid->word_count += 1;
    lines = logged([&] { puzzle_picture_svg(frame.data(), *state, *grid); });
    EXPECT_EQ(lines, std::vector<std::string>{"too long"});
}

TEST_F(CryptoOutlineTest, FullSvgDocumentLeavesTheRestOutOnce) {
    state->dump_request = 1;
    grid->word_count = 512;
    grid->columns[0] = {2, 0, 0};
    grid->columns[1].value = 3;
    const std::vector<std::string> lines = logged([&] { puzzle_picture_svg(frame.data(), *state, *grid); });
    int32_t full = 0;
    for (const std::string& l : lines) full += l.find("svg full") != std::string::npos;
    EXPECT_EQ(full, 1);
    EXPECT_LT(lines.size(), 4u) << "no line per dropped element";
    const size_t length = svg().size();
    EXPECT_LT(length, CRYPTO_SVG_SIZE);
    // The text stops within 1024 bytes of the limit, so it was filled up and not abandoned early.
    EXPECT_GT(length, CRYPTO_SVG_SIZE - 1024);
    EXPECT_TRUE(lit_near(644, 56)) << "the figure is still drawn: its top corner";
    EXPECT_EQ(state->dump_request, 1);
}

TEST_F(CryptoOutlineTest, BeadsAndTheirDistance) {
    // With no beads there is nothing to measure to, so a distance larger than any on the frame
    // comes back and blocks no cell.
    EXPECT_EQ(bead_distance(*grid, 100, 100), 999999.0f);
    grid->columns[0] = {1, 0, 0};  // one bead at (56, 360)
    EXPECT_NEAR(bead_distance(*grid, 56, 368), 8.0f, 1e-4f);
    grid->columns[13] = {2, 5, 0};  // at x 824 + 208, y 344 and 376
    // The nearer of the two beads counts: 380 - 376 = 4, not 380 - 344 = 36.
    EXPECT_NEAR(bead_distance(*grid, 1032, 380), 4.0f, 1e-4f);
    // Side beads take out the two grid cells above and below them.
    grid->word_count = 60;
    state->dump_request = 1;
    puzzle_picture_svg(frame.data(), *state, *grid);
    // Cells lie at y 352 and 368 in this column, each 8 from the bead at y 360. The radius in the
    // search text matters, as beads are circles too, with radius 3.
    EXPECT_EQ(svg().find("cx=\"56.000\" cy=\"352.000\" r=\"4.000\""), std::string::npos);
    EXPECT_EQ(svg().find("cx=\"56.000\" cy=\"368.000\" r=\"4.000\""), std::string::npos);
    // The marked bead gets a ring of 5 only as pixels; a value past the count marks none.
    frame.assign(frame.size(), 0);
    grid->word_count = 0;
    puzzle_picture_svg(frame.data(), *state, *grid);
    EXPECT_NE(frame[size_t(360) * 1280 + 56 + 5] & 0xFFFFFF, 0u);
    // This column has 2 beads but marks number 5, so the pixel where a marking ring would pass
    // stays dark.
    EXPECT_EQ(frame[size_t(344) * 1280 + 1032 + 5] & 0xFFFFFF, 0u);
}

TEST_F(CryptoOutlineTest, MPictureDrawsNoSvgAndKeepsTheMidlineClear) {
    grid->word_count = 40;
    for (int32_t i = 0; i < 25; ++i) grid->columns[i] = {3, 1, 0};
    puzzle_picture_m(frame.data(), *grid);
    EXPECT_EQ(svg(), "");
    EXPECT_TRUE(lit_near(8, 12)) << "the first cell is free and holds a ring";
    // Bottom beads: rings of 10 about y 580, the marked one filled.
    EXPECT_NE(frame[size_t(580) * 1280 + 178] & 0xFFFFFF, 0u);
    // The mark is 1, counted from 0, so the bead at y 580 is filled while the one at y 540 has a
    // dark centre and a lit edge 10 pixels to the right.
    EXPECT_EQ(frame[size_t(540) * 1280 + 178] & 0xFFFFFF, 0u);
    EXPECT_NE(frame[size_t(540) * 1280 + 178 + 10] & 0xFFFFFF, 0u);
    // Segment 0's bars lie on the line from (393, 472) to (498, 472).
    EXPECT_TRUE(lit_near(420, 472));
}
}  // namespace
