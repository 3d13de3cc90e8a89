// The GUI frame passes (the launch screen's gui_render and the panel frame gui_frame_vj)
// and the small services widget handlers use on every message: the pointer, the hit test
// and printing relative to the served widget.
//
// Threads: the GUI thread, never while gui_input or a window operation runs.
#pragma once
#include <cstdint>

#include "core/picture.h"

extern int32_t gui_init_width, gui_init_height;  // GUI size recorded at the GUI start
extern int32_t gui_pointer_x, gui_pointer_y;     // software pointer, absolute GUI pixels
extern int32_t tgt_offset_x;                     // GUI's column inside a wider target

// Panel frame state.
extern int32_t gui_clear_frames;     // frames that clear the whole picture; starts at 2
extern uint8_t gui_wallpaper_on;     // clear to the wallpaper instead of black
extern Picture gui_wallpaper;        // 32-bit, gui_init_width x gui_init_height
extern Picture gui_pointer_sprite;   // 32-bit; 0xFF000000 is transparent
extern int32_t gui_layout;           // panel layout; live area (640 + 160 * layout) x 480
extern uint8_t gui_popup_open[3];    // menu, structure, about popups
extern int32_t gui_popup_rect[4];    // cell rectangle the popups share: x, y, w, h

// Hooks of the panels (installed by the panel code; null does nothing).
extern void (*gui_panels_show_fn)();
extern void (*gui_structure_update_fn)();
// Draws what lies under the panels (the VJ GUI's preview) into the panel frame's target,
// after its clears and before the windows refresh.
extern void (*gui_backdrop_fn)(uint32_t* target, int32_t pitch);

// The launch screen's frame: grid render, then the window refresh. x_offset is unused.
void gui_render(uint32_t* pixels, int32_t x_offset, int32_t pitch);
// The panel frame into a picture whose GUI starts at column x_offset.
void gui_frame_vj(uint32_t* pixels, int32_t x_offset, int32_t pitch);
// Index (0..3) of the frame buffer the last panel frame drew into.
int32_t gui_frame_buffer_index();

void gui_mouse_set_pos(int32_t x, int32_t y);
// 1 when the pointer (relative to the served widget) lies in the inclusive rectangle.
int32_t gui_mouse_in_rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Prints at cells relative to the served widget; the formatted result is not formatted again.
void gui_print_at(int32_t x, int32_t y, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Prints a label or item text of a page at cells relative to the served widget. Labels are
// formats without arguments: "%%" prints "%", and any other "%" prints itself (no argument
// is ever read). Texts that come from data go through gui_print_at(x, y, "%s", text).
void gui_print_label(int32_t x, int32_t y, const char* label);

// Timed picture overlays (nothing adds records in this build).
struct GuiOverlayPicture {
    int32_t width, height;  // cells
    uint32_t* pixels;       // 8 * width x 8 * height
};
struct GuiOverlay {
    int32_t x, y;  // cells
    GuiOverlayPicture* picture;
    int32_t countdown;
    GuiOverlay* next;
};
extern GuiOverlay* gui_overlays;
void gui_overlay_touch(const GuiOverlayPicture* picture);
void gui_overlays_draw();

// Pointer at (0, 0) and no saved pointer backgrounds (a new GUI start).
void gui_frame_pointer_reset();
// Frame pass state back to the start (tests only).
void gui_frame_reset_for_test();
