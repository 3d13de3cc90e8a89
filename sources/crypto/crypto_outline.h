// The crypto source's figure outlines with their value bars (the M figure and the triangle
// figure, drawn in the frame and, for the triangle, as SVG while a dump is asked) and the
// bit-grid puzzle pictures that flow a grid of bit glyphs around them and the bead columns.
// No message of the crypto source calls them: the grid data is the caller's, in a BitGrid.
//
// Threads: the caller's; they draw into the given frame and append to the given block's
// puzzle_svg_text.
#pragma once
#include <cstdint>

#include "sources/crypto/crypto.h"

struct FigurePoint {
    int32_t x, y;
};
struct FigurePointF {
    float x, y;
};
// Each table ends with a point whose x is -1.
extern const FigurePoint mfig_outline_1[8], mfig_outline_2[8], trifig_outer[5], trifig_inner[5];
extern const FigurePointF trifig_outline[9];

struct BeadColumn {
    int32_t count;  // beads; 0 or less draws nothing
    int32_t value;  // index of the marked bead
    int32_t spare;
};

constexpr int32_t BIT_WORDS = 512;
constexpr int32_t BEAD_COLUMNS = 25;
constexpr int32_t BEADS_MAX = 256;  // beads of a column that are drawn and measured

struct BitGrid {
    uint32_t bit_words[BIT_WORDS];  // 11 bits each, bit 0 first
    int32_t word_marks[BIT_WORDS];  // nonzero: the word's cells get a red-orange ring
    int32_t word_count;             // words drawn; more than BIT_WORDS are cut with a log line
    BeadColumn columns[BEAD_COLUMNS];
};

// The M figure: the first polyline moved by (dx, dy), the second centred; s in 1/256.
void mfig_draw_outlines(uint32_t* frame, int32_t dx, int32_t dy, int32_t s);
// Distance of (px, py) to the nearest line through a midline segment (1111111 without one).
float mfig_midline_distance(float px, float py, int32_t dx, int32_t dy, int32_t s);
void mfig_draw_value_bars(uint32_t* frame, const BitGrid& grid, int32_t segment, int32_t first, int32_t count,
                          int32_t dx, int32_t dy, int32_t s);
void trifig_draw_outline_int(uint32_t* frame, int32_t x, int32_t y, int32_t s);
void trifig_draw_outline(uint32_t* frame, CryptoState& state, float cx, float cy, float scale);
void trifig_draw_value_bars(uint32_t* frame, CryptoState& state, const BitGrid& grid, int32_t segment, int32_t first,
                            int32_t count, float cx, float cy, float scale);

// The triangle picture with the bead columns at the sides, written as SVG too.
void puzzle_picture_svg(uint32_t* frame, CryptoState& state, const BitGrid& grid);
// The M picture with the bead columns along the bottom; no SVG.
void puzzle_picture_m(uint32_t* frame, const BitGrid& grid);
// Smallest distance of (x, y) to a side-layout bead; 999999 without beads.
float bead_distance(const BitGrid& grid, float x, float y);
