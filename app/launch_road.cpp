// The launch-screen road: started without display options, the program shows the setup's
// launch window in a small window and runs its loop on the main thread; the engine is not
// started. Leaving the screen ends the process (the relaunch replaces it).
#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "app/app.h"
#include "app/display.h"
#include "app/display_events.h"
#include "app/frame_loop.h"
#include "app/frame_sink.h"
#include "app/gui_window.h"
#include "app/run_hooks.h"
#include "app/run_input.h"
#include "app/ui_thread.h"
#include "app/window_events.h"
#include "control/midi/midi_input.h"
#include "core/atomic_file.h"
#include "core/engine.h"
#include "core/input.h"
#include "core/log.h"
#include "core/slots.h"
#include "core/timing.h"
#include "gfx/gui_dirty.h"
#include "gui/setup/pages.h"
#include "gui/setup/setup.h"
#include "guikit/core/gui_core.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace {
constexpr int32_t LAUNCH_CLIENT_W = 960, LAUNCH_CLIENT_H = 296;
constexpr int32_t LAUNCH_GUI_W = 1280, LAUNCH_GUI_H = 720;
constexpr int PASS_MS = 5;

// The first setup page shown: the window grows to show the pages' part of the GUI picture.
void grow_launch_window(int32_t w, int32_t h) {
    const uint32_t window = main_window.load();
    if (!window) return;
    window_place(window, std::min(w, gui_width), std::min(h, gui_height), true, true);
    gui_dirty.full_redraw = 1;
}

void hide_launch_window() {
    // The window leaves the screen at once; the process is replaced right after.
    window_hide(main_window.load());
}

// The events of our window, as the UI thread pumps them.
void pump_events() {
    WindowPumpPause pause;
    std::lock_guard<std::mutex> hold(message_lock);
    // Before the events too: scripted input gives a screenless run's window the keyboard.
    app_in_background = window_keyboard_focus() == 0 ? 1 : 0;
    PlatformEvent event;
    while (!window_events_full() && window_poll(event)) ui_handle_event(event);
    app_in_background = window_keyboard_focus() == 0 ? 1 : 0;
}

// The queued window events in order. The pointer reaches the GUI after each mouse event, not
// once a pass: a press and its release that arrive in one pass still make a click.
void route_window_events() {
    static WindowEvent taken[WINDOW_EVENTS_MAX];
    int32_t n;
    {
        std::lock_guard<std::mutex> hold(message_lock);
        n = window_events_take(taken);
    }
    bool routed = false;
    for (int32_t i = 0; i < n; ++i) {
        display_event(taken[i]);
        if (display_event_is_mouse(taken[i]) && !displays_released.load()) {
            input_mouse();
            routed = true;
        }
    }
    if (!routed && !displays_released.load()) input_mouse();
}

// One pass of the loop; `pass` counts from 0 and is the frame of the run hooks.
void launch_pass(int32_t pass) {
    time_now = static_cast<int32_t>(clock_ms());
    run_input_frame(pass, main_window.load());
    // Controller changes reach the setup screen through the MIDI monitor's list only.
    midi_in_clear();
    pump_events();
    window_owner_serve();
    input_keyboard();
    route_window_events();
    gui_dirty.dirty_count = 0;
    gui_render(gui_surface.pixels, 0, gui_width * 4);
    gui_window_present_dirty();
    if (run_hooks.sink_kind != SinkKind::none)
        frame_sink_present(gui_surface.pixels, gui_surface.width, gui_surface.height);
}
}  // namespace

int launch_screen_road() {
    // A GUI-only run: the GUI is the one display, shown in a window.
    engine_options.display_role_primary = DISPLAY_GUI;
    engine_options.display_role_secondary = DISPLAY_NONE;
    engine_options.interactive_mode = 1;
    engine_options.gui_present = 1;
    engine_options.gui_windowed_mode = 1;
    windowed_run = 1;
    tgt_dirty_on = 1;

    // The GUI picture is the setup pages' size, whatever resolution the configuration names
    // for the engine (the first-run lines name 800x600, too small for the pages).
    screen_width = LAUNCH_GUI_W;
    screen_height = LAUNCH_GUI_H;
    const uint32_t window = window_open(APP_TITLE, 0, 0, LAUNCH_CLIENT_W, LAUNCH_CLIENT_H, WINDOW_CENTRED);
    if (!window) return 0;
    main_window = window;
    if (!gui_window_create(window)) {
        window_close(main_window.exchange(0));
        return 0;
    }
    window_set_title(window, APP_TITLE);

    setup_opt_fgpu = shell_start.fast_gpu;
    setup_shell.exe_path = shell_start.exe_path;
    setup_shell.config_file_name = shell_start.config_name;
    setup_shell.hide_window = hide_launch_window;
    setup_shell.grow_window = grow_launch_window;
    // Every MIDI input opens, for the setup pages' monitor and learn.
    setup_midi_reopen();
    windows_ready = 1;
    gui_shown = 1;
    gui_setup_init();
    window_place(window, LAUNCH_CLIENT_W, LAUNCH_CLIENT_H, true, true);
    window_set_title(window, (std::string(APP_TITLE) + shell_start.config_name).c_str());
    gui_dirty.full_redraw = 1;

    int32_t passes = 0;
    while (app_state.load() != 2) {
        launch_pass(passes);
        ++passes;
        frame_passes.fetch_add(1);
        if (run_hooks.frames > 0 && passes >= run_hooks.frames) app_state = 2;
        if (run_hooks.step_ms > 0)
            clock_step();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(PASS_MS));
    }
    setup_midi_stop();
    frame_sink_stop();
    setup_pages_free();
    gui_shown = 0;
    gui_window_destroy();
    window_close(main_window.exchange(0));
    // A save that wrote nothing fails a headless run, as the engine's saves do.
    return setup_relaunch_failed || (run_hooks.headless && save_failures() > 0) ? 1 : 0;
}
