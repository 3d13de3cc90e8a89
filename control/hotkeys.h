// The engine's keyboard controls for live use: row selection, sources on the function keys,
// fader transitions, maps and rotation, blur types, slot operations, the Right-Ctrl hotkeys,
// the command prompt and the state browser.
//
// Threads: the core thread (the frame loop's key handling).
#pragma once
#include <cstdint>

// One key press that reached the engine's key control (input_event filled).
void hotkeys_handle(uint8_t key);
// The current input event to one fader's transition: 0 fader 3, 1 fader 1, 2 fader 2.
void fader_input_by_index(int index);

// The state browser's position in its folder, and the last Right-Ctrl + Right press (ms).
extern int32_t state_browser_index;
extern int32_t last_right_press;
// Switches the Right-Ctrl hotkeys toggle for the info overlay and the GUI to read.
extern uint8_t info_overlay_on;   // the on-screen information text (it also enables the prompt)
extern uint8_t mouse_pointer_on;  // the overlay draws the mouse pointer
extern uint8_t gui_alt_view;      // the GUI's alternative view

void hotkeys_reset_for_test();
