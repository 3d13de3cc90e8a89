// The colour group's own tables and per-channel stores, shared by its files and its tests.
#pragma once
#include <cstdint>

#include "posteffects/module.h"

// DITHER's threshold matrices, loaded anew (and pressed towards 128) on every call; one set
// per channel, written only by that channel's pass.
struct PeDitherStore {
    uint8_t m4[16];    // types 0 and 1, column by column: entry (x, y) at (y & 3) + 4 * (x & 3)
    uint8_t m8[64];    // type 2, row by row
    uint8_t m16[256];  // types 3 and 4, row by row
};
extern PeDitherStore pe_dither_stores[PE_CHANNELS];

constexpr int PE_DITHER_TYPES = 5;
constexpr int PE_RASTER_TYPES = 8;

