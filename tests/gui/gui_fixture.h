// A GUI of its own for each test: planes for a small picture, a test font, the windows,
// the capture and the frame state back to their start.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "guikit/core/gui_core.h"

// Glyphs of the test font: 'X' is all set, glyph 1 is one pixel at the top left, every
// other glyph is blank (so its cell shows only the background colour).
constexpr uint8_t GLYPH_FULL = 'X';
constexpr uint8_t GLYPH_DOT = 1;

class GuiTest : public ::testing::Test {
protected:
    // A GUI picture of width x height pixels (the grid of width / 8 x height / 8 cells).
    void start(int32_t width, int32_t height);
    void SetUp() override;
    void TearDown() override;

    // Pixel (x, y) of the picture.
    uint32_t& px(int32_t x, int32_t y) { return picture[size_t(y) * size_t(width) + size_t(x)]; }
    void render() { gui_grid_render(picture.data(), width * 4); }
    // Glyph code and colour byte of cell (x, y).
    uint8_t ch(int32_t x, int32_t y) const { return gui_grid_chars[y * gui_grid_cols + x]; }
    uint8_t colour(int32_t x, int32_t y) const { return gui_grid_colours[y * gui_grid_cols + x]; }
    uint8_t attr(int32_t x, int32_t y) const { return gui_grid_attrs[y * gui_grid_cols + x]; }
    // The glyph codes of row y from column 0 up to the first empty cell.
    std::vector<int> row_codes(int32_t y) const;

    int32_t width = 0, height = 0;
    std::vector<uint32_t> picture;
};
