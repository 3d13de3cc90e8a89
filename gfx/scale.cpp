// Scalers and thumbnails.
#include "gfx/scale.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "core/engine.h"
#include "core/memory.h"
#include "core/wide_clones.h"
#include "data/picture.h"
#include "gfx/resample.h"
#include "gfx/tables.h"

#ifdef PE_WIDE_CLONES_BUILT
#include <immintrin.h>
#endif

namespace {

constexpr int THUMB_W = 36, THUMB_H = 27;

// ((size << 16) - k) / parts in 64 bits, so wide images do not overflow the shift.
int32_t step_of(int32_t size, int64_t k, int64_t parts) {
    return static_cast<int32_t>(((int64_t{size} << 16) - k) / parts);
}

// The source position of destination row j, as j steps from row 0 reach it.
int32_t row_position(int32_t j, int32_t step) { return static_cast<int32_t>(int64_t{j} * step); }

// The destination rows [first, stop) of a call, held to 0..dh.
void hold_rows(int32_t dh, int32_t& first, int32_t& stop) {
    first = std::clamp(first, 0, std::max(dh, 0));
    stop = std::clamp(stop, first, std::max(dh, 0));
}

// Bilinear rows over `Channels` bytes of `Bytes`-byte pixels.
template <int Bytes, int Channels>
void bilinear(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src, int32_t sw, int32_t sh, int32_t src_pitch,
              int32_t dst_pitch) {
    if (dw < 1 || dh < 1 || sw < 2 || sh < 2) return;
    const int64_t P = (src_pitch ? src_pitch : sw) * int64_t{Bytes};
    const int64_t D = (dst_pitch ? dst_pitch : dw) * int64_t{Bytes};
    const int32_t step_x = step_of(sw, 0x20000, dw), step_y = step_of(sh, 0x20000, dh);
    int32_t y = 0;
    for (int32_t j = 0; j < dh; ++j, y += step_y) {
        const uint8_t* row = src + (y >> 16) * P;
        const uint8_t* weights = bilinear_weights + ((y >> 12) & 15) * 64;
        uint8_t* out = dst + j * D;
        int32_t x = 0;
        for (int32_t i = 0; i < dw; ++i, x += step_x) {
            const uint8_t* w = weights + ((x >> 12) & 15) * 4;
            const uint8_t* a = row + (x >> 16) * Bytes;
            const uint8_t* c = a + P;
            for (int k = 0; k < Channels; ++k)
                out[i * Bytes + k] =
                    static_cast<uint8_t>((a[k] * w[0] + a[Bytes + k] * w[1] + c[k] * w[2] + c[Bytes + k] * w[3]) >> 8);
        }
    }
}

// The 32-bit forms gather each row's four neighbours first, then mix all bytes in one plain
// loop on 16-bit lanes, which vectorises. The weights are those of bilinear_weights, worked
// out in the loop: floor(255 * (16 - fy) * (16 - fx) / 256) and the like, each product at
// most 65280; and since an entry's weights sum to at most 255, every mixed sum fits 16 bits
// too. The bytes are those of the per-channel rule.
template <bool Rgba>
[[gnu::always_inline]] inline void bilinear32(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw, int32_t sh,
                int32_t src_pitch, int32_t dst_pitch, int32_t first, int32_t stop) {
    if (dw < 1 || dh < 1 || sw < 2 || sh < 2 || first >= stop) return;
    const int64_t P = src_pitch ? src_pitch : sw;
    const int64_t D = dst_pitch ? dst_pitch : dw;
    const int32_t step_x = step_of(sw, 0x20000, dw), step_y = step_of(sh, 0x20000, dh);
    const size_t n = size_t(dw);
    // Per call: each column's source column and its sub-position fx, repeated for the four
    // bytes of the pixel. Per row: the four neighbours and the mix.
    std::vector<int32_t> column(n);
    std::vector<uint8_t> fx4(n * 4);
    for (size_t i = 0; i < n; ++i) {
        const int32_t x = int32_t(i) * step_x;
        column[i] = x >> 16;
        for (int k = 0; k < 4; ++k) fx4[i * 4 + k] = static_cast<uint8_t>((x >> 12) & 15);
    }
    std::vector<uint32_t> scratch(n * 5);
    uint32_t *a = scratch.data(), *b = a + n, *c = b + n, *d = c + n, *mix = d + n;
    // A source row's neighbours gathered once serve every output row that reads it, above or
    // below: `gathered` is the source row now in a and b (c and d hold the one after it).
    const auto gather = [&column, n](uint32_t* left, uint32_t* right, const uint32_t* from) {
        for (size_t i = 0; i < n; ++i) {
            const int32_t col = column[i];
            left[i] = from[col], right[i] = from[col + 1];
        }
    };
    int64_t gathered = -2;
    int32_t y = row_position(first, step_y);
    for (int32_t j = first; j < stop; ++j, y += step_y) {
        const int64_t at = y >> 16;
        const uint32_t* row = src + at * P;
        if (at == gathered + 1) {
            std::swap(a, c), std::swap(b, d);
            gather(c, d, row + P);
        } else if (at != gathered) {
            gather(a, b, row);
            gather(c, d, row + P);
        }
        gathered = at;
        const int fy = (y >> 12) & 15;
        const uint16_t upper = static_cast<uint16_t>(255 * (16 - fy)), lower = static_cast<uint16_t>(255 * fy);
        const uint8_t *pa = reinterpret_cast<const uint8_t*>(a), *pb = reinterpret_cast<const uint8_t*>(b);
        const uint8_t *pc = reinterpret_cast<const uint8_t*>(c), *pd = reinterpret_cast<const uint8_t*>(d);
        const uint8_t* f = fx4.data();
        uint8_t* pm = reinterpret_cast<uint8_t*>(mix);
        for (size_t k = 0; k < n * 4; ++k) {
            const uint16_t right = f[k], left = static_cast<uint16_t>(16 - right);
            const uint16_t w0 = static_cast<uint16_t>(upper * left) >> 8, w1 = static_cast<uint16_t>(upper * right) >> 8;
            const uint16_t w2 = static_cast<uint16_t>(lower * left) >> 8, w3 = static_cast<uint16_t>(lower * right) >> 8;
            pm[k] = static_cast<uint8_t>(
                static_cast<uint16_t>(pa[k] * w0 + pb[k] * w1 + pc[k] * w2 + pd[k] * w3) >> 8);
        }
        uint32_t* out = dst + j * D;
        if (Rgba) {
            std::memcpy(out, mix, n * 4);
        } else {
            for (size_t i = 0; i < n; ++i) out[i] = (mix[i] & 0x00FFFFFFu) | (out[i] & 0xFF000000u);
        }
    }
}

#ifdef PE_WIDE_CLONES_BUILT
#define SCALE_AVX2 __attribute__((target("avx2")))
SCALE_AVX2 inline __m256i load256(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }

// Four output pixels' two neighbours each in a source row, their bytes paired (left, right)
// and moved by -128. Pixels whose neighbours lie within eight source pixels of the first
// (`near` >= 0, the offsets in `spread`) come from one load and a permute, others from a 64-bit
// gather.
SCALE_AVX2 inline __m256i pairs4(const uint32_t* from, const int32_t* column, const int32_t* near,
                                 const int32_t* spread, size_t i) {
    const __m256i pair_bytes = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2, 6,
                                                3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    const int32_t base = near[i / 4];
    const __m256i two =
        base >= 0 ? _mm256_permutevar8x32_epi32(load256(from + base), load256(spread + 2 * i))
                  : _mm256_i32gather_epi64(reinterpret_cast<const long long*>(from),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(column + i)), 4);
    return _mm256_xor_si256(_mm256_shuffle_epi8(two, pair_bytes), _mm256_set1_epi8(static_cast<char>(0x80)));
}
inline uint64_t pairs1(const uint32_t* from, int32_t column) {
    uint64_t two;
    std::memcpy(&two, from + column, 8);
    uint64_t paired = 0;
    for (int k = 0; k < 4; ++k) paired |= ((two >> (8 * k) & 255) | (two >> (32 + 8 * k) & 255) << 8) << (16 * k);
    return paired ^ 0x8080808080808080u;
}

SCALE_AVX2 void gather_pairs(uint64_t* to, const uint32_t* from, const int32_t* column, const int32_t* near,
                             const int32_t* spread, size_t n) {
    size_t i = 0;
    for (; i + 4 <= n; i += 4)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), pairs4(from, column, near, spread, i));
    for (; i < n; ++i) to[i] = pairs1(from, column[i]);
}

// Four output pixels' sums from the paired rows and the weights, shifted down: 16 lanes.
SCALE_AVX2 inline __m256i mix4(const uint8_t* wt, const uint8_t* wb, const uint8_t* bias, __m256i up, __m256i down,
                               size_t i) {
    const __m256i s = _mm256_add_epi16(_mm256_maddubs_epi16(load256(wt + 8 * i), up),
                                       _mm256_maddubs_epi16(load256(wb + 8 * i), down));
    return _mm256_srli_epi16(_mm256_add_epi16(s, load256(bias + 8 * i)), 8);
}

// Eight mixed pixels into the output, its fourth bytes kept.
SCALE_AVX2 inline void put8(uint32_t* out, __m256i first, __m256i second) {
    const __m256i mixed = _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
    __m256i* o = reinterpret_cast<__m256i*>(out);
    _mm256_storeu_si256(o, _mm256_blendv_epi8(mixed, _mm256_loadu_si256(o), _mm256_set1_epi32(int32_t(0xFF000000u))));
}

// One output pixel as mix4 does it.
inline uint32_t mix1(const uint8_t* wt, const uint8_t* wb, const uint8_t* bias, uint64_t up, uint64_t down, size_t i,
                     uint32_t old) {
    const auto* pu = reinterpret_cast<const int8_t*>(&up);
    const auto* pd = reinterpret_cast<const int8_t*>(&down);
    const uint16_t* b = reinterpret_cast<const uint16_t*>(bias) + 4 * i;
    const uint8_t *u = wt + 8 * i, *d = wb + 8 * i;
    uint32_t mixed = 0;
    for (int k = 0; k < 3; ++k) {
        const int sum = u[2 * k] * pu[2 * k] + u[2 * k + 1] * pu[2 * k + 1] + d[2 * k] * pd[2 * k] +
                        d[2 * k + 1] * pd[2 * k + 1] + b[k];
        mixed |= uint32_t(sum >> 8) << (8 * k);
    }
    return mixed | (old & 0xFF000000u);
}

// The weights of one sub-position (fy, fx) as mix4 reads them: the upper row's pair and the
// lower's, four times over (one for each byte of the pixel), and 128 times their total in four
// 16-bit lanes.
struct PairWeights {
    uint64_t upper, lower, bias;
};
struct PairWeightTable {
    PairWeights at[16][16];
    PairWeightTable() {
        for (int fy = 0; fy < 16; ++fy)
            for (int fx = 0; fx < 16; ++fx) {
                const uint16_t upper = static_cast<uint16_t>(255 * (16 - fy)), lower = static_cast<uint16_t>(255 * fy);
                const uint16_t right = static_cast<uint16_t>(fx), left = static_cast<uint16_t>(16 - fx);
                const uint64_t w0 = uint16_t(upper * left) >> 8, w1 = uint16_t(upper * right) >> 8;
                const uint64_t w2 = uint16_t(lower * left) >> 8, w3 = uint16_t(lower * right) >> 8;
                PairWeights& e = at[fy][fx];
                e = {};
                for (int k = 0; k < 4; ++k) {
                    e.upper |= (w0 | w1 << 8) << (16 * k);
                    e.lower |= (w2 | w3 << 8) << (16 * k);
                    e.bias |= (128 * (w0 + w1 + w2 + w3)) << (16 * k);
                }
            }
    }
};

// The AVX2 form: one multiply-add of unsigned weights by the signed paired bytes sums both
// neighbours of a row; the two rows' sums and 128 times the weights' total give the plain
// form's 16-bit sum exactly (each multiply-add stays within +-255 * 128, so none saturates).
// The weights of a sub-row fy are laid out when first met.
SCALE_AVX2 void bilinear32_avx2(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw, int32_t sh,
                                int32_t src_pitch, int32_t dst_pitch, int32_t first, int32_t stop) {
    if (dw < 1 || dh < 1 || sw < 2 || sh < 2 || first >= stop) return;
    const int64_t P = src_pitch ? src_pitch : sw;
    const int64_t D = dst_pitch ? dst_pitch : dw;
    const int32_t step_x = step_of(sw, 0x20000, dw), step_y = step_of(sh, 0x20000, dh);
    const size_t n = size_t(dw);
    // The columns, their lanes and the weights hang on the two widths alone: a thread that
    // scales the same widths again (the next frame, or its next band of rows) keeps them.
    static thread_local int32_t laid_dw = -1, laid_sw = -1;
    static thread_local std::vector<int32_t> column;
    static thread_local std::vector<uint8_t> fx;
    // Per fy: the upper row's weight pairs and the lower's (8 bytes a pixel each), then the
    // bias (four 16-bit lanes a pixel); ready once laid out for these widths.
    static thread_local std::vector<uint8_t> weights;
    static thread_local bool ready[16];
    static thread_local std::vector<uint64_t> pairs;
    static thread_local std::vector<int32_t> near, spread;
    if (laid_dw != dw || laid_sw != sw) {
        laid_dw = dw, laid_sw = sw;
        column.resize(n), fx.resize(n), weights.resize(16 * n * 24), pairs.resize(2 * n);
        near.resize(n / 4 + 1), spread.resize(2 * n + 8);
        std::fill(std::begin(ready), std::end(ready), false);
        for (size_t i = 0; i < n; ++i) {
            const int32_t x = int32_t(i) * step_x;
            column[i] = x >> 16;
            fx[i] = static_cast<uint8_t>((x >> 12) & 15);
        }
        for (size_t i = 0; i + 4 <= n; i += 4) {
            const int32_t base = column[i];
            const bool fits = column[i + 3] + 1 - base < 8 && int64_t{base} + 8 <= sw;
            near[i / 4] = fits ? base : -1;
            for (size_t k = 0; k < 4; ++k)
                spread[2 * (i + k)] = column[i + k] - base, spread[2 * (i + k) + 1] = column[i + k] + 1 - base;
        }
    }
    static const PairWeightTable pair_weight_table;
    const auto& pair_weights = pair_weight_table.at;
    // Rows a step or more apart are seldom read twice: their pairs go straight into the mix.
    const bool fused = step_y >= 0x10000;
    const int32_t *c = column.data(), *nr = near.data(), *sp = spread.data();
    uint64_t *up = pairs.data(), *down = up + n;
    int64_t gathered = -2;
    int32_t y = row_position(first, step_y);
    for (int32_t j = first; j < stop; ++j, y += step_y) {
        const int64_t at = y >> 16;
        const uint32_t* row = src + at * P;
        if (fused) {
        } else if (at == gathered + 1) {
            std::swap(up, down);
            gather_pairs(down, row + P, c, nr, sp, n);
        } else if (at != gathered) {
            gather_pairs(up, row, c, nr, sp, n);
            gather_pairs(down, row + P, c, nr, sp, n);
        }
        gathered = at;
        const int fy = (y >> 12) & 15;
        const uint8_t* wt = weights.data() + size_t(fy) * n * 24;
        const uint8_t *wb = wt + n * 8, *bias = wt + n * 16;
        if (!ready[fy]) {
            ready[fy] = true;
            uint64_t* row = reinterpret_cast<uint64_t*>(weights.data() + size_t(fy) * n * 24);
            for (size_t i = 0; i < n; ++i) {
                const PairWeights& e = pair_weights[fy][fx[i]];
                row[i] = e.upper, row[n + i] = e.lower, row[2 * n + i] = e.bias;
            }
        }
        uint32_t* out = dst + j * D;
        size_t i = 0;
        if (fused) {
            const uint32_t* below = row + P;
            for (; i + 8 <= n; i += 8) {
                const __m256i low = mix4(wt, wb, bias, pairs4(row, c, nr, sp, i), pairs4(below, c, nr, sp, i), i);
                const __m256i high =
                    mix4(wt, wb, bias, pairs4(row, c, nr, sp, i + 4), pairs4(below, c, nr, sp, i + 4), i + 4);
                put8(out + i, low, high);
            }
            for (; i < n; ++i) out[i] = mix1(wt, wb, bias, pairs1(row, c[i]), pairs1(below, c[i]), i, out[i]);
        } else {
            for (; i + 8 <= n; i += 8)
                put8(out + i, mix4(wt, wb, bias, load256(up + i), load256(down + i), i),
                     mix4(wt, wb, bias, load256(up + i + 4), load256(down + i + 4), i + 4));
            for (; i < n; ++i) out[i] = mix1(wt, wb, bias, up[i], down[i], i, out[i]);
        }
    }
}
#endif

}  // namespace

void gfx_scale_bilinear(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw, int32_t sh,
                        int32_t src_pitch, int32_t dst_pitch) {
    gfx_scale_bilinear_rows(dst, dw, dh, src, sw, sh, src_pitch, dst_pitch, 0, dh);
}

// The AVX2 form where the processor has it, picked at load.
void gfx_scale_bilinear_rows(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw, int32_t sh,
                             int32_t src_pitch, int32_t dst_pitch, int32_t first, int32_t stop) {
    hold_rows(dh, first, stop);
#ifdef PE_WIDE_CLONES_BUILT
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) return bilinear32_avx2(dst, dw, dh, src, sw, sh, src_pitch, dst_pitch, first, stop);
#endif
    bilinear32<false>(dst, dw, dh, src, sw, sh, src_pitch, dst_pitch, first, stop);
}

void gfx_scale_bilinear_plain(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw, int32_t sh,
                              int32_t src_pitch, int32_t dst_pitch) {
    bilinear32<false>(dst, dw, dh, src, sw, sh, src_pitch, dst_pitch, 0, dh);
}

void gfx_scale_bilinear_rgba(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw, int32_t sh,
                             int32_t src_pitch, int32_t dst_pitch) {
    bilinear32<true>(dst, dw, dh, src, sw, sh, src_pitch, dst_pitch, 0, dh);
}

void gfx_scale_bilinear8(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src, int32_t sw, int32_t sh,
                         int32_t src_pitch, int32_t dst_pitch) {
    bilinear<1, 1>(dst, dw, dh, src, sw, sh, src_pitch, dst_pitch);
}

void gfx_scale_avg4(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw, int32_t sh) {
    if (dw < 1 || dh < 1 || sw < 1 || sh < 1) return;
    const int32_t hx = step_of(sw, 0x10000, 2 * int64_t{dw}), hy = step_of(sh, 0x10000, 2 * int64_t{dh});
    const uint8_t* s = reinterpret_cast<const uint8_t*>(src);
    uint8_t* out = reinterpret_cast<uint8_t*>(dst);
    for (int32_t r = 0; r < dh; ++r) {
        const int32_t y = 2 * r * hy;
        const uint8_t* row0 = s + int64_t{y >> 16} * sw * 4;
        const uint8_t* row1 = s + int64_t{(y + hy) >> 16} * sw * 4;
        for (int32_t k = 0; k < dw; ++k) {
            const int32_t x = 2 * k * hx;
            const int32_t c0 = (x >> 16) * 4, c1 = ((x + hx) >> 16) * 4;
            uint8_t* o = out + (int64_t{r} * dw + k) * 4;
            for (int c = 0; c < 3; ++c)
                o[c] = static_cast<uint8_t>((row0[c0 + c] + row0[c1 + c] + row1[c0 + c] + row1[c1 + c]) >> 2);
        }
    }
}

void gfx_scale_avg4_grey(uint32_t* dst, int32_t dw, int32_t dh, const uint8_t* src, int32_t sw, int32_t sh) {
    if (dw < 1 || dh < 1 || sw < 1 || sh < 1) return;
    const int32_t hx = step_of(sw, 0x10000, 2 * int64_t{dw}), hy = step_of(sh, 0x10000, 2 * int64_t{dh});
    uint8_t* out = reinterpret_cast<uint8_t*>(dst);
    for (int32_t r = 0; r < dh; ++r) {
        const int32_t y = 2 * r * hy;
        const uint8_t* row0 = src + int64_t{y >> 16} * sw;
        const uint8_t* row1 = src + int64_t{(y + hy) >> 16} * sw;
        for (int32_t k = 0; k < dw; ++k) {
            const int32_t x = 2 * k * hx;
            const int32_t c0 = x >> 16, c1 = (x + hx) >> 16;
            const uint8_t g = static_cast<uint8_t>((row0[c0] + row0[c1] + row1[c0] + row1[c1]) >> 2);
            uint8_t* o = out + (int64_t{r} * dw + k) * 4;
            o[0] = o[1] = o[2] = g;
        }
    }
}

void gfx_map_thumb32x24(const uint8_t* map, uint8_t* dst) {
    const int32_t W = screen_width, H = screen_height;
    const int64_t cx = W / 32, ry = (H - 1) / 24;
    // On low screens (200 rows, say) the last thumbnail rows would fall below the map:
    // they repeat its last byte instead.
    const int64_t last = int64_t{W} * H - 1;
    for (int i = 0; i < 24; ++i)
        for (int j = 0; j < 32; ++j) dst[i * 32 + j] = map[std::min(i * (32 * cx + ry * W) + j * cx, last)];
}

void gfx_thumb80x60(uint32_t* dst, const uint32_t* src) {
    const int32_t W = screen_width, H = screen_height;
    const int64_t ry = H / 60, cx = W / 80;
    for (int i = 0; i < 60; ++i)
        for (int j = 0; j < 80; ++j) dst[i * 80 + j] = src[i * ry * W + j * cx];
}

void pic_thumb36x27(const uint32_t* src, int32_t sw, int32_t sh, Picture& thumb, int flip) {
    if (thumb.pixels) free_picture(thumb);
    thumb.kind = PICTURE_COLOR;
    thumb.width = THUMB_W;
    thumb.height = THUMB_H;
    if (!alloc_mem(&thumb.pixels, THUMB_W * THUMB_H * 4, true)) return;
    uint32_t* t = reinterpret_cast<uint32_t*>(thumb.pixels);
    resample_bilinear(t, THUMB_W, THUMB_H, src, sw, sh, sw);
    if (flip)
        for (int i = 0; i < THUMB_H / 2; ++i) std::swap_ranges(t + i * THUMB_W, t + (i + 1) * THUMB_W, t + (26 - i) * THUMB_W);
}

void pic_thumb36x27_from80x60(Picture& thumb, const Picture& from) {
    if (!thumb36x27_index || !thumb.pixels || !from.pixels || thumb.kind != PICTURE_COLOR ||
        from.kind != PICTURE_COLOR || thumb.width * thumb.height < THUMB_W * THUMB_H || from.width != 80 ||
        from.height != 60)
        return;
    uint32_t* t = reinterpret_cast<uint32_t*>(thumb.pixels);
    const uint32_t* f = reinterpret_cast<const uint32_t*>(from.pixels);
    for (int i = 0; i < THUMB_W * THUMB_H; ++i) t[i] = f[thumb36x27_index[i]];
}

void gfx_double_320x240(uint32_t* dst, const uint32_t* src) {
    constexpr int SW = 320, SH = 240, DW = 640, DH = 480;
    const auto half_sum = [](uint32_t a, uint32_t b, uint32_t keep) {
        // Per channel (a >> 1) + (b >> 1); the fourth byte is the destination's own.
        return (((a >> 1) & 0x7F7F7F) + ((b >> 1) & 0x7F7F7F)) | (keep & 0xFF000000u);
    };
    for (int j = 0; j < SH; ++j) {
        const uint32_t* s = src + (SH - 1 - j) * SW;
        uint32_t* d = dst + 2 * j * DW;
        for (int k = 0; k < SW; ++k) d[2 * k] = s[k];
        for (int k = 0; k < SW - 1; ++k) d[2 * k + 1] = half_sum(s[k], s[k + 1], d[2 * k + 1]);
        d[DW - 1] = s[SW - 1];
    }
    for (int j = 1; j < DH - 1; j += 2) {
        uint32_t* d = dst + j * DW;
        for (int i = 0; i < DW; ++i) d[i] = half_sum(d[i - DW], d[i + DW], d[i]);
    }
    std::memcpy(dst + (DH - 1) * DW, dst + (DH - 2) * DW, DW * 4);
}

void thumb36x27_grid_build(int32_t* table, int32_t width, int32_t height, int flip) {
    for (int j = 0; j < THUMB_H; ++j) {
        const int32_t row = j * (height - 1) / 26;
        for (int i = 0; i < THUMB_W; ++i)
            table[j * THUMB_W + i] = width * (flip ? height - 1 - row : row) + i * (width - 1) / 35;
    }
}

void thumb36x27_index_build(int32_t* table) {
    for (int j = 0; j < THUMB_H; ++j)
        for (int i = 0; i < THUMB_W; ++i) table[j * THUMB_W + i] = (j * 59 / 26) * 80 + i * 79 / 35;
}

void buf8_fill_255(uint8_t* buffer, int32_t width, int32_t height) {
    if (width < 1 || height < 1) return;
    std::memset(buffer, 255, size_t(width) * size_t(height));
}
