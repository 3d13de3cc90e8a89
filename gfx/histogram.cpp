// Frame histogram and its normalisation to bar heights.
#include "gfx/histogram.h"

#include <algorithm>
#include <cstring>

#include "core/engine.h"

// Counts sampled pixels into three 256-bin channels laid end to end, which the normaliser then
// scales in place, each channel by its own peak. A 1920 x 1080 screen gives steps of 12 and 9, so
// 160 x 120 points.
void gfx_frame_histogram(int32_t* hist, const uint32_t* frame) {
    std::memset(hist, 0, HISTOGRAM_BINS * sizeof(int32_t));
    const int32_t W = screen_width, H = screen_height;
    // Smaller screens would give a step of 0, a grid that never ends; no frame yet counts nothing.
    if (!frame || W < 160 || H < 120) return;
    const int32_t col_step = W / 160, row_step = H / 120;
    for (int32_t y = 2; y < H; y += row_step) {
        const uint8_t* row = reinterpret_cast<const uint8_t*>(frame + int64_t{y} * W);
        for (int32_t x = 2; x < W; x += col_step) {
            const uint8_t* p = row + x * 4;
            ++hist[p[0]];
            ++hist[256 + p[1]];
            ++hist[512 + p[2]];
        }
    }
}

void gfx_histogram_normalise(int32_t* hist, int32_t height) {
    for (int c = 0; c < 3; ++c) {
        int32_t* h = hist + c * 256;
        int32_t M = 0;
        for (int i = 1; i <= 254; ++i) M = std::max(M, h[i]);
        // With every inner bin empty the end bins set the scale: 300 and 100 give M = 200, which
        // caps bin 0.
        if (M == 0) M = (h[0] + h[255]) / 2;
        if (M == 0) M = 1;
        h[0] = std::min(h[0], M);
        h[255] = std::min(h[255], M);
        // Ascending order keeps h[i + 1] an unscaled count; bin 255 is therefore scaled after the
        // loop.
        for (int i = 1; i <= 254; ++i) h[i] = static_cast<int32_t>(int64_t{(h[i] + h[i + 1]) / 2} * height / M);
        h[0] = static_cast<int32_t>(int64_t{h[0]} * height / M);
        h[255] = static_cast<int32_t>(int64_t{h[255]} * height / M);
    }
}
