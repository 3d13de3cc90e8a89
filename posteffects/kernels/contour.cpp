// Contour: iso-lines of brightness steps marked where a pixel's neighbours straddle a step.
#include <algorithm>
#include <cstring>

#include "core/engine.h"
#include "gfx/pixel_ops.h"
#include "posteffects/kernels/kernels.h"
#include "posteffects/kernels/streaming.h"

namespace {

uint8_t contour_level(uint8_t level) { return level < 16 ? 16 : level; }

// Pixels w + 1 .. w * (h - 1) - 2 in memory order; neighbours i - 1, i + 1, i - w, i + w. A
// pixel lies on the contour of some step when a threshold T of the steps has
// min <= T < max over its four neighbours' values: when the first threshold at or above the
// smallest value (next[min], past every value when there is none) is below the largest.
template <typename Value, typename Mark>
void contour_pass(const uint32_t* src, int32_t w, int32_t h, const uint16_t* next, Value value, Mark mark) {
    const size_t first = size_t(w) + 1, last = size_t(w) * size_t(h - 1) - 2;
    for (size_t i = first; i <= last; ++i) {
        const uint32_t a = value(src[i - 1]), b = value(src[i + 1]), c = value(src[i - size_t(w)]),
                       d = value(src[i + size_t(w)]);
        const uint32_t lo = std::min(std::min(a, b), std::min(c, d)), hi = std::max(std::max(a, b), std::max(c, d));
        if (next[lo] < hi) mark(i);
    }
}

// next[v]: the smallest threshold scale * t (t = L, 2L, ... below 256) at or above v, or
// 0xFFFF when none is.
void contour_thresholds(uint16_t* next, int32_t values, uint32_t step, uint32_t scale) {
    uint32_t t = step;
    for (int32_t v = 0; v < values; ++v) {
        while (t < 256 && scale * t < uint32_t(v)) t += step;
        next[v] = t < 256 ? uint16_t(scale * t) : uint16_t(0xFFFF);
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
    uint16_t next[766];
    contour_thresholds(next, 766, contour_level(level), 3);
    auto sum = [](uint32_t v) { return (v & 255) + (v >> 8 & 255) + (v >> 16 & 255); };
    contour_pass(src, w, h, next, sum, [&](size_t i) { out[i] = src[i]; });
    contour_finish(frame, channel, kind);
}

void pe_countour_rgb(uint32_t** frame, uint8_t channel, uint8_t level, uint8_t kind) {
    if (!contour_ready(frame, channel, kind)) return;
    const int32_t w = screen_width, h = screen_height;
    const uint32_t* src = *frame;
    uint32_t* out = frame_scratch[channel];
    std::memset(out, 0, size_t(w) * size_t(h) * 4);
    uint16_t next[256];
    contour_thresholds(next, 256, contour_level(level), 1);
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t mask = 255u << shift;
        contour_pass(src, w, h, next, [shift](uint32_t v) { return v >> shift & 255; },
                     [&](size_t i) { out[i] |= src[i] & mask; });
    }
    contour_finish(frame, channel, kind);
}
