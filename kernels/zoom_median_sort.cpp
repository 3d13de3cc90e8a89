// Per-byte line medians and row sorts.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "core/engine.h"
#include "core/wide_clones.h"
#include "gfx/pixel_ops.h"
#include "kernels/kernels.h"
#include "kernels/kernels1.h"
#include "kernels/median_lanes.h"
#include "kernels/median_network.h"

namespace {
// One line of `width` pixels (pixel i at line + i * step): per byte, the median of the 2n + 1
// values around each place of n .. width - n - 2, values outside that range counting as 0,
// written to out at the same places. A running histogram per byte keeps the median's place.
void median_line(const uint32_t* line, uint32_t* out, int32_t width, int32_t n) {
    const int32_t lo = n, hi = width - n - 2;  // the region
    auto value = [&](int32_t i) { return i >= lo && i <= hi ? line[i] : 0u; };
    uint16_t hist[4][256] = {};
    int32_t med[4] = {0, 0, 0, 0}, below[4] = {0, 0, 0, 0};  // below: window values < med
    auto put = [&](uint32_t p, int delta) {
        for (int b = 0; b < 4; ++b) {
            const int v = int((p >> (8 * b)) & 255);
            hist[b][v] = uint16_t(hist[b][v] + delta);
            if (v < med[b]) below[b] += delta;
        }
    };
    for (int32_t i = lo - n; i <= lo + n; ++i) put(value(i), 1);
    for (int32_t x = lo; x <= hi; ++x) {
        if (x > lo) {
            put(value(x - n - 1), -1);
            put(value(x + n), 1);
        }
        uint32_t p = 0;
        for (int b = 0; b < 4; ++b) {
            // The median is the smallest value with more than n window values at or below it.
            while (below[b] > n) below[b] -= hist[b][--med[b]];
            while (below[b] + hist[b][med[b]] <= n) below[b] += hist[b][med[b]++];
            p |= uint32_t(med[b]) << (8 * b);
        }
        out[x] = p;
    }
}
}  // namespace

void frame_to_columns(uint32_t* dst, const uint32_t* src) {
    const int32_t w = screen_width, h = screen_height;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) dst[size_t(h) * size_t(x) + size_t(y)] = src[size_t(y) * size_t(w) + size_t(x)];
}

void frame_from_columns(uint32_t* dst, const uint32_t* src) {
    const int32_t w = screen_width, h = screen_height;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) dst[size_t(y) * size_t(w) + size_t(x)] = src[size_t(h) * size_t(x) + size_t(y)];
}

namespace {
// Short lines go through sorting networks over byte lanes, many pixels at a time; from
// NETWORK_MOST on the running histogram is quicker. Both give the exact median.
constexpr int32_t NETWORK_MOST = 16;

using namespace median_network;

// One block of lanes at `at` of every line into out. The lanes live in registers and only
// the middle place is read afterwards, so the compiler drops the steps it does not need.
template <int K, size_t... J, size_t... S>
[[gnu::always_inline]] inline void median_block(const uint8_t* const* in, size_t at, uint8_t* out,
                                                std::index_sequence<J...>, std::index_sequence<S...>) {
    Lanes v[K];
    (std::memcpy(&v[J], in[J] + at, LANES), ...);
    (order(v[NETWORK<K>[S].a], v[NETWORK<K>[S].b]), ...);
    std::memcpy(out + at, &v[K / 2], LANES);
}
template <int K>
[[gnu::always_inline]] inline void median_of(const uint8_t* const* lines, uint8_t* out, size_t bytes) {
    const uint8_t* in[K];
    for (int j = 0; j < K; ++j) in[j] = lines[j];
    constexpr auto places = std::make_index_sequence<K>();
    constexpr auto steps = std::make_index_sequence<NETWORK<K>.size()>();
    size_t i = 0;
    for (; i + LANES <= bytes; i += LANES) median_block<K>(in, i, out, places, steps);
    if (i == bytes) return;
    // The last part block through zero-padded copies.
    const size_t rest = bytes - i;
    uint8_t part[K + 1][LANES] = {};
    const uint8_t* parts[K];
    for (int j = 0; j < K; ++j) {
        std::memcpy(part[j], in[j] + i, rest);
        parts[j] = part[j];
    }
    median_block<K>(parts, 0, part[K], places, steps);
    std::memcpy(out + i, part[K], rest);
}
template <int... N>
[[gnu::always_inline]] inline void median_by_length(const uint8_t* const* lines, int32_t n, uint8_t* out, size_t bytes,
                                                    std::integer_sequence<int, N...>) {
    ((n == N + 1 ? median_of<2 * N + 3>(lines, out, bytes) : void()), ...);
}

// Per byte, out[i] is the median of lines[0][i] .. lines[2n][i], for n 1 .. NETWORK_MOST - 1.
PE_WIDE_CLONES void median_lanes(const uint8_t* const* lines, int32_t n, uint8_t* out, size_t bytes) {
    median_by_length(lines, n, out, bytes, std::make_integer_sequence<int, NETWORK_MOST - 1>());
}

// The region's places a .. b - 1 of one row (as median_line) from a copy of the values they
// read, zero outside the region.
void network_span(const uint32_t* line, uint32_t* out, int32_t width, int32_t n, int32_t a, int32_t b,
                  std::vector<uint32_t>& copy) {
    const int32_t lo = n, hi = width - n - 2;
    copy.resize(size_t(b - a + 2 * n));
    for (int32_t i = a - n; i < b + n; ++i) copy[size_t(i - (a - n))] = i >= lo && i <= hi ? line[i] : 0u;
    const uint8_t* lines[2 * NETWORK_MOST];
    for (int32_t j = 0; j <= 2 * n; ++j) lines[j] = reinterpret_cast<const uint8_t*>(copy.data() + j);
    median_lanes(lines, n, reinterpret_cast<uint8_t*>(out + a), size_t(b - a) * 4);
}

// median_line through the network: the places whose windows lie inside the region straight
// from the row, the n at either end of it from a copy with its zeros.
void network_line(const uint32_t* line, uint32_t* out, int32_t width, int32_t n, std::vector<uint32_t>& copy) {
    const int32_t lo = n, hi = width - n - 2;
    if (hi - lo + 1 < 2 * n + 1) {
        network_span(line, out, width, n, lo, hi + 1, copy);
        return;
    }
    network_span(line, out, width, n, lo, 2 * n, copy);
    const uint8_t* lines[2 * NETWORK_MOST];
    for (int32_t j = 0; j <= 2 * n; ++j) lines[j] = reinterpret_cast<const uint8_t*>(line + n + j);
    median_lanes(lines, n, reinterpret_cast<uint8_t*>(out + 2 * n), size_t(hi - 3 * n + 1) * 4);
    network_span(line, out, width, n, hi - n + 1, hi + 1, copy);
}

void network_rows(uint32_t* dst, const uint32_t* src, int32_t n) {
    const int32_t w = screen_width, h = screen_height;
    thread_local std::vector<uint32_t> copy;
    for (int32_t y = 0; y < h; ++y) network_line(src + size_t(y) * size_t(w), dst + size_t(y) * size_t(w), w, n, copy);
}

// Rows outside the region take what the column-order work space leaves there (src's own
// pixels read in column order), as far as the mirror fill reads them: all rows without a
// region, else only in frames too low for the fill to read the region alone.
void columns_leftovers(uint32_t* dst, const uint32_t* src, int32_t n) {
    const int32_t w = screen_width, h = screen_height;
    const int32_t lo = n, hi = h - n - 2;
    if (hi >= lo && h >= 3 * n + 2) return;
    for (int32_t y = 0; y < h; ++y) {
        if (y >= lo && y <= hi) continue;
        for (int32_t x = 0; x < w; ++x) dst[size_t(y) * size_t(w) + size_t(x)] = src[size_t(h) * size_t(x) + size_t(y)];
    }
}

// The vertical median row by row: each region row from the 2n + 1 rows around it, a row of
// zeros for those outside the region.
void network_columns(uint32_t* dst, const uint32_t* src, int32_t n) {
    const int32_t w = screen_width, h = screen_height;
    const int32_t lo = n, hi = h - n - 2;
    columns_leftovers(dst, src, n);
    if (hi < lo) return;
    thread_local std::vector<uint32_t> zeros;
    zeros.assign(size_t(w), 0u);
    const uint8_t* lines[2 * NETWORK_MOST];
    for (int32_t y = lo; y <= hi; ++y) {
        for (int32_t j = 0; j <= 2 * n; ++j) {
            const int32_t r = y - n + j;
            lines[j] = reinterpret_cast<const uint8_t*>(r >= lo && r <= hi ? src + size_t(r) * size_t(w) : zeros.data());
        }
        median_lanes(lines, n, reinterpret_cast<uint8_t*>(dst + size_t(y) * size_t(w)), size_t(w) * 4);
    }
}
}  // namespace

// The pair networks where they take the window, the single networks below them, the byte
// lanes' histograms above; the plain form for windows or frames none takes.
void pe_median(uint32_t* dst, uint32_t* src, int32_t n, int32_t direction) {
    pe_median_banded(dst, src, n, direction, nullptr);
}

void pe_median_banded(uint32_t* dst, uint32_t* src, int32_t n, int32_t direction, PeRowBands bands) {
    const int32_t w = screen_width, h = screen_height;
    if (!dst || !src || n < 1 || w < 1 || h < 1 || (direction != 0 && direction != 1)) {
        pe_median_plain(dst, src, n, direction);
        return;
    }
    const bool long_window = n >= NETWORK_MOST;
    const bool done = direction == 0
                          ? median_pairs_rows(dst, src, n) || (long_window && median_lanes_rows(dst, src, n, bands))
                          : median_pairs_columns(dst, src, n) || (long_window && median_lanes_columns(dst, src, n, bands));
    if (!done) {
        pe_median_plain(dst, src, n, direction);
    } else if (direction == 0) {
        pe_median_fill_cols(dst, 2 * n + 1);
    } else {
        columns_leftovers(dst, src, n);
        pe_median_fill_rows(dst, 2 * n + 1);
    }
}

void pe_median_plain(uint32_t* dst, uint32_t* src, int32_t n, int32_t direction) {
    const int32_t w = screen_width, h = screen_height;
    if (!dst || !src || n < 1 || w < 1 || h < 1 || (direction != 0 && direction != 1)) return;
    const int32_t k = 2 * n + 1;
    if (direction == 0) {
        if (w - k > 0) {
            if (n < NETWORK_MOST)
                network_rows(dst, src, n);
            else
                for (int32_t y = 0; y < h; ++y) median_line(src + size_t(y) * size_t(w), dst + size_t(y) * size_t(w), w, n);
        }
        pe_median_fill_cols(dst, k);
        return;
    }
    if (n < NETWORK_MOST) {
        network_columns(dst, src, n);
    } else {
        frame_to_columns(dst, src);
        if (h - k > 0)
            for (int32_t x = 0; x < w; ++x) median_line(dst + size_t(x) * size_t(h), src + size_t(x) * size_t(h), h, n);
        frame_from_columns(dst, src);
    }
    pe_median_fill_rows(dst, k);
}

void pe_pixel_sort(uint32_t* frame, uint8_t type) {
    const int32_t w = screen_width, h = screen_height;
    if (!frame || w < 1 || h < 1 || type > 3) return;
    if (type >= 2) gfx_frame_luma_to_alpha(frame);
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* row = frame + size_t(y) * size_t(w);
        if (type < 2) {
            int32_t* words = reinterpret_cast<int32_t*>(row);
            if (type == 0)
                std::sort(words, words + w);
            else
                std::sort(words, words + w, std::greater<int32_t>());
            continue;
        }
        // A counting sort of the row's bytes.
        uint32_t count[256] = {};
        uint8_t* bytes = reinterpret_cast<uint8_t*>(row);
        for (size_t i = 0; i < size_t(w) * 4; ++i) ++count[bytes[i]];
        uint8_t* at = bytes;
        for (int v = 0; v < 256; ++v) {
            const int value = type == 2 ? v : 255 - v;
            std::memset(at, value, count[value]);
            at += count[value];
        }
    }
}
