// Vertical 3D: each pixel as a bar rising by its brightness, column by column.
#include <algorithm>
#include <array>
#include <cstring>

#include "core/engine.h"
#include "gfx/tables.h"
#include "posteffects/kernels/kernels1.h"
#include "posteffects/kernels/luma_size_tables.h"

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

void pe_vertical3d_alfa_luma(uint32_t** frame, int32_t channel, uint8_t size) {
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
