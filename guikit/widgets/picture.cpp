// Picture, canvas, callback and sub-window widgets: types 7 (canvas), 8 (picture tabs),
// 10 (sub-window), 11 (picture), 12 (message callback), 20 (input callback). The page
// draws and reacts through these in its own way; pictures belong to the page, never to the
// widget.
#include "core/gui_shared.h"
#include "gfx/target.h"
#include "guikit/core/frame.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"

namespace {

// Nothing can be drawn before a frame pass has named its target.
bool target_ready() {
    return tgt_pixels != nullptr;
}

// One counted refresh used; a negative count (a declaration's -1) counts as the last one.
void count_down(int32_t& countdown) {
    countdown = countdown > 0 ? countdown - 1 : 0;
}

// ---- picture ----

// The page's refresh callback may change the picture and raise the countdown; each counted
// refresh draws the picture once, so a change reaches every frame buffer.
void picture_refresh(GuiPictureDesc& d) {
    if (d.refresh) d.refresh(&d);
    if (d.countdown == 0) return;
    if (d.picture && target_ready()) tgt_pic_any(0, 0, d.picture);
    count_down(d.countdown);
}

// ---- picture tabs ----

void pic_tabs_refresh(GuiPicTabsDesc& d) {
    if (d.countdown == 0) return;
    const GuiPicTabsItem* items = gui_items_of<GuiPicTabsItem>(&d);
    // A sheet that is not a colour picture would be read past its pixels.
    if (d.sheet && d.sheet->kind == PICTURE_COLOR && target_ready()) {
        const int32_t ox = 8 * gui_cell_x + d.x_offset, oy = 8 * gui_cell_y + d.y_offset;
        for (int32_t i = 0; i < d.count; ++i) {
            const GuiPicTabsItem& it = items[i];
            const int32_t sy = i == d.selected ? it.y1 : it.y1 + d.shift;
            tgt_pic(ox + it.x1, oy + it.y1, it.x2 - it.x1 + 1, it.y2 - it.y1 + 1, d.sheet, it.x1, sy);
        }
    }
    count_down(d.countdown);
}

// A click on another tab selects it and draws the row again; the selected tab ignores it.
void pic_tabs_input(GuiPicTabsDesc& d) {
    if (!gui_mouse_click) return;
    const GuiPicTabsItem* items = gui_items_of<GuiPicTabsItem>(&d);
    for (int32_t i = 0; i < d.count; ++i) {
        const GuiPicTabsItem& it = items[i];
        if (i == d.selected || !gui_mouse_in_rect(d.x_offset + it.x1, d.y_offset + it.y1, d.x_offset + it.x2,
                                                  d.y_offset + it.y2))
            continue;
        d.selected = i;
        if (d.callback) d.callback(i);
        d.countdown = gui_redraw_count;
    }
}

// ---- canvas ----

void canvas_draw(GuiCanvasDesc& d) {
    d.cell_countdown = 0;
    if (d.cell_draw) d.cell_draw(gui_cell_x, gui_cell_y, &d);
    d.pixel_countdown = gui_redraw_count;
}

void canvas_refresh(GuiCanvasDesc& d) {
    if (d.pixel_countdown != 0) {
        if (d.pixel_draw) d.pixel_draw(8 * gui_cell_x, 8 * gui_cell_y, &d);
        count_down(d.pixel_countdown);
    }
    if (d.cell_countdown != 0) {
        if (d.cell_draw) d.cell_draw(gui_cell_x, gui_cell_y, &d);
        count_down(d.cell_countdown);
    }
}

// ---- sub-window ----

// The embedded window follows whichever widget serves it: moved and sized at every message,
// with its callbacks and private copies around it.
void subwindow_msg(uint8_t message, GuiWindow& w) {
    w.x = gui_cell_x;
    w.y = gui_cell_y;
    w.w = gui_area_w;
    w.h = gui_area_h;
    if (w.pre) w.pre();
    if (w.bound) gui_window_load_copies(&w);
    switch (message) {
        case GUI_MSG_DRAW: gui_window_show(&w); break;
        case GUI_MSG_REFRESH: gui_window_refresh(&w); break;
        case GUI_MSG_INPUT: gui_window_input(&w); break;
        case GUI_MSG_HIDE: gui_window_hide(&w); break;
        default: break;
    }
    if (w.bound) gui_window_save_copies(&w);
    if (w.post) w.post();
}

}  // namespace

void gui_picture_msg(uint8_t message, void* descriptor) {
    auto& d = *static_cast<GuiPictureDesc*>(descriptor);
    switch (message) {
        case GUI_MSG_DRAW: d.countdown = gui_redraw_count; break;
        case GUI_MSG_REFRESH: picture_refresh(d); break;
        case GUI_MSG_INPUT:
            if (d.input) d.input(&d);
            break;
        default: break;
    }
}

void gui_pic_tabs_msg(uint8_t message, void* descriptor) {
    auto& d = *static_cast<GuiPicTabsDesc*>(descriptor);
    switch (message) {
        case GUI_MSG_DRAW: d.countdown = gui_redraw_count; break;
        case GUI_MSG_REFRESH: pic_tabs_refresh(d); break;
        case GUI_MSG_INPUT: pic_tabs_input(d); break;
        default: break;
    }
}

void gui_canvas_msg(uint8_t message, void* descriptor) {
    auto& d = *static_cast<GuiCanvasDesc*>(descriptor);
    switch (message) {
        case GUI_MSG_DRAW: canvas_draw(d); break;
        case GUI_MSG_REFRESH: canvas_refresh(d); break;
        case GUI_MSG_INPUT:
            if (d.input) d.input(8 * gui_cell_x, 8 * gui_cell_y, &d);
            break;
        default: break;
    }
}

// Bits 1, 2, 4 and 8 stand for draw, refresh, input and hide.
void gui_msg_fn_msg(uint8_t message, void* descriptor) {
    auto& d = *static_cast<GuiMsgFnDesc*>(descriptor);
    if (message > GUI_MSG_HIDE) return;
    const int32_t bit = 1 << message;
    if ((d.mask & bit) && d.callback) d.callback(bit);
}

// The one widget that gets key events; with capture keys set it holds the keyboard for the
// GUI while shown.
void gui_input_fn_msg(uint8_t message, void* descriptor) {
    auto& d = *static_cast<GuiInputFnDesc*>(descriptor);
    switch (message) {
        case GUI_MSG_DRAW:
            if (d.capture_keys) gui_key_capture = 1;
            break;
        case GUI_MSG_HIDE:
            if (d.capture_keys) gui_key_capture = 0;
            break;
        case GUI_MSG_INPUT:
            if (d.callback) d.callback();
            break;
        default: break;
    }
}

void gui_subwindow_msg(uint8_t message, void* descriptor) {
    auto& d = *static_cast<GuiSubwindowDesc*>(descriptor);
    if (d.window) subwindow_msg(message, *d.window);
}
