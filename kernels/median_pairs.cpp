// Line medians by sorting networks over pairs of lines (columns from short windows on, rows
// from lengths where their band pays for itself): two
// neighbouring windows share all lines but one each, so one sort of the 2n shared lines serves
// both, each window's own line then held between the sort's two middle places.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "core/engine.h"
#include "core/wide_clones.h"
#include "kernels/median_lanes.h"
#include "kernels/median_network.h"

namespace {
using namespace median_network;

constexpr int PIXELS = int(LANES) / 4;

[[gnu::always_inline]] inline void hold_between(Lanes& v, const Lanes& low, const Lanes& high) {
    v = v < high ? v : high;
    v = v > low ? v : low;
}

// The block at `at` of both windows: lines[0] and lines[K] are their own lines, lines[1..K - 1]
// the shared ones (K = 2n + 1). The compiler keeps only the steps the two middle places need.
template <int K, size_t... J, size_t... S>
[[gnu::always_inline]] inline void pair_block(const uint8_t* const* lines, size_t at, uint8_t* first,
                                              uint8_t* second, std::index_sequence<J...>,
                                              std::index_sequence<S...>) {
    constexpr int SHARED = K - 1;
    Lanes v[SHARED], own_first, own_second;
    (std::memcpy(&v[J], lines[J + 1] + at, LANES), ...);
    (order(v[NETWORK<SHARED>[S].a], v[NETWORK<SHARED>[S].b]), ...);
    std::memcpy(&own_first, lines[0] + at, LANES);
    std::memcpy(&own_second, lines[K] + at, LANES);
    const Lanes low = v[SHARED / 2 - 1], high = v[SHARED / 2];
    hold_between(own_first, low, high);
    hold_between(own_second, low, high);
    std::memcpy(first + at, &own_first, LANES);
    std::memcpy(second + at, &own_second, LANES);
}

// Per byte, first[i] the median of lines[0..K - 1] and second[i] that of lines[1..K], over at
// least one block of bytes: the last block is moved back to end with the lines, writing the
// bytes it shares with the one before again.
template <int K>
[[gnu::always_inline]] inline void pair_of(const uint8_t* const* lines, uint8_t* first, uint8_t* second,
                                           size_t bytes) {
    constexpr auto places = std::make_index_sequence<K - 1>();
    constexpr auto steps = std::make_index_sequence<NETWORK<K - 1>.size()>();
    for (size_t i = 0; i < bytes; i += LANES)
        pair_block<K>(lines, std::min(i, bytes - LANES), first, second, places, steps);
}

// Lines of `bytes` each, line i at base + i * stride, zero outside lo .. hi; window pairs at
// lo, lo + 2, ... written to out (line i at out + i * stride), the place after hi to spare.
struct Lines {
    const uint8_t* base;
    size_t stride;
    int32_t lo, hi;
    const uint8_t* zeros;
    const uint8_t* operator()(int32_t i) const {
        return i >= lo && i <= hi ? base + size_t(i) * stride : zeros;
    }
};

template <int K>
[[gnu::always_inline]] inline void pairs_along(const Lines& line, uint8_t* out, uint8_t* spare,
                                               size_t bytes) {
    constexpr int32_t n = K / 2;
    const uint8_t* lines[K + 1];
    for (int32_t y = line.lo; y <= line.hi; y += 2) {
        for (int32_t j = 0; j <= K; ++j) lines[j] = line(y - n + j);
        pair_of<K>(lines, out + size_t(y) * line.stride,
                   y < line.hi ? out + size_t(y + 1) * line.stride : spare, bytes);
    }
}

template <int FIRST, int... N>
[[gnu::always_inline]] inline void pairs_by_length(const Lines& line, int32_t n, uint8_t* out, uint8_t* spare,
                                                   size_t bytes, std::integer_sequence<int, N...>) {
    ((n == FIRST + N ? pairs_along<2 * (FIRST + N) + 1>(line, out, spare, bytes) : void()), ...);
}

PE_WIDE_CLONES void columns(uint32_t* dst, const uint32_t* src, int32_t n, const uint8_t* zeros,
                            uint8_t* spare) {
    const int32_t w = screen_width, h = screen_height;
    const size_t stride = size_t(w) * 4;
    const Lines line{reinterpret_cast<const uint8_t*>(src), stride, n, h - n - 2, zeros};
    pairs_by_length<MEDIAN_PAIRS_FIRST_COLUMNS>(
        line, n, reinterpret_cast<uint8_t*>(dst), spare, stride,
        std::make_integer_sequence<int, MEDIAN_PAIRS_MOST_COLUMNS - MEDIAN_PAIRS_FIRST_COLUMNS + 1>());
}

// Eight rows at a time through a band in column order (the last band moved up to end at the
// frame's foot, writing the rows it shares with the one before again).
PE_WIDE_CLONES void rows(uint32_t* dst, const uint32_t* src, int32_t n, uint32_t* band, uint32_t* result,
                         const uint8_t* zeros, uint8_t* spare) {
    const int32_t w = screen_width, h = screen_height, lo = n, hi = w - n - 2;
    const Lines line{reinterpret_cast<const uint8_t*>(band), LANES, lo, hi, zeros};
    for (int32_t y0 = 0; y0 < h; y0 += PIXELS) {
        const int32_t y = std::min(y0, h - PIXELS);
        for (int32_t j = 0; j < PIXELS; ++j) {
            const uint32_t* s = src + size_t(y + j) * size_t(w);
            for (int32_t x = lo; x <= hi; ++x) band[size_t(x) * PIXELS + size_t(j)] = s[x];
        }
        pairs_by_length<MEDIAN_PAIRS_FIRST>(
            line, n, reinterpret_cast<uint8_t*>(result), spare, LANES,
            std::make_integer_sequence<int, MEDIAN_PAIRS_MOST - MEDIAN_PAIRS_FIRST + 1>());
        for (int32_t j = 0; j < PIXELS; ++j) {
            uint32_t* d = dst + size_t(y + j) * size_t(w);
            for (int32_t x = lo; x <= hi; ++x) d[x] = result[size_t(x) * PIXELS + size_t(j)];
        }
    }
}

bool fits(int32_t n, int32_t first, int32_t most, int32_t length) {
    return n >= first && n <= most && length - 2 * n - 1 > 0;
}
}  // namespace

bool median_pairs_rows(uint32_t* dst, const uint32_t* src, int32_t n) {
    const int32_t w = screen_width, h = screen_height;
    if (!fits(n, MEDIAN_PAIRS_FIRST, MEDIAN_PAIRS_MOST, w) || h < PIXELS) return false;
    thread_local std::vector<uint32_t> band, result;
    band.resize(size_t(w) * PIXELS);
    result.resize(size_t(w) * PIXELS);
    alignas(LANES) static const uint8_t zeros[LANES] = {};
    alignas(LANES) uint8_t spare[LANES];
    rows(dst, src, n, band.data(), result.data(), zeros, spare);
    return true;
}

bool median_pairs_columns(uint32_t* dst, const uint32_t* src, int32_t n) {
    const int32_t w = screen_width;
    if (!fits(n, MEDIAN_PAIRS_FIRST_COLUMNS, MEDIAN_PAIRS_MOST_COLUMNS, screen_height) || w < PIXELS) return false;
    thread_local std::vector<uint8_t> zeros, spare;
    zeros.assign(size_t(w) * 4, 0);
    spare.resize(size_t(w) * 4);
    columns(dst, src, n, zeros.data(), spare.data());
    return true;
}
