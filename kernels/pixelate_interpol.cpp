// Pixel interpolation: blocks filled flat where they spread little, cut where they spread more.
#include <algorithm>

#include "core/engine.h"
#include "kernels/kernels1.h"

namespace {
// The sum and the least and greatest byte of a w x h block, a pixel's four bytes apart.
struct Spread {
    int32_t sum = 0, lo = 255, hi = 0;
    Spread(const uint8_t* origin, int32_t w, int32_t h, size_t pitch) {
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* row = origin + size_t(y) * pitch;
            for (int32_t x = 0; x < w; ++x) {
                const int32_t v = row[size_t(x) * 4];
                sum += v, lo = std::min(lo, v), hi = std::max(hi, v);
            }
        }
    }
    // A two-pixel-wide block has its own limit; a narrower one is never cut.
    bool flat(int32_t w, uint8_t threshold) const {
        return w == 2 ? hi - lo <= 64 : hi - lo <= threshold || w < 2;
    }
};

void fill(uint8_t* origin, int32_t w, int32_t h, size_t pitch, uint8_t value) {
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) origin[size_t(y) * pitch + size_t(x) * 4] = value;
}

// f at the origin of each quadrant of a block whose quadrants are qw x qh.
template <typename F>
[[gnu::always_inline]] inline void quadrants(uint8_t* origin, int32_t qw, int32_t qh, size_t pitch, F f) {
    f(origin);
    f(origin + size_t(qw) * 4);
    f(origin + size_t(qh) * pitch);
    f(origin + size_t(qh) * pitch + size_t(qw) * 4);
}

// One block function over each colour plane of the frame's sixteen blocks.
void each_block(uint8_t* pixels, int32_t level, void (*block)(uint8_t*, int32_t, int32_t, uint8_t)) {
    const int32_t w = screen_width, h = screen_height, bw = w / 4, bh = h / 4;
    if (!pixels || bw < 1 || bh < 1) return;
    const uint8_t threshold = uint8_t(level & 255);
    for (int32_t by = 0; by < 4; ++by)
        for (int32_t bx = 0; bx < 4; ++bx)
            for (size_t plane = 0; plane < 3; ++plane)
                block(pixels + (size_t(by * bh) * size_t(w) + size_t(bx * bw)) * 4 + plane, bw, bh,
                      threshold);
}
}  // namespace

void pe_block_stats(uint8_t* origin, int32_t w, int32_t h, uint8_t threshold) {
    if (!origin || w < 1 || h < 1) return;  // a quadrant without pixels
    const size_t pitch = size_t(screen_width) * 4;
    const Spread s(origin, w, h, pitch);
    if (s.flat(w, threshold)) {
        fill(origin, w, h, pitch, uint8_t(s.sum / (w * h)));
        return;
    }
    if (w == 2) return;  // never cut further
    const int32_t qw = w / 2, qh = h / 2;
    quadrants(origin, qw, qh, pitch, [&](uint8_t* q) { pe_block_stats(q, qw, qh, threshold); });
}

namespace {
// A block two pixels wide, as pe_block_stats takes it, where the calls are most.
[[gnu::always_inline]] inline void cut_pair(uint8_t* origin, int32_t h, size_t pitch) {
    int32_t sum = 0, lo = 255, hi = 0;
    for (int32_t y = 0; y < h; ++y) {
        const int32_t a = origin[size_t(y) * pitch], b = origin[size_t(y) * pitch + 4];
        sum += a + b, lo = std::min(lo, std::min(a, b)), hi = std::max(hi, std::max(a, b));
    }
    if (hi - lo > 64) return;
    const uint8_t mean = uint8_t(sum / (2 * h));
    for (int32_t y = 0; y < h; ++y) origin[size_t(y) * pitch] = origin[size_t(y) * pitch + 4] = mean;
}

// pe_block_stats without the calls that change nothing (a single pixel filled with its own
// mean, quadrants without pixels) and with the two-pixel-wide quadrants inline.
void cut(uint8_t* origin, int32_t w, int32_t h, uint8_t threshold) {
    const size_t pitch = size_t(screen_width) * 4;
    const Spread s(origin, w, h, pitch);
    if (s.flat(w, threshold)) {
        if (w * h != 1) fill(origin, w, h, pitch, uint8_t(s.sum / (w * h)));
        return;
    }
    if (w == 2) return;
    const int32_t qw = w / 2, qh = h / 2;
    if (qw * qh <= 1) return;
    if (qw == 2)
        quadrants(origin, qw, qh, pitch, [&](uint8_t* q) { cut_pair(q, qh, pitch); });
    else
        quadrants(origin, qw, qh, pitch, [&](uint8_t* q) { cut(q, qw, qh, threshold); });
}
}  // namespace

void pe_pixelate_interpol(uint8_t* pixels, int32_t level) {
    each_block(pixels, level, cut);
}

// Through pe_block_stats, call by call; the form above matches it.
void pe_pixelate_interpol_plain(uint8_t* pixels, int32_t level) {
    each_block(pixels, level, pe_block_stats);
}

void frame_interpolate_2x() {
    uint8_t* f = reinterpret_cast<uint8_t*>(frame_current);
    const int32_t w = screen_width, h2 = screen_height / 2, w2 = screen_width / 2;
    if (!f || h2 < 1) return;
    const size_t pitch = size_t(w) * 4;
    for (int32_t y = 0; y < 2 * h2; y += 2) {
        uint8_t* row = f + size_t(y) * pitch;
        for (int32_t k = 0; k + 1 < w2; ++k)
            for (size_t b = 0; b < 3; ++b) {
                const size_t at = size_t(2 * k + 1) * 4 + b;
                row[at] = uint8_t((row[at - 4] >> 1) + (row[at + 4] >> 1));
            }
    }
    for (int32_t y = 1; y + 2 < 2 * h2; y += 2) {
        uint8_t* row = f + size_t(y) * pitch;
        for (size_t i = 0; i < pitch; ++i)
            if ((i & 3) != 3) row[i] = uint8_t((row[i - pitch] >> 1) + (row[i + pitch] >> 1));
    }
}
