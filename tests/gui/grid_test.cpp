// The text grid: GUI text codes, counting, rectangles, the render of the cells due, the
// shaded cells, the cursor blink and the dirty reports.
#include <cstring>
#include <string>

#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/log.h"
#include "core/timing.h"
#include "gfx/gui_dirty.h"
#include "gfx/target.h"
#include "tests/gui/gui_fixture.h"

namespace {

using Codes = std::vector<int>;

TEST_F(GuiTest, ColourCodesTakeTheFirstTwoCharactersBetweenTheirMarks) {
    struct Case {
        const char* text;
        std::vector<uint8_t> colours;  // of the cells written from column 0
    };
    const Case cases[] = {
        {"A#5#B", {0x00, 0x00}},           // one character: nothing changes
        {"#3c#A", {0x3c}},                 // two characters
        {"#F3#A#0a#B", {0xF3, 0x0A}},      // either case
        {"#3cxyz#A", {0x3c}},              // five characters: the first two count
        {"#3c#A#?F#B", {0x3c, 0xcf}},      // not hex first: the low nibble moves up
        {"#3?#A", {0x30}},                 // not hex second: low nibble 0
        {"#12345678#A", {0x12}},           // eight read, closed
        {"#123456789A", {0x12}},           // eight read, the ninth skipped like a mark
    };
    for (const Case& c : cases) {
        gui_grid_clear_rect(0, 0, gui_grid_cols, 1);
        gui_printf(0, 0, "%s", c.text);
        ASSERT_EQ(row_codes(0).size(), c.colours.size()) << c.text;
        for (size_t i = 0; i < c.colours.size(); ++i) EXPECT_EQ(colour(int32_t(i), 0), c.colours[i]) << c.text << " cell " << i;
    }
}

TEST_F(GuiTest, CharacterCodesAndEscapes) {
    struct Case {
        const char* text;
        Codes codes;
    };
    const Case cases[] = {
        {"~65~B", {'A', 'B'}},
        {"~300~", {44}},                    // low 8 bits
        {"~~a##b^^", {'~', 'a', '#', 'b', '^'}},
        {"a~12", {'a', 1}},                 // left open at the end
        {"~123456789x", {1, 'x'}},          // eight read, the ninth skipped
        {"a^xb^", {'a', 'b'}},              // an unknown caret code and a caret at the end
    };
    for (const Case& c : cases) {
        gui_grid_clear_rect(0, 0, gui_grid_cols, 1);
        gui_printf(0, 0, "%s", c.text);
        EXPECT_EQ(row_codes(0), c.codes) << c.text;
    }
    // -1 writes the empty-cell marker itself.
    gui_grid_clear_rect(0, 0, gui_grid_cols, 1);
    gui_printf(0, 0, "a~-1~b");
    EXPECT_EQ(ch(0, 0), 'a');
    EXPECT_EQ(ch(1, 0), 0xFF);
    EXPECT_EQ(ch(2, 0), 'b');
}

TEST_F(GuiTest, DigitAndUpperCaseModes) {
    struct Case {
        const char* text;
        Codes codes;
    };
    const Case cases[] = {
        {"^Oab12^o3", {'a', 'b', 1, 2, '3'}},
        {"^A^Oab0z^az", {'A', 'B', 0, 'Z', 'z'}},
        {"^A~97~", {97}},  // a character code is not a letter
    };
    for (const Case& c : cases) {
        gui_grid_clear_rect(0, 0, gui_grid_cols, 1);
        gui_printf(0, 0, "%s", c.text);
        EXPECT_EQ(row_codes(0), c.codes) << c.text;
    }
}

TEST_F(GuiTest, AttributeCodesSetSeeThroughAndRedrawOnTheCellsTheyCover) {
    gui_redraw_count = 2;
    gui_printf(0, 0, "a^0b^1^+c^-d");
    EXPECT_EQ(attr(0, 0), 0);
    EXPECT_EQ(attr(1, 0), GUI_ATTR_SEE_THROUGH);
    EXPECT_EQ(attr(2, 0), 2);
    EXPECT_EQ(attr(3, 0), 0);
    // A shaded cell printed again without see-through keeps its blend bit, loses bit 7.
    gui_grid_shade_rect(0, 0, 1, 1);
    EXPECT_EQ(attr(0, 0), 0xC2);
    gui_printf(0, 0, "e");
    EXPECT_EQ(attr(0, 0), GUI_ATTR_BLEND | 2);
    gui_grid_fill_rect(0, 0, 1, 1, 'f', 0);
    EXPECT_EQ(attr(0, 0), 0);
}

TEST_F(GuiTest, TextLengthCountsCellsWithoutCaretCodes) {
    struct Case {
        const char* text;
        int32_t length;
    };
    const Case cases[] = {
        {"#0a#AB~65~", 3}, {"^AAB", 4}, {"##~~", 2}, {"~12", 1}, {"", 0}, {"a^^", 3},
    };
    for (const Case& c : cases) EXPECT_EQ(gui_text_length(c.text), c.length) << c.text;
    gui_printf(0, 0, "^AAB");
    EXPECT_EQ(row_codes(0), (Codes{'A', 'B'}));  // printing writes 2 of the 4
}

TEST_F(GuiTest, UpperDigitsKeepsTheDigitsOfCharacterCodes) {
    char text[] = "a10~65~b";
    gui_text_upper_digits(text);
    EXPECT_EQ(std::string(text), std::string("A\x01\x0a~65~B"));
}

TEST_F(GuiTest, NothingIsWrittenOutsideTheGrid) {
    const int32_t last = gui_grid_cols - 1;
    gui_printf(last, 0, "XYZ");
    EXPECT_EQ(ch(last, 0), 'X');
    EXPECT_EQ(ch(last - 1, 0), 0xFF);
    EXPECT_EQ(ch(0, 1), 0xFF);  // nothing wraps onto the next row
    gui_printf(0, gui_grid_rows, "A");
    gui_printf(0, -1, "A");
    for (int32_t i = 0; i < gui_grid_cells; ++i) {
        if (i == last) continue;
        EXPECT_EQ(gui_grid_chars[i], 0xFF) << i;
    }
    // Left of column 0 those cells are lost, the rest lands where it belongs.
    gui_printf(-2, 2, "#0a#ABC");
    EXPECT_EQ(ch(0, 2), 'C');
    EXPECT_EQ(colour(0, 2), 0x0a);
    EXPECT_EQ(ch(1, 2), 0xFF);
    EXPECT_EQ(ch(last, 1), 0xFF);
    // Rectangles are clipped to the grid.
    gui_grid_fill_rect(-3, gui_grid_rows - 1, 5, 4, 'Q', 0x11);
    EXPECT_EQ(ch(0, gui_grid_rows - 1), 'Q');
    EXPECT_EQ(ch(1, gui_grid_rows - 1), 'Q');
    EXPECT_EQ(ch(2, gui_grid_rows - 1), 0xFF);
}

TEST_F(GuiTest, AChangeIsDrawnInExactlyTwoRenders) {
    gui_redraw_count = 2;
    gui_printf(1, 1, "#07#X");  // black glyph on white: every pixel of the cell set
    for (int pass = 0; pass < 4; ++pass) {
        px(8, 8) = 0xABCDEF;
        render();
        const bool drawn = px(8, 8) != 0xABCDEF;
        EXPECT_EQ(drawn, pass < 2) << "render " << pass;
    }
    // A count of 0 draws nothing, ever.
    gui_redraw_count = 0;
    gui_printf(2, 1, "X");
    px(16, 8) = 0xABCDEF;
    render();
    render();
    EXPECT_EQ(px(16, 8), 0xABCDEFu);
}

TEST_F(GuiTest, FillClearAndInvalidateDecideWhatTheNextRenderDraws) {
    gui_redraw_count = 2;
    gui_printf(0, 0, "#70#aaaa");
    render();
    render();
    auto drawn_cells = [&](int32_t n) {
        for (int32_t x = 0; x < n; ++x) px(8 * x, 0) = 0xABCDEF;
        render();
        std::vector<bool> drawn;
        for (int32_t x = 0; x < n; ++x) drawn.push_back(px(8 * x, 0) != 0xABCDEF);
        return drawn;
    };
    gui_grid_fill_rect(0, 0, 2, 1, 'a', 0x70);  // the same content: still drawn
    EXPECT_EQ(drawn_cells(4), (std::vector<bool>{true, true, false, false}));
    render();
    gui_grid_clear_rect(1, 0, 2, 1);  // nothing drawn where no count is pending
    EXPECT_EQ(drawn_cells(4), (std::vector<bool>{false, false, false, false}));
    gui_printf(0, 0, "#ff#b");
    render();
    render();
    gui_grid_invalidate(0, 0, 4, 1);  // every cell but the one of colour 0xFF
    EXPECT_EQ(drawn_cells(4), (std::vector<bool>{false, true, true, true}));
}

TEST_F(GuiTest, ShadedWhiteOverBlackGives191) {
    std::vector<uint32_t> output(size_t(screen_width) * size_t(screen_height), 0);
    uint32_t* const saved = frame_output;
    frame_output = output.data();
    gui_redraw_count = 2;
    gui_grid_fill_rect(1, 1, 1, 1, 'b', 0x70);  // blank glyph, white background
    gui_grid_shade_rect(1, 1, 1, 1);
    render();
    EXPECT_EQ(px(8, 8), 0xBFBFBFu);
    EXPECT_EQ(px(15, 15), 0xBFBFBFu);
    // The output frame shows through by a quarter.
    output[size_t(9) * size_t(screen_width) + 9] = 0x404040;
    gui_grid_shade_rect(1, 1, 1, 1);
    render();
    EXPECT_EQ(px(9, 9), 0xCFCFCFu);
    frame_output = saved;
}

TEST_F(GuiTest, CursorBlinksInHalvesOf250Milliseconds) {
    gui_redraw_count = 2;
    gui_grid_fill_rect(2, 1, 1, 1, 'b', 0x00);
    render();
    render();
    gui_cell_x = gui_cell_y = 0;
    gui_cursor_set_pos(2, 1);
    gui_cursor_show();
    const uint32_t black = gui_bg_colours[0];
    struct Step {
        int32_t time;
        uint32_t underline;  // pixel 1 of the cell's bottom row after the render
        int32_t state;
    };
    const Step steps[] = {
        {250, black, 0},             // exactly 250: neither drawn nor erased
        {100, black ^ 0xFFFFFF, 1},  // first half: drawn
        {400, black ^ 0xFFFFFF, 0},  // second half: the cell is marked, erased at the next render
        {450, black, 0},
    };
    for (const Step& s : steps) {
        time_now = s.time;
        render();
        EXPECT_EQ(px(17, 15), s.underline) << s.time;
        EXPECT_EQ(gui_cursor.state, s.state) << s.time;
    }
}

TEST_F(GuiTest, OutlinedGlyphPicturesSurroundTheGlyph) {
    const Picture& dot = gui_glyph_pics[GLYPH_DOT];
    ASSERT_EQ(dot.width, 10);
    ASSERT_EQ(dot.height, 10);
    auto at = [&](int x, int y) { return int(dot.pixels[y * 10 + x]); };
    EXPECT_EQ(at(1, 1), 255);
    // Above, left, above-left, right, below, below-right; not above-right or below-left.
    EXPECT_EQ(at(1, 0), 1);
    EXPECT_EQ(at(0, 1), 1);
    EXPECT_EQ(at(0, 0), 1);
    EXPECT_EQ(at(2, 1), 1);
    EXPECT_EQ(at(1, 2), 1);
    EXPECT_EQ(at(2, 2), 1);
    EXPECT_EQ(at(2, 0), 0);
    EXPECT_EQ(at(0, 2), 0);
    int set = 0;
    for (int i = 0; i < 100; ++i) set += dot.pixels[i] != 0;
    EXPECT_EQ(set, 7);
}

TEST_F(GuiTest, WithoutFontOrPatternsGlyphsStayBlankAndFillsEmptyLoggedOnce) {
    gui_core_reset_for_test();  // no test font: the file is looked for and not found
    log_reset_for_test();
    start(64, 32);
    start(64, 32);
    size_t font_lines = 0, pattern_lines = 0;
    for (const std::string& line : log_recent_text(64)) {
        font_lines += line.find("GUI font missing") != std::string::npos;
        pattern_lines += line.find("GUI patterns unusable") != std::string::npos;
    }
    EXPECT_EQ(font_lines, 1u);
    EXPECT_EQ(pattern_lines, 1u);
    gui_redraw_count = 2;
    gui_printf(0, 0, "#17#X");
    render();
    EXPECT_EQ(px(3, 3), gui_bg_colours[1]);  // the glyph is blank: the background shows
    tgt_pattern_fill(8, 8, 16, 16, 3);
    EXPECT_EQ(px(10, 10), 0x123456u);
}

// The window side of the windowed GUI: after each render only the dirty rectangles are
// copied, as the shell does. Every change must arrive.
TEST_F(GuiTest, TwentyThousandCellChangesOverAHundredPassesAllReachTheWindow) {
    start(1280, 720);
    gui_redraw_count = 2;
    tgt_dirty_on = 1;
    std::vector<uint32_t> window = picture;
    auto copy_dirty = [&] {
        for (int32_t i = 0; i < gui_dirty.dirty_count; ++i) {
            const GuiDirtyRect& r = gui_dirty.dirty[i];
            for (int32_t y = r.y; y < r.y + r.h; ++y)
                std::memcpy(&window[size_t(y) * 1280 + size_t(r.x)], &picture[size_t(y) * 1280 + size_t(r.x)],
                            size_t(r.w) * 4);
        }
        gui_dirty_clear();
    };
    uint32_t seed = 12345;
    auto next = [&] { return (seed = seed * 214013u + 2531011u) >> 16 & 0x7fff; };
    for (int pass = 0; pass < 100; ++pass) {
        for (int change = 0; change < 200; ++change) {
            const int32_t x = int32_t(next() % uint32_t(gui_grid_cols)), y = int32_t(next() % uint32_t(gui_grid_rows));
            gui_printf(x, y, "#%02x#%c", unsigned(next() & 0xFF), next() & 1 ? 'X' : 'b');
        }
        render();
        copy_dirty();
    }
    render();
    copy_dirty();
    EXPECT_EQ(window, picture);
}

}  // namespace
