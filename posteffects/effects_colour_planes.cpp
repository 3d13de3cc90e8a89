// Colour effects that move pixels or colour planes: raster, RGB split and CRT.
//
// Threads: each process function runs on its channel's render thread and writes only that
// channel's frame and scratch frame; RASTER's random types draw from the thread's generator.
#include <cstring>

#include "core/engine.h"
#include "kernels/kernels.h"
#include "kernels/streaming.h"
#include "platform/crt_rand.h"
#include "posteffects/effects.h"
#include "posteffects/effects_colour.h"

namespace {
// ---- RASTER ----
struct RasterPlace {
    uint8_t r, c;  // source row and column inside the block
};
struct RasterFixed {
    int side;
    RasterPlace from[16];  // output position r * side + c takes the source at from[...]
};
// Types 0-5, row by row over the output positions; type 5 verbatim.
constexpr RasterFixed RASTER_FIXED[6] = {
    {2, {{1, 1}, {0, 1}, {1, 0}, {0, 0}}},
    {2, {{1, 0}, {1, 1}, {0, 0}, {0, 1}}},
    {2, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}},
    {4, {{1, 1}, {1, 0}, {1, 3}, {1, 2}, {0, 1}, {0, 0}, {0, 3}, {0, 2},  //
         {3, 1}, {3, 0}, {3, 3}, {3, 2}, {2, 1}, {2, 0}, {2, 3}, {2, 2}}},
    {4, {{2, 2}, {2, 3}, {2, 0}, {2, 1}, {3, 2}, {3, 3}, {3, 0}, {3, 1},  //
         {0, 2}, {0, 3}, {0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 0}, {1, 1}}},
    {4, {{0, 2}, {3, 2}, {0, 0}, {2, 3}, {3, 0}, {2, 2}, {2, 1}, {2, 0},  //
         {1, 3}, {1, 2}, {1, 1}, {0, 3}, {1, 0}, {3, 3}, {0, 1}, {3, 1}}},
};
static_assert(sizeof RASTER_FIXED / sizeof RASTER_FIXED[0] == 6);

// The columns right of the last whole block and the rows below the last row of blocks take
// src's own pixels.
void raster_edges(uint32_t* dst, const uint32_t* src, int side) {
    const size_t w = size_t(screen_width), h = size_t(screen_height);
    const size_t covered_w = w / size_t(side) * size_t(side), covered_h = h / size_t(side) * size_t(side);
    if (covered_w < w)
        for (size_t y = 0; y < covered_h; ++y)
            std::memcpy(dst + y * w + covered_w, src + y * w + covered_w, (w - covered_w) * 4);
    std::memcpy(dst + covered_h * w, src + covered_h * w, (h - covered_h) * w * 4);
}

// Every whole block of dst takes src's pixels of the same block through the offsets (pixels
// from the block's top-left, output position r * side + c).
void raster_blocks(uint32_t* dst, const uint32_t* src, int side, const int32_t* offsets) {
    const int32_t w = screen_width;
    const int32_t covered_w = w / side * side, covered_h = screen_height / side * side;
    for (int32_t y = 0; y < covered_h; ++y) {
        const int r = y % side;
        const int32_t* row_offsets = offsets + r * side;
        const uint32_t* block_top = src + size_t(y - r) * size_t(w);
        uint32_t* out = dst + size_t(y) * size_t(w);
        for (int32_t x = 0; x < covered_w; x += side)
            for (int c = 0; c < side; ++c) out[x + c] = block_top[x + row_offsets[c]];
    }
}

// Type 7: a random arrangement of the 64 places of an 8 x 8 block, new on every call.
void raster_random8(int32_t (&offsets)[64]) {
    const int32_t w = screen_width;
    bool taken[64] = {};
    for (int k = 0; k < 64; ++k) {
        int v = crt_rand() % 64;
        while (taken[v]) v = crt_rand() % 64;
        taken[v] = true;
        offsets[k] = (v / 8) * w + v % 8;
    }
}

// ---- RGB SPLIT ----
struct Pair {
    int32_t x, y;
};

// ---- CRT ----
constexpr uint32_t CRT_MASKS[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};  // red, green, blue only
// "v1" runs blue, green, red along the pixel sequence and keeps the fourth byte.
constexpr uint32_t CRT_SEQUENCE_MASKS[3] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
}  // namespace

void pe_raster_apply(ModuleCall* call) {
    PosteffectParams& s = pe_call_set(call);
    const int ch = call->slot;
    uint32_t* src = *call->frame;
    uint32_t* dst = frame_scratch[ch];
    if (!dst) return;
    const uint8_t type = s.raster_type;
    if (type < 6) {
        const RasterFixed& t = RASTER_FIXED[type];
        int32_t offsets[16];
        for (int i = 0; i < t.side * t.side; ++i) offsets[i] = t.from[i].r * screen_width + t.from[i].c;
        raster_blocks(dst, src, t.side, offsets);
    } else if (type == 6) {
        frame_shuffle_4x4(dst, src, screen_width, screen_height);
    } else if (type == 7) {
        int32_t offsets[64];
        raster_random8(offsets);
        raster_blocks(dst, src, 8, offsets);
    }
    if (type < PE_RASTER_TYPES) {
        raster_edges(dst, src, type < 3 ? 2 : type < 7 ? 4 : 8);
    } else {
        // A type past the list draws nothing; the input is handed on unchanged.
        std::memcpy(dst, src, size_t(screen_width) * size_t(screen_height) * 4);
    }
    swap_frame_buffers(call->frame, &frame_scratch[ch]);
}

void pe_rgb_split_apply(ModuleCall* call) {
    PosteffectParams& s = pe_call_set(call);
    const int ch = call->slot;
    uint32_t* dst = frame_scratch[ch];
    if (!dst) return;
    const int32_t w = screen_width, h = screen_height;
    const int32_t level = pe_modulated(s, ch, &s.rgb_split_level, s.rgb_split_level_gen, 0, 127, 0);
    const Pair stored[3] = {{s.rgb_split_rx, s.rgb_split_ry}, {s.rgb_split_gx, s.rgb_split_gy},
                            {s.rgb_split_bx, s.rgb_split_by}};  // red, green, blue
    Pair pairs[3] = {stored[0], stored[1], stored[2]};
    int32_t intensity = level;
    if (s.rgb_split_level_type != 0) {
        // The level turns the pairs round red -> green -> blue in three segments of 128.
        const int32_t c = 3 * level;
        const int32_t segment = c <= 127 ? 0 : c <= 255 ? 1 : 2;
        const int32_t t = c - 128 * segment;
        for (int p = 0; p < 3; ++p) {
            const Pair& from = stored[(p + segment) % 3];
            const Pair& to = stored[(p + segment + 1) % 3];
            pairs[p] = {from.x + (to.x - from.x) * t / 127, from.y + (to.y - from.y) * t / 127};
        }
        if (s.rgb_split_level_type != 2) intensity = 127;
    }
    const uint8_t selectors[3] = {s.rgb_split_r_gen, s.rgb_split_g_gen, s.rgb_split_b_gen};
    for (int p = 0; p < 3; ++p) gen_apply_pair(selectors[p], &pairs[p].x, &pairs[p].y, s.gens, -96, 96, ch);
    const uint8_t* in = reinterpret_cast<const uint8_t*>(*call->frame);
    uint8_t* out = reinterpret_cast<uint8_t*>(dst);
    const size_t pitch = size_t(w) * 4;
    // Blue, green, red: byte 0, 1, 2 of a pixel; plane p of the pairs is red, green, blue.
    for (int byte = 0; byte < 3; ++byte) {
        const Pair& pair = pairs[2 - byte];
        const int64_t dx = int64_t(pair.x) * intensity / 127, dy = int64_t(pair.y) * intensity / 127;
        const int32_t sx = int32_t(((dx % w) + w) % w), sy = int32_t(((dy % h) + h) % h);
        for (int32_t y = 0; y < h; ++y) {
            const int32_t from = y + sy < h ? y + sy : y + sy - h;
            row_copy_rotated_mod(in + size_t(from) * pitch + size_t(byte), out + size_t(y) * pitch + size_t(byte), -sx);
        }
    }
    swap_frame_buffers(call->frame, &frame_scratch[ch]);
}

void pe_crt_apply(ModuleCall* call) {
    const uint8_t type = pe_call_set(call).crt_type;
    uint32_t* f = *call->frame;
    const int32_t w = screen_width, h = screen_height;
    switch (type) {
    case 0: {
        // The sequence runs on through the row ends; a last one or two pixels stay.
        const size_t n = size_t(w) * size_t(h) / 3 * 3;
        for (size_t k = 0; k < n; k += 3) {
            f[k] &= CRT_SEQUENCE_MASKS[0];
            f[k + 1] &= CRT_SEQUENCE_MASKS[1];
            f[k + 2] &= CRT_SEQUENCE_MASKS[2];
        }
        break;
    }
    case 1:
        for (int32_t y = 0; y < h; ++y) {
            const uint32_t mask = CRT_MASKS[y % 3];
            uint32_t* row = f + size_t(y) * size_t(w);
            for (int32_t x = 0; x < w; ++x) row[x] &= mask;
        }
        break;
    case 2:
        for (int32_t y = 0; y < h; ++y) {
            uint32_t* row = f + size_t(y) * size_t(w);
            for (int32_t x = 0; x < w; ++x) row[x] &= CRT_MASKS[x % 3];
        }
        break;
    default: break;
    }
}
