// Emboss blur: a ring mean whose radius grows with the edge under each colour byte.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/engine.h"
#include "core/wide_clones.h"
#include "kernels/kernels1.h"
#include "kernels/luma_size_tables.h"

#ifdef PE_WIDE_CLONES_BUILT
#include <immintrin.h>
#endif

namespace {
using Reach = std::array<int32_t, 512>;  // by difference + 256

Reach reach_table(int32_t b) {
    Reach reach{};
    for (int32_t d = -256; d < 256; ++d) reach[size_t(d + 256)] = b * (d >= 0 ? d : -d - 1) / 255;
    return reach;
}

// Colour bytes 0..2 of the pixel at (x, y) into dst, as the plain loop does them.
inline void blur_pixel(const uint8_t* src, uint8_t* dst, int32_t w, int32_t h, int32_t x, int32_t y,
                       const Reach& reach) {
    const size_t pitch = size_t(w) * 4;
    const size_t i = size_t(y) * pitch + size_t(x) * 4;
    for (size_t k = 0; k < 3; ++k) {
        const int32_t dx = src[i + k - 4] - src[i + k + 4], dy = src[i + k - pitch] - src[i + k + pitch];
        const int32_t r = reach[size_t(dx + 256)] / 2 + reach[size_t(dy + 256)] / 2;
        dst[i + k] = pe_luma_size::ring_mean(src, w, h, x, y, r, k);
    }
}

// The ring no ring mean reaches shows the input, not what the scratch frame held.
void outer_ring(const uint8_t* src, uint8_t* dst, int32_t w, int32_t h) {
    const size_t pitch = size_t(w) * 4;
    if (h > 0) {
        std::memcpy(dst, src, pitch);
        std::memcpy(dst + size_t(h - 1) * pitch, src + size_t(h - 1) * pitch, pitch);
    }
    for (int32_t y = 1; y < h - 1; ++y) {
        std::memcpy(dst + size_t(y) * pitch, src + size_t(y) * pitch, 4);
        std::memcpy(dst + size_t(y) * pitch + pitch - 4, src + size_t(y) * pitch + pitch - 4, 4);
    }
}

#ifdef PE_WIDE_CLONES_BUILT
#define EMBOSS_BLUR_AVX2 __attribute__((target("avx2")))

EMBOSS_BLUR_AVX2 inline __m256i load(const uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
EMBOSS_BLUR_AVX2 inline __m256i byte_of(__m256i v, int k) {
    return _mm256_and_si256(_mm256_srli_epi32(v, 8 * k), _mm256_set1_epi32(255));
}
// b * |d| / 255 with a falling difference one step less (~d for d < 0), halved: b * a is at
// most 255 * 255, where (t + 1 + (t >> 8)) >> 8 is t / 255 exactly.
constexpr bool by_255_exact() {
    for (int32_t t = 0; t <= 255 * 255; ++t)
        if ((t + 1 + (t >> 8)) >> 8 != t / 255) return false;
    return true;
}
static_assert(by_255_exact());
EMBOSS_BLUR_AVX2 inline __m256i half_reach(__m256i d, __m256i b) {
    const __m256i t = _mm256_mullo_epi32(_mm256_xor_si256(d, _mm256_srai_epi32(d, 31)), b);
    const __m256i q = _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_add_epi32(t, _mm256_set1_epi32(1)), _mm256_srli_epi32(t, 8)), 8);
    return _mm256_srli_epi32(q, 1);
}

// The eight pixels from e at (x, y) when every ring lies inside the frame and no radius passes
// NEAR_MOST: the ring sums of each radius up to the largest, for all three bytes of eight
// pixels at once by whole-row loads (the shifted bytes' sums stay below 256), each byte
// taking the sum of its own radius. False, writing nothing, otherwise.
constexpr int32_t NEAR_MOST = 32;
EMBOSS_BLUR_AVX2 bool near_rings(const uint32_t* e, uint32_t* d, int32_t w, int32_t h, int32_t x, int32_t y,
                                 const __m256i* radius) {
    __m256i most = _mm256_max_epu32(_mm256_max_epu32(radius[0], radius[1]), radius[2]);
    most = _mm256_max_epu32(most, _mm256_permute2x128_si256(most, most, 1));
    most = _mm256_max_epu32(most, _mm256_shuffle_epi32(most, 0x4E));
    most = _mm256_max_epu32(most, _mm256_shuffle_epi32(most, 0xB1));
    const int32_t top = _mm256_cvtsi256_si32(most);
    if (top > NEAR_MOST || x < top || x + 7 + top >= w || y < top || y + top >= h) return false;
    // Each pixel's three radii in its bytes 0..2, byte 3 past any radius.
    const __m256i radii = _mm256_or_si256(
        _mm256_or_si256(radius[0], _mm256_slli_epi32(radius[1], 8)),
        _mm256_or_si256(_mm256_slli_epi32(radius[2], 16), _mm256_set1_epi32(int(0xFF000000u))));
    __m256i out = _mm256_and_si256(load(d), _mm256_set1_epi32(int(0xFF000000u)));
    out = _mm256_or_si256(out, _mm256_and_si256(_mm256_slli_epi32(load(e), 3),
                                                _mm256_cmpeq_epi8(radii, _mm256_setzero_si256())));
    for (int32_t r = 1; r <= top; ++r) {
        const uint32_t *above = e - ptrdiff_t(r) * w, *below = e + ptrdiff_t(r) * w;
        const __m256i sum =
            _mm256_add_epi32(_mm256_add_epi32(_mm256_add_epi32(load(e - r), load(e + r)),
                                              _mm256_add_epi32(load(above), load(below))),
                             _mm256_add_epi32(_mm256_add_epi32(load(above - r), load(above + r)),
                                              _mm256_add_epi32(load(below - r), load(below + r))));
        out =
            _mm256_or_si256(out, _mm256_and_si256(sum, _mm256_cmpeq_epi8(radii, _mm256_set1_epi8(char(r)))));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), out);
    return true;
}

// Eight pixels from x of row y: each colour byte's radius and the ring's reach on either side
// (held at the frame's edge) in 32-bit lanes, as byte offsets; then per pixel the eight samples
// by plain loads, which outpace a gather here, from a copy of the frame with every byte
// already shifted right by 3, so that eight of them add up in a byte.
EMBOSS_BLUR_AVX2 void blur8_avx2(const uint32_t* src, const uint32_t* eighths, uint32_t* dst, int32_t w,
                                 int32_t h, int32_t x, int32_t y, __m256i b) {
    const uint32_t* c = src + size_t(y) * size_t(w) + size_t(x);
    const __m256i left = load(c - 1), right = load(c + 1), up = load(c - w), down = load(c + w);
    const __m256i xs = _mm256_add_epi32(_mm256_set1_epi32(x), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i to_right = _mm256_sub_epi32(_mm256_set1_epi32(w), xs);  // x + r < w: r < w - x
    const __m256i ys = _mm256_set1_epi32(y), to_bottom = _mm256_set1_epi32(h - y),
                  row = _mm256_set1_epi32(4 * w);
    __m256i radius[3];
    for (int k = 0; k < 3; ++k)
        radius[k] = _mm256_add_epi32(half_reach(_mm256_sub_epi32(byte_of(left, k), byte_of(right, k)), b),
                                     half_reach(_mm256_sub_epi32(byte_of(up, k), byte_of(down, k)), b));
    if (near_rings(eighths + (c - src), dst + (c - src), w, h, x, y, radius)) return;
    alignas(32) int32_t reach[3][4][8];  // per byte: left (negative), right, up (negative), down
    for (int k = 0; k < 3; ++k) {
        const __m256i r = radius[k];
        const __m256i l = _mm256_andnot_si256(_mm256_cmpgt_epi32(r, xs), r);
        const __m256i rr = _mm256_and_si256(_mm256_cmpgt_epi32(to_right, r), r);
        const __m256i u = _mm256_andnot_si256(_mm256_cmpgt_epi32(r, ys), r);
        const __m256i dn = _mm256_and_si256(_mm256_cmpgt_epi32(to_bottom, r), r);
        _mm256_store_si256(reinterpret_cast<__m256i*>(reach[k][0]),
                           _mm256_sub_epi32(_mm256_setzero_si256(), _mm256_slli_epi32(l, 2)));
        _mm256_store_si256(reinterpret_cast<__m256i*>(reach[k][1]), _mm256_slli_epi32(rr, 2));
        _mm256_store_si256(reinterpret_cast<__m256i*>(reach[k][2]),
                           _mm256_sub_epi32(_mm256_setzero_si256(), _mm256_mullo_epi32(u, row)));
        _mm256_store_si256(reinterpret_cast<__m256i*>(reach[k][3]), _mm256_mullo_epi32(dn, row));
    }
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(eighths + (c - src));
    uint8_t* out = reinterpret_cast<uint8_t*>(dst + (c - src));
    for (int p = 0; p < 8; ++p)
        for (int k = 0; k < 3; ++k) {
            const uint8_t* m = bytes + 4 * p + k;
            const uint8_t *a = m + reach[k][0][p], *z = m + reach[k][1][p];
            const ptrdiff_t u = reach[k][2][p], d = reach[k][3][p];
            out[4 * p + k] = uint8_t(a[0] + z[0] + m[u] + m[d] + a[u] + z[u] + a[d] + z[d]);
        }
}

// The frame with every byte shifted right by 3, for rows [first, end).
EMBOSS_BLUR_AVX2 void eighths_rows(const uint32_t* src, uint32_t* eighths, int32_t w, int32_t first, int32_t end) {
    size_t i = size_t(first) * size_t(w);
    const size_t n = size_t(end) * size_t(w);
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(eighths + i),
            _mm256_and_si256(_mm256_srli_epi32(load(src + i), 3), _mm256_set1_epi32(0x1F1F1F1F)));
    for (; i < n; ++i) eighths[i] = (src[i] >> 3) & 0x1F1F1F1Fu;
}

// Output rows [first, end) within 1 .. h - 2.
EMBOSS_BLUR_AVX2 void blur_rows_avx2(const uint32_t* src, const uint32_t* eighths, uint32_t* dst, int32_t w,
                                     int32_t h, int32_t b, const Reach& reach, int32_t first, int32_t end) {
    const __m256i bv = _mm256_set1_epi32(b);
    for (int32_t y = std::max(first, 1); y < std::min(end, h - 1); ++y) {
        int32_t x = 1;
        for (; x + 8 <= w - 1; x += 8) blur8_avx2(src, eighths, dst, w, h, x, y, bv);
        for (; x < w - 1; ++x)
            blur_pixel(reinterpret_cast<const uint8_t*>(src), reinterpret_cast<uint8_t*>(dst), w, h, x, y,
                       reach);
    }
}
#endif

// One call's frames and tables, shared by its row bands.
struct Job {
    const uint32_t* src;
    uint32_t* eighths;  // null: the plain loop
    uint32_t* dst;
    int32_t w, h, b;
    Reach reach;
};

void run_bands(int32_t rows, PeBandFn fn, Job& job, PeRowBands bands) {
    if (bands)
        bands(rows, fn, &job);
    else
        fn(&job, 0, rows);
}
}  // namespace

void pe_emboss_blur_banded(uint32_t** frame, int32_t channel, int32_t size, PeRowBands bands) {
    if (!pe_usual_form_ready(frame, channel)) return;
    const int32_t w = screen_width, h = screen_height, b = size & 255;
    Job job{*frame, nullptr, frame_scratch[channel], w, h, b, reach_table(b)};
#ifdef PE_WIDE_CLONES_BUILT
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) {
        // The calling thread's copy, which the bands only read once it is whole.
        thread_local std::vector<uint32_t> eighths;
        eighths.resize(size_t(w) * size_t(h));
        job.eighths = eighths.data();
        run_bands(h, [](void* c, int32_t first, int32_t end) {
            const Job& j = *static_cast<const Job*>(c);
            eighths_rows(j.src, j.eighths, j.w, first, end);
        }, job, bands);
        run_bands(h, [](void* c, int32_t first, int32_t end) {
            const Job& j = *static_cast<const Job*>(c);
            blur_rows_avx2(j.src, j.eighths, j.dst, j.w, j.h, j.b, j.reach, first, end);
        }, job, bands);
    }
#endif
    if (!job.eighths)
        run_bands(h, [](void* c, int32_t first, int32_t end) {
            const Job& j = *static_cast<const Job*>(c);
            const uint8_t* src = reinterpret_cast<const uint8_t*>(j.src);
            uint8_t* dst = reinterpret_cast<uint8_t*>(j.dst);
            for (int32_t y = std::max(first, 1); y < std::min(end, j.h - 1); ++y)
                for (int32_t x = 1; x < j.w - 1; ++x) blur_pixel(src, dst, j.w, j.h, x, y, j.reach);
        }, job, bands);
    outer_ring(reinterpret_cast<const uint8_t*>(job.src), reinterpret_cast<uint8_t*>(job.dst), w, h);
    swap_frame_buffers(frame, &frame_scratch[channel]);
}

void pe_emboss_blur(uint32_t** frame, int32_t channel, int32_t size) {
    pe_emboss_blur_banded(frame, channel, size, nullptr);
}

void pe_emboss_blur_plain(uint32_t** frame, int32_t channel, int32_t size) {
    if (!pe_usual_form_ready(frame, channel)) return;
    const int32_t w = screen_width, h = screen_height, b = size & 255;
    std::array<int32_t, 512> reach{};  // by difference + 256
    for (int32_t d = -256; d < 256; ++d) reach[size_t(d + 256)] = b * (d >= 0 ? d : -d - 1) / 255;
    const uint8_t* src = reinterpret_cast<const uint8_t*>(*frame);
    uint8_t* dst = reinterpret_cast<uint8_t*>(frame_scratch[channel]);
    const size_t pitch = size_t(w) * 4;
    for (int32_t y = 1; y < h - 1; ++y)
        for (int32_t x = 1; x < w - 1; ++x) {
            const size_t i = size_t(y) * pitch + size_t(x) * 4;
            for (size_t k = 0; k < 3; ++k) {
                const int32_t dx = src[i + k - 4] - src[i + k + 4],
                              dy = src[i + k - pitch] - src[i + k + pitch];
                const int32_t r = reach[size_t(dx + 256)] / 2 + reach[size_t(dy + 256)] / 2;
                dst[i + k] = pe_luma_size::ring_mean(src, w, h, x, y, r, k);
            }
        }
    // The ring no ring mean reaches shows the input, not what the scratch frame held.
    if (h > 0) {
        std::memcpy(dst, src, pitch);
        std::memcpy(dst + size_t(h - 1) * pitch, src + size_t(h - 1) * pitch, pitch);
    }
    for (int32_t y = 1; y < h - 1; ++y) {
        std::memcpy(dst + size_t(y) * pitch, src + size_t(y) * pitch, 4);
        std::memcpy(dst + size_t(y) * pitch + pitch - 4, src + size_t(y) * pitch + pitch - 4, 4);
    }
    swap_frame_buffers(frame, &frame_scratch[channel]);
}
