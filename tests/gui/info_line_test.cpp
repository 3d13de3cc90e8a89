// The info line: its key focus text and step, the touch pad's focus text, and the built window
// with the pad off (only the key focus and the fader) answering clicks on the key focus.
#include "gui/panels/info_line.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/generator.h"
#include "core/input.h"
#include "guikit/core/grid.h"
#include "guikit/core/window.h"
#include "tests/guikit/core/test_screen.h"

namespace {

class InfoLine : public ::testing::Test {
protected:
    void SetUp() override {
        gui_test_screen(2048, 768, target_);
        selected_row = 0;
        control_off = 0;
        gui_key_capture = 0;
        midi_touchpad_state.enabled = 0;
        midi_touchpad_state.mode = 0;
        midi_touchpad_state.channel = 0;
    }
    void TearDown() override {
        gui_window_free_for_test(&info_line_window);
        gui_windows_reset_for_test();
        gui_key_capture = 0;
        control_off = 0;
        selected_row = 0;
        gui_mouse_click = gui_mouse_wheel = gui_mouse_left = 0;
    }
    static std::string label() { return info_key_focus_label(0, nullptr); }
    // One step as the click contract sees it: a press, or wheel notches.
    static void step(int32_t wheel) {
        gui_mouse_click = wheel == 0 ? 1 : 0;
        gui_mouse_wheel = wheel;
        info_key_focus_next(0);
        gui_mouse_click = gui_mouse_wheel = 0;
    }
    // Characters of grid row 95 from column x, n of them (empty cells as blanks).
    static std::string row_text(int32_t x, int32_t n) {
        std::string s;
        for (int32_t i = x; i < x + n; ++i) {
            const uint8_t c = gui_grid_chars[95 * gui_grid_cols + i];
            s += c >= 32 && c < 127 ? char(c) : ' ';
        }
        return s;
    }
    std::vector<uint32_t> target_;
};

TEST_F(InfoLine, KeyFocusNamesTheRowUnlessControlIsOffOrTheGuiHoldsTheKeys) {
    const struct {
        int32_t row;
        const char* text;
    } rows[] = {{0, "#80#src1"}, {1, "#90#src2"}, {2, "#A0#src3"}, {3, "#F7#mstr"}, {4, "none"},
                {5, "#10#mix1"}, {6, "#20#mix2"}, {7, "#E7#mix3"}, {8, "#17#tool"}, {9, "none"}};
    for (const auto& r : rows) {
        selected_row = r.row;
        EXPECT_EQ(label(), r.text) << r.row;
    }
    selected_row = 5;
    gui_key_capture = 1;
    EXPECT_EQ(label(), "#B7#IGUI");
    control_off = 1;
    EXPECT_EQ(label(), "#C4#TRIG");
}

TEST_F(InfoLine, StepWalksEveryNamedRowAndWheelsBothWays) {
    const struct {
        int32_t from, wheel, to;
    } cases[] = {
        {5, 0, 6}, {7, 0, 0}, {2, 0, 3}, {3, 0, 8}, {8, 0, 5},  // clicks
        {5, -1, 8}, {0, 2, 2}, {8, 9, 5}, {1, -10, 7},           // wheels, wrapped
        {4, 0, 4}, {9, 1, 9},                                     // rows outside the walk stay
    };
    for (const auto& c : cases) {
        selected_row = c.from;
        step(c.wheel);
        EXPECT_EQ(selected_row, c.to) << c.from << " by " << c.wheel;
    }
    std::set<int32_t> seen;
    selected_row = 5;
    for (int i = 0; i < 8; ++i, step(0)) seen.insert(selected_row);
    EXPECT_EQ(seen, (std::set<int32_t>{0, 1, 2, 3, 5, 6, 7, 8}));
    EXPECT_EQ(selected_row, 5);

    // No press and no wheel, control off, or keys held by the GUI: nothing moves.
    selected_row = 5;
    info_key_focus_next(0);
    control_off = 1;
    step(0);
    control_off = 0;
    gui_key_capture = 1;
    step(1);
    EXPECT_EQ(selected_row, 5);
}

TEST_F(InfoLine, PadFocusFollowsTheModeAndTheParameterTarget) {
    EXPECT_STREQ(info_pad_focus_label(0, nullptr), "");
    midi_touchpad_state.enabled = 1;
    const struct {
        uint8_t mode;
        int32_t channel;
        const char* text;
    } cases[] = {{0, 0, "       "},
                 {1, 0, "#10#mx1#00#-#20#mx2"},
                 {9, 0, "#E7#mix#01# #00#MST"},
                 {10, -1, "#80#src1#01#pfx"},
                 {10, 2, "#80#src1#00#    "},
                 {13, -1, "#F7#mst#01# pfx"},
                 {13, 0, "#F7#mst#00# #F7#src"},
                 {14, 0, "undefed"}};
    for (const auto& c : cases) {
        midi_touchpad_state.mode = c.mode;
        midi_touchpad_state.channel = c.channel;
        EXPECT_STREQ(info_pad_focus_label(0, nullptr), c.text) << int(c.mode);
    }
}

TEST_F(InfoLine, WithThePadOffOnlyTheKeyFocusAndTheFaderShowAndClicksStep) {
    info_line_build();
    EXPECT_TRUE(info_line_window.visible);
    gui_refresh_windows();
    EXPECT_EQ(row_text(96, 19), std::string(19, ' ')) << "no pad title or pad focus";
    EXPECT_EQ(row_text(115, 9), "KEYfocus:");
    EXPECT_EQ(row_text(124, 4), "src1");

    // A click on the key focus steps it; at row 4 it stays.
    for (const auto& [from, to] : {std::pair{0, 1}, std::pair{4, 4}}) {
        selected_row = from;
        gui_event_kind = GUI_EVENT_POINTER;
        gui_mouse_x = 8 * 124 + 3, gui_mouse_y = 8 * 95 + 3;
        gui_mouse_left = gui_mouse_click = 1;
        gui_input();
        gui_mouse_left = gui_mouse_click = 0;
        gui_input();
        EXPECT_EQ(selected_row, to) << from;
    }
    // The pad title stays empty when the pad comes on later.
    midi_touchpad_state.enabled = 1;
    gui_refresh_windows();
    EXPECT_EQ(row_text(96, 9), std::string(9, ' '));
}
}  // namespace
