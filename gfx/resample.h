// Resamplers: box means over 2 x 2 and 4 x 4 samples and a bilinear resampler, from a
// rectangle of a picture (pitch in pixels, 0 = the source width) into a packed block.
//
// Threads: no state; resample_weights is written by resample_weights_init during start-up
// and read-only afterwards.
#pragma once
#include <cstdint>

// 16 x 16 entries of four weights, entry (fx, fy) at byte (fy * 16 + fx) * 4.
extern uint8_t resample_weights[256 * 4];
void resample_weights_init();

// 2 x 2 means; the destination's fourth byte is kept. Nothing for sources below 1 x 1 or
// destinations below 1 x 1.
void downscale_box2x(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw, int32_t sh,
                     int32_t src_pitch);
// The same with the fourth byte averaged too.
void downscale_box2x_rgba(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw, int32_t sh,
                          int32_t src_pitch);
void downscale_box2x_8bit(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src, int32_t sw, int32_t sh,
                          int32_t src_pitch);
// 4 x 4 means, the fourth byte 255. Nothing for sources below 3 x 3.
void downscale_box4x(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw, int32_t sh,
                     int32_t src_pitch);
void downscale_box4x_8bit(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src, int32_t sw, int32_t sh,
                          int32_t src_pitch);
// Bilinear; the fourth byte 255. Nothing for sources below 1 x 1; a source one pixel wide or
// high is never read past its edge.
void resample_bilinear(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw, int32_t sh,
                       int32_t src_pitch);
// Destination rows first..stop - 1 of that same resample, byte for byte (rows may run apart).
void resample_bilinear_rows(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw, int32_t sh,
                            int32_t src_pitch, int32_t first, int32_t stop);
