// Row offset table, line clipper, solid, dotted and blended lines, anti-aliased lines and
// face outlines: the pixel sets they must produce.
#include <gtest/gtest.h>

#include <climits>
#include <algorithm>
#include <array>

#include "core/engine.h"
#include "core/hooks.h"
#include "gfx/gfx.h"
#include "gfx/raster/raster.h"
#include "gfx/tables.h"
#include "tests/gfx/raster_fixture.h"

namespace {

// Draws lines into small guarded frames and checks exact pixel words, sets of changed pixels, or
// equality with a second way of drawing the same line. Each RasterFrame also sets the global
// screen size, so it must exist before the drawing call and match the buffer drawn into. Some
// tests replace further globals, such as the blend table, the work frame pointer or the engine
// hooks, and put them back before they end. The anti-aliased tests rely on a near pixel and a far
// pixel per step, where the far one loses a level even at zero coverage.
const uint8_t WHITE[3] = {255, 255, 255};
const uint8_t ORANGE[3] = {250, 120, 8};  // red, green, blue
// ORANGE packed with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 250, 120, 8 become
// FA, 78, 08. The fourth byte is 0.
constexpr uint32_t ORANGE_WORD = 0x00FA7808;

using Points = std::vector<std::pair<int32_t, int32_t>>;

// The table needs at least 2048 entries even at 720 rows, where twice the height is only 1440. At
// 1080 rows the doubled height, 2160, is the larger bound.
TEST(RasterRowTable, HoldsEveryRowOfTheWidthAndCoversACanvasTwiceTheScreen) {
    RasterFrame screen(1280, 720);
    raster_row_table_init();
    ASSERT_GE(raster_row_table.size(), 2048u);
    EXPECT_EQ(raster_row_width, 1280);
    EXPECT_EQ(raster_row_table[0], 0);
    EXPECT_EQ(raster_row_table[1], 1280);
    EXPECT_EQ(raster_row_table[2047], 2047 * 1280);
    {
        RasterFrame tall(1920, 1080);
        raster_row_table_init();
        EXPECT_GE(raster_row_table.size(), 2160u);
        EXPECT_GE(edge_table_rows(), 2160);
        EXPECT_EQ(raster_row_table[2159], 2159 * 1920);
    }
    // The inner frame has already put the screen back to 1280 by 720, so this builds the table for
    // that width again. Without it the entries would stay multiples of 1920.
    raster_row_table_init();
}

TEST(RasterRowTable, StartUpReachesTheRealTableThroughTheGfxHooks) {
    gfx_install_hooks();
    EXPECT_EQ(engine_hooks.gfx.raster_row_table_init, &raster_row_table_init);
    {
        RasterFrame screen(1280, 720);
        // Emptying the table first proves that the call through the hook fills it, not an earlier
        // test.
        raster_row_table.clear();
        engine_hooks.gfx.raster_row_table_init();
        ASSERT_GE(raster_row_table.size(), 2048u);
        EXPECT_EQ(raster_row_table[719], 719 * 1280);
    }
    engine_hooks_reset();
}

// Both point arrays hold x0, y0, x1, y1. Result 0 means a line is left to draw between the out
// points; -1 means the line is rejected and its ends must come back unchanged.
struct ClipCase {
    const char* name;
    int32_t w, h;
    int32_t in[4];
    int result;
    int32_t out[4];
};

// The ends are clamped, not always exact crossings. The line from (-10, 5) to (5, -10) never
// enters the screen, since x + y is -5 all along it, yet the result is 0 with both ends at (0, 0).
// Where one border is crossed the point is exact: from (-10, 0) to (10, 10), column 0 is met
// halfway, at row 5.
TEST(RasterLineClip, OutcodeCasesGiveTheClampedEndpoints) {
    const ClipCase cases[] = {
        {"inside", 640, 480, {5, 6, 100, 200}, 0, {5, 6, 100, 200}},
        {"right then top measured from the moved point", 640, 480, {700, -100, 0, 100}, 0, {639, 0, 0, 100}},
        {"two borders near a corner give one point", 640, 480, {-10, 5, 5, -10}, 0, {0, 0, 0, 0}},
        {"left border", 640, 480, {-10, 0, 10, 10}, 0, {0, 5, 10, 10}},
        {"bottom border", 640, 480, {10, 400, 10, 600}, 0, {10, 400, 10, 479}},
        {"both left", 640, 480, {-5, 1, -1, 100}, -1, {-5, 1, -1, 100}},
        {"both below", 640, 480, {3, 480, 300, 900}, -1, {3, 480, 300, 900}},
        {"both right", 640, 480, {640, 0, 700, 479}, -1, {640, 0, 700, 479}},
        {"extreme ends on one row", 640, 480, {INT_MIN, 7, INT_MAX, 7}, 0, {0, 7, 639, 7}},
        {"empty screen", 0, 0, {0, 0, 1, 1}, -1, {0, 0, 1, 1}},
    };
    for (const ClipCase& c : cases) {
        RasterFrame frame(c.w, c.h);
        // The clipper changes the four values in place, so it works on a copy and the case stays
        // intact.
        int32_t p[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
        EXPECT_EQ(line_clip(&p[0], &p[1], &p[2], &p[3]), c.result) << c.name;
        EXPECT_EQ(std::vector<int32_t>(p, p + 4), std::vector<int32_t>(c.out, c.out + 4)) << c.name;
    }
}

// A step n of 1 selects draw_line; other values, including 0 and negative ones, go to
// draw_line_dotted. The pixels may be listed in any order, because both sides are sorted before
// comparing.
struct LineCase {
    const char* name;
    int32_t x0, y0, x1, y1, n;
    Points pixels;
};

// Rows are truncated along an x-major line. From (2, 2) to (9, 5) the row grows by 3/7 per column,
// so column 4 is at 2.86 and lands on row 2. The last column lands on row 4, so the end point (9,
// 5) itself is not set. Swapping the ends must not change the set.
TEST(RasterLines, SolidAndDottedLinesSetTheirPixelSets) {
    const LineCase cases[] = {
        {"single point", 5, 5, 5, 5, 1, {{5, 5}}},
        {"x-major falls short at the end", 2, 2, 9, 5, 1,
         {{2, 2}, {3, 2}, {4, 2}, {5, 3}, {6, 3}, {7, 4}, {8, 4}, {9, 4}}},
        {"the same line drawn backwards", 9, 5, 2, 2, 1,
         {{2, 2}, {3, 2}, {4, 2}, {5, 3}, {6, 3}, {7, 4}, {8, 4}, {9, 4}}},
        {"equal spans are y-major", 0, 0, 3, 3, 1, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"both ends left of the screen", -9, 3, -1, 20, 1, {}},
        {"dotted every third", 0, 0, 7, 0, 3, {{0, 0}, {3, 0}, {6, 0}}},
        {"dotted step 0 acts as 1", 0, 1, 3, 1, 0, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},
        {"dotted negative step acts as 1", 2, 0, 2, 2, -4, {{2, 0}, {2, 1}, {2, 2}}},
    };
    for (const LineCase& c : cases) {
        RasterFrame frame(32, 24, 0xFF000000u);
        if (c.n == 1)
            draw_line(frame.data(), c.x0, c.y0, c.x1, c.y1, ORANGE);
        else
            draw_line_dotted(frame.data(), c.x0, c.y0, c.x1, c.y1, c.n, ORANGE);
        Points got = frame.changed(0xFF000000u);
        std::sort(got.begin(), got.end());
        Points want = c.pixels;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.name;
        for (auto [x, y] : got) EXPECT_EQ(frame.at(x, y), ORANGE_WORD) << c.name << " fourth byte becomes 0";
    }
}

TEST(RasterLines, WorkFrameFormsDrawEverySecondOrThirdPixelIntoTheWorkFrame) {
    HandBlendTable table;
    RasterFrame frame(32, 24, 0x11000000u);
    uint32_t* saved = frame_current;
    // The work forms take no frame argument and draw where frame_current points. The old pointer
    // goes back before the checks, so a failed check cannot leave it aimed at a dead frame.
    frame_current = frame.data();
    draw_line_dot2_work(0, 0, 6, 0, ORANGE);
    draw_line_dot3_work(0, 1, 0, 7, ORANGE);
    draw_line_blend_dot2_work(0, 9, 4, 9, ORANGE, 127);
    frame_current = saved;
    EXPECT_EQ(frame.changed(0x11000000u),
              (Points{{0, 0}, {2, 0}, {4, 0}, {6, 0}, {0, 1}, {0, 4}, {0, 7}, {0, 9}, {2, 9}, {4, 9}}));
    EXPECT_EQ(frame.at(2, 0), ORANGE_WORD);
    EXPECT_EQ(frame.at(2, 9), 0x11000000u | ORANGE_WORD) << "the blended form keeps the fourth byte";
}

TEST(RasterLines, XMajorLinesFollowTheWidthOfTheFrameBeingDrawn) {
    {
        RasterFrame screen(1280, 720);
        raster_row_table_init();
    }
    // A caller drawing into a buffer of another width sets the screen size for the call.
    HandBlendTable table;
    RasterFrame canvas(64, 48);
    // The row table still holds multiples of 1280 here. Row 10 must start at 10 * 64 = 640; the
    // table's 12800 would be far outside the canvas of 3072 pixels.
    draw_line(canvas.data(), 0, 10, 20, 10, ORANGE);
    draw_line_blend(canvas.data(), 0, 20, 20, 21, ORANGE, 127);
    EXPECT_TRUE(canvas.guards_intact());
    EXPECT_EQ(canvas.at(20, 10), ORANGE_WORD);
    EXPECT_EQ(canvas.at(0, 20) & 0xFFFFFF, ORANGE_WORD);
    // Both lines are x-major and set one pixel per column from 0 to 20, so the sloped one also
    // counts 21.
    EXPECT_EQ(canvas.changed(0).size(), 21u + 21u);
}

TEST(RasterLines, BlendMixesThroughTheTableAndKeepsTheFourthByte) {
    HandBlendTable table;
    RasterFrame frame(16, 8, 0x5A406080u);
    draw_line_blend(frame.data(), 0, 0, 15, 0, ORANGE, 0);
    EXPECT_EQ(frame.changed(0x5A406080u).size(), 0u) << "weight 0 leaves the frame";
    draw_line_blend(frame.data(), 0, 1, 15, 1, ORANGE, 127);
    EXPECT_EQ(frame.at(7, 1), 0x5A000000u | ORANGE_WORD);
    draw_line_blend(frame.data(), 0, 2, 15, 2, ORANGE, 300);
    EXPECT_EQ(frame.at(7, 2), 0x5A000000u | ORANGE_WORD) << "weight above 127 acts as 127";
    draw_line_blend(frame.data(), 0, 3, 15, 3, ORANGE, 40);
    // Weight 40 scales the line colour by row 40 and the frame by row 127 - 40 = 87, and the two
    // results are added per channel. For red that is about 64 * 87 / 127 = 44 plus 250 * 40 / 127
    // = 79, near 123. The fourth byte bypasses the table.
    const uint8_t* keep = &table.rows[87 * 256];
    const uint8_t* add = &table.rows[40 * 256];
    EXPECT_EQ(frame.at(3, 3), 0x5A000000u | uint32_t(uint8_t(keep[0x40] + add[250])) << 16 |
                                  uint32_t(uint8_t(keep[0x60] + add[120])) << 8 | uint8_t(keep[0x80] + add[8]));
}

// ---- anti-aliased lines ----

TEST(RasterAaLines, OpaqueLineOnGreyReachesOneBelowFullAndDarkensItsFarRow) {
    RasterFrame frame(40, 30, 0x7F646464u);
    draw_line_alpha(frame.data(), 10, 10, 20, 10, WHITE, 255, 0);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            const bool on = x >= 10 && x <= 20;
            // The line sits exactly on row 10, so row 11 gets no colour but still drops one level,
            // from 0x64 to 0x63. White at opacity 255 reaches only 0xFE. The fourth byte stays
            // 0x7F in both rows.
            const uint32_t want = on && y == 10 ? 0x7FFEFEFEu : on && y == 11 ? 0x7F636363u : 0x7F646464u;
            ASSERT_EQ(frame.at(x, y), want) << x << "," << y;
        }
}

TEST(RasterAaLines, CoverageSplitsByTheSubPixelPosition) {
    RasterFrame frame(8, 8, 0);
    draw_line_alpha(frame.data(), 0, 0, 2, 1, WHITE, 255, 0);
    EXPECT_EQ(frame.at(0, 0), 0x00FEFEFEu);
    EXPECT_EQ(frame.at(2, 1), 0x00FEFEFEu);
    // At column 1 the line is at row 0.5, so rows 0 and 1 each get about half of white. Columns 0
    // and 2 fall on whole rows and give everything to the near pixel; the far one is already 0 and
    // cannot drop lower.
    EXPECT_EQ(frame.at(1, 0), 0x007F7F7Fu);
    EXPECT_EQ(frame.at(1, 1), 0x007F7F7Fu);
    EXPECT_EQ(frame.at(0, 1), 0u);
    EXPECT_EQ(frame.at(2, 2), 0u);

    // Opacity 0 still costs every covered pixel a level and adds no colour.
    frame.fill(0x00506070u);
    draw_line_alpha(frame.data(), 1, 4, 6, 4, WHITE, 0, 0);
    EXPECT_EQ(frame.at(3, 4), 0x004F5F6Fu);
}

TEST(RasterAaLines, SkipFirstLeavesTheLowerEndOfTheMajorAxis) {
    RasterFrame frame(40, 30, 0x00646464u);
    // The skipped pixel is the one with the lower major coordinate, whichever end the caller names
    // first. Here that is column 10, the second end passed.
    draw_line_alpha(frame.data(), 20, 10, 10, 10, WHITE, 255, 1);  // drawn right to left
    EXPECT_EQ(frame.at(10, 10), 0x00646464u) << "the caller's end point";
    for (int32_t x = 11; x <= 20; ++x) EXPECT_EQ(frame.at(x, 10), 0x00FEFEFEu) << x;

    frame.fill(0x00646464u);
    draw_line_alpha(frame.data(), 5, 5, 5, 5, WHITE, 255, 1);
    EXPECT_TRUE(frame.changed(0x00646464u).empty()) << "a single point with skip_first draws nothing";
    draw_line_alpha(frame.data(), 5, 5, 5, 5, WHITE, 255, 0);
    EXPECT_EQ(frame.at(5, 5), 0x00FEFEFEu);
    // A single point counts as y-major, so its far pixel is the next column, not the next row.
    EXPECT_EQ(frame.at(6, 5), 0x00636363u);
    EXPECT_EQ(frame.changed(0x00646464u).size(), 2u);
}

TEST(RasterAaLines, NoNearPixelOnTheLastRowOrColumn) {
    RasterFrame frame(20, 10, 0x00646464u);
    draw_line_alpha(frame.data(), 0, 9, 10, 9, WHITE, 255, 0);
    // The far pixel needs a row below the near one, so a line on the last row, 9, is drawn with
    // its near pixels on row 8 and its far ones on row 9. The last column works the same way, with
    // 18 and 19.
    EXPECT_EQ(frame.at(4, 8), 0x00FEFEFEu);
    EXPECT_EQ(frame.at(4, 9), 0x00636363u);
    draw_line_alpha(frame.data(), 19, 0, 19, 5, WHITE, 255, 0);
    EXPECT_EQ(frame.at(18, 2), 0x00FEFEFEu);
    EXPECT_EQ(frame.at(19, 2), 0x00636363u);
    EXPECT_TRUE(frame.guards_intact());
}

// The in-frame short way of the anti-aliased line against its plain twin: every direction and
// slope from a pixel, lines on the last free row and column and just past them, off-frame
// ends, both skip settings and opacities, odd and tiny frames; each line over the last.
TEST(RasterAaLines, InFrameFormEqualsThePlainTwin) {
    struct Size {
        int32_t w, h;
    } sizes[] = {{1, 1}, {2, 2}, {3, 2}, {17, 9}, {64, 48}};
    for (const Size s : sizes) {
        RasterFrame fast(s.w, s.h);
        std::vector<uint32_t> plain(static_cast<size_t>(s.w) * s.h);
        // Both buffers start from the same varied pattern and are not reset between lines, so one
        // comparison at the end covers the whole sequence for this size.
        for (size_t i = 0; i < plain.size(); ++i) fast.data()[i] = plain[i] = static_cast<uint32_t>(i * 2654435761u);
        std::vector<std::array<int32_t, 4>> ends;
        const int32_t cx = s.w / 2, cy = s.h / 2;
        for (int32_t dx = -5; dx <= 5; ++dx)
            for (int32_t dy = -5; dy <= 5; ++dy) ends.push_back({cx, cy, cx + dx, cy + dy});
        const int32_t r = s.w - 2, b = s.h - 2;  // the last column and row a near pixel may take
        for (const auto& e : std::vector<std::array<int32_t, 4>>{{0, 0, r, b},   {r, b, 0, 0},     {0, b, r, 0},
                                                                 {r, 0, r, b},   {0, b, r, b},     {r + 1, 0, 0, b},
                                                                 {0, 0, r, b + 1}, {-1, 2, 5, 3},  {3, -1, 4, 8},
                                                                 {-20, -9, 90, 70}, {r, b, r, b}, {0, 0, 0, 0}})
            ends.push_back(e);
        for (const auto& e : ends)
            for (const uint8_t skip : {0, 1})
                for (const uint8_t opacity : {255, 128, 7}) {
                    draw_line_alpha(fast.data(), e[0], e[1], e[2], e[3], ORANGE, opacity, skip);
                    draw_line_alpha_plain(plain.data(), e[0], e[1], e[2], e[3], ORANGE, opacity, skip);
                }
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), fast.data())) << s.w << "x" << s.h;
        EXPECT_TRUE(fast.guards_intact());
    }
}

// A line set up once and drawn band by band against the whole line, and a dotted line drawn
// band by band against the whole dotted one: x- and y-major lines that cross band borders a row
// at a time (their far pixels a row below the near ones), lines off every border, on the last row
// and column, single points; bands of one row up to one band.
TEST(RasterAaLines, BandsOfRowsTogetherEqualTheWholeLine) {
    struct Size {
        int32_t w, h;
    } sizes[] = {{1, 1}, {2, 2}, {3, 2}, {17, 9}, {64, 48}, {101, 37}};
    for (const Size s : sizes) {
        std::vector<std::array<int32_t, 4>> ends;
        // For the 1 by 1 frame r and b are -1, so the lines built from them start or end outside
        // the frame.
        const int32_t cx = s.w / 2, cy = s.h / 2, r = s.w - 2, b = s.h - 2;
        for (int32_t dx = -7; dx <= 7; dx += 2)
            for (int32_t dy = -7; dy <= 7; ++dy) ends.push_back({cx, cy, cx + dx * 3, cy + dy});
        for (const auto& e : std::vector<std::array<int32_t, 4>>{{0, 0, r, b},   {r, b, 0, 0},   {0, b, r, 0},
                                                                 {r, 0, r, b},   {0, b, r, b},   {r + 1, 0, 0, b},
                                                                 {0, 0, r, b + 1}, {-1, 2, 5, 3}, {3, -1, 4, 8},
                                                                 {-20, -9, 90, 70}, {-40, 3 * s.h, 5 * s.w, -s.h},
                                                                 {r, b, r, b},   {0, 0, 0, 0},   {-5, -5, -1, -9}})
            ends.push_back(e);
        // Neighbouring bands share a border and so cover each row once: 37 rows in 3 bands split
        // at 0, 12, 24 and 37. With more bands than rows some are empty, which must draw nothing.
        // A row drawn twice would be blended twice and show up in the comparison.
        for (const int32_t bands : {1, 2, 3, 7, s.h}) {
            RasterFrame banded(s.w, s.h);
            std::vector<uint32_t> whole(static_cast<size_t>(s.w) * s.h);
            for (size_t i = 0; i < whole.size(); ++i) banded.data()[i] = whole[i] = static_cast<uint32_t>(i * 2654435761u);
            for (const auto& e : ends)
                for (const uint8_t skip : {0, 1})
                    for (const uint8_t opacity : {255, 128, 7}) {
                        draw_line_alpha(whole.data(), e[0], e[1], e[2], e[3], ORANGE, opacity, skip);
                        AaLineSetup line;
                        // A false result means there is nothing to draw. The whole line was drawn
                        // just before, so the final comparison also checks that it left its buffer
                        // alone.
                        if (!draw_line_alpha_setup(e[0], e[1], e[2], e[3], skip, line)) continue;
                        // Bands go from the bottom up, so none can depend on the one above having
                        // been drawn first.
                        for (int32_t k = bands - 1; k >= 0; --k)
                            draw_line_alpha_rows(banded.data(), line, ORANGE_WORD, opacity, s.h * k / bands,
                                                 s.h * (k + 1) / bands);
                    }
            // The dotted solid line through the clipper, every first, second and third pixel.
            for (const auto& e : ends)
                for (const int32_t n : {1, 2, 3}) {
                    draw_line_dotted(whole.data(), e[0], e[1], e[2], e[3], n, ORANGE);
                    // Every band gets the full, unclipped ends. The dots must still be counted
                    // along the whole line, not restarted at the band's first row, or they would
                    // shift at each border.
                    for (int32_t k = bands - 1; k >= 0; --k)
                        draw_line_dotted_rows(banded.data(), e[0], e[1], e[2], e[3], n, ORANGE, s.h * k / bands,
                                              s.h * (k + 1) / bands);
                }
            EXPECT_TRUE(std::equal(whole.begin(), whole.end(), banded.data())) << s.w << "x" << s.h << " bands " << bands;
            EXPECT_TRUE(banded.guards_intact());
        }
    }
}

TEST(RasterAaLines, DottedPlotsEveryNthStepAtItsOwnMinorPosition) {
    RasterFrame frame(16, 8, 0);
    draw_line_alpha_dotted(frame.data(), 0, 0, 4, 0, 2, WHITE, 255, 0);
    Points got = frame.changed(0);
    EXPECT_EQ(got, (Points{{0, 0}, {2, 0}, {4, 0}}));
    frame.fill(0);
    // Skipping the first pixel also shifts the dots: counting starts at column 1, giving 1 and 3
    // rather than 2 and 4.
    draw_line_alpha_dotted(frame.data(), 0, 0, 4, 0, 2, WHITE, 255, 1);
    EXPECT_EQ(frame.changed(0), (Points{{1, 0}, {3, 0}}));
    // A sloped dotted line puts each plotted step where the solid line has it.
    RasterFrame solid(16, 8, 0);
    draw_line_alpha(solid.data(), 0, 0, 9, 4, WHITE, 255, 0);
    frame.fill(0);
    draw_line_alpha_dotted(frame.data(), 0, 0, 9, 4, 3, WHITE, 255, 0);
    // The near and far pixels of an x-major step share a column, so every changed pixel must lie
    // in column 0, 3, 6 or 9. Both frames start black and each column is drawn once, so equal
    // words mean equal coverage.
    for (auto [x, y] : frame.changed(0)) {
        EXPECT_EQ(x % 3, 0);
        EXPECT_EQ(frame.at(x, y), solid.at(x, y)) << x << "," << y;
    }
    frame.fill(0);
    draw_line_alpha_dotted(frame.data(), 0, 2, 3, 2, 0, WHITE, 255, 0);
    EXPECT_EQ(frame.changed(0).size(), 4u) << "step 0 acts as 1";
}

struct CallbackLog {
    std::vector<std::array<int32_t, 4>> calls;  // offset, x, y, level
};

// Records its arguments through the user pointer and returns one fixed colour, so the test sees
// both what the line passes in and what it does with the result.
uint32_t green_opaque(int32_t offset, int32_t x, int32_t y, void* user, int32_t level) {
    static_cast<CallbackLog*>(user)->calls.push_back({offset, x, y, level});
    return 0xFF00FF00u;
}

TEST(RasterAaLines, CallbackColoursEachStepAndRaisesTheFourthByte) {
    RasterFrame frame(16, 8, 0);
    uint32_t* saved = frame_current;
    frame_current = frame.data();
    CallbackLog log;
    draw_line_alpha_callback(frame.data(), 0, 0, 4, 0, green_opaque, &log, 77, 0);
    frame_current = saved;
    for (int32_t x = 0; x <= 4; ++x) {
        // Unlike the fixed-colour lines, this form blends the fourth byte too: 0xFF from the
        // callback ends at 0xFE, like full green.
        EXPECT_EQ(frame.at(x, 0), 0xFE00FE00u) << x;
        EXPECT_EQ(frame.at(x, 1), 0u) << x;
    }
    ASSERT_EQ(log.calls.size(), 5u);
    // The offset is in bytes, so column 3 of row 0 gives 12. The level arrives as the caller
    // passed it.
    EXPECT_EQ(log.calls[3], (std::array<int32_t, 4>{4 * 3, 3, 0, 77}));

    // A y-major line: the offset follows the near pixel down the rows.
    frame.fill(0);
    frame_current = frame.data();
    log.calls.clear();
    // Rows 1 to 4 with the first skipped leave three calls, for rows 2 to 4. The first has offset
    // 4 * (2 * 16 + 2) = 136.
    draw_line_alpha_callback(frame.data(), 2, 1, 2, 4, green_opaque, &log, 5, 1);
    frame_current = saved;
    ASSERT_EQ(log.calls.size(), 3u);
    EXPECT_EQ(log.calls[0], (std::array<int32_t, 4>{4 * (2 * 16 + 2), 2, 2, 5}));
}

TEST(RasterAaLines, FaceWireOfOnePointBlendsItThreeTimes) {
    RasterFrame frame(16, 8, 0x00646464u);
    TestFace face(5, 5, 5, 5, 5, 5);
    face_draw_wire(frame.data(), &face.face, WHITE);
    EXPECT_EQ(frame.at(5, 5), 0x00FEFEFEu);
    EXPECT_EQ(frame.at(6, 5), 0x00616161u) << "the far pixel lost a level three times";
    EXPECT_EQ(frame.changed(0x00646464u).size(), 2u);

    // The three lines run P0-P1, P0-P2 and P2-P1: the same as drawing them by hand.
    TestFace tri(2, 1, 13, 3, 6, 7);
    RasterFrame by_hand(16, 8, 0x00646464u);
    draw_line_alpha(by_hand.data(), 2, 1, 13, 3, ORANGE, 90, 0);
    draw_line_alpha(by_hand.data(), 2, 1, 6, 7, ORANGE, 90, 0);
    // The lines share corner pixels, which are blended more than once, so these three calls must
    // keep the same ends and order as the outline for the frames to match exactly.
    draw_line_alpha(by_hand.data(), 6, 7, 13, 3, ORANGE, 90, 0);
    RasterFrame wire(16, 8, 0x00646464u);
    face_draw_wire_alpha(wire.data(), &tri.face, ORANGE, 90);
    EXPECT_TRUE(std::equal(wire.data(), wire.data() + 16 * 8, by_hand.data()));
}

}  // namespace
