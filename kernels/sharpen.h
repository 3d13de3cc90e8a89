// SHARPEN's kernel: a five-point sharpening filter. Frames and threads as in kernels.h.
#pragma once
#include <cstdint>

// Given buffers (dst = frame_scratch[channel], src = *frame; the caller exchanges): every
// colour byte off the outer ring becomes 5c - (left + right + up + down), clamped to 0..255;
// the fourth byte and the outer ring are copied from src, so every pixel of dst is written.
// src and dst are distinct screen-size frames.
void pe_sharpen(uint32_t* dst, const uint32_t* src);
