// Display events: the queued window events of our windows, handled once per pass by the
// thread that drains the queue. Losing the focus releases the full-screen GUI displays so
// the user can work in other programs while the output keeps running; activation, focus or
// restore brings them back; mouse events update mouse_state; application commands reach
// the GUI.
//
// Threads: the drain thread only (the core thread in a run, the main thread in the launch
// screen), with message_lock released. Every display operation it starts runs there too.
#pragma once
#include <cstdint>

#include "app/window_events.h"

// time_now when an activation, focus or restore event was last handled; a focus loss within
// 500 ms of it is ignored.
extern int32_t last_activation_time;

// Handles one record. Returns 0 whatever the message.
int display_event(const WindowEvent& event);

// A pointer record (move, press, release, double click, wheel): each one is followed by a
// mouse pass, so that a press and its release taken in one pass still make a click.
bool display_event_is_mouse(const WindowEvent& event);

// Moves every queued record out under message_lock, then hands each to display_event in
// order with the lock released.
void window_events_flush();

// Back to the start value (tests only).
void display_events_reset_for_test();
