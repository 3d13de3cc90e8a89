// Contour: iso-lines of brightness steps marked where a pixel's neighbours straddle a step.
#include <cstring>

#include "core/engine.h"
#include "gfx/pixel_ops.h"
#include "posteffects/kernels/kernels.h"
#include "posteffects/kernels/streaming.h"

namespace {

uint8_t contour_level(uint8_t level) { return level < 16 ? 16 : level; }

// Pixels w + 1 .. w * (h - 1) - 2 in memory order; neighbours i - 1, i + 1, i - w, i + w.
template <typename Value, typename Mark>
void contour_pass(const uint32_t* src, int32_t w, int32_t h, uint32_t threshold, Value value, Mark mark) {
    const size_t first = size_t(w) + 1, last = size_t(w) * size_t(h - 1) - 2;
    for (size_t i = first; i <= last; ++i) {
        const int n = (value(src[i - 1]) <= threshold) + (value(src[i + 1]) <= threshold) +
                      (value(src[i - size_t(w)]) <= threshold) + (value(src[i + size_t(w)]) <= threshold);
        if (n >= 1 && n <= 3) mark(i);
    }
}

// Kind 0 exchanges the contour image in; 1 and 2 fold it into the frame in place.
void contour_finish(uint32_t** frame, int32_t channel, uint8_t kind) {
    if (kind == 0) swap_frame_buffers(frame, &frame_scratch[channel]);
    else if (kind == 1) gfx_frame_add(*frame, frame_scratch[channel]);
    else gfx_frame_sub(*frame, frame_scratch[channel]);
}

bool contour_ready(uint32_t** frame, uint8_t channel, uint8_t kind) {
    return kind <= 2 && pe_usual_form_ready(frame, channel) && screen_width >= 2 && screen_height >= 3;
}

}  // namespace

void pe_countour_luma(uint32_t** frame, uint8_t channel, uint8_t level, uint8_t kind) {
    if (!contour_ready(frame, channel, kind)) return;
    const int32_t w = screen_width, h = screen_height;
    const uint32_t* src = *frame;
    uint32_t* out = frame_scratch[channel];
    std::memset(out, 0, size_t(w) * size_t(h) * 4);
    const uint32_t step = contour_level(level);
    auto sum = [](uint32_t v) { return (v & 255) + (v >> 8 & 255) + (v >> 16 & 255); };
    for (uint32_t t = step; t < 256; t += step)
        contour_pass(src, w, h, 3 * t, sum, [&](size_t i) { out[i] = src[i]; });
    contour_finish(frame, channel, kind);
}

void pe_countour_rgb(uint32_t** frame, uint8_t channel, uint8_t level, uint8_t kind) {
    if (!contour_ready(frame, channel, kind)) return;
    const int32_t w = screen_width, h = screen_height;
    const uint32_t* src = *frame;
    uint32_t* out = frame_scratch[channel];
    std::memset(out, 0, size_t(w) * size_t(h) * 4);
    const uint32_t step = contour_level(level);
    for (uint32_t t = step; t < 256; t += step)
        for (int shift = 0; shift <= 16; shift += 8) {
            const uint32_t mask = 255u << shift;
            contour_pass(src, w, h, t, [shift](uint32_t v) { return v >> shift & 255; },
                         [&](size_t i) { out[i] = (out[i] & ~mask) | (src[i] & mask); });
        }
    contour_finish(frame, channel, kind);
}
