// Joystick faders: joystick 1 steps fader 1 by its y axis and fader 2 by its x axis, and its
// button changes fire the "joy_button_down" and "joy_button_up" triggers.
//
// Threads: the core thread (the MIDI mapper's tick), since it writes fader values and the
// triggers' button states.
#pragma once
#include <cstdint>

#include "platform/joystick.h"

extern uint32_t joystick_buttons;       // the mask of the last successful poll
extern uint32_t joystick_buttons_prev;  // the mask the last change was measured against

// Start-up: opens joystick 1 when the configuration is interactive and one is plugged in
// (logged); shutdown closes it.
void joystick_start();
void joystick_stop();
// One step: reads joystick 1; nothing changes when that fails.
void joystick_poll();
// The step on a given position (what joystick_poll does after reading).
void joystick_apply(const JoystickPosition& position);
