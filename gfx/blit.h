// Picture blitters: a region of a Picture into a screen-size 32-bit frame, opaque, added,
// multiplied, keyed, blended or from a grey picture.
//
// Common arguments: dst (a screen_width x screen_height frame), x, y (the region's top left
// in the frame, may be negative), w, h (-1: the picture's width or height), pic, sx, sy (the
// region's top left in the picture). The region is cut to the picture and to the screen; a
// negative x or y moves the source start instead, and a negative sx or sy moves the
// destination start, so nothing outside the picture is read. A picture without pixels draws
// nothing, and so does a grey picture given to a 32-bit member.
// Colours are three bytes red, green, blue. Levels use their low 8 bits.
//
// Threads: no shared writable state; each caller draws into its own frame.
#pragma once
#include <cstdint>

#include "core/picture.h"

void gfx_blit(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const Picture& pic, int32_t sx, int32_t sy);
// Blue, green, red saturate at 255; the fourth byte stays.
void gfx_blit_add(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const Picture& pic, int32_t sx, int32_t sy);
// gfx_blit_add into frame_current.
void gfx_blit_add_work(int32_t x, int32_t y, int32_t w, int32_t h, const Picture& pic, int32_t sx, int32_t sy);
// The source scaled by (s * level) >> 8 before the saturating add.
void gfx_blit_add_level(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const Picture& pic, int32_t sx,
                        int32_t sy, int32_t level);
// Each channel: blend table row s at column d.
void gfx_blit_mul(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const Picture& pic, int32_t sx, int32_t sy);
// 8-bit source: pixel = g * 65793.
void gfx_blit_grey(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const Picture& pic, int32_t sx, int32_t sy);
// 8-bit source added at a level, in a colour (null: grey into all three channels).
void gfx_blit_grey_add(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const Picture& pic, int32_t sx,
                       int32_t sy, int32_t level, const uint8_t* rgb);
// 8-bit source blended at level 0..255 through the blend table; 255 copies opaque grey.
void gfx_blit_grey_alpha(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const Picture& pic, int32_t sx,
                         int32_t sy, int32_t level);
// 8-bit source through a colour ramp from black to the colour.
void gfx_blit_grey_tint(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const Picture& pic, int32_t sx,
                        int32_t sy, const uint8_t* rgb);
// Skips source pixels equal to key | 0xFF000000, copies the others whole.
void gfx_blit_key(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const Picture& pic, int32_t sx, int32_t sy,
                  uint32_t key);
// 8-bit source: grey values equal to the key's low byte are skipped.
void gfx_blit_grey_key(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const Picture& pic, int32_t sx,
                       int32_t sy, int32_t key);
