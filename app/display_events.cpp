// Display events: focus loss and regain, restore, mouse and application commands.
#include "app/display_events.h"

#include <mutex>

#include "app/display.h"
#include "app/output.h"
#include "core/engine.h"
#include "core/hooks.h"
#include "core/input.h"
#include "core/log.h"
#include "core/timing.h"
#include "gfx/gui_dirty.h"

int32_t last_activation_time = 0;

namespace {
constexpr int32_t FOCUS_LOSS_GUARD_MS = 500;
constexpr int32_t WHEEL_NOTCH = 120;
constexpr int32_t ACTIVATE_ACTIVE = 1;  // activated other than by a mouse click

int32_t time_diff(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Activation that does not reopen displays: the cursor hidden over full-screen displays,
// then the take-back.
void activate_plain() {
    if (!engine_options.gui_windowed_mode) display_backend()->cursor_show(false);
    gui_take_back();
}

void on_activate(const WindowEvent& event) {
    if (event.value == ACTIVATE_ACTIVE && displays_released) {
        gui_displays_recreate();
        // While the GUI runs in a window, the outputs are reopened whenever the program
        // comes back.
        if (tgt_dirty_on) output_recreate();
    } else {
        activate_plain();
    }
    last_activation_time = time_now;
}

bool gui_display_closable(int8_t role) {
    return role == DISPLAY_GUI && !engine_options.gui_windowed_mode && !engine_options.gui_single_display;
}

void on_kill_focus(const WindowEvent& event) {
    // Focus moving to another of our own windows releases nothing. Nor does the loss of a
    // window that is gone: we closed it (the displays' reopening does), and its loss reaches
    // this queue after the new window is up, so it would release that one.
    if (time_diff(time_now, last_activation_time) < FOCUS_LOSS_GUARD_MS || displays_released ||
        event.value != 0)
        return;
    if (event.window != 0 && !display_backend()->window_exists(event.window)) return;
    log_line("d release");
    if (gui_display_closable(engine_options.display_role_primary))
        display_close(display_find(display_list, 0));
    if (gui_display_closable(engine_options.display_role_secondary))
        display_close(display_find(display_list, 1));
    DisplayBackend* backend = display_backend();
    if (display_window) {
        backend->window_set_title(display_window, "[ PELLORIND ]");
        backend->window_hide(display_window);
    }
    displays_released = 1;
    if (engine_options.gui_windowed_mode) {
        backend->mouse_capture(main_window, false);
    } else {
        backend->cursor_show(true);
    }
}

void on_mouse(const WindowEvent& event) {
    mouse_state.x = event.x;
    mouse_state.y = event.y;
    mouse_state.left = (event.buttons & MOUSE_BUTTON_LEFT) ? 1 : 0;
    mouse_state.right = (event.buttons & MOUSE_BUTTON_RIGHT) ? 1 : 0;
    mouse_state.middle = (event.buttons & MOUSE_BUTTON_MIDDLE) ? 1 : 0;
    if (event.message == WindowMessage::mouse_down || event.message == WindowMessage::mouse_double) {
        if (event.value & MOUSE_BUTTON_LEFT) mouse_state.left_pressed = 1;
        if (event.value & MOUSE_BUTTON_RIGHT) mouse_state.right_pressed = 1;
    }
}
}  // namespace

bool display_event_is_mouse(const WindowEvent& e) {
    return e.message == WindowMessage::mouse_move || e.message == WindowMessage::mouse_down ||
           e.message == WindowMessage::mouse_up || e.message == WindowMessage::mouse_double ||
           e.message == WindowMessage::wheel;
}

int display_event(const WindowEvent& event) {
    switch (event.message) {
        case WindowMessage::activate: on_activate(event); break;
        case WindowMessage::set_focus:
            activate_plain();
            last_activation_time = time_now;
            break;
        case WindowMessage::kill_focus: on_kill_focus(event); break;
        case WindowMessage::restore:
            if (displays_released) {
                last_activation_time = time_now;
                gui_displays_recreate();
            }
            break;
        case WindowMessage::mouse_move:
        case WindowMessage::mouse_down:
        case WindowMessage::mouse_up:
        case WindowMessage::mouse_double: on_mouse(event); break;
        case WindowMessage::wheel: mouse_state.wheel = event.value / WHEEL_NOTCH; break;
        case WindowMessage::app_command:
            if (engine_options.gui_present)
                engine_hooks.gui.gui_app_command(static_cast<uint16_t>(event.value));
            break;
        default: break;
    }
    return 0;
}

void window_events_flush() {
    static WindowEvent taken[WINDOW_EVENTS_MAX];  // only the drain thread uses it
    int32_t n;
    {
        std::lock_guard<std::mutex> hold(message_lock);
        n = window_events_take(taken);
    }
    for (int32_t i = 0; i < n; ++i) display_event(taken[i]);
}

void display_events_reset_for_test() {
    last_activation_time = 0;
}
