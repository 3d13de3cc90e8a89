// Window events: the records that the window procedures of our own windows queue for the
// thread that runs the frame loop (or the launch-screen loop), which hands them to
// display_event once per pass.
//
// Threads: the queue is shared by the UI thread and the core thread. Every append and every
// removal happens while the calling thread holds message_lock (core/input.h); the pumps hold
// it while they translate and dispatch their windows' events, so the functions below never
// take it themselves.
#pragma once
#include <cstdint>

// Which of our windows received the event.
enum class WindowKind : uint8_t {
    main,     // main_window (UI thread in full-screen runs, core thread in windowed runs)
    display,  // display_window and the full-screen display windows (core thread)
    gl,       // the hidden GL window (core thread)
    launch,   // the launch-screen window (main thread)
};

// The message, in the engine's own terms. Values are fixed so that logs and tests can name
// them by number.
enum class WindowMessage : uint16_t {
    none = 0,
    activate = 1,    // value: 1 activated, 0 deactivated, 2 activated by a click
    set_focus = 2,   // keyboard focus arrived
    kill_focus = 3,  // keyboard focus left; value: id of our window that takes it, 0 none of ours
    mouse_move = 4,  // x, y: client position (negative left of or above the window); buttons held
    mouse_down = 5,  // value: the button (MOUSE_BUTTON_*); x, y, buttons as for mouse_move
    mouse_up = 6,
    mouse_double = 7,  // a double click
    wheel = 8,         // value: wheel delta, 120 per notch, positive away from the user
    restore = 9,       // the window is restored from its minimised state
    close = 10,        // the window is asked to close
    app_command = 11,  // value: the application command (16 bits)
    size = 12,         // x, y: the new client width and height
};

// Bits of WindowEvent::buttons and values of the mouse button events.
enum : uint32_t {
    MOUSE_BUTTON_LEFT = 1,
    MOUSE_BUTTON_RIGHT = 2,
    MOUSE_BUTTON_MIDDLE = 0x10,
};

struct WindowEvent {
    uint32_t window;  // SDL id of the window that received the event, 0 when none
    WindowKind kind;  // which of our windows it is
    WindowMessage message;
    int32_t x, y;      // mouse position or new size, see WindowMessage
    uint32_t buttons;  // mouse buttons held after the event, MOUSE_BUTTON_* bits
    int32_t value;     // the message's own value, see WindowMessage
};

constexpr int32_t WINDOW_EVENTS_MAX = 1024;

// The queue, records in arrival order. Guarded by message_lock.
struct WindowEventQueue {
    WindowEvent records[WINDOW_EVENTS_MAX];
    int32_t count;  // 0..WINDOW_EVENTS_MAX
};
extern WindowEventQueue window_events;

// Appends a record. A full queue drops it and returns false. Caller holds message_lock.
bool window_events_push(const WindowEvent& event);
// Whether the queue holds WINDOW_EVENTS_MAX records, so a pump must take no further event.
// Caller holds message_lock.
bool window_events_full();
// Moves every queued record, oldest first, into `out` (room for WINDOW_EVENTS_MAX records)
// and empties the queue. Returns the number moved. Caller holds message_lock.
int32_t window_events_take(WindowEvent* out);
// Empties the queue. Caller holds message_lock.
void window_events_clear();
