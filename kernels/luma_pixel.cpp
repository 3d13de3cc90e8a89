// Pixelation whose cell size follows brightness, per pixel or per colour byte.
#include <array>

#include "core/engine.h"
#include "kernels/kernels1.h"
#include "kernels/luma_size_tables.h"
#include "kernels/remainder.h"

namespace {
using pe_remainder::mod;
// Cells span 1..256 pixels (size is a byte); coordinates must stay below 65536.
bool remainders_hold(int32_t w, int32_t h) { return w <= 65535 && h <= 65535; }

// The start of row y's cell for each cell size 1..size + 1, in elements of `step` a row:
// a row's pixels share it, so each takes one remainder (its column's) rather than two.
struct CellRows {
    // Indexed directly by cell size, so entry 0 stays unused and 257 entries reach size 256.
    std::array<size_t, 257> start;
    // Must run for each row before start is read. For y = 10 and d = 4 the cell starts at row 8,
    // so the entry is 8 * step.
    void at(uint32_t y, int32_t size, size_t step) {
        for (uint32_t d = 1; d <= uint32_t(size) + 1; ++d) start[d] = (y - mod(y, d)) * step;
    }
};
}  // namespace

// Each pixel takes its cell size from its own brightness, then copies the top left pixel of its
// cell in a grid of that size, so neighbours may follow different grids.
void pe_luma_pixel_luma(uint32_t** frame, int32_t channel, uint8_t dark, uint8_t size) {
    if (dark > 1 || !pe_usual_form_ready(frame, channel)) return;
    const int32_t w = screen_width, h = screen_height;
    // The added 1 keeps the divisor above zero; with size 0 each pixel copies itself.
    const auto cell = pe_luma_size::by_sum(dark, size, 1);
    const uint32_t* src = *frame;
    // Output goes to scratch because later pixels still read source pixels above and to the left.
    uint32_t* dst = frame_scratch[channel];
    if (remainders_hold(w, h)) {
        CellRows rows;
        for (int32_t y = 0; y < h; ++y) {
            rows.at(uint32_t(y), size, size_t(w));
            const size_t row = size_t(y) * size_t(w);
            for (uint32_t x = 0; x < uint32_t(w); ++x) {
                // With size 15, dark 0 and a sum of 400, d = 15 * 367 / 767 + 1 = 8, so pixel (21,
                // 10) copies (16, 8).
                const uint32_t d = uint32_t(cell[size_t(pe_luma_size::sum(src[row + x]))]);
                dst[row + x] = src[rows.start[d] + (x - mod(x, d))];
            }
        }
    } else {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const size_t i = size_t(y) * size_t(w) + size_t(x);
                const int32_t d = cell[size_t(pe_luma_size::sum(src[i]))];
                dst[i] = src[size_t(y - y % d) * size_t(w) + size_t(x - x % d)];
            }
    }
    swap_frame_buffers(frame, &frame_scratch[channel]);
}

// The three colour bytes choose their cells separately, so one output pixel can mix bytes from
// three source pixels. With size 15 and dark 1, bytes 255, 100 and 0 give cells of 16, 6 and 1,
// which at x = 21 read columns 16, 18 and 21.
void pe_luma_pixel_rgb(uint32_t** frame, int32_t channel, uint8_t dark, uint8_t size) {
    if (dark > 1 || !pe_usual_form_ready(frame, channel)) return;
    const int32_t w = screen_width, h = screen_height;
    const auto cell = pe_luma_size::by_byte(dark, size, 1);
    const uint8_t* src = reinterpret_cast<const uint8_t*>(*frame);
    uint8_t* dst = reinterpret_cast<uint8_t*>(frame_scratch[channel]);
    if (remainders_hold(w, h)) {
        CellRows rows;
        for (int32_t y = 0; y < h; ++y) {
            // Offsets count bytes here, so the row step and the column are both multiplied by 4
            // before k is added.
            rows.at(uint32_t(y), size, size_t(w) * 4);
            const size_t row = size_t(y) * size_t(w) * 4;
            for (uint32_t x = 0; x < uint32_t(w); ++x) {
                const size_t i = row + size_t(x) * 4;
                for (size_t k = 0; k < 3; ++k) {
                    const uint32_t d = uint32_t(cell[src[i + k]]);
                    dst[i + k] = src[rows.start[d] + size_t(x - mod(x, d)) * 4 + k];
                }
            }
        }
        swap_frame_buffers(frame, &frame_scratch[channel]);
        return;
    }
    // Larger frames take the plain % operator with the same cell rule, working out the row start
    // anew for each byte.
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
