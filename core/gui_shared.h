// GUI state that the display layer and the GUI share. It lives in core so that every layer
// reaches it without an upward include.
//
// Threads: the core thread writes these during a run (the main thread in the launch screen).
#pragma once
#include <cstdint>

// Frames left in which the panel frame clears the picture and the grid and shows the panels
// again; raised, as a rule to gui_redraw_count, so that every frame buffer is rebuilt.
extern uint8_t gui_rebuild;
// The number of frame buffers every GUI change is drawn into, one a frame: 0 until the GUI
// start sets it (2).
extern int32_t gui_redraw_count;
// While set, the information overlay marks the mouse position (the hotkeys toggle it; the
// colour-key transition sets it while clicks pick colours).
extern uint8_t pointer_marker;

// Back to the start values (tests only).
void gui_shared_reset_for_test();
