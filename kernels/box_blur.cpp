// Box blurs by running sums along rows and columns, and the mirror fills of the border they
// leave.
#include <cstring>
#include <utility>

#include "core/engine.h"
#include "core/wide_clones.h"
#include "kernels/kernels.h"

#ifdef PE_WIDE_CLONES_BUILT
#include <immintrin.h>
#endif

namespace {
// floor(sum / n) for n 1..255 and any 16-bit sum (a window of at most 255 bytes sums to at
// most 65025), by a multiply-high, a subtraction and two shifts, all in 16-bit lanes so that a
// plain loop packs eight to a register (Granlund and Montgomery's round-up method, exact for
// every 16-bit dividend).
struct Divider {
    uint16_t magic;
    int first_shift, second_shift;
    explicit Divider(uint32_t n) {
        int l = 0;
        while ((1u << l) < n) ++l;
        magic = static_cast<uint16_t>((uint32_t{65536} * ((1u << l) - n)) / n + 1);
        first_shift = l < 1 ? l : 1;
        second_shift = l > 1 ? l - 1 : 0;
    }
    uint16_t operator()(uint16_t sum) const {
        const uint16_t t = static_cast<uint16_t>((uint32_t{sum} * magic) >> 16);
        return static_cast<uint16_t>(static_cast<uint16_t>(t + static_cast<uint16_t>(static_cast<uint16_t>(sum - t) >> first_shift)) >>
                                     second_shift);
    }
};

// Window sums gather in a chunk of CHUNK pixels (four lanes each, the fourth byte's lane
// summed but never written); the means of a whole chunk then go out in one plain loop.
constexpr int32_t CHUNK = 1024;

// floor(sum / n) for sums up to 255 * 255 and n 1..255 in scalar code, without a division: (sum + 1/2) / n lies at least 1/(2n) >= 1/510 from an integer, and the
// single-precision reciprocal and product err by less than 256 * 2^-23.
struct FloatDivider {
    float inv;
    explicit FloatDivider(uint32_t n) : inv(1.0f / static_cast<float>(n)) {}
    uint32_t operator()(uint32_t sum) const {
        return static_cast<uint32_t>(static_cast<int32_t>((static_cast<float>(static_cast<int32_t>(sum)) + 0.5f) * inv));
    }
};

// Rows R at a time, their sums side by side in 4R lanes (the fourth byte's lane is kept but
// never written), so one step of the window moves R rows at once.
template <int R>
[[gnu::always_inline]] inline void rows_group(const uint8_t* src, uint8_t* dst, size_t pitch, int32_t w, int32_t n, const FloatDivider& div) {
    const int32_t k = n / 2;
    int32_t sum[R * 4] = {};
    for (int32_t i = 0; i < n; ++i)
        for (int r = 0; r < R; ++r)
            for (int c = 0; c < 4; ++c) sum[r * 4 + c] += src[size_t(r) * pitch + 4 * size_t(i) + c];
    for (int32_t j = 0; j < w - n; ++j) {
        for (int r = 0; r < R; ++r) {
            uint8_t* d = dst + size_t(r) * pitch + 4 * size_t(k + j);
            d[0] = static_cast<uint8_t>(div(uint32_t(sum[r * 4])));
            d[1] = static_cast<uint8_t>(div(uint32_t(sum[r * 4 + 1])));
            d[2] = static_cast<uint8_t>(div(uint32_t(sum[r * 4 + 2])));
        }
        for (int r = 0; r < R; ++r)
            for (int c = 0; c < 4; ++c) {
                const uint8_t* row = src + size_t(r) * pitch;
                sum[r * 4 + c] += int32_t{row[4 * size_t(j + n) + c]} - int32_t{row[4 * size_t(j) + c]};
            }
    }
}

// Short windows: each chunk's sums added up whole, n byte rows into 16-bit lanes, so every
// step runs across the chunk rather than along one window.
constexpr int32_t SHORT_WINDOW = 16;

// The window's length fixed at build time, so each lane's n bytes add up in a register.
template <int N>
[[gnu::always_inline]] inline void rows_short(const uint8_t* src, uint8_t* dst, int32_t w, int32_t h) {
    const Divider div(static_cast<uint32_t>(N));
    constexpr int32_t k = N / 2;
    const size_t pitch = size_t(w) * 4;
    uint32_t means[CHUNK];
    uint8_t* m = reinterpret_cast<uint8_t*>(means);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = src + size_t(y) * pitch;
        uint32_t* out = reinterpret_cast<uint32_t*>(dst + size_t(y) * pitch) + k;
        for (int32_t j0 = 0; j0 < w - N; j0 += CHUNK) {
            const int32_t pixels = w - N - j0 < CHUNK ? w - N - j0 : CHUNK;
            const size_t lanes = size_t(pixels) * 4;
            const uint8_t* at = row + 4 * size_t(j0);
            for (size_t i = 0; i < lanes; ++i) {
                uint16_t sum = at[i];
                for (int t = 1; t < N; ++t) sum = uint16_t(sum + at[i + 4 * size_t(t)]);
                m[i] = static_cast<uint8_t>(div(sum));
            }
            uint32_t* o = out + j0;
            for (int32_t p = 0; p < pixels; ++p) o[p] = (o[p] & 0xFF000000u) | (means[p] & 0x00FFFFFFu);
        }
    }
}

template <int... N>
[[gnu::always_inline]] inline void rows_short_of(const uint8_t* src, uint8_t* dst, int32_t w, int32_t h, int32_t n,
                                                 std::integer_sequence<int, N...>) {
    ((n == N + 1 ? rows_short<N + 1>(src, dst, w, h) : void()), ...);
}

[[gnu::always_inline]] inline void rows_sums(const uint8_t* src, uint8_t* dst, int32_t w, int32_t h, int32_t n) {
    if (n <= SHORT_WINDOW)
        return rows_short_of(src, dst, w, h, n, std::make_integer_sequence<int, SHORT_WINDOW>{});
    const FloatDivider div(static_cast<uint32_t>(n));
    const size_t pitch = size_t(w) * 4;
    int32_t y = 0;
    for (; y + 4 <= h; y += 4) rows_group<4>(src + size_t(y) * pitch, dst + size_t(y) * pitch, pitch, w, n, div);
    for (; y < h; ++y) rows_group<1>(src + size_t(y) * pitch, dst + size_t(y) * pitch, pitch, w, n, div);
}

// Sums of every column kept side by side, moved down one row at a time, so the inner loops
// run along rows; a band of columns at a time, so the sums live on the stack.
constexpr size_t BAND_BYTES = 4 * CHUNK;  // bytes of a row per band

[[gnu::always_inline]] inline void columns_sums(const uint8_t* src, uint8_t* dst, int32_t w, int32_t h, int32_t n) {
    const Divider div(static_cast<uint32_t>(n));
    const int32_t k = n / 2;
    const size_t pitch = size_t(w) * 4;
    uint16_t sum[BAND_BYTES];
    for (size_t band = 0; band < pitch; band += BAND_BYTES) {
        const size_t bytes = pitch - band < BAND_BYTES ? pitch - band : BAND_BYTES;
        const uint8_t* column = src + band;
        for (size_t i = 0; i < bytes; ++i) sum[i] = 0;
        for (int32_t y = 0; y < n; ++y) {
            const uint8_t* s = column + size_t(y) * pitch;
            for (size_t i = 0; i < bytes; ++i) sum[i] = uint16_t(sum[i] + s[i]);
        }
        // Each row's means and the sums' step down in one loop, then the means into the row
        // with its fourth bytes kept.
        uint32_t means[BAND_BYTES / 4];
        uint8_t* m = reinterpret_cast<uint8_t*>(means);
        for (int32_t j = 0; j < h - n; ++j) {
            const uint8_t* in = column + size_t(j + n) * pitch;
            const uint8_t* out = column + size_t(j) * pitch;
            for (size_t i = 0; i < bytes; ++i) {
                const uint16_t s = sum[i];
                m[i] = static_cast<uint8_t>(div(s));
                sum[i] = uint16_t(s + in[i] - out[i]);
            }
            uint32_t* d = reinterpret_cast<uint32_t*>(dst + band + size_t(j + k) * pitch);
            for (size_t p = 0; p < bytes / 4; ++p) d[p] = (d[p] & 0xFF000000u) | (means[p] & 0x00FFFFFFu);
        }
    }
}

#ifdef PE_WIDE_CLONES_BUILT
#define BOX_AVX2 __attribute__((target("avx2")))

BOX_AVX2 inline __m256i at(const uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
// Sixteen bytes into 16-bit lanes.
BOX_AVX2 inline __m256i bytes16(const uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// floor(sum / n) in sixteen 16-bit lanes, by the Divider's steps.
BOX_AVX2 inline __m256i divided(__m256i sum, __m256i magic, __m128i first, __m128i second) {
    const __m256i t = _mm256_mulhi_epu16(sum, magic);
    return _mm256_srl_epi16(_mm256_add_epi16(t, _mm256_srl_epi16(_mm256_sub_epi16(sum, t), first)), second);
}

// Along a row a window's sum is the difference of two prefix sums, P[j + n] - P[j] with P[x]
// the sum of pixels 0..x-1 lane by lane: the same few steps a pixel for every window, where
// adding the window up costs n steps. The prefix sums wrap in 16 bits, which leaves every
// difference exact (a window sums to at most 255 * 255). Each chunk of outputs takes its
// prefix sums from its own first pixel, so the buffer stays on the stack.
BOX_AVX2 void rows_prefix_avx2(const uint8_t* src, uint8_t* dst, int32_t w, int32_t h, int32_t n) {
    const int32_t k = n / 2;
    const Divider div(static_cast<uint32_t>(n));
    const __m256i magic = _mm256_set1_epi16(static_cast<int16_t>(div.magic));
    const __m128i first = _mm_cvtsi32_si128(div.first_shift), second = _mm_cvtsi32_si128(div.second_shift);
    const __m256i alpha = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
    const size_t pitch = size_t(w) * 4;
    alignas(32) uint16_t pre[4 * (CHUNK + 256)];
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = src + size_t(y) * pitch;
        uint8_t* out_row = dst + size_t(y) * pitch + 4 * size_t(k);
        for (int32_t j0 = 0; j0 < w - n; j0 += CHUNK) {
            const int32_t pixels = w - n - j0 < CHUNK ? w - n - j0 : CHUNK;
            // Prefix sums P[0..m] over the m pixels the chunk's windows cover, four a step: the
            // sums within the step, then the total of the steps before.
            const int32_t m = pixels + n - 1;
            const uint8_t* in = row + 4 * size_t(j0);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(pre), _mm_setzero_si128());
            __m256i carry = _mm256_setzero_si256();
            int32_t i = 0;
            for (; i + 4 <= m; i += 4) {
                __m256i v = bytes16(in + 4 * size_t(i));
                v = _mm256_add_epi16(v, _mm256_slli_si256(v, 8));
                v = _mm256_add_epi16(v, _mm256_shuffle_epi32(_mm256_permute2x128_si256(v, v, 0x08), 0xEE));
                const __m256i total = _mm256_permute4x64_epi64(v, 0xFF);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(pre + 4 * size_t(i + 1)), _mm256_add_epi16(v, carry));
                carry = _mm256_add_epi16(carry, total);
            }
            for (; i < m; ++i)
                for (size_t c = 0; c < 4; ++c)
                    pre[4 * size_t(i + 1) + c] = static_cast<uint16_t>(pre[4 * size_t(i) + c] + in[4 * size_t(i) + c]);
            // Eight windows a step: their sums, means and bytes, the fourth byte kept.
            uint8_t* out = out_row + 4 * size_t(j0);
            const uint16_t* lo = pre;
            const uint16_t* hi = pre + 4 * size_t(n);
            int32_t j = 0;
            for (; j + 8 <= pixels; j += 8) {
                const size_t l = 4 * size_t(j);
                const __m256i s0 = _mm256_sub_epi16(at(hi + l), at(lo + l));
                const __m256i s1 = _mm256_sub_epi16(at(hi + l + 16), at(lo + l + 16));
                const __m256i means = _mm256_permute4x64_epi64(
                    _mm256_packus_epi16(divided(s0, magic, first, second), divided(s1, magic, first, second)), 0xD8);
                __m256i* o = reinterpret_cast<__m256i*>(out + l);
                _mm256_storeu_si256(o, _mm256_blendv_epi8(means, _mm256_loadu_si256(o), alpha));
            }
            for (; j < pixels; ++j)
                for (size_t c = 0; c < 3; ++c) {
                    const size_t l = 4 * size_t(j) + c;
                    out[l] = static_cast<uint8_t>(div(static_cast<uint16_t>(hi[l] - lo[l])));
                }
        }
    }
}

// The column sums as columns_sums keeps them, each row's means written and the sums moved
// down in one step of 32 lanes, the divide and the packing to bytes in 16-bit lanes (the
// plain loop widens them to 32).
BOX_AVX2 void columns_running_avx2(const uint8_t* src, uint8_t* dst, int32_t w, int32_t h, int32_t n) {
    const Divider div(static_cast<uint32_t>(n));
    const __m256i magic = _mm256_set1_epi16(static_cast<int16_t>(div.magic));
    const __m128i first = _mm_cvtsi32_si128(div.first_shift), second = _mm_cvtsi32_si128(div.second_shift);
    const __m256i alpha = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
    const int32_t k = n / 2;
    const size_t pitch = size_t(w) * 4;
    alignas(32) uint16_t sum[BAND_BYTES];
    for (size_t band = 0; band < pitch; band += BAND_BYTES) {
        const size_t bytes = pitch - band < BAND_BYTES ? pitch - band : BAND_BYTES;
        const uint8_t* column = src + band;
        for (size_t i = 0; i < bytes; ++i) sum[i] = 0;
        for (int32_t y = 0; y < n; ++y) {
            const uint8_t* r = column + size_t(y) * pitch;
            for (size_t i = 0; i < bytes; ++i) sum[i] = uint16_t(sum[i] + r[i]);
        }
        for (int32_t j = 0; j < h - n; ++j) {
            const uint8_t* in = column + size_t(j + n) * pitch;
            const uint8_t* gone = column + size_t(j) * pitch;
            uint8_t* d = dst + band + size_t(j + k) * pitch;
            size_t i = 0;
            for (; i + 32 <= bytes; i += 32) {
                __m256i s0 = at(sum + i), s1 = at(sum + i + 16);
                const __m256i means = _mm256_permute4x64_epi64(
                    _mm256_packus_epi16(divided(s0, magic, first, second), divided(s1, magic, first, second)), 0xD8);
                __m256i* o = reinterpret_cast<__m256i*>(d + i);
                _mm256_storeu_si256(o, _mm256_blendv_epi8(means, _mm256_loadu_si256(o), alpha));
                s0 = _mm256_add_epi16(s0, _mm256_sub_epi16(bytes16(in + i), bytes16(gone + i)));
                s1 = _mm256_add_epi16(s1, _mm256_sub_epi16(bytes16(in + i + 16), bytes16(gone + i + 16)));
                _mm256_store_si256(reinterpret_cast<__m256i*>(sum + i), s0);
                _mm256_store_si256(reinterpret_cast<__m256i*>(sum + i + 16), s1);
            }
            for (; i < bytes; ++i) {
                if ((i & 3) != 3) d[i] = static_cast<uint8_t>(div(sum[i]));
                sum[i] = uint16_t(sum[i] + in[i] - gone[i]);
            }
        }
    }
}
#endif

// Both passes in 16-bit lanes with AVX2 (picked at load), the row pass by prefix sums; else
// the plain forms, which blur_box_hv_plain runs alone.
void rows_pass(const uint8_t* src, uint8_t* dst, int32_t w, int32_t h, int32_t n) {
#ifdef PE_WIDE_CLONES_BUILT
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) return rows_prefix_avx2(src, dst, w, h, n);
#endif
    rows_sums(src, dst, w, h, n);
}
void rows_pass_plain(const uint8_t* src, uint8_t* dst, int32_t w, int32_t h, int32_t n) { rows_sums(src, dst, w, h, n); }
void columns_pass(const uint8_t* src, uint8_t* dst, int32_t w, int32_t h, int32_t n) {
#ifdef PE_WIDE_CLONES_BUILT
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) return columns_running_avx2(src, dst, w, h, n);
#endif
    columns_sums(src, dst, w, h, n);
}
void columns_pass_plain(const uint8_t* src, uint8_t* dst, int32_t w, int32_t h, int32_t n) {
    columns_sums(src, dst, w, h, n);
}

int32_t window(int32_t size, int32_t limit) {
    const int32_t n = size & 255;
    return n < limit ? n : limit;
}

// The square window's column sums for one band of columns, moved down a row at a time; each
// output row then slides its window along the band. Band columns overlap by 2a - 1.
constexpr int32_t SQUARE_HALF_MAX = 2047;
constexpr int32_t SQUARE_BAND = 4096;  // columns of sums per band

void square_pass(const uint32_t* src, uint32_t* dst, int32_t w, int32_t h, int32_t a) {
    const int32_t s = 2 * a;
    const uint32_t cells = uint32_t(s) * uint32_t(s);
    const uint8_t* table = a < PE_AVERAGE_TABLES ? pe_average_tables[a] : nullptr;
    // floor(sum / cells) without a division: (sum + 1/2) / cells lies at least 1/(2 cells)
    // (> 2^-25) from an integer, and the double reciprocal and product err by less than
    // 255 x 2^-51.
    const double inverse = 1.0 / double(cells);
    const auto div = [inverse](uint32_t sum) { return uint32_t((double(sum) + 0.5) * inverse); };
    const size_t pitch = size_t(w);
    uint32_t sum[SQUARE_BAND * 4];
    const int32_t outputs_per_band = SQUARE_BAND - (s - 1);
    for (int32_t x0 = a; x0 < w - a; x0 += outputs_per_band) {
        const int32_t outputs = w - a - x0 < outputs_per_band ? w - a - x0 : outputs_per_band;
        const int32_t first = x0 - a, columns = outputs + s - 1;
        const size_t lanes = size_t(columns) * 4;
        for (size_t i = 0; i < lanes; ++i) sum[i] = 0;
        for (int32_t y = 0; y < s; ++y) {
            const uint8_t* r = reinterpret_cast<const uint8_t*>(src + size_t(y) * pitch + size_t(first));
            for (size_t i = 0; i < lanes; ++i) sum[i] += r[i];
        }
        for (int32_t y = a; y <= h - a - 2; ++y) {
            uint32_t b = 0, g = 0, r = 0;
            for (int32_t c = 0; c < s; ++c) b += sum[4 * c], g += sum[4 * c + 1], r += sum[4 * c + 2];
            uint32_t* out = dst + size_t(y) * pitch + size_t(x0);
            for (int32_t x = 0; x < outputs; ++x) {
                out[x] = table ? uint32_t(table[r]) << 16 | uint32_t(table[g]) << 8 | table[b]
                               : div(r) << 16 | div(g) << 8 | div(b);
                if (x + 1 == outputs) break;
                const uint32_t* in = sum + 4 * size_t(x + s);
                const uint32_t* gone = sum + 4 * size_t(x);
                b += in[0] - gone[0], g += in[1] - gone[1], r += in[2] - gone[2];
            }
            if (y == h - a - 2) break;
            const uint8_t* top = reinterpret_cast<const uint8_t*>(src + size_t(y - a) * pitch + size_t(first));
            const uint8_t* below = reinterpret_cast<const uint8_t*>(src + size_t(y + a) * pitch + size_t(first));
            for (size_t i = 0; i < lanes; ++i) sum[i] += uint32_t{below[i]} - top[i];
        }
    }
}
}  // namespace

namespace {
template <bool Plain>
void box_hor(uint32_t** frame, int32_t size, int32_t channel) {
    if (!pe_usual_form_ready(frame, channel)) return;
    const int32_t n = window(size, screen_width - 2);
    if (n < 1) return;
    (Plain ? rows_pass_plain : rows_pass)(reinterpret_cast<const uint8_t*>(*frame),
                                          reinterpret_cast<uint8_t*>(frame_scratch[channel]), screen_width,
                                          screen_height, n);
    swap_frame_buffers(frame, &frame_scratch[channel]);
    pe_median_fill_cols(*frame, n);
}

template <bool Plain>
void box_ver(uint32_t** frame, int32_t size, int32_t channel) {
    if (!pe_usual_form_ready(frame, channel)) return;
    const int32_t n = window(size, screen_height - 1);
    if (n < 1) return;
    (Plain ? columns_pass_plain : columns_pass)(reinterpret_cast<const uint8_t*>(*frame),
                                                reinterpret_cast<uint8_t*>(frame_scratch[channel]), screen_width,
                                                screen_height, n);
    swap_frame_buffers(frame, &frame_scratch[channel]);
    pe_median_fill_rows(*frame, n);
}
}  // namespace

void blur_box_hor(uint32_t** frame, int32_t size, int32_t channel) { box_hor<false>(frame, size, channel); }

void blur_box_ver(uint32_t** frame, int32_t size, int32_t channel) { box_ver<false>(frame, size, channel); }

void blur_box_hv(uint32_t** frame, int32_t size, int32_t channel) {
    box_hor<false>(frame, size, channel);
    box_ver<false>(frame, size, channel);
}

void blur_box_hv_plain(uint32_t** frame, int32_t size, int32_t channel) {
    box_hor<true>(frame, size, channel);
    box_ver<true>(frame, size, channel);
}

void blur_box_square(uint32_t** frame, int32_t channel, int32_t a) {
    if (!pe_usual_form_ready(frame, channel)) return;
    const int32_t w = screen_width, h = screen_height;
    const int32_t most = ((w < h ? w : h) - 1) / 2;
    if (a > most) a = most;
    if (a > SQUARE_HALF_MAX) a = SQUARE_HALF_MAX;
    if (a < 1) return;
    square_pass(*frame, frame_scratch[channel], w, h, a);
    swap_frame_buffers(frame, &frame_scratch[channel]);
}

void pe_median_fill_cols(uint32_t* pixels, int32_t n) {
    const int32_t w = screen_width, h = screen_height;
    if (!pixels || n < 0 || w <= 0 || h <= 0) return;
    const int32_t k = n / 2;
    if (w - 2 * k - 2 < 0) return;
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* p = pixels + size_t(y) * size_t(w);
        for (int32_t m = 0; m < k; ++m) p[k - 1 - m] = p[k + m];
        for (int32_t m = 0; m <= k; ++m) p[w - k - 1 + m] = p[w - k - 2 - m];
    }
}

void pe_median_fill_rows(uint32_t* pixels, int32_t n) {
    const int32_t w = screen_width, h = screen_height;
    if (!pixels || n < 0 || w <= 0 || h <= 0) return;
    const int32_t k = n / 2;
    if (h - 1 - n < 0) return;
    const size_t pitch = size_t(w) * 4;
    auto row = [&](int32_t y) { return reinterpret_cast<uint8_t*>(pixels) + size_t(y) * pitch; };
    for (int32_t y = 0; y < k; ++y) std::memmove(row(y), row(n - 1 - y), pitch);
    for (int32_t j = 0; j <= k; ++j) std::memmove(row(h - 1 - j), row(h - 1 - n + j), pitch);
}
