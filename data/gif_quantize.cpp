// Wu's colour quantizer: a histogram of 5-bit colour cells, cumulative moments over them, and
// greedy splits of the box with the largest squared error until the colours asked are made.
// The tie rules (first position, then red, then green; the lowest slot) make results exact.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/memory.h"
#include "data/gif.h"

namespace {
constexpr int32_t SIDE = 33;              // cell coordinates 0..32; 0 is the zero row
constexpr int32_t PLANE = SIDE * SIDE;    // 1089: red is the major axis
constexpr int32_t CELLS = SIDE * PLANE;   // 35,937
constexpr int32_t MAX_COLOURS = 256;
enum Axis : int32_t { AXIS_BLUE = 0, AXIS_GREEN = 1, AXIS_RED = 2 };

// One call's moment tables: 64-bit sums stay exact for any frame the codec takes.
struct Tables {
    int64_t count[CELLS];
    int64_t red[CELLS];
    int64_t green[CELLS];
    int64_t blue[CELLS];
    float square[CELLS];
};

struct Sums {
    int64_t r, g, b, n;
};

int32_t cell_index(int32_t r, int32_t g, int32_t b) { return r * PLANE + g * SIDE + b; }

void histogram(const uint8_t* pixels, int32_t pixel_count, Tables& t, uint16_t* cells) {
    int32_t squares[256];
    for (int32_t v = 0; v < 256; ++v) squares[v] = v * v;
    for (int32_t i = 0; i < pixel_count; ++i) {
        const uint8_t* p = pixels + size_t(i) * 4;
        const int32_t blue = p[0], green = p[1], red = p[2];
        const int32_t c = cell_index(red / 8 + 1, green / 8 + 1, blue / 8 + 1);
        cells[i] = static_cast<uint16_t>(c);
        t.count[c] += 1;
        t.red[c] += red;
        t.green[c] += green;
        t.blue[c] += blue;
        t.square[c] += static_cast<float>(squares[red] + squares[green] + squares[blue]);
    }
}

template <typename T>
void cumulate(T* table) {
    for (int32_t r = 1; r < SIDE; ++r) {
        T plane[SIDE] = {};
        for (int32_t g = 1; g < SIDE; ++g) {
            T line = 0;
            for (int32_t b = 1; b < SIDE; ++b) {
                const int32_t c = cell_index(r, g, b);
                line = line + table[c];
                plane[b] = plane[b] + line;
                table[c] = table[c - PLANE] + plane[b];
            }
        }
    }
}

void moments(Tables& t) {
    cumulate(t.count);
    cumulate(t.red);
    cumulate(t.green);
    cumulate(t.blue);
    cumulate(t.square);
}

// The sum over a box by its eight corners, in this order (the float table rounds each step).
template <typename T>
T box_sum(const GifQuantBox& x, const T* t) {
    const int32_t rl = x.red_low, rh = x.red_high, gl = x.green_low, gh = x.green_high, bl = x.blue_low, bh = x.blue_high;
    return t[cell_index(rh, gh, bh)] - t[cell_index(rh, gh, bl)] - t[cell_index(rh, gl, bh)] + t[cell_index(rh, gl, bl)] -
           t[cell_index(rl, gh, bh)] + t[cell_index(rl, gh, bl)] + t[cell_index(rl, gl, bh)] - t[cell_index(rl, gl, bl)];
}

Sums box_sums(const GifQuantBox& x, const Tables& t) {
    return {box_sum(x, t.red), box_sum(x, t.green), box_sum(x, t.blue), box_sum(x, t.count)};
}

float box_variance(const GifQuantBox& x, const Tables& t) {
    const Sums s = box_sums(x, t);
    if (s.n == 0) return 0.0f;
    const float r = static_cast<float>(s.r), g = static_cast<float>(s.g), b = static_cast<float>(s.b);
    const float q = box_sum(x, t.square);
    return q - (r * r + g * g + b * b) / static_cast<float>(s.n);
}

// The four-corner sum over the box's extent on the two other axes, at `position` on `axis`.
int64_t plane_sum(const GifQuantBox& x, Axis axis, int32_t position, const int64_t* t) {
    switch (axis) {
        case AXIS_RED:
            return t[cell_index(position, x.green_high, x.blue_high)] - t[cell_index(position, x.green_high, x.blue_low)] -
                   t[cell_index(position, x.green_low, x.blue_high)] + t[cell_index(position, x.green_low, x.blue_low)];
        case AXIS_GREEN:
            return t[cell_index(x.red_high, position, x.blue_high)] - t[cell_index(x.red_high, position, x.blue_low)] -
                   t[cell_index(x.red_low, position, x.blue_high)] + t[cell_index(x.red_low, position, x.blue_low)];
        case AXIS_BLUE:
            return t[cell_index(x.red_high, x.green_high, position)] - t[cell_index(x.red_high, x.green_low, position)] -
                   t[cell_index(x.red_low, x.green_high, position)] + t[cell_index(x.red_low, x.green_low, position)];
    }
    return 0;
}

Sums plane_sums(const GifQuantBox& x, Axis axis, int32_t position, const Tables& t) {
    return {plane_sum(x, axis, position, t.red), plane_sum(x, axis, position, t.green), plane_sum(x, axis, position, t.blue),
            plane_sum(x, axis, position, t.count)};
}

float part_score(const Sums& s) {
    const float r = static_cast<float>(s.r), g = static_cast<float>(s.g), b = static_cast<float>(s.b);
    return (r * r + g * g + b * b) / static_cast<float>(s.n);
}

// The best score on one axis over positions first..last-1 (both parts must hold pixels); the
// position goes to `cut`, -1 when none qualifies. Equal scores keep the lower position.
float best_cut(const GifQuantBox& x, Axis axis, int32_t first, int32_t last, int32_t& cut, const Sums& whole,
               const Tables& t) {
    const int32_t low = axis == AXIS_RED ? x.red_low : axis == AXIS_GREEN ? x.green_low : x.blue_low;
    const Sums base = plane_sums(x, axis, low, t);
    float best = 0.0f;
    cut = -1;
    for (int32_t p = first; p < last; ++p) {
        const Sums top = plane_sums(x, axis, p, t);
        const Sums lower{top.r - base.r, top.g - base.g, top.b - base.b, top.n - base.n};
        if (lower.n == 0 || whole.n - lower.n == 0) continue;
        const Sums upper{whole.r - lower.r, whole.g - lower.g, whole.b - lower.b, whole.n - lower.n};
        const float score = part_score(upper) + part_score(lower);
        if (score > best) best = score, cut = p;
    }
    return best;
}

int32_t cells_of(const GifQuantBox& x) {
    return (x.red_high - x.red_low) * (x.green_high - x.green_low) * (x.blue_high - x.blue_low);
}

// Splits `a` at the best cut: `a` keeps the lower part, `b` takes the upper. False (both
// unchanged) when no position leaves pixels on both sides.
bool split_box(GifQuantBox& a, GifQuantBox& b, const Tables& t) {
    const Sums whole = box_sums(a, t);
    int32_t cut_r = -1, cut_g = -1, cut_b = -1;
    const float sr = best_cut(a, AXIS_RED, a.red_low + 1, a.red_high, cut_r, whole, t);
    const float sg = best_cut(a, AXIS_GREEN, a.green_low + 1, a.green_high, cut_g, whole, t);
    const float sb = best_cut(a, AXIS_BLUE, a.blue_low + 1, a.blue_high, cut_b, whole, t);
    b.red_high = a.red_high, b.green_high = a.green_high, b.blue_high = a.blue_high;
    b.red_low = a.red_low, b.green_low = a.green_low, b.blue_low = a.blue_low;
    if (sr >= sg && sr >= sb) {
        if (cut_r < 0) return false;
        b.red_low = a.red_high = cut_r;
    } else if (sg >= sr && sg >= sb) {
        b.green_low = a.green_high = cut_g;
    } else {
        b.blue_low = a.blue_high = cut_b;
    }
    a.cells = cells_of(a);
    b.cells = cells_of(b);
    return true;
}

// Splits boxes until `colours` are made or no box has a positive score; the number made.
int32_t partition(GifQuantBox* boxes, int32_t colours, const Tables& t) {
    boxes[0] = {0, SIDE - 1, 0, SIDE - 1, 0, SIDE - 1, 0};
    boxes[0].cells = cells_of(boxes[0]);
    if (colours <= 1) return 1;
    float scores[MAX_COLOURS] = {};
    int32_t next = 0;
    for (int32_t n = 1;; ++n) {
        if (split_box(boxes[next], boxes[n], t)) {
            scores[next] = boxes[next].cells > 1 ? box_variance(boxes[next], t) : 0.0f;
            scores[n] = boxes[n].cells > 1 ? box_variance(boxes[n], t) : 0.0f;
        } else {
            scores[next] = 0.0f;
            n -= 1;
        }
        next = 0;
        for (int32_t k = 1; k <= n; ++k)
            if (scores[k] > scores[next]) next = k;
        if (scores[next] <= 0.0f) return n + 1;
        if (n + 1 >= colours) return colours;
    }
}

void label_box(const GifQuantBox& x, uint8_t label, uint8_t* labels) {
    for (int32_t r = x.red_low + 1; r <= x.red_high; ++r)
        for (int32_t g = x.green_low + 1; g <= x.green_high; ++g)
            for (int32_t b = x.blue_low + 1; b <= x.blue_high; ++b) labels[cell_index(r, g, b)] = label;
}

void set_entry(GifColorTable& table, int32_t k, uint8_t red, uint8_t green, uint8_t blue) {
    uint8_t* e = table.entries + size_t(k) * 4;
    e[1] = red, e[2] = green, e[3] = blue;
}

// What a call gives when its buffers cannot be had: index 0 everywhere, every entry black.
void blank_result(int32_t pixel_count, uint8_t* indices, GifColorTable& table) {
    if (pixel_count > 0) std::memset(indices, 0, size_t(pixel_count));
    for (int32_t k = 0; k < table.count; ++k) set_entry(table, k, 0, 0, 0);
}
}  // namespace

void gif_quantize_wu(const uint8_t* pixels, int32_t pixel_count, uint8_t* indices, GifColorTable& table) {
    if (!table.entries) table.count = std::min(table.count, 0);
    const int32_t colours = std::clamp(table.count, 1, MAX_COLOURS);
    const int32_t n = pixel_count > 0 ? pixel_count : 0;
    Tables* t = nullptr;
    uint16_t* cells = nullptr;
    if (!alloc_mem(&t, sizeof(Tables), false) || !alloc_mem(&cells, size_t(n) * 2, false)) {
        log_line("Gif quantizer: out of memory");
        log_line("Histogram done");
        std::free(t);
        return blank_result(pixel_count, indices, table);
    }
    histogram(pixels, n, *t, cells);
    log_line("Histogram done");
    moments(*t);
    log_line("Moments done");
    GifQuantBox boxes[MAX_COLOURS] = {};
    const int32_t made = partition(boxes, colours, *t);
    uint8_t* labels = nullptr;
    if (!alloc_mem(&labels, size_t(CELLS), false)) {
        std::free(cells);
        std::free(t);
        return;
    }
    for (int32_t k = 0; k < table.count; ++k) {
        if (k >= made) {
            set_entry(table, k, 0, 0, 0);
            continue;
        }
        const Sums s = box_sums(boxes[k], *t);
        if (s.n == 0)
            set_entry(table, k, 0, 0, 0);
        else
            set_entry(table, k, static_cast<uint8_t>(s.r / s.n), static_cast<uint8_t>(s.g / s.n), static_cast<uint8_t>(s.b / s.n));
    }
    for (int32_t k = 0; k < made; ++k) label_box(boxes[k], static_cast<uint8_t>(k), labels);
    for (int32_t i = 0; i < n; ++i) indices[i] = labels[cells[i]];
    std::free(labels);
    std::free(cells);
    std::free(t);
}
