// Lookup tables that the 2D library, the rasterizer, the mixer and the effects share.
// gfxlib_init builds them once on the core thread during engine start-up; afterwards they are
// read-only and any thread may read them.
#pragma once
#include <cstdint>

#include "core/picture.h"

constexpr int BLEND_TABLE_ROWS = 384;
constexpr int BLEND_TABLE_BYTES = BLEND_TABLE_ROWS * 256;  // 98,304
constexpr int DOT_COLOURS = 32;
constexpr int DOT_SIZES = 40;

// 384 rows of 256 bytes: rows 0-127 scale a byte by k/127, 128-255 darken/brighten,
// row 256 + j copies row 127 - j. Null until gfxlib_init has loaded it.
extern uint8_t* blend_table;
// Entry (fy, fx) at byte (fy * 16 + fx) * 4: weights of the four neighbours, sum 252..255.
extern uint8_t bilinear_weights[256 * 4];
extern double factorial_table[33];   // n! for n = 0..32
extern Picture dot_colours;          // "velmora\\dotcol.tga": pixels 0..31 are the dot colours
extern Picture dot_sprites[DOT_COLOURS][DOT_SIZES];  // soft dots, side 8 + 3 * size
// 972 indices into an 80x60 picture (27 rows of 36); null unless a display shows the GUI.
extern int32_t* thumb36x27_index;

// Row k of the blend table.
inline const uint8_t* blend_row(int k) { return blend_table + k * 256; }
