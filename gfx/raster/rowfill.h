// Row fills with fades, the GUI's 8 x 8 glyph cells and the halving of a double-size canvas.
//
// Threads: no state. The glyph cells run on the GUI thread and read frame_output.
#pragma once
#include <cstdint>

// n pixels of the colour: type 0 plain, 1 fading in from black, 2 fading out; any other
// type, or n below 1, writes nothing.
void gfx_row_fill_gradient(uint32_t* dst, uint32_t colour, int32_t n, uint8_t type);
// The source row (screen_width pixels) into n rows from dst, faded as above along the rows.
void gfx_rows_copy_fade(uint32_t* dst, const uint32_t* src, int32_t n, uint8_t type);
// Rows [first, end) of those n (held to 0..n), each faded as in the whole call.
void gfx_rows_copy_fade_rows(uint32_t* dst, const uint32_t* src, int32_t n, uint8_t type, int32_t first, int32_t end);
// One 8 x 8 cell of the glyph at glyphs + glyph_offset into dst + dst_offset (bytes; pitch
// in bytes): set bits the foreground, clear bits the background.
void gfx_glyph8_cell(const uint8_t* glyphs, int32_t glyph_offset, uint8_t* dst, int32_t pitch, int32_t dst_offset,
                     uint32_t foreground, uint32_t background);
// Background: frame_output at background_offset (bytes), blue, green, red shifted down by
// 2, plus `add` as one 32-bit sum; then the set bits in the foreground.
void gfx_glyph8_shaded(const uint8_t* glyphs, int32_t glyph_offset, uint8_t* dst, int32_t pitch, int32_t dst_offset,
                       int32_t background_offset, uint32_t foreground, uint32_t add);
// Set bits only.
void gfx_glyph8(const uint8_t* glyphs, int32_t glyph_offset, uint8_t* dst, int32_t pitch, int32_t dst_offset,
                uint32_t colour);
// Halves a (2 * dw) x (2 * dh) frame into dw x dh by 2 x 2 means of all four bytes (the
// particles canvas of twice the screen size; 1920 x 1080 from 3840 x 2160 at full HD).
void gfx_reduce_2160_to_1080(uint32_t* dst, const uint32_t* src, int32_t dw, int32_t dh);
