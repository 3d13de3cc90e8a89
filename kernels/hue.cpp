// Hue: the colours cycled into one another and blended through the blend table.
#include <algorithm>

#include "core/engine.h"
#include "gfx/tables.h"
#include "kernels/streaming.h"

void pe_hue(uint32_t* pixels, int32_t level, int32_t count) {
    if (level < 0 || level > 383 || !pixels || !blend_table) return;
    // The frame is screen-sized: a larger count is held to it.
    const size_t frame = size_t(screen_width) * size_t(screen_height);
    const size_t n = count == -1 ? frame : count > 0 ? std::min(size_t(count), frame) : 0;
    const int32_t s = level / 128, l = level - 128 * s;
    const uint8_t* ta = blend_row(127 - l);
    const uint8_t* tb = blend_row(l);
    // Byte shifts of red, green and blue; the colour s places after red is cyc[s], and so on.
    constexpr int32_t shift[3] = {16, 8, 0};
    const int32_t a_r = shift[s % 3], b_r = shift[(s + 1) % 3];
    const int32_t a_g = shift[(s + 1) % 3], b_g = shift[(s + 2) % 3];
    const int32_t a_b = shift[(s + 2) % 3], b_b = shift[(s + 3) % 3];
    for (size_t i = 0; i < n; ++i) {
        const uint32_t v = pixels[i];
        const uint32_t r = uint8_t(ta[v >> a_r & 255] + tb[v >> b_r & 255]);
        const uint32_t g = uint8_t(ta[v >> a_g & 255] + tb[v >> b_g & 255]);
        const uint32_t b = uint8_t(ta[v >> a_b & 255] + tb[v >> b_b & 255]);
        pixels[i] = (v & 0xFF000000u) | r << 16 | g << 8 | b;
    }
}
