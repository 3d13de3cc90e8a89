// Alpha blitters and alpha-channel helpers: pictures mixed into a frame by their alpha byte
// and a level through the blend table, and the fourth byte of a picture set from a value or
// a mask.
//
// Arguments and clipping as the blitters of gfx/blit.h.
// Threads: no shared writable state; the blend table is only read.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/picture.h"

// tint: 0x00RRGGBB or 0 for none. Weight per pixel: without pixel alpha (level * 255) >> 9,
// or 127 with a tint; with pixel alpha A >> 1 at level 255 or with a tint, else
// (A * level) >> 9. The destination's fourth byte is never written.
void gfx_blit_alpha(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const Picture& pic, int32_t sx,
                    int32_t sy, uint8_t use_pixel_alpha, uint32_t tint, uint8_t level);
// True when the blend table's rows 0..127 are the exact weights r / 127 (the shipped table's).
// A 32 KB compare: callers that blit many times a frame ask once and pass the answer on.
bool gfx_blend_rows_exact();
// For a destination with its own alpha: without pixel alpha an opaque copy of all four
// bytes; with it the colour as gfx_blit_alpha and the source's alpha added into the fourth
// byte (held at 255), except with a tint.
// `exact_rows`: the caller found gfx_blend_rows_exact() true for the table in place; the
// colours are then computed in wide lanes instead of looked up, the same bytes.
void gfx_blit_alpha_accum(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const Picture& pic, int32_t sx,
                          int32_t sy, uint8_t use_pixel_alpha, uint32_t tint, uint8_t level,
                          bool exact_rows = false);
// gfx_blit_alpha_accum's pixels inside the frame's columns [x0, x1) and rows [y0, y1) only:
// parts of the frame drawn apart, on any threads, give the bytes of one call over all of them.
void gfx_blit_alpha_accum_part(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const Picture& pic,
                               int32_t sx, int32_t sy, uint8_t use_pixel_alpha, uint32_t tint, uint8_t level,
                               bool exact_rows, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// One line of gfx_blit_alpha_accum_lines_part: a blit with the pixels' alpha at `level`.
struct GfxAccumLine {
    int32_t x, y, w, h, sx, sy;  // as gfx_blit_alpha_accum's
    uint8_t level;
};
// The lines in order, each as gfx_blit_alpha_accum_part(dst, x, y, w, h, pic, sx, sy, 1, 0,
// level, exact_rows, x0, y0, x1, y1) would blend it: the same bytes. With `exact_rows` the
// pixels of a row are blended by every wide line over them in turn while held in registers, so
// that many lines over one place load and store the frame once.
// Threads: as gfx_blit_alpha_accum_part; keeps its scratch per thread.
void gfx_blit_alpha_accum_lines_part(uint32_t* dst, const GfxAccumLine* lines, size_t count,
                                     const Picture& pic, bool exact_rows, int32_t x0, int32_t y0, int32_t x1,
                                     int32_t y1);
void pic_set_alpha(Picture& pic, uint8_t value);
// The fourth byte of each pixel from the mask's byte; without `keep` the mask's pixels are
// released (free_picture). Nothing when the mask has fewer pixels than the picture.
void pic_alpha_from_mask(Picture& pic, Picture& mask, uint8_t keep);
// The fourth byte from table[mask byte]; the mask is kept.
void pic_alpha_from_mask_lut(Picture& pic, const Picture& mask, const uint8_t* table);
