// The colour group's rows driven one at a time on a channel of the started module.
#pragma once
#include <cstdint>
#include <vector>

#include "core/registry.h"
#include "posteffects/params.h"

// Row numbers of the colour group in pe_table.
enum ColourRow : int {
    ROW_RASTER = 5,
    ROW_NEGA = 19,
    ROW_STROBO = 20,
    ROW_THRESHOLD = 22,
    ROW_POSTERIZE = 23,
    ROW_DITHER = 24,
    ROW_MODULO = 26,
    ROW_DIFFERENCE = 35,
    ROW_HUE = 36,
    ROW_COUNTOUR = 42,
    ROW_GAMMA = 47,
    ROW_COPPER = 49,
    ROW_CRT = 50,
    ROW_RGB_SPLIT = 51,
};

// A frame of the screen size (and its spare row), every pixel `fill`.
std::vector<uint32_t> colour_frame(uint32_t fill = 0);
// A fixed procedural picture: smooth gradients with rings and a hashed speckle, so that every
// row's effect shows (edges, tones, all colour bytes and the fourth byte vary).
std::vector<uint32_t> colour_test_picture();
// The row's process function on `frame` with channel `channel`'s set. When the row exchanges
// the frame with the channel's scratch frame, the picture comes back into `frame` and the
// scratch frame pointer is put back, so no engine pointer is left on the test's vector.
void colour_apply(int row, int channel, std::vector<uint32_t>& frame);
// Pixel (x, y) of a screen-size frame.
uint32_t& colour_at(std::vector<uint32_t>& frame, int32_t x, int32_t y);
// FNV-1a of the picture's pixels (the spare row left out).
uint64_t colour_checksum(const std::vector<uint32_t>& frame);
// Switches the row on in `set` with settings that exercise it (used by the golden and thread tests).
void colour_row_on(int row, PosteffectParams& set);
