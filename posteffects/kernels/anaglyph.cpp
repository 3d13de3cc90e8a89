// Anaglyph: brightness as depth, a grey copy smeared left in blue and right in red.
#include <cstring>

#include "core/engine.h"
#include "posteffects/kernels/kernels.h"
#include "posteffects/kernels/streaming.h"

// Averages each pixel to grey in frame_scratch2, spreads that grey sideways over a cleared
// frame_scratch and swaps the result in as the frame. When the buffers are not ready it returns
// before touching the frame.
void pe_anaglyph(uint32_t** frame, int32_t channel, int32_t level) {
    if (!pe_usual_form_ready(frame, channel) || !frame_scratch2[channel]) return;
    level = level < 0 ? 0 : level > 320 ? 320 : level;
    const int32_t w = screen_width, h = screen_height;
    const size_t n = size_t(w) * size_t(h);
    const uint32_t* src = *frame;
    uint32_t* grey = frame_scratch2[channel];
    for (size_t i = 0; i < n; ++i) {
        const uint32_t v = src[i];
        grey[i] = ((v & 255) + (v >> 8 & 255) + (v >> 16 & 255)) / 3;
    }
    uint8_t* out = reinterpret_cast<uint8_t*>(frame_scratch[channel]);
    // Only bytes 0 and 2 are written below, so green and the fourth byte stay 0.
    std::memset(out, 0, n * 4);
    for (int32_t y = 0; y < h; ++y) {
        const uint32_t* g = grey + size_t(y) * size_t(w);
        uint8_t* row = out + size_t(y) * size_t(w) * 4;
        for (int32_t x = 0; x < w; ++x) {
            // Level 20 and grey 128 give a reach of 10; with a reach of 0 the pixel writes
            // nothing.
            const int32_t d = level * int32_t(g[x]) / 255;
            const int32_t lo = x - d < 0 ? 0 : x - d, hi = x + d > w - 1 ? w - 1 : x + d;
            const uint8_t v = uint8_t(g[x]);
            // Blue on lo..x, red on x+1..hi-1 (hi itself is not written).
            const int32_t blue_end = x < hi ? x : hi - 1;
            // x rises, so where smears overlap the source further right wins.
            for (int32_t p = lo; p <= blue_end; ++p) row[size_t(p) * 4] = v;
            for (int32_t p = x + 1; p < hi; ++p) row[size_t(p) * 4 + 2] = v;
        }
    }
    swap_frame_buffers(frame, &frame_scratch[channel]);
}
