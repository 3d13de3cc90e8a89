// Frame shift with wrap-around on both axes: two block copies a row.
#include <cstring>

#include "posteffects/kernels/kernels.h"

// Brings both offsets into range, then builds each output row from one source row split at width -
// shift.
void frame_copy_shifted(uint32_t* dst, const uint32_t* src, int32_t width, int32_t height, int32_t x, int32_t y) {
    if (!dst || !src || width <= 0 || height <= 0) return;
    x %= width;
    if (x < 0) x += width;
    y %= height;
    if (y < 0) y += height;
    const size_t w = static_cast<size_t>(width);
    const size_t shift = static_cast<size_t>(x);
    for (int32_t r = 0; r < height; ++r) {
        const int32_t s = (r + y) % height;
        const uint32_t* from = src + static_cast<size_t>(s) * w;
        uint32_t* to = dst + static_cast<size_t>(r) * w;
        // With width 5 and x = -2, shift is 3: source pixels 0..1 land at 3..4, then 2..4 at 0..2.
        std::memcpy(to + shift, from, (w - shift) * 4);
        if (shift) std::memcpy(to, from + (w - shift), shift * 4);
    }
}
