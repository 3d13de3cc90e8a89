// Posteffect pixel kernels: each takes frame pointers, sizes and its parameters and reads no
// module global (their tables and history frames are passed in), so that the mixer and the
// posteffects module share them. Kernels that name a channel work on screen_width x
// screen_height frames and use that channel's frame_scratch entry as their output buffer.
//
// Threads: no state; two calls at once are safe on distinct buffers and distinct channels.
#pragma once
#include <cstdint>

// dst(c, r) = src((c - x) mod width, (r + y) mod height), all four bytes: the picture moves x
// pixels right and y rows up, wrapping round. dst and src are distinct frames of width x
// height pixels; x and y outside 0..width-1 and 0..height-1 are brought into them.
void frame_copy_shifted(uint32_t* dst, const uint32_t* src, int32_t width, int32_t height, int32_t x,
                        int32_t y);

// ---- box blurs (running means; the fourth byte is neither averaged nor written) ----
// The window n is the low byte of `size`, held to at most screen_width - 2 along rows and
// screen_height - 1 along columns; a window of 0 does nothing. The mean of pixels
// x .. x + n - 1 lands at x + n / 2 of frame_scratch[channel], the two pointers *frame and
// frame_scratch[channel] are exchanged, and the border the window did not reach is mirrored
// in (pe_median_fill_cols, pe_median_fill_rows).
void blur_box_hor(uint32_t** frame, int32_t size, int32_t channel);
void blur_box_ver(uint32_t** frame, int32_t size, int32_t channel);
// blur_box_hor then blur_box_ver: *frame ends on its own buffer again.
void blur_box_hv(uint32_t** frame, int32_t size, int32_t channel);
// Whole pixels of every row, with k = n / 2: pixel k - 1 - m takes pixel k + m (m < k), and
// pixel w - k - 1 + m takes pixel w - k - 2 - m (m <= k). A negative n, or one whose mirror
// would read outside the row, leaves the frame alone.
void pe_median_fill_cols(uint32_t* pixels, int32_t n);
// Whole rows: row y takes row n - 1 - y (y < k), then row h - 1 - j takes row h - 1 - n + j
// for j = 0..k in that order. Same refusals as the columns.
void pe_median_fill_rows(uint32_t* pixels, int32_t n);

// Every byte, the fourth included, of the pixels of dst off the outermost ring: the sum of
// that byte over the eight neighbours in src, shifted right by 3. The ring of dst keeps
// what it held; src and dst are distinct screen-size frames. Frames under 3 x 3 are left alone.
void frame_blur8(const uint32_t* src, uint32_t* dst);
