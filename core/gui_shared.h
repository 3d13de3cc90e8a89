// GUI state that the display layer and the GUI share. It lives in core so that every layer
// reaches it without an upward include.
//
// Threads: the core thread writes these during a run (the main thread in the launch screen).
#pragma once
#include <cstdint>

// Frames for which the GUI redraws its whole target; the GUI counts it down.
extern uint8_t gui_redraw_frames;
// The number of frames a full redraw takes (2 once the GUI is built).
extern uint8_t gui_buffer_count;
// While set, the information overlay marks the mouse position (the hotkeys toggle it; the
// colour-key transition sets it while clicks pick colours).
extern uint8_t pointer_marker;

// Back to the start values (tests only).
void gui_shared_reset_for_test();
