// The master blur types: three feedback blurs against the history in frame_back, three box
// blurs, the masked trail that no row names, and the selection by name, key and index.
#include <cstring>

#include "core/hooks.h"
#include "core/mixer_state.h"
#include "core/timing.h"
#include "gfx/pixel_ops.h"
#include "gfx/tables.h"
#include "kernels/kernels.h"
#include "mixer/mixer_local.h"

namespace {
// Weight w(k) of a brightness sum k = b + g + r: (floor(k / 3) * a) / 255, 0..a.
int32_t luma_weight(int32_t k, int32_t a) {
    return (k / 3) * a / 255;
}

// Blue, green and red of frame_back from the history (b, g, r) and the new mix (B, G, R); the
// fourth byte of frame_back stays. `mix` gets the three pairs and returns the new byte.
template <typename Mix>
void blend_history(Mix mix) {
    uint8_t* back = reinterpret_cast<uint8_t*>(frame_back);
    const uint8_t* cur = reinterpret_cast<const uint8_t*>(frame_current);
    if (!back || !cur || !blend_table) return;
    const size_t n = frame_pixels();
    for (size_t i = 0; i < n; ++i) {
        uint8_t* h = back + 4 * i;
        const uint8_t* c = cur + 4 * i;
        mix(h, c, i);
    }
}

// lumasatur_rows: the blend-table row of every brightness sum, rebuilt per call.
const uint8_t* lumasatur_rows[768];
}  // namespace

void mixer_blur_motion(int32_t a) {
    const int32_t level = a >= 127 ? 0 : 255 - 2 * a;
    gfx_frame_blend(frame_back, frame_current, level, -1);
    swap_frame_buffers(&frame_current, &frame_back);
}

void mixer_blur_lumasatur(int32_t a) {
    if (!blend_table) return;
    for (int32_t k = 0; k < 768; ++k) lumasatur_rows[k] = blend_row(luma_weight(k, a));
    blend_history([](uint8_t* h, const uint8_t* c, size_t) {
        const uint8_t* row = lumasatur_rows[h[0] + h[1] + h[2]];
        h[0] = sat_table[row[h[0]] + c[0]];
        h[1] = sat_table[row[h[1]] + c[1]];
        h[2] = sat_table[row[h[2]] + c[2]];
    });
    swap_frame_buffers(&frame_current, &frame_back);
}

void mixer_blur_luma(int32_t a) {
    if (!blend_table) return;
    uint32_t rows[768];  // offsets of row w(k) into the blend table
    for (int32_t k = 0; k < 768; ++k) rows[k] = static_cast<uint32_t>(luma_weight(k, a)) * 256;
    blend_history([&rows](uint8_t* h, const uint8_t* c, size_t) {
        const uint32_t keep = rows[h[0] + h[1] + h[2]];
        const uint8_t* old_row = blend_table + keep;
        const uint8_t* new_row = blend_table + (127 * 256 - keep);
        for (int ch = 0; ch < 3; ++ch) h[ch] = static_cast<uint8_t>(old_row[h[ch]] + new_row[c[ch]]);
    });
    swap_frame_buffers(&frame_current, &frame_back);
}

void mixer_blur_horizontal(int32_t a) {
    blur_box_hor(&frame_current, a, 0);
}
void mixer_blur_vertical(int32_t a) {
    blur_box_ver(&frame_current, a, 0);
}
void mixer_blur_gausian(int32_t a) {
    blur_box_hv(&frame_current, a, 0);
}

void mixer_blur_masked(int32_t a) {
    if (!blend_table) return;
    uint32_t rows[256];
    for (int32_t m = 0; m < 256; ++m) rows[m] = static_cast<uint32_t>(a * m / 256) * 256;
    // The mask is read one byte per pixel: an 8-bit picture as it is, a 32-bit one by its
    // blue byte. Without a mask of screen size the trail has weight 0.
    const Picture& mask = mixer_mask;
    const bool usable = mask.pixels && mask.width == screen_width && mask.height == screen_height;
    const size_t step = mask.kind == PICTURE_GREY ? 1 : 4;
    blend_history([&](uint8_t* h, const uint8_t* c, size_t i) {
        const uint32_t trail = usable ? rows[mask.pixels[i * step]] : 0;
        const uint8_t* new_row = blend_table + (127 * 256 - trail);
        const uint8_t* old_row = blend_table + trail;
        for (int ch = 0; ch < 3; ++ch) h[ch] = static_cast<uint8_t>(new_row[c[ch]] + old_row[h[ch]]);
    });
    swap_frame_buffers(&frame_current, &frame_back);
}

const BlurType blur_types[BLUR_TYPE_COUNT + 1] = {
    {mixer_blur_motion, "motion", 'Z' | 0 << 8},
    {mixer_blur_lumasatur, "lumasatur", 'X' | 1 << 8},
    {mixer_blur_luma, "luma", 'C' | 2 << 8},
    {mixer_blur_horizontal, "horizontal", 'V' | 3 << 8},
    {mixer_blur_vertical, "vertical", 'B' | 4 << 8},
    {mixer_blur_gausian, "gausian", 'N' | 5 << 8},
    {nullptr, "", 0},
};
static_assert(sizeof blur_types / sizeof blur_types[0] == BLUR_TYPE_COUNT + 1);

int32_t blur_find(const char* name) {
    if (!name) return -1;
    for (int32_t i = 0; blur_types[i].kernel; ++i)
        if (std::strcmp(blur_types[i].name, name) == 0) return i;
    return -1;
}

int32_t blur_find_key(uint8_t key) {
    for (int32_t i = 0; blur_types[i].kernel; ++i)
        if ((blur_types[i].key & 255) == key) return i;
    return -1;
}

int32_t blur_index() {
    return blur_find(mixer_state.blur_name);
}

void blur_select(int32_t index) {
    if (index < 0 || index >= BLUR_TYPE_COUNT) return;
    MixerState& m = mixer_state;
    const char* name = blur_types[index].name;
    mixer_copy_text(m.blur_name, sizeof m.blur_name, name);
    const int32_t slot = m.blur_seq_index & (MIXER_SEQ_COUNT - 1);
    mixer_copy_text(m.blur_seq[slot], sizeof m.blur_seq[slot], name);
    m.blur_seq_index = (slot + 1) & (MIXER_SEQ_COUNT - 1);
    engine_hooks.control.records_append(time_now, "blur", name, 1);
}

bool blur_hotkey(uint8_t key) {
    const int32_t index = blur_find_key(key);
    if (index < 0) return false;
    blur_select(index);
    return true;
}
