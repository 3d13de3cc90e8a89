// The colour group's rows driven one at a time.
#include "tests/posteffects/effects_colour_fixture.h"

#include <algorithm>

#include "core/engine.h"
#include "posteffects/module.h"
#include "tests/posteffects/pe_fixture.h"

// Runs single rows of the effect table on pictures of the current screen size and reduces the
// results to a checksum. A test starts the module, switches a row on in the channel's set, and
// passes a picture to colour_apply, which works on that same set. The screen size must not change
// between making a frame and using it, because the other functions work out their offsets from it
// anew.
std::vector<uint32_t> colour_frame(uint32_t fill) {
    return std::vector<uint32_t>(size_t(screen_width) * size_t(screen_height + 1), fill);
}

std::vector<uint32_t> colour_test_picture() {
    std::vector<uint32_t> f = colour_frame();
    const int32_t w = screen_width, h = screen_height;
    // The hash is seeded once and carried from pixel to pixel, so the picture depends only on the
    // screen size.
    uint32_t hash = 2166136261u;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            hash = (hash ^ uint32_t(x * 31 + y)) * 16777619u;
            const int32_t dx = x - w / 2, dy = y - h / 2;
            const uint32_t ring = uint32_t((dx * dx + dy * dy) / 97) & 255;
            // Near the right edge the added speckle can pass 255 and wrap to a dark value, which
            // gives hard edges inside the gradient.
            const uint32_t b = (uint32_t(x) * 255 / uint32_t(w) + (hash & 15)) & 255;
            const uint32_t g = (uint32_t(y) * 255 / uint32_t(h) ^ (ring & 0xf0)) & 255;
            const uint32_t r = ring;
            f[size_t(y) * size_t(w) + size_t(x)] = (hash >> 24) << 24 | r << 16 | g << 8 | b;
        }
    return f;
}

void colour_apply(int row, int channel, std::vector<uint32_t>& frame) {
    uint32_t* p = frame.data();
    ModuleCall call;
    call.slot = uint8_t(channel);
    // The row gets the channel's live set, not a copy, so counters it advances there are still
    // advanced at the next call.
    call.state = &pe_test_set(channel);
    call.frame = &p;
    pe_table[row].apply(&call);
    if (p != frame.data()) {
        // Only the screen's pixels are copied back; the spare row keeps what the vector held.
        std::copy(p, p + size_t(screen_width) * size_t(screen_height), frame.begin());
        frame_scratch[channel] = p;
    }
}

uint32_t& colour_at(std::vector<uint32_t>& frame, int32_t x, int32_t y) {
    // Nothing checks the range; x must lie within the row, or the pixel of a neighbouring row is
    // returned.
    return frame[size_t(y) * size_t(screen_width) + size_t(x)];
}

uint64_t colour_checksum(const std::vector<uint32_t>& frame) {
    uint64_t h = 1469598103934665603ull;
    const size_t n = size_t(screen_width) * size_t(screen_height);
    // Each round takes in a whole 32-bit pixel, so the result differs from a hash run over the
    // single bytes.
    for (size_t i = 0; i < n; ++i) h = (h ^ frame[i]) * 1099511628211ull;
    return h;
}

void colour_row_on(int row, PosteffectParams& s) {
    // Only the named row's fields are written, so several rows can be switched on in one set by
    // calling this in turn. A row without a case leaves the set as it is.
    switch (row) {
    case ROW_RASTER: s.raster = 1, s.raster_type = 7; break;
    case ROW_NEGA: s.nega = 1; break;
    case ROW_STROBO: s.strobo = 1, s.strobo_xfd = 1, s.strobo_fade_dir = 1, s.strobo_fade_counter = 2; break;
    case ROW_THRESHOLD:
        s.trashhold = 1, s.trashhold_level = 100, s.low_color_g = 40, s.high_color_b = 20;
        s.trashhold_transition = 2, s.combo_fade_pos = 90;
        break;
    case ROW_POSTERIZE: s.posterize = 1, s.posterize_level = 37; break;
    case ROW_DITHER: s.dither = 1, s.dither_type = 4, s.dither_level = 30; break;
    case ROW_MODULO: s.modulo = 1, s.modulo_type = 1; break;
    case ROW_DIFFERENCE: s.difference = 1, s.difference_type = 1; break;
    case ROW_HUE: s.hue = 1, s.hue_level = 200; break;
    case ROW_COUNTOUR: s.countour = 1, s.countour_step = 40, s.countour_type = 4; break;
    case ROW_GAMMA: s.gamma = 1, s.gamma_level = 60; break;
    case ROW_COPPER: s.copper = 1, s.copper_level = 100, s.copper_type = 5, s.copper_shade = 1; break;
    case ROW_CRT: s.crt = 1, s.crt_type = 0; break;
    case ROW_RGB_SPLIT:
        s.rgb_split = 1, s.rgb_split_level = 90, s.rgb_split_level_type = 2;
        s.rgb_split_rx = 37, s.rgb_split_gy = -21, s.rgb_split_bx = -300, s.rgb_split_by = 44;
        break;
    default: break;
    }
}
