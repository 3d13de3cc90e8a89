// Zoom by Lanczos-3, per-byte line medians and row sorts.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "core/engine.h"
#include "gfx/pixel_ops.h"
#include "posteffects/kernels/kernels.h"
#include "posteffects/kernels/kernels1.h"

namespace {
constexpr int kLobes = 3, kTaps = 2 * kLobes;

// Lanczos-3 weights of every output place along one axis: taps from `first`, the indices held
// inside 0..in-1 (the edge repeated), normalised to a sum of 1.
struct Taps {
    std::vector<int32_t> index;  // out * kTaps
    std::vector<float> weight;
};
float lanczos(double d) {
    if (d == 0) return 1.0f;
    if (d <= -kLobes || d >= kLobes) return 0.0f;
    const double pd = 3.141592653 * d;
    return float(kLobes * std::sin(pd) * std::sin(pd / kLobes) / (pd * pd));
}
void taps_build(Taps& t, int32_t in, int32_t out) {
    t.index.resize(size_t(out) * kTaps);
    t.weight.resize(size_t(out) * kTaps);
    const double scale = double(in) / double(out);
    for (int32_t o = 0; o < out; ++o) {
        const double centre = (o + 0.5) * scale - 0.5;
        const int32_t first = int32_t(std::floor(centre)) - kLobes + 1;
        float total = 0;
        for (int j = 0; j < kTaps; ++j) {
            const float wgt = lanczos(centre - (first + j));
            t.index[size_t(o) * kTaps + size_t(j)] = std::clamp(first + j, 0, in - 1);
            t.weight[size_t(o) * kTaps + size_t(j)] = wgt;
            total += wgt;
        }
        for (int j = 0; j < kTaps; ++j) t.weight[size_t(o) * kTaps + size_t(j)] /= total;
    }
}
// Per-thread work memory, grown when the screen grows, so a call allocates nothing after the first.
struct ZoomWork {
    Taps cols, rows;
    std::vector<float> line;  // one resampled source row, four floats a pixel
};

uint8_t to_byte(float v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }
}  // namespace

void pe_zoom(uint32_t* dst, const uint32_t* src, int32_t n) {
    const int32_t w = screen_width, h = screen_height;
    if (!dst || !src || w < 1 || h < 1) return;
    if (n + 5 >= w / 2) n = w / 2 - 5;
    if (n < 0) n = 0;
    const int32_t sw = w - 2 * n;
    const int32_t sh = std::min(h, int32_t(std::ceil(float(h) * float(sw) / float(w))));
    const int32_t left = n, top = std::min(int32_t(int64_t(n) * h / w), h - sh);
    thread_local ZoomWork work;
    taps_build(work.cols, sw, w);
    taps_build(work.rows, sh, h);
    work.line.resize(size_t(sw) * 4);
    const uint8_t* s = reinterpret_cast<const uint8_t*>(src);
    for (int32_t y = 0; y < h; ++y) {
        // Down first: one row of the rectangle's width, then across into dst.
        std::fill(work.line.begin(), work.line.end(), 0.0f);
        for (int j = 0; j < kTaps; ++j) {
            const float wgt = work.rows.weight[size_t(y) * kTaps + size_t(j)];
            const uint8_t* row = s + (size_t(top + work.rows.index[size_t(y) * kTaps + size_t(j)]) * size_t(w) +
                                      size_t(left)) * 4;
            for (size_t i = 0; i < size_t(sw) * 4; ++i) work.line[i] += wgt * float(row[i]);
        }
        uint8_t* d = reinterpret_cast<uint8_t*>(dst) + size_t(y) * size_t(w) * 4;
        for (int32_t x = 0; x < w; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (int j = 0; j < kTaps; ++j) {
                const float wgt = work.cols.weight[size_t(x) * kTaps + size_t(j)];
                const float* p = &work.line[size_t(work.cols.index[size_t(x) * kTaps + size_t(j)]) * 4];
                for (int b = 0; b < 4; ++b) acc[b] += wgt * p[b];
            }
            for (int b = 0; b < 4; ++b) d[size_t(x) * 4 + size_t(b)] = to_byte(acc[b]);
        }
    }
}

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

void pe_median(uint32_t* dst, uint32_t* src, int32_t n, int32_t direction) {
    const int32_t w = screen_width, h = screen_height;
    if (!dst || !src || n < 1 || w < 1 || h < 1 || (direction != 0 && direction != 1)) return;
    const int32_t k = 2 * n + 1;
    if (direction == 0) {
        if (w - k > 0)
            for (int32_t y = 0; y < h; ++y) median_line(src + size_t(y) * size_t(w), dst + size_t(y) * size_t(w), w, n);
        pe_median_fill_cols(dst, k);
        return;
    }
    frame_to_columns(dst, src);
    if (h - k > 0)
        for (int32_t x = 0; x < w; ++x) median_line(dst + size_t(x) * size_t(h), src + size_t(x) * size_t(h), h, n);
    frame_from_columns(dst, src);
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
