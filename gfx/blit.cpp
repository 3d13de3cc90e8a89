// Picture blitters: opaque, added, multiplied, keyed, blended and grey regions into frames.
#include "gfx/blit.h"

#include <cstring>

#include "core/engine.h"
#include "gfx/blit_clip.h"
#include "gfx/tables.h"

namespace {

struct Clamp {
    uint8_t v[512];
    Clamp() {
        for (int i = 0; i < 512; ++i) v[i] = static_cast<uint8_t>(i < 256 ? i : 255);
    }
};

struct Level {
    uint8_t v[256];
    explicit Level(int32_t level) {
        const int l = level & 255;
        for (int i = 0; i < 256; ++i) v[i] = static_cast<uint8_t>((i * l) >> 8);
    }
};

inline uint8_t* dst_row(uint32_t* dst, const BlitRegion& r, int32_t j) {
    return reinterpret_cast<uint8_t*>(dst + (int64_t{r.y} + j) * screen_width + r.x);
}
template <int Bytes>
inline const uint8_t* src_row(const Picture& pic, const BlitRegion& r, int32_t j) {
    return pic.pixels + ((int64_t{r.sy} + j) * pic.width + r.sx) * Bytes;
}

// Blue, green and red of each pixel saturate at 255 after adding (s * level) >> 8, level
// 0..256; the fourth byte stays. Worked out on two lanes of a word (blue with red, green)
// rather than through the clamp and level tables: the same bytes, and the loop vectorises.
void add_rows(uint32_t* dst, const BlitRegion& r, const Picture& pic, uint32_t level) {
    for (int32_t j = 0; j < r.h; ++j) {
        uint32_t* d = reinterpret_cast<uint32_t*>(dst_row(dst, r, j));
        const uint32_t* s = reinterpret_cast<const uint32_t*>(src_row<4>(pic, r, j));
        for (int32_t i = 0, w = r.w; i < w; ++i) {
            const uint32_t dv = d[i], sv = s[i];
            uint32_t rb = (dv & 0xFF00FFu) + ((((sv & 0xFF00FFu) * level) >> 8) & 0xFF00FFu);
            uint32_t g = (dv & 0xFF00u) + ((((sv & 0xFF00u) * level) >> 8) & 0xFF00u);
            rb |= ((rb >> 8) & 0x10001u) * 0xFFu;  // a lane past 255 becomes 255
            g |= ((g >> 8) & 0x100u) * 0xFFu;
            d[i] = (dv & 0xFF000000u) | (rb & 0xFF00FFu) | (g & 0xFF00u);
        }
    }
}

// 32-bit members need a 32-bit picture: a grey one would be read four times past its end.
bool clip32(int32_t x, int32_t y, int32_t w, int32_t h, const Picture& pic, int32_t sx, int32_t sy, BlitRegion& r) {
    return pic.kind != PICTURE_GREY && blit_clip(x, y, w, h, pic, sx, sy, r);
}

// Each grey value to a whole pixel through a table of 256 pixels; `skip` a value left out
// (-1: none).
void grey_rows(uint32_t* dst, const BlitRegion& r, const Picture& pic, const uint32_t* table, int skip) {
    for (int32_t j = 0; j < r.h; ++j) {
        uint32_t* d = dst + (int64_t{r.y} + j) * screen_width + r.x;
        const uint8_t* s = src_row<1>(pic, r, j);
        if (skip < 0) {
            for (int32_t i = 0, w = r.w; i < w; ++i) d[i] = table[s[i]];
        } else {
            for (int32_t i = 0, w = r.w; i < w; ++i)
                if (s[i] != skip) d[i] = table[s[i]];
        }
    }
}

struct GreyRamp {
    uint32_t v[256];
    GreyRamp() {
        for (uint32_t i = 0; i < 256; ++i) v[i] = i * 65793u;
    }
};

}  // namespace

void gfx_blit(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const Picture& pic, int32_t sx, int32_t sy) {
    BlitRegion r;
    if (!clip32(x, y, w, h, pic, sx, sy, r)) return;
    for (int32_t j = 0; j < r.h; ++j) std::memcpy(dst_row(dst, r, j), src_row<4>(pic, r, j), size_t(r.w) * 4);
}

void gfx_blit_add(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const Picture& pic, int32_t sx,
                  int32_t sy) {
    BlitRegion r;
    if (!clip32(x, y, w, h, pic, sx, sy, r)) return;
    add_rows(dst, r, pic, 256u);
}

void gfx_blit_add_work(int32_t x, int32_t y, int32_t w, int32_t h, const Picture& pic, int32_t sx, int32_t sy) {
    gfx_blit_add(frame_current, x, y, w, h, pic, sx, sy);
}

void gfx_blit_add_level(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const Picture& pic, int32_t sx,
                        int32_t sy, int32_t level) {
    BlitRegion r;
    if (!clip32(x, y, w, h, pic, sx, sy, r)) return;
    add_rows(dst, r, pic, uint32_t(level & 255));
}

void gfx_blit_mul(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const Picture& pic, int32_t sx,
                  int32_t sy) {
    BlitRegion r;
    if (!blend_table || !clip32(x, y, w, h, pic, sx, sy, r)) return;
    for (int32_t j = 0; j < r.h; ++j) {
        uint8_t* d = dst_row(dst, r, j);
        const uint8_t* s = src_row<4>(pic, r, j);
        for (int32_t i = 0, end = r.w * 4; i < end; i += 4)
            for (int k = 0; k < 3; ++k) d[i + k] = blend_table[s[i + k] * 256 + d[i + k]];
    }
}

void gfx_blit_grey(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const Picture& pic, int32_t sx,
                   int32_t sy) {
    BlitRegion r;
    if (!blit_clip(x, y, w, h, pic, sx, sy, r)) return;
    static const GreyRamp grey;
    grey_rows(dst, r, pic, grey.v, -1);
}

void gfx_blit_grey_add(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const Picture& pic, int32_t sx,
                       int32_t sy, int32_t level, const uint8_t* rgb) {
    BlitRegion r;
    if (!blit_clip(x, y, w, h, pic, sx, sy, r)) return;
    const Clamp clamp;
    const Level scaled(level);
    // Per channel (blue, green, red): the level-scaled grey, tinted by the colour's byte.
    uint8_t tint[3][256];
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 256; ++i) {
            const int v = scaled.v[i];
            tint[k][i] = static_cast<uint8_t>(rgb ? v * rgb[2 - k] / 255 : v);
        }
    for (int32_t j = 0; j < r.h; ++j) {
        uint8_t* d = dst_row(dst, r, j);
        const uint8_t* s = src_row<1>(pic, r, j);
        for (int32_t i = 0, w = r.w; i < w; ++i)
            for (int k = 0; k < 3; ++k) d[i * 4 + k] = clamp.v[d[i * 4 + k] + tint[k][s[i]]];
    }
}

void gfx_blit_grey_alpha(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const Picture& pic, int32_t sx,
                         int32_t sy, int32_t level) {
    BlitRegion r;
    if (!blit_clip(x, y, w, h, pic, sx, sy, r)) return;
    if (level == 255) {
        static const GreyRamp grey;
        grey_rows(dst, r, pic, grey.v, -1);
        return;
    }
    if (!blend_table) return;
    const int k = (level >> 1) & 127;
    const uint8_t* keep = blend_table + (127 - k) * 256;
    const uint8_t* put = blend_table + k * 256;
    for (int32_t j = 0; j < r.h; ++j) {
        uint8_t* d = dst_row(dst, r, j);
        const uint8_t* s = src_row<1>(pic, r, j);
        for (int32_t i = 0, w = r.w; i < w; ++i) {
            const uint8_t g = put[s[i]];
            for (int c = 0; c < 3; ++c) d[i * 4 + c] = static_cast<uint8_t>(keep[d[i * 4 + c]] + g);
        }
    }
}

void gfx_blit_grey_tint(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const Picture& pic, int32_t sx,
                        int32_t sy, const uint8_t* rgb) {
    BlitRegion r;
    if (!rgb || !blit_clip(x, y, w, h, pic, sx, sy, r)) return;
    uint32_t ramp[256];
    for (uint32_t i = 0; i < 256; ++i)
        ramp[i] = (i * rgb[0] / 255) << 16 | (i * rgb[1] / 255) << 8 | (i * rgb[2] / 255);
    grey_rows(dst, r, pic, ramp, -1);
}

void gfx_blit_key(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const Picture& pic, int32_t sx,
                  int32_t sy, uint32_t key) {
    BlitRegion r;
    if (!clip32(x, y, w, h, pic, sx, sy, r)) return;
    const uint32_t transparent = key | 0xFF000000u;
    for (int32_t j = 0; j < r.h; ++j) {
        uint32_t* d = dst + (int64_t{r.y} + j) * screen_width + r.x;
        const uint32_t* s = reinterpret_cast<const uint32_t*>(src_row<4>(pic, r, j));
        for (int32_t i = 0, w = r.w; i < w; ++i)
            if (s[i] != transparent) d[i] = s[i];
    }
}

void gfx_blit_grey_key(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const Picture& pic, int32_t sx,
                       int32_t sy, int32_t key) {
    BlitRegion r;
    if (!blit_clip(x, y, w, h, pic, sx, sy, r)) return;
    static const GreyRamp grey;
    grey_rows(dst, r, pic, grey.v, key & 255);
}
