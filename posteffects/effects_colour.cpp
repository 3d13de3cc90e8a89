// Colour effects that change the picture's tones: threshold, posterize, dither, negative,
// strobe, hue, modulo, difference, contour, gamma and copper.
//
// Threads: each process function runs on its channel's render thread and writes only that
// channel's frame, scratch frame, history frame, dither store and set fields.
#include <cmath>
#include <cstring>

#include "core/engine.h"
#include "gfx/pixel_ops.h"
#include "gfx/raster/rowfill.h"
#include "kernels/kernels.h"
#include "kernels/kernels1.h"
#include "kernels/streaming.h"
#include "platform/crt_rand.h"
#include "posteffects/effects.h"
#include "posteffects/effects_colour.h"

PeDitherStore pe_dither_stores[PE_CHANNELS];

namespace {
size_t picture_pixels() { return size_t(screen_width) * size_t(screen_height); }

uint32_t byte_of(int32_t v) { return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); }
uint32_t colour_of(int32_t r, int32_t g, int32_t b) { return byte_of(r) << 16 | byte_of(g) << 8 | byte_of(b); }
uint32_t high_colour(const PosteffectParams& s) { return colour_of(s.high_color_r, s.high_color_g, s.high_color_b); }
uint32_t low_colour(const PosteffectParams& s) { return colour_of(s.low_color_r, s.low_color_g, s.low_color_b); }

// The combo crossfade keeps the unprocessed picture in the channel's scratch frame (free while
// these in-place effects run) and blends it back: transition 1 fades the effect out as the
// position rises, 2 fades it in.
void fade_save(ModuleCall* call, uint8_t transition) {
    if (transition) std::memcpy(frame_scratch[call->slot], *call->frame, picture_pixels() * 4);
}
void fade_blend_back(ModuleCall* call, uint8_t transition, int32_t fade_pos) {
    if (transition == 1)
        gfx_frame_blend(*call->frame, frame_scratch[call->slot], fade_pos, -1);
    else if (transition == 2)
        gfx_frame_blend(*call->frame, frame_scratch[call->slot], 255 - fade_pos, -1);
}

// Blue, green and red of every pixel through a 256-entry table; the fourth byte stays.
void colour_bytes_through(uint32_t* frame, const uint8_t* table) {
    const size_t n = picture_pixels();
    for (size_t i = 0; i < n; ++i) {
        const uint32_t p = frame[i];
        frame[i] = (p & 0xff000000u) | uint32_t(table[p >> 16 & 255]) << 16 | uint32_t(table[p >> 8 & 255]) << 8 |
                   table[p & 255];
    }
}

// ---- DITHER's matrices, verbatim ----
constexpr uint8_t DITHER_4X4[2][16] = {
    // column by column
    {0, 192, 48, 240, 128, 64, 176, 112, 32, 224, 16, 208, 160, 96, 144, 80},
    {16, 80, 144, 32, 128, 192, 208, 96, 64, 240, 224, 160, 0, 176, 112, 48},
};
constexpr uint8_t DITHER_8X8[64] = {
    255, 235, 214, 197, 191, 197, 214, 235,  //
    235, 203, 171, 146, 137, 146, 171, 203,  //
    214, 171, 128, 94,  82,  94,  128, 171,  //
    197, 146, 94,  52,  33,  52,  94,  146,  //
    191, 137, 82,  33,  0,   33,  82,  137,  //
    197, 146, 94,  52,  33,  52,  94,  146,  //
    214, 171, 128, 94,  82,  94,  128, 171,  //
    235, 203, 171, 146, 137, 146, 171, 203,
};
constexpr uint8_t DITHER_16X16[256] = {
    255, 244, 228, 219, 210, 202, 195, 191, 189, 191, 195, 202, 210, 219, 228, 244,  //
    244, 227, 215, 203, 191, 180, 172, 167, 165, 166, 172, 180, 190, 203, 215, 228,  //
    229, 215, 200, 185, 170, 157, 146, 139, 137, 140, 147, 157, 170, 184, 200, 216,  //
    219, 203, 185, 166, 148, 133, 121, 114, 110, 113, 121, 133, 149, 167, 184, 203,  //
    210, 191, 171, 149, 128, 111, 96,  87,  83,  86,  95,  110, 128, 149, 170, 191,  //
    201, 179, 157, 133, 110, 89,  73,  61,  57,  61,  72,  90,  111, 132, 157, 180,  //
    195, 171, 146, 121, 95,  73,  53,  39,  34,  39,  53,  73,  95,  121, 146, 172,  //
    191, 167, 140, 113, 86,  61,  39,  21,  15,  22,  39,  62,  87,  113, 140, 166,  //
    189, 165, 137, 111, 84,  57,  34,  14,  0,   14,  34,  57,  84,  110, 138, 165,  //
    190, 166, 140, 114, 87,  62,  39,  22,  14,  22,  39,  61,  87,  113, 140, 167,  //
    194, 171, 147, 121, 95,  73,  53,  39,  34,  39,  53,  72,  95,  121, 147, 171,  //
    202, 180, 157, 133, 110, 89,  72,  62,  58,  61,  72,  90,  111, 133, 157, 180,  //
    210, 191, 170, 148, 128, 111, 95,  87,  84,  86,  95,  110, 128, 148, 170, 190,  //
    219, 202, 184, 166, 148, 133, 122, 113, 111, 113, 122, 133, 148, 166, 184, 203,  //
    228, 215, 200, 184, 171, 157, 146, 140, 138, 140, 146, 157, 171, 184, 200, 215,  //
    244, 227, 216, 203, 190, 180, 172, 166, 164, 167, 171, 180, 191, 203, 215, 227,
};
static_assert(sizeof DITHER_4X4 == 2 * sizeof PeDitherStore{}.m4);
static_assert(sizeof DITHER_8X8 == sizeof PeDitherStore{}.m8);
static_assert(sizeof DITHER_16X16 == sizeof PeDitherStore{}.m16);

// A new random matrix: 1..255 each in a free cell drawn from the thread's generator, one cell 0.
void dither_random(uint8_t (&cells)[256]) {
    std::memset(cells, 0, sizeof cells);
    for (int v = 1; v <= 255; ++v) {
        int cell = crt_rand() % 256;
        while (cells[cell]) cell = crt_rand() % 256;
        cells[cell] = uint8_t(v);
    }
}

// Loads the type's matrix into the store and presses it towards 128 by the level; returns its
// side (4, 8 or 16) and the pressed cells, or 0 for a type that has none.
int dither_load(PeDitherStore& store, uint8_t type, int32_t level, uint8_t*& cells) {
    int side = 0;
    switch (type) {
    case 0:
    case 1:
        std::memcpy(store.m4, DITHER_4X4[type], sizeof store.m4);
        cells = store.m4, side = 4;
        break;
    case 2:
        std::memcpy(store.m8, DITHER_8X8, sizeof store.m8);
        cells = store.m8, side = 8;
        break;
    case 3:
        std::memcpy(store.m16, DITHER_16X16, sizeof store.m16);
        cells = store.m16, side = 16;
        break;
    case 4:
        dither_random(store.m16);
        cells = store.m16, side = 16;
        break;
    default: return 0;
    }
    for (int i = 0; i < side * side; ++i) cells[i] = uint8_t(128 + (int(cells[i]) - 128) * (128 - level) / 128);
    return side;
}

// ---- COPPER's bands ----
// Rows `first`.. `first + k - 1` become copies of row `from`.
void copper_rows(uint32_t* frame, int32_t first, int32_t k, int32_t from, uint8_t fade) {
    if (k <= 0) return;
    const size_t w = size_t(screen_width);
    gfx_rows_copy_fade(frame + size_t(first) * w, frame + size_t(from) * w, k, fade);
}
// In every row, pixels `first`.. `first + k - 1` take the colour of pixel `from`.
void copper_columns(uint32_t* frame, int32_t first, int32_t k, int32_t from, uint8_t fade) {
    if (k <= 0) return;
    const size_t w = size_t(screen_width);
    for (int32_t y = 0; y < screen_height; ++y) {
        uint32_t* row = frame + size_t(y) * w;
        gfx_row_fill_gradient(row + first, row[from], k, fade);
    }
}
}  // namespace

void pe_threshold_apply(ModuleCall* call) {
    PosteffectParams& s = pe_call_set(call);
    const int32_t level = pe_modulated(s, call->slot, &s.trashhold_level, s.trashhold_level_gen, 0, 255, 0);
    const uint32_t high = high_colour(s), low = low_colour(s);
    fade_save(call, s.trashhold_transition);
    if (s.trashhold_mix == 0)
        gfx_frame_threshold(*call->frame, uint8_t(level), low, high);
    else if (s.trashhold_mix == 1)
        gfx_frame_threshold_rgb(*call->frame, uint8_t(level), low, high);
    fade_blend_back(call, s.trashhold_transition, s.combo_fade_pos);
}

void pe_posterize_apply(ModuleCall* call) {
    PosteffectParams& s = pe_call_set(call);
    const int32_t step = pe_modulated(s, call->slot, &s.posterize_level, s.posterize_level_gen, 0, 255, 0);
    if (step <= 0) return;
    uint8_t table[256];
    int32_t run = 0, value = 0;
    for (int32_t n = 0; n < 256; ++n) {
        if (run == 0) value = n;
        table[n] = uint8_t(value);
        if (++run == step) run = 0;
    }
    colour_bytes_through(*call->frame, table);
}

void pe_dither_apply(ModuleCall* call) {
    PosteffectParams& s = pe_call_set(call);
    const int ch = call->slot;
    const uint32_t high = high_colour(s), low = low_colour(s);
    fade_save(call, s.dither_transition);
    const int32_t level = pe_modulated(s, ch, &s.dither_level, s.dither_level_gen, 0, 128, 0);
    uint8_t* cells = nullptr;
    const int side = dither_load(pe_dither_stores[ch], s.dither_type, level, cells);
    if (side) {
        const int32_t w = screen_width, h = screen_height;
        const int32_t whole = w / side * side;
        uint8_t row_cells[16];
        for (int32_t y = 0; y < h; ++y) {
            for (int x = 0; x < side; ++x)
                row_cells[x] = side == 4 ? cells[(y & 3) + 4 * x] : cells[(y & (side - 1)) * side + x];
            uint32_t* row = *call->frame + size_t(y) * size_t(w);
            const auto pixel = [&](int32_t x, uint8_t cell) {
                const uint32_t p = row[x];
                // The grey value (B + G + R) / 3, as the grey palette holds it, by a multiply
                // that is exact for sums below 65536.
                const uint32_t grey = ((p & 255) + (p >> 8 & 255) + (p >> 16 & 255)) * 43691u >> 17;
                row[x] = grey > cell ? high : low;
            };
            // One matrix row a run of `side` pixels, the tail after the last whole run.
            for (int32_t x0 = 0; x0 < whole; x0 += side)
                for (int c = 0; c < side; ++c) pixel(x0 + c, row_cells[c]);
            for (int32_t x = whole; x < w; ++x) pixel(x, row_cells[x - whole]);
        }
    }
    fade_blend_back(call, s.dither_transition, s.combo_fade_pos);
}

void pe_nega_apply(ModuleCall* call) { frame_negate(*call->frame, screen_width, screen_height); }

void pe_strobo_apply(ModuleCall* call) {
    PosteffectParams& s = pe_call_set(call);
    const int32_t delay = s.strobo_delay < 0 ? 0 : s.strobo_delay > 255 ? 255 : s.strobo_delay;
    const int32_t period = 2 * delay + 2;
    if (!s.strobo_xfd) {
        // A faded strobe switched to hard and then off would stay active on its leftover fade
        // count and strobe for ever: nothing is left to fade, so the count goes.
        if (!s.strobo) {
            s.strobo_fade_counter = 0;
            return;
        }
        s.strobo_counter = uint8_t(((s.strobo_counter + 1) % 256) % period);
        if (s.strobo_counter > delay) gfx_frame_invert_level(*call->frame, 255);
        return;
    }
    int32_t v = s.strobo_fade_counter;
    if (v >= period) {
        v = uint8_t(period);
        s.strobo_fade_dir = 0;
    }
    if (s.strobo_fade_dir == 0) {
        if (v != 0 && --v == 0) s.strobo_fade_dir = 1;
    } else {
        v = uint8_t(v + 1);
        if (v == period) s.strobo_fade_dir = 0;
    }
    s.strobo_fade_counter = uint8_t(v);
    gfx_frame_invert_level(*call->frame, v * 255 / period);
}

void pe_hue_apply(ModuleCall* call) {
    PosteffectParams& s = pe_call_set(call);
    const int32_t level = pe_modulated(s, call->slot, &s.hue_level, s.hue_level_gen, 0, 383, 0);
    if (level != 0) pe_hue(*call->frame, level, -1);
}

void pe_modulo_apply(ModuleCall* call) { pe_modulo(*call->frame, pe_call_set(call).modulo_type); }

void pe_difference_apply(ModuleCall* call) {
    PosteffectParams& s = pe_call_set(call);
    uint32_t* previous = pe_screenshot_frames[call->slot];
    if (!previous) return;  // the load step failed to make it: nothing to compare with
    fade_save(call, s.difference_transition);
    if (s.gray)
        pe_difference_mono(previous, s.difference_type, *call->frame);
    else
        pe_difference(reinterpret_cast<uint8_t*>(previous), s.difference_type, reinterpret_cast<uint8_t*>(*call->frame));
    fade_blend_back(call, s.difference_transition, s.combo_fade_pos);
}

void pe_countour_apply(ModuleCall* call) {
    PosteffectParams& s = pe_call_set(call);
    const int32_t step = pe_modulated(s, call->slot, &s.countour_step, s.countour_step_gen, 16, 255, 0);
    const uint8_t kind = uint8_t(s.countour_type % 3);
    if (s.countour_type < 3)
        pe_countour_luma(call->frame, call->slot, uint8_t(step), kind);
    else
        pe_countour_rgb(call->frame, call->slot, uint8_t(step), kind);
}

void pe_gamma_apply(ModuleCall* call) {
    // The level acts as stored: its mode field is kept with the set but not read.
    const int32_t g = pe_call_set(call).gamma_level;
    float k = 1.0f + float(g - 128) / 128.0f;
    if (g > 128) k += float(g - 128) / 128.0f;
    uint8_t table[256];
    if (k <= 0.0f) {
        // An infinite exponent: everything but full brightness goes black.
        std::memset(table, 0, sizeof table);
        table[255] = 255;
    } else {
        const double e = 1.0 / double(k);
        for (int i = 0; i < 256; ++i) table[i] = uint8_t(255.0 * std::pow(double(i) / 255.0, e));
    }
    colour_bytes_through(*call->frame, table);
}

void pe_copper_apply(ModuleCall* call) {
    PosteffectParams& s = pe_call_set(call);
    const int32_t level = pe_modulated(s, call->slot, &s.copper_level, s.copper_level_gen, 0, 255, 0);
    if (level == 0) return;
    const uint8_t in = s.copper_shade ? 1 : 0, out = uint8_t(2 * in);
    const int32_t w = screen_width, h = screen_height;
    uint32_t* f = *call->frame;
    switch (s.copper_type) {
    case 0: {  // left
        const int32_t k = (w - 1) * level / 255;
        copper_columns(f, 0, k, k, in);
        break;
    }
    case 1: {  // right
        const int32_t k = (w - 1) * level / 255;
        copper_columns(f, w - k, k, w - 1 - k, out);
        break;
    }
    case 2: {  // top
        const int32_t k = (h - 1) * level / 255;
        copper_rows(f, 0, k, k, in);
        break;
    }
    case 3: {  // bottom
        const int32_t k = (h - 1) * level / 255;
        copper_rows(f, h - k, k, h - 1 - k, out);
        break;
    }
    case 5: {  // left_right
        const int32_t k = (w / 2 - 1) * level / 255;
        copper_columns(f, 0, k, k, in);
        copper_columns(f, w - k, k, w - 1 - k, out);
        break;
    }
    case 6: {  // top_bottom
        const int32_t k = (h / 2 - 1) * level / 255;
        copper_rows(f, 0, k, k, in);
        copper_rows(f, h - k, k, h - 1 - k, out);
        break;
    }
    default: break;  // "all" (4) draws nothing, nor does any type past the list
    }
}
