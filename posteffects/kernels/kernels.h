// Posteffect pixel kernels: each takes frame pointers, sizes and a parameter struct and reads
// no module global (their tables and history frames are passed in), so that the mixer and
// the posteffects module share them. Kernels land here with the posteffects.
//
// Threads: no state; two calls at once are safe on distinct buffers.
#pragma once
#include <cstdint>

// dst(c, r) = src((c - x) mod width, (r + y) mod height), all four bytes: the picture moves x
// pixels right and y rows up, wrapping round. dst and src are distinct frames of width x
// height pixels; x and y outside 0..width-1 and 0..height-1 are brought into them.
void frame_copy_shifted(uint32_t* dst, const uint32_t* src, int32_t width, int32_t height, int32_t x, int32_t y);
