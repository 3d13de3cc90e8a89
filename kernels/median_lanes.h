// The faster line medians behind pe_median: sorting networks over pairs of windows, and running
// histograms over byte lanes for the longer windows.
#pragma once
#include <cstdint>

#include "kernels/kernels.h"

// The longest half-window the lanes take: its 2n + 1 values keep every count within a byte.
constexpr int32_t MEDIAN_LANES_MOST = 127;

// Per byte, the median of the 2n + 1 pixels around each place of the region along rows
// (places n .. screen_width - n - 2 of every row) or down columns (rows n .. screen_height - n - 2),
// values outside the region counting as 0, written to dst at those places alone; src is only
// read. False, with nothing written, for n outside 1 .. MEDIAN_LANES_MOST, a region without
// pixels, or a frame fewer than eight lines across (rows: high; columns: wide). `bands` (null:
// one band) cuts the work into bands of its strips of eight lines.
bool median_lanes_rows(uint32_t* dst, const uint32_t* src, int32_t n, PeRowBands bands = nullptr);
bool median_lanes_columns(uint32_t* dst, const uint32_t* src, int32_t n, PeRowBands bands = nullptr);

// The same from sorting networks over pairs of neighbouring windows, for n from
// MEDIAN_PAIRS_FIRST to MEDIAN_PAIRS_MOST along rows (below, the band they go through costs
// more than it saves) and from MEDIAN_PAIRS_FIRST_COLUMNS to MEDIAN_PAIRS_MOST_COLUMNS down
// columns (to where the histograms overtake them); the frame at least eight lines across
// (rows: high; columns: wide).
constexpr int32_t MEDIAN_PAIRS_FIRST = 12, MEDIAN_PAIRS_FIRST_COLUMNS = 2, MEDIAN_PAIRS_MOST = 23,
                  MEDIAN_PAIRS_MOST_COLUMNS = 26;
bool median_pairs_rows(uint32_t* dst, const uint32_t* src, int32_t n);
bool median_pairs_columns(uint32_t* dst, const uint32_t* src, int32_t n);
