// The MIDI key actions: one table of key, kind and target, tried in its fixed order on every
// controller change; every bound key on the changing controller acts.
#include <iterator>

#include "control/midi/midi_keys.h"
#include "control/midi/midi_mapper.h"
#include "control/timeline.h"
#include "core/generator.h"
#include "core/gui_shared.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mixer_state.h"
#include "core/slots.h"
#include "core/timing.h"
#include "mixer/mixer.h"
#include "platform/audio.h"

int32_t master_volume = 0;

namespace {
enum class MidiActionKind : uint8_t {
    STORE,        // value: the value, 0..127
    STORE_255,    // value: 0..255 (127 gives 255)
    FADER_MAP,    // value: the value spread over the loaded fader maps; none loaded, nothing
    TOGGLE,       // value ^= 1
    TOGGLE_BYTE,  // flag ^= 1
    NEGATE,       // value = -value (a rotation's direction)
    ROW,          // value, or with_ctrl while a ctrl key is held: the value
    CALL,         // call(the value)
};

// One row: the key, what its value does and where it goes. The make functions below set the
// kind from the target's type, so a row cannot name one and fill another.
struct MidiAction {
    MidiKeyRef key;
    MidiActionKind kind;
    int32_t* value = nullptr;               // STORE .. NEGATE, ROW
    int32_t* with_ctrl = nullptr;           // ROW
    uint8_t* flag = nullptr;                // TOGGLE_BYTE
    void (*call)(int32_t value) = nullptr;  // CALL
};

constexpr MidiAction store(MidiKeyRef key, int32_t* value) {
    return {key, MidiActionKind::STORE, value};
}
constexpr MidiAction store_255(MidiKeyRef key, int32_t* value) {
    return {key, MidiActionKind::STORE_255, value};
}
constexpr MidiAction fader_map(MidiKeyRef key, int32_t* value) {
    return {key, MidiActionKind::FADER_MAP, value};
}
constexpr MidiAction toggle(MidiKeyRef key, int32_t* value) {
    return {key, MidiActionKind::TOGGLE, value};
}
constexpr MidiAction toggle(MidiKeyRef key, uint8_t* flag) {
    return {key, MidiActionKind::TOGGLE_BYTE, nullptr, nullptr, flag};
}
constexpr MidiAction negate(MidiKeyRef key, int32_t* value) {
    return {key, MidiActionKind::NEGATE, value};
}
constexpr MidiAction row(MidiKeyRef key, int32_t* plain, int32_t* with_ctrl) {
    return {key, MidiActionKind::ROW, plain, with_ctrl};
}
constexpr MidiAction call(MidiKeyRef key, void (*function)(int32_t value)) {
    return {key, MidiActionKind::CALL, nullptr, nullptr, nullptr, function};
}

// A snapshot button sends its press (above 0) and its release (0): one snapshot a press.
void snap_screen(int32_t v) {
    if (v == 0) return;
    printscreen_request = 0;  // a pending snapshot key would ask a second time
    snap_ask(snap_screen_request);
    if (gui_shown) gui_snap_screen_flag = 1;
}
void snap_state(int32_t v) {
    if (v == 0) return;
    snap_ask(snap_state_request);
    if (gui_shown) gui_snap_state_flag = 1;
}
// Nothing here writes AVI frames: the frame sink records instead.
void save_avi(int32_t) {
    log_line("AVI recording is not available");
}
void master_volume_set(int32_t v) {
    const int32_t percent = v * 100 / 127;
    audio_set_volume(static_cast<uint32_t>(percent));
    master_volume = percent;
}
void timeline_play(int32_t) {
    timeline_toggle();
}
void tap(int32_t) {
    bpm_tap();
}
void sync(int32_t) {
    bpm_reset_phase();
}
void autochange_time(int32_t v) {
    preset_autochange.step_time = v * 250;
}
void autochange_xfade_time(int32_t v) {
    presets_state.fade_time = v * 250;
}

constexpr MixerState& m = mixer_state;
// The order is the order in which a controller's keys act.
constexpr MidiAction MIDI_ACTIONS[] = {
    store_255("midi_mixer_xfade", &m.cross_fade),
    store("midi_mixer_blur", &m.blur),
    store("midi_mixer_tdistort", &m.time_distort),
    store_255("midi_mixer_xfade2", &m.cross_fade2),
    store_255("midi_mixer_xfade3", &m.cross_fade3),
    store("midi_mixer_contrast", &m.contrast),
    store("midi_mixer_brightness", &m.brightness),
    store("midi_mixer_colorize", &m.colorize),
    store_255("midi_mixer_colorize_color", &m.colorize_color),
    call("midi_snap_screen", snap_screen),
    call("midi_snap_state", snap_state),
    call("midi_save_avi", save_avi),
    fader_map("midi_mixer_tdistort_map", &m.time_distort_map),
    toggle("midi_mixer_fader_fmap_3rd", &m.fader_map_3rd),
    toggle("midi_monoscope", &monoscope),

    fader_map("midi_mixer_fader_fmap", &m.fader_map),
    store("midi_mixer_fader_key_level", &m.fader_key_level),
    toggle("midi_mixer_fader_outline", &m.fader_outline),
    store_255("midi_mixer_fader_outline_r", &m.fader_outline_r),
    store_255("midi_mixer_fader_outline_g", &m.fader_outline_g),
    store_255("midi_mixer_fader_outline_b", &m.fader_outline_b),
    toggle("midi_mixer_fader_rotate", &m.fader_rotate),
    store("midi_mixer_fader_rotate_add", &m.fader_rotate_add),
    negate("midi_mixer_fader_rotate_dir", &m.fader_rotate_dir),
    toggle("midi_mixer_fader_seq", &m.fader_seq_play),
    store("midi_mixer_fader_seq_delay", &m.fader_seq_delay),

    fader_map("midi_mixer_fader2_fmap", &m.fader2_map),
    store("midi_mixer_fader2_key_level", &m.fader2_key_level),
    toggle("midi_mixer_fader2_outline", &m.fader2_outline),
    store_255("midi_mixer_fader2_outline_r", &m.fader2_outline_r),
    store_255("midi_mixer_fader2_outline_g", &m.fader2_outline_g),
    store_255("midi_mixer_fader2_outline_b", &m.fader2_outline_b),
    toggle("midi_mixer_fader2_rotate", &m.fader2_rotate),
    store("midi_mixer_fader2_rotate_add", &m.fader2_rotate_add),
    negate("midi_mixer_fader2_rotate_dir", &m.fader2_rotate_dir),
    toggle("midi_mixer_fader2_seq", &m.fader2_seq_play),
    store("midi_mixer_fader2_seq_delay", &m.fader2_seq_delay),

    fader_map("midi_mixer_fader3_fmap", &m.fader3_map),
    store("midi_mixer_fader3_key_level", &m.fader3_key_level),
    toggle("midi_mixer_fader3_outline", &m.fader3_outline),
    store_255("midi_mixer_fader3_outline_r", &m.fader3_outline_r),
    store_255("midi_mixer_fader3_outline_g", &m.fader3_outline_g),
    store_255("midi_mixer_fader3_outline_b", &m.fader3_outline_b),
    toggle("midi_mixer_fader3_rotate", &m.fader3_rotate),
    store("midi_mixer_fader3_rotate_add", &m.fader3_rotate_add),
    negate("midi_mixer_fader3_rotate_dir", &m.fader3_rotate_dir),
    toggle("midi_mixer_fader3_seq", &m.fader3_seq_play),
    store("midi_mixer_fader3_seq_delay", &m.fader3_seq_delay),

    // A generator's four keys: random part, wave part, frequency, hold.
    store("midi_mixer_fader_gen_rnd", &m.cross_fade_gen.rand),
    store("midi_mixer_fader_gen_sin", &m.cross_fade_gen.sin),
    store("midi_mixer_fader_gen_frq", &m.cross_fade_gen.freq),
    store("midi_mixer_fader_gen_dly", &m.cross_fade_gen.hold),
    store("midi_mixer_fader2_gen_rnd", &m.cross_fade2_gen.rand),
    store("midi_mixer_fader2_gen_sin", &m.cross_fade2_gen.sin),
    store("midi_mixer_fader2_gen_frq", &m.cross_fade2_gen.freq),
    store("midi_mixer_fader2_gen_dly", &m.cross_fade2_gen.hold),
    store("midi_mixer_fader3_gen_rnd", &m.cross_fade3_gen.rand),
    store("midi_mixer_fader3_gen_sin", &m.cross_fade3_gen.sin),
    store("midi_mixer_fader3_gen_frq", &m.cross_fade3_gen.freq),
    store("midi_mixer_fader3_gen_dly", &m.cross_fade3_gen.hold),
    store("midi_mixer_mouse_gen_rnd", &m.mouse_gen.rand),
    store("midi_mixer_mouse_gen_sin", &m.mouse_gen.sin),
    store("midi_mixer_mouse_gen_frq", &m.mouse_gen.freq),
    store("midi_mixer_mouse_gen_dly", &m.mouse_gen.hold),

    store_255("midi_mixer_key_down", &m.key_down),
    store_255("midi_mixer_key_up", &m.key_up),
    store_255("midi_mixer_key_color", &m.key_color),
    row("midi_mixer_row_start", &m.effect_row_start_add, &m.effect_row_start_add_rand),
    row("midi_mixer_row_pos", &m.effect_row_pos_add, &m.effect_row_pos_add_rand),
    row("midi_mixer_row_size", &m.effect_row_size, &m.effect_row_size_rand),
    store_255("midi_mixer_master_level", &m.master_levels),
    store("midi_generators_master_level", &gen_master),
    call("midi_mixer_master_volume", master_volume_set),
    call("midi_timeline_play", timeline_play),
    call("midi_bpm_tap", tap),
    call("midi_bpm_sync", sync),
    toggle("midi_presets_autochange", &preset_autochange.on),
    call("midi_presets_autochange_time", autochange_time),
    toggle("midi_presets_autochange_xfade", &presets_state.fade_on),
    call("midi_presets_autochange_xfade_time", autochange_xfade_time),
};
// The keys that act elsewhere: the touch pad's (midi_events.cpp), the relative groups'
// (midi_mapper.cpp) and the posteffects' (their module reads the outline key through the
// hooks; the other seven are bound and named in the monitor but move nothing).
constexpr MidiKeyRef MIDI_KEYS_ACTING_ELSEWHERE[] = {
    "midi_touchpad_x",       "midi_touchpad_y",       "midi_touchpad_onoff",   "midi_touchpad_but1",
    "midi_touchpad_but2",    "midi_touchpad_but3",    "midi_touchpad_but4",    "midi_touchpad_but5",
    "midi_touchpad_but6",    "midi_touchpad_but7",    "midi_touchpad_but8",    "midi_touchpad_but9",
    "midi_touchpad_but10",   "midi_touchpad_but11",   "midi_touchpad_but12",   "midi_relative_source1",
    "midi_relative_source2", "midi_relative_source3", "midi_relative_master",  "midi_posteffects_vid3d",
    "midi_posteffects_vid3dsphere", "midi_posteffects_luma_pixel", "midi_posteffects_luma_blur",
    "midi_posteffects_emboss_blur", "midi_posteffects_pixelate_int", "midi_posteffects_logz_sigma",
    "midi_posteffects_outline",
};

// Every key of the list has one action row or acts elsewhere, never both, never twice.
consteval bool every_key_acts_once() {
    int uses[MIDI_KEY_COUNT] = {};
    for (const MidiAction& a : MIDI_ACTIONS) ++uses[a.key.row];
    for (const MidiKeyRef k : MIDI_KEYS_ACTING_ELSEWHERE) ++uses[k.row];
    for (const int n : uses)
        if (n != 1) return false;
    return true;
}
static_assert(every_key_acts_once(), "a MIDI key has no action, or more than one");

void act(const MidiAction& a, int32_t v) {
    switch (a.kind) {
        case MidiActionKind::STORE: *a.value = v; break;
        case MidiActionKind::STORE_255: *a.value = midi_doubled(v); break;
        case MidiActionKind::FADER_MAP:
            // With no map loaded there is nothing to choose, and no value may name a map
            // outside the table.
            if (fader_map_count > 0) *a.value = midi_ranged(v, 0, fader_map_count - 1);
            break;
        case MidiActionKind::TOGGLE: *a.value ^= 1; break;
        case MidiActionKind::TOGGLE_BYTE: *a.flag ^= 1; break;
        case MidiActionKind::NEGATE: *a.value = -*a.value; break;
        case MidiActionKind::ROW: *(input_event.ctrl ? a.with_ctrl : a.value) = v; break;
        case MidiActionKind::CALL: a.call(v); break;
    }
}
}  // namespace

void midi_keys_apply() {
    // Only keys on the changing controller can act; most changes have none.
    const uint8_t c = input_event.midi_controllers.last_controller;
    bool bound = false;
    for (const MidiKey* k = midi_keys.data(); k->name && !bound; ++k)
        bound = k->enabled && k->controller == c;
    if (!bound) return;
    for (const MidiAction& a : MIDI_ACTIONS) {
        const int32_t v = midi_key_value_of(a.key);
        if (v >= 0) act(a, v);
    }
}
