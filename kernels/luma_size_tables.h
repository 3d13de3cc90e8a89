// Per-call tables of a size that follows brightness: by B + G + R (over 767) or by one byte
// (over 255), growing toward the dark end (dark 0) or the bright end (dark 1); and the
// eight-sample ring mean that the brightness and edge blurs share.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace pe_luma_size {
inline int32_t sum(uint32_t p) { return int32_t(p & 255) + int32_t((p >> 8) & 255) + int32_t((p >> 16) & 255); }
inline std::array<int32_t, 768> by_sum(uint8_t dark, int32_t size, int32_t plus) {
    std::array<int32_t, 768> t{};
    for (int32_t s = 0; s < 768; ++s) t[size_t(s)] = size * (dark ? s : 767 - s) / 767 + plus;
    return t;
}
inline std::array<int32_t, 256> by_byte(uint8_t dark, int32_t size, int32_t plus) {
    std::array<int32_t, 256> t{};
    for (int32_t v = 0; v < 256; ++v) t[size_t(v)] = size * (dark ? v : 255 - v) / 255 + plus;
    return t;
}
// Byte k (0..2) of the mean of the eight samples at radius r about pixel (x, y) of a w x h
// frame (each sample divided by 8 first); a distance that would leave the frame is 0 on that axis.
inline uint8_t ring_mean(const uint8_t* src, int32_t w, int32_t h, int32_t x, int32_t y, int32_t r, size_t k) {
    const ptrdiff_t row = ptrdiff_t(w) * 4;
    const ptrdiff_t left = x - r >= 0 ? r * 4 : 0, right = x + r < w ? r * 4 : 0;
    const ptrdiff_t up = y - r >= 0 ? r * row : 0, down = y + r < h ? r * row : 0;
    const uint8_t* c = src + (ptrdiff_t(y) * row + ptrdiff_t(x) * 4 + ptrdiff_t(k));
    return uint8_t((c[-left] >> 3) + (c[right] >> 3) + (c[-up] >> 3) + (c[down] >> 3) + (c[-left - up] >> 3) +
                   (c[right - up] >> 3) + (c[-left + down] >> 3) + (c[right + down] >> 3));
}
// ring_mean of bytes 0..2 at once, in bytes 0..2 of the result (byte 3 is the fourth bytes'
// ring mean): each sample's bytes shifted right by 3 stay below 32, so eight of them add up
// in their own bytes without a carry into the next.
inline uint32_t ring_mean_pixel(const uint32_t* src, int32_t w, int32_t h, int32_t x, int32_t y, int32_t r) {
    const ptrdiff_t left = x - r >= 0 ? r : 0, right = x + r < w ? r : 0;
    const ptrdiff_t up = y - r >= 0 ? r * ptrdiff_t(w) : 0, down = y + r < h ? r * ptrdiff_t(w) : 0;
    const uint32_t* c = src + (ptrdiff_t(y) * w + x);
    const auto eighth = [](uint32_t p) { return (p >> 3) & 0x1F1F1F1Fu; };
    return eighth(c[-left]) + eighth(c[right]) + eighth(c[-up]) + eighth(c[down]) + eighth(c[-left - up]) +
           eighth(c[right - up]) + eighth(c[-left + down]) + eighth(c[right + down]);
}
}  // namespace pe_luma_size
