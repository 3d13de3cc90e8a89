// The GUI core's public header: the text grid, windows and messages, the frame passes, and
// the GUI start that every GUI (launch screen or panels) runs first.
#pragma once
#include <cstdint>

#include "guikit/core/frame.h"
#include "guikit/core/grid.h"
#include "guikit/core/window.h"

// Back to zero before a GUI start: pointer and its saved backgrounds, serving context,
// capture, gui_redraw_count, the recorded GUI size, the event fields, the clip rectangle and
// tgt_dirty_on. Registered windows, the grid and the render target's pixels are kept.
void gui_state_reset();
// The GUI start for a width x height GUI picture: the grid and its font, the fill patterns
// ("velmora\patterns.tga"), clip rectangle, pointer at (512, 384), serving context on the
// whole grid, no capture, gui_redraw_count 2; `windowed` turns on the dirty reports.
void gui_core_start(int32_t width, int32_t height, bool windowed);
// Grid, windows, frame passes and the pattern picture back to the start (tests only).
void gui_core_reset_for_test();
