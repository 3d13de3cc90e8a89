// The RGB split overlay: one colour channel slides left and another right in every row, the
// strips they leave mirrored from their own edge pixels.
#include <cstring>

#include "core/engine.h"
#include "core/text.h"
#include "mixer/mixer_local.h"
#include "platform/crt_rand.h"

namespace {
constexpr int32_t RANDOM_BIT = 32;
// Byte of the channel that moves left and of the one that moves right, by pair code.
constexpr int8_t split_pairs[3][2] = {{0, 2}, {0, 1}, {1, 2}};
}  // namespace

int32_t overlay_rgb_split_init(const char* text) {
    if (!text) return 0;
    return std::strcmp(text, "rnd") == 0 ? RANDOM_BIT : decimal_value(text);
}

void overlay_rgb_split(uint32_t* frame, uint32_t*, int32_t level, int32_t param) {
    int32_t c = 0;
    if (param & RANDOM_BIT) {
        if (level > 0) c = (crt_rand() % level) * 255 / 2047;
    } else {
        c = level * 255 / 2047;
    }
    const int32_t pair = param & ~RANDOM_BIT;
    if (pair < 0 || pair > 2 || !frame) return;
    const int32_t w = screen_width, h = screen_height;
    // A frame narrower than the distance moves its channels by its whole width.
    if (c > w) c = w;
    if (c <= 0 || h <= 0) return;
    const int32_t n = w - c;
    const int left = split_pairs[pair][0], right = split_pairs[pair][1];
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = reinterpret_cast<uint8_t*>(frame + size_t(y) * size_t(w));
        uint8_t* L = row + left;
        uint8_t* R = row + right;
        for (int32_t x = 0; x < n; ++x) L[4 * x] = L[4 * (x + c)];
        for (int32_t k = 0; k < c; ++k) L[4 * (n + k)] = L[4 * (w - 1 - k)];
        for (int32_t x = w - 1; x >= c; --x) R[4 * x] = R[4 * (x - c)];
        for (int32_t k = 0; k < c; ++k) R[4 * (c - 1 - k)] = R[4 * k];
    }
}
