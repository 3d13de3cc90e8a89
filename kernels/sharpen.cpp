// SHARPEN's five-point filter.
#include "kernels/sharpen.h"

#include <cstring>

#include "core/engine.h"

namespace {
// One row's inner pixels: every byte filtered in a plain loop that -O3 vectorises, then the
// fourth bytes put back (a select inside the first loop keeps it from vectorising).
void sharpen_row(uint8_t* __restrict out, const uint8_t* __restrict up, const uint8_t* __restrict mid,
                 const uint8_t* __restrict down, size_t bytes) {
    for (size_t i = 4; i < bytes - 4; ++i) {
        int v = 5 * mid[i] - mid[i - 4] - mid[i + 4] - up[i] - down[i];
        v = v < 0 ? 0 : v;
        v = v > 255 ? 255 : v;
        out[i] = static_cast<uint8_t>(v);
    }
    for (size_t i = 7; i < bytes - 4; i += 4) out[i] = mid[i];
}
}  // namespace

void pe_sharpen(uint32_t* dst, const uint32_t* src) {
    const int32_t w = screen_width, h = screen_height;
    if (!dst || !src || w < 1 || h < 1) return;
    const size_t pitch = size_t(w) * 4;
    // Too small for an inside: everything is ring.
    if (w < 3 || h < 3) {
        std::memcpy(dst, src, pitch * size_t(h));
        return;
    }
    const uint8_t* s = reinterpret_cast<const uint8_t*>(src);
    uint8_t* d = reinterpret_cast<uint8_t*>(dst);
    std::memcpy(d, s, pitch);
    for (int32_t y = 1; y < h - 1; ++y) {
        const uint8_t* mid = s + size_t(y) * pitch;
        uint8_t* out = d + size_t(y) * pitch;
        sharpen_row(out, mid - pitch, mid, mid + pitch, pitch);
        std::memcpy(out, mid, 4);
        std::memcpy(out + pitch - 4, mid + pitch - 4, 4);
    }
    std::memcpy(d + size_t(h - 1) * pitch, s + size_t(h - 1) * pitch, pitch);
}
