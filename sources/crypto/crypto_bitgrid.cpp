// The bit-grid puzzle pictures: eleven bits a word as bars (one) and rings (zero) on a
// 16-pixel grid that flows around a figure and the bead columns.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/engine.h"
#include "core/log.h"
#include "gfx/raster/raster.h"
#include "gfx/shapes.h"
#include "sources/crypto/crypto_outline.h"

namespace {
const uint8_t WHITE[3] = {255, 255, 255}, RED_ORANGE[3] = {255, 16, 0};

// Columns 0 to 12 stand at x 56 to 248 and column 13 jumps to 1032, which leaves the middle of the
// picture to the figure.
int32_t side_column_x(int32_t i) {
    return i <= 12 ? 56 + 16 * i : 824 + 16 * i;
}
// Centres the column: five beads start at (256 - 160) / 2 + 248 = 296 and end at 424. More than
// eight beads make the first term negative, so the column starts above 248.
int32_t side_bead_y(int32_t count, int32_t j) {
    return (256 - 32 * count) / 2 + 248 + 32 * j;
}

// walk_grid takes its loop bound from here, so bit_words is never indexed past BIT_WORDS. A
// negative count passes through and simply gives no loop turns.
int32_t words_of(const BitGrid& grid) {
    if (grid.word_count > BIT_WORDS) {
        log_printf("bit grid of %d words cut to %d", grid.word_count, BIT_WORDS);
        return BIT_WORDS;
    }
    return grid.word_count;
}

// The picture's own SVG elements: while the document has room for another element. When it
// runs short the rest is left out with one line, rather than one line per element.
struct SvgOut {
    // Shares the buffer with the svg_ calls, which append to it behind this object's back;
    // `length` is therefore a cached end that ok() brings up to date.
    char* doc;
    size_t length;
    bool on;
    SvgOut(CryptoState& s) : doc(s.puzzle_svg_text), length(std::strlen(doc)), on(s.dump_request != 0) {}
    bool ok() {
        if (!on) return false;
        // Scans from the last known end, so the cost follows the newly appended text and not the
        // whole document.
        length += std::strlen(doc + length);
        // The 512 bytes are the room kept for one more element. Once `on` drops it stays off,
        // which is what limits the log to one line.
        if (CRYPTO_SVG_SIZE - length < 512) {
            log_line("puzzle svg full: the picture's remaining elements are left out");
            on = false;
        }
        return on;
    }
};

// Walks the grid: `is_free`(x, y) decides whether a cell takes the next bit, `draw`(x, y, w,
// one) draws it, `row_end`(y) is the last x of a row. Returns the cursor after the last word.
template <class Free, class Draw, class RowEnd>
void walk_grid(const BitGrid& grid, int32_t& x, int32_t& y, Free is_free, Draw draw, RowEnd row_end) {
    // Bits leave a word lowest first, and an occupied cell uses up no bit. The walk has no lower
    // limit of its own: `is_free` must keep accepting cells further down, or the inner loop never
    // collects its eleven bits.
    const int32_t words = words_of(grid);
    x = 8, y = 16;
    for (int32_t w = 0; w < words; ++w) {
        uint32_t mask = 1;
        for (int32_t used = 0; used < 11;) {
            if (is_free(x, y)) {
                draw(x, y, w, (grid.bit_words[w] & mask) != 0);
                mask <<= 1;
                ++used;
            }
            x += 16;
            // The limit is asked for the row just walked, before y moves on, so rows may differ in
            // length.
            if (x > row_end(y)) x = 8, y += 16;
        }
    }
}
}  // namespace

// Uses the same two position helpers as the drawing, so the gap in the bit flow follows the beads.
// With no beads at all the large start value comes back and every cell passes the caller's test.
float bead_distance(const BitGrid& grid, float x, float y) {
    float best = 999999.0f;
    for (int32_t i = 0; i < BEAD_COLUMNS; ++i) {
        const int32_t count = std::min(grid.columns[i].count, BEADS_MAX);
        for (int32_t j = 0; j < count; ++j) {
            const float dx = x - float(side_column_x(i)), dy = y - float(side_bead_y(count, j));
            best = std::min(best, std::sqrt(dx * dx + dy * dy));
        }
    }
    return best;
}

void puzzle_picture_svg(uint32_t* frame, CryptoState& state, const BitGrid& grid) {
    const int32_t W = screen_width, H = screen_height;
    char* svg = state.puzzle_svg_text;
    SvgOut out(state);
    // The black background goes into the document only; the frame keeps whatever the caller left
    // in it.
    if (out.ok())
        svg_polygon(svg, 0, 0, float(W - 1), 0, float(W - 1), float(H - 1), 0, float(H - 1), "black", "black");
    if (grid.word_count > 0) {
        const float cx = float(W >> 1), cy = float(H >> 1);
        int32_t x, y;
        // Rows above y 680 run to W - 16, lower ones stop at W - 160.
        walk_grid(
            grid, x, y,
            [&](int32_t px, int32_t py) {
                const float dx = float(px) - cx, dy = float(py) - cy;
                // Bits stay outside a circle of radius 350 and more than 16 pixels from a bead.
                // For a bead at (56, 296), cells (56, 288) and (56, 304) are 8 away and skipped,
                // while (40, 288) is about 17.9 away and passes.
                return std::sqrt(dx * dx + dy * dy) > 350.0f && bead_distance(grid, float(px), float(py)) > 16.0f;
            },
            [&](int32_t px, int32_t py, int32_t w, bool one) {
                // The mark belongs to the word, so all eleven of its bits get the wider ring, in
                // the frame but not in the document.
                if (grid.word_marks[w]) gfx_ring_alpha(frame, px, py, 6, RED_ORANGE, 255);
                if (one) {
                    draw_line_alpha(frame, px, py - 4, px, py + 4, WHITE, 255, 0);
                    if (out.ok()) svg_line(svg, float(px), float(py - 4), float(px), float(py + 4), "white");
                } else {
                    gfx_ring_alpha(frame, px, py, 4, WHITE, 255);
                    if (out.ok()) svg_circle(svg, float(px), float(py), 4, "white", "black");
                }
            },
            [&](int32_t py) { return py < 680 ? W - 16 : W - 160; });
        // The cursor already points at the next cell. A grid that exactly fills row 704 leaves it
        // at (8, 720) and logs nothing; one bit more moves x past 8.
        if (y > 719 && x > 8) log_line("too long");
    }
    for (int32_t i = 0; i < BEAD_COLUMNS; ++i) {
        const BeadColumn& c = grid.columns[i];
        const int32_t count = std::min(c.count, BEADS_MAX);
        for (int32_t j = 0; j < count; ++j) {
            const int32_t bx = side_column_x(i), by = side_bead_y(count, j);
            gfx_disc(frame, bx, by, 3, WHITE, 255);
            if (out.ok()) svg_circle(svg, float(bx), float(by), 3, "white", "white");
            // A value outside 0 to count - 1 matches no bead, so the column shows no selection.
            if (j == c.value) gfx_ring_alpha(frame, bx, by, 5, WHITE, 255);
        }
    }
    // A full document keeps the figure's pixels but not its elements.
    const int32_t dump = state.dump_request;
    // The request is cleared just for the figure calls below and put back at the end, so the
    // caller still finds it as it was.
    if (!out.ok()) state.dump_request = 0;
    const float cx = float(W / 2), cy = float(H / 2);
    trifig_draw_outline(frame, state, cx, cy, 4.5f);
    // The number pairs 0 and 9, 9 and 9, 18 and 7 follow on without a gap, 25 in all.
    trifig_draw_value_bars(frame, state, grid, 0, 0, 9, cx, cy, 4.5f);
    trifig_draw_value_bars(frame, state, grid, 1, 9, 9, cx, cy, 4.5f);
    trifig_draw_value_bars(frame, state, grid, 2, 18, 7, cx, cy, 4.5f);
    state.dump_request = dump;
}

// Frame-only counterpart of puzzle_picture_svg: the bits keep more than 50 from the figure's
// midline, and neither the beads nor the word marks affect the walk.
void puzzle_picture_m(uint32_t* frame, const BitGrid& grid) {
    const int32_t W = screen_width;
    if (grid.word_count > 0) {
        int32_t x, y;
        walk_grid(
            grid, x, y,
            [](int32_t px, int32_t py) { return mfig_midline_distance(float(px), float(py), 0, -16, 192) > 50.0f; },
            [&](int32_t px, int32_t py, int32_t, bool one) {
                if (one)
                    draw_line_alpha(frame, px, py - 4, px, py + 4, WHITE, 255, 0);
                else
                    gfx_ring_alpha(frame, px, py, 4, WHITE, 255);
            },
            [&](int32_t) { return W - 16; });
    }
    for (int32_t i = 0; i < BEAD_COLUMNS; ++i) {
        const BeadColumn& c = grid.columns[i];
        const int32_t count = std::min(c.count, BEADS_MAX);
        for (int32_t j = 0; j < count; ++j) {
            // Beads sit 40 apart in a band 200 high from y 500: five fill it from 500 to 660,
            // three start at 540.
            const int32_t bx = 178 + 40 * i, by = (200 - 40 * count) / 2 + 500 + 40 * j;
            gfx_ring_alpha(frame, bx, by, 10, WHITE, 255);
            // The selected bead is filled here, where the other picture puts a ring around it.
            if (j == c.value) gfx_disc(frame, bx, by, 5, WHITE, 255);
        }
    }
    mfig_draw_outlines(frame, -2, -16, 192);
    // The runs cover columns 0 to 24 in order, each `first` being the previous `first` plus
    // `count`; dx and dy shift that run's bars.
    static const struct {
        int32_t first, count, dx, dy;
    } runs[6] = {{0, 3, -1, -8}, {3, 4, -1, -278}, {7, 5, -203, -210}, {12, 6, 201, -210}, {18, 4, -1, -278}, {22, 3, -1, -8}};
    for (int32_t k = 0; k < 6; ++k)
        mfig_draw_value_bars(frame, grid, k, runs[k].first, runs[k].count, runs[k].dx, runs[k].dy, 192);
}
