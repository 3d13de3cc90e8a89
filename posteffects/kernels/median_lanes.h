// Running-histogram line medians over byte lanes, the long-window form behind pe_median.
#pragma once
#include <cstdint>

// The longest half-window the lanes take: its 2n + 1 values keep every count within a byte.
constexpr int32_t MEDIAN_LANES_MOST = 127;

// Per byte, the median of the 2n + 1 pixels around each place of the region along rows
// (places n .. screen_width - n - 2 of every row) or down columns (rows n .. screen_height - n - 2),
// values outside the region counting as 0, written to dst at those places alone; src is only
// read. False, with nothing written, for n outside 1 .. MEDIAN_LANES_MOST, a region without
// pixels, or a frame fewer than eight lines across (rows: high; columns: wide).
bool median_lanes_rows(uint32_t* dst, const uint32_t* src, int32_t n);
bool median_lanes_columns(uint32_t* dst, const uint32_t* src, int32_t n);
