// Text in the six built-in bitmap fonts (gfx/fonts/bitmap_fonts.h) into screen-size frames and
// pictures, and text in picture fonts.
//
// The printing forms take a printf format: outside text (script, file or log text) goes in
// through "%s", never as the format. Formatted text is cut to 255 characters. Cursor
// positions are taken as unsigned 16-bit values, so a glyph that starts left of or above
// the frame is left out whole; frame writes are clipped pixel by pixel (gfx_put_pixel),
// picture writes glyph by glyph (a glyph that does not fit whole is skipped). A code
// outside a font's first..last draws nothing and advances by the cell width (0 in the
// proportional font); a font number above 5 draws nothing.
// Threads: any; font_colour is the one shared word.
#pragma once
#include <atomic>
#include <cstdint>

#include "core/picture.h"
#include "gfx/fonts/bitmap_fonts.h"

// 0x00RRGGBB written into every ink pixel by font_print; white at start.
extern std::atomic<uint32_t> font_colour;

void font_print(uint32_t* dst, int32_t x, int32_t y, uint8_t font, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
// A 32-bit picture (kind 2) takes `value`, any other kind its low byte.
void font_print_pic(Picture& pic, uint32_t value, int32_t x, int32_t y, uint8_t font, const char* format, ...)
    __attribute__((format(printf, 6, 7)));
// The width and height font_print would cover; an empty text is 0 x the font height, a
// final line feed counts an empty last line.
void font_measure(int32_t* out_w, int32_t* out_h, uint8_t font, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// One glyph by index (not code) in `colour` (a whole 32-bit pixel value).
void font_glyph(uint32_t* dst, uint16_t x, uint16_t y, uint8_t font, uint8_t glyph, uint32_t colour);
// The same at double size: every ink bit a 2 x 2 block.
void font_glyph2x(uint32_t* dst, uint16_t x, uint16_t y, uint8_t font, uint8_t glyph, uint32_t colour);
// One glyph into a picture, only when it fits whole (note: glyph before font).
void font_glyph_pic(Picture& pic, uint32_t value, uint16_t x, uint16_t y, uint8_t glyph, uint8_t font);

// Plain text with a picture font: an 8-bit picture whose row 0 holds the glyph cells of
// codes 32, 33, ... separated by pixels of 127, whose glyph height is the first row that
// starts with 127 (the whole picture when none does), and whose ink is 255. Line feed and
// carriage return go down one glyph height to x; a glyph advances by its width plus the
// separator. Codes without a cell (below 32, above 127, beyond the cells of row 0) are
// skipped. Pixels are clipped to the frame one by one.
void gfx_text_picfont(uint32_t* dst, const Picture& font, int32_t x, int32_t y, const char* text, const uint8_t* rgb);
