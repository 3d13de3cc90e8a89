// Frame shift with wrap-around on both axes: two block copies a row.
#include <cstring>

#include "kernels/kernels.h"
#include "core/wide_clones.h"

void frame_copy_shifted(uint32_t* dst, const uint32_t* src, int32_t width, int32_t height, int32_t x, int32_t y) {
    frame_copy_shifted_rows(dst, src, width, height, x, y, 0, height);
}

void frame_copy_shifted_rows(uint32_t* dst, const uint32_t* src, int32_t width, int32_t height, int32_t x, int32_t y,
                             int32_t row0, int32_t row1) {
    if (!dst || !src || width <= 0 || height <= 0) return;
    // The band is cut to the picture; one that ends up empty or reversed copies nothing.
    row0 = row0 < 0 ? 0 : row0;
    row1 = row1 > height ? height : row1;
    // The remainder keeps the sign of x, so a negative one needs a width added: -3 in a width of
    // 10 stays -3, then becomes 7.
    x %= width;
    if (x < 0) x += width;
    y %= height;
    if (y < 0) y += height;
    const size_t w = static_cast<size_t>(width);
    const size_t shift = static_cast<size_t>(x);
    for (int32_t r = row0; r < row1; ++r) {
        const int32_t s = (r + y) % height;
        const uint32_t* from = src + static_cast<size_t>(s) * w;
        uint32_t* to = dst + static_cast<size_t>(r) * w;
        // With width 10 and shift 3, source pixels 0..6 land on 3..9 here and 7..9 land on 0..2
        // below. A shift of 0 is done after this copy.
        std::memcpy(to + shift, from, (w - shift) * 4);
        if (shift) std::memcpy(to, from + (w - shift), shift * 4);
    }
}

PE_WIDE_CLONES void row_plane_shift(const uint8_t* src, uint8_t* dst, int32_t width, int32_t n) {
    if (!src || !dst || width <= 0) return;
    if (n < 0) n += width;
    if (n >= width) n -= width;
    if (n < 0 || n >= width) return;  // outside the callers' range: no wrap beyond one width
    const int32_t keep = width - n;
    // With width 10, n = 3 puts source 3..9 on 0..6 and zeros on 7..9; n = 7 puts zeros on 0..2
    // and source 0..6 on 3..9. An exact half, n = 5, goes to the second branch.
    if (keep > n) {
        for (int32_t k = 0; k < keep; ++k) dst[4 * k] = src[4 * (k + n)];
        for (int32_t k = keep; k < width; ++k) dst[4 * k] = 0;
    } else {
        for (int32_t k = 0; k < keep; ++k) dst[4 * k] = 0;
        for (int32_t k = keep; k < width; ++k) dst[4 * k] = src[4 * (k - keep)];
    }
}

void pe_border_fill(uint32_t* frame, int32_t width, int32_t height, int32_t n) {
    if (!frame || n < 1 || width < 2 * n || height < 2 * n) return;
    const size_t w = static_cast<size_t>(width);
    auto row = [&](int32_t y) { return frame + static_cast<size_t>(y) * w; };
    const size_t inner = (w - 2 * static_cast<size_t>(n)) * 4;
    for (int32_t i = 0; i < n; ++i) {
        // For n = 2, row 0 takes row 3 and row 1 takes row 2. The size check above keeps source
        // rows out of the ring being filled, so no copy reads a refilled row.
        std::memcpy(row(i) + n, row(2 * n - 1 - i) + n, inner);
        std::memcpy(row(height - 1 - i) + n, row(height - 2 * n + i) + n, inner);
    }
    if (n > 4) return;  // wider rings keep their columns
    for (int32_t y = 0; y < height; ++y) {
        uint32_t* p = row(y);
        for (int32_t k = 0; k < n; ++k) {
            p[k] = p[2 * n - 1 - k];
            p[width - 1 - k] = p[width - 2 * n + k];
        }
    }
}
