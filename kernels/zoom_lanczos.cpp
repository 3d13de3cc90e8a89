// Zoom by Lanczos-3: the middle rectangle resampled down its columns into one float row, then
// across into the frame.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/engine.h"
#include "core/wide_clones.h"
#include "kernels/kernels1.h"

#ifdef PE_WIDE_CLONES_BUILT
#include <immintrin.h>
#endif

namespace {
constexpr int kLobes = 3, kTaps = 2 * kLobes;

// Lanczos-3 weights of every output place along one axis: taps from `first`, the indices held
// inside 0..in-1 (the edge repeated), normalised to a sum of 1.
struct Taps {
    std::vector<int32_t> index;  // out * kTaps
    std::vector<float> weight;
    std::vector<int32_t> first;  // out: the first tap's place before it is held inside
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
    t.first.resize(size_t(out));
    const double scale = double(in) / double(out);
    for (int32_t o = 0; o < out; ++o) {
        const double centre = (o + 0.5) * scale - 0.5;
        const int32_t first = int32_t(std::floor(centre)) - kLobes + 1;
        t.first[size_t(o)] = first;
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

uint8_t to_byte(float v) {
    return uint8_t(std::clamp(std::lround(v), 0L, 255L));
}

// The rectangle read: sw x sh from (left, top).
struct ZoomRect {
    int32_t sw, sh, left, top;
};
ZoomRect zoom_rect(int32_t w, int32_t h, int32_t n) {
    if (n + 5 >= w / 2) n = w / 2 - 5;
    if (n < 0) n = 0;
    const int32_t sw = w - 2 * n;
    const int32_t sh = std::min(h, int32_t(std::ceil(float(h) * float(sw) / float(w))));
    return {sw, sh, n, std::min(int32_t(int64_t(n) * h / w), h - sh)};
}

// Both passes a float at a time; line holds sw * 4 floats.
void zoom_passes(uint32_t* dst, const uint32_t* src, const ZoomRect& r, const Taps& cols, const Taps& rows,
                 std::vector<float>& line) {
    const int32_t w = screen_width, h = screen_height;
    const int32_t sw = r.sw, left = r.left, top = r.top;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(src);
    for (int32_t y = 0; y < h; ++y) {
        // Down first: one row of the rectangle's width, then across into dst.
        std::fill(line.begin(), line.end(), 0.0f);
        for (int j = 0; j < kTaps; ++j) {
            const float wgt = rows.weight[size_t(y) * kTaps + size_t(j)];
            const uint8_t* row =
                s + (size_t(top + rows.index[size_t(y) * kTaps + size_t(j)]) * size_t(w) + size_t(left)) * 4;
            for (size_t i = 0; i < size_t(sw) * 4; ++i) line[i] += wgt * float(row[i]);
        }
        uint8_t* d = reinterpret_cast<uint8_t*>(dst) + size_t(y) * size_t(w) * 4;
        for (int32_t x = 0; x < w; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (int j = 0; j < kTaps; ++j) {
                const float wgt = cols.weight[size_t(x) * kTaps + size_t(j)];
                const float* p = &line[size_t(cols.index[size_t(x) * kTaps + size_t(j)]) * 4];
                for (int b = 0; b < 4; ++b) acc[b] += wgt * p[b];
            }
            for (int b = 0; b < 4; ++b) d[size_t(x) * 4 + size_t(b)] = to_byte(acc[b]);
        }
    }
}

// Taps kept while the rectangle and the screen keep their sizes.
struct ZoomCache {
    int32_t cols_in = -1, cols_out = -1, rows_in = -1, rows_out = -1;
    Taps cols, rows;
    // The rectangle never grows past the screen, so the taps of each place run from -3 to
    // in + 2 at most: a row with three edge pixels repeated on either side holds every tap
    // without the held indices. padded is false when some place falls outside that.
    bool padded = false;
    std::vector<float> pair_weight;  // per pair of places, per tap: the first's weight x4, the second's x4
    std::vector<float> line;
};
constexpr int32_t kPad = 3;

void cache_update(ZoomCache& c, const ZoomRect& r, int32_t w, int32_t h) {
    if (c.cols_in != r.sw || c.cols_out != w) {
        taps_build(c.cols, r.sw, w);
        c.cols_in = r.sw, c.cols_out = w;
        c.padded = true;
        for (int32_t x = 0; x < w; ++x)
            c.padded &= c.cols.first[size_t(x)] >= -kPad && c.cols.first[size_t(x)] + kTaps - 1 < r.sw + kPad;
        c.pair_weight.resize(size_t(w / 2) * kTaps * 8);
        for (int32_t x = 0; x + 1 < w; x += 2)
            for (int j = 0; j < kTaps; ++j)
                for (int b = 0; b < 8; ++b)
                    c.pair_weight[(size_t(x / 2) * kTaps + size_t(j)) * 8 + size_t(b)] =
                        c.cols.weight[size_t(x + b / 4) * kTaps + size_t(j)];
    }
    if (c.rows_in != r.sh || c.rows_out != h) {
        taps_build(c.rows, r.sh, h);
        c.rows_in = r.sh, c.rows_out = h;
    }
}

#ifdef PE_WIDE_CLONES_BUILT
#define ZOOM_AVX2 __attribute__((target("avx2")))

// One row down: out[i] = 0 + w0 * row0[i] + ... + w5 * row5[i], added in that order as the
// plain pass does (no fused multiply-add), eight bytes a step.
ZOOM_AVX2 void down_avx2(float* out, const uint8_t* const* rows, const float* wgt, size_t count) {
    __m256 wv[kTaps];
    for (int j = 0; j < kTaps; ++j) wv[j] = _mm256_set1_ps(wgt[j]);
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256 acc = _mm256_setzero_ps();
        for (int j = 0; j < kTaps; ++j) {
            const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[j] + i));
            acc = _mm256_add_ps(acc, _mm256_mul_ps(wv[j], _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes))));
        }
        _mm256_storeu_ps(out + i, acc);
    }
    for (; i < count; ++i) {
        float acc = 0;
        for (int j = 0; j < kTaps; ++j) acc += wgt[j] * float(rows[j][i]);
        out[i] = acc;
    }
}

// lround then held to 0..255 (the packs saturate): round to nearest even, then a tie that went
// down goes up. v - r is exact, as r is the integer nearest v.
ZOOM_AVX2 inline __m256i rounded(__m256 v) {
    v = _mm256_min_ps(v, _mm256_set1_ps(256.0f));
    const __m256 r = _mm256_round_ps(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m256 tie = _mm256_cmp_ps(_mm256_sub_ps(v, r), _mm256_set1_ps(0.5f), _CMP_EQ_OQ);
    return _mm256_cvttps_epi32(_mm256_add_ps(r, _mm256_and_ps(tie, _mm256_set1_ps(1.0f))));
}
ZOOM_AVX2 inline __m128i rounded(__m128 v) {
    v = _mm_min_ps(v, _mm_set1_ps(256.0f));
    const __m128 r = _mm_round_ps(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m128 tie = _mm_cmpeq_ps(_mm_sub_ps(v, r), _mm_set1_ps(0.5f));
    return _mm_cvttps_epi32(_mm_add_ps(r, _mm_and_ps(tie, _mm_set1_ps(1.0f))));
}

ZOOM_AVX2 void to_bytes_avx2(const float* v, uint8_t* out) {
    const __m256i q = rounded(_mm256_loadu_ps(v));
    const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
}

// One row across from the padded line, two pixels (eight floats) a step, each pixel's taps
// added in order from its first.
ZOOM_AVX2 void across_avx2(uint8_t* d, const float* line, const Taps& cols, const float* pair_weight,
                           int32_t w) {
    const int32_t* first = cols.first.data();
    int32_t x = 0;
    for (; x + 2 <= w; x += 2) {
        const float* a = line + size_t(first[x] + kPad) * 4;
        const float* b = line + size_t(first[x + 1] + kPad) * 4;
        const float* pw = pair_weight + size_t(x / 2) * kTaps * 8;
        __m256 acc = _mm256_setzero_ps();
        for (int j = 0; j < kTaps; ++j) {
            const __m256 p = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(a + 4 * j)),
                                                  _mm_loadu_ps(b + 4 * j), 1);
            acc = _mm256_add_ps(acc, _mm256_mul_ps(_mm256_loadu_ps(pw + 8 * j), p));
        }
        const __m256i q = rounded(acc);
        const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + size_t(x) * 4), _mm_packus_epi16(words, words));
    }
    if (x < w) {
        const float* a = line + size_t(first[x] + kPad) * 4;
        __m128 acc = _mm_setzero_ps();
        for (int j = 0; j < kTaps; ++j)
            acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(cols.weight[size_t(x) * kTaps + size_t(j)]),
                                             _mm_loadu_ps(a + 4 * j)));
        const __m128i words = _mm_packs_epi32(rounded(acc), _mm_setzero_si128());
        const uint32_t px = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
        std::memcpy(d + size_t(x) * 4, &px, 4);
    }
}

ZOOM_AVX2 void zoom_passes_avx2(uint32_t* dst, const uint32_t* src, const ZoomRect& r, ZoomCache& c) {
    const int32_t w = screen_width, h = screen_height;
    const size_t count = size_t(r.sw) * 4;
    c.line.resize(count + 2 * kPad * 4);
    float* line = c.line.data();
    float* middle = line + kPad * 4;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(src);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* rows[kTaps];
        for (int j = 0; j < kTaps; ++j) {
            const size_t row = size_t(r.top + c.rows.index[size_t(y) * kTaps + size_t(j)]);
            rows[j] = s + (row * size_t(w) + size_t(r.left)) * 4;
        }
        down_avx2(middle, rows, &c.rows.weight[size_t(y) * kTaps], count);
        for (int32_t k = 0; k < kPad; ++k) {
            std::memcpy(line + size_t(k) * 4, middle, 16);
            std::memcpy(middle + count + size_t(k) * 4, middle + count - 4, 16);
        }
        across_avx2(reinterpret_cast<uint8_t*>(dst) + size_t(y) * size_t(w) * 4, line, c.cols,
                    c.pair_weight.data(), w);
    }
}
#endif
}  // namespace

void pe_zoom(uint32_t* dst, const uint32_t* src, int32_t n) {
    const int32_t w = screen_width, h = screen_height;
    if (!dst || !src || w < 1 || h < 1) return;
    const ZoomRect r = zoom_rect(w, h, n);
    thread_local ZoomCache cache;
    cache_update(cache, r, w, h);
#ifdef PE_WIDE_CLONES_BUILT
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide && cache.padded) return zoom_passes_avx2(dst, src, r, cache);
#endif
    cache.line.resize(size_t(r.sw) * 4);
    zoom_passes(dst, src, r, cache.cols, cache.rows, cache.line);
}

void pe_zoom_to_bytes(const float* v, int32_t n, uint8_t* out, bool wide) {
    int32_t i = 0;
#ifdef PE_WIDE_CLONES_BUILT
    static const bool built = __builtin_cpu_supports("avx2");
    if (wide && built)
        for (; i + 8 <= n; i += 8) to_bytes_avx2(v + i, out + i);
#else
    (void)wide;
#endif
    for (; i < n; ++i) out[i] = to_byte(v[i]);
}

void pe_zoom_plain(uint32_t* dst, const uint32_t* src, int32_t n) {
    const int32_t w = screen_width, h = screen_height;
    if (!dst || !src || w < 1 || h < 1) return;
    const ZoomRect r = zoom_rect(w, h, n);
    thread_local ZoomWork work;
    taps_build(work.cols, r.sw, w);
    taps_build(work.rows, r.sh, h);
    work.line.resize(size_t(r.sw) * 4);
    zoom_passes(dst, src, r, work.cols, work.rows, work.line);
}
