// Line medians of long windows by running histograms over 32 byte lanes at once: down the
// frame for eight columns side by side, along it for eight rows through a transposed band.
#include "kernels/median_lanes.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/engine.h"
#include "core/wide_clones.h"

namespace {
constexpr int LANES = 32, PIXELS = LANES / 4;
using Lanes = uint8_t __attribute__((vector_size(LANES)));

// Lines of LANES bytes, line i at base + i * stride, zero outside lo .. hi.
struct Lines {
    const uint8_t* base;
    size_t stride;
    int32_t lo, hi;
    const uint8_t* operator()(int32_t i) const {
        alignas(LANES) static const uint8_t zeros[LANES] = {};
        return i >= lo && i <= hi ? base + size_t(i) * stride : zeros;
    }
};

// Per lane, out line i (i = lo .. hi) is the median of lines i - n .. i + n. Counts fit a byte
// as a window holds at most 255 values. Each lane keeps its median m, the window values below m
// and those equal to it; a step moves those counts in whole vectors, and only the lanes whose
// median left its place go to their histogram. One value in and one out shift every rank by at
// most one, so the new median is the next filled bin beyond m, found eight bins to a word load
// (the bins are guarded by zeros either side, and a filled bin lies within 0 .. 255 on the
// side the median moves to).
[[gnu::always_inline]] inline void track(const Lines& line, uint8_t* out, size_t out_stride, int32_t n) {
    constexpr int GUARD = 8, BINS = 256 + 2 * GUARD;
    alignas(64) uint8_t store[LANES][BINS];
    alignas(LANES) uint8_t med[LANES], below[LANES], equal[LANES], need[LANES];
    std::memset(store, 0, sizeof store);
    auto hist = [&store](int l) { return &store[l][GUARD]; };
    const int32_t lo = line.lo, hi = line.hi;
    for (int32_t i = lo - n; i <= lo + n; ++i) {
        const uint8_t* p = line(i);
        for (int l = 0; l < LANES; ++l) ++hist(l)[p[l]];
    }
    for (int l = 0; l < LANES; ++l) {
        const uint8_t* h = hist(l);
        int m = 0, b = 0;
        while (b + h[m] <= n) b += h[m++];
        med[l] = uint8_t(m), below[l] = uint8_t(b), equal[l] = h[m];
    }
    std::memcpy(out + size_t(lo) * out_stride, med, LANES);
    const Lanes most = Lanes{} + uint8_t(n);
    for (int32_t y = lo + 1; y <= hi; ++y) {
        const uint8_t* in = line(y + n);
        const uint8_t* gone = line(y - n - 1);
        for (int l = 0; l < LANES; ++l) {
            ++hist(l)[in[l]];
            --hist(l)[gone[l]];
        }
        Lanes a, r, m, b, e;
        std::memcpy(&a, in, LANES), std::memcpy(&r, gone, LANES);
        std::memcpy(&m, med, LANES), std::memcpy(&b, below, LANES), std::memcpy(&e, equal, LANES);
        b = b - Lanes(a < m) + Lanes(r < m);
        e = e - Lanes(a == m) + Lanes(r == m);
        const Lanes moved = Lanes(b > most) | Lanes(b + e <= most);
        std::memcpy(below, &b, LANES), std::memcpy(equal, &e, LANES), std::memcpy(need, &moved, LANES);
        // One bit a lane (each byte's low bit gathered into the top byte), so that the walk
        // over the moved lanes is one loop.
        uint32_t lanes = 0;
        for (int k = 0; k < LANES / 8; ++k) {
            uint64_t bits;
            std::memcpy(&bits, need + 8 * k, 8);
            lanes |= uint32_t(((bits & 0x0101010101010101ull) * 0x0102040810204080ull) >> 56) << (8 * k);
        }
        for (; lanes; lanes &= lanes - 1) {
            const int l = __builtin_ctz(lanes);
            const uint8_t* h = hist(l);
            int mm = med[l], bb = below[l];
            const bool down = bb > n;
            uint64_t above_bins, below_bins;
            std::memcpy(&above_bins, h + mm + 1, 8);
            std::memcpy(&below_bins, h + mm - 8, 8);
            if ((down ? below_bins : above_bins) != 0) {
                const int up_at = mm + 1 + (__builtin_ctzll(above_bins | (1ull << 63)) >> 3);
                const int down_at = mm - 8 + ((63 - __builtin_clzll(below_bins | 1)) >> 3);
                bb = down ? bb - h[down_at] : bb + h[mm];
                mm = down ? down_at : up_at;
            } else if (down) {
                int at = mm - 16;
                for (std::memcpy(&below_bins, h + at, 8); below_bins == 0;
                     std::memcpy(&below_bins, h + at, 8))
                    at -= 8;
                mm = at + ((63 - __builtin_clzll(below_bins)) >> 3);
                bb -= h[mm];
            } else {
                bb += h[mm];
                int at = mm + 9;
                for (std::memcpy(&above_bins, h + at, 8); above_bins == 0;
                     std::memcpy(&above_bins, h + at, 8))
                    at += 8;
                mm = at + (__builtin_ctzll(above_bins) >> 3);
            }
            med[l] = uint8_t(mm), below[l] = uint8_t(bb), equal[l] = h[mm];
        }
        std::memcpy(out + size_t(y) * out_stride, med, LANES);
    }
}

// Strips [first, end) of eight columns (rows: bands of eight rows) out of count = lines / 8;
// the last strip also takes the lines past the last whole one, as a strip moved back to end
// at the frame's edge: it overlaps the one before and writes the same values there again,
// always on the thread that wrote them first.
PE_WIDE_CLONES void columns(uint32_t* dst, const uint32_t* src, int32_t n, int32_t first, int32_t end) {
    const int32_t w = screen_width, h = screen_height, count = w / PIXELS;
    const size_t stride = size_t(w) * 4;
    // Written out, not as a lambda: a lambda's body would miss the wide build.
    for (int32_t k = first; k <= end; ++k) {
        if (k == end && (end != count || w % PIXELS == 0)) break;
        const int32_t x = k < end ? k * PIXELS : w - PIXELS;
        const Lines line{reinterpret_cast<const uint8_t*>(src + x), stride, n, h - n - 2};
        track(line, reinterpret_cast<uint8_t*>(dst + x), stride, n);
    }
}

PE_WIDE_CLONES void rows(uint32_t* dst, const uint32_t* src, int32_t n, int32_t first, int32_t end) {
    const int32_t w = screen_width, h = screen_height, lo = n, hi = w - n - 2, count = h / PIXELS;
    // The band and its medians, transposed: scratch of the thread that runs the strips.
    thread_local std::vector<uint32_t> band, result;
    band.resize(size_t(w) * PIXELS);
    result.resize(size_t(w) * PIXELS);
    for (int32_t k = first; k <= end; ++k) {
        if (k == end && (end != count || h % PIXELS == 0)) break;
        const int32_t y = k < end ? k * PIXELS : h - PIXELS;
        for (int32_t j = 0; j < PIXELS; ++j) {
            const uint32_t* s = src + size_t(y + j) * size_t(w);
            for (int32_t x = lo; x <= hi; ++x) band[size_t(x) * PIXELS + size_t(j)] = s[x];
        }
        const Lines line{reinterpret_cast<const uint8_t*>(band.data()), LANES, lo, hi};
        track(line, reinterpret_cast<uint8_t*>(result.data()), LANES, n);
        for (int32_t j = 0; j < PIXELS; ++j) {
            uint32_t* d = dst + size_t(y + j) * size_t(w);
            for (int32_t x = lo; x <= hi; ++x) d[x] = result[size_t(x) * PIXELS + size_t(j)];
        }
    }
}

struct Job {
    uint32_t* dst;
    const uint32_t* src;
    int32_t n;
};

void run_strips(int32_t count, PeBandFn fn, Job& job, PeRowBands bands) {
    if (bands)
        bands(count, fn, &job);
    else
        fn(&job, 0, count);
}

bool fits(int32_t n, int32_t length, int32_t lines) {
    return n >= 1 && n <= MEDIAN_LANES_MOST && length - 2 * n - 1 > 0 && lines >= PIXELS;
}
}  // namespace

bool median_lanes_rows(uint32_t* dst, const uint32_t* src, int32_t n, PeRowBands bands) {
    const int32_t w = screen_width, h = screen_height;
    if (!fits(n, w, h)) return false;
    Job job{dst, src, n};
    run_strips(h / PIXELS, [](void* c, int32_t first, int32_t end) {
        const Job& j = *static_cast<const Job*>(c);
        rows(j.dst, j.src, j.n, first, end);
    }, job, bands);
    return true;
}

bool median_lanes_columns(uint32_t* dst, const uint32_t* src, int32_t n, PeRowBands bands) {
    if (!fits(n, screen_height, screen_width)) return false;
    Job job{dst, src, n};
    run_strips(screen_width / PIXELS, [](void* c, int32_t first, int32_t end) {
        const Job& j = *static_cast<const Job*>(c);
        columns(j.dst, j.src, j.n, first, end);
    }, job, bands);
    return true;
}
