// The script source's code editor: editing keys, Ctrl moves, text to grid and back, the
// keyboard hook and its scan-code rule, and what the display draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/hooks.h"
#include "core/input.h"
#include "core/timing.h"
#include "gfx/fonts/fonts.h"
#include "gfx/frame_ops.h"
#include "mixer/mixer.h"
#include "sources/jscode/jscode_editor.h"

namespace {

// Drives the code editor of the script source through its global state: most tests set text,
// cursor, mode or clock for a slot, call one editor function, then read the grid back as text,
// look at single cells or compare pixels. Picture tests draw the same thing twice, once through
// the editor and once from simpler font and box calls, and require equal frames. The editors, key
// hook, prompt text, selected row and font colour are globals shared by all tests, so the fixture
// resets them before each one. The frame size matters too, as some expected positions depend on
// clipping at its edge.
constexpr int W = 1280, H = 720;
// Not black, so that an XOR of the cursor box differs from painting it: 0x203040 ^ 0xA0FFA0 gives
// 0x80CFE0.
constexpr uint32_t BACK = 0x00203040;

class JscodeEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        core_reset_for_test();
        screen_width = W;
        screen_height = H;
        std::memset(jscode_editors, 0, sizeof jscode_editors);
        key_text_hook = nullptr;
        key_text_hook_slot = -1;
        prompt_text[0] = 0;
        selected_row = 0;
        font_colour = 0xFFFFFF;
    }
    // The hook and prompt are globals that outlive the fixture; a hook left in place would still
    // receive keys in whichever test runs next.
    void TearDown() override {
        key_text_hook = nullptr;
        key_text_hook_slot = -1;
        prompt_text[0] = 0;
        core_reset_for_test();
    }
    static JscodeEditor& ed(int slot = 0) { return jscode_editors[slot]; }
    // Cells are stored column by column with 30 rows to a column, though only the first 25 rows
    // hold text: column 1, row 2 is index 32.
    static uint8_t at(int col, int row, int slot = 0) { return ed(slot).cells[col * 30 + row]; }
    static void type(const std::string& s, int slot = 0) {
        // Where char is signed, the cast keeps bytes above 127 from turning into negative key
        // codes.
        for (char c : s) jscode_editor_key(slot, static_cast<uint8_t>(c));
    }
    static void cursor(int col, int row, int slot = 0) {
        ed(slot).cursor_col = col;
        ed(slot).cursor_row = row;
    }
    static std::string text(int slot = 0) {
        char out[JSCODE_EDITOR_TEXT_MAX];
        const size_t n = jscode_editor_get_text(slot, out, sizeof out);
        // Also proves that the text is terminated and has no zero byte inside: empty cells must
        // come out as blanks or be trimmed.
        EXPECT_EQ(std::strlen(out), n);
        return std::string(out, n);
    }
    // Row r of the written text.
    static std::string row(int r, int slot = 0) {
        const std::string t = text(slot);
        size_t from = 0;
        // Works for r from 0 to 25. Past the last line feed find returns npos, and npos + 1 is 0,
        // so a larger r would start again at row 0.
        for (int i = 0; i < r; ++i) from = t.find('\n', from) + 1;
        return t.substr(from, t.find('\n', from) - from);
    }
    // "r0\nr1\n...": numbered rows so that every move shows.
    static std::string numbered(int rows) {
        std::string s;
        for (int i = 0; i < rows; ++i) s += "r" + std::to_string(i) + "\n";
        return s;
    }
    static std::vector<uint32_t> frame() { return std::vector<uint32_t>(size_t(W) * H, BACK); }
    static uint32_t px(const std::vector<uint32_t>& f, int x, int y) { return f[size_t(y) * W + x]; }
};

// Each case loads a text, runs one action and checks chosen rows and the cursor. Rows not listed
// in a case are not compared.
TEST_F(JscodeEditorTest, EditingKeysFollowTheGridRules) {
    struct Case {
        const char* name;
        std::string loaded;                 // text loaded first
        std::function<void()> act;
        std::vector<std::pair<int, std::string>> rows;  // rows expected afterwards
        int col, row;                       // cursor afterwards
    };
    const std::string full = [] {
        std::string s;
        for (int i = 0; i < 80; ++i) s += char('0' + i % 10);
        return s;
    }();
    const std::vector<Case> cases = {
        {"insert between letters", "",
         [] {
             // Typing leaves the cursor at column 3; two moves left put it at column 1, so X goes
             // in between a and b and the cursor ends at 2.
             type("abc");
             jscode_editor_ctrl_key(0, 'A'), jscode_editor_ctrl_key(0, 'A');
             type("X");
         },
         {{0, "aXbc"}}, 2, 0},
        {"overwrite replaces", "",
         [] {
             jscode_editor_ctrl_key(0, 'I');
             type("abc");
             jscode_editor_ctrl_key(0, 'A'), jscode_editor_ctrl_key(0, 'A');
             type("X");
         },
         {{0, "aXc"}}, 2, 0},
        {"insert into a full row loses column 79", full + "\n",
         [] {
             // The 69 characters from column 10 to 78 move one to the right. The digit in column
             // 79 is dropped instead of spilling into row 1, which stays empty.
             cursor(10, 0);
             type("X");
         },
         {{0, full.substr(0, 10) + "X" + full.substr(10, 69)}, {1, ""}}, 11, 0},
        {"typing at the last cell leaves row 25, the next key lands at 0,0", "",
         [] {
             // Row 25 is a legal resting place for the cursor, one below the text. It is brought
             // back to row 0 only when the next key arrives, before that key is stored.
             cursor(79, 24);
             type("q");
             EXPECT_EQ(ed().cursor_col, 0);
             EXPECT_EQ(ed().cursor_row, 25);
             type("r");
         },
         {{0, "r"}, {24, std::string(79, ' ') + "q"}}, 1, 0},
        {"Enter splits a row and pushes the rows below down", numbered(3) + "hello world\n" + numbered(25).substr(12),
         [] {
             // The loaded text has "hello world" in row 3 in place of r3, since the first 12
             // characters cut from numbered(25) are rows r0 to r3. The split pushes r4 to row 5
             // and r24 off the end.
             cursor(5, 3);
             type("\r");
         },
         {{3, "hello"}, {4, " world"}, {5, "r4"}, {24, "r23"}}, 0, 4},
        {"Enter on row 24 empties the rest of the row", numbered(24) + "abcdefghij\n",
         [] {
             // There is no row below to take "fghij", so it is lost and the cursor returns to
             // column 0 of the same row.
             cursor(5, 24);
             type("\r");
         },
         {{23, "r23"}, {24, "abcde"}}, 0, 24},
        {"Backspace inside a row", "abcdef\n",
         [] {
             cursor(3, 0);
             type("\b");
         },
         {{0, "abdef"}}, 2, 0},
        {"Backspace at column 0 removes the row", numbered(25),
         [] {
             // Row 5 is removed, not joined to row 4: r5 disappears, the rows below move up and
             // row 24 becomes empty. The cursor goes to column 79 of row 4, not to the end of its
             // text.
             cursor(0, 5);
             type("\b");
         },
         {{4, "r4"}, {5, "r6"}, {23, "r24"}, {24, ""}}, 79, 4},
        {"Backspace at the first cell changes nothing", "abc\n",
         [] {
             cursor(0, 0);
             type("\b");
         },
         {{0, "abc"}}, 0, 0},
        {"Esc changes nothing", "abc\n",
         [] {
             cursor(1, 0);
             type("\x1b");
         },
         {{0, "abc"}}, 1, 0},
        {"Ctrl+Y on row 24 empties it only", numbered(25),
         [] {
             cursor(3, 24);
             jscode_editor_ctrl_key(0, 'Y');
         },
         {{0, "r0"}, {23, "r23"}, {24, ""}}, 3, 24},
        {"Ctrl+Y on row 0 moves every row up", numbered(25),
         [] {
             cursor(3, 0);
             jscode_editor_ctrl_key(0, 'Y');
         },
         {{0, "r1"}, {23, "r24"}, {24, ""}}, 3, 0},
        {"Ctrl+D at column 79 wraps to 0", "",
         [] {
             cursor(79, 7);
             jscode_editor_ctrl_key(0, 'D');
         },
         {}, 0, 7},
        {"Ctrl+A at column 0 wraps to 79", "", [] { jscode_editor_ctrl_key(0, 'A'); }, {}, 79, 0},
        {"Ctrl+W at row 0 wraps to 24", "", [] { jscode_editor_ctrl_key(0, 'W'); }, {}, 0, 24},
        {"Ctrl+S at row 24 wraps to 0", "",
         [] {
             cursor(4, 24);
             jscode_editor_ctrl_key(0, 'S');
         },
         {}, 4, 0},
        {"Ctrl+W from row 25 goes to 24", "",
         [] {
             cursor(0, 25);
             jscode_editor_ctrl_key(0, 'W');
         },
         {}, 0, 24},
        {"Ctrl+D from row 25 brings the row to 0", "",
         [] {
             cursor(0, 25);
             jscode_editor_ctrl_key(0, 'D');
         },
         {}, 1, 0},
        {"right click at (100, 60)", "", [] { jscode_editor_place(0, 100, 60); }, {}, 6, 2},
        {"a right click beyond the grid is reduced by the next key", "",
         [] {
             // A cell is 16 by 28 pixels, so 1279 / 16 = 79 and 719 / 28 = 25. The key first
             // reduces row 25 to 0, stores z in column 79 and then wraps to column 0 of row 1.
             jscode_editor_place(0, 1279, 719);  // column 79, row 25
             type("z");
         },
         {{0, std::string(79, ' ') + "z"}}, 0, 1},
        {"a letter without an editor command leaves the grid", "abc\n",
         [] { EXPECT_FALSE(jscode_editor_ctrl_key(0, 'Q')); }, {{0, "abc"}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loading a text keeps cursor and mode, so without this a case would inherit both from the
        // one before it.
        std::memset(jscode_editors, 0, sizeof jscode_editors);
        jscode_editor_set_text(0, c.loaded);
        c.act();
        for (const auto& [r, expected] : c.rows) EXPECT_EQ(row(r), expected) << "row " << r;
        EXPECT_EQ(ed().cursor_col, c.col);
        EXPECT_EQ(ed().cursor_row, c.row);
        // Rows 25 to 29 exist in storage but never appear in the written text, so a stray write
        // there would show only in this direct look at the cells.
        for (int r = 25; r < 30; ++r)
            for (int col = 0; col < 80; ++col) ASSERT_EQ(at(col, r), 0) << "stored row " << r;
        // The other slots' grids never move.
        for (int s = 1; s < 4; ++s) EXPECT_EQ(text(s), std::string(25, '\n'));
    }
}

TEST_F(JscodeEditorTest, TextLoadsIntoTheGridAndWritesBackAsTwentyFiveLines) {
    const std::string hundred(100, 'h');
    struct Case {
        const char* name;
        std::string loaded, written;
    };
    // Fills up results whose first two rows are spelled out: 2 + 23 gives the 25 line feeds that
    // are written however little text the grid holds.
    const std::string lf23(23, '\n');
    const std::vector<Case> cases = {
        {"empty grid", "", std::string(25, '\n')},
        {"carriage returns come back as blanks", "a\r\nb\r\n", "a \nb \n" + lf23},
        {"a tab is one blank, high bytes stay", "\tx\xc8\n", " x\xc8\n" + std::string(24, '\n')},
        {"a 100-character line wraps", hundred + "\n", std::string(80, 'h') + "\n" + std::string(20, 'h') + "\n" + lf23},
        {"30 lines keep 25", numbered(30), numbered(25)},
        {"blanks count, empty cells trim", "a  \n", "a  \n" + std::string(24, '\n')},
        {"loading ends at a zero byte", std::string("ab\0cd\n", 6), "ab\n" + std::string(24, '\n')},
        {"a line of exactly 80 keeps its line feed to itself", std::string(80, 'w') + "\nnext\n",
         std::string(80, 'w') + "\nnext\n" + lf23},
    };
    // The grid is not cleared between cases, so loading itself must remove the old text: the 25
    // numbered rows must be gone when the next, one-line case is read back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        jscode_editor_set_text(0, c.loaded);
        EXPECT_EQ(text(), c.written);
    }
    // The carriage-return case cell by cell: an invisible 13 after each letter.
    jscode_editor_set_text(0, "a\r\nb\r\n");
    // The written text shows a blank for the 13, so only the cell tells that the carriage return
    // was stored as it came.
    EXPECT_EQ(at(0, 0), 'a');
    EXPECT_EQ(at(1, 0), 13);
    EXPECT_EQ(at(0, 1), 'b');
    EXPECT_EQ(at(1, 1), 13);
    // Loading keeps cursor and mode.
    cursor(7, 9);
    ed().overwrite = 1;
    jscode_editor_set_text(0, "zz");
    EXPECT_EQ(ed().cursor_col, 7);
    EXPECT_EQ(ed().cursor_row, 9);
    EXPECT_EQ(ed().overwrite, 1);
}

TEST_F(JscodeEditorTest, AFullGridWritesBackWholeIntoAScriptTextAndLoadsAgainUnchanged) {
    // The keys run through codes 33 to 126, with no blank or control code among them. As 80 is not
    // a multiple of 94, each row starts with a different character, and a shifted or swapped row
    // would show.
    for (int r = 0; r < 25; ++r) {
        cursor(0, r);
        for (int c = 0; c < 80; ++c) jscode_editor_key(0, 33 + (r * 80 + c) % 94);
    }
    // A script text of 2048 bytes with a guard behind the grid's longest text.
    char script[2048];
    std::memset(script, 0x5A, sizeof script);
    const size_t n = jscode_editor_get_text(0, script, JSCODE_EDITOR_TEXT_MAX);
    // 25 rows of 80 characters and a line feed each: 25 * 81 = 2025, with the terminating zero at
    // index 2025.
    EXPECT_EQ(n, 2025u);
    EXPECT_EQ(script[2025], 0);
    for (size_t i = JSCODE_EDITOR_TEXT_MAX; i < sizeof script; ++i) ASSERT_EQ(script[i], 0x5A);
    const std::string first(script, n);
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 25);
    // Loading it back gives the same grid: no empty row after a full one, nothing lost.
    jscode_editor_set_text(0, script);
    EXPECT_EQ(text(), first);
    // A destination shorter than the text is cut and still terminated.
    char small[10];
    // The return value counts the characters written without the terminator, so 10 bytes hold 9.
    EXPECT_EQ(jscode_editor_get_text(0, small, sizeof small), 9u);
    EXPECT_EQ(std::string(small), first.substr(0, 9));
}

// The selected row must equal the hook's slot, here 2. Values 4 and above stand for other
// selections and match no slot. The scan code must also be below 0x3B.
TEST_F(JscodeEditorTest, TheHookTypesOnlyForTheSelectedSlotAndBelowF1) {
    struct Case {
        const char* name;
        int32_t selected;
        int scan;
        bool typed;
    };
    const Case cases[] = {
        {"selected slot, letter key", 2, 0x19, true},
        {"the last typing scan code", 2, 0x3A, true},
        {"F1", 2, 0x3B, false},
        {"keypad and cursor keys", 2, 0x48, false},
        {"another slot selected", 1, 0x19, false},
        {"slots 0 and 1 together", 4, 0x19, false},
        {"the tool row", 8, 0x19, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(jscode_editors, 0, sizeof jscode_editors);
        selected_row = c.selected;
        // The hook returns 0 whether it types the key or drops it, so the result does not tell
        // which happened; only the grid does.
        EXPECT_EQ(jscode_editor_text_hook('p', c.scan, 2), 0);
        EXPECT_EQ(row(0, 2), c.typed ? "p" : "");
        for (int s : {0, 1, 3}) EXPECT_EQ(text(s), std::string(25, '\n'));
    }
}

// Sends key events through the queue and the keyboard handler instead of calling the hook, which
// shows that the scan code reaches it. Slot 0 can type because the fixture selects row 0.
TEST_F(JscodeEditorTest, KeysThroughTheShellReachTheEditorButF1OnlyThePrompt) {
    mixer_install_hooks();
    engine_options.interactive_mode = 1;
    auto press = [](uint8_t vk, uint8_t scan) {
        // Press and release are handled one at a time. The rows checked below hold single letters,
        // so a release must not type again.
        key_queue_push(KeyEvent{1, scan, 0, vk});
        input_keyboard();
        key_queue_push(KeyEvent{0, scan, 0, vk});
        input_keyboard();
    };
    // F1's virtual key is 0x70, the code of "p": the prompt types it.
    key_text_hook = prompt_text_input;
    press(0x70, 0x3B);
    EXPECT_STREQ(prompt_text, "p");
    // The editor's hook drops it and takes a real letter with its scan code.
    jscode_editor_take_keys(0);
    EXPECT_EQ(key_text_hook_slot, 0);
    press(0x70, 0x3B);
    press('Q', 0x10);
    press(VK_RETURN, 0x1C);
    press('W', 0x11);
    EXPECT_EQ(row(0), "q");
    EXPECT_EQ(row(1), "w");
    EXPECT_STREQ(prompt_text, "p");
}

TEST_F(JscodeEditorTest, ReleasingTheKeysLeavesOtherHoldersTheirHook) {
    jscode_editor_take_keys(1);
    EXPECT_FALSE(jscode_editor_release_keys(0));  // slot 0 closing: slot 1 keeps the keys
    EXPECT_EQ(key_text_hook, &jscode_editor_text_hook);
    EXPECT_TRUE(jscode_editor_release_keys(1));
    EXPECT_EQ(key_text_hook, nullptr);
    // Releasing clears the hook but leaves the slot number behind, so the slot says who holds the
    // keys only while the hook is the editor's.
    EXPECT_EQ(key_text_hook_slot, 1);
    jscode_editor_take_keys(3);
    EXPECT_TRUE(jscode_editor_release_keys(-1));  // any editor's hook, by Ctrl+C
    // An open command prompt keeps its keys whatever closes.
    key_text_hook = prompt_text_input;
    EXPECT_FALSE(jscode_editor_release_keys(-1));
    EXPECT_FALSE(jscode_editor_release_keys(2));
    EXPECT_EQ(key_text_hook, &prompt_text_input);
}

// The text puts A, carriage return, tab, 0xC8 and z in columns 0 to 4 and B in row 2. The three in
// the middle draw nothing yet keep their columns, so z stands 4 * 16 pixels to the right.
TEST_F(JscodeEditorTest, GlyphsAreDoubledFont4InTheColourAndInvisibleCellsDrawNothing) {
    time_now = 250;  // cursor off
    jscode_editor_set_text(0, "A\r\t\xc8z\n\nB");
    std::vector<uint32_t> got = frame(), want = frame();
    jscode_editor_draw(0, got.data(), 32, 56, 0x30FF30, false);
    font_glyph2x(want.data(), 32, 56, 4, 'A', 0x30FF30);
    font_glyph2x(want.data(), 32 + 16 * 4, 56, 4, 'z', 0x30FF30);
    font_glyph2x(want.data(), 32, 56 + 28 * 2, 4, 'B', 0x30FF30);
    EXPECT_EQ(got, want);
}

// The cursor shows in the first 250 ms of each 500: 10249 % 500 = 249 is on, 10250 % 500 = 250 is
// off.
TEST_F(JscodeEditorTest, TheCursorBlinksAndItsBoxFollowsTheMode) {
    struct Case {
        int32_t time;
        int overwrite;
        bool shown;
    };
    const Case cases[] = {{10249, 0, true}, {10250, 0, false}, {10500, 0, true}, {10000, 1, true}, {10499, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        time_now = c.time;
        cursor(3, 2);
        ed().overwrite = c.overwrite;
        std::vector<uint32_t> got = frame(), want = frame();
        jscode_editor_draw(0, got.data(), 10, 20, 0xFFFFFF, false);
        const uint8_t rgb[3] = {0xA0, 0xFF, 0xA0};
        const int x = 10 + 48, y = 20 + 56;
        // In insert mode the box is only the lowest 8 pixel lines of the cell, in overwrite mode
        // all 28.
        if (c.shown) gfx_box_xor(want.data(), x, c.overwrite ? y : y + 20, x + 15, y + 27, rgb);
        EXPECT_EQ(got, want);
        if (c.shown) { EXPECT_EQ(px(got, x, y + 27), BACK ^ 0xA0FFA0); }
    }
    // A cursor left at row 25 by typing stands below the grid, clipped at the frame's edge.
    time_now = 0;
    // Row 25 begins at 25 * 28 = 700 and would end at 727, so only the lines up to 719 are drawn.
    cursor(0, 25);
    ed().overwrite = 1;
    std::vector<uint32_t> got = frame();
    jscode_editor_draw(0, got.data(), 0, 0, 0xFFFFFF, false);
    EXPECT_EQ(px(got, 0, 700), BACK ^ 0xA0FFA0);
    EXPECT_EQ(px(got, 0, 719), BACK ^ 0xA0FFA0);
    EXPECT_EQ(px(got, 0, 699), BACK);
}

TEST_F(JscodeEditorTest, TheOverlayShowsTheEditorLabelsAndTheErrorAsPlainText) {
    time_now = 300;  // cursor off
    jscode_editor_set_text(1, "x=1;\n");
    auto view = [](uint8_t on, uint8_t tfx, const char* error) {
        // The colour bytes 48, 255, 48 are 0x30FF30, the green that the expected frames are drawn
        // with.
        return JscodeOverlayView{on, tfx, {48, 255, 48}, 0, 0, error};
    };
    const uint32_t green = 0x30FF30;
    // Editor on, no error: the glyphs only, no labels, no text.
    {
        std::vector<uint32_t> got = frame(), want = frame();
        jscode_overlay(view(1, 0, ""), got.data(), 1);
        jscode_editor_draw(1, want.data(), 0, 0, green, false);
        EXPECT_EQ(got, want);
    }
    // With an error: labels 2..26 in the font colour in force, the error in red, the percent
    // sign printed as it stands; the font colour is white afterwards.
    {
        font_colour = 0x0000FF;
        std::vector<uint32_t> got = frame(), want = frame();
        jscode_overlay(view(1, 0, "Error 50%d done"), got.data(), 1);
        EXPECT_EQ(font_colour.load(), 0xFFFFFFu);
        // The overlay has just left the font colour white, so it is set again; otherwise the
        // expected labels would be drawn white and not blue.
        font_colour = 0x0000FF;
        jscode_editor_draw(1, want.data(), 0, 0, green, true);
        font_colour = 0xFF0000;
        font_print(want.data(), 0, H - 64, 3, "%s", "Error 50%d done");
        EXPECT_EQ(got, want);
        // The expected frame came from the same editor drawing, so missing labels would go
        // unnoticed in that comparison. Here 26 is printed separately, and at least one of its
        // pixels must be blue in both pictures. Row r carries the label r + 2.
        std::vector<uint32_t> labels = frame();
        font_colour = 0x0000FF;
        font_print(labels.data(), 2, 12 + 28 * 24, 0, "%d", 26);
        bool blue = false;
        for (int y = 12 + 28 * 24; y < 12 + 28 * 24 + 6; ++y)
            for (int x = 2; x < 14; ++x) blue |= px(labels, x, y) == 0x0000FF && px(got, x, y) == 0x0000FF;
        EXPECT_TRUE(blue) << "label 26 beside row 24";
    }
    // Editor closed: the error alone.
    {
        std::vector<uint32_t> got = frame(), want = frame();
        jscode_overlay(view(0, 0, "oops"), got.data(), 1);
        font_colour = 0xFF0000;
        font_print(want.data(), 0, H - 64, 3, "%s", "oops");
        EXPECT_EQ(got, want);
        // Guards against both frames being equal only because neither drew anything.
        EXPECT_NE(got, frame());
    }
    // tfx: the overlay draws nothing, not even the error; the frame run's own call draws.
    {
        // With tfx set, the same view must leave the frame untouched through one function and
        // change it through the other: the flag is obeyed by jscode_overlay, not by
        // jscode_overlay_draw.
        std::vector<uint32_t> got = frame();
        jscode_overlay(view(1, 1, "oops"), got.data(), 1);
        EXPECT_EQ(got, frame());
        jscode_overlay_draw(view(1, 1, "oops"), got.data(), 1);
        EXPECT_NE(got, frame());
    }
}

}  // namespace
