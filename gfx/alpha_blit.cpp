// Alpha blitters and the alpha-channel helpers.
#include "gfx/alpha_blit.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <vector>

#include "core/engine.h"
#include "core/wide_clones.h"
#include "data/picture.h"
#include "gfx/blit_clip.h"
#include "gfx/tables.h"

namespace {

enum class Accum { none, add_level, add_full };

template <bool Tinted, bool Accumulate>
void alpha_loop(uint32_t* dst, const BlitRegion& r, const Picture& pic, const uint8_t* weight_of,
                const uint8_t* add_of, const uint8_t (*tinted)[256]) {
    for (int32_t j = 0; j < r.h; ++j) {
        uint8_t* d = reinterpret_cast<uint8_t*>(dst + (int64_t{r.y} + j) * screen_width + r.x);
        const uint8_t* s = pic.pixels + ((int64_t{r.sy} + j) * pic.width + r.sx) * 4;
        for (int32_t i = 0, end = r.w * 4; i < end; i += 4) {
            const int A = s[i + 3];
            const int a = weight_of[A];
            const uint8_t* put = blend_table + a * 256;
            const uint8_t* keep = blend_table + (127 - a) * 256;
            for (int k = 0; k < 3; ++k) {
                const uint8_t src = Tinted ? tinted[k][s[i + k]] : s[i + k];
                d[i + k] = static_cast<uint8_t>(put[src] + keep[d[i + k]]);
            }
            if (Accumulate) {
                const int sum = d[i + 3] + add_of[A];
                d[i + 3] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
            }
        }
    }
}

// The plain alpha blit where the blend table's weight-127 row is the identity and its weight-0
// row all zero (as the shipped table's are): a run of pixels of weight 127 then takes the
// source's colour as it is and a run of weight 0 leaves the frame as it is, so those runs skip
// the two table reads a byte, with the same bytes as the mix. An opaque sky or the empty parts
// of a layer are such runs.
void alpha_loop_runs(uint32_t* dst, const BlitRegion& r, const Picture& pic, const uint8_t* weight_of) {
    for (int32_t j = 0; j < r.h; ++j) {
        uint32_t* d = dst + (int64_t{r.y} + j) * screen_width + r.x;
        const uint8_t* s = pic.pixels + ((int64_t{r.sy} + j) * pic.width + r.sx) * 4;
        int32_t i = 0;
        while (i < r.w) {
            const int a = weight_of[s[i * 4 + 3]];
            int32_t end = i + 1;
            while (end < r.w && weight_of[s[end * 4 + 3]] == a) ++end;
            if (a == 127) {
                for (int32_t k = i; k < end; ++k) {
                    uint32_t from;
                    std::memcpy(&from, s + k * 4, 4);
                    d[k] = (d[k] & 0xFF000000u) | (from & 0x00FFFFFFu);
                }
            } else if (a != 0) {
                const uint8_t* put = blend_table + a * 256;
                const uint8_t* keep = blend_table + (127 - a) * 256;
                auto* db = reinterpret_cast<uint8_t*>(d);
                for (int32_t k = i * 4; k < end * 4; k += 4)
                    for (int c = 0; c < 3; ++c) db[k + c] = static_cast<uint8_t>(put[s[k + c]] + keep[db[k + c]]);
            }
            i = end;
        }
    }
}

bool blend_ends_plain() {
    const uint8_t* whole = blend_table + 127 * 256;
    for (int v = 0; v < 256; ++v)
        if (whole[v] != v || blend_table[v] != 0) return false;
    return true;
}

// The colour mix shared by both blitters; with `accum` the source's alpha goes into the
// destination's fourth byte as well. The weight and the alpha added depend only on the
// source's alpha byte, so both come from tables made once per call.
void alpha_rows(uint32_t* dst, const BlitRegion& r, const Picture& pic, uint8_t use_pixel_alpha, uint32_t tint,
                uint8_t level, Accum accum) {
    // Tinted sources: s * t / 256 per channel, as three tables.
    uint8_t tinted[3][256];
    if (tint)
        for (int k = 0; k < 3; ++k) {
            const uint32_t t = (tint >> (8 * k)) & 255;
            for (uint32_t s = 0; s < 256; ++s) tinted[k][s] = static_cast<uint8_t>(s * t / 256);
        }
    // Without pixel alpha one weight serves the whole region.
    const int region_weight = tint ? 127 : (level * 255) >> 9;
    uint8_t weight_of[256], add_of[256];
    for (int A = 0; A < 256; ++A) {
        int a = region_weight;
        if (use_pixel_alpha) a = (tint || level == 255) ? A >> 1 : (A * level) >> 9;
        weight_of[A] = static_cast<uint8_t>(a);
        add_of[A] = static_cast<uint8_t>(accum == Accum::add_full ? (A * 255) >> 8 : (A * level) >> 8);
    }
    const bool accumulate = accum != Accum::none;
    if (!tint && !accumulate && blend_ends_plain()) {
        alpha_loop_runs(dst, r, pic, weight_of);
        return;
    }
    if (tint)
        accumulate ? alpha_loop<true, true>(dst, r, pic, weight_of, add_of, tinted)
                   : alpha_loop<true, false>(dst, r, pic, weight_of, add_of, tinted);
    else
        accumulate ? alpha_loop<false, true>(dst, r, pic, weight_of, add_of, tinted)
                   : alpha_loop<false, false>(dst, r, pic, weight_of, add_of, tinted);
}

using Pixels8 = uint32_t __attribute__((vector_size(32)));
using Words16 = uint16_t __attribute__((vector_size(32)));

// a * b >> 16 in each word, written over arrays: the vectorizer makes one multiply-high of it,
// which the vector types do not spell. Results by reference: a vector's return ABI differs
// between the two builds.
[[gnu::always_inline]] inline void mul_high(const Words16& a, const Words16& b, Words16& out) {
    uint16_t x[16], y[16], z[16];
    std::memcpy(x, &a, 32);
    std::memcpy(y, &b, 32);
    // Kept rolled: unrolled, GCC 12 sometimes leaves the loop to scalar code.
#pragma GCC unroll 1
    for (int i = 0; i < 16; ++i) z[i] = static_cast<uint16_t>((uint32_t{x[i]} * y[i]) >> 16);
    std::memcpy(&out, z, 32);
}
// n / 127 for n up to 255 * 127: n * 33027 >> 22 rounds down exactly in that range.
[[gnu::always_inline]] inline void div127(const Words16& n, Words16& out) {
    mul_high(n, Words16{} + 33027, out);
    out >>= 6;
}

// One line's opacity as word factors of a pixel's alpha A: the colour weight (A * level) >> 9
// (A >> 1 at 255) is mul_high(A, la), the alpha added (A * level) >> 8 is mul_high(A, lb).
// Lanes of zero leave their pixels as they are.
// Kept as words, not vectors: a vector member's alignment differs between the two builds.
struct LineFactors {
    uint32_t even, odd;  // per pixel: (la, la) for blue and red, (la, lb) for green and alpha
};
LineFactors line_factors(uint8_t level) {
    const uint32_t la = (level == 255 ? 256u : level) << 7, lb = uint32_t{level} << 8;
    return {la | la << 16, la | lb << 16};
}

// The accumulating blit of eight pixels of a frame whose blend table's rows 0..127 are the
// exact weights r / 127 (gfx_blend_rows_exact), the same bytes as the looked-up form. The
// destination is held split, blue and red in `de`, green and alpha in `dodd`, a byte to a word,
// so that a pixel blended by many lines in turn is split and joined once: s the source's
// pixels, f the line's factors (masked for a part of the eight).
[[gnu::always_inline]] inline void blend8(Pixels8& de, Pixels8& dodd, const Pixels8& s, const Pixels8& fe,
                                          const Pixels8& fo) {
    const Pixels8 low = Pixels8{} + 0x00FF00FFu;
    const Pixels8 se = s & low, so = (s >> 8) & low;
    Pixels8 alpha = s >> 24;
    alpha |= alpha << 16;
    const Words16 A = (Words16)alpha, De = (Words16)de, Do = (Words16)dodd;
    Words16 we, wo, a, b;
    mul_high(A, (Words16)fe, we);
    mul_high(A, (Words16)fo, wo);
    div127((Words16)se * we, a);
    div127(De * (127 - we), b);
    de = (Pixels8)(a + b);
    // The alpha words mix garbage here (their weight is the alpha added), replaced below.
    div127((Words16)so * wo, a);
    div127(Do * (127 - wo), b);
    Words16 sum = Do + wo;
    sum = sum > 255 ? 255 : sum;
    const Pixels8 alpha_words = Pixels8{} + 0xFFFF0000u;
    dodd = ((Pixels8)(a + b) & ~alpha_words) | ((Pixels8)sum & alpha_words);
}
[[gnu::always_inline]] inline void split8(const Pixels8& px, Pixels8& de, Pixels8& dodd) {
    const Pixels8 low = Pixels8{} + 0x00FF00FFu;
    de = px & low, dodd = (px >> 8) & low;
}
[[gnu::always_inline]] inline void accum_exact8(const uint8_t* s, uint8_t* d, const LineFactors& f) {
    Pixels8 sp, dp, de, dodd;
    std::memcpy(&sp, s, 32);
    std::memcpy(&dp, d, 32);
    split8(dp, de, dodd);
    blend8(de, dodd, sp, Pixels8{} + f.even, Pixels8{} + f.odd);
    dp = de | (dodd << 8);
    std::memcpy(d, &dp, 32);
}

// accum_exact8 over a region's rows [top, bottom): eight pixels at a time along each row, and
// the last pixels of the rows (all of them, in a region narrower than eight, as a picture's
// one-pixel columns) gathered eight at a time across rows, so that no pixel goes through scalar
// code.
[[gnu::always_inline]] inline void accum_region(uint32_t* dst, const BlitRegion& r, const Picture& pic,
                                                const LineFactors& f, int32_t top, int32_t bottom) {
    const int32_t first = std::max(r.y, top), end = std::min(r.y + r.h, bottom);
    if (first >= end) return;
    alignas(32) uint8_t ts[32] = {}, td[32] = {};
    uint8_t* at[8];
    int held = 0;
    // The held pixels go back written out, not from a lambda: a lambda's body would miss the
    // wide build.
    for (int32_t y = first; y < end; ++y) {
        uint8_t* d = reinterpret_cast<uint8_t*>(dst + int64_t{y} * screen_width + r.x);
        const uint8_t* s = pic.pixels + ((int64_t{r.sy} + (y - r.y)) * pic.width + r.sx) * 4;
        const int32_t bytes = r.w * 4, wide = bytes & ~31;
        for (int32_t i = 0; i < wide; i += 32) accum_exact8(s + i, d + i, f);
        for (int32_t i = wide; i < bytes; i += 4) {
            std::memcpy(ts + 4 * held, s + i, 4);
            std::memcpy(td + 4 * held, d + i, 4);
            at[held] = d + i;
            if (++held == 8) {
                accum_exact8(ts, td, f);
                for (int p = 0; p < held; ++p) std::memcpy(at[p], td + 4 * p, 4);
                held = 0;
            }
        }
    }
    if (held) {
        accum_exact8(ts, td, f);
        for (int p = 0; p < held; ++p) std::memcpy(at[p], td + 4 * p, 4);
    }
}

PE_WIDE_CLONES void alpha_accum_exact(uint32_t* dst, const BlitRegion& r, const Picture& pic, uint8_t level) {
    accum_region(dst, r, pic, line_factors(level), r.y, r.y + r.h);
}

// A line of gfx_blit_alpha_accum_lines_part, its region cut to the frame, the picture and the
// part.
struct RunLine {
    BlitRegion r;
    LineFactors f;
};
// A wide line on the row at hand: its pixel for frame column x is at pic.pixels + from + 4 * x.
struct RowLine {
    int64_t from;
    int32_t left, right;
    const LineFactors* f;
};

// The line's pixels among the eight from frame column x, the others' factors zero; `s` holds
// the eight picture pixels there, those outside the line zero (never read past it).
[[gnu::always_inline]] inline void blend8_part(Pixels8& de, Pixels8& dodd, const RowLine& e,
                                               const uint8_t* pixels, int32_t x) {
    const int32_t lo = std::max(e.left, x), hi = std::min(e.right, x + 8);
    alignas(32) uint8_t ts[32] = {};
    std::memcpy(ts + 4 * (lo - x), pixels + e.from + int64_t{4} * lo, size_t(hi - lo) * 4);
    Pixels8 s;
    std::memcpy(&s, ts, 32);
    const Pixels8 lane = Pixels8{0, 1, 2, 3, 4, 5, 6, 7} + uint32_t(x);
    const Pixels8 in = (Pixels8)((lane >= uint32_t(lo)) & (lane < uint32_t(hi)));
    blend8(de, dodd, s, (Pixels8{} + e.f->even) & in, (Pixels8{} + e.f->odd) & in);
}

// The line's blend of the eight pixels from frame column x, whole, in part or none.
[[gnu::always_inline]] inline void blend8_some(Pixels8& de, Pixels8& dodd, const RowLine& e,
                                               const uint8_t* pixels, int32_t x) {
    if (e.left <= x && x + 8 <= e.right) {
        Pixels8 s;
        std::memcpy(&s, pixels + e.from + int64_t{4} * x, 32);
        blend8(de, dodd, s, Pixels8{} + e.f->even, Pixels8{} + e.f->odd);
    } else if (e.left < x + 8 && x < e.right) {
        blend8_part(de, dodd, e, pixels, x);
    }
}

// A run of lines at least eight pixels wide over rows [top, bottom), in order: row by row,
// eight pixels at a time, each group held split through every line that covers it. `row` has
// room for `count`.
[[gnu::always_inline]] inline void accum_run(uint32_t* dst, const RunLine* lines, size_t count,
                                             const Picture& pic, RowLine* row, int32_t top, int32_t bottom) {
    const uint8_t* pixels = pic.pixels;
    for (int32_t y = top; y < bottom; ++y) {
        size_t n = 0;
        int32_t begin = INT32_MAX, end = INT32_MIN;
        for (size_t k = 0; k < count; ++k) {
            const BlitRegion& r = lines[k].r;
            if (y < r.y || y >= r.y + r.h) continue;
            const int64_t from = ((int64_t{r.sy} + (y - r.y)) * pic.width + r.sx - r.x) * 4;
            row[n++] = {from, r.x, r.x + r.w, &lines[k].f};
            begin = std::min(begin, r.x), end = std::max(end, r.x + r.w);
        }
        if (n == 0) continue;
        uint32_t* d = dst + int64_t{y} * screen_width;
        int32_t x = begin;
        // Sixteen pixels at a time as two groups: each line's blend of one waits on its blend
        // by the line before, so two chains keep the multipliers busy.
        for (; x + 16 <= end; x += 16) {
            Pixels8 px, qx, de, dodd, ee, eodd;
            std::memcpy(&px, d + x, 32);
            std::memcpy(&qx, d + x + 8, 32);
            split8(px, de, dodd);
            split8(qx, ee, eodd);
            for (size_t k = 0; k < n; ++k) {
                const RowLine& e = row[k];
                if (e.left <= x && x + 16 <= e.right) {
                    Pixels8 s, t;
                    std::memcpy(&s, pixels + e.from + int64_t{4} * x, 32);
                    std::memcpy(&t, pixels + e.from + int64_t{4} * x + 32, 32);
                    blend8(de, dodd, s, Pixels8{} + e.f->even, Pixels8{} + e.f->odd);
                    blend8(ee, eodd, t, Pixels8{} + e.f->even, Pixels8{} + e.f->odd);
                    continue;
                }
                blend8_some(de, dodd, e, pixels, x);
                blend8_some(ee, eodd, e, pixels, x + 8);
            }
            px = de | (dodd << 8);
            qx = ee | (eodd << 8);
            std::memcpy(d + x, &px, 32);
            std::memcpy(d + x + 8, &qx, 32);
        }
        for (; x + 8 <= end; x += 8) {
            Pixels8 px, de, dodd;
            std::memcpy(&px, d + x, 32);
            split8(px, de, dodd);
            for (size_t k = 0; k < n; ++k) blend8_some(de, dodd, row[k], pixels, x);
            px = de | (dodd << 8);
            std::memcpy(d + x, &px, 32);
        }
        if (x < end) {
            // The row's last pixels, fewer than eight: the lanes past its end stay untouched.
            const int32_t left = end - x;
            Pixels8 px{}, de, dodd;
            std::memcpy(&px, d + x, size_t(left) * 4);
            split8(px, de, dodd);
            for (size_t k = 0; k < n; ++k)
                if (x < row[k].right) blend8_part(de, dodd, row[k], pixels, x);
            px = de | (dodd << 8);
            std::memcpy(d + x, &px, size_t(left) * 4);
        }
    }
}

// A one-pixel column's eight rows from y, gathered into lanes and scattered back without a
// trip through memory (a store of lanes read back whole waits for the stores to drain).
[[gnu::always_inline]] inline void accum_column8(uint32_t* dst, const BlitRegion& r, const Picture& pic,
                                                 const LineFactors& f, int32_t y) {
    const int64_t step = screen_width, from = int64_t{pic.width} * 4;
    uint32_t* d = dst + int64_t{y} * step + r.x;
    const uint8_t* s = pic.pixels + ((int64_t{r.sy} + (y - r.y)) * pic.width + r.sx) * 4;
    uint32_t sv[8], dv[8];
    for (int i = 0; i < 8; ++i) std::memcpy(&sv[i], s + i * from, 4), dv[i] = d[i * step];
    const Pixels8 sp = {sv[0], sv[1], sv[2], sv[3], sv[4], sv[5], sv[6], sv[7]};
    Pixels8 dp = {dv[0], dv[1], dv[2], dv[3], dv[4], dv[5], dv[6], dv[7]}, de, dodd;
    split8(dp, de, dodd);
    blend8(de, dodd, sp, Pixels8{} + f.even, Pixels8{} + f.odd);
    dp = de | (dodd << 8);
    for (int i = 0; i < 8; ++i) d[i * step] = dp[i];
}

// The lines in order over rows [top, bottom), eight rows at a time, so that the rows stay in
// the cache through all of their lines: a narrow line alone (its pixels gathered across the
// eight rows), each run of wide ones held in registers through the run.
PE_WIDE_CLONES void accum_lines(uint32_t* dst, const RunLine* lines, size_t count, const Picture& pic,
                                RowLine* row, int32_t top, int32_t bottom) {
    for (int32_t y = top; y < bottom;) {
        const int32_t next = std::min(bottom, (y / 8 + 1) * 8);
        for (size_t k = 0; k < count;) {
            const BlitRegion& r = lines[k].r;
            if (r.w == 1 && next - y == 8 && r.y <= y && next <= r.y + r.h) {
                accum_column8(dst, r, pic, lines[k].f, y);
                ++k;
                continue;
            }
            if (r.w < 8) {
                accum_region(dst, r, pic, lines[k].f, y, next);
                ++k;
                continue;
            }
            size_t end = k + 1;
            while (end < count && lines[end].r.w >= 8) ++end;
            accum_run(dst, lines + k, end - k, pic, row, y, next);
            k = end;
        }
        y = next;
    }
}

// The region of a line inside the frame's part [x0, x1) x [y0, y1): the part's cut after the
// frame's and the picture's, so that it only drops pixels.
bool clip_part(int32_t x, int32_t y, int32_t w, int32_t h, const Picture& pic, int32_t sx, int32_t sy,
               int32_t x0, int32_t y0, int32_t x1, int32_t y1, BlitRegion& r) {
    if (!blit_clip(x, y, w, h, pic, sx, sy, r)) return false;
    const int64_t left = std::max<int64_t>(r.x, x0), right = std::min<int64_t>(int64_t{r.x} + r.w, x1);
    const int64_t top = std::max<int64_t>(r.y, y0), bottom = std::min<int64_t>(int64_t{r.y} + r.h, y1);
    if (left >= right || top >= bottom) return false;
    r.sx += int32_t(left - r.x), r.sy += int32_t(top - r.y);
    r = {int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top), r.sx, r.sy};
    return true;
}

// The mask must cover every pixel of the picture.
bool mask_covers(const Picture& pic, const Picture& mask) {
    return pic.pixels && mask.pixels &&
           int64_t{mask.width} * mask.height >= int64_t{pic.width} * pic.height;
}

}  // namespace

void gfx_blit_alpha(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const Picture& pic, int32_t sx,
                    int32_t sy, uint8_t use_pixel_alpha, uint32_t tint, uint8_t level) {
    BlitRegion r;
    if (!blend_table || pic.kind == PICTURE_GREY || !blit_clip(x, y, w, h, pic, sx, sy, r)) return;
    alpha_rows(dst, r, pic, use_pixel_alpha, tint, level, Accum::none);
}

bool gfx_blend_rows_exact() {
    static const std::array<uint8_t, 128 * 256> exact = [] {
        std::array<uint8_t, 128 * 256> t{};
        for (int r = 0; r < 128; ++r)
            for (int v = 0; v < 256; ++v) t[size_t(r) * 256 + size_t(v)] = uint8_t(v * r / 127);
        return t;
    }();
    return blend_table && std::memcmp(blend_table, exact.data(), exact.size()) == 0;
}

void gfx_blit_alpha_accum(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const Picture& pic, int32_t sx,
                          int32_t sy, uint8_t use_pixel_alpha, uint32_t tint, uint8_t level, bool exact_rows) {
    gfx_blit_alpha_accum_part(dst, x, y, w, h, pic, sx, sy, use_pixel_alpha, tint, level, exact_rows, INT32_MIN,
                              INT32_MIN, INT32_MAX, INT32_MAX);
}

void gfx_blit_alpha_accum_part(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const Picture& pic,
                               int32_t sx, int32_t sy, uint8_t use_pixel_alpha, uint32_t tint, uint8_t level,
                               bool exact_rows, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    BlitRegion r;
    if (pic.kind == PICTURE_GREY || !clip_part(x, y, w, h, pic, sx, sy, x0, y0, x1, y1, r)) return;
    if (!use_pixel_alpha) {
        for (int32_t j = 0; j < r.h; ++j)
            std::memcpy(dst + (int64_t{r.y} + j) * screen_width + r.x,
                        pic.pixels + ((int64_t{r.sy} + j) * pic.width + r.sx) * 4, size_t(r.w) * 4);
        return;
    }
    if (!blend_table) return;
    const Accum accum = tint ? Accum::none : level == 255 ? Accum::add_full : Accum::add_level;
    if (exact_rows && !tint) {
        alpha_accum_exact(dst, r, pic, level);
        return;
    }
    alpha_rows(dst, r, pic, use_pixel_alpha, tint, level, accum);
}

void gfx_blit_alpha_accum_lines_part(uint32_t* dst, const GfxAccumLine* lines, size_t count,
                                     const Picture& pic, bool exact_rows, int32_t x0, int32_t y0, int32_t x1,
                                     int32_t y1) {
    if (!exact_rows || pic.kind == PICTURE_GREY || !blend_table) {
        for (size_t k = 0; k < count; ++k) {
            const GfxAccumLine& l = lines[k];
            gfx_blit_alpha_accum_part(dst, l.x, l.y, l.w, l.h, pic, l.sx, l.sy, 1, 0, l.level, exact_rows, x0,
                                      y0, x1, y1);
        }
        return;
    }
    // Kept from one call to the next so that a frame's parts cost no allocation.
    thread_local std::vector<RunLine> cut;
    thread_local std::vector<RowLine> row;
    cut.clear();
    int32_t top = INT32_MAX, bottom = INT32_MIN;
    for (size_t k = 0; k < count; ++k) {
        const GfxAccumLine& l = lines[k];
        BlitRegion r;
        if (!clip_part(l.x, l.y, l.w, l.h, pic, l.sx, l.sy, x0, y0, x1, y1, r)) continue;
        cut.push_back({r, line_factors(l.level)});
        top = std::min(top, r.y), bottom = std::max(bottom, r.y + r.h);
    }
    if (cut.empty()) return;
    if (row.size() < cut.size()) row.resize(cut.size());
    accum_lines(dst, cut.data(), cut.size(), pic, row.data(), top, bottom);
}

void pic_set_alpha(Picture& pic, uint8_t value) {
    if (!pic.pixels) return;
    const int64_t count = int64_t{pic.width} * pic.height;
    for (int64_t i = 0; i < count; ++i) pic.pixels[i * 4 + 3] = value;
}

void pic_alpha_from_mask(Picture& pic, Picture& mask, uint8_t keep) {
    if (!mask_covers(pic, mask)) return;
    const int64_t count = int64_t{pic.width} * pic.height;
    for (int64_t i = 0; i < count; ++i) pic.pixels[i * 4 + 3] = mask.pixels[i];
    // Through free_picture: the count drops and the mask's pointer is cleared, so the
    // released block is never read again.
    if (!keep) free_picture(mask);
}

void pic_alpha_from_mask_lut(Picture& pic, const Picture& mask, const uint8_t* table) {
    if (!table || !mask_covers(pic, mask)) return;
    const int64_t count = int64_t{pic.width} * pic.height;
    for (int64_t i = 0; i < count; ++i) pic.pixels[i * 4 + 3] = table[mask.pixels[i]];
}
