// The source pages' frame: see panel_frame.h.
#include "sources/panel_frame.h"

#include "gfx/target.h"
#include "guikit/core/grid.h"

// Paints a page frame's black box and empties its cells, both starting one column right of x;
// neither callback reads its descriptor.
void panel_frame_draw(int32_t x, int32_t y, GuiCanvasDesc*) {
    static const uint8_t black[3] = {0, 0, 0};
    tgt_box(x + 1, y - 4, PANEL_FRAME_BOX_W, PANEL_FRAME_BOX_H, black);
}

void gui_panel_clear(int32_t x, int32_t y, GuiCanvasDesc*) {
    gui_grid_clear_rect(x + 1, y, PANEL_FRAME_CELLS_W, PANEL_FRAME_CELLS_H);
}
