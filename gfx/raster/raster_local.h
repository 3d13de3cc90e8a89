// Helpers shared by the rasterizer's files.
#pragma once
#include <cstdint>

#include "gfx/raster/raster.h"

// The edge table of a render context, or null (with one log line) for a number outside 0..9.
EdgeTable* raster_context_edges(int32_t context);
// Whether a render context number is 0..9; logs one line when it is not.
bool raster_context_ok(int32_t context);

// Truncates toward zero and saturates into [lo, hi]; NaN gives lo. Float-to-int conversions of
// values that outside input can push anywhere go through here, never through a plain cast.
inline int32_t raster_trunc_clamp(double value, int32_t lo, int32_t hi) {
    if (!(value > lo)) return lo;
    if (value >= hi) return hi;
    return static_cast<int32_t>(value);
}

// A pixel blended through the blend table: each channel becomes keep[channel] + the colour's
// share (low 8 bits kept), the fourth byte 255.
inline uint32_t raster_blend_pixel(uint32_t d, const uint8_t* keep, uint8_t b, uint8_t g, uint8_t r) {
    return 0xFF000000u | uint32_t{static_cast<uint8_t>(keep[(d >> 16) & 255] + r)} << 16 |
           uint32_t{static_cast<uint8_t>(keep[(d >> 8) & 255] + g)} << 8 | static_cast<uint8_t>(keep[d & 255] + b);
}
