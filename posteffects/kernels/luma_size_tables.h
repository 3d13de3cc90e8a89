// Per-call tables of a size that follows brightness: by B + G + R (over 767) or by one byte
// (over 255), growing toward the dark end (dark 0) or the bright end (dark 1).
#pragma once
#include <array>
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
}  // namespace pe_luma_size
