// Frame primitives on screen-size 32-bit frames: fill, clear, rectangles, boxes, copies,
// single pixels, channel extraction, and a few texture-map and inversion helpers.
//
// Every write is clipped to 0 <= x < screen_width, 0 <= y < screen_height. Colours are three
// bytes red, green, blue unless a packed 0xRRGGBB word is named; fills write the fourth byte 0.
// Threads: no state; each caller draws into its own frame.
#pragma once
#include <cstdint>

#include "core/picture.h"

void gfx_frame_fill(uint32_t* frame, const uint8_t* rgb);
// Null clears frame_current.
void gfx_frame_clear(uint32_t* frame);
// Rows [first, end) of that clear (held to the screen), so that bands of rows can share it.
void gfx_frame_clear_rows(uint32_t* frame, int32_t first, int32_t end);
// Outline as four lines (x1,y1)-(x2,y1)-(x2,y2)-(x1,y2)-(x1,y1); the alpha form blends at
// alpha 0..255 and blends each corner twice.
void gfx_rect(uint32_t* frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* rgb);
void gfx_rect_alpha(uint32_t* frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* rgb,
                    int32_t alpha);
// Inclusive rectangle x1..x2, y1..y2; nothing when x2 < x1 or y2 < y1.
void gfx_box(uint32_t* frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* rgb);
void gfx_box_xor(uint32_t* frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* rgb);
// The same rectangle of `src` into `dst` (two distinct screen-size frames).
void gfx_copy_rect(uint32_t* dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint32_t* src);
void gfx_put_pixel(uint32_t* frame, int32_t x, int32_t y, uint32_t rgb);
// Per channel ((c * a) >> 8) + ((d * (255 - a)) >> 8); the fourth byte stays.
void gfx_put_pixel_alpha(uint32_t* frame, int32_t x, int32_t y, uint32_t rgb, int32_t alpha);
// dst[i] = byte `channel` (0 blue .. 3 the fourth) of every pixel of the frame.
void gfx_frame_channel_to8(uint8_t* dst, const uint32_t* frame, int32_t channel);

// Texture (256 x 256) through screen-size u, v maps into frame_current; coordinates wrap
// modulo 255. The keyed form leaves the frame where the texel is 0.
void gfx_uvmap_frame(const uint8_t* u, const uint8_t* v, const uint32_t* texture, int32_t u_offset, int32_t v_offset);
void gfx_uvmap_frame_key(const uint8_t* u, const uint8_t* v, const uint32_t* texture, int32_t u_offset,
                         int32_t v_offset);
// The same lookup for 256 x 256 maps into a 256 x 256 destination.
void gfx_uvmap_256(uint32_t* dst, const uint8_t* u, const uint8_t* v, const uint32_t* texture, int32_t u_offset,
                   int32_t v_offset);
// XOR with 0x00FFFFFF: frame_current, or every pixel of a 32-bit picture.
void gfx_frame_invert();
void pic_invert(Picture& pic);
// Splits a 256 x 256 buffer of 3-byte pixels into three 65,536-byte planes at dst, then
// releases the buffer (an uncounted alloc_mem block of 196,608 bytes) and nulls the pointer.
void gfx_rgb24_to_planes(uint8_t*& rgb24, uint8_t* dst);
