// Box blurs by running sums along rows and columns, and the mirror fills of the border they
// leave.
#include <cstring>
#include <utility>

#include "core/engine.h"
#include "core/wide_clones.h"
#include "posteffects/kernels/kernels.h"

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

// Both passes built for AVX2 and the baseline (picked at load), and the baseline alone for
// blur_box_hv_plain.
PE_WIDE_CLONES void rows_pass(const uint8_t* src, uint8_t* dst, int32_t w, int32_t h, int32_t n) {
    rows_sums(src, dst, w, h, n);
}
void rows_pass_plain(const uint8_t* src, uint8_t* dst, int32_t w, int32_t h, int32_t n) { rows_sums(src, dst, w, h, n); }
PE_WIDE_CLONES void columns_pass(const uint8_t* src, uint8_t* dst, int32_t w, int32_t h, int32_t n) {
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
