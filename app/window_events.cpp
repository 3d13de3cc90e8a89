// The window-event queue between the window procedures and the frame loop.
#include "app/window_events.h"

// Fills an array from index 0 and empties it as a whole, so the queue needs no read position or
// wraparound.
WindowEventQueue window_events{};

bool window_events_push(const WindowEvent& event) {
    if (window_events.count >= WINDOW_EVENTS_MAX) return false;
    window_events.records[window_events.count++] = event;
    return true;
}

bool window_events_full() {
    return window_events.count >= WINDOW_EVENTS_MAX;
}

int32_t window_events_take(WindowEvent* out) {
    const int32_t n = window_events.count;
    for (int32_t i = 0; i < n; ++i) out[i] = window_events.records[i];
    // Old records stay in the array until later pushes overwrite them.
    window_events.count = 0;
    return n;
}

void window_events_clear() {
    window_events.count = 0;
}
