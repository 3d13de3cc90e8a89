// The eight-neighbour blur between two frames, byte by byte.
#include "core/engine.h"
#include "kernels/kernels.h"

// Sets each inner pixel of dst to the mean of its eight neighbours in src, centre left out and
// fourth byte averaged too; dst's one-pixel edge is not written.
void frame_blur8(const uint32_t* src, uint32_t* dst) {
    const int32_t w = screen_width, h = screen_height;
    if (!src || !dst || w < 3 || h < 3) return;
    const size_t pitch = size_t(w) * 4;
    const size_t last = (size_t(w) - 1) * 4;  // first byte of the right column
    for (int32_t y = 1; y < h - 1; ++y) {
        const uint8_t* a = reinterpret_cast<const uint8_t*>(src) + size_t(y - 1) * pitch;
        const uint8_t* b = a + pitch;
        const uint8_t* c = b + pitch;
        uint8_t* d = reinterpret_cast<uint8_t*>(dst) + size_t(y) * pitch;
        for (size_t i = 4; i < last; ++i) {
            const uint32_t sum =
                uint32_t{a[i - 4]} + a[i] + a[i + 4] + b[i - 4] + b[i + 4] + c[i - 4] + c[i] + c[i + 4];
            // The sum is at most 8 * 255 = 2040, so the result fits a byte; fractions drop, 15
            // giving 1.
            d[i] = static_cast<uint8_t>(sum >> 3);
        }
    }
}
