// The page frame every source page begins with: a page-frame widget at cell (0, 0) whose
// descriptor carries these two callbacks. When the page is drawn the cell callback empties
// the page's cells; on the following refreshes the pixel callback paints the black box
// behind them.
// Threads: the GUI thread, as every widget callback.
#pragma once
#include <cstdint>

#include "guikit/widgets/widget_types.h"

constexpr int32_t PANEL_FRAME_BOX_W = 374;   // pixels
constexpr int32_t PANEL_FRAME_BOX_H = 187;
constexpr int32_t PANEL_FRAME_CELLS_W = 45;  // cells
constexpr int32_t PANEL_FRAME_CELLS_H = 22;

// The black box of 374 x 187 pixels with its corner at (x + 1, y - 4) of the GUI picture; a
// box that would leave the picture is not drawn. The descriptor is not read.
void panel_frame_draw(int32_t x, int32_t y, GuiCanvasDesc* descriptor);
// Empties the 45 x 22 cells whose corner is one cell right of (x, y), in the drawn and the
// shown planes. The descriptor is not read.
void gui_panel_clear(int32_t x, int32_t y, GuiCanvasDesc* descriptor);

// A page-frame descriptor with both callbacks and no input.
constexpr GuiCanvasDesc panel_frame_descriptor() { return {0, panel_frame_draw, gui_panel_clear, nullptr, 0}; }
