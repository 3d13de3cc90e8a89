// The keying operations on whole frames: the brightness cut and its outline, and the luma
// shade through a key ramp block. No state: any thread, on its own channel's frames.
#include "gfx/tables.h"
#include "mixer/transitions_local.h"

namespace {
inline int brightness(uint32_t p) { return int(p & 255) + int((p >> 8) & 255) + int((p >> 16) & 255); }

template <class Test>
void outline_inner(uint32_t* dst, const uint32_t* src, uint32_t colour, Test test) {
    uint8_t* mask = fader_mask();
    const size_t n = frame_pixels();
    for (size_t i = 0; i < n; ++i) mask[i] = test(src[i]);
    outline_by_mask(dst, mask, [colour](uint32_t d, uint8_t bits) { return bits ? colour : d; });
}

template <class Test>
void key_pixels(uint32_t* dst, const uint32_t* src, Test test) {
    const size_t n = frame_pixels();
    for (size_t i = 0; i < n; ++i) dst[i] = test(src[i]) ? src[i] : dst[i];
}
}  // namespace

void frame_key_bright(uint32_t* dst, const uint32_t* src, int32_t t) {
    if (!dst || !src) return;
    const int threshold = 765 - 3 * t;
    key_pixels(dst, src, [threshold](uint32_t p) { return brightness(p) > threshold; });
}

void frame_outline_bright(uint32_t* dst, const uint32_t* src, int32_t t, uint32_t colour) {
    if (!dst || !src) return;
    const int threshold = 765 - 3 * t;
    outline_inner(dst, src, colour, [threshold](uint32_t p) { return brightness(p) > threshold; });
}

void frame_key_dark(uint32_t* dst, const uint32_t* src, int32_t t) {
    if (!dst || !src) return;
    const int threshold = 765 - 3 * t;
    key_pixels(dst, src, [threshold](uint32_t p) { return brightness(p) < threshold; });
}

void frame_outline_dark(uint32_t* dst, const uint32_t* src, int32_t t, uint32_t colour) {
    if (!dst || !src) return;
    const int threshold = 765 - 3 * t;
    outline_inner(dst, src, colour, [threshold](uint32_t p) { return brightness(p) < threshold; });
}

void frame_lumashade(int32_t block, uint32_t* dst, const uint32_t* src, int32_t level) {
    if (!dst || !src || !blend_table || block < 0 || block >= KEY_RAMP_BLOCKS) return;
    const uint32_t* rows = key_ramps[block].rows;
    const int base = 6 * (level < 0 ? 0 : level > 255 ? 255 : level);
    const uint8_t* table = blend_table;
    const size_t n = frame_pixels();
    uint8_t* d = reinterpret_cast<uint8_t*>(dst);
    const uint8_t* s = reinterpret_cast<const uint8_t*>(src);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* q = s + 4 * i;
        // Row k of the key darkens by row 127 - k at the byte itself.
        const uint8_t* shade = table + (127 * 256 - rows[base + q[0] + q[1] + q[2]]);
        uint8_t* p = d + 4 * i;
        for (int c = 0; c < 3; ++c) p[c] = shade[p[c]];
    }
}
