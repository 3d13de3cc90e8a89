// Streaming posteffect kernels: histogram distortion, modulo, contour, anaglyph, the glyph
// mosaics and hue. Frames, the calling forms and the thread rules are those of kernels.h.
#pragma once
#include <cstdint>

// ---- histogram distortion ----
// One byte plane of a row (src and dst: byte 0, 1 or 2 of the first pixel of two distinct rows
// of screen_width pixels) rotated left by n with wrap-around: d[k] = b[(k + n) mod w], the
// modulo towards minus infinity. Only that byte of each destination pixel is written.
void row_copy_rotated_mod(const uint8_t* src, uint8_t* dst, int32_t n);
// A channel's colour histogram, counted anew by every call and kept between calls.
struct PeHistogram {
    uint32_t bins[3][256];  // blue, green, red
};
// Every row of each colour byte rotated by a running offset that follows the frame's
// histogram scaled to 0..level (row j reads bin j * 255 / (h - 1); the offset carries on from
// blue into green and red). Usual form; the fourth bytes of the result keep what the scratch
// frame held. Level 0, or fewer than 2 rows, does nothing.
void pe_histo_dist(uint32_t** frame, int32_t channel, int32_t level, PeHistogram& histogram);

// ---- modulo ----
// In place on a screen-size frame: B = r mod B, G = c mod G, R = (r + c) mod R (zero bytes
// stay zero, the fourth byte kept), with c a ramp along the columns and r one down the rows:
// mode 0 tent/tent, 1 falling/tent, 2 falling/falling. A tent of odd length gives its middle
// entry 255. Other modes, or a size below the ramps' minimum (4), change nothing.
void pe_modulo(uint32_t* pixels, int32_t mode);

// ---- contour ----
// Marks the pixels whose four neighbours lie on both sides of a step L, 2L, ... (< 256) into
// the channel's cleared scratch frame; kind 0 exchanges it in as the result, 1 adds it to the
// frame and 2 subtracts it (in place, no exchange). The luma kernel tests B + G + R against
// 3t and copies whole pixels; the rgb one tests each colour byte and copies only that byte.
// The level is held to 16..255.
void pe_countour_luma(uint32_t** frame, uint8_t channel, uint8_t level, uint8_t kind);
void pe_countour_rgb(uint32_t** frame, uint8_t channel, uint8_t level, uint8_t kind);

// ---- anaglyph ----
// Grey (B + G + R) / 3 of every pixel into frame_scratch2[channel] (as B = grey), then each
// pixel's grey smeared level * grey / 255 pixels: blue over x - d .. x, red over
// x + 1 .. x + d - 1, cut at the row's ends (the last column is never written), into the
// cleared scratch frame, which is exchanged in. Usual form; the level is held to 0..320.
// split, when given, runs body(ctx, first, stop) over row ranges covering [0, rows) once, in
// any order and on any threads; without it the rows run here in order (the same bytes).
using PeRowSplit = void (*)(int32_t rows, void (*body)(void* ctx, int32_t first, int32_t stop), void* ctx);
void pe_anaglyph(uint32_t** frame, int32_t channel, int32_t level, PeRowSplit split = nullptr);

// ---- glyph mosaics (in place on a screen-size frame) ----
// Each whole cell's mean colour picks glyph_map[mean] from the glyph bits (rows of cw / 8
// bytes, most significant bit leftmost). rgb: each colour byte shows its own mean's glyph in
// its mean, the fourth byte kept; luma: the glyph of (mB + mG + mR) / 3 in the mean colour,
// fourth byte 0, unset bits black. Columns and rows past the last whole cell are untouched.
void pe_font8x8_rgb(uint32_t* pixels, const uint8_t* glyph_bits, const uint8_t* glyph_map);
void pe_font8x8_luma(uint32_t* pixels, const uint8_t* glyph_bits, const uint8_t* glyph_map);
void pe_font8x16_rgb(uint32_t* pixels, const uint8_t* glyph_bits, const uint8_t* glyph_map);
void pe_font8x16_luma(uint32_t* pixels, const uint8_t* glyph_bits, const uint8_t* glyph_map);
void pe_font16x16_rgb(uint32_t* pixels, const uint8_t* glyph_bits, const uint8_t* glyph_map);
void pe_font16x16_luma(uint32_t* pixels, const uint8_t* glyph_bits, const uint8_t* glyph_map);

// ---- hue ----
// Each colour c becomes T(127 - L, a) + T(L, b) through the blend table, a and b the colours
// s and s + 1 places after c in the cycle red, green, blue (s = level / 128, L = level % 128),
// from the values before the call; the fourth byte kept. count -1: the whole screen; a count
// past the screen's pixels is held to them. A level outside 0..383 changes nothing.
void pe_hue(uint32_t* pixels, int32_t level, int32_t count);
