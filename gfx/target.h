// Drawing into the GUI render target: lines, outlines, boxes and pictures of both kinds,
// each reporting the rectangle it touched to the dirty list (gfx/gui_dirty.h) while
// tgt_dirty_on is set; the text cursor's state and blink; tiled fill patterns; the x/y
// pad's cross.
//
// Lines, outlines, pattern fills and the cursor underline write only pixels inside
// gui_width x gui_height; boxes must end before the GUI picture's last column and row;
// pictures clip to the clip rectangle and to the source. Reported rectangles are those the
// operation was asked to draw (lines) or drew (boxes, pictures).
// Threads: only the thread that renders the GUI; these values have no lock.
#pragma once
#include <cstdint>

#include "core/picture.h"

extern uint32_t* tgt_pixels;   // row 0, column 0 of the target; pixels 0x00RRGGBB
extern int32_t tgt_pitch;      // bytes from one row to the next (gui_width * 4)
extern int32_t tgt_clip_left;  // clip rectangle of the picture operations, edges inclusive
extern int32_t tgt_clip_top;
extern int32_t tgt_clip_right;
extern int32_t tgt_clip_bottom;
extern int32_t gui_cell_x;  // text-grid cell (8 x 8 pixels) where the current widget starts
extern int32_t gui_cell_y;

// Colours are {r, g, b}; the pixel written is r << 16 | g << 8 | b.
void tgt_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* rgb);
// Every step-th pixel from the left (x-major) or upper (y-major) end; step at least 1.
void tgt_line_dotted(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t step, const uint8_t* rgb);
// Four edges: top, right, bottom, left, each reported as a line.
void tgt_rect(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* rgb);
void tgt_rect_dotted(int32_t x, int32_t y, int32_t w, int32_t h, int32_t step, const uint8_t* rgb);
// Nothing when x < 0, y < 0, x + w >= gui_width or y + h >= gui_height.
void tgt_box(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* rgb);

// Regions (w, h of -1: the picture's size) of 32-bit pictures: copied; keyed (source pixels
// equal to 0xFF000000 | key left out).
void tgt_pic(int32_t x, int32_t y, int32_t w, int32_t h, const Picture* pic, int32_t sx, int32_t sy);
void tgt_pic_key(int32_t x, int32_t y, int32_t w, int32_t h, const Picture* pic, int32_t sx, int32_t sy, uint32_t key);
// Regions of 8-bit pictures: as grey; as a ramp from black to the colour; as grey with
// value `index` in the colour and value `key` left out (key wins); as grey less `key`.
void tgt_pic_grey(int32_t x, int32_t y, int32_t w, int32_t h, const Picture* pic, int32_t sx, int32_t sy);
void tgt_pic_grey_tint(int32_t x, int32_t y, int32_t w, int32_t h, const Picture* pic, int32_t sx, int32_t sy,
                       const uint8_t* rgb);
void tgt_pic_indexed(int32_t x, int32_t y, int32_t w, int32_t h, const Picture* pic, int32_t sx, int32_t sy,
                     uint8_t key, uint8_t index, const uint8_t* rgb);
void tgt_pic_grey_key(int32_t x, int32_t y, int32_t w, int32_t h, const Picture* pic, int32_t sx, int32_t sy,
                      uint8_t key);
// The whole picture at text-grid cell (cx, cy) of the current widget: kind 2 as tgt_pic,
// kind 1 as tgt_pic_grey, other kinds not at all. A null picture logs "NULLPIC".
void tgt_pic_any(int32_t cx, int32_t cy, const Picture* pic);
// Frees the pixels with the platform's free and nulls them; the memory count is untouched.
void pic_release(Picture& pic);

// ---- text cursor ----
struct GuiCursor {
    int32_t x, y;            // cell of the cursor in the text grid
    int32_t prev_x, prev_y;  // its cell at the previous GUI render
    int32_t state;           // 0 no underline on screen, 1 drawn, 2 to be erased
    int32_t on;              // 1 while it blinks
};
extern GuiCursor gui_cursor;

void gui_cursor_set_pos(int32_t x, int32_t y);  // cells relative to the current widget
void gui_cursor_show();
void gui_cursor_hide();
// The blink, in two halves around the text grid's drawing of its changed cells. `mark`
// marks a cell for redraw. Before: the cell that lost its underline. After: at time_now
// mod 500 above 250 an underline is taken away, below 250 one is drawn (the six inner
// pixels of the cell's bottom row inverted).
void gui_cursor_blink_before(void (*mark)(int32_t cx, int32_t cy));
void gui_cursor_blink_after(void (*mark)(int32_t cx, int32_t cy));

// ---- patterns and marks ----
constexpr int TGT_PATTERN_COUNT = 32;
constexpr int TGT_PATTERN_SIZE = 16;
// 512 x 16 32-bit picture, pattern n at columns 16n..16n+15; 0 is transparent. The GUI
// loads it before panels fill patterns; until then fills draw nothing.
extern Picture tgt_patterns;
// The pattern tiled from the target's own origin (target pixel (px, py) takes pattern pixel
// (px mod 16, py mod 16)); reported whole.
void tgt_pattern_fill(int32_t x, int32_t y, int32_t w, int32_t h, int32_t pattern);
// Four 4-pixel bands inside the rectangle: top, bottom, left, right, each reported.
void tgt_pattern_border(int32_t x, int32_t y, int32_t w, int32_t h, int32_t pattern);
// Column n / 2 and row n / 2 of an n x n 8-bit picture set to 128.
void pic_draw_cross(Picture& pic, int32_t n);
