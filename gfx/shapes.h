// Circles into screen-size 32-bit frames: rings written solid, blended, anti-aliased or with
// random gaps, discs of anti-aliased lines, and discs through which a second frame shows.
//
// Every pixel or span is clipped to 0 <= x < screen_width, 0 <= y < screen_height; nothing
// is kept between calls. Colours are three bytes red, green, blue. Coinciding pixels of the
// eight (or sixteen) symmetric points are not merged: the blending forms blend them again.
// Threads: any; each caller draws into its own frame. The random forms take eight values of
// the calling thread's crt_rand() on every call, whatever the radius.
#pragma once
#include <cstdint>

void gfx_ring(uint32_t* dst, int32_t cx, int32_t cy, int32_t r, const uint8_t* rgb);
// Octant k of each step is kept only while gate k (one crt_rand() % 256 each) < density.
void gfx_ring_random(uint32_t* dst, int32_t cx, int32_t cy, int32_t r, int32_t density, const uint8_t* rgb);
// Coverage blend at the low 8 bits of alpha.
void gfx_ring_alpha(uint32_t* dst, int32_t cx, int32_t cy, int32_t r, const uint8_t* rgb, int32_t alpha);
// Two pixels a point, inner and outer, blended by the distance's fraction at `level`
// (coverages wrap at 256). A negative radius steps as its own magnitude while
// trunc(r * 0.7071...) + 1 stays >= 0: -1 draws as 1, -2 only the first step of 2.
void gfx_ring_aa(uint32_t* dst, int32_t cx, int32_t cy, int32_t r, const uint8_t* rgb, int32_t level);
void gfx_ring_aa_random(uint32_t* dst, int32_t cx, int32_t cy, int32_t r, int32_t density, const uint8_t* rgb,
                        int32_t level);
// Filled by horizontal anti-aliased lines at `opacity`; rows are drawn again where steps repeat them.
void gfx_disc(uint32_t* dst, int32_t cx, int32_t cy, int32_t r, const uint8_t* rgb, int32_t opacity);
// The rows forms draw only frame rows [row_first, row_end): the bands of any split, drawn in
// turn, give the bytes of the whole call.
void gfx_ring_alpha_rows(uint32_t* dst, int32_t cx, int32_t cy, int32_t r, const uint8_t* rgb, int32_t alpha,
                         int32_t row_first, int32_t row_end);
void gfx_ring_aa_rows(uint32_t* dst, int32_t cx, int32_t cy, int32_t r, const uint8_t* rgb, int32_t level,
                      int32_t row_first, int32_t row_end);
void gfx_disc_rows(uint32_t* dst, int32_t cx, int32_t cy, int32_t r, const uint8_t* rgb, int32_t opacity,
                   int32_t row_first, int32_t row_end);
// `src` (a second screen-size frame) shows through at `level` 0..255 by the blend table;
// the fourth byte becomes 255. Spans end one pixel short on the right.
void gfx_disc_blend(uint32_t* dst, int32_t cx, int32_t cy, int32_t r, const uint32_t* src, int32_t level);
