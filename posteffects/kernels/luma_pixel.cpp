// Pixelation whose cell size follows brightness, per pixel or per colour byte.
#include "core/engine.h"
#include "posteffects/kernels/kernels1.h"
#include "posteffects/kernels/luma_size_tables.h"

void pe_luma_pixel_luma(uint32_t** frame, int32_t channel, uint8_t dark, uint8_t size) {
    if (dark > 1 || !pe_usual_form_ready(frame, channel)) return;
    const int32_t w = screen_width, h = screen_height;
    const auto cell = pe_luma_size::by_sum(dark, size, 1);
    const uint32_t* src = *frame;
    uint32_t* dst = frame_scratch[channel];
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            const int32_t d = cell[size_t(pe_luma_size::sum(src[i]))];
            dst[i] = src[size_t(y - y % d) * size_t(w) + size_t(x - x % d)];
        }
    swap_frame_buffers(frame, &frame_scratch[channel]);
}

void pe_luma_pixel_rgb(uint32_t** frame, int32_t channel, uint8_t dark, uint8_t size) {
    if (dark > 1 || !pe_usual_form_ready(frame, channel)) return;
    const int32_t w = screen_width, h = screen_height;
    const auto cell = pe_luma_size::by_byte(dark, size, 1);
    const uint8_t* src = reinterpret_cast<const uint8_t*>(*frame);
    uint8_t* dst = reinterpret_cast<uint8_t*>(frame_scratch[channel]);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
            for (size_t k = 0; k < 3; ++k) {
                const int32_t d = cell[src[i + k]];
                dst[i + k] = src[(size_t(y - y % d) * size_t(w) + size_t(x - x % d)) * 4 + k];
            }
        }
    swap_frame_buffers(frame, &frame_scratch[channel]);
}
