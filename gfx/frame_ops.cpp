// Frame primitives: fills, clears, boxes, copies, single pixels and channel maps.
#include "gfx/frame_ops.h"

#include <algorithm>
#include <cstring>

#include "core/engine.h"
#include "core/memory.h"

namespace {

inline uint32_t pack(const uint8_t* rgb) { return uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2]; }

inline int64_t frame_pixels() { return int64_t{screen_width} * screen_height; }

// The inclusive rectangle cut to the screen; false when nothing of it is left.
bool box_clip(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
    const int32_t W = screen_width, H = screen_height;
    if (y2 < y1 || x2 < x1) return false;
    if (x1 > W || y1 > H || x2 < 0 || y2 < 0) return false;
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, W - 1);
    y2 = std::min(y2, H - 1);
    return x1 <= x2 && y1 <= y2;
}

inline uint32_t* row_at(uint32_t* frame, int32_t y, int32_t x) { return frame + int64_t{y} * screen_width + x; }

constexpr int UV_SIZE = 256;

template <bool Keyed>
void uvmap(uint32_t* dst, int64_t count, const uint8_t* u, const uint8_t* v, const uint32_t* texture,
           int32_t u_offset, int32_t v_offset) {
    const int uo = u_offset & 255, vo = v_offset & 255;
    for (int64_t i = 0; i < count; ++i) {
        const uint32_t texel = texture[((v[i] + vo) % 255) * UV_SIZE + (u[i] + uo) % 255];
        if (!Keyed || texel != 0) dst[i] = texel;
    }
}

}  // namespace

void gfx_frame_fill(uint32_t* frame, const uint8_t* rgb) {
    std::fill_n(frame, frame_pixels(), pack(rgb));
}

void gfx_frame_clear(uint32_t* frame) { gfx_frame_clear_rows(frame, 0, screen_height); }

void gfx_frame_clear_rows(uint32_t* frame, int32_t first, int32_t end) {
    if (!frame) frame = frame_current;
    const int32_t W = screen_width, H = screen_height;
    if (!frame || W < 1 || H < 1) return;
    first = std::clamp(first, 0, H), end = std::clamp(end, first, H);
    std::memset(row_at(frame, first, 0), 0, size_t(end - first) * size_t(W) * 4);
}

void gfx_box(uint32_t* frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* rgb) {
    if (!box_clip(x1, y1, x2, y2)) return;
    const uint32_t c = pack(rgb);
    for (int32_t y = y1; y <= y2; ++y) std::fill_n(row_at(frame, y, x1), x2 - x1 + 1, c);
}

void gfx_box_xor(uint32_t* frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* rgb) {
    if (!box_clip(x1, y1, x2, y2)) return;
    const uint32_t c = pack(rgb);
    for (int32_t y = y1; y <= y2; ++y) {
        uint32_t* p = row_at(frame, y, x1);
        for (int32_t i = 0; i <= x2 - x1; ++i) p[i] ^= c;
    }
}

void gfx_copy_rect(uint32_t* dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint32_t* src) {
    if (!box_clip(x1, y1, x2, y2)) return;
    for (int32_t y = y1; y <= y2; ++y)
        std::memcpy(row_at(dst, y, x1), src + int64_t{y} * screen_width + x1, size_t(x2 - x1 + 1) * 4);
}

void gfx_put_pixel(uint32_t* frame, int32_t x, int32_t y, uint32_t rgb) {
    if (x < 0 || y < 0 || x >= screen_width || y >= screen_height) return;
    *row_at(frame, y, x) = rgb;
}

void gfx_put_pixel_alpha(uint32_t* frame, int32_t x, int32_t y, uint32_t rgb, int32_t alpha) {
    if (x < 0 || y < 0 || x >= screen_width || y >= screen_height) return;
    const uint32_t a = alpha & 255;
    uint8_t* d = reinterpret_cast<uint8_t*>(row_at(frame, y, x));
    for (int k = 0; k < 3; ++k) {
        const uint32_t c = (rgb >> (8 * k)) & 255;
        d[k] = static_cast<uint8_t>(((c * a) >> 8) + ((d[k] * (255 - a)) >> 8));
    }
}

void gfx_frame_channel_to8(uint8_t* dst, const uint32_t* frame, int32_t channel) {
    const int64_t count = frame_pixels();
    const uint8_t* src = reinterpret_cast<const uint8_t*>(frame) + (channel & 3);
    for (int64_t i = 0; i < count; ++i) dst[i] = src[i * 4];
}

void gfx_uvmap_frame(const uint8_t* u, const uint8_t* v, const uint32_t* texture, int32_t u_offset, int32_t v_offset) {
    uvmap<false>(frame_current, frame_pixels(), u, v, texture, u_offset, v_offset);
}

void gfx_uvmap_frame_key(const uint8_t* u, const uint8_t* v, const uint32_t* texture, int32_t u_offset,
                         int32_t v_offset) {
    uvmap<true>(frame_current, frame_pixels(), u, v, texture, u_offset, v_offset);
}

void gfx_uvmap_256(uint32_t* dst, const uint8_t* u, const uint8_t* v, const uint32_t* texture, int32_t u_offset,
                   int32_t v_offset) {
    uvmap<false>(dst, UV_SIZE * UV_SIZE, u, v, texture, u_offset, v_offset);
}

void gfx_frame_invert() {
    const int64_t count = frame_pixels();
    for (int64_t i = 0; i < count; ++i) frame_current[i] ^= 0x00FFFFFFu;
}

void pic_invert(Picture& pic) {
    if (!pic.pixels || pic.kind != PICTURE_COLOR) return;
    uint32_t* p = reinterpret_cast<uint32_t*>(pic.pixels);
    const int64_t count = int64_t{pic.width} * pic.height;
    for (int64_t i = 0; i < count; ++i) p[i] ^= 0x00FFFFFFu;
}

void gfx_rgb24_to_planes(uint8_t*& rgb24, uint8_t* dst) {
    constexpr int PLANE = UV_SIZE * UV_SIZE;
    if (!rgb24) return;
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < PLANE; ++i) dst[p * PLANE + i] = rgb24[i * 3 + p];
    free_mem(rgb24, size_t(PLANE) * 3, false);
    rgb24 = nullptr;
}
