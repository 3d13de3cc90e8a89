// Blur whose radius follows brightness: eight samples on a ring of that radius.
#include "core/engine.h"
#include "posteffects/kernels/kernels1.h"
#include "posteffects/kernels/luma_size_tables.h"

using pe_luma_size::ring_mean;

void pe_luma_blur_luma(uint32_t** frame, int32_t channel, uint8_t dark, uint8_t size) {
    if (dark > 1 || !pe_usual_form_ready(frame, channel)) return;
    const int32_t w = screen_width, h = screen_height;
    const auto radius = pe_luma_size::by_sum(dark, size, 0);
    const uint32_t* src = *frame;
    uint32_t* dst = frame_scratch[channel];
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            const int32_t r = radius[size_t(pe_luma_size::sum(src[i]))];
            // The fourth byte of the result keeps what the scratch frame held.
            dst[i] = (dst[i] & 0xFF000000u) | (pe_luma_size::ring_mean_pixel(src, w, h, x, y, r) & 0x00FFFFFFu);
        }
    swap_frame_buffers(frame, &frame_scratch[channel]);
}

void pe_luma_blur_rgb(uint32_t** frame, int32_t channel, uint8_t dark, uint8_t size) {
    if (dark > 1 || !pe_usual_form_ready(frame, channel)) return;
    const int32_t w = screen_width, h = screen_height;
    const auto radius = pe_luma_size::by_byte(dark, size, 0);
    const uint8_t* src = reinterpret_cast<const uint8_t*>(*frame);
    uint8_t* dst = reinterpret_cast<uint8_t*>(frame_scratch[channel]);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
            for (size_t k = 0; k < 3; ++k) dst[i + k] = ring_mean(src, w, h, x, y, radius[src[i + k]], k);
        }
    swap_frame_buffers(frame, &frame_scratch[channel]);
}
