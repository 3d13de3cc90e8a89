// The GUI target's dirty-rectangle list.
#include "gfx/gui_dirty.h"

// Collects changed rectangles in one fixed array that the two add functions fill from index 0 and
// gui_dirty_clear rewinds by resetting the count, leaving old entries in place.
GuiDirtyList gui_dirty;
std::atomic<uint8_t> tgt_dirty_on{0};

namespace {
bool dirty_refused() { return gui_dirty.full_redraw || gui_dirty.dirty_count >= GUI_DIRTY_MAX; }
}  // namespace

void gui_dirty_add(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (dirty_refused()) return;
    gui_dirty.dirty[gui_dirty.dirty_count++] = GuiDirtyRect{x, y, w, h};
}

void gui_dirty_add_merge(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (dirty_refused()) return;
    if (gui_dirty.dirty_count > 0) {
        GuiDirtyRect& last = gui_dirty.dirty[gui_dirty.dirty_count - 1];
        // With last = {10, 5, 8, 16}, a call for (18, 5, 8, 16) meets x == 10 + 8 and widens it to
        // {10, 5, 16, 16}.
        if (x == last.x + last.w && y == last.y && h == last.h) {
            last.w += w;
            return;
        }
    }
    gui_dirty.dirty[gui_dirty.dirty_count++] = GuiDirtyRect{x, y, w, h};
}

void gui_dirty_clear() {
    gui_dirty.full_redraw = 0;
    gui_dirty.dirty_count = 0;
}
