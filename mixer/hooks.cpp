// The mixer's hooks and its test reset.
#include <cstring>

#include "core/hooks.h"
#include "mixer/transitions_local.h"

namespace {
bool prompt_takes_text() { return key_text_hook != nullptr; }
void prompt_char(uint8_t character, uint8_t scan) {
    if (key_text_hook) key_text_hook(character, scan, key_text_hook_slot);
}
}  // namespace

void mixer_install_hooks() {
    // A new install starts a new run: no remainder carried from an earlier one.
    mixer_advance_reset_for_test();
    MixerHooks& h = engine_hooks.mixer;
    h.faders_init = faders_init;
    h.mixer_init = mixer_init;
    h.mixer_reset = mixer_reset;
    h.mixer_update_autofades = mixer_update_autofades;
    h.mixer_advance_sources = mixer_advance_sources;
    h.mixer_render_frame = mixer_render_frame;
    h.mixer_swap_fader_values = mixer_swap_fader_values;
    h.fader_map_count = mixer_fader_map_count;
    h.fader_map_key = mixer_fader_map_key;
    // The prompt takes typed characters; the GUI's hooks put its own text entry first.
    engine_hooks.gui.gui_text_active = prompt_takes_text;
    engine_hooks.gui.gui_text_char = prompt_char;
}

void mixer_reset_for_test() {
    mixer_advance_reset_for_test();
    mixer_init_reset_for_test();
    faders_reset_for_test();
    monoscope = credits_shown = stamp_shown = 0;
    store_point_users = store_point = store_point_index = store_point_users_prev = 0;
    mixer_effects_reset_for_test();
    preset_autochange = PresetAutochange{0, 0, 1000, 0, -1};
    prompt_text[0] = 0;
    prompt_open = 0;
    key_text_hook = nullptr;
    key_text_hook_slot = -1;
    fader_fetch_a = fader_fetch_b = fader_fetch_none;
    fader_transitions_reset_for_test();
    mixer_timestamp = timestamp_text;
}
