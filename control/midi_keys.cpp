// The MIDI key table, the lookups by name and by controller, and the store family.
#include <string_view>
#include <unordered_map>

#include "control/midi_mapper.h"
#include "core/input.h"

namespace {
// The keys in their fixed order: the order is part of the format (a controller finds the
// first row bound to it, and unbound rows all hold controller 0).
constexpr const char* MIDI_KEY_NAMES[] = {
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
// The name list takes its length from its entries, so adding or removing a name without changing
// MIDI_KEY_COUNT stops the build here instead of shifting the end of the table.
static_assert(sizeof MIDI_KEY_NAMES / sizeof MIDI_KEY_NAMES[0] == MIDI_KEY_COUNT);

// Evaluated while compiling, as constinit on midi_keys demands, so start-up code in other files
// already finds the names in place.
constexpr std::array<MidiKey, MIDI_KEY_COUNT + 1> unbound_rows() {
    // One row more than there are keys. The last one keeps its null name, which ends the loops
    // that walk the table.
    std::array<MidiKey, MIDI_KEY_COUNT + 1> rows{};
    // Controller 0 is a real number as well, so enabled is what tells a bound row from an unbound
    // one.
    for (int i = 0; i < MIDI_KEY_COUNT; ++i) rows[static_cast<size_t>(i)] = MidiKey{MIDI_KEY_NAMES[i], 0, 0};
    return rows;
}
}  // namespace

// Bound once by midi_mapper_init.
constinit std::array<MidiKey, MIDI_KEY_COUNT + 1> midi_keys = unbound_rows();

namespace {
// Rows by name, built once: a controller change asks about ninety names, and a scan of the
// table for each made a full ring of changes cost more than a frame. Equal names keep the
// first row, as the scan would.
const MidiKey* find(const char* name) {
    // Built on the first call, and the language sees to it that this happens once even with
    // several threads. The map holds pointers to the rows, not copies, so a later change to a
    // binding shows through it. The names must not change, since the map's keys are views of their
    // text.
    static const std::unordered_map<std::string_view, const MidiKey*> rows = [] {
        std::unordered_map<std::string_view, const MidiKey*> m;
        for (const MidiKey* k = midi_keys.data(); k->name; ++k) m.emplace(k->name, k);
        return m;
    }();
    // Has to come before the lookup: making a string_view from a null pointer is undefined.
    if (!name) return nullptr;
    const auto it = rows.find(name);
    return it == rows.end() ? nullptr : it->second;
}

// The key's value while its controller's change is processed, else -1.
int32_t current_value(const char* name) {
    // An unknown name, a row that is not enabled and a controller not marked as seen all give the
    // same -1. The store family tests for v >= 0 because 0 is a real fader position and must get
    // through.
    const MidiKey* k = find(name);
    if (!k || !k->enabled) return -1;
    const MidiControllers& c = input_event.midi_controllers;
    return c.seen[k->controller] ? c.values[k->controller] : -1;
}

// Stretches 0..127 to 0..255 with the top end exact: 64 gives 128, 126 gives 252, and 127 gives
// 255.
int32_t doubled(int32_t v) {
    return v == 127 ? 255 : 2 * v;
}
// Linear, with 0 giving min and 127 giving max, and the fraction dropped. For 10..20 a value of 64
// gives 10 + 640 / 127 = 15. Bounds given the other way round work too: 20..10 gives 20 - 5 = 15.
int32_t ranged(int32_t v, int32_t min, int32_t max) {
    // In 64 bits, so no pair of 32-bit bounds can overflow.
    const int64_t r = int64_t{min} + (int64_t{max} - min) * v / 127;
    // A value in 0..127 keeps the result between the two bounds, so narrowing it loses nothing.
    return static_cast<int32_t>(r);
}
}  // namespace

// Gives 1 for a value of 0 too: it tells whether there is a value, not whether a button is down.
int midi_key_has_value(const char* name) {
    return current_value(name) >= 0 ? 1 : 0;
}
// -1 means no value, so a caller that calculates with the result asks midi_key_has_value first.
int32_t midi_key_value(const char* name) {
    return current_value(name);
}

// Also answers for a row that is not enabled, so 0 can mean unbound or bound to controller 0;
// midi_key_enabled tells the two apart. Only an unknown name gives -1.
int32_t midi_key_controller(const char* name) {
    const MidiKey* k = find(name);
    return k ? k->controller : -1;
}

// Looks at the binding alone, whatever the controllers are doing, unlike midi_key_has_value.
int midi_key_enabled(const char* name) {
    const MidiKey* k = find(name);
    return k && k->enabled ? 1 : 0;
}

// The + 5 steps over "midi_", which every name in the table starts with, so midi_bpm_tap comes
// back as bpm_tap. The result points into the constant name and must not be freed. When rows share
// a controller, the earliest enabled one is named.
const char* midi_key_name_for_controller(int32_t controller) {
    if (controller < 0 || controller > 255) return nullptr;
    for (const MidiKey* k = midi_keys.data(); k->name; ++k)
        if (k->enabled && k->controller == controller) return k->name + 5;
    return nullptr;
}

// Without a value the target keeps what it had. That lets midi_keys_apply run through its whole
// list on a change without resetting the settings of other keys.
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
// The doubled value ends at 255, which just fits the byte.
void midi_key_store_255_byte(const char* name, uint8_t* target) {
    const int32_t v = current_value(name);
    if (v >= 0) *target = static_cast<uint8_t>(doubled(v));
}
// Flips the lowest bit, so the target should hold 0 or 1; a 2 would become 3 and not 0.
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
// The bounds have to lie in 0..255, since the cast keeps the low 8 bits: 300 would be stored as
// 44.
void midi_key_store_range_byte(const char* name, uint8_t* target, int32_t min, int32_t max) {
    const int32_t v = current_value(name);
    if (v >= 0) *target = static_cast<uint8_t>(ranged(v, min, max));
}
