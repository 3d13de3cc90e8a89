// One screen setup for GUI tests of any grid size, below every layer that draws a GUI page.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "core/gui_shared.h"
#include "core/input.h"  // gui_width, gui_height
#include "gfx/gui_dirty.h"
#include "gfx/target.h"
#include "guikit/core/gui_core.h"
#include "guikit/core/window.h"

// A GUI of w x h pixels drawing into `target`: blank font, a clip over the whole target,
// two-frame redraws, no dirty reports (GUI tests of any grid size start from this).
inline void gui_test_screen(int32_t w, int32_t h, std::vector<uint32_t>& target) {
    gui_core_reset_for_test();
    gui_shared_reset_for_test();
    static const std::array<uint8_t, 2048> blank_font{};
    gui_font_use(blank_font.data());
    gui_font_init(w, h);
    gui_redraw_count = 2;
    target.assign(size_t(w) * h, 0);
    tgt_pixels = target.data();
    tgt_pitch = w * 4;
    tgt_clip_left = tgt_clip_top = 0;
    tgt_clip_right = w - 1;
    tgt_clip_bottom = h - 1;
    gui_width = w;
    gui_height = h;
    tgt_dirty_on = 0;
}

// A left click on pixel (x, y) through the GUI's input routing: the press, then the release.
inline void gui_test_click(int32_t x, int32_t y) {
    gui_event_kind = GUI_EVENT_POINTER;
    gui_mouse_x = x;
    gui_mouse_y = y;
    gui_mouse_left = gui_mouse_click = 1;
    gui_input();
    gui_mouse_left = gui_mouse_click = 0;
    gui_input();
}

// Press on pixel (x, y), move to (x, y2) with the button held (through the midpoint when
// `midway`), let go there: one drag through the GUI's input routing.
inline void gui_test_drag(int32_t x, int32_t y, int32_t y2, bool midway = false) {
    gui_event_kind = GUI_EVENT_POINTER;
    gui_mouse_x = x;
    gui_mouse_y = y;
    gui_mouse_left = gui_mouse_click = 1;
    gui_input();
    gui_mouse_click = 0;
    if (midway) {
        gui_mouse_y = (y + y2) / 2;
        gui_input();
    }
    gui_mouse_y = y2;
    gui_input();
    gui_mouse_left = 0;
    gui_input();
}
