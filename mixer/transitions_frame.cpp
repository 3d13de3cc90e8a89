// What the transition kernels share: the result frame, the outline colour, the key of an
// input op, B fetched beside A, and the state kept between calls.
#include <cstring>
#include <vector>

#include "core/input.h"
#include "core/mixer_state.h"
#include "mixer/transitions_local.h"

int32_t colorkey_pick_mode = 0;
int32_t colorkey_pick_x = -1, colorkey_pick_y = -1;
int32_t flash_phase[FADER_SCRATCH_COUNT] = {};
uint8_t fader_level_tables[FADER_SCRATCH_COUNT][256];

void fader_transitions_reset_for_test() {
    colorkey_pick_mode = 0;
    colorkey_pick_x = colorkey_pick_y = -1;
    for (int32_t& phase : flash_phase) phase = 0;
    std::memset(fader_level_tables, 0, sizeof fader_level_tables);
}

uint32_t** fader_result_frame() { return fader_fetch_a == mixer_fetch_output ? &frame_output : &frame_current; }

uint32_t fader_outline_pixel() {
    const uint8_t* rgb = mixer_frame.outline_rgb[0];
    return uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
}

uint8_t fader_ctrl_key(const InputEvent* event) {
    if (!event || event->event_type != INPUT_KEY_DOWN || !event->lctrl) return 0;
    const uint8_t key = event->key;
    return key >= 'a' && key <= 'z' ? static_cast<uint8_t>(key - 'a' + 'A') : key;
}

void fader_set_param(FaderState* state, const char* text) { mixer_copy_text(state->param, sizeof state->param, text); }

uint32_t* fader_fetch_b_apart() {
    if (!fader_fetch_b) return nullptr;
    const int slot = fader_fetch_b == mixer_fetch_slot2 ? 2 : fader_fetch_b == mixer_fetch_slot3 ? 3 : 1;
    uint32_t* const current = frame_current;
    uint32_t* const output = frame_output;
    // Both frames a B fetch may fill point at B's own buffer while it runs.
    frame_current = frame_output = channel_buffers[slot];
    uint32_t* const b = fader_fetch_b();
    // A slot rendered in place may leave its picture in a scratch entry it exchanged with the
    // work frame; that entry now holds the channel buffer, so the picture takes its place.
    if (frame_current != channel_buffers[slot] && frame_current == b) channel_buffers[slot] = b;
    frame_current = current;
    frame_output = output;
    return b;
}

void fader_show_b() {
    uint32_t* const b = fader_fetch_b ? fader_fetch_b() : nullptr;
    // Fader 2's mix waits apart until fetch A; B replaces it, so it comes back first.
    mixer_unpark_mix();
    if (b) frame_copy(*fader_result_frame(), b);
}

uint8_t* fader_mask() {
    thread_local std::vector<uint8_t> mask;
    if (mask.size() < frame_pixels()) mask.resize(frame_pixels());
    return mask.data();
}
