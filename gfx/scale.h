// Scalers and thumbnails: bilinear and four-sample resampling of 32-bit and 8-bit images,
// the 32 x 24, 80 x 60 and 36 x 27 thumbnails and the 320 x 240 doubler.
//
// Pitches are in pixels, 0 meaning the image's own width. Sizes that would make a scaler
// read outside its source (destination sides below 1; bilinear sources below 2 x 2,
// averaging sources below 1 x 1) write nothing.
// Threads: no state; the shared tables are read-only once gfxlib_init has run.
#pragma once
#include <cstdint>

#include "core/picture.h"

// Blue, green and red written; the destination's fourth byte is kept. The last source
// column and row are only read as right and lower neighbours. Built for AVX2 and the
// baseline, picked at load; _plain is the baseline form alone.
void gfx_scale_bilinear(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw, int32_t sh,
                        int32_t src_pitch, int32_t dst_pitch);
// Destination rows [first, stop) of that call (held to 0..dh), byte for byte: bands of rows
// may run apart, on threads of their own.
void gfx_scale_bilinear_rows(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw, int32_t sh,
                             int32_t src_pitch, int32_t dst_pitch, int32_t first, int32_t stop);
void gfx_scale_bilinear_plain(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw, int32_t sh,
                              int32_t src_pitch, int32_t dst_pitch);
// All four bytes.
void gfx_scale_bilinear_rgba(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw, int32_t sh,
                             int32_t src_pitch, int32_t dst_pitch);
void gfx_scale_bilinear8(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src, int32_t sw, int32_t sh,
                         int32_t src_pitch, int32_t dst_pitch);
// Each output pixel the mean of four samples; the fourth byte is kept.
void gfx_scale_avg4(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw, int32_t sh);
// From an 8-bit source into blue, green and red of a 32-bit destination.
void gfx_scale_avg4_grey(uint32_t* dst, int32_t dw, int32_t dh, const uint8_t* src, int32_t sw, int32_t sh);

// Point-sampled 32 x 24 thumbnail of a screen-size 8-bit map.
void gfx_map_thumb32x24(const uint8_t* map, uint8_t* dst);
// Point-sampled 80 x 60 thumbnail of a screen-size frame.
void gfx_thumb80x60(uint32_t* dst, const uint32_t* src);
// (Re)makes `thumb` a 36 x 27 32-bit bilinear thumbnail of the source frame; with `flip` its
// rows are upside down.
void pic_thumb36x27(const uint32_t* src, int32_t sw, int32_t sh, Picture& thumb, int flip);
// 36 x 27 from an 80 x 60 picture through thumb36x27_index; nothing without that table or
// when the pictures are not of those sizes.
void pic_thumb36x27_from80x60(Picture& thumb, const Picture& from);
// 640 x 480 from a bottom-up 320 x 240 frame, with in-between pixels and rows.
void gfx_double_320x240(uint32_t* dst, const uint32_t* src);

// Point-sample indices of a 36 x 27 grid over a width x height frame (972 entries).
void thumb36x27_grid_build(int32_t* table, int32_t width, int32_t height, int flip);
// The thumb36x27_index rule into a table of 972 entries.
void thumb36x27_index_build(int32_t* table);
void buf8_fill_255(uint8_t* buffer, int32_t width, int32_t height);
