// "INFO LINE": the one-row window at grid row 95 that shows where the keys and MIDI keys go
// (the key focus, a click or wheel steps it), the MIDI touch pad's focus and a small fader for
// the master fade. Built once by the VJ GUI start and shown for the run.
//
// Threads: the GUI thread (the core thread in a run).
#pragma once
#include <cstdint>

struct GuiWindow;

extern GuiWindow info_line_window;

// Builds, registers and shows the window.
void info_line_build();
// The key focus text: control off, keys held by the GUI, else the selected row's name.
const char* info_key_focus_label(int32_t user, uint8_t* force);
// Click contract of the key focus text: a press steps once, a wheel by its notches, through
// the rows 5, 6, 7, 0, 1, 2, 3, 8 (wrapping).
void info_key_focus_next(int32_t user);
// The touch pad's focus text; empty while the pad is off.
const char* info_pad_focus_label(int32_t user, uint8_t* force);
