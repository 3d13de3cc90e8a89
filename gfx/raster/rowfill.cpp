// Row fills with fades, 8 x 8 glyph cells and the halving of a double-size canvas.
#include "gfx/raster/rowfill.h"

#include <algorithm>
#include <cstring>

#include "core/engine.h"

namespace {

// Each byte x as (x * (level >> 8)) >> 8.
inline uint32_t faded(uint32_t pixel, uint32_t level) {
    // The multiplier l runs from 0 to 255, so even the full level takes a little off: at level
    // 65280 a byte of 255 becomes 255 * 255 >> 8 = 254. The fourth byte fades along with the other
    // three.
    const uint32_t l = level >> 8;
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) out |= ((((pixel >> (8 * k)) & 255) * l) >> 8) << (8 * k);
    return out;
}

// The 16-bit fade level of pixel or row i.
struct Fade {
    // The step is rounded down, so n steps never pass either end. With n = 4 it is 16320: fading
    // in gives 0, 16320, 32640, 48960 and fading out gives 65280, 48960, 32640, 16320, so neither
    // reaches its far end. n must not be 0 here; callers reject n below 1 first.
    uint32_t level, step;
    bool up;
    Fade(int32_t n, uint8_t type) : level(type == 2 ? 65280u : 0u), step(65280u / uint32_t(n)), up(type == 1) {}
    void next() { level = up ? level + step : level - step; }
    // As k calls of next(): the steps wrap modulo 2^32 alike.
    void skip(int32_t k) { level = up ? level + step * uint32_t(k) : level - step * uint32_t(k); }
};

// Pitch and dst_offset count bytes while i counts four-byte pixels. The row product is 64-bit, so
// a large pitch can't overflow it.
inline uint32_t* pixel_at(uint8_t* dst, int32_t pitch, int32_t dst_offset, int r, int i) {
    return reinterpret_cast<uint32_t*>(dst + dst_offset + int64_t{r} * pitch + 4 * i);
}

}  // namespace

void gfx_row_fill_gradient(uint32_t* dst, uint32_t colour, int32_t n, uint8_t type) {
    // Must come before the Fade below, whose constructor divides by n.
    if (n < 1 || type > 2) return;
    if (type == 0) {
        for (int32_t i = 0; i < n; ++i) dst[i] = colour;
        return;
    }
    Fade fade(n, type);
    for (int32_t i = 0; i < n; ++i, fade.next()) dst[i] = faded(colour, fade.level);
}

void gfx_rows_copy_fade(uint32_t* dst, const uint32_t* src, int32_t n, uint8_t type) {
    gfx_rows_copy_fade_rows(dst, src, n, type, 0, n);
}

void gfx_rows_copy_fade_rows(uint32_t* dst, const uint32_t* src, int32_t n, uint8_t type, int32_t first, int32_t end) {
    if (n < 1 || type > 2) return;
    // The order matters: end is clamped against the already clamped first, so a reversed range
    // becomes empty. With n = 10, first 12 and end 5 both become 10 and no row is written.
    first = std::clamp(first, 0, n), end = std::clamp(end, first, n);
    const int32_t W = screen_width;
    Fade fade(n, type);
    // The step comes from the full n and the level is moved on to row first, so bands filled by
    // separate calls join without a seam.
    fade.skip(first);
    for (int32_t j = first; j < end; ++j, fade.next()) {
        // dst is row 0 of the whole set, not the first row of the band.
        uint32_t* row = dst + int64_t{j} * W;
        if (type == 0) {
            std::memcpy(row, src, size_t(W) * 4);
        } else {
            for (int32_t i = 0; i < W; ++i) row[i] = faded(src[i], fade.level);
        }
    }
}

void gfx_glyph8_cell(const uint8_t* glyphs, int32_t glyph_offset, uint8_t* dst, int32_t pitch, int32_t dst_offset,
                     uint32_t foreground, uint32_t background) {
    // One byte per glyph row, the highest bit leftmost: 0x80 sets only pixel 0.
    for (int r = 0; r < 8; ++r) {
        const uint32_t bits = glyphs[glyph_offset + r];
        for (int i = 0; i < 8; ++i) {
            // All ones or all zeros from the bit: picks a colour without a branch.
            const uint32_t mask = 0u - ((bits >> (7 - i)) & 1);
            *pixel_at(dst, pitch, dst_offset, r, i) = (foreground & mask) | (background & ~mask);
        }
    }
}

void gfx_glyph8_shaded(const uint8_t* glyphs, int32_t glyph_offset, uint8_t* dst, int32_t pitch, int32_t dst_offset,
                       int32_t background_offset, uint32_t foreground, uint32_t add) {
    const uint8_t* out = reinterpret_cast<const uint8_t*>(frame_output);
    for (int r = 0; r < 8; ++r) {
        const uint32_t bits = glyphs[glyph_offset + r];
        for (int i = 0; i < 8; ++i) {
            uint32_t back;
            // The background has its own stride, screen_width * 4 bytes, independent of pitch.
            // Reading through memcpy puts no alignment demand on background_offset. The mask below
            // drops bits shifted in from the neighbouring byte: 0xFF804020 becomes 0xFF201008.
            std::memcpy(&back, out + background_offset + int64_t{r} * screen_width * 4 + 4 * i, 4);
            // A quarter of blue, green and red, the fourth byte kept; then one 32-bit add.
            const uint32_t quarter = ((back >> 2) & 0x003F3F3Fu) | (back & 0xFF000000u);
            // A quartered channel is at most 63, so a byte of add up to 192 stays within its
            // channel; a larger one carries into the next byte up.
            uint32_t* p = pixel_at(dst, pitch, dst_offset, r, i);
            *p = (bits >> (7 - i)) & 1 ? foreground : quarter + add;
        }
    }
}

// Pixels under clear bits are not written, so whatever dst already holds shows through.
void gfx_glyph8(const uint8_t* glyphs, int32_t glyph_offset, uint8_t* dst, int32_t pitch, int32_t dst_offset,
                uint32_t colour) {
    for (int r = 0; r < 8; ++r) {
        const uint32_t bits = glyphs[glyph_offset + r];
        for (int i = 0; i < 8; ++i)
            if ((bits >> (7 - i)) & 1) *pixel_at(dst, pitch, dst_offset, r, i) = colour;
    }
}

void gfx_reduce_2160_to_1080(uint32_t* dst, const uint32_t* src, int32_t dw, int32_t dh) {
    if (dw < 1 || dh < 1) return;
    const int64_t sw = int64_t{dw} * 2;
    for (int32_t y = 0; y < dh; ++y) {
        // a and b are the two source rows under output row y. Source pixels come in pairs, hence
        // the 8 bytes per output pixel below.
        const uint8_t* a = reinterpret_cast<const uint8_t*>(src + 2 * y * sw);
        const uint8_t* b = a + sw * 4;
        uint8_t* o = reinterpret_cast<uint8_t*>(dst + int64_t{y} * dw);
        for (int32_t x = 0; x < dw; ++x)
            for (int k = 0; k < 4; ++k)
                o[x * 4 + k] = static_cast<uint8_t>((a[x * 8 + k] + a[x * 8 + 4 + k] + b[x * 8 + k] + b[x * 8 + 4 + k]) >> 2);
    }
}
