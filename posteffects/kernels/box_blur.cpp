// Box blurs by running sums along rows and columns, and the mirror fills of the border they
// leave.
#include <cstring>
#include <vector>

#include "core/engine.h"
#include "posteffects/kernels/kernels.h"

namespace {
// floor(sum / n) for sums up to 255 n and n 1..255, without a division per pixel: the
// rounded-up reciprocal over 2^24 errs by less than sum / 2^24 <= 0.00388, below the 1 / n
// <= 1 - frac(sum / n) that would change the floor, and sum * inv stays below 2^32 (every
// pair checked).
struct Divider {
    uint32_t inv;
    explicit Divider(uint32_t n) : inv(((1u << 24) + n - 1) / n) {}
    uint32_t operator()(uint32_t sum) const { return (sum * inv) >> 24; }
};

void rows_pass(const uint8_t* src, uint8_t* dst, int32_t w, int32_t h, int32_t n) {
    const Divider div(static_cast<uint32_t>(n));
    const int32_t k = n / 2;
    const size_t pitch = size_t(w) * 4;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* s = src + size_t(y) * pitch;
        uint8_t* d = dst + size_t(y) * pitch + size_t(k) * 4;
        uint32_t b = 0, g = 0, r = 0;
        for (int32_t i = 0; i < n; ++i) b += s[4 * i], g += s[4 * i + 1], r += s[4 * i + 2];
        for (int32_t j = 0; j < w - n; ++j) {
            d[4 * j] = static_cast<uint8_t>(div(b));
            d[4 * j + 1] = static_cast<uint8_t>(div(g));
            d[4 * j + 2] = static_cast<uint8_t>(div(r));
            const uint8_t* in = s + 4 * size_t(j + n);
            const uint8_t* out = s + 4 * size_t(j);
            b += in[0] - out[0], g += in[1] - out[1], r += in[2] - out[2];
        }
    }
}

// Sums of every column kept side by side, moved down one row at a time, so the inner loops
// run along rows.
void columns_pass(const uint8_t* src, uint8_t* dst, int32_t w, int32_t h, int32_t n) {
    const Divider div(static_cast<uint32_t>(n));
    const int32_t k = n / 2;
    const size_t pitch = size_t(w) * 4;
    std::vector<uint32_t> sums(size_t(w) * 4, 0);
    uint32_t* sum = sums.data();
    for (int32_t y = 0; y < n; ++y) {
        const uint8_t* s = src + size_t(y) * pitch;
        for (size_t i = 0; i < pitch; ++i) sum[i] += s[i];
    }
    for (int32_t j = 0; j < h - n; ++j) {
        // Whole pixels, the fourth byte written back as it was: the loop vectorises.
        uint32_t* d = reinterpret_cast<uint32_t*>(dst + size_t(j + k) * pitch);
        for (int32_t x = 0; x < w; ++x)
            d[x] =
                (d[x] & 0xFF000000u) | div(sum[4 * x]) | div(sum[4 * x + 1]) << 8 | div(sum[4 * x + 2]) << 16;
        const uint8_t* in = src + size_t(j + n) * pitch;
        const uint8_t* out = src + size_t(j) * pitch;
        for (size_t i = 0; i < pitch; ++i) sum[i] += uint32_t{in[i]} - out[i];
    }
}

int32_t window(int32_t size, int32_t limit) {
    const int32_t n = size & 255;
    return n < limit ? n : limit;
}

bool ready(uint32_t** frame, int32_t channel) {
    return frame && *frame && channel >= 0 && channel < FRAME_SCRATCH_COUNT && frame_scratch[channel] &&
           screen_width > 0 && screen_height > 0;
}
}  // namespace

void blur_box_hor(uint32_t** frame, int32_t size, int32_t channel) {
    if (!ready(frame, channel)) return;
    const int32_t n = window(size, screen_width - 2);
    if (n < 1) return;
    rows_pass(reinterpret_cast<const uint8_t*>(*frame), reinterpret_cast<uint8_t*>(frame_scratch[channel]),
              screen_width, screen_height, n);
    swap_frame_buffers(frame, &frame_scratch[channel]);
    pe_median_fill_cols(*frame, n);
}

void blur_box_ver(uint32_t** frame, int32_t size, int32_t channel) {
    if (!ready(frame, channel)) return;
    const int32_t n = window(size, screen_height - 1);
    if (n < 1) return;
    columns_pass(reinterpret_cast<const uint8_t*>(*frame), reinterpret_cast<uint8_t*>(frame_scratch[channel]),
                 screen_width, screen_height, n);
    swap_frame_buffers(frame, &frame_scratch[channel]);
    pe_median_fill_rows(*frame, n);
}

void blur_box_hv(uint32_t** frame, int32_t size, int32_t channel) {
    blur_box_hor(frame, size, channel);
    blur_box_ver(frame, size, channel);
}

void pe_median_fill_cols(uint32_t* pixels, int32_t n) {
    const int32_t w = screen_width, h = screen_height;
    if (!pixels || n < 0 || w <= 0 || h <= 0) return;
    const int32_t k = n / 2;
    if (w - 2 * k - 2 < 0) return;
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* p = pixels + size_t(y) * size_t(w);
        for (int32_t m = 0; m < k; ++m) p[k - 1 - m] = p[k + m];
        for (int32_t m = 0; m <= k; ++m) p[w - k - 1 + m] = p[w - k - 2 - m];
    }
}

void pe_median_fill_rows(uint32_t* pixels, int32_t n) {
    const int32_t w = screen_width, h = screen_height;
    if (!pixels || n < 0 || w <= 0 || h <= 0) return;
    const int32_t k = n / 2;
    if (h - 1 - n < 0) return;
    const size_t pitch = size_t(w) * 4;
    auto row = [&](int32_t y) { return reinterpret_cast<uint8_t*>(pixels) + size_t(y) * pitch; };
    for (int32_t y = 0; y < k; ++y) std::memmove(row(y), row(n - 1 - y), pitch);
    for (int32_t j = 0; j <= k; ++j) std::memmove(row(h - 1 - j), row(h - 1 - n + j), pitch);
}
