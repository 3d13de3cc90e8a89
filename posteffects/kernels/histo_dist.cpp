// Histogram distortion: rows of each colour plane rotated by offsets that follow the histogram.
#include <cstring>

#include "core/engine.h"
#include "posteffects/kernels/kernels.h"
#include "posteffects/kernels/streaming.h"

void row_copy_rotated_mod(const uint8_t* src, uint8_t* dst, int32_t n) {
    const int32_t w = screen_width;
    if (w <= 0) return;
    // Wider than 32 bits while n is brought into 0..w-1, so any n is safe.
    int64_t m = int64_t(n) % w;
    if (m < 0) m += w;
    const int32_t s = int32_t(m);
    for (int32_t k = 0; k < w - s; ++k) dst[size_t(k) * 4] = src[size_t(k + s) * 4];
    for (int32_t k = w - s; k < w; ++k) dst[size_t(k) * 4] = src[size_t(k + s - w) * 4];
}

void pe_histo_dist(uint32_t** frame, int32_t channel, int32_t level, PeHistogram& histogram) {
    if (level <= 0 || !pe_usual_form_ready(frame, channel) || screen_height < 2) return;
    const int32_t w = screen_width, h = screen_height;
    const size_t n = size_t(w) * size_t(h);
    const uint8_t* src = reinterpret_cast<const uint8_t*>(*frame);
    uint8_t* dst = reinterpret_cast<uint8_t*>(frame_scratch[channel]);
    std::memset(histogram.bins, 0, sizeof histogram.bins);
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) ++histogram.bins[c][src[i * 4 + size_t(c)]];
    // Each colour's bins scaled so that its fullest bin holds the level.
    for (auto& bins : histogram.bins) {
        uint32_t most = 0;
        for (uint32_t b : bins) most = b > most ? b : most;
        for (uint32_t& b : bins) b = most ? uint32_t(uint64_t(b) * uint32_t(level) / most) : 0;
    }
    const size_t pitch = size_t(w) * 4;
    int32_t e = 0;
    for (int c = 0; c < 3; ++c)
        for (int32_t j = 0; j < h; ++j) {
            e = (e + int32_t(histogram.bins[c][j * 255 / (h - 1)])) / 2;
            row_copy_rotated_mod(src + size_t(j) * pitch + size_t(c), dst + size_t(j) * pitch + size_t(c), e);
        }
    swap_frame_buffers(frame, &frame_scratch[channel]);
}
