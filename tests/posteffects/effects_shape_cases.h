// The shape group's rows, each switched on with settings that make it work visibly: the
// golden checksums, the thread test and the benchmark run them.
#pragma once
#include <cstdint>

#include "posteffects/params.h"

// The name is the key of the golden checksum, and row is the index in pe_table. The function sets
// only its own fields, so callers switch the other effects off first.
struct ShapeCase {
    const char* name;
    int row;
    void (*on)(PosteffectParams& s);
};

// Order matters to the thread test, which gives channel c the cases whose index is c modulo 4.
// Variants of one row sit side by side, so they land on different channels and do not overwrite
// each other's settings.
inline constexpr ShapeCase shape_cases[] = {
    {"median_hor", 3, [](PosteffectParams& s) { s.median = 1, s.median_level = 3; }},
    {"median_ver", 3, [](PosteffectParams& s) { s.median = 1, s.median_level = 9, s.median_type = 1; }},
    {"tile", 33, [](PosteffectParams& s) { s.tile = 1, s.tile_size = 40; }},
    {"3dplane", 40,
     [](PosteffectParams& s) {
         // 256 means no turn: 300 gives 44 / 162.97, about 0.27 radians.
         s.plane3d = 1, s.plane3d_angle_x = 300, s.plane3d_angle_y = 220, s.plane3d_angle_z = 280;
         // Scale 64 is full size, so 80 is 1.25; a position step is 5 pixels, so the shift is 20,
         // -15.
         s.plane3d_scale = 80, s.plane3d_pos_x = 4, s.plane3d_pos_y = -3;
     }},
    {"histo_dist", 43, [](PosteffectParams& s) { s.histodistort = 1, s.histodistort_level = 120; }},
    {"anaglyph", 46, [](PosteffectParams& s) { s.anaglyph = 1, s.anaglyph_level = 40; }},
    {"kaleido_v1", 48,
     [](PosteffectParams& s) { s.kaleido = 1, s.kaleido_size = 200, s.kaleido_pos_x = 3, s.kaleido_pos_y = -2; }},
    {"kaleido_v2", 48,
     [](PosteffectParams& s) { s.kaleido = 1, s.kaleido_type = 1, s.kaleido_size = 150, s.kaleido_rot = 5; }},
    {"block_swap", 52, [](PosteffectParams& s) { s.block_swap = 1, s.block_swap_rand = 300, s.block_swap_size = 32; }},
    {"pixel_sort", 53, [](PosteffectParams& s) { s.pixel_sort = 1, s.pixel_sort_type = 2; }},
    {"sharpen", 56, [](PosteffectParams& s) { s.sharpen = 1; }},
    {"hologram", 59, [](PosteffectParams& s) { s.hologram = 1; }},
};
inline constexpr int SHAPE_CASES = sizeof shape_cases / sizeof shape_cases[0];
