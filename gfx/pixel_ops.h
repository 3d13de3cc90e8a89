// Full-screen pixel operations: whole frames (or their first n pixels) combined with a
// second frame, a constant or a table, lane by lane with the rounding of 16-bit lanes.
//
// I(d, s, l) = d + floor((s - d) * l / 256), l 0..256. Luminance L = ((28b + 151g) >> 8) +
// ((76r) >> 8). Pair operations take two pixels a step: with an odd n the last pixel stays.
// An n of -1 means the whole frame; any other n below the minimum (2 for pairs, 1 for
// one-pixel operations) does nothing. Unless noted the fourth byte is a lane like the others.
// Threads: no state; callers work on their own frames.
#pragma once
#include <cstdint>

constexpr int LUMAKEY_BLOCK_WORDS = 2304;  // words of one key-ramp block

void gfx_frame_blend(uint32_t* dst, const uint32_t* src, int32_t level, int32_t n);
// The source moves on src_skip more bytes after each row of screen_width pixels.
void gfx_frame_blend_stride(uint32_t* dst, const uint32_t* src, int32_t level, int32_t src_skip);
// Level of each pixel: table[map byte].
void gfx_frame_blend_map(uint32_t* dst, const uint32_t* src, const uint8_t* map, const uint8_t* table);
// Key word K = ramp[6 * offset + b + g + r of the source]; blue and red blend by its low
// half, green and the fourth byte by its high half. `ramp` is one block of the faders' key
// ramps (LUMAKEY_BLOCK_WORDS words); offset is held to 0..255.
void gfx_frame_blend_lumakey(const uint32_t* ramp, uint32_t* dst, const uint32_t* src, int32_t offset, int32_t n);
// A through A + B to B; sums above 255 mirror to 511 - v.
void gfx_frame_xfade_add(uint32_t* dst, const uint32_t* src, int32_t level, int32_t n);
// A through the difference to B; negatives store -v - 1.
void gfx_frame_xfade_sub(uint32_t* dst, const uint32_t* src, int32_t level);
// A through the saturated sum to B.
void gfx_frame_xfade_add2(uint32_t* dst, const uint32_t* src, int32_t level, int32_t n);
// gfx_frame_xfade_add2 over the whole frame (n -1) on frame rows [row_first, row_end) only.
void gfx_frame_xfade_add2_rows(uint32_t* dst, const uint32_t* src, int32_t level, int32_t row_first, int32_t row_end);
// A through the product A * B / 256 towards B.
void gfx_frame_xfade_mul(uint32_t* dst, const uint32_t* src, int32_t level);
void gfx_frame_add_const(uint32_t* frame, uint32_t colour, int32_t n);
// Every byte min(dst + src, 255), the fourth too, over the frame's pairs of pixels; dst and src
// are distinct frames or the same one. One saturating add a byte lane with AVX2 (picked at
// load); _plain is the plain loop alone.
void gfx_frame_add(uint32_t* dst, const uint32_t* src);
void gfx_frame_add_plain(uint32_t* dst, const uint32_t* src);
void gfx_frame_sub(uint32_t* dst, const uint32_t* src);
// dst = max(0, b - a).
void gfx_frame_sub_into(uint32_t* dst, const uint32_t* a, const uint32_t* b);
void gfx_frame_mul(uint32_t* dst, const uint32_t* src);
void gfx_frame_tint(uint32_t* frame, uint32_t colour);
void gfx_frame_scale32(uint32_t* dst, const uint32_t* src, int32_t level);
// 8-bit maps of screen_width x screen_height bytes, eight a step.
void gfx_frame_scale(uint8_t* dst, const uint8_t* src, int32_t level);
void gfx_frame_invert_level(uint32_t* frame, int32_t level);
// Level 0..127, 64 neutral.
void gfx_frame_saturation(uint32_t* frame, int32_t level);
void gfx_frame_greyscale(uint32_t* frame);
// Both over `count` pixels from `pixels`: the frame forms cover gfx_frame_pair_pixels() of them.
void gfx_pixels_saturation(uint32_t* pixels, int64_t count, int32_t level);
void gfx_pixels_greyscale(uint32_t* pixels, int64_t count);
int64_t gfx_frame_pair_pixels();
// Only the fourth byte is written.
void gfx_frame_luma_to_alpha(uint32_t* frame);
void gfx_frame_to_grey8(uint8_t* dst, const uint32_t* src);
void gfx_frame_threshold(uint32_t* frame, uint8_t level, uint32_t low, uint32_t high);
void gfx_frame_threshold_rgb(uint32_t* frame, uint8_t level, uint32_t low, uint32_t high);
// dst pixel i = the pixel at byte offset table[i] of src; an offset outside the frame or not
// on a pixel gives black.
void gfx_frame_remap(const uint32_t* src, uint32_t* dst, const uint32_t* table);
// Reads src displaced by the disp frame's colours scaled by amount (0..128).
void gfx_frame_displace(uint32_t* dst, const uint32_t* src, const uint32_t* disp, uint8_t amount);
// Copies every other row and rebuilds the rows between as the mean of their neighbours.
void gfx_deinterlace_even(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height);
void gfx_deinterlace_odd(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height);
