// Pixelation whose cell size follows brightness, per pixel or per colour byte.
#include "core/engine.h"
#include "posteffects/kernels/kernels1.h"
#include "posteffects/kernels/luma_size_tables.h"
#include "posteffects/kernels/remainder.h"

namespace {
using pe_remainder::mod;
// Cells span 1..256 pixels (size is a byte); coordinates must stay below 65536.
bool remainders_hold(int32_t w, int32_t h) { return w <= 65535 && h <= 65535; }
}  // namespace

// Each pixel picks a cell side d from its own brightness and copies the top-left pixel of the d x
// d cell it falls in, on a grid counted from the frame's corner. Neighbours of different
// brightness therefore use different grids. All four bytes are copied.
void pe_luma_pixel_luma(uint32_t** frame, int32_t channel, uint8_t dark, uint8_t size) {
    if (dark > 1 || !pe_usual_form_ready(frame, channel)) return;
    const int32_t w = screen_width, h = screen_height;
    // The plus of 1 keeps every side at least 1, so no remainder divides by zero. With dark 1 and
    // size 15, a sum of 384 gives 15 * 384 / 767 + 1 = 8.
    const auto cell = pe_luma_size::by_sum(dark, size, 1);
    const uint32_t* src = *frame;
    uint32_t* dst = frame_scratch[channel];
    if (remainders_hold(w, h)) {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const size_t i = size_t(y) * size_t(w) + size_t(x);
                const uint32_t d = uint32_t(cell[size_t(pe_luma_size::sum(src[i]))]);
                // With d = 8, the pixel at x = 21, y = 10 reads column 16 of row 8. The place read
                // is never right of or below the pixel itself, so it stays inside the frame.
                dst[i] = src[size_t(uint32_t(y) - mod(uint32_t(y), d)) * size_t(w) + size_t(uint32_t(x) - mod(uint32_t(x), d))];
            }
    } else {
        // Same lookup with plain %, for a frame side beyond the range mod is used for.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const size_t i = size_t(y) * size_t(w) + size_t(x);
                const int32_t d = cell[size_t(pe_luma_size::sum(src[i]))];
                dst[i] = src[size_t(y - y % d) * size_t(w) + size_t(x - x % d)];
            }
    }
    swap_frame_buffers(frame, &frame_scratch[channel]);
}

void pe_luma_pixel_rgb(uint32_t** frame, int32_t channel, uint8_t dark, uint8_t size) {
    if (dark > 1 || !pe_usual_form_ready(frame, channel)) return;
    const int32_t w = screen_width, h = screen_height;
    const auto cell = pe_luma_size::by_byte(dark, size, 1);
    const uint8_t* src = reinterpret_cast<const uint8_t*>(*frame);
    uint8_t* dst = reinterpret_cast<uint8_t*>(frame_scratch[channel]);
    if (remainders_hold(w, h)) {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
                // Blue, green and red each choose their own cell, so one output pixel can mix
                // bytes of three source pixels. The fourth byte is not written and keeps what the
                // scratch frame held.
                for (size_t k = 0; k < 3; ++k) {
                    const uint32_t d = uint32_t(cell[src[i + k]]);
                    const size_t row = uint32_t(y) - mod(uint32_t(y), d), column = uint32_t(x) - mod(uint32_t(x), d);
                    dst[i + k] = src[(row * size_t(w) + column) * 4 + k];
                }
            }
        swap_frame_buffers(frame, &frame_scratch[channel]);
        return;
    }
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
