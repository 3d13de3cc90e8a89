// Modulo: colour bytes folded into bands by remainders of two ramps.
#include "core/engine.h"
#include "kernels/streaming.h"
#include "core/wide_clones.h"

#include <vector>

namespace {

void ramp_tent(uint8_t* ramp, int32_t n) {
    const int32_t m = n / 2;
    for (int32_t k = 0; k < m; ++k) ramp[k] = ramp[n - 1 - k] = uint8_t(255 * k / (m - 1));
    if (n & 1) ramp[m] = 255;  // the odd tent's peak
}

void ramp_falling(uint8_t* ramp, int32_t n) {
    for (int32_t k = 0; k < n; ++k) ramp[k] = uint8_t(255 * (n - 1 - k) / (n - 1));
}

// a mod d for a below 511 and a byte d, 0 for d = 0, in float lanes that vectorise: the
// quotient of such small integers, correctly rounded, truncates to the exact one (a fraction
// lies at least 1/255 from the next integer), and the rest is exact in float.
inline uint32_t remainder(float a, uint32_t d) {
    const uint32_t keep = 0u - uint32_t(d != 0);  // all ones, or none for d = 0
    const float df = static_cast<float>(static_cast<int32_t>(d | (~keep & 1)));
    const float q = static_cast<float>(static_cast<int32_t>(a / df));
    return static_cast<uint32_t>(static_cast<int32_t>(a - q * df)) & keep;
}

}  // namespace

PE_WIDE_CLONES void pe_modulo(uint32_t* pixels, int32_t mode) {
    const int32_t w = screen_width, h = screen_height;
    if (!pixels || mode < 0 || mode > 2 || w < 4 || h < 4) return;
    // Sized from the frame (one allocation per call): no size limit.
    std::vector<uint8_t> ramps(size_t(w) + size_t(h));
    uint8_t* col = ramps.data();
    uint8_t* row = col + w;
    if (mode == 0) ramp_tent(col, w); else ramp_falling(col, w);
    if (mode == 2) ramp_falling(row, h); else ramp_tent(row, h);
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* p = pixels + size_t(y) * size_t(w);
        const float r = row[y];
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t v = p[x];
            const float c = col[x];
            p[x] = (v & 0xFF000000u) | remainder(r + c, v >> 16 & 255) << 16 | remainder(c, v >> 8 & 255) << 8 |
                   remainder(r, v & 255);
        }
    }
}
