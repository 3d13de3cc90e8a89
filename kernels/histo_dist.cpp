// Histogram distortion: rows of each colour plane rotated by offsets that follow the histogram.
#include <cstring>
#include <vector>

#include "core/engine.h"
#include "kernels/kernels.h"
#include "kernels/streaming.h"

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

namespace {
// Four histograms counted side by side and added up, so that runs of equal bytes do not wait
// on one another's increments.
void count_bytes(const uint8_t* src, size_t n, PeHistogram& histogram) {
    uint32_t part[4][3][256] = {};
    size_t i = 0;
    for (; i + 4 <= n; i += 4)
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 3; ++c) ++part[k][c][src[(i + size_t(k)) * 4 + size_t(c)]];
    for (; i < n; ++i)
        for (int c = 0; c < 3; ++c) ++part[0][c][src[i * 4 + size_t(c)]];
    for (int c = 0; c < 3; ++c)
        for (int b = 0; b < 256; ++b) histogram.bins[c][b] = part[0][c][b] + part[1][c][b] + part[2][c][b] + part[3][c][b];
}

// Row j of the result from three rotations of the same source row: pixel k takes blue from
// pixel (k + s[0]) mod w, green from (k + s[1]) mod w and red from (k + s[2]) mod w, the
// fourth byte kept. Between the places where one of them wraps the three run straight on,
// so each stretch is one plain loop of whole-pixel loads.
void row_rotated3(const uint32_t* src, uint32_t* dst, int32_t w, const int32_t s[3]) {
    int32_t k = 0;
    while (k < w) {
        int32_t end = w;
        for (int c = 0; c < 3; ++c)
            if (k < w - s[c] && w - s[c] < end) end = w - s[c];
        const uint32_t* b = src + (k + s[0] < w ? k + s[0] : k + s[0] - w);
        const uint32_t* g = src + (k + s[1] < w ? k + s[1] : k + s[1] - w);
        const uint32_t* r = src + (k + s[2] < w ? k + s[2] : k + s[2] - w);
        uint32_t* d = dst + k;
        const int32_t count = end - k;
        for (int32_t x = 0; x < count; ++x)
            d[x] = (d[x] & 0xFF000000u) | (r[x] & 0x00FF0000u) | (g[x] & 0x0000FF00u) | (b[x] & 0x000000FFu);
        k = end;
    }
}
}  // namespace

void pe_histo_dist(uint32_t** frame, int32_t channel, int32_t level, PeHistogram& histogram) {
    if (level <= 0 || !pe_usual_form_ready(frame, channel) || screen_height < 2) return;
    const int32_t w = screen_width, h = screen_height;
    const size_t n = size_t(w) * size_t(h);
    const uint8_t* src = reinterpret_cast<const uint8_t*>(*frame);
    count_bytes(src, n, histogram);
    // Each colour's bins scaled so that its fullest bin holds the level.
    for (auto& bins : histogram.bins) {
        uint32_t most = 0;
        for (uint32_t b : bins) most = b > most ? b : most;
        for (uint32_t& b : bins) b = most ? uint32_t(uint64_t(b) * uint32_t(level) / most) : 0;
    }
    // The running offset goes down every row of blue, then green, then red; with all of them
    // known, each row of the result is written once.
    thread_local std::vector<int32_t> offsets;
    offsets.resize(3 * size_t(h));
    int32_t e = 0;
    for (int c = 0; c < 3; ++c)
        for (int32_t j = 0; j < h; ++j) {
            e = (e + int32_t(histogram.bins[c][j * 255 / (h - 1)])) / 2;
            offsets[size_t(c) * size_t(h) + size_t(j)] = e;
        }
    for (int32_t j = 0; j < h; ++j) {
        int32_t s[3];
        for (int c = 0; c < 3; ++c) {
            const int64_t m = int64_t(offsets[size_t(c) * size_t(h) + size_t(j)]) % w;  // any offset, as row_copy_rotated_mod
            s[c] = int32_t(m < 0 ? m + w : m);
        }
        row_rotated3(*frame + size_t(j) * size_t(w), frame_scratch[channel] + size_t(j) * size_t(w), w, s);
    }
    swap_frame_buffers(frame, &frame_scratch[channel]);
}
