// The keying operations on whole frames or bands of their rows: the brightness cut and its
// outline, and the luma shade through a key ramp block. No state: any thread, on its own
// channel's frames.
#include <algorithm>

#include "gfx/tables.h"
#include "mixer/transitions_local.h"

namespace {
inline int brightness(uint32_t p) { return int(p & 255) + int((p >> 8) & 255) + int((p >> 16) & 255); }

// The pixels of rows [first, end) (held to the screen) as [begin, stop) of the frame's.
struct RowSpan {
    size_t begin = 0, stop = 0;
    RowSpan(int32_t first, int32_t end) {
        const int32_t w = screen_width, h = screen_height;
        if (w < 1 || h < 1) return;
        first = std::clamp(first, 0, h), end = std::clamp(end, first, h);
        begin = size_t(first) * size_t(w), stop = size_t(end) * size_t(w);
    }
};

// The mask is made for the rows either side of the band too, which its outline reads.
template <class Test>
void outline_inner(uint32_t* dst, const uint32_t* src, uint32_t colour, Test test, int32_t first, int32_t end) {
    uint8_t* mask = fader_mask();
    const RowSpan read(first - 1, end + 1);
    for (size_t i = read.begin; i < read.stop; ++i) mask[i] = test(src[i]);
    outline_by_mask_rows(dst, mask, [colour](uint32_t d, uint8_t bits) { return bits ? colour : d; }, first, end);
}

template <class Test>
void key_pixels(uint32_t* dst, const uint32_t* src, Test test, int32_t first, int32_t end) {
    const RowSpan rows(first, end);
    for (size_t i = rows.begin; i < rows.stop; ++i) dst[i] = test(src[i]) ? src[i] : dst[i];
}

inline auto brighter_than(int32_t t) {
    return [threshold = 765 - 3 * t](uint32_t p) { return brightness(p) > threshold; };
}
}  // namespace

void frame_key_bright(uint32_t* dst, const uint32_t* src, int32_t t) { frame_key_bright_rows(dst, src, t, 0, screen_height); }

void frame_key_bright_rows(uint32_t* dst, const uint32_t* src, int32_t t, int32_t first, int32_t end) {
    if (!dst || !src) return;
    key_pixels(dst, src, brighter_than(t), first, end);
}

void frame_outline_bright(uint32_t* dst, const uint32_t* src, int32_t t, uint32_t colour) {
    frame_outline_bright_rows(dst, src, t, colour, 0, screen_height);
}

void frame_outline_bright_rows(uint32_t* dst, const uint32_t* src, int32_t t, uint32_t colour, int32_t first, int32_t end) {
    if (!dst || !src) return;
    outline_inner(dst, src, colour, brighter_than(t), first, end);
}

void frame_key_dark(uint32_t* dst, const uint32_t* src, int32_t t) {
    if (!dst || !src) return;
    const int threshold = 765 - 3 * t;
    key_pixels(dst, src, [threshold](uint32_t p) { return brightness(p) < threshold; }, 0, screen_height);
}

void frame_outline_dark(uint32_t* dst, const uint32_t* src, int32_t t, uint32_t colour) {
    if (!dst || !src) return;
    const int threshold = 765 - 3 * t;
    outline_inner(dst, src, colour, [threshold](uint32_t p) { return brightness(p) < threshold; }, 0, screen_height);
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
