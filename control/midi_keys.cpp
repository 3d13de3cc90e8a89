// The MIDI key table, the lookups by name and by controller, and the store family.
#include <string_view>
#include <unordered_map>

#include "control/midi_mapper.h"
#include "core/input.h"

// The rows are bound once by midi_mapper_init; the order is part of the format (a controller
// finds the first row bound to it, and unbound rows all hold controller 0).
MidiKey midi_keys[MIDI_KEY_COUNT + 1] = {
    {"midi_mixer_xfade", 0, 0}, {"midi_mixer_xfade2", 0, 0}, {"midi_mixer_xfade3", 0, 0},
    {"midi_mixer_contrast", 0, 0}, {"midi_mixer_brightness", 0, 0}, {"midi_mixer_colorize", 0, 0},
    {"midi_mixer_colorize_color", 0, 0}, {"midi_mixer_blur", 0, 0}, {"midi_mixer_tdistort", 0, 0},
    {"midi_mixer_master_level", 0, 0}, {"midi_snap_screen", 0, 0}, {"midi_snap_state", 0, 0},
    {"midi_save_avi", 0, 0}, {"midi_mixer_tdistort_map", 0, 0}, {"midi_monoscope", 0, 0},
    {"midi_timeline_play", 0, 0}, {"midi_mixer_fader_fmap_3rd", 0, 0}, {"midi_mixer_key_down", 0, 0},
    {"midi_mixer_key_up", 0, 0}, {"midi_mixer_key_color", 0, 0}, {"midi_mixer_row_size", 0, 0},
    {"midi_mixer_row_pos", 0, 0}, {"midi_mixer_row_start", 0, 0}, {"midi_mixer_fader_fmap", 0, 0},
    {"midi_mixer_fader_key_level", 0, 0}, {"midi_mixer_fader_outline", 0, 0},
    {"midi_mixer_fader_outline_r", 0, 0}, {"midi_mixer_fader_outline_g", 0, 0},
    {"midi_mixer_fader_outline_b", 0, 0}, {"midi_mixer_fader_rotate", 0, 0},
    {"midi_mixer_fader_rotate_add", 0, 0}, {"midi_mixer_fader_rotate_dir", 0, 0},
    {"midi_mixer_fader_seq", 0, 0}, {"midi_mixer_fader_seq_delay", 0, 0}, {"midi_mixer_fader2_fmap", 0, 0},
    {"midi_mixer_fader2_key_level", 0, 0}, {"midi_mixer_fader2_outline", 0, 0},
    {"midi_mixer_fader2_outline_r", 0, 0}, {"midi_mixer_fader2_outline_g", 0, 0},
    {"midi_mixer_fader2_outline_b", 0, 0}, {"midi_mixer_fader2_rotate", 0, 0},
    {"midi_mixer_fader2_rotate_add", 0, 0}, {"midi_mixer_fader2_rotate_dir", 0, 0},
    {"midi_mixer_fader2_seq", 0, 0}, {"midi_mixer_fader2_seq_delay", 0, 0}, {"midi_mixer_fader3_fmap", 0, 0},
    {"midi_mixer_fader3_key_level", 0, 0}, {"midi_mixer_fader3_outline", 0, 0},
    {"midi_mixer_fader3_outline_r", 0, 0}, {"midi_mixer_fader3_outline_g", 0, 0},
    {"midi_mixer_fader3_outline_b", 0, 0}, {"midi_mixer_fader3_rotate", 0, 0},
    {"midi_mixer_fader3_rotate_add", 0, 0}, {"midi_mixer_fader3_rotate_dir", 0, 0},
    {"midi_mixer_fader3_seq", 0, 0}, {"midi_mixer_fader3_seq_delay", 0, 0},
    {"midi_mixer_fader_gen_rnd", 0, 0}, {"midi_mixer_fader_gen_sin", 0, 0}, {"midi_mixer_fader_gen_frq", 0, 0},
    {"midi_mixer_fader_gen_dly", 0, 0}, {"midi_mixer_fader2_gen_rnd", 0, 0}, {"midi_mixer_fader2_gen_sin", 0, 0},
    {"midi_mixer_fader2_gen_frq", 0, 0}, {"midi_mixer_fader2_gen_dly", 0, 0}, {"midi_mixer_fader3_gen_rnd", 0, 0},
    {"midi_mixer_fader3_gen_sin", 0, 0}, {"midi_mixer_fader3_gen_frq", 0, 0}, {"midi_mixer_fader3_gen_dly", 0, 0},
    {"midi_mixer_mouse_gen_rnd", 0, 0}, {"midi_mixer_mouse_gen_sin", 0, 0}, {"midi_mixer_mouse_gen_frq", 0, 0},
    {"midi_mixer_mouse_gen_dly", 0, 0}, {"midi_posteffects_vid3d", 0, 0}, {"midi_posteffects_vid3dsphere", 0, 0},
    {"midi_posteffects_luma_pixel", 0, 0}, {"midi_posteffects_luma_blur", 0, 0},
    {"midi_posteffects_emboss_blur", 0, 0}, {"midi_posteffects_pixelate_int", 0, 0},
    {"midi_posteffects_logz_sigma", 0, 0}, {"midi_posteffects_outline", 0, 0}, {"midi_presets_autochange", 0, 0},
    {"midi_presets_autochange_time", 0, 0}, {"midi_presets_autochange_xfade", 0, 0},
    {"midi_presets_autochange_xfade_time", 0, 0}, {"midi_generators_master_level", 0, 0},
    {"midi_bpm_tap", 0, 0}, {"midi_bpm_sync", 0, 0}, {"midi_mixer_master_volume", 0, 0},
    {"midi_touchpad_x", 0, 0}, {"midi_touchpad_y", 0, 0}, {"midi_touchpad_onoff", 0, 0},
    {"midi_touchpad_but1", 0, 0}, {"midi_touchpad_but2", 0, 0}, {"midi_touchpad_but3", 0, 0},
    {"midi_touchpad_but4", 0, 0}, {"midi_touchpad_but5", 0, 0}, {"midi_touchpad_but6", 0, 0},
    {"midi_touchpad_but7", 0, 0}, {"midi_touchpad_but8", 0, 0}, {"midi_touchpad_but9", 0, 0},
    {"midi_touchpad_but10", 0, 0}, {"midi_touchpad_but11", 0, 0}, {"midi_touchpad_but12", 0, 0},
    {"midi_relative_source1", 0, 0}, {"midi_relative_source2", 0, 0}, {"midi_relative_source3", 0, 0},
    {"midi_relative_master", 0, 0}, {nullptr, 0, 0},
};
static_assert(sizeof midi_keys / sizeof midi_keys[0] == MIDI_KEY_COUNT + 1);

namespace {
// Rows by name, built once: a controller change asks about ninety names, and a scan of the
// table for each made a full ring of changes cost more than a frame. Equal names keep the
// first row, as the scan would.
const MidiKey* find(const char* name) {
    static const std::unordered_map<std::string_view, const MidiKey*> rows = [] {
        std::unordered_map<std::string_view, const MidiKey*> m;
        for (const MidiKey* k = midi_keys; k->name; ++k) m.emplace(k->name, k);
        return m;
    }();
    if (!name) return nullptr;
    const auto it = rows.find(name);
    return it == rows.end() ? nullptr : it->second;
}

// The key's value while its controller's change is processed, else -1.
int32_t current_value(const char* name) {
    const MidiKey* k = find(name);
    if (!k || !k->enabled) return -1;
    const MidiControllers& c = input_event.midi_controllers;
    return c.seen[k->controller] ? c.values[k->controller] : -1;
}

int32_t doubled(int32_t v) { return v == 127 ? 255 : 2 * v; }
int32_t ranged(int32_t v, int32_t min, int32_t max) {
    // In 64 bits, so no pair of 32-bit bounds can overflow.
    const int64_t r = int64_t{min} + (int64_t{max} - min) * v / 127;
    return static_cast<int32_t>(r);
}
}  // namespace

int midi_key_has_value(const char* name) { return current_value(name) >= 0 ? 1 : 0; }
int32_t midi_key_value(const char* name) { return current_value(name); }

int32_t midi_key_controller(const char* name) {
    const MidiKey* k = find(name);
    return k ? k->controller : -1;
}

int midi_key_enabled(const char* name) {
    const MidiKey* k = find(name);
    return k && k->enabled ? 1 : 0;
}

const char* midi_key_name_for_controller(int32_t controller) {
    if (controller < 0 || controller > 255) return nullptr;
    for (const MidiKey* k = midi_keys; k->name; ++k)
        if (k->enabled && k->controller == controller) return k->name + 5;
    return nullptr;
}

void midi_key_store(const char* name, int32_t* target) {
    const int32_t v = current_value(name);
    if (v >= 0) *target = v;
}
void midi_key_store_byte(const char* name, uint8_t* target) {
    const int32_t v = current_value(name);
    if (v >= 0) *target = static_cast<uint8_t>(v);
}
void midi_key_store_255(const char* name, int32_t* target) {
    const int32_t v = current_value(name);
    if (v >= 0) *target = doubled(v);
}
void midi_key_store_255_byte(const char* name, uint8_t* target) {
    const int32_t v = current_value(name);
    if (v >= 0) *target = static_cast<uint8_t>(doubled(v));
}
void midi_key_toggle(const char* name, int32_t* target) {
    if (current_value(name) >= 0) *target ^= 1;
}
void midi_key_toggle_byte(const char* name, uint8_t* target) {
    if (current_value(name) >= 0) *target ^= 1;
}
void midi_key_store_range(const char* name, int32_t* target, int32_t min, int32_t max) {
    const int32_t v = current_value(name);
    if (v >= 0) *target = ranged(v, min, max);
}
void midi_key_store_range_byte(const char* name, uint8_t* target, int32_t min, int32_t max) {
    const int32_t v = current_value(name);
    if (v >= 0) *target = static_cast<uint8_t>(ranged(v, min, max));
}
