// The UI thread: the program's main thread once the entry has made main_window. It starts
// the core thread, then every 5 ms pumps the events of all our windows, queues them for the
// core thread (window events into window_events, keys into key_queue, both under
// message_lock), shows the log's progress in the main window's title while the engine loads
// and serves the window requests of the other threads. It returns when the program quits and
// the core thread has ended.
//
// Window ownership: SDL has one event queue, read by the thread that brought video up, so
// that thread (this one) pumps for every window, and the windows of the shell are made,
// placed, titled and closed here: main_window (made by the entry; remade at the core
// thread's request in windowed runs), display_window and the splash window (made at the core
// thread's request). The display layer's full-screen windows and the GL window are made by
// their layers on the core thread while it holds the pump pause; the windowed picture's
// renderer belongs to the core thread too. Keys come from our own windows only: while
// another program has the focus none arrive.
#pragma once
#include <cstdint>

#include "app/window_events.h"
#include "platform/window.h"

// Runs the UI thread on the calling thread. Returns the run's exit code.
int ui_thread();

// One key of our windows, as a low-level key hook would see it.
struct KeyHookEvent {
    uint8_t down;      // 1 pressed, 0 released
    uint8_t vk;        // virtual-key code
    uint8_t scan;      // set-1 scan code
    uint8_t extended;  // the key's extended flag
    uint8_t alt;       // an Alt key is held
};
// Queues the key for input_keyboard (not Tab with Alt held, not while none of our windows
// has the focus, not into a full queue), then acts on Esc (while loading: the run ends with
// exit code 1 once start-up is through; afterwards: quit) and on a Print Screen press.
// Caller holds message_lock.
void key_hook(const KeyHookEvent& key);

// Hands one event of our windows on: keys to key_hook, focus, restore and mouse events to
// window_events, close and quit requests to app_state, dropped files to preset_drop. Before
// the engine has loaded only keys, close and quit are acted on. Caller holds message_lock.
void ui_handle_event(const PlatformEvent& event);

// Which of our windows an SDL window id is.
WindowKind window_kind_of(uint32_t window);

// The log's title sink while the engine loads: posts the text as main_window's title.
void ui_title_sink(const char* title);
