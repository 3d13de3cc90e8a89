// The UI thread: the core thread's start, the event pump of our windows, the key hook.
#include "app/ui_thread.h"

#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>

#include "app/app.h"
#include "app/core_thread.h"
#include "app/display.h"
#include "app/gui_window.h"
#include "app/splash.h"
#include "core/engine.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/log.h"
#include "core/timing.h"
#include "platform/keymap.h"

namespace {
constexpr int PASS_MS = 5;        // one pump pass every 5 ms
constexpr int END_WAIT_MS = 100;  // the end phase looks for the core thread this often
// After a failed start the core thread's GL teardown gets this long: a renderer short of
// memory has been seen to wait inside it for good.
constexpr int FAILED_START_END_MS = 3000;

static_assert(uint32_t{PLATFORM_BUTTON_LEFT} == uint32_t{MOUSE_BUTTON_LEFT} &&
              uint32_t{PLATFORM_BUTTON_RIGHT} == uint32_t{MOUSE_BUTTON_RIGHT} &&
              uint32_t{PLATFORM_BUTTON_MIDDLE} == uint32_t{MOUSE_BUTTON_MIDDLE});

void queue(const PlatformEvent& e, WindowMessage message, int32_t value) {
    WindowEvent record{};
    record.window = e.window;
    record.kind = window_kind_of(e.window);
    record.message = message;
    record.x = e.x;
    record.y = e.y;
    record.buttons = e.buttons;
    record.value = value;
    window_events_push(record);  // a full queue drops it
}

void close_requested(bool quit) {
    // Once loaded, a close asks the quit question unless quitting is fast; a quit (an
    // interrupt, the last window gone) or a close while loading has nobody to ask.
    if (windows_ready.load() && !quit)
        app_state = ini_has("fastquit") ? 2 : (app_state.load() == 2 ? 2 : 1);
    else
        app_state = 2;
}

void loading_abort() {
    splash_abort();
    app_exit_code = 1;
    app_state = 2;
    log_line("> ui < Esc while loading: the run ends after start-up");
}

// One pass: the events of every window of ours, under the pump pause and message_lock, then
// the other threads' window requests. While another thread holds the pause the pass is
// skipped rather than waited for, so that the UI thread still sees the run end.
void pass(bool running) {
    {
        WindowPumpPause pause(std::try_to_lock);
        if (!pause.held()) return;
        std::lock_guard<std::mutex> hold(message_lock);
        // Looked at before each event: scripted input gives a screenless run's window the
        // keyboard from the core thread, also while this pass runs, just ahead of its keys.
        PlatformEvent event;
        while (!window_events_full() && window_poll(event)) {
            if (running) app_in_background = window_keyboard_focus() == 0 ? 1 : 0;
            ui_handle_event(event);
        }
        if (running) app_in_background = window_keyboard_focus() == 0 ? 1 : 0;
    }
    window_owner_try_wait(0);
}

void sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The end: the core thread shuts the engine down while its window requests are served. After
// a failed start it gets a bounded time; false when it did not end in it.
bool wait_for_core_end() {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(FAILED_START_END_MS);
    while (!core_finished.load()) {
        if (core_abandoned.load()) return false;  // the core thread gave up its own end
        if (start_failed.load() && std::chrono::steady_clock::now() >= limit) return false;
        if (!window_owner_try_wait(END_WAIT_MS)) sleep_ms(PASS_MS);
    }
    return true;
}
}  // namespace

WindowKind window_kind_of(uint32_t window) {
    if (window != 0 && window == main_window.load()) return WindowKind::main;
    if (window != 0 && window == gl_output_window.load()) return WindowKind::gl;
    return WindowKind::display;
}

void ui_title_sink(const char* title) {
    window_set_title(main_window.load(), title);
}

void key_hook(const KeyHookEvent& key) {
    const bool tab_with_alt = key.vk == VK_TAB && key.alt;
    if (!tab_with_alt && key_queue_count < KEY_QUEUE_SIZE && !app_in_background.load())
        key_queue[key_queue_count++] =
            KeyEvent{key.down, key.scan, static_cast<uint8_t>(key.extended & 1), key.vk};
    if (key.vk == VK_ESCAPE) {
        // Once loaded, Esc quits here only with "fastquit"; otherwise the keyboard pass, which
        // gets the queued key, asks first. Quitting here too would end a live set at once on
        // any Esc, also on its release, before the question could be answered.
        if (!windows_ready.load())
            loading_abort();
        else if (ini_has("fastquit"))
            app_state = 2;
    }
    if (key.vk == VK_SNAPSHOT && key.down) printscreen_request = 1;
    last_key_code = key.vk;
    last_key_scan = key.scan;
}

void ui_handle_event(const PlatformEvent& e) {
    if (e.window != 0 && e.window == splash.window.load()) return;  // the splash takes nothing
    const bool ready = windows_ready.load() != 0;
    switch (e.kind) {
        case PlatformEventKind::key: {
            KeyCode code;
            if (keymap_from_scancode(e.scancode, code))
                key_hook({e.down, code.vk, code.scan, code.extended, e.alt});
            break;
        }
        case PlatformEventKind::close: close_requested(false); break;
        case PlatformEventKind::quit: close_requested(true); break;
        default: break;
    }
    if (!ready) return;
    switch (e.kind) {
        case PlatformEventKind::mouse_move: queue(e, WindowMessage::mouse_move, 0); break;
        case PlatformEventKind::mouse_down:
            // A middle double click is not reported, nor a middle release: the next mouse event
            // carries the button states.
            if (e.clicks >= 2 && e.button == PLATFORM_BUTTON_MIDDLE) break;
            queue(e, e.clicks >= 2 ? WindowMessage::mouse_double : WindowMessage::mouse_down,
                  int32_t(e.button));
            break;
        case PlatformEventKind::mouse_up:
            if (e.button != PLATFORM_BUTTON_MIDDLE) queue(e, WindowMessage::mouse_up, int32_t(e.button));
            break;
        case PlatformEventKind::wheel: queue(e, WindowMessage::wheel, e.wheel); break;
        case PlatformEventKind::focus_gained: queue(e, WindowMessage::activate, 1); break;
        case PlatformEventKind::focus_lost: queue(e, WindowMessage::kill_focus, int32_t(e.focus_to)); break;
        case PlatformEventKind::restored: queue(e, WindowMessage::restore, 0); break;
        case PlatformEventKind::exposed: gui_dirty.full_redraw = 1; break;
        case PlatformEventKind::drop:
            if (windowed_run.load() && e.window == main_window.load())
                engine_hooks.control.preset_drop(e.path.c_str());
            break;
        default: break;
    }
}

int ui_thread() {
    log_set_title_sink(ui_title_sink);
    ui_pumping = 0;
    core_running = 0;
    core_finished = 0;
    std::thread core;
    try {
        core = std::thread(core_thread_main);
    } catch (const std::system_error& e) {
        log_printf("FATAL: the core thread could not start: %s", e.what());
        log_set_title_sink(nullptr);
        return 1;
    }

    // Loading: the core thread starts once the pump runs.
    ui_pumping = 1;
    while (app_state.load() != 2 && !core_running.load()) {
        pass(false);
        sleep_ms(PASS_MS);
    }

    if (core_running.load() && windowed_run.load()) {
        // The take-back runs on the core thread, which owns the input record and displays.
        {
            std::lock_guard<std::mutex> hold(message_lock);
            WindowEvent back{};
            back.window = main_window.load();
            back.kind = WindowKind::main;
            back.message = WindowMessage::set_focus;
            window_events_push(back);
        }
        const bool picture = gui_surface.ready != 0;
        window_place(main_window.load(), picture ? gui_surface.width : screen_width,
                     picture ? gui_surface.height : screen_height, true, true);
    }

    while (app_state.load() != 2) {
        pass(true);
        sleep_ms(PASS_MS);
        engine_hooks.control.launchpad_page_leds();
    }

    if (!wait_for_core_end()) {
        if (!core_abandoned.load())
            log_printf("> ui < the core thread did not end within %d ms of the failed start: the run ends without it",
                       FAILED_START_END_MS);
        core.detach();
        core_abandoned = 1;
        log_set_title_sink(nullptr);
        return app_exit_code.load();
    }
    core.join();
    window_owner_serve();
    log_set_title_sink(nullptr);
    return app_exit_code.load();
}
