// The path grid puzzle: a 128-step walk of 33 runs over 31 x 31 cells whose values hide a
// 32-byte key, the fills that crowd its lines, and its plate.
#include <cstring>

#include "core/engine.h"
#include "core/log.h"
#include "gfx/fonts/fonts.h"
#include "gfx/frame_ops.h"
#include "gfx/raster/raster.h"
#include "platform/crt_rand.h"
#include "sources/crypto/crypto_plates.h"

// Builds a 31 x 31 grid of small values by walking 33 straight runs over it, packs two bits per
// step into a key when the caller passes a trace, then fills crowded lines and stamps fixed cells
// on top. The plate drawing only reads the finished grid and shows as much of it as the reveal
// step allows. The order of the random draws decides the outcome: turns, lengths, jitter and cell
// values come from one generator that is reseeded at set points, so an added or moved draw changes
// the grid.
CryptoPath crypto_path;
int32_t path_two_pending = 0;

const PathFixedCell path_fixed_cells[19] = {
    {28, 2, 0, 35}, {28, 3, 0, 35}, {28, 4, 2, 35}, {28, 5, 2, 35}, {28, 6, 1, 35},
    {28, 7, 1, 35}, {28, 8, 3, 35}, {28, 9, 3, 35}, {29, 2, 0, 35}, {29, 5, 2, 35},
    {29, 8, 3, 35}, {29, 9, 3, 35}, {5, 5, 0, 37},  {6, 5, 1, 37},  {7, 5, 2, 37},
    {20, 27, 1, 38}, {21, 27, 1, 38}, {20, 29, 3, 38}, {21, 29, 3, 38},
};

namespace {
// Gives 0, 1 or 3. A remainder of 2 becomes 3, so among drawn values a 2 can come only from the
// pairing in path_cell_value.
int32_t value_of_three(int r) {
    const int32_t v = r % 3;
    return v == 2 ? 3 : v;
}

// Good for a single step past an edge: 31 becomes 0 and -1 becomes 30, but 33 would also become 0.
int32_t wrap31(int32_t v) {
    return v < 0 ? PATH_CELLS - 1 : v >= PATH_CELLS ? 0 : v;
}

// The first seed from `start` whose 33 lengths sum to 128; false when none in the bound.
bool find_run_lengths(CryptoPath& p, uint32_t start) {
    for (uint32_t t = 0; t < PATH_SEED_TRIES; ++t) {
        crt_srand(start + t);
        int32_t sum = 0;
        for (int32_t& length : p.path_run_lengths) sum += length = crt_rand() % 8 + 2;
        // The generator is left just after the 33rd length draw, and the caller takes the line
        // jitter from that same stream.
        if (sum == PATH_STEPS) return true;
    }
    return false;
}

// Fills the empty inner cells of one crowded line; m counts every cell of the line.
void fill_line(CryptoPath& p, bool along_y, int32_t line, int32_t limit, int32_t mark, int32_t& m) {
    auto cell = [&](int32_t k) -> PathCell& {
        return along_y ? p.path_cells[line][k] : p.path_cells[k][line];
    };
    int32_t filled = 0;
    // The two end cells count towards the limit, though only cells 1 to 29 are filled.
    for (int32_t k = 0; k < PATH_CELLS; ++k) filled += cell(k).value != -1;
    if (filled <= limit) return;
    // A filled line adds 29 to m, cells already set included, because the parity of m picks the
    // branch in path_cell_value. A line at or under the limit adds nothing.
    for (int32_t k = 1; k < PATH_CELLS - 1; ++k, ++m) {
        PathCell& c = cell(k);
        if (c.value == -1) c = {path_cell_value(m), mark};
    }
}
}  // namespace

// Works on an even step count and the odd one after it. With the flag clear beforehand, a pair
// drawn in full gets exactly one 2: if step 4 takes it, step 5 gets 0, 1 or 3, and if step 4 takes
// another value, the flag makes step 5 the 2. Steps over filled cells skip this call, so the flag
// can carry over to a later pair.
int32_t path_cell_value(int32_t m) {
    if (m % 2 != 0) {
        if (path_two_pending) {
            path_two_pending = 0;
            return 2;
        }
        return value_of_three(crt_rand());
    }
    if (crt_rand() % 8 < 4) return 2;
    path_two_pending = 1;
    return value_of_three(crt_rand());
}

void crypto_path_grid_build(PathKeyTrace* trace) {
    CryptoPath& p = crypto_path;
    // The key bits are ORed in during the walk, so the trace has to start from zeros.
    if (trace) *trace = PathKeyTrace{};
    crt_srand(crypto_settings.path_turn_seed);
    for (int32_t& turn : p.path_turns) turn = crt_rand() % 3 - 1;
    for (int32_t x = 0; x < PATH_CELLS; ++x)
        for (int32_t y = 0; y < PATH_CELLS; ++y) p.path_cells[x][y] = {-1, -1};
    if (!find_run_lengths(p, crypto_settings.path_length_seed_start)) {
        // A grid without its walk: nothing for the plate to show but its lines.
        log_printf("path grid: no run lengths summing to 128 in %u seeds from %u", PATH_SEED_TRIES,
                   crypto_settings.path_length_seed_start);
        std::memset(p.path_run_lengths, 0, sizeof p.path_run_lengths);
        std::memset(p.path_runs, 0, sizeof p.path_runs);
        for (int32_t k = 0; k < PATH_LINES; ++k) p.path_pos_x[k] = p.path_pos_y[k] = float(k + 0.35);
        return;
    }
    for (int32_t k = 0; k < PATH_LINES; ++k) {
        p.path_pos_x[k] = float(k + 0.35 + double(float(crt_rand() % 256) / 856.0f));
        p.path_pos_y[k] = float(k + 0.35 + double(float(crt_rand() % 256) / 856.0f));
    }

    int32_t x = 0, y = 15, dx = 1, dy = 0, m = 0;
    for (int32_t l = 0; l < PATH_RUNS; ++l) {
        const int32_t length = p.path_run_lengths[l];
        PathRun& run = p.path_runs[l];
        run = {x, y, length, dy, -dx};
        if (dx == 1) run.y = y + 1;
        if (dx == -1) run.x = x + 1;
        if (dy == -1) run.x = x + 1, run.y = y + 1;
        crt_srand(uint32_t(PATH_CELLS * y + x + length + l));
        for (int32_t step = 0; step < length; ++step) {
            PathCell& c = p.path_cells[x][y];
            // A cell crossed again keeps its first value and mark, and that value supplies the key
            // bits for the later step too.
            if (c.value == -1) c = {path_cell_value(m), l};
            if (trace && m < PATH_STEPS) {
                const int32_t code = crypto_settings.path_code_table[c.value] & 3;
                // Step 5 fills bits 2 and 3 of byte 1, counted in bit_sets 10 and 11.
                const int32_t bit = 8 * (m / 4) + 2 * (m % 4);
                trace->key[m / 4] |= uint8_t(code << (2 * (m % 4)));
                ++trace->bit_sets[bit], ++trace->bit_sets[bit + 1];
            }
            ++m;
            x = wrap31(x + dx), y = wrap31(y + dy);
        }
        if (l < PATH_RUNS - 1 && p.path_turns[l] != 0) {
            // From heading (1, 0), a turn of +1 gives (0, 1) and -1 gives (0, -1).
            const int32_t u = p.path_turns[l], ndx = -dy * u, ndy = dx * u;
            dx = ndx, dy = ndy;
        }
    }
    log_printf("pos check: %d", m);
    if (trace) trace->steps = m;

    for (int32_t line = 0; line < PATH_CELLS; ++line) fill_line(p, true, line, 6, 33, m);
    // Runs second, so the cells filled by the first pass count towards this limit of 10.
    for (int32_t line = 0; line < PATH_CELLS; ++line) fill_line(p, false, line, 10, 34, m);
    // Comes last so that these cells replace walk and fill values. The traced key was taken
    // earlier and does not change with them.
    for (const PathFixedCell& f : path_fixed_cells) p.path_cells[f.x][f.y] = {f.value, f.mark};
}

namespace {
const uint8_t plate_background[3] = {241, 242, 237};
const uint8_t plate_palette[5][3] = {{163, 53, 40}, {63, 80, 165}, {232, 210, 47}, {214, 214, 206}, {250, 250, 250}};
const uint8_t plate_black[3] = {0, 0, 0};

int32_t line_index(int64_t k) {
    return k < 0 ? 0 : k > PATH_LINES - 1 ? PATH_LINES - 1 : int32_t(k);
}

void three_lines(uint32_t* frame, float x0, float y0, float x1, float y1, bool apart_in_x) {
    for (const float d : {0.0f, -1.0f, 1.0f}) {
        const float ax = apart_in_x ? d : 0.0f, ay = apart_in_x ? 0.0f : d;
        draw_line(frame, int32_t(x0 + ax), int32_t(y0 + ay), int32_t(x1 + ax), int32_t(y1 + ay), plate_black);
    }
}
}  // namespace

void crypto_draw_path_plate(uint32_t* frame, const CryptoState& s, const CryptoPath& p) {
    const int32_t h = screen_height;
    const float scale = float(h);
    // Grid line k in pixels; indices outside the position arrays are held at the edge lines.
    auto px = [&](int32_t k) { return p.path_pos_x[line_index(k)] * 0.03125f * scale; };
    auto py = [&](int32_t k) { return p.path_pos_y[line_index(k)] * 0.03125f * scale; };

    gfx_box(frame, 0, 0, h - 1, h - 1, plate_background);
    for (int32_t i = 0; i < PATH_CELLS; ++i) {
        const int32_t turn = p.path_turns[i];
        const float sx = px(16 + (turn < -1 ? -1 : turn > 1 ? 1 : turn));
        const int32_t y0 = int32_t(py(i) + 1), y1 = int32_t(py(i + 1));
        for (const float d : {0.0f, -1.0f, 1.0f}) {
            const int32_t xx = int32_t(sx + d);
            draw_line(frame, xx, y0, xx, y1, plate_black);
        }
    }
    for (int32_t r = 0; r < PATH_CELLS; ++r)
        for (int32_t c = 0; c < PATH_CELLS; ++c) {
            const PathCell& cell = p.path_cells[c][r];
            // A mark shows once the reveal step exceeds it, so the fixed cells marked 38 need a
            // step of 39.
            if (cell.value < 0 || cell.value > 4 || cell.mark >= s.reveal_step) continue;
            gfx_box(frame, int32_t(px(c) + 1), int32_t(py(r) + 1), int32_t(px(c + 1)), int32_t(py(r + 1)),
                    plate_palette[cell.value]);
        }
    for (int32_t k = 0; k < PATH_RUNS && k < s.reveal_step; ++k) {
        const PathRun& run = p.path_runs[k];
        const float xa = px(run.x), ya = py(run.y);
        const int32_t ce = line_index(int64_t{run.x} + int64_t{run.length} * run.cross_x);
        int64_t end_row = int64_t{run.y} + int64_t{run.length} * run.cross_y;
        const bool wrap = end_row > PATH_LINES - 1;
        if (wrap) end_row -= PATH_CELLS;
        const int32_t re = line_index(end_row);
        float xb = px(ce), yb = py(re);
        if (run.cross_x == 0) {
            float ys = ya;
            if (run.cross_y > 0) ys = ya + 1;
            if (run.cross_y < 0) yb = yb + 1;
            three_lines(frame, xa, ys, xb, wrap ? py(PATH_LINES - 1) : yb, true);
            if (wrap) three_lines(frame, xa, py(0), xb, yb, true);
        } else {
            if (run.cross_x < 0) xb = xb + 1;
            const float xs = run.cross_x > 0 ? xa + 1 : xa;
            three_lines(frame, xs, ya, xb, yb, false);
        }
    }
    font_print(frame, 1100, 100, 1, "%s", crypto_settings.token_info_text);
}
