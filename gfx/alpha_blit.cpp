// Alpha blitters and the alpha-channel helpers.
#include "gfx/alpha_blit.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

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

using Bytes32 = uint8_t __attribute__((vector_size(32)));
using Pixels8 = uint32_t __attribute__((vector_size(32)));
using Words32 = uint16_t __attribute__((vector_size(64)));

// The accumulating blit of eight pixels (32 bytes) of a frame whose blend table's rows 0..127
// are the exact weights r / 127 (gfx_blend_rows_exact): the weights computed in 16-bit lanes,
// the same bytes as the looked-up form. By pointers: a vector argument's ABI differs between
// the two builds.
[[gnu::always_inline]] inline void accum_exact8(const uint8_t* s, uint8_t* d, uint16_t lv, bool full) {
    Bytes32 sb, db;
    std::memcpy(&sb, s, 32);
    std::memcpy(&db, d, 32);
    Words32 alpha_lane{};
    for (int i = 3; i < 32; i += 4) alpha_lane[i] = 0xFFFF;
    const Words32 S = __builtin_convertvector(sb, Words32), D = __builtin_convertvector(db, Words32);
    // Each pixel's alpha in its four bytes: the top byte of its word, times 0x01010101.
    Pixels8 px;
    std::memcpy(&px, &sb, 32);
    px = (px >> 24) * 0x01010101u;
    Bytes32 ab;
    std::memcpy(&ab, &px, 32);
    const Words32 A = __builtin_convertvector(ab, Words32);
    const Words32 a = full ? A >> 1 : (A * lv) >> 9;
    const Words32 add = full ? (A * 255) >> 8 : (A * lv) >> 8;
    // n / 127 for n up to 255 * 127 as (m + m / 128 + m / 16384) / 128 with m = n + 1, in
    // shifts: the compiler leaves a vector division by a constant to scalar code.
    const Words32 m1 = S * a + 1, m2 = D * (127 - a) + 1;
    const Words32 mixed = ((m1 + (m1 >> 7) + (m1 >> 14)) >> 7) + ((m2 + (m2 >> 7) + (m2 >> 14)) >> 7);
    Words32 sum = D + add;
    sum = sum > 255 ? 255 : sum;
    const Words32 out = (mixed & ~alpha_lane) | (sum & alpha_lane);
    const Bytes32 ob = __builtin_convertvector(out, Bytes32);
    std::memcpy(d, &ob, 32);
}

// accum_exact8 over a region: eight pixels at a time along each row, and the last pixels of
// the rows (all of them, in a region narrower than eight, as a picture's one-pixel columns)
// gathered eight at a time across rows, so that no pixel goes through scalar code.
PE_WIDE_CLONES void alpha_accum_exact(uint32_t* dst, const BlitRegion& r, const Picture& pic, uint8_t level) {
    const uint16_t lv = level;
    const bool full = level == 255;
    alignas(32) uint8_t ts[32] = {}, td[32] = {};
    uint8_t* at[8];
    int held = 0;
    // The held pixels go back written out, not from a lambda: a lambda's body would miss the
    // wide build.
    for (int32_t j = 0; j < r.h; ++j) {
        uint8_t* d = reinterpret_cast<uint8_t*>(dst + (int64_t{r.y} + j) * screen_width + r.x);
        const uint8_t* s = pic.pixels + ((int64_t{r.sy} + j) * pic.width + r.sx) * 4;
        const int32_t bytes = r.w * 4, wide = bytes & ~31;
        for (int32_t i = 0; i < wide; i += 32) accum_exact8(s + i, d + i, lv, full);
        for (int32_t i = wide; i < bytes; i += 4) {
            std::memcpy(ts + 4 * held, s + i, 4);
            std::memcpy(td + 4 * held, d + i, 4);
            at[held] = d + i;
            if (++held == 8) {
                accum_exact8(ts, td, lv, full);
                for (int p = 0; p < held; ++p) std::memcpy(at[p], td + 4 * p, 4);
                held = 0;
            }
        }
    }
    if (held) {
        accum_exact8(ts, td, lv, full);
        for (int p = 0; p < held; ++p) std::memcpy(at[p], td + 4 * p, 4);
    }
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
    if (pic.kind == PICTURE_GREY || !blit_clip(x, y, w, h, pic, sx, sy, r)) return;
    // The part's cut after the frame's and the picture's, so that it only drops pixels.
    const int64_t left = std::max<int64_t>(r.x, x0), right = std::min<int64_t>(int64_t{r.x} + r.w, x1);
    const int64_t top = std::max<int64_t>(r.y, y0), bottom = std::min<int64_t>(int64_t{r.y} + r.h, y1);
    if (left >= right || top >= bottom) return;
    r.sx += int32_t(left - r.x), r.sy += int32_t(top - r.y);
    r = {int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top), r.sx, r.sy};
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
