// The MIDI key list and the compile-time reference to one of its rows: the files of the
// mapper name keys through MidiKeyRef, so a name missing from the list stops the build.
#pragma once
#include <cstdint>
#include <string_view>

#include "control/midi/midi_mapper.h"
#include "core/input.h"

// The keys in their fixed order: the order is part of the format (a controller finds the
// first row bound to it, and unbound rows all hold controller 0).
inline constexpr const char* MIDI_KEY_NAMES[] = {
    "midi_mixer_xfade",
    "midi_mixer_xfade2",
    "midi_mixer_xfade3",
    "midi_mixer_contrast",
    "midi_mixer_brightness",
    "midi_mixer_colorize",
    "midi_mixer_colorize_color",
    "midi_mixer_blur",
    "midi_mixer_tdistort",
    "midi_mixer_master_level",
    "midi_snap_screen",
    "midi_snap_state",
    "midi_save_avi",
    "midi_mixer_tdistort_map",
    "midi_monoscope",
    "midi_timeline_play",
    "midi_mixer_fader_fmap_3rd",
    "midi_mixer_key_down",
    "midi_mixer_key_up",
    "midi_mixer_key_color",
    "midi_mixer_row_size",
    "midi_mixer_row_pos",
    "midi_mixer_row_start",
    "midi_mixer_fader_fmap",
    "midi_mixer_fader_key_level",
    "midi_mixer_fader_outline",
    "midi_mixer_fader_outline_r",
    "midi_mixer_fader_outline_g",
    "midi_mixer_fader_outline_b",
    "midi_mixer_fader_rotate",
    "midi_mixer_fader_rotate_add",
    "midi_mixer_fader_rotate_dir",
    "midi_mixer_fader_seq",
    "midi_mixer_fader_seq_delay",
    "midi_mixer_fader2_fmap",
    "midi_mixer_fader2_key_level",
    "midi_mixer_fader2_outline",
    "midi_mixer_fader2_outline_r",
    "midi_mixer_fader2_outline_g",
    "midi_mixer_fader2_outline_b",
    "midi_mixer_fader2_rotate",
    "midi_mixer_fader2_rotate_add",
    "midi_mixer_fader2_rotate_dir",
    "midi_mixer_fader2_seq",
    "midi_mixer_fader2_seq_delay",
    "midi_mixer_fader3_fmap",
    "midi_mixer_fader3_key_level",
    "midi_mixer_fader3_outline",
    "midi_mixer_fader3_outline_r",
    "midi_mixer_fader3_outline_g",
    "midi_mixer_fader3_outline_b",
    "midi_mixer_fader3_rotate",
    "midi_mixer_fader3_rotate_add",
    "midi_mixer_fader3_rotate_dir",
    "midi_mixer_fader3_seq",
    "midi_mixer_fader3_seq_delay",
    "midi_mixer_fader_gen_rnd",
    "midi_mixer_fader_gen_sin",
    "midi_mixer_fader_gen_frq",
    "midi_mixer_fader_gen_dly",
    "midi_mixer_fader2_gen_rnd",
    "midi_mixer_fader2_gen_sin",
    "midi_mixer_fader2_gen_frq",
    "midi_mixer_fader2_gen_dly",
    "midi_mixer_fader3_gen_rnd",
    "midi_mixer_fader3_gen_sin",
    "midi_mixer_fader3_gen_frq",
    "midi_mixer_fader3_gen_dly",
    "midi_mixer_mouse_gen_rnd",
    "midi_mixer_mouse_gen_sin",
    "midi_mixer_mouse_gen_frq",
    "midi_mixer_mouse_gen_dly",
    "midi_posteffects_vid3d",
    "midi_posteffects_vid3dsphere",
    "midi_posteffects_luma_pixel",
    "midi_posteffects_luma_blur",
    "midi_posteffects_emboss_blur",
    "midi_posteffects_pixelate_int",
    "midi_posteffects_logz_sigma",
    "midi_posteffects_outline",
    "midi_presets_autochange",
    "midi_presets_autochange_time",
    "midi_presets_autochange_xfade",
    "midi_presets_autochange_xfade_time",
    "midi_generators_master_level",
    "midi_bpm_tap",
    "midi_bpm_sync",
    "midi_mixer_master_volume",
    "midi_touchpad_x",
    "midi_touchpad_y",
    "midi_touchpad_onoff",
    "midi_touchpad_but1",
    "midi_touchpad_but2",
    "midi_touchpad_but3",
    "midi_touchpad_but4",
    "midi_touchpad_but5",
    "midi_touchpad_but6",
    "midi_touchpad_but7",
    "midi_touchpad_but8",
    "midi_touchpad_but9",
    "midi_touchpad_but10",
    "midi_touchpad_but11",
    "midi_touchpad_but12",
    "midi_relative_source1",
    "midi_relative_source2",
    "midi_relative_source3",
    "midi_relative_master",
};
static_assert(sizeof MIDI_KEY_NAMES / sizeof MIDI_KEY_NAMES[0] == MIDI_KEY_COUNT);

// The row of `name` in the key list, -1 when no key has that name.
constexpr int midi_key_row(std::string_view name) {
    for (int i = 0; i < MIDI_KEY_COUNT; ++i)
        if (name == MIDI_KEY_NAMES[i]) return i;
    return -1;
}

namespace midi_keys_detail {
// A name listed twice would leave its second row unreachable by name.
consteval bool names_differ() {
    for (int i = 0; i < MIDI_KEY_COUNT; ++i)
        if (midi_key_row(MIDI_KEY_NAMES[i]) != i) return false;
    return true;
}
static_assert(names_differ(), "a MIDI key is listed twice");

// Never defined as constexpr: reaching it in a constant evaluation is the build error that
// names a misspelt key.
void key_name_is_not_in_the_midi_key_list();
consteval uint8_t checked_row(const char* name) {
    const int row = midi_key_row(name);
    if (row < 0) key_name_is_not_in_the_midi_key_list();
    return static_cast<uint8_t>(row);
}
}  // namespace midi_keys_detail

// A key's row, resolved while compiling from its name.
struct MidiKeyRef {
    uint8_t row;  // 0..MIDI_KEY_COUNT-1
    consteval MidiKeyRef(const char* name) : row(midi_keys_detail::checked_row(name)) {}
};
static_assert(MIDI_KEY_COUNT <= 256, "MidiKeyRef holds a row in a byte");

// The key's value while its controller's change is processed, else -1 (as midi_key_value).
inline int32_t midi_key_value_of(MidiKeyRef key) {
    const MidiKey& k = midi_keys[key.row];
    const MidiControllers& c = input_event.midi_controllers;
    return k.enabled && c.seen[k.controller] ? c.values[k.controller] : -1;
}
inline bool midi_key_has_value_of(MidiKeyRef key) {
    return midi_key_value_of(key) >= 0;
}

// The value arithmetic shared by the store family and the key actions.
constexpr int32_t midi_doubled(int32_t v) {  // 0..127 onto 0..255, 127 reaching 255
    return v == 127 ? 255 : 2 * v;
}
constexpr int32_t midi_ranged(int32_t v, int32_t min, int32_t max) {  // min + (max-min)v/127
    // In 64 bits, so no pair of 32-bit bounds can overflow.
    const int64_t r = int64_t{min} + (int64_t{max} - min) * v / 127;
    return static_cast<int32_t>(r);
}
