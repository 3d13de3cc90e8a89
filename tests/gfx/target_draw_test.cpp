// Render-target drawing: lines, outlines, boxes, pictures, the dirty rectangles they
// report, the text cursor's blink, patterns and the pad cross.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "core/input.h"
#include "core/timing.h"
#include "data/picture.h"
#include "gfx/gui_dirty.h"
#include "gfx/target.h"
#include "gfx_fixture.h"

namespace {

// A GUI picture of 64 x 40 inside a larger buffer (pitch 96 pixels, 48 rows), so that writes
// past the GUI picture's edges would show.
constexpr int GW = 64, GH = 40, PITCH = 96, ROWS = 48;
// A pixel counts as written in set_pixels only if it differs from this value. Being nonzero, it
// also lets pixels set to 0 show.
constexpr uint32_t BG = 0x00010101;
const uint8_t RED[3] = {0xFF, 0, 0};

using Rect = std::tuple<int, int, int, int>;

// Each test starts with a fresh buffer, an empty report list and the clip rectangle open to the
// full GUI picture. The drawing state is global, so a test that narrows the clip has to widen it
// again itself before its next case.
class Target : public ::testing::Test {
protected:
    std::vector<uint32_t> buffer = std::vector<uint32_t>(PITCH * ROWS, BG);
    int32_t saved_w = gui_width, saved_h = gui_height;

    void SetUp() override {
        gui_width = GW;
        gui_height = GH;
        tgt_pixels = buffer.data();
        // The pitch is in bytes: 96 pixels of 4 bytes are 384.
        tgt_pitch = PITCH * 4;
        tgt_clip_left = tgt_clip_top = 0;
        // The right and bottom clip edges are inclusive, hence the - 1.
        tgt_clip_right = GW - 1;
        tgt_clip_bottom = GH - 1;
        gui_cell_x = gui_cell_y = 0;
        tgt_dirty_on = 1;
        gui_dirty_clear();
    }
    void TearDown() override {
        gui_width = saved_w;
        gui_height = saved_h;
        // The buffer dies with the fixture, so the global must not keep pointing into it.
        tgt_pixels = nullptr;
        tgt_dirty_on = 0;
        gui_dirty_clear();
        gui_cursor = {};
    }
    uint32_t at(int x, int y) const { return buffer[y * PITCH + x]; }
    // Scans the margin beyond 64 x 40 as well, so writes past the GUI picture turn up in the set.
    std::set<std::pair<int, int>> set_pixels() const {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < ROWS; ++y)
            for (int x = 0; x < PITCH; ++x)
                if (buffer[y * PITCH + x] != BG) out.insert({x, y});
        return out;
    }
    // Keeps the order in which the rectangles were reported, which the tests compare too.
    static std::vector<Rect> reports() {
        std::vector<Rect> out;
        for (int i = 0; i < gui_dirty.dirty_count; ++i)
            out.push_back({gui_dirty.dirty[i].x, gui_dirty.dirty[i].y, gui_dirty.dirty[i].w, gui_dirty.dirty[i].h});
        return out;
    }
    void reset() {
        buffer.assign(PITCH * ROWS, BG);
        gui_dirty_clear();
    }
};

using Pixels = std::set<std::pair<int, int>>;

// The report comes from the end points, not from the pixels written: (0, 0) to (3, 1) reports 4 x
// 2 although its pixels all lie in row 0, the last one at (3, 0).
TEST_F(Target, LinesFloorTheMinorAxisAndReportTheirBox) {
    const struct {
        int x1, y1, x2, y2;
        Pixels pixels;
        Rect report;
    } cases[] = {
        {7, 8, 7, 8, {{7, 8}}, {7, 8, 1, 1}},
        {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {0, 0, 4, 2}},
        {0, 1, 3, 0, {{0, 1}, {1, 0}, {2, 0}, {3, 0}}, {0, 0, 4, 2}},
        {5, 5, 0, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, {0, 0, 6, 6}},
        {0, 0, 5, 5, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, {0, 0, 6, 6}},
        {2, 9, 2, 6, {{2, 6}, {2, 7}, {2, 8}, {2, 9}}, {2, 6, 1, 4}},
    };
    for (const auto& c : cases) {
        reset();
        tgt_line(c.x1, c.y1, c.x2, c.y2, RED);
        EXPECT_EQ(set_pixels(), c.pixels) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
        EXPECT_EQ(reports(), std::vector<Rect>{c.report});
    }
    // The first colour byte, red, ends up in bits 16 to 23, and the fourth byte is 0.
    EXPECT_EQ(at(2, 6), 0x00FF0000u);

    // Beyond the GUI picture nothing is written, but the report is the line's.
    reset();
    tgt_line(0, 10, 100, 0, RED);
    EXPECT_EQ(reports(), (std::vector<Rect>{{0, 0, 101, 11}}));
    for (const auto& [x, y] : set_pixels()) EXPECT_LT(x, GW);
    // One pixel for each column from 0 to 63; columns 64 to 100 are dropped.
    EXPECT_EQ(set_pixels().size(), size_t(GW));
    reset();
    tgt_line(-5, -5, 70, 45, RED);
    for (const auto& [x, y] : set_pixels()) {
        EXPECT_LT(x, GW);
        EXPECT_LT(y, GH);
    }
}

TEST_F(Target, DottedLinesAndOutlines) {
    // Dots count from the left end although the line is given from right to left. Counting from x
    // = 10 would give 10, 7, 4 and 1.
    tgt_line_dotted(10, 0, 0, 0, 3, RED);
    EXPECT_EQ(set_pixels(), (Pixels{{0, 0}, {3, 0}, {6, 0}, {9, 0}}));
    EXPECT_EQ(reports(), (std::vector<Rect>{{0, 0, 11, 1}}));

    reset();
    tgt_rect(4, 5, 1, 1, RED);
    EXPECT_EQ(set_pixels(), (Pixels{{4, 5}}));
    // The four edges report separately, even when they all fall on the same pixel.
    EXPECT_EQ(reports(), std::vector<Rect>(4, Rect{4, 5, 1, 1}));

    reset();
    tgt_rect(2, 3, 5, 4, RED);
    // Edges report in the order top, right, bottom, left, each at full length. The corners are
    // shared, so the pixel count is 2 * 5 + 2 * 4 - 4 = 14.
    EXPECT_EQ(reports(), (std::vector<Rect>{{2, 3, 5, 1}, {6, 3, 1, 4}, {2, 6, 5, 1}, {2, 3, 1, 4}}));
    EXPECT_EQ(set_pixels().size(), 14u);

    reset();
    tgt_rect_dotted(0, 0, 7, 7, 3, RED);  // each edge from its left or upper end
    EXPECT_EQ(set_pixels(), (Pixels{{0, 0}, {3, 0}, {6, 0}, {6, 3}, {6, 6}, {0, 6}, {3, 6}, {0, 3}}));

    reset();
    tgt_dirty_on = 0;
    tgt_rect(2, 3, 5, 4, RED);
    EXPECT_TRUE(reports().empty());
}

TEST_F(Target, BoxesEndBeforeTheLastColumnAndRow) {
    // A box that reaches the GUI width is dropped whole rather than cut, and reports nothing.
    tgt_box(GW - 10, 0, 10, 5, RED);  // x + w = gui_width
    EXPECT_TRUE(set_pixels().empty());
    EXPECT_TRUE(reports().empty());
    tgt_box(GW - 10, 0, 9, 5, RED);
    EXPECT_EQ(set_pixels().size(), 45u);
    EXPECT_EQ(reports(), (std::vector<Rect>{{GW - 10, 0, 9, 5}}));
    reset();
    // The last of these has y + h = 40, the GUI height, and is dropped just like the two that
    // start at -1.
    for (auto [x, y, w, h] : std::vector<Rect>{{-1, 0, 3, 3}, {0, -1, 3, 3}, {0, GH - 3, 3, 3}})
        tgt_box(x, y, w, h, RED);
    EXPECT_TRUE(set_pixels().empty());
}

// Each pixel holds its own source position, so a wrong offset gives a wrong value: (7, 5) holds 5
// * 16 + 7 = 87 in its low bits.
uint32_t source32(int32_t x, int32_t y) { return 0xFF000000u | uint32_t(y * 16 + x); }
// Over a picture of 16 x 16, each byte value appears exactly once.
uint8_t source8(int32_t x, int32_t y) { return uint8_t(y * 16 + x); }

TEST_F(Target, PicturesClipToTheClipRectangleAndTheSource) {
    Picture pic = make_picture32(8, 6, source32);
    // A width and height of -1 ask for the whole picture.
    tgt_pic(10, 12, -1, -1, &pic, 0, 0);
    EXPECT_EQ(reports(), (std::vector<Rect>{{10, 12, 8, 6}}));
    EXPECT_EQ(at(10, 12), source32(0, 0));
    EXPECT_EQ(at(17, 17), source32(7, 5));

    reset();
    tgt_clip_left = 20;
    // Columns 17 to 19 are cut, so five of the eight remain and reading starts at source column 3.
    tgt_pic(17, 0, -1, -1, &pic, 0, 0);  // three left of the clip edge
    EXPECT_EQ(reports(), (std::vector<Rect>{{20, 0, 5, 6}}));
    EXPECT_EQ(at(20, 0), source32(3, 0));
    EXPECT_EQ(at(19, 0), BG);

    reset();
    tgt_clip_left = 0;
    tgt_clip_right = 12;
    // The smaller limit wins. Target pixel (11, 1) then reads source (6 + 1, 1 + 1).
    tgt_pic(10, 0, 5, 2, &pic, 6, 1);  // the source leaves 2 columns, the clip 3
    EXPECT_EQ(reports(), (std::vector<Rect>{{10, 0, 2, 2}}));
    EXPECT_EQ(at(11, 1), source32(7, 2));

    reset();
    tgt_clip_right = GW - 1;
    // The picture is 8 wide, so a start at column 8 is already past its end.
    for (auto [sx, sy] : std::vector<std::pair<int, int>>{{-1, 0}, {0, -3}, {9, 0}, {8, 0}}) tgt_pic(0, 0, 4, 4, &pic, sx, sy);
    EXPECT_TRUE(set_pixels().empty());  // starts before or past the picture read nothing
    EXPECT_TRUE(reports().empty());
    tgt_pic(0, 0, 4, 4, nullptr, 0, 0);
    EXPECT_TRUE(log_has("NULLPIC", 4));
    free_picture(pic);
}

TEST_F(Target, KeyedGreyTintedAndIndexedPictures) {
    Picture pic = make_picture32(2, 1, [](int32_t x, int32_t) { return x ? 0x00808080u : 0xFF808080u; });
    tgt_pic_key(0, 0, -1, -1, &pic, 0, 0, 0x808080);
    EXPECT_EQ(at(0, 0), BG);           // fourth byte 255 and the key: left out
    EXPECT_EQ(at(1, 0), 0x00808080u);  // the same colour with fourth byte 0: copied
    free_picture(pic);

    Picture grey = make_picture8(16, 16, source8);
    const uint8_t tint[3] = {200, 100, 255};
    reset();
    tgt_pic_grey(0, 0, -1, -1, &grey, 0, 0);
    // Row 2, column 5 holds 2 * 16 + 5 = 37, which goes into all three channels.
    EXPECT_EQ(at(5, 2), 37u * 0x010101u);
    reset();
    tgt_pic_grey_tint(0, 0, -1, -1, &grey, 0, 0, tint);
    EXPECT_EQ(at(15, 15), 0x00C864FFu);
    // Each tint channel t becomes v * t / 255, rounded down: the grey value 128 gives 100, 50 and
    // 128.
    EXPECT_EQ(at(0, 8), uint32_t(128 * 200 / 255) << 16 | uint32_t(128 * 100 / 255) << 8 | 128u);
    reset();
    // Value 7 is left out, value 9 takes the given colour, and the other values are copied as
    // grey.
    tgt_pic_indexed(0, 0, -1, -1, &grey, 0, 0, 7, 9, RED);
    EXPECT_EQ(at(7, 0), BG);
    EXPECT_EQ(at(9, 0), 0x00FF0000u);
    EXPECT_EQ(at(10, 0), 0x000A0A0Au);
    reset();
    tgt_pic_indexed(0, 0, -1, -1, &grey, 0, 0, 9, 9, RED);  // the key wins
    EXPECT_EQ(at(9, 0), BG);
    reset();
    tgt_pic_grey_key(0, 0, -1, -1, &grey, 0, 0, 0);
    EXPECT_EQ(at(0, 0), BG);
    EXPECT_EQ(at(1, 0), 0x00010101u);

    reset();
    gui_cell_x = 1;
    gui_cell_y = 2;
    // Positions are cells of 8 x 8 pixels, added to the GUI cell offset: (1 + 1) * 8 = 16 across
    // and (2 + 0) * 8 = 16 down.
    tgt_pic_any(1, 0, &grey);
    EXPECT_EQ(reports(), (std::vector<Rect>{{16, 16, 16, 16}}));
    reset();
    grey.kind = 0;
    tgt_pic_any(0, 0, &grey);
    EXPECT_TRUE(set_pixels().empty());
    grey.kind = PICTURE_GREY;
    free_picture(grey);

    // Releasing an empty picture is allowed. Releasing one with pixels clears the pointer but
    // leaves the width as it was.
    Picture released;
    pic_release(released);
    EXPECT_EQ(released.pixels, nullptr);
    released.pixels = static_cast<uint8_t*>(std::malloc(16));
    released.width = 4;
    pic_release(released);
    EXPECT_EQ(released.pixels, nullptr);
    EXPECT_EQ(released.width, 4);
}

// Collects the cells that the cursor code asks to have redrawn. It lives outside the fixture, so
// the test clears it before each stretch it counts.
std::vector<std::pair<int, int>> marked;
void mark(int32_t cx, int32_t cy) { marked.push_back({cx, cy}); }

// One GUI render: the text grid's redraw sits between the two halves.
void render(int32_t clock) {
    time_now = clock;
    gui_cursor_blink_before(mark);
    gui_cursor_blink_after(mark);
}

TEST_F(Target, CursorBlinksInTheFirstHalfOfEvery500Ms) {
    gui_cell_x = 2;
    gui_cursor_set_pos(1, 3);
    EXPECT_EQ(gui_cursor.x, 3);
    EXPECT_EQ(gui_cursor.y, 3);
    // Previous and current cell agree, so the first render sees no move.
    gui_cursor.prev_x = 3, gui_cursor.prev_y = 3;
    gui_cursor_show();
    marked.clear();
    render(1000);
    EXPECT_EQ(gui_cursor.state, 1);
    // Cell (3, 3) covers pixels 24 to 31 in both directions. The underline inverts its bottom row
    // except for the first and last column, while the report spans all eight.
    for (int x = 24; x < 32; ++x) EXPECT_EQ(at(x, 31), x == 24 || x == 31 ? BG : BG ^ 0x00FFFFFFu) << x;
    EXPECT_EQ(reports(), (std::vector<Rect>{{24, 31, 8, 1}}));
    EXPECT_TRUE(marked.empty());

    render(1250);  // phase 250: nothing changes
    EXPECT_EQ(gui_cursor.state, 1);
    EXPECT_TRUE(marked.empty());
    EXPECT_EQ(reports().size(), 1u);

    render(1260);  // the second half: the cell is redrawn
    EXPECT_EQ(gui_cursor.state, 0);
    EXPECT_EQ(marked, (std::vector<std::pair<int, int>>{{3, 3}}));

    // A move while the underline shows takes it away at once; it comes back in the next shown half.
    render(1500);
    EXPECT_EQ(gui_cursor.state, 1);
    marked.clear();
    // The cursor goes from cell 3 to cell 2 + 2 = 4, yet the redraw must ask for the old cell,
    // where the underline still stands.
    gui_cursor_set_pos(2, 3);
    render(1510);
    EXPECT_EQ(marked, (std::vector<std::pair<int, int>>{{3, 3}}));
    EXPECT_EQ(gui_cursor.state, 1);
    render(1760);
    EXPECT_EQ(gui_cursor.state, 0);
    render(2000);
    EXPECT_EQ(gui_cursor.state, 1);
    // Cell 4 starts at pixel 32, and 33 is the first column its underline inverts.
    EXPECT_EQ(at(33, 31), BG ^ 0x00FFFFFFu);

    // Hiding: from state 1 the cell is redrawn on every render; from state 0 nothing.
    gui_cursor_hide();
    EXPECT_EQ(gui_cursor.state, 2);
    marked.clear();
    render(2100);
    render(2110);
    EXPECT_EQ(marked.size(), 2u);
    // No render has drawn the underline since the last hide, so this one goes straight to state 0.
    gui_cursor_show();
    gui_cursor_hide();
    EXPECT_EQ(gui_cursor.state, 0);

    // A cell outside the GUI picture is never written.
    gui_cursor_set_pos(100, 100);
    gui_cursor_show();
    // Inverted pixels from earlier renders are still in the buffer. Time 3000 falls in a shown
    // half, so only the cell's position keeps the underline from being drawn.
    reset();
    render(3000);
    EXPECT_TRUE(set_pixels().empty());
}

TEST_F(Target, PatternsTileFromTheTargetsOrigin) {
    // Patterns sit side by side in a strip, 16 pixels wide each, so pattern 3 starts at column 48.
    // The + 1 keeps its pixels from being 0, a value that is not drawn.
    std::vector<uint32_t> tiles(512 * 16, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) tiles[y * 512 + 16 * 3 + x] = uint32_t(0x100 * y + x + 1);  // pattern 3
    tgt_patterns.kind = PICTURE_COLOR;
    tgt_patterns.width = 512;
    tgt_patterns.height = 16;
    tgt_patterns.pixels = reinterpret_cast<uint8_t*>(tiles.data());

    tgt_pattern_fill(16, 16, 20, 3, 3);
    tgt_pattern_fill(0, 0, 2, 2, 3);
    EXPECT_EQ(at(16, 16), at(0, 0));
    EXPECT_EQ(at(16, 16), 1u);
    EXPECT_EQ(at(35, 18), uint32_t(0x200 + 3 + 1));  // column 35 mod 16, row 18 mod 16
    EXPECT_EQ(reports(), (std::vector<Rect>{{16, 16, 20, 3}, {0, 0, 2, 2}}));

    reset();
    tgt_pattern_fill(0, 0, 8, 8, 4);  // all zero: nothing drawn, still reported
    EXPECT_TRUE(set_pixels().empty());
    EXPECT_EQ(reports(), (std::vector<Rect>{{0, 0, 8, 8}}));

    reset();
    tgt_pattern_border(8, 8, 12, 10, 3);
    // The border is 4 pixels thick, leaving columns 12 to 15 of rows 12 and 13 inside. Pixel (12,
    // 11) is in the last row of the top strip.
    EXPECT_EQ(reports(), (std::vector<Rect>{{8, 8, 12, 4}, {8, 14, 12, 4}, {8, 8, 4, 10}, {16, 8, 4, 10}}));
    EXPECT_EQ(at(13, 13), BG);  // the inside stays
    EXPECT_NE(at(12, 12 - 1), BG);

    reset();
    tgt_pattern_fill(-5, -5, 100, 100, 3);  // kept to the GUI picture
    for (const auto& [x, y] : set_pixels()) {
        EXPECT_LT(x, GW);
        EXPECT_LT(y, GH);
    }
    EXPECT_EQ(at(0, 0), uint32_t(0x100 * 0 + 0 + 1));
    // The global still points into the local tiles, so it is emptied before they go away.
    tgt_patterns = Picture{};
}

TEST(PicCross, MiddleColumnAndRow) {
    // 33 has its middle at 16. For 4, n / 2 picks column and row 2, the later of the two central
    // ones.
    for (int n : {33, 4}) {
        std::vector<uint8_t> px(n * n, 0);
        Picture p;
        p.kind = PICTURE_GREY;
        p.width = p.height = n;
        p.pixels = px.data();
        pic_draw_cross(p, n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) EXPECT_EQ(px[y * n + x], x == n / 2 || y == n / 2 ? 128 : 0) << n;
        pic_draw_cross(p, n + 1);  // larger than the picture: untouched
    }
}

}  // namespace
