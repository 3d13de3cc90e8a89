// The launchpad tool's page in the GUI harness: every control sits on its cell and edits the
// field of the tool's state block that the tick reads.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "control/launcher/launchpad.h"
#include "core/gui_shared.h"
#include "core/input.h"
#include "core/registry.h"
#include "core/timing.h"
#include "gfx/gui_dirty.h"
#include "gfx/target.h"
#include "guikit/core/gui_core.h"
#include "guikit/widgets/widgets.h"
#include "tests/guikit/core/test_screen.h"
#include "tools/launchpad.h"

namespace {
// Drives the tool's page without a real host window: the fixture sets up a small GUI screen, loads
// the tool and asks for its page through MSG_GUI. One test walks the page's linked widgets against
// a table of positions and bound fields; the other sends clicks through gui_window_input and then
// a tick, to see the edit take effect. Both rest on launchpad_state being one global block shared
// by the page, the tick and the test, so the load must come before the page is used and TearDown
// must clear the globals again.
class LaunchpadPage : public ::testing::Test {
protected:
    static constexpr int32_t W = 400, H = 160;  // 50 x 20 cells: the whole page

    void SetUp() override {
        gui_test_screen(W, H, target);
        launchpad_reset();
        load();
    }
    void TearDown() override {
        gui_core_reset_for_test();
        // target backs the test screen and is destroyed with the fixture, so the global pointer
        // must not outlive it.
        tgt_pixels = nullptr;
        launchpad_reset();
        time_now = 0;
    }
    static void load() {
        ModuleCall call;
        launchpad_tool(MSG_LOAD, &call);
    }
    static GuiWindow* page() {
        ModuleCall call;
        launchpad_tool(MSG_GUI, &call);
        EXPECT_EQ(call.state_block, &launchpad_state);
        return call.gui_page;
    }
    // A click at GUI pixel (px, py) routed into the page the way its host window routes it.
    static void click(GuiWindow* window, int32_t px, int32_t py) {
        // Two passes make one full click: a press with gui_mouse_click set, then a release. The
        // click flag is cleared after each pass so that it counts for a single gui_window_input
        // call, while gui_mouse_left stays as the pass set it.
        for (int32_t left : {1, 0}) {
            gui_event_kind = GUI_EVENT_POINTER;
            gui_mouse_x = px, gui_mouse_y = py;
            gui_mouse_left = left;
            gui_mouse_click = left;
            gui_window_input(window);
            gui_mouse_click = 0;
        }
    }
    static std::string cells(int32_t x, int32_t y, int32_t n) {
        std::string s;
        // The grid is stored row by row: with 50 columns, cells(1, 1, 9) reads indices 51 to 59.
        for (int32_t i = 0; i < n; ++i) s += char(gui_grid_chars[y * gui_grid_cols + x + i]);
        return s;
    }

    std::vector<uint32_t> target;
};

// What a widget edits: the state field its descriptor points at.
const void* bound_field(const GuiWidget* w) {
    // Fields of differing types come back as plain addresses, so one comparison serves them all. A
    // type without a bound field gives null, which is what the canvas row expects.
    switch (w->type) {
        case GUI_WIDGET_FADER: return static_cast<const GuiFaderDesc*>(w->descriptor)->value;
        case GUI_WIDGET_TOGGLE: return static_cast<const GuiToggleDesc*>(w->descriptor)->flag;
        case GUI_WIDGET_SPINNER: return static_cast<const GuiSpinnerDesc*>(w->descriptor)->index;
        default: return nullptr;
    }
}
}  // namespace

TEST_F(LaunchpadPage, EveryControlSitsOnItsCellAndEditsItsField) {
    GuiWindow* window = page();
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->title, "LAUNCHPAD");
    EXPECT_EQ(window->bound, 0) << "page edits go to the static block directly";
    EXPECT_EQ(page(), window) << "a second MSG_GUI hands back the same page";

    LaunchpadState& s = launchpad_state;
    struct Row {
        int32_t type, x, y;
        const void* field;
        const char* label;  // fader label, toggle off text or first choice item
        int32_t min, max;   // faders
    };
    // Order matters: the rows are matched one by one with the widget list, so a widget moved
    // within that list needs its row moved too.
    const Row rows[] = {
        {GUI_WIDGET_CANVAS, 0, 0, nullptr, nullptr, 0, 0},
        {GUI_WIDGET_TOGGLE, 1, 1, &s.randomize, "randomize~166~#05#~160~~161~", 0, 0},
        {GUI_WIDGET_TOGGLE, 15, 1, &s.crossfade, "crossfade~166~#05#~160~~161~", 0, 0},
        {GUI_WIDGET_TOGGLE, 30, 1, &s.fft, "fft~166~#05#~160~~161~", 0, 0},
        {GUI_WIDGET_SPINNER, 7, 13, &s.crossfade_type, "CROSS", 0, 0},
        {GUI_WIDGET_FADER, 1, 3, &s.interval, "time", 100, 30000},
        {GUI_WIDGET_FADER, 6, 3, &s.random_part, "trnd", 1, 10000},
        {GUI_WIDGET_FADER, 11, 3, &s.fade, "fade", 100, 5000},
        {GUI_WIDGET_FADER, 16, 3, &s.gain[0], "mul1", 0, 10000},
        {GUI_WIDGET_FADER, 21, 3, &s.gain[1], "mul2", 0, 10000},
        {GUI_WIDGET_FADER, 26, 3, &s.gain[2], "mul3", 0, 10000},
        {GUI_WIDGET_FADER, 31, 3, &s.band_start[0], "pos1", 0, 768},
        {GUI_WIDGET_FADER, 36, 3, &s.band_start[1], "pos2", 0, 768},
        {GUI_WIDGET_FADER, 41, 3, &s.band_start[2], "pos3", 0, 768},
        {GUI_WIDGET_SPINNER, 18, 13, &s.target[0], "F1 RND", 0, 0},
        {GUI_WIDGET_SPINNER, 18, 14, &s.target[1], "F2 RND", 0, 0},
        {GUI_WIDGET_SPINNER, 18, 15, &s.target[2], "F3 RND", 0, 0},
    };
    const GuiWidget* w = window->widgets;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "widget at " << r.x << ", " << r.y);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->type, r.type);
        EXPECT_EQ(w->x, r.x);
        EXPECT_EQ(w->y, r.y);
        EXPECT_EQ(bound_field(w), r.field);
        if (r.type == GUI_WIDGET_FADER) {
            const auto* f = static_cast<const GuiFaderDesc*>(w->descriptor);
            EXPECT_STREQ(f->label, r.label);
            EXPECT_EQ(f->min, r.min);
            EXPECT_EQ(f->max, r.max);
            EXPECT_EQ(f->width, 4);
            EXPECT_EQ(f->height, 8);
        } else if (r.type == GUI_WIDGET_TOGGLE) {
            EXPECT_STREQ(static_cast<const GuiToggleDesc*>(w->descriptor)->off_text, r.label);
        } else if (r.type == GUI_WIDGET_SPINNER) {
            auto* head = static_cast<GuiSpinnerDesc*>(w->descriptor);
            EXPECT_EQ(head->count, 3);
            EXPECT_STREQ(gui_items_of<GuiTextItem>(head)[0].text, r.label);
        }
        w = w->next;
    }
    EXPECT_EQ(w, nullptr) << "no widget past the table";
}

TEST_F(LaunchpadPage, ClicksOnThePageReachTheTick) {
    GuiWindow* window = page();
    gui_window_show(window);
    gui_window_refresh(window);
    EXPECT_EQ(cells(1, 1, 9), "randomize");

    // The randomize toggle switches the launches on: the next tick past the interval launches.
    click(window, 1 * 8 + 4, 1 * 8 + 4);
    EXPECT_EQ(launchpad_state.randomize, 1);
    launchpad_cells[4][0][0].text = "blur,1";
    launchpad_cell_enabled[4][0][0] = 1;
    launchpad_records_count = 1;
    launchpad_last_launch = 0;
    // The wait is strict: with the last launch at 0 and the loaded interval of 10000, a tick at
    // 10000 would not launch yet.
    time_now = 10001;
    // Emptied first so that a value after the tick can only come from that tick.
    launchpad_random_pick.reset();
    ModuleCall call;
    launchpad_tool(MSG_TICK, &call);
    EXPECT_TRUE(launchpad_random_pick.has_value());

    // Choice arrows step the bound bytes and wrap: left of "CROSS" goes to "BLOOW"; right of
    // "F2 RND" to "F2 SIN".
    click(window, 7 * 8 + 2, 13 * 8 + 4);
    // Index 0 stepped down wraps to 2, the last of the three items.
    EXPECT_EQ(launchpad_state.crossfade_type, 2);
    // x = 144 + 16 + 48 + 2 = 210: the spinner's left edge, two cells before the text, the six
    // characters of "F2 RND", then 2 pixels into the right arrow.
    click(window, 18 * 8 + 16 + 6 * 8 + 2, 14 * 8 + 4);
    EXPECT_EQ(launchpad_state.target[1], 1);
    EXPECT_EQ(launchpad_state.target[0], 0);
    EXPECT_EQ(launchpad_state.target[2], 0);

    // A new load resets the block the page edits.
    load();
    EXPECT_EQ(launchpad_state.randomize, 0);
    EXPECT_EQ(launchpad_state.target[1], 0);
}
