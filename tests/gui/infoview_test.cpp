// The info view: the log page's scrolling (past the end prints nothing, the newest line at
// y 28, Ctrl moves five lines, never below 0), the wheel elsewhere, "RECORD DISABLED" and its
// redraws, the MIDI page's right-aligned values, and the histogram tables.
#include "gui/panels/infoview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/midi/midi_input.h"
#include "core/engine.h"
#include "core/input.h"
#include "core/log.h"
#include "data/picture.h"
#include "gfx/fonts/fonts.h"
#include "gfx/picture.h"
#include "guikit/core/window.h"
#include "tests/guikit/core/test_screen.h"

namespace {

// The view's state lives in globals (window, scroll, text picture, log, MIDI monitor), so a test
// that left any of it set would change the next one. SetUp builds the window only after the
// screen, log and MIDI state are fresh, and TearDown clears the same things again.
class InfoView : public ::testing::Test {
protected:
    void SetUp() override {
        gui_test_screen(1408, 768, target_);
        log_reset_for_test();
        midi_in_reset_for_test();
        engine_options.norecord = 0;
        infoview_build();
    }
    void TearDown() override {
        gui_window_free_for_test(&infoview_window);
        gui_windows_reset_for_test();
        infoview_reset_for_test();
        log_reset_for_test();
        midi_in_reset_for_test();
        engine_options.norecord = 0;
        input_event.lctrl = 0;
        gui_mouse_wheel = 0;
    }
    // The page's picture after one content pass.
    static void draw_page(int32_t page) {
        // Calls the content function directly, so the picture is drawn at once without waiting for
        // a window refresh.
        infoview_select_page(page);
        infoview_content(0, 0, nullptr);
    }
    // True when `text` printed alone at (x, y) in `font` gives the same pixels in its box.
    static bool shows(int32_t x, int32_t y, uint8_t font, const char* text) {
        // Draws the text into a fresh picture of the page's size and compares only the text's own
        // box, so other lines on the page don't matter.
        Picture alone;
        pic_alloc8(alone, 152, 35);
        font_print_pic(alone, 200, x, y, font, "%s", text);
        int32_t w = 0, h = 0;
        font_measure(&w, &h, font, "%s", text);
        bool same = true;
        // Six rows are compared because log lines sit seven rows apart. The column just past the
        // measured width counts too, so a longer text that merely starts with this one can fail.
        for (int32_t j = y; j < y + 6 && j < 35; ++j)
            for (int32_t i = std::max(x, 0); i < x + w + 1 && i < 152; ++i)
                same = same && alone.pixels[j * 152 + i] == infoview_text_picture.pixels[j * 152 + i];
        free_picture(alone);
        return same;
    }
    static bool blank() {
        for (int32_t i = 0; i < 152 * 35; ++i)
            if (infoview_text_picture.pixels[i]) return false;
        return true;
    }
    static void wheel(int32_t steps, bool ctrl) {
        input_event.lctrl = ctrl;
        gui_mouse_wheel = steps;
        infoview_watch(4);
        // Cleared again so that one call stands for one wheel event and the next case starts
        // without a wheel step or Ctrl.
        gui_mouse_wheel = 0;
        input_event.lctrl = 0;
    }
    std::vector<uint32_t> target_;
};

TEST_F(InfoView, LogPageScrollsFromTheNewestLine) {
    for (const char* line : {"first", "second", "third"}) log_line(line);
    infoview_select_page(3);
    // Only three lines exist, so an offset of 5 leaves none to print. The offset has to survive
    // draw_page selecting the same page again.
    infoview_scroll = 5;
    draw_page(3);
    EXPECT_TRUE(blank());
    infoview_scroll = 0;
    draw_page(3);
    EXPECT_TRUE(shows(0, 28, 0, "third"));
    EXPECT_TRUE(shows(0, 21, 0, "second"));
    EXPECT_TRUE(shows(0, 14, 0, "first"));
    // One step back drops the newest line off the bottom, and "second" moves from y 21 to y 28.
    infoview_scroll = 1;
    draw_page(3);
    EXPECT_TRUE(shows(0, 28, 0, "second"));
}

TEST_F(InfoView, WheelScrollsTheLogPageOnlyAndNeverBelowZero) {
    // With Ctrl, 2 steps give 2 * 5 = 10, and -1 step would give -5 but stays at 0. The last case
    // scrolls on page 2, where the offset must not move.
    const struct {
        int32_t page, steps;
        bool ctrl;
        int32_t scroll;
    } cases[] = {{3, 1, false, 1}, {3, 2, true, 10}, {3, -1, true, 0}, {3, -3, false, 0}, {2, 4, false, 0}};
    for (const auto& c : cases) {
        infoview_scroll = 0;
        infoview_select_page(c.page);
        wheel(c.steps, c.ctrl);
        EXPECT_EQ(infoview_scroll, c.scroll) << c.page << " " << c.steps << (c.ctrl ? " ctrl" : "");
    }
}

TEST_F(InfoView, DisabledRecordingIsSaidAndRedrawnEveryRefresh) {
    engine_options.norecord = 1;
    draw_page(2);
    EXPECT_TRUE(shows(40, 20, 0, "RECORD DISABLED"));
    // The countdown must be above 0 after each of several passes, not just the first, so the
    // notice keeps being drawn.
    for (int i = 0; i < 3; ++i) {
        infoview_watch(2);
        EXPECT_GT(infoview_content_countdown(), 0) << i;
    }
}

TEST_F(InfoView, MidiValuesAreRightAlignedAtEighteen) {
    draw_page(4);
    EXPECT_TRUE(shows(40, 14, 0, "NO MIDI PRESENT"));
    midi_in_open = 1;
    midi_in_active = 1;
    // TearDown does not restore this option, so the test puts it back itself.
    const uint8_t interactive = engine_options.interactive_mode;
    engine_options.interactive_mode = 1;
    // A packed MIDI message: status in the low byte, controller number in the next, value in the
    // third. This is a control change for controller 7 with value 127, or 0x7F07B0.
    midi_in_callback(0, 0xB0 | (7 << 8) | (127u << 16));
    midi_in_callback(0, 0xB0 | (8 << 8) | (5u << 16));
    engine_options.interactive_mode = interactive;
    draw_page(4);
    MidiMonitor m;
    midi_monitor_copy(&m);
    // The newest message is the last monitor line, so controller 8's value follows controller 7's.
    ASSERT_STREQ(m.values[MIDI_MONITOR_LINES - 1], "5");
    ASSERT_STREQ(m.values[MIDI_MONITOR_LINES - 2], "127");
    // The value ends at column 18 and a digit takes 6 pixels, so "5" starts at 18 - 6 = 12 and
    // "127" at 18 - 18 = 0.
    EXPECT_TRUE(shows(12, 28, 1, "5"));
    EXPECT_TRUE(shows(0, 21, 1, "127"));
    EXPECT_TRUE(shows(24, 28, 0, m.names[MIDI_MONITOR_LINES - 1]));
}

TEST_F(InfoView, HistogramTables) {
    // The expected columns agree with i * 255 / 147 rounded down: bin 2 gives 3.47, so 3, and bin
    // 146 gives 253.27, so 253. The last bin reaches column 255 exactly.
    EXPECT_EQ(infoview_bin_columns[0], 0);
    EXPECT_EQ(infoview_bin_columns[1], 1);
    EXPECT_EQ(infoview_bin_columns[2], 3);
    EXPECT_EQ(infoview_bin_columns[3], 5);
    EXPECT_EQ(infoview_bin_columns[146], 253);
    EXPECT_EQ(infoview_bin_columns[147], 255);
    // The table holds 34 heights for each of 34 rows, with row 0 at the top and row 33 at the
    // bottom.
    auto ramp = [](int32_t r, int32_t h) { return infoview_level_ramp[r * 34 + h]; };
    for (int32_t r = 0; r < 34; ++r) EXPECT_EQ(ramp(r, 0), 0) << "height 0 draws nothing";
    // A tall bar: full below its top 16 rows, 14, 30, ... 254 fading in, nothing above.
    EXPECT_EQ(ramp(33, 33), 255);
    // The fade grows by 16 a row from 14, so row 15 holds 14 + 15 * 16 = 254.
    EXPECT_EQ(ramp(0, 33), 14);
    EXPECT_EQ(ramp(15, 33), 254);
    EXPECT_EQ(ramp(0, 20), 0);
    // A short bar brightens towards the bottom.
    EXPECT_EQ(ramp(33, 3), 255 * 3 / 4);
    EXPECT_EQ(ramp(30, 3), 0);
}
}  // namespace
