// Emboss blur: a ring mean whose radius grows with the edge under each colour byte.
#include <array>
#include <cstring>

#include "core/engine.h"
#include "posteffects/kernels/kernels1.h"
#include "posteffects/kernels/luma_size_tables.h"

void pe_emboss_blur(uint32_t** frame, int32_t channel, int32_t size) {
    if (!pe_usual_form_ready(frame, channel)) return;
    const int32_t w = screen_width, h = screen_height, b = size & 255;
    std::array<int32_t, 512> reach{};  // by difference + 256
    for (int32_t d = -256; d < 256; ++d) reach[size_t(d + 256)] = b * (d >= 0 ? d : -d - 1) / 255;
    const uint8_t* src = reinterpret_cast<const uint8_t*>(*frame);
    uint8_t* dst = reinterpret_cast<uint8_t*>(frame_scratch[channel]);
    const size_t pitch = size_t(w) * 4;
    for (int32_t y = 1; y < h - 1; ++y)
        for (int32_t x = 1; x < w - 1; ++x) {
            const size_t i = size_t(y) * pitch + size_t(x) * 4;
            for (size_t k = 0; k < 3; ++k) {
                const int32_t dx = src[i + k - 4] - src[i + k + 4], dy = src[i + k - pitch] - src[i + k + pitch];
                const int32_t r = reach[size_t(dx + 256)] / 2 + reach[size_t(dy + 256)] / 2;
                dst[i + k] = pe_luma_size::ring_mean(src, w, h, x, y, r, k);
            }
        }
    // The ring no ring mean reaches shows the input, not what the scratch frame held.
    if (h > 0) {
        std::memcpy(dst, src, pitch);
        std::memcpy(dst + size_t(h - 1) * pitch, src + size_t(h - 1) * pitch, pitch);
    }
    for (int32_t y = 1; y < h - 1; ++y) {
        std::memcpy(dst + size_t(y) * pitch, src + size_t(y) * pitch, 4);
        std::memcpy(dst + size_t(y) * pitch + pitch - 4, src + size_t(y) * pitch + pitch - 4, 4);
    }
    swap_frame_buffers(frame, &frame_scratch[channel]);
}
