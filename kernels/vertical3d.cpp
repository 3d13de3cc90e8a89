// Vertical 3D: each pixel as a bar rising by its brightness, column by column.
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <vector>

#include "core/engine.h"
#include "core/wide_clones.h"
#include "gfx/tables.h"
#include "kernels/kernels1.h"
#include "kernels/luma_size_tables.h"

namespace {
// Rows of rise for a brightness sum B + G + R (0..765).
std::array<int32_t, 768> luma_heights(int32_t size) {
    std::array<int32_t, 768> t{};
    for (int32_t s = 0; s < 768; ++s) t[size_t(s)] = size * (s / 3) / 255;
    return t;
}
std::array<int32_t, 256> byte_heights(int32_t size) {
    std::array<int32_t, 256> t{};
    for (int32_t v = 0; v < 256; ++v) t[size_t(v)] = size * v / 255;
    return t;
}

bool ready(uint32_t** frame, int32_t channel, uint8_t size) {
    return size != 0 && pe_usual_form_ready(frame, channel);
}
void clear_picture(uint32_t* f) { std::memset(f, 0, size_t(screen_width) * size_t(screen_height) * 4); }
}  // namespace

namespace {
// One column of solid bars: element y * stride of src rises by rise(element); nearer (lower)
// bars hide those behind them, so output row r shows the lowest element whose bar reaches r.
template <typename T, typename Rise>
void relief_column(const T* src, T* dst, size_t stride, int32_t h, Rise rise) {
    int32_t fill = h - 1;  // rows below it are written
    for (int32_t y = h - 1; y >= 0 && fill >= 0; --y) {
        const T v = src[size_t(y) * stride];
        const int32_t top = y - rise(v);
        if (top > fill) continue;
        for (int32_t r = fill; r >= std::max(top, 0); --r) dst[size_t(r) * stride] = v;
        fill = top - 1;
    }
}
// Every fourth row's elements as single dots lifted one row plus their rise.
template <typename T, typename Rise>
void wire_column(const T* src, T* dst, size_t stride, int32_t h, Rise rise) {
    for (int32_t y = 0; y < h; y += 4) {
        const T v = src[size_t(y) * stride];
        const int32_t t = y - 1 - rise(v);
        if (t >= 0) dst[size_t(t) * stride] = v;
    }
}

// Whole pixels by their brightness, or the three colour bytes each by its own value.
template <bool Wire>
void by_luma(uint32_t** frame, int32_t channel, uint8_t size) {
    if (!ready(frame, channel, size)) return;
    const int32_t w = screen_width, h = screen_height;
    const auto height = luma_heights(size);
    const auto rise = [&height](uint32_t p) { return height[size_t(pe_luma_size::sum(p))]; };
    if (Wire) clear_picture(frame_scratch[channel]);
    for (int32_t x = 0; x < w; ++x) {
        const uint32_t* src = *frame + x;
        uint32_t* dst = frame_scratch[channel] + x;
        if (Wire)
            wire_column(src, dst, size_t(w), h, rise);
        else
            relief_column(src, dst, size_t(w), h, rise);
    }
    swap_frame_buffers(frame, &frame_scratch[channel]);
}
template <bool Wire>
void by_byte(uint32_t** frame, int32_t channel, uint8_t size) {
    if (!ready(frame, channel, size)) return;
    const int32_t w = screen_width, h = screen_height;
    const auto height = byte_heights(size);
    const auto rise = [&height](uint8_t v) { return height[v]; };
    if (Wire) clear_picture(frame_scratch[channel]);
    for (size_t i = 0; i < size_t(w) * 4; ++i) {
        if ((i & 3) == 3) continue;  // the fourth byte is not a relief
        const uint8_t* src = reinterpret_cast<const uint8_t*>(*frame) + i;
        uint8_t* dst = reinterpret_cast<uint8_t*>(frame_scratch[channel]) + i;
        if (Wire)
            wire_column(src, dst, size_t(w) * 4, h, rise);
        else
            relief_column(src, dst, size_t(w) * 4, h, rise);
    }
    swap_frame_buffers(frame, &frame_scratch[channel]);
}
}  // namespace

void pe_vertical3d_line_luma(uint32_t** frame, int32_t channel, uint8_t size) { by_luma<false>(frame, channel, size); }
void pe_vertical3d_line_rgb(uint32_t** frame, int32_t channel, uint8_t size) { by_byte<false>(frame, channel, size); }
void pe_vertical3d_wire_luma(uint32_t** frame, int32_t channel, uint8_t size) { by_luma<true>(frame, channel, size); }
void pe_vertical3d_wire_rgb(uint32_t** frame, int32_t channel, uint8_t size) { by_byte<true>(frame, channel, size); }

namespace {
// The blend table's rows 0..127 as the exact weights r / 127, which the wide form computes
// instead of looking them up; any other table takes the looked-up form.
bool blend_rows_exact() {
    static const std::array<uint8_t, 128 * 256> exact = [] {
        std::array<uint8_t, 128 * 256> t{};
        for (int r = 0; r < 128; ++r)
            for (int v = 0; v < 256; ++v) t[size_t(r) * 256 + size_t(v)] = uint8_t(v * r / 127);
        return t;
    }();
    return std::memcmp(blend_table, exact.data(), exact.size()) == 0;
}

// Bars of this many pixels of a source row at a time, each run only as high as its tallest.
constexpr int32_t ALFA_TILE = 16;

// One tile's bars: pixel i's bar height n and fade step s.
struct AlfaTile {
    int16_t tn[ALFA_TILE], ts[ALFA_TILE];
    int32_t top;  // the tallest bar's n
    void set(const uint32_t* row, int32_t m, const std::array<int32_t, 768>& height) {
        top = 0;
        for (int32_t i = 0; i < m; ++i) {
            tn[i] = int16_t(height[size_t(pe_luma_size::sum(row[i]))] + 1);
            ts[i] = int16_t(127 / tn[i]);
            top = std::max(top, int32_t(tn[i]));
        }
    }
};

// 127 / n for bar heights n 1..256.
constexpr std::array<uint8_t, 257> fade_steps = [] {
    std::array<uint8_t, 257> t{};
    for (int32_t n = 1; n < 257; ++n) t[size_t(n)] = uint8_t(127 / n);
    return t;
}();

// With the exact weights a blend at weight 0 is a copy of the bar's pixel: every bar copies
// onto its base row, and a bar of step 0 (128 rows or more) onto every row it reaches. So an
// output pixel is the last bar to copy onto it, then only the fading bars (at most 127 rows)
// that reach it after that one; everything before the copy is overwritten. The frame is
// walked in strips of ALFA_TILE columns, each strip's bars laid out first, turned upside
// down, in byte lanes.
struct AlfaStrip {
    // Per bar j (the turned row) and byte lane: its colour byte, height n (128 for any bar of
    // step 0, which never fades; 0 in the fourth byte, which never blends) and step.
    std::vector<uint8_t> p, n, s;
    // Per row r and pixel: the last bar of step 0, and the last fading bar, whose top is r.
    std::vector<int16_t> copy_top, fade_top;
    void lay(const uint32_t* src, int32_t w, int32_t h, int32_t x0, int32_t m, const std::array<int32_t, 768>& height) {
        constexpr size_t L = ALFA_TILE * 4;
        p.assign(size_t(h) * L, 0);
        n.assign(size_t(h) * L, 0);
        s.assign(size_t(h) * L, 0);
        copy_top.assign(size_t(h) * ALFA_TILE, -1);
        fade_top.assign(size_t(h) * ALFA_TILE, -1);
        for (int32_t j = 0; j < h; ++j) {
            const uint32_t* row = src + size_t(h - 1 - j) * size_t(w) + size_t(x0);
            int32_t bar[ALFA_TILE], step[ALFA_TILE];
            uint32_t pw[ALFA_TILE], nw[ALFA_TILE], sw[ALFA_TILE];
            for (int32_t i = 0; i < m; ++i) {
                const uint32_t v = row[i];
                bar[i] = height[size_t(pe_luma_size::sum(v))] + 1;
                step[i] = fade_steps[size_t(bar[i])];
                pw[i] = v & 0xFFFFFFu;
                nw[i] = uint32_t(std::min(bar[i], 128)) * 0x010101u;
                sw[i] = uint32_t(step[i]) * 0x010101u;
            }
            std::memcpy(p.data() + size_t(j) * L, pw, size_t(m) * 4);
            std::memcpy(n.data() + size_t(j) * L, nw, size_t(m) * 4);
            std::memcpy(s.data() + size_t(j) * L, sw, size_t(m) * 4);
            // Bars come in rising j, so the last one written for a top is the latest.
            for (int32_t i = 0; i < m; ++i)
                (step[i] == 0 ? copy_top : fade_top)[size_t(std::max(j - bar[i], 0)) * ALFA_TILE + size_t(i)] = int16_t(j);
        }
    }
};

// x / 127 for x up to 255 * 127, in a multiply's high half and a shift.
[[gnu::always_inline]] constexpr uint16_t by127(uint16_t x) {
    return uint16_t(uint16_t((uint32_t(x) * 33027u) >> 16) >> 6);
}
static_assert([] {
    for (uint32_t x = 0; x <= 255 * 127; ++x)
        if (by127(uint16_t(x)) != x / 127) return false;
    return true;
}());

// Bars j..last (k = j - r rows above their base) blended over q where they reach; with After,
// only in the lanes whose copy came from a bar before j.
template <bool After>
[[gnu::always_inline]] inline void alfa_pull(const AlfaStrip& t, const int16_t* after, int32_t first, int32_t last,
                                             int32_t r, uint8_t* __restrict q) {
    constexpr int32_t L = ALFA_TILE * 4;
    for (int32_t j = first; j <= last; ++j) {
        const int16_t k = int16_t(j - r);
        const uint8_t* p = t.p.data() + size_t(j) * L;
        const uint8_t* n = t.n.data() + size_t(j) * L;
        const uint8_t* s = t.s.data() + size_t(j) * L;
        for (int32_t i = 0; i < L; ++i) {
            // k * s is at most 127 while the bar reaches; past it, or at or before the copy,
            // all ones, held to 127, which keeps what is there.
            uint16_t miss = uint16_t(int16_t(n[i] - k) >> 15);
            if (After) miss |= uint16_t(~(int16_t(after[i] - j) >> 15));
            const uint16_t a = std::min(uint16_t(uint16_t(k * s[i]) | miss), uint16_t(127));
            const uint16_t qv = q[i];
            q[i] = uint8_t(by127(uint16_t(qv * a)) + by127(uint16_t(p[i] * uint16_t(127 - a))));
        }
    }
}

// Output row r of one strip: the copy from bar `from`'s pixel, then the fading bars up to
// `last` that come after it.
[[gnu::always_inline]] inline void alfa_pull_row(const AlfaStrip& t, const int16_t* from, int32_t last, int32_t r,
                                                 uint8_t* __restrict out) {
    constexpr int32_t L = ALFA_TILE * 4;
    alignas(64) int16_t after[L];
    int32_t lo = INT32_MAX, hi = -1;
    for (int32_t i = 0; i < ALFA_TILE; ++i) {
        std::memcpy(out + 4 * i, t.p.data() + size_t(from[i]) * L + size_t(4 * i), 4);
        for (int b = 0; b < 4; ++b) after[4 * i + b] = from[i];
        lo = std::min(lo, int32_t(from[i])), hi = std::max(hi, int32_t(from[i]));
    }
    // Past the latest copy of the strip every lane takes every bar that reaches.
    alfa_pull<true>(t, after, lo + 1, std::min(hi, last), r, out);
    alfa_pull<false>(t, after, hi + 1, last, r, out);
}

// Columns [first, end) (first on a strip's edge): every strip stands alone.
PE_WIDE_CLONES void alfa_rows_exact(const uint32_t* src, uint32_t* dst, int32_t w, int32_t h, int32_t first,
                                    int32_t end, const std::array<int32_t, 768>& height) {
    thread_local AlfaStrip t;
    for (int32_t x0 = first; x0 < end; x0 += ALFA_TILE) {
        const int32_t m = std::min(ALFA_TILE, w - x0);
        t.lay(src, w, h, x0, m, height);
        // Running over r, the latest bar of each kind whose top is at or above r; one of step
        // 0 at or below r reaches r, a fading one may.
        int16_t copy[ALFA_TILE], fade[ALFA_TILE], from[ALFA_TILE];
        std::fill_n(copy, ALFA_TILE, int16_t(-1));
        std::fill_n(fade, ALFA_TILE, int16_t(-1));
        for (int32_t r = 0; r < h; ++r) {
            int32_t last = -1;
            for (int32_t i = 0; i < ALFA_TILE; ++i) {
                copy[i] = std::max(copy[i], t.copy_top[size_t(r) * ALFA_TILE + size_t(i)]);
                fade[i] = std::max(fade[i], t.fade_top[size_t(r) * ALFA_TILE + size_t(i)]);
                from[i] = std::max(copy[i], int16_t(r));
                last = std::max(last, int32_t(fade[i]));
            }
            // The next strip's column is read with a row's stride: asked for well ahead.
            if (x0 + ALFA_TILE < w) __builtin_prefetch(src + size_t(h - 1 - r) * size_t(w) + size_t(x0 + ALFA_TILE));
            alignas(64) uint8_t row[ALFA_TILE * 4];
            alfa_pull_row(t, from, last, r, row);
            std::memcpy(dst + size_t(r) * size_t(w) + size_t(x0), row, size_t(m) * 4);
        }
    }
}

// The same order through the table's own rows.
void alfa_rows_table(const uint32_t* src, uint32_t* dst, int32_t w, int32_t h, int32_t first, int32_t end,
                     const std::array<int32_t, 768>& height) {
    AlfaTile t;
    for (int32_t j = 0; j < h; ++j) {
        const uint32_t* row = src + size_t(h - 1 - j) * size_t(w);
        for (int32_t x0 = first; x0 < end; x0 += ALFA_TILE) {
            const int32_t m = std::min(ALFA_TILE, end - x0);
            t.set(row + x0, m, height);
            const int32_t last = std::min(t.top, j);
            for (int32_t k = 0; k <= last; ++k) {
                uint32_t* out = dst + size_t(j - k) * size_t(w) + size_t(x0);
                for (int32_t i = 0; i < m; ++i) {
                    if (k > t.tn[i]) continue;
                    const uint8_t* behind = blend_row(k * t.ts[i]);
                    const uint8_t* front = blend_row(127 - k * t.ts[i]);
                    const uint32_t p = row[x0 + i], q = out[i];
                    uint32_t v = 0;
                    for (int b = 0; b < 24; b += 8)
                        v |= uint32_t(uint8_t(behind[(q >> b) & 255] + front[(p >> b) & 255])) << b;
                    out[i] = v;
                }
            }
        }
    }
}
}  // namespace

namespace {
// A frame's strips, cut into this many pieces of whole strips for the runner.
constexpr int32_t ALFA_PIECES = 16;

struct AlfaJob {
    const uint32_t* src;
    uint32_t* dst;
    int32_t w, h;
    const std::array<int32_t, 768>* height;
    bool exact;
};

void alfa_piece(void* ctx, int32_t piece, int32_t pieces) {
    const AlfaJob& j = *static_cast<const AlfaJob*>(ctx);
    const int32_t strips = (j.w + ALFA_TILE - 1) / ALFA_TILE;
    const int32_t first = strips * piece / pieces * ALFA_TILE;
    const int32_t end = std::min(j.w, strips * (piece + 1) / pieces * ALFA_TILE);
    if (first >= end) return;
    if (j.exact) return alfa_rows_exact(j.src, j.dst, j.w, j.h, first, end, *j.height);
    // The looked-up form blends onto black.
    for (int32_t y = 0; y < j.h; ++y) std::memset(j.dst + size_t(y) * size_t(j.w) + size_t(first), 0, size_t(end - first) * 4);
    alfa_rows_table(j.src, j.dst, j.w, j.h, first, end, *j.height);
}
}  // namespace

// Strip by strip instead of column by column: every output pixel is the same last copy and
// meets the same fading bars after it in the same order (lower base rows later).
void pe_vertical3d_alfa_luma(uint32_t** frame, int32_t channel, uint8_t size) {
    pe_vertical3d_alfa_luma_sliced(frame, channel, size, nullptr);
}

void pe_vertical3d_alfa_luma_sliced(uint32_t** frame, int32_t channel, uint8_t size, PeSliceRunner run) {
    if (!ready(frame, channel, size) || !blend_table) return;
    const int32_t w = screen_width, h = screen_height;
    const auto height = luma_heights(size);
    // The strips keep rows in 16 bits; a taller frame takes the looked-up form, which is exact too.
    AlfaJob job{*frame, frame_scratch[channel], w, h, &height, h <= INT16_MAX && blend_rows_exact()};
    const int32_t pieces = std::min(ALFA_PIECES, (w + ALFA_TILE - 1) / ALFA_TILE);
    if (run && pieces > 1)
        run(pieces, alfa_piece, &job);
    else
        alfa_piece(&job, 0, 1);
    swap_frame_buffers(frame, &frame_scratch[channel]);
}

// Column by column, as the bars are described.
void pe_vertical3d_alfa_luma_plain(uint32_t** frame, int32_t channel, uint8_t size) {
    if (!ready(frame, channel, size) || !blend_table) return;
    const int32_t w = screen_width, h = screen_height;
    const auto height = luma_heights(size);
    const uint32_t* src = *frame;
    uint32_t* dst = frame_scratch[channel];
    clear_picture(dst);
    for (int32_t x = 0; x < w; ++x)
        for (int32_t j = 0; j < h; ++j) {
            const uint32_t p = src[size_t(h - 1 - j) * size_t(w) + size_t(x)];
            const int32_t n = height[size_t(pe_luma_size::sum(p))] + 1;
            const int32_t step = 127 / n;
            for (int32_t k = 0; k <= n && j - k >= 0; ++k) {
                const uint8_t* behind = blend_row(k * step);
                const uint8_t* front = blend_row(127 - k * step);
                uint32_t& q = dst[size_t(j - k) * size_t(w) + size_t(x)];
                uint32_t out = 0;
                for (int b = 0; b < 24; b += 8)
                    out |= uint32_t(uint8_t(behind[(q >> b) & 255] + front[(p >> b) & 255])) << b;
                q = out;
            }
        }
    swap_frame_buffers(frame, &frame_scratch[channel]);
}
