// Blur whose radius follows brightness: eight samples on a ring of that radius.
#include <algorithm>
#include <array>
#include <vector>

#include "core/engine.h"
#include "posteffects/kernels/kernels1.h"
#include "posteffects/kernels/luma_size_tables.h"

namespace {
// Every sample enters the ring mean as its bytes over 8: worked out once a pixel here rather
// than eight times a ring. Scratch of the calling thread, reused from call to call.
const uint32_t* eighths(const uint32_t* src, size_t n) {
    thread_local std::vector<uint32_t> e;
    if (e.size() < n) e.resize(n);
    uint32_t* out = e.data();
    for (size_t i = 0; i < n; ++i) out[i] = (src[i] >> 3) & 0x1F1F1F1Fu;
    return out;
}

// The ring's reach up and down from row y by radius, 0 where it would leave the frame, in
// elements of `step` a row; so the rows need no test a pixel.
struct RowReach {
    std::array<ptrdiff_t, 256> up, down;
    void at(int32_t y, int32_t h, int32_t size, ptrdiff_t step) {
        for (int32_t r = 0; r <= size; ++r) {
            up[size_t(r)] = y - r >= 0 ? r * step : 0;
            down[size_t(r)] = y + r < h ? r * step : 0;
        }
    }
};

// Columns [lo, hi) where every radius up to size stays inside the row both ways.
struct Inner {
    int32_t lo, hi;
    Inner(int32_t w, int32_t size) : lo(std::min(int32_t(size), w)), hi(std::max(lo, w - size)) {}
};
}  // namespace

void pe_luma_blur_luma(uint32_t** frame, int32_t channel, uint8_t dark, uint8_t size) {
    if (dark > 1 || !pe_usual_form_ready(frame, channel)) return;
    const int32_t w = screen_width, h = screen_height;
    const auto radius = pe_luma_size::by_sum(dark, size, 0);
    const uint32_t* src = *frame;
    uint32_t* dst = frame_scratch[channel];
    const uint32_t* e = eighths(src, size_t(w) * size_t(h));
    const Inner inner(w, size);
    RowReach reach;
    for (int32_t y = 0; y < h; ++y) {
        reach.at(y, h, size, w);
        const size_t row = size_t(y) * size_t(w);
        // Eighths add up in their own bytes without a carry (each below 32, eight of them).
        const auto put = [&](int32_t x, int32_t r, ptrdiff_t l, ptrdiff_t rt) {
            const uint32_t* c = e + row + size_t(x);
            const ptrdiff_t u = reach.up[size_t(r)], d = reach.down[size_t(r)];
            const uint32_t m = c[-l] + c[rt] + c[-u] + c[d] + c[-l - u] + c[rt - u] + c[-l + d] + c[rt + d];
            // The fourth byte of the result keeps what the scratch frame held.
            dst[row + size_t(x)] = (dst[row + size_t(x)] & 0xFF000000u) | (m & 0x00FFFFFFu);
        };
        const auto edge = [&](int32_t x) {
            const int32_t r = radius[size_t(pe_luma_size::sum(src[row + size_t(x)]))];
            put(x, r, x - r >= 0 ? r : 0, x + r < w ? r : 0);
        };
        for (int32_t x = 0; x < inner.lo; ++x) edge(x);
        for (int32_t x = inner.lo; x < inner.hi; ++x) {
            const int32_t r = radius[size_t(pe_luma_size::sum(src[row + size_t(x)]))];
            put(x, r, r, r);
        }
        for (int32_t x = inner.hi; x < w; ++x) edge(x);
    }
    swap_frame_buffers(frame, &frame_scratch[channel]);
}

void pe_luma_blur_rgb(uint32_t** frame, int32_t channel, uint8_t dark, uint8_t size) {
    if (dark > 1 || !pe_usual_form_ready(frame, channel)) return;
    const int32_t w = screen_width, h = screen_height;
    const auto radius = pe_luma_size::by_byte(dark, size, 0);
    const uint8_t* src = reinterpret_cast<const uint8_t*>(*frame);
    uint8_t* dst = reinterpret_cast<uint8_t*>(frame_scratch[channel]);
    const uint8_t* e = reinterpret_cast<const uint8_t*>(eighths(*frame, size_t(w) * size_t(h)));
    const Inner inner(w, size);
    RowReach reach;
    for (int32_t y = 0; y < h; ++y) {
        reach.at(y, h, size, ptrdiff_t(w) * 4);
        const size_t row = size_t(y) * size_t(w) * 4;
        const auto put = [&](size_t i, int32_t r, ptrdiff_t l, ptrdiff_t rt) {
            const uint8_t* c = e + i;
            const ptrdiff_t u = reach.up[size_t(r)], d = reach.down[size_t(r)];
            dst[i] = uint8_t(c[-l] + c[rt] + c[-u] + c[d] + c[-l - u] + c[rt - u] + c[-l + d] + c[rt + d]);
        };
        const auto edge = [&](int32_t x) {
            for (size_t k = 0; k < 3; ++k) {
                const size_t i = row + size_t(x) * 4 + k;
                const int32_t r = radius[src[i]];
                put(i, r, x - r >= 0 ? r * 4 : 0, x + r < w ? r * 4 : 0);
            }
        };
        for (int32_t x = 0; x < inner.lo; ++x) edge(x);
        for (int32_t x = inner.lo; x < inner.hi; ++x)
            for (size_t k = 0; k < 3; ++k) {
                const size_t i = row + size_t(x) * 4 + k;
                const int32_t r = radius[src[i]];
                put(i, r, r * 4, r * 4);
            }
        for (int32_t x = inner.hi; x < w; ++x) edge(x);
    }
    swap_frame_buffers(frame, &frame_scratch[channel]);
}
