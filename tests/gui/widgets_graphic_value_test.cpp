// Graphic value widgets: the getter fader, getter knob and getter x/y pad reach the engine
// only through their functions; the fader pair switches members on a label click.
#include <cstdlib>

#include "gfx/picture.h"
#include "gfx/target.h"
#include "tests/gui/graphic_widgets_fixture.h"

namespace {

// Calls the widgets' message functions directly with descriptors built in each test, then checks
// the values, the grid, the target pixels or the widget's own picture. Behind the getter fader and
// knob stands one global value with a counted getter and setter; the fixture zeroes all three, as
// globals outlive a test. A test sends PREPARE before the other messages and RELEASE after them.
// The last test goes through a real window instead, so the window code serves the cell offsets,
// capture and refresh.
int32_t engine_value = 0;
int32_t getter_calls = 0, setter_calls = 0;
int32_t get_value() {
    ++getter_calls;
    return engine_value;
}
void set_value(int32_t v) {
    ++setter_calls;
    engine_value = v;
}

class GraphicValueTest : public GraphicWidgetsTest {
protected:
    void SetUp() override {
        GraphicWidgetsTest::SetUp();
        engine_value = 0;
        getter_calls = setter_calls = 0;
    }
    // Leaves engine_value alone, so a test can drop the calls made by PREPARE and go on with the
    // same value.
    void counts_zero() { getter_calls = setter_calls = 0; }
};

TEST_F(GraphicValueTest, GetterFaderDragCallsOnlyTheSetterOncePerEvent) {
    GuiGetFaderDesc d{0, "", 1, 8, 0, 255, get_value, set_value, -1, nullptr, 0, nullptr, Picture{}};
    gui_get_fader_msg(GUI_MSG_PREPARE, &d);
    counts_zero();
    // The press and the two drag events make the three setter calls; a getter call here would mean
    // that the drag reads the value back.
    press(gui_get_fader_msg, &d, 0, 0);
    send(gui_get_fader_msg, &d, {0, 32, 1});
    send(gui_get_fader_msg, &d, {5, -9, 1});  // above the bar: the end stop
    EXPECT_EQ(engine_value, 255);
    EXPECT_EQ(setter_calls, 3);
    EXPECT_EQ(getter_calls, 0);
    send(gui_get_fader_msg, &d, {5, -9});
    EXPECT_EQ(gui_capture, 0);

    counts_zero();
    engine_value = 100;
    send(gui_get_fader_msg, &d, {0, 10, 0, 0, 1});
    EXPECT_EQ(engine_value, 104);
    EXPECT_EQ(setter_calls, 1);

    counts_zero();
    d.layout = 128;  // display only
    press(gui_get_fader_msg, &d, 0, 0);
    send(gui_get_fader_msg, &d, {0, 10, 0, 0, 1});
    EXPECT_EQ(setter_calls, 0);

    engine_value = 255;
    gui_get_fader_msg(GUI_MSG_DRAW, &d);
    gui_get_fader_msg(GUI_MSG_REFRESH, &d);
    EXPECT_EQ(px(0, 0), 0xFFFFFFu) << "drawn as the fader";
    gui_get_fader_msg(GUI_MSG_RELEASE, &d);
}

TEST_F(GraphicValueTest, GetterFaderPrintsAHorizontalLabelToItsLeft) {
    GuiGetFaderDesc d{1, "#0F#gain", 8, 1, 0, 255, get_value, set_value, -1, nullptr, 0, nullptr, Picture{}};
    // The label ends in the cell before the widget. #0F# takes no cells, so the four letters start
    // at cell 5 - 4 = 1 and fill cells 1 to 4.
    gui_cell_x = 5;
    gui_get_fader_msg(GUI_MSG_PREPARE, &d);
    gui_get_fader_msg(GUI_MSG_DRAW, &d);
    EXPECT_EQ(ch(1, 0), 'g');
    EXPECT_EQ(ch(4, 0), 'n');
    gui_get_fader_msg(GUI_MSG_RELEASE, &d);
}

TEST_F(GraphicValueTest, GetterKnobWheelsThroughTheSetter) {
    GuiGetKnobDesc d{"", 0, 511, get_value, set_value, -1, nullptr, 0, Picture{}};
    gui_get_knob_msg(GUI_MSG_PREPARE, &d);
    struct Case {
        int32_t ctrl, alt, step;
    } cases[] = {{0, 0, 4}, {1, 0, 16}, {0, 1, 1}};
    for (const Case& c : cases) {
        engine_value = 200;
        modifiers(c.ctrl, c.alt);
        counts_zero();
        send(gui_get_knob_msg, &d, {5, 5, 0, 0, 1});
        EXPECT_EQ(engine_value, 200 + c.step);
        EXPECT_EQ(setter_calls, 1);
    }
    modifiers(0, 0);
    // The gap: both end tests read the value from the event's start.
    d.max = 10;  // min + 16 and max - 16 overlap
    // With min 0 and max 10 the limits are 16 and -6, and 5 passes both tests. The setter gets 0
    // and then 10, and the second write stands.
    engine_value = 5;
    counts_zero();
    press(gui_get_knob_msg, &d, 11, 23);
    EXPECT_EQ(engine_value, 10) << "below min + 16 and above max - 16: min, then max";
    EXPECT_EQ(setter_calls, 2);
    gui_get_knob_msg(GUI_MSG_RELEASE, &d);
}

// Leaves the descriptor as it is, so the pad works with the x and y that the test stores there.
void pad_read(GuiGetXyPadDesc*) {}
int32_t pad_writes = 0, pad_x = 0, pad_y = 0;
void pad_write(GuiGetXyPadDesc* d) {
    ++pad_writes;
    pad_x = d->x;
    pad_y = d->y;
}

TEST_F(GraphicValueTest, GetterPadWritesPointedAndResetValues) {
    GuiGetXyPadDesc d{53, 53, 0, 127, 0, 127, 64, 64, pad_read, pad_write, nullptr, nullptr, 0, Picture{}, 0, 0, -1, -1};
    gui_get_xy_pad_msg(GUI_MSG_PREPARE, &d);
    pad_writes = 0;
    // The pointing of every pad: min + range x pointer / (W - 1), 127 x 26 / 52 = 63.5.
    press(gui_get_xy_pad_msg, &d, 26, 26);
    // The fraction is cut off, not rounded: 63.5 gives 63.
    EXPECT_EQ(pad_x, 63);
    EXPECT_EQ(pad_y, 63);
    EXPECT_EQ(pad_writes, 1);
    press(gui_get_xy_pad_msg, &d, 52, 0);
    EXPECT_EQ(pad_x, 127) << "the last pixel gives max";
    EXPECT_EQ(pad_y, 0);
    send(gui_get_xy_pad_msg, &d, {52, 0});
    pad_writes = 0;
    // The pointer moves between the two events, yet both write the reset value 64 and not the
    // pointed one.
    send(gui_get_xy_pad_msg, &d, {3, 3, 0, 0, 0, 1});
    send(gui_get_xy_pad_msg, &d, {4, 4, 0, 0, 0, 1});
    EXPECT_EQ(pad_x, 64);
    EXPECT_EQ(pad_y, 64);
    EXPECT_EQ(pad_writes, 2) << "on every event while the right button is held";

    d.x = 0;  // at x min: the cross has no left dot
    d.y = 64;
    gui_get_xy_pad_msg(GUI_MSG_REFRESH, &d);
    const int32_t py = 26;  // 64 * 52 / 127 = 26.2
    // The marker is a centre dot with arms two pixels away: the right one at column 2, the upper
    // one at row 24. Column 1 between them keeps the background grey 64.
    EXPECT_EQ(grey_at(d.picture, 0, py), 255);
    EXPECT_EQ(grey_at(d.picture, 2, py), 255);
    EXPECT_EQ(grey_at(d.picture, 0, py - 2), 255);
    EXPECT_EQ(grey_at(d.picture, 1, py), 64);
    gui_get_xy_pad_msg(GUI_MSG_RELEASE, &d);
}

TEST_F(GraphicValueTest, FaderPairLabelClickSwitchesWithoutChangingValues) {
    int32_t a = 255, b = 0, selector = 0;
    GuiFaderDesc first{}, second{};
    for (GuiFaderDesc* f : {&first, &second}) {
        f->label = "lab";
        f->width = 1;
        f->height = 4;  // 32 pixels; the label in row 4
        f->min = 0;
        f->max = 255;
        f->shown = -1;
    }
    first.value = &a;
    second.value = &b;
    second.label = "xyz";
    GuiFaderPairDesc pair{&first, &second, &selector, -1};
    gui_fader_pair_msg(GUI_MSG_PREPARE, &pair);
    gui_fader_pair_msg(GUI_MSG_DRAW, &pair);
    gui_fader_pair_msg(GUI_MSG_REFRESH, &pair);
    EXPECT_EQ(px(0, 0), 0xFFFFFFu) << "the first member's full bar";

    // Row 34 lies in the label's cell row, pixels 32 to 39, below the bar. The press prints the
    // new label without waiting for a REFRESH.
    press(gui_fader_pair_msg, &pair, 3, 34);
    EXPECT_EQ(selector, 1);
    EXPECT_EQ(a, 255);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(ch(0, 4), 'x') << "the chosen member's label";
    send(gui_fader_pair_msg, &pair, {3, 34});
    gui_fader_pair_msg(GUI_MSG_REFRESH, &pair);
    EXPECT_EQ(px(0, 0), 0x404040u) << "the newly chosen bar is drawn";
    gui_fader_pair_msg(GUI_MSG_RELEASE, &pair);
    EXPECT_EQ(first.picture.pixels, nullptr);
    EXPECT_EQ(second.picture.pixels, nullptr);
}

}  // namespace

namespace {

// Through the window code: a fader and a knob of one window, served at their cells, with the
// capture carrying a drag past the fader's top.
TEST_F(GraphicValueTest, WindowRoutesPointerAndRefreshToThePictureWidgets) {
    int32_t level = 0, turn = 0;
    GuiFaderDesc fader{};
    fader.label = "";
    fader.width = 1;
    fader.height = 4;
    fader.max = 255;
    fader.value = &level;
    fader.shown = -1;
    GuiKnobDesc knob{"", 0, 255, &turn, -1, nullptr, 0, Picture{}};
    // Lives on the stack, so its widget list and title are freed by hand at the end.
    GuiWindow window{};
    gui_window_init(&window, "faders", 2, 1, 10, 6);
    gui_window_add_widget(&window, 0, 0, &fader, GUI_WIDGET_FADER);
    gui_window_add_widget(&window, 3, 0, &knob, GUI_WIDGET_KNOB);
    gui_window_prepare(&window);
    gui_window_register(&window);
    gui_window_show(&window);
    gui_refresh_windows();
    // Window cell (2, 1) is pixel (16, 8); four cells of height put the bar's last row at 8 + 32 -
    // 1 = 39.
    EXPECT_EQ(px(16, 8), 0x404040u) << "the empty bar at cell (2, 1)";
    EXPECT_EQ(px(16, 39), 0x404040u);

    // The gui_mouse variables keep their values between events, so each call sets them all, the
    // wheel included.
    auto pointer = [](int32_t x, int32_t y, int32_t left, int32_t click) {
        gui_event_kind = GUI_EVENT_POINTER;
        gui_mouse_x = x, gui_mouse_y = y, gui_mouse_left = left, gui_mouse_click = click, gui_mouse_wheel = 0;
        gui_input();
    };
    pointer(17, 39, 1, 1);  // the bar's bottom row
    EXPECT_EQ(level, 0);
    // y 2 is above the bar's top at 8, so the value goes to max. The capture taken by the press is
    // what still ties this event to the fader.
    pointer(60, 2, 1, 0);  // dragged far above and right of it
    EXPECT_EQ(level, 255);
    pointer(60, 2, 0, 0);
    EXPECT_EQ(gui_capture, 0);
    gui_refresh_windows();
    EXPECT_EQ(px(16, 8), 0xFFFFFFu);

    pointer(40 + 0, 8 + 22, 1, 1);  // the start of the knob's sweep, the knob at cell (5, 1)
    EXPECT_EQ(turn, 0);
    pointer(40 + 11, 8 + 0, 1, 1);  // its top
    // The top is the middle of the sweep, 255 / 2 = 127.5, hence the tolerance of 1.
    EXPECT_NEAR(turn, 128, 1);
    pointer(40 + 11, 8 + 0, 0, 0);
    gui_refresh_windows();
    EXPECT_EQ(px(40 + 1, 8 + 11), 0xFFFFFFu) << "the ring lit from its start";
    gui_window_release(&window);
    EXPECT_EQ(fader.picture.pixels, nullptr);
    EXPECT_EQ(knob.picture.pixels, nullptr);
    for (GuiWidget* w = window.widgets; w;) {
        GuiWidget* next = w->next;
        std::free(w);
        w = next;
    }
    std::free(window.title);
}

}  // namespace
