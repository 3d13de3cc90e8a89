// Display events: focus loss and regain, restore, mouse, wheel and application commands.
#include "app/display_events.h"

#include <gtest/gtest.h>

#include <mutex>

#include "app/display.h"
#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/hooks.h"
#include "core/input.h"
#include "core/timing.h"
#include "display_fixture.h"
#include "gfx/gui_dirty.h"

namespace {
// Builds an event for window 7 of the display kind with position and buttons zero. What `value`
// means depends on the message: the activation kind, the window that takes the focus, or an
// application command.
WindowEvent event_of(WindowMessage message, int32_t value = 0) {
    return WindowEvent{7, WindowKind::display, message, 0, 0, 0, value};
}

// GUI on the primary, output on the secondary, both open.
void bring_up_two(DisplayTestScope& scope) {
    // The reported displays and the roles have to be in place before displays_init, which opens
    // the displays from them.
    scope.fake.reported = {0, 1};
    engine_options.display_role_primary = DISPLAY_GUI;
    engine_options.display_role_secondary = DISPLAY_OUTPUT;
    engine_options.gui_present = 1;
    ASSERT_EQ(displays_init(), 0);
    // Drops the calls made while opening, so a test counts only what its own events cause.
    scope.fake.calls.clear();
}

// A display counts as open while it has a back buffer. The result of display_find is used
// unchecked, so `n` must be a display in the list.
bool is_open(int32_t n) {
    return display_find(display_list, n)->back != nullptr;
}

TEST(DisplayEvents, FocusLossReleasesGuiDisplaysOnlyWhenAllConditionsHold) {
    struct Case {
        const char* name;
        // Milliseconds from the activation to the focus loss.
        int32_t since_activation;
        int32_t focus_to;  // our window taking the focus, 0 none
        bool already_released;
        bool want_release;
        uint32_t window = 7;       // the window that lost the focus
        bool window_gone = false;  // closed since
    };
    // The second row is the only one where every condition for a release holds; each other row
    // breaks one of them. Rows that leave out the last two fields use window 7, still present.
    const Case cases[] = {
        {"499 ms after an activation", 499, 0, false, false},
        {"500 ms after an activation", 500, 0, false, true},
        {"to another window of ours", 900, 12, false, false},
        {"while released", 900, 0, true, false},
        // A reopening of the displays closed the window: its loss arrives after the new one is up.
        {"of a window that is gone", 900, 0, false, false, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayTestScope scope(64, 32);
        bring_up_two(scope);
        // The activation at 10000 is the point the delay is measured from: a loss at 10499 is
        // ignored, one at 10500 releases.
        time_now = 10000;
        display_event(event_of(WindowMessage::activate, 1));
        ASSERT_EQ(last_activation_time, 10000);
        // Set after the activation, because an activation clears this flag and would undo the
        // row's starting state.
        displays_released = c.already_released;
        scope.fake.calls.clear();
        time_now = 10000 + c.since_activation;
        if (c.window_gone) scope.fake.gone_windows.insert(c.window);
        WindowEvent loss = event_of(WindowMessage::kill_focus, c.focus_to);
        loss.window = c.window;
        EXPECT_EQ(display_event(loss), 0);
        // In the "while released" row only the flag was set by hand, so display 0 is still open
        // and a second release would show here as a closed display.
        EXPECT_EQ(is_open(0), !c.want_release);
        EXPECT_TRUE(is_open(1));  // the output keeps running
        EXPECT_EQ(scope.log_lines("d release"), c.want_release ? 1 : 0);
        EXPECT_EQ(scope.fake.count("title 7 [ PELLORIND ]"), c.want_release ? 1 : 0);
        EXPECT_EQ(scope.fake.count("hide 7"), c.want_release ? 1 : 0);
        EXPECT_EQ(scope.fake.count("cursor on"), c.want_release ? 1 : 0);
        EXPECT_EQ(displays_released.load(), c.want_release || c.already_released ? 1 : 0);
        EXPECT_EQ(last_activation_time, 10000);  // a focus loss never moves it
    }
}

TEST(DisplayEvents, ActivationAfterReleaseReopensGuiDisplaysAndTakesBack) {
    DisplayTestScope scope(64, 32);
    bring_up_two(scope);
    // The reopening further down is expected to leave this same number, 2, in gui_rebuild.
    gui_redraw_count = 2;
    time_now = 5000;
    display_event(event_of(WindowMessage::kill_focus));
    ASSERT_FALSE(is_open(0));
    // Stands for modifier keys held when the focus went away; taking back must clear them, or they
    // would stay down without a key release.
    input_event.lctrl = input_event.alt = 1;

    // A click activation takes back without reopening the display.
    scope.fake.calls.clear();
    // Value 2 is the click activation. It clears the released flag and captures the mouse, but
    // display 0 stays closed.
    time_now = 6000;
    display_event(event_of(WindowMessage::activate, 2));
    EXPECT_FALSE(is_open(0));
    EXPECT_EQ(displays_released.load(), 0);
    EXPECT_EQ(input_event.lctrl | input_event.alt, 0);
    EXPECT_EQ(scope.fake.count("capture 3"), 1);
    EXPECT_EQ(last_activation_time, 6000);

    // A plain activation after a release reopens the GUI display (not the output).
    time_now = 7000;
    // 1000 ms after the last activation, so the loss counts again. Display 0 is already closed;
    // this sets the released flag once more for the plain activation to act on.
    display_event(event_of(WindowMessage::kill_focus));
    ASSERT_EQ(displays_released.load(), 1);
    scope.fake.calls.clear();
    gui_rebuild = 0;
    time_now = 7100;
    display_event(event_of(WindowMessage::activate, 1));
    EXPECT_TRUE(is_open(0));
    // In the fake's call log "create -1" belongs to the GUI display and "create 1" to the output,
    // which was never closed and must not be created again.
    EXPECT_EQ(scope.fake.count("create -1"), 1);
    EXPECT_EQ(scope.fake.count("create 1"), 0);
    EXPECT_EQ(scope.fake.count("cursor off"), 1);
    EXPECT_EQ(scope.log_lines("d recreate"), 1);
    EXPECT_EQ(gui_rebuild, 2);
    EXPECT_EQ(displays_released.load(), 0);
    EXPECT_EQ(last_activation_time, 7100);
}

// With a windowed GUI a focus loss hides and uncaptures but closes nothing. The return then
// reopens the output and shows the cursor, where a full-screen GUI switches it off.
TEST(DisplayEvents, WindowedGuiReleasesNoDisplayAndReopensOutputsOnReturn) {
    DisplayTestScope scope(64, 32);
    scope.fake.reported = {0, 1};
    engine_options.display_role_primary = DISPLAY_GUI;
    engine_options.display_role_secondary = DISPLAY_OUTPUT;
    engine_options.gui_windowed_mode = 1;
    ASSERT_EQ(displays_init(), 0);
    tgt_dirty_on = 1;
    scope.fake.calls.clear();
    time_now = 2000;
    display_event(event_of(WindowMessage::kill_focus));
    EXPECT_EQ(scope.fake.count("release"), 0);  // no display closed
    EXPECT_EQ(scope.fake.count("hide 7"), 1);
    EXPECT_EQ(scope.fake.count("uncapture 3"), 1);
    EXPECT_EQ(scope.fake.count("cursor on"), 0);
    // The flag is set even though no display closed; the activation below relies on it to run the
    // return path.
    EXPECT_EQ(displays_released.load(), 1);

    scope.fake.calls.clear();
    time_now = 3000;
    display_event(event_of(WindowMessage::activate, 1));
    EXPECT_EQ(displays_released.load(), 0);
    EXPECT_EQ(scope.fake.count("cursor on"), 1);  // the GUI cursor comes back
    EXPECT_EQ(scope.fake.count("cursor off"), 0);
    EXPECT_EQ(scope.fake.count("focus 7"), 1);
    EXPECT_EQ(scope.fake.count("raise 3"), 1);
    EXPECT_EQ(scope.log_lines("recreate output"), 1);
    EXPECT_EQ(scope.fake.count("create 1"), 1);  // the output display reopened
}

TEST(DisplayEvents, SingleGuiDisplayStaysOpenThroughReleaseAndRestore) {
    DisplayTestScope scope(64, 32);
    engine_options.display_role_primary = DISPLAY_GUI;
    engine_options.gui_single_display = 1;
    ASSERT_EQ(displays_init(), 0);
    scope.fake.calls.clear();
    time_now = 1000;
    display_event(event_of(WindowMessage::kill_focus));
    EXPECT_TRUE(is_open(0));
    // Released is a state of its own, apart from whether the display is open.
    EXPECT_EQ(displays_released.load(), 1);

    // Restore brings the GUI back without touching the outputs.
    scope.fake.calls.clear();
    // Only 200 ms after the loss: taking back has no waiting time, and a restore moves
    // last_activation_time just as an activation does.
    time_now = 1200;
    display_event(event_of(WindowMessage::restore));
    EXPECT_TRUE(is_open(0));
    EXPECT_EQ(scope.fake.count("release"), 0);
    EXPECT_EQ(scope.fake.count("cursor off"), 1);
    EXPECT_EQ(scope.log_lines("recreate output"), 0);
    EXPECT_EQ(displays_released.load(), 0);
    EXPECT_EQ(last_activation_time, 1200);

    // Restore while not released changes nothing.
    scope.fake.calls.clear();
    time_now = 1500;
    display_event(event_of(WindowMessage::restore));
    EXPECT_TRUE(scope.fake.calls.empty());
    // Still 1200, not 1500: a restore that had nothing to take back leaves the time alone.
    EXPECT_EQ(last_activation_time, 1200);
}

TEST(DisplayEvents, MouseWheelAndButtonsReachMouseState) {
    // For button messages `buttons` is the set held down and `value` the button that changed.
    // `want` lists x, y, wheel, left, right, middle.
    struct Case {
        WindowMessage message;
        int32_t x, y;
        uint32_t buttons;
        int32_t value;
        MouseState want;
    };
    // Wheel values are divided by 120 as integers: -239 gives -1, not -2, and 60 gives 0. The 99,
    // 99 of the wheel rows must not reach the mouse position.
    const Case cases[] = {
        {WindowMessage::mouse_move, -5, -9, 0, 0, {-5, -9, 0, 0, 0, 0}},
        {WindowMessage::mouse_down,
         10,
         20,
         MOUSE_BUTTON_LEFT | MOUSE_BUTTON_MIDDLE,
         MOUSE_BUTTON_MIDDLE,
         {10, 20, 0, 1, 0, 1}},
        {WindowMessage::mouse_up, 11, 21, MOUSE_BUTTON_RIGHT, MOUSE_BUTTON_LEFT, {11, 21, 0, 0, 1, 0}},
        {WindowMessage::mouse_double, 3, 4, MOUSE_BUTTON_LEFT, MOUSE_BUTTON_LEFT, {3, 4, 0, 1, 0, 0}},
        {WindowMessage::wheel, 99, 99, 0, 120, {0, 0, 1, 0, 0, 0}},
        {WindowMessage::wheel, 99, 99, 0, -120, {0, 0, -1, 0, 0, 0}},
        {WindowMessage::wheel, 99, 99, 0, -239, {0, 0, -1, 0, 0, 0}},  // truncated toward zero
        {WindowMessage::wheel, 99, 99, 0, 60, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        DisplayTestScope scope(64, 32);
        display_event(WindowEvent{7, WindowKind::main, c.message, c.x, c.y, c.buttons, c.value});
        EXPECT_EQ(mouse_state.x, c.want.x);
        EXPECT_EQ(mouse_state.y, c.want.y);
        EXPECT_EQ(mouse_state.wheel, c.want.wheel);
        EXPECT_EQ(mouse_state.left, c.want.left);
        EXPECT_EQ(mouse_state.right, c.want.right);
        EXPECT_EQ(mouse_state.middle, c.want.middle);
        // A press is kept for the next reading, even once released.
        const bool press = c.message == WindowMessage::mouse_down || c.message == WindowMessage::mouse_double;
        // The changed button decides, not the held set: the mouse_down row holds left but changes
        // middle, so it expects 0, while the double click expects 1.
        EXPECT_EQ(mouse_state.left_pressed, press && (c.value & MOUSE_BUTTON_LEFT) ? 1 : 0);
        EXPECT_EQ(last_activation_time, 0);
    }
}

// -1 means the hook was not called; no 16-bit command can equal it.
int32_t app_command_seen = -1;
void record_app_command(uint16_t command) {
    app_command_seen = command;
}

TEST(DisplayEvents, AppCommandsReachTheGuiOnlyWhenItIsShown) {
    for (bool gui : {false, true}) {
        DisplayTestScope scope(64, 32);
        engine_options.gui_present = gui;
        engine_hooks.gui.gui_app_command = record_app_command;
        app_command_seen = -1;
        // The hook takes 16 bits, so 0x12345 arrives as 0x2345.
        display_event(event_of(WindowMessage::app_command, 0x12345));
        EXPECT_EQ(app_command_seen, gui ? 0x2345 : -1);
    }
    // The hook table is global; without the reset it would keep pointing at record_app_command
    // after this test.
    engine_hooks_reset();
}

TEST(DisplayEvents, FlushHandsEveryQueuedRecordOverInOrder) {
    DisplayTestScope scope(64, 32);
    {
        // The block ends the lock before the flush. A std::mutex can't be locked twice by one
        // thread, so it must not be held across a call that may take it.
        std::lock_guard<std::mutex> hold(message_lock);
        window_events_clear();
        window_events_push(WindowEvent{7, WindowKind::main, WindowMessage::mouse_move, 1, 1, 0, 0});
        window_events_push(WindowEvent{7, WindowKind::main, WindowMessage::wheel, 0, 0, 0, 240});
        window_events_push(
            WindowEvent{7, WindowKind::main, WindowMessage::mouse_move, 5, 6, MOUSE_BUTTON_RIGHT, 0});
    }
    // The last move wins with 5, 6 and the right button, which shows the order was kept; the wheel
    // step between the moves survives as 240 / 120 = 2.
    window_events_flush();
    EXPECT_EQ(mouse_state.x, 5);
    EXPECT_EQ(mouse_state.y, 6);
    EXPECT_EQ(mouse_state.right, 1);
    EXPECT_EQ(mouse_state.wheel, 2);
    // The queue's count is read under the same lock that guarded the pushes.
    std::lock_guard<std::mutex> hold(message_lock);
    EXPECT_EQ(window_events.count, 0);
}
}  // namespace
