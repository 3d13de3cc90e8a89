// The GUI core's public header: the text grid, windows and messages, the frame passes, and
// the GUI start that every GUI (launch screen or panels) runs first.
#pragma once
#include <cstdint>

#include "gui/core/frame.h"
#include "gui/core/grid.h"
#include "gui/core/window.h"

// The GUI start for a width x height GUI picture: the grid and its font, the fill patterns
// ("velmora\patterns.tga"), clip rectangle, pointer at (512, 384), serving context on the
// whole grid, gui_redraw_count 2; `windowed` turns on the dirty reports.
void gui_core_start(int32_t width, int32_t height, bool windowed);
