// Tile, rotozoom, 4 x 4 shuffle, card-flip rows, negative, half turn and quarter turn of the middle
// square: whole-frame kernels without tables of their own.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/picture.h"
#include "platform/crt_rand.h"
#include "kernels/kernels.h"
#include "core/wide_clones.h"

#ifdef PE_WIDE_CLONES_BUILT
#include <immintrin.h>
#endif

namespace {
constexpr uint32_t TILE_FULL = 16711680;  // 255 * 65536: a weight of 255/256 in 24 bits

// The three colour bytes of (x * wx + y * wy) >> 24 with the fourth byte of `keep`. The two
// weights add up to TILE_FULL, so every sum fits 32 bits.
inline uint32_t tile_mix(uint32_t x, uint32_t wx, uint32_t y, uint32_t wy, uint32_t keep) {
    uint32_t out = keep & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t v = (((x >> shift) & 255) * wx + ((y >> shift) & 255) * wy) >> 24;
        out |= v << shift;
    }
    return out;
}

// v + step, brought back into [0, range) once; |step| < range.
inline int64_t wrap_add(int64_t v, int64_t step, int64_t range) {
    v += step;
    if (v >= range) v -= range;
    else if (v < 0) v += range;
    return v;
}

// Truncation toward zero, held to 32 bits (zooms beyond the picture arithmetic give the ends).
inline int32_t trunc32(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(v);
}

inline int64_t true_mod(int64_t v, int64_t range) {
    const int64_t m = v % range;
    return m < 0 ? m + range : m;
}
}  // namespace

PE_WIDE_CLONES void pe_tile(uint32_t* frame, int32_t width, int32_t height, int32_t n) {
    if (!frame || width <= 0 || height <= 0 || n < 1) return;
    const uint32_t step = TILE_FULL / static_cast<uint32_t>(n);
    const size_t w = static_cast<size_t>(width);
    const int32_t columns = n < width ? n : width;
    for (int32_t y = height - 1; y >= 0; --y) {
        uint32_t* row = frame + static_cast<size_t>(y) * w;
        for (int32_t k = 0; k < columns; ++k) {
            const uint32_t wa = TILE_FULL - static_cast<uint32_t>(k) * step, wb = static_cast<uint32_t>(k) * step;
            uint32_t& left = row[k];
            uint32_t& right = row[w - 1 - static_cast<size_t>(k)];
            right = tile_mix(left, wa, right, wb, right);
            left = tile_mix(right, wa, left, wb, left);
        }
    }
    const int32_t rows = n < height ? n : height;
    for (int32_t i = 0; i < rows; ++i) {
        const uint32_t wa = TILE_FULL - static_cast<uint32_t>(i) * step, wb = static_cast<uint32_t>(i) * step;
        uint32_t* top = frame + static_cast<size_t>(i) * w;
        uint32_t* bottom = frame + static_cast<size_t>(height - 1 - i) * w;
        for (size_t x = 0; x < w; ++x) top[x] = tile_mix(top[x], wb, bottom[x], wa, top[x]);
        for (size_t x = 0; x < w; ++x) bottom[x] = tile_mix(bottom[x], wb, top[x], wa, bottom[x]);
    }
}

void pic_rotozoom_tiled(uint32_t* dst, int32_t width, int32_t height, const Picture& picture, int32_t pu, int32_t pv,
                        float angle, float zoom) {
    pic_rotozoom_tiled_rows(dst, width, height, picture, pu, pv, angle, zoom, 0, height);
}

void pic_rotozoom_tiled_rows(uint32_t* dst, int32_t width, int32_t height, const Picture& picture, int32_t pu,
                             int32_t pv, float angle, float zoom, int32_t row0, int32_t row1) {
    row0 = std::max(row0, 0);
    row1 = std::min(row1, height);
    const int32_t pw = picture.width, ph = picture.height;
    if (!dst || width <= 0 || height <= 0 || !picture.pixels || pw <= 0 || ph <= 0) return;
    const uint32_t* pixels = reinterpret_cast<const uint32_t*>(picture.pixels);
    const int32_t du_x = trunc32(std::sin(angle) * 65536.0f * zoom);
    const int32_t dv_x = trunc32(std::cos(angle) * 65536.0f * zoom);
    const double turned = static_cast<double>(angle) + 1.5707963265;
    const int32_t du_y = trunc32(std::sin(turned) * 65536.0 * static_cast<double>(zoom));
    const int32_t dv_y = trunc32(std::cos(turned) * 65536.0 * static_cast<double>(zoom));
    // The start wraps in 32 bits as the placement arithmetic always has.
    const auto u32 = [](int32_t v) { return static_cast<uint32_t>(v); };
    const int32_t u_start = static_cast<int32_t>(u32(pw / 2) * 65536u - u32(pu) * u32(du_y) - u32(pu) * u32(du_x));
    const int32_t v_start = static_cast<int32_t>(u32(ph / 2) * 65536u - u32(pv) * u32(dv_y) - u32(pv) * u32(dv_x));
    const int64_t range_u = int64_t{pw} * 65536, range_v = int64_t{ph} * 65536;
    // Steps are taken modulo the picture too, so one wrap per step holds at any zoom.
    const int64_t sux = true_mod(du_x, range_u), svx = true_mod(dv_x, range_v);
    const int64_t suy = true_mod(du_y, range_u), svy = true_mod(dv_y, range_v);
    // A row's start is the first row's plus row0 steps, each step wrapped, so it is the same
    // sum taken modulo the picture once.
    int64_t row_u = (true_mod(u_start, range_u) + int64_t{row0} * suy) % range_u;
    int64_t row_v = (true_mod(v_start, range_v) + int64_t{row0} * svy) % range_v;
    for (int32_t y = row0; y < row1; ++y) {
        uint32_t* out = dst + static_cast<size_t>(y) * static_cast<size_t>(width);
        int64_t u = row_u, v = row_v;
        for (int32_t x = 0; x < width; ++x) {
            out[x] = pixels[(v >> 16) * pw + (u >> 16)];
            u = wrap_add(u, sux, range_u);
            v = wrap_add(v, svx, range_v);
        }
        row_u = wrap_add(row_u, suy, range_u);
        row_v = wrap_add(row_v, svy, range_v);
    }
}

void frame_shuffle_4x4(uint32_t* dst, const uint32_t* src, int32_t width, int32_t height) {
    if (!dst || !src || width < 4 || height < 4) return;
    const size_t w = static_cast<size_t>(width);
    size_t offsets[16];
    bool taken[16] = {};
    for (int slot = 0; slot < 16; ++slot) {
        int r = crt_rand() % 16;
        while (taken[r]) r = crt_rand() % 16;
        taken[r] = true;
        offsets[slot] = static_cast<size_t>(r / 4) * w + static_cast<size_t>(r % 4);
    }
    for (int32_t by = 0; by < height / 4; ++by)
        for (int32_t bx = 0; bx < width / 4; ++bx) {
            const size_t origin = static_cast<size_t>(by) * 4 * w + static_cast<size_t>(bx) * 4;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) dst[origin + j * w + i] = src[origin + offsets[j * 4 + i]];
        }
}

void row_flip_stretch(uint32_t* dst, const uint32_t* front, const uint32_t* back, int32_t width, int32_t margin) {
    if (!dst || width <= 0) return;
    std::memset(dst, 0, static_cast<size_t>(width) * 4);
    if (margin < 0 || margin > width) return;
    const int32_t n = width - 2 * margin;
    if (n == 0) return;
    const int32_t count = n > 0 ? n : -n;
    const uint32_t* from = n > 0 ? front : back;
    if (!from) return;
    uint32_t* out = dst + (n > 0 ? margin : width - margin);
    const int64_t step = (int64_t{count} << 16) / width;
    for (int32_t i = 0; i < count; ++i) out[i] = from[(i * step) >> 16];
}

void frame_flip_wave(uint32_t* dst, const uint32_t* front, const uint32_t* back, int32_t width, int32_t height,
                     int32_t a) {
    if (!dst || width < 2 || height <= 0 || a == -1) return;
    const size_t w = static_cast<size_t>(width);
    const int32_t half = a / 2;
    for (int32_t y = 0; y < height; ++y) {
        const int32_t t = height - y;
        const double wave = std::fabs(std::sin(t * 3.141592653 / (a + 1)) * half);
        int64_t margin = static_cast<int64_t>(half - wave) + (int64_t{a} * t / 2) / (width / 2);
        if (margin < 0) margin = 0;
        if (margin > width) margin = width;
        const size_t at = static_cast<size_t>(y) * w;
        row_flip_stretch(dst + at, front ? front + at : nullptr, back ? back + at : nullptr, width,
                         static_cast<int32_t>(margin));
    }
}

namespace {
inline void negate_pixels(uint32_t* frame, int32_t width, int32_t height) {
    if (!frame || width <= 0 || height <= 0) return;
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < n; ++i) frame[i] ^= 0x00FFFFFFu;
}
}  // namespace

PE_WIDE_CLONES void frame_negate(uint32_t* frame, int32_t width, int32_t height) {
    negate_pixels(frame, width, height);
}
void frame_negate_plain(uint32_t* frame, int32_t width, int32_t height) { negate_pixels(frame, width, height); }

namespace {
// Row y and row h - 1 - y trade places reversed in one visit of each pixel, where a flip of
// the rows and then of the columns would read and write the frame twice.
[[gnu::always_inline]] inline void rows_traded_reversed(uint32_t* __restrict top, uint32_t* __restrict bottom,
                                                        size_t w) {
    for (size_t x = 0; x < w; ++x) {
        const uint32_t t = top[x];
        top[x] = bottom[w - 1 - x];
        bottom[w - 1 - x] = t;
    }
}
}  // namespace

PE_WIDE_CLONES void frame_turn_half(uint32_t* frame, int32_t width, int32_t height) {
    if (!frame || width <= 0 || height <= 0) return;
    const size_t w = static_cast<size_t>(width);
    for (int32_t y = 0; y < height / 2; ++y)
        rows_traded_reversed(frame + size_t(y) * w, frame + size_t(height - 1 - y) * w, w);
    if (height % 2) std::reverse(frame + size_t(height / 2) * w, frame + size_t(height / 2) * w + w);
}

void frame_turn_half_plain(uint32_t* frame, int32_t width, int32_t height) {
    if (!frame || width <= 0 || height <= 0) return;
    const size_t w = static_cast<size_t>(width);
    for (int32_t y = 0; y < height; ++y) std::reverse(frame + size_t(y) * w, frame + size_t(y) * w + w);
    for (int32_t y = 0; y < height / 2; ++y)
        std::swap_ranges(frame + size_t(y) * w, frame + size_t(y) * w + w, frame + size_t(height - 1 - y) * w);
}

namespace {
void clear_square_sides(uint32_t* dst, int32_t width, int32_t height) {
    const int32_t e = (width - height) / 2;
    for (int32_t y = 0; y < height; ++y) {
        uint32_t* row = dst + size_t(y) * size_t(width);
        std::memset(row, 0, size_t(e) * 4);
        std::memset(row + e + height, 0, size_t(width - e - height) * 4);
    }
}

// Output pixels (e + i, k) for i in [i0, i1), k in [k0, k1): each dst row takes a run of
// neighbouring pixels from as many source rows.
inline void quarter_turn_scalar(uint32_t* dst, const uint32_t* src, int32_t width, int32_t height, bool clockwise,
                                int32_t i0, int32_t i1, int32_t k0, int32_t k1) {
    const int32_t e = (width - height) / 2, h = height;
    const size_t w = size_t(width);
    for (int32_t k = k0; k < k1; ++k) {
        const uint32_t* s = src + size_t(e + k);
        if (clockwise) {
            uint32_t* d = dst + size_t(k) * w + size_t(e);
            for (int32_t i = i0; i < i1; ++i) d[i] = s[size_t(h - 1 - i) * w];
        } else {
            uint32_t* d = dst + size_t(h - 1 - k) * w + size_t(e + h - 1);
            for (int32_t i = i0; i < i1; ++i) d[-std::ptrdiff_t(i)] = s[size_t(h - 1 - i) * w];
        }
    }
}

#ifdef PE_WIDE_CLONES_BUILT
// Eight rows of eight 32-bit pixels transposed in registers: row j of the result is column j.
__attribute__((target("avx2"))) inline void transpose8(__m256i r[8]) {
    const __m256i a0 = _mm256_unpacklo_epi32(r[0], r[1]), a1 = _mm256_unpackhi_epi32(r[0], r[1]);
    const __m256i a2 = _mm256_unpacklo_epi32(r[2], r[3]), a3 = _mm256_unpackhi_epi32(r[2], r[3]);
    const __m256i a4 = _mm256_unpacklo_epi32(r[4], r[5]), a5 = _mm256_unpackhi_epi32(r[4], r[5]);
    const __m256i a6 = _mm256_unpacklo_epi32(r[6], r[7]), a7 = _mm256_unpackhi_epi32(r[6], r[7]);
    const __m256i b0 = _mm256_unpacklo_epi64(a0, a2), b1 = _mm256_unpackhi_epi64(a0, a2);
    const __m256i b2 = _mm256_unpacklo_epi64(a1, a3), b3 = _mm256_unpackhi_epi64(a1, a3);
    const __m256i b4 = _mm256_unpacklo_epi64(a4, a6), b5 = _mm256_unpackhi_epi64(a4, a6);
    const __m256i b6 = _mm256_unpacklo_epi64(a5, a7), b7 = _mm256_unpackhi_epi64(a5, a7);
    r[0] = _mm256_permute2x128_si256(b0, b4, 0x20), r[4] = _mm256_permute2x128_si256(b0, b4, 0x31);
    r[1] = _mm256_permute2x128_si256(b1, b5, 0x20), r[5] = _mm256_permute2x128_si256(b1, b5, 0x31);
    r[2] = _mm256_permute2x128_si256(b2, b6, 0x20), r[6] = _mm256_permute2x128_si256(b2, b6, 0x31);
    r[3] = _mm256_permute2x128_si256(b3, b7, 0x20), r[7] = _mm256_permute2x128_si256(b3, b7, 0x31);
}

// Tiles of 64 x 64 pixels (16 KiB read, 16 KiB written) stay in the first-level cache while
// their 8 x 8 blocks are turned; the edge strips short of a whole block go pixel by pixel.
__attribute__((target("avx2"))) void quarter_turn_avx2(uint32_t* dst, const uint32_t* src, int32_t width,
                                                       int32_t height, bool clockwise) {
    constexpr int32_t TILE = 64;
    const int32_t e = (width - height) / 2, h = height, whole = h & ~7;
    const size_t w = size_t(width);
    for (int32_t i0 = 0; i0 < whole; i0 += TILE)
        for (int32_t k0 = 0; k0 < whole; k0 += TILE) {
            const int32_t i1 = std::min(whole, i0 + TILE), k1 = std::min(whole, k0 + TILE);
            for (int32_t i = i0; i < i1; i += 8)
                for (int32_t k = k0; k < k1; k += 8) {
                    // Source rows h - 1 - i - j, columns e + k .. e + k + 7.
                    __m256i r[8];
                    for (int j = 0; j < 8; ++j)
                        r[j] = _mm256_loadu_si256(
                            reinterpret_cast<const __m256i*>(src + size_t(h - 1 - i - j) * w + size_t(e + k)));
                    if (clockwise) {
                        // Result row m holds dst (e + i + j, k + m) for j = 0..7.
                        transpose8(r);
                        for (int m = 0; m < 8; ++m)
                            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + size_t(k + m) * w + size_t(e + i)),
                                                r[m]);
                    } else {
                        // Rows taken bottom up, the result row m holds dst columns
                        // e + h - 8 - i .. e + h - 1 - i of row h - 1 - k - m, left to right.
                        __m256i q[8];
                        for (int j = 0; j < 8; ++j) q[j] = r[7 - j];
                        transpose8(q);
                        for (int m = 0; m < 8; ++m)
                            _mm256_storeu_si256(
                                reinterpret_cast<__m256i*>(dst + size_t(h - 1 - k - m) * w + size_t(e + h - 8 - i)),
                                q[m]);
                    }
                }
        }
    quarter_turn_scalar(dst, src, width, height, clockwise, whole, h, 0, h);
    quarter_turn_scalar(dst, src, width, height, clockwise, 0, whole, whole, h);
}
#endif
}  // namespace

void frame_square_quarter_turn(uint32_t* dst, const uint32_t* src, int32_t width, int32_t height, bool clockwise) {
    if (!dst || !src || width < height || height < 1) return;
    clear_square_sides(dst, width, height);
#ifdef PE_WIDE_CLONES_BUILT
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) return quarter_turn_avx2(dst, src, width, height, clockwise);
#endif
    quarter_turn_scalar(dst, src, width, height, clockwise, 0, height, 0, height);
}

void frame_square_quarter_turn_plain(uint32_t* dst, const uint32_t* src, int32_t width, int32_t height,
                                     bool clockwise) {
    if (!dst || !src || width < height || height < 1) return;
    clear_square_sides(dst, width, height);
    quarter_turn_scalar(dst, src, width, height, clockwise, 0, height, 0, height);
}
