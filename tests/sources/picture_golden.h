// A frame's fingerprint for the golden-frame checks of the picture sources: FNV-1a over its
// pixels' blue, green and red bytes (the fourth byte is the blitters' own business).
#pragma once
#include <cstdint>
#include <vector>

inline uint64_t frame_print(const uint32_t* frame, size_t count) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) h = (h ^ ((frame[i] >> (8 * k)) & 255)) * 1099511628211ull;
    return h;
}
inline uint64_t frame_print(const std::vector<uint32_t>& frame) { return frame_print(frame.data(), frame.size()); }
