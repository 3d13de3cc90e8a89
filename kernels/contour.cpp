// Contour: iso-lines of brightness steps marked where a pixel's neighbours straddle a step.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "core/engine.h"
#include "gfx/pixel_ops.h"
#include "kernels/kernels.h"
#include "kernels/streaming.h"

namespace {

uint8_t contour_level(uint8_t level) { return level < 16 ? 16 : level; }

// Pixels w + 1 .. w * (h - 1) - 2 in memory order; neighbours i - 1, i + 1, i - w, i + w. A
// pixel lies on the contour of some step when a threshold T of the steps has
// min <= T < max over its four neighbours' values. With K(v) the number of thresholds below
// v (rising with v), that is K(max) > K(min), and K(max), K(min) are the largest and smallest
// K of the neighbours: so each value becomes its K once, and the test is byte lanes' max and
// min, which a plain loop widens.

// K of every value: thresholds scale * t, t = step, 2 step, ... below 256.
void contour_counts(uint8_t* below, int32_t values, uint32_t step, uint32_t scale) {
    uint32_t count = 0, t = step;
    for (int32_t v = 0; v < values; ++v) {
        while (t < 256 && scale * t < uint32_t(v)) ++count, t += step;
        below[v] = uint8_t(count);
    }
}

// Three rows of K side by side, so a pixel's neighbours sit at -1, +1, -w and +w even where
// the memory order runs from one row's end to the next's start. One a thread.
std::vector<uint8_t>& contour_rows() {
    thread_local std::vector<uint8_t> rows;
    return rows;
}

// For the rows 1 .. h - 2: `k_row(y, to)` writes row y's K lanes (LANES a pixel) and
// `put(i, lanes)` writes pixel i from the K lanes of its row in the middle of the window;
// pixels outside the range and the top and bottom rows are cleared.
template <int LANES, typename KRow, typename Put>
void contour_rows_pass(uint32_t* out, int32_t w, int32_t h, KRow k_row, Put put) {
    const size_t lanes = size_t(w) * LANES;
    std::vector<uint8_t>& rows = contour_rows();
    rows.resize(3 * lanes);
    std::memset(out, 0, size_t(w) * 4);
    std::memset(out + size_t(h - 1) * size_t(w), 0, size_t(w) * 4);
    k_row(0, rows.data());
    k_row(1, rows.data() + lanes);
    for (int32_t y = 1; y <= h - 2; ++y) {
        k_row(y + 1, rows.data() + 2 * lanes);
        const int32_t x0 = y == 1 ? 1 : 0, x1 = y == h - 2 ? w - 2 : w - 1;
        uint32_t* row = out + size_t(y) * size_t(w);
        for (int32_t x = 0; x < x0; ++x) row[x] = 0;
        for (int32_t x = x1 + 1; x < w; ++x) row[x] = 0;
        if (x0 <= x1) put(row, rows.data() + lanes, x0, x1, y);
        std::memmove(rows.data(), rows.data() + lanes, 2 * lanes);
    }
}

// Kind 0 exchanges the contour image in; 1 and 2 fold it into the frame in place.
void contour_finish(uint32_t** frame, int32_t channel, uint8_t kind) {
    if (kind == 0) swap_frame_buffers(frame, &frame_scratch[channel]);
    else if (kind == 1) gfx_frame_add(*frame, frame_scratch[channel]);
    else gfx_frame_sub(*frame, frame_scratch[channel]);
}

bool contour_ready(uint32_t** frame, uint8_t channel, uint8_t kind) {
    return kind <= 2 && pe_usual_form_ready(frame, channel) && screen_width >= 2 && screen_height >= 3;
}

}  // namespace

void pe_countour_luma(uint32_t** frame, uint8_t channel, uint8_t level, uint8_t kind) {
    if (!contour_ready(frame, channel, kind)) return;
    const int32_t w = screen_width, h = screen_height;
    const uint32_t* src = *frame;
    uint32_t* out = frame_scratch[channel];
    uint8_t below[766];
    contour_counts(below, 766, contour_level(level), 3);
    const auto k_row = [&](int32_t y, uint8_t* to) {
        const uint32_t* p = src + size_t(y) * size_t(w);
        for (int32_t x = 0; x < w; ++x) to[x] = below[(p[x] & 255) + (p[x] >> 8 & 255) + (p[x] >> 16 & 255)];
    };
    const auto put = [&](uint32_t* row, const uint8_t* k, int32_t x0, int32_t x1, int32_t y) {
        const uint32_t* p = src + size_t(y) * size_t(w);
        for (int32_t x = x0; x <= x1; ++x) {
            const uint8_t hi = std::max(std::max(k[x - 1], k[x + 1]), std::max(k[x - w], k[x + w]));
            const uint8_t lo = std::min(std::min(k[x - 1], k[x + 1]), std::min(k[x - w], k[x + w]));
            row[x] = p[x] & (0u - uint32_t(hi > lo));
        }
    };
    contour_rows_pass<1>(out, w, h, k_row, put);
    contour_finish(frame, channel, kind);
}

void pe_countour_rgb(uint32_t** frame, uint8_t channel, uint8_t level, uint8_t kind) {
    if (!contour_ready(frame, channel, kind)) return;
    const int32_t w = screen_width, h = screen_height;
    const uint32_t* src = *frame;
    uint32_t* out = frame_scratch[channel];
    uint8_t below[256];
    contour_counts(below, 256, contour_level(level), 1);
    // Four lanes a pixel; the fourth byte's K is 0 throughout, so it is never marked.
    const auto k_row = [&](int32_t y, uint8_t* to) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(src + size_t(y) * size_t(w));
        for (int32_t x = 0; x < w; ++x) {
            to[4 * x] = below[p[4 * x]], to[4 * x + 1] = below[p[4 * x + 1]], to[4 * x + 2] = below[p[4 * x + 2]];
            to[4 * x + 3] = 0;
        }
    };
    const ptrdiff_t row_lanes = ptrdiff_t(w) * 4;
    const auto put = [&](uint32_t* row, const uint8_t* k, int32_t x0, int32_t x1, int32_t y) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(src + size_t(y) * size_t(w));
        uint8_t* o = reinterpret_cast<uint8_t*>(row);
        for (ptrdiff_t q = ptrdiff_t(x0) * 4; q < ptrdiff_t(x1 + 1) * 4; ++q) {
            const uint8_t hi = std::max(std::max(k[q - 4], k[q + 4]), std::max(k[q - row_lanes], k[q + row_lanes]));
            const uint8_t lo = std::min(std::min(k[q - 4], k[q + 4]), std::min(k[q - row_lanes], k[q + row_lanes]));
            o[q] = uint8_t(p[q] & (hi > lo ? 0xFF : 0));
        }
    };
    contour_rows_pass<4>(out, w, h, k_row, put);
    contour_finish(frame, channel, kind);
}
