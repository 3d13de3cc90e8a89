// Frame histogram: blue, green and red counts on a grid of about 160 x 120 points, and their
// normalisation to bar heights.
//
// Threads: no state; each caller keeps its own histogram.
#pragma once
#include <cstdint>

constexpr int HISTOGRAM_BINS = 768;  // blue 0..255, green 256..511, red 512..767

// Clears the histogram and counts the frame's sample points. A screen below 160 x 120 is
// refused: the histogram stays empty.
void gfx_frame_histogram(int32_t* hist, const uint32_t* frame);
// Counts to bar heights 0..height, the end bins capped, the inner bins smoothed.
void gfx_histogram_normalise(int32_t* hist, int32_t height);
