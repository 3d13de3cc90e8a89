// The MIDI key actions: one controller change turned into engine values, requests and clock
// and timeline steps, tried in a fixed order; every bound key on the changing controller acts.
#include "control/midi_mapper.h"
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

// Routes one controller change into mixer_state, the generators, the preset timers, the audio
// volume and request flags that other code picks up. midi_keys_apply is the entry: it first looks
// for an enabled row on the last controller, then calls one helper per key, and each helper looks
// its key up by name and leaves the target alone when the key has no current value. No key ends
// the pass, so two keys bound to one controller both take effect. Keys that come in groups of the
// same shape go through fader_actions, generator_actions and row_action, which get names and
// targets as arguments.
int32_t master_volume = 0;

namespace {
// One fader's ten settings, for the three faders' rows of the table.
struct FaderKeys {
    // The lists in midi_keys_apply fill this by position. Two swapped names would still compile
    // and drive the wrong setting.
    const char *fmap, *key_level, *outline, *outline_r, *outline_g, *outline_b, *rotate, *rotate_add,
        *rotate_dir, *seq, *seq_delay;
};
// Same order as FaderKeys, with seq_play taking the seq key. The pointers lead into mixer_state,
// which stays the owner.
struct FaderTargets {
    int32_t *map, *key_level, *outline, *outline_r, *outline_g, *outline_b, *rotate, *rotate_add, *rotate_dir,
        *seq_play, *seq_delay;
};

// The fader map rows choose among the loaded maps; with none loaded there is nothing to
// choose, and no value may name a map outside the table.
void store_map(const char* key, int32_t* target) {
    // With 10 maps a value of 64 gives 9 * 64 / 127 = map 4, and 127 gives map 9. Without the
    // guard a count of 0 would make the upper bound -1, and 127 would store -1.
    if (fader_map_count > 0) midi_key_store_range(key, target, 0, fader_map_count - 1);
}

// The calls don't depend on each other. Levels, speeds and delays take the raw 0..127, the outline
// colours the doubled 0..255.
void fader_actions(const FaderKeys& k, const FaderTargets& t) {
    store_map(k.fmap, t.map);
    midi_key_store(k.key_level, t.key_level);
    // Having a current value is what flips the flag; the value itself, 0 included, does not
    // matter.
    midi_key_toggle(k.outline, t.outline);
    midi_key_store_255(k.outline_r, t.outline_r);
    midi_key_store_255(k.outline_g, t.outline_g);
    midi_key_store_255(k.outline_b, t.outline_b);
    midi_key_toggle(k.rotate, t.rotate);
    midi_key_store(k.rotate_add, t.rotate_add);
    // Only the sign turns: 1 becomes -1 and back again, and a 0 stays 0.
    if (midi_key_has_value(k.rotate_dir)) *t.rotate_dir = -*t.rotate_dir;
    midi_key_toggle(k.seq, t.seq_play);
    midi_key_store(k.seq_delay, t.seq_delay);
}

// A generator's four keys: random part, wave part, frequency, hold.
void generator_actions(const char* const (&keys)[4], Generator& g) {
    midi_key_store(keys[0], &g.rand);
    midi_key_store(keys[1], &g.sin);
    midi_key_store(keys[2], &g.freq);
    midi_key_store(keys[3], &g.hold);
}
// generator_actions reads these tables by index, so the order decides the target: the gen_dly name
// has to be last to reach hold. A table of another length does not compile.
constexpr const char* FADER_GEN[4] = {"midi_mixer_fader_gen_rnd", "midi_mixer_fader_gen_sin",
                                      "midi_mixer_fader_gen_frq", "midi_mixer_fader_gen_dly"};
constexpr const char* FADER2_GEN[4] = {"midi_mixer_fader2_gen_rnd", "midi_mixer_fader2_gen_sin",
                                       "midi_mixer_fader2_gen_frq", "midi_mixer_fader2_gen_dly"};
constexpr const char* FADER3_GEN[4] = {"midi_mixer_fader3_gen_rnd", "midi_mixer_fader3_gen_sin",
                                       "midi_mixer_fader3_gen_frq", "midi_mixer_fader3_gen_dly"};
constexpr const char* MOUSE_GEN[4] = {"midi_mixer_mouse_gen_rnd", "midi_mixer_mouse_gen_sin",
                                      "midi_mixer_mouse_gen_frq", "midi_mixer_mouse_gen_dly"};

// Only raises flags; no picture or state is written here. The GUI's own flags are raised as well,
// but just while it is shown.
void snap_actions() {
    if (midi_key_has_value("midi_snap_screen")) {
        printscreen_request = 0;  // a pending snapshot key would ask a second time
        snap_screen_request = 1;
        if (gui_shown) gui_snap_screen_flag = 1;
    }
    if (midi_key_has_value("midi_snap_state")) {
        snap_state_request = 1;
        if (gui_shown) gui_snap_state_flag = 1;
    }
    // Nothing here writes AVI frames: the frame sink records instead.
    if (midi_key_has_value("midi_save_avi")) log_line("AVI recording is not available");
}

// One key serves two targets. The Ctrl state held in input_event at the time of the change picks
// the one to write, and the other keeps its value.
void row_action(const char* key, int32_t* plain, int32_t* random) {
    midi_key_store(key, input_event.ctrl ? random : plain);
}
}  // namespace

// Reads the change from input_event, so it must be stored there before this runs.
void midi_keys_apply() {
    // Only keys on the changing controller can act; most changes have none.
    const uint8_t c = input_event.midi_controllers.last_controller;
    bool bound = false;
    // The row with a null name ends the table. Unbound rows hold controller 0, so without the
    // enabled test a change on controller 0 would match them all.
    for (const MidiKey* k = midi_keys.data(); k->name && !bound; ++k)
        bound = k->enabled && k->controller == c;
    if (!bound) return;
    MixerState& m = mixer_state;
    // The 255 form lets a fader at its end stop reach 255; plain doubling of 127 would stop at
    // 254.
    midi_key_store_255("midi_mixer_xfade", &m.cross_fade);
    midi_key_store("midi_mixer_blur", &m.blur);
    midi_key_store("midi_mixer_tdistort", &m.time_distort);
    midi_key_store_255("midi_mixer_xfade2", &m.cross_fade2);
    midi_key_store_255("midi_mixer_xfade3", &m.cross_fade3);
    midi_key_store("midi_mixer_contrast", &m.contrast);
    midi_key_store("midi_mixer_brightness", &m.brightness);
    midi_key_store("midi_mixer_colorize", &m.colorize);
    midi_key_store_255("midi_mixer_colorize_color", &m.colorize_color);
    snap_actions();
    store_map("midi_mixer_tdistort_map", &m.time_distort_map);
    midi_key_toggle("midi_mixer_fader_fmap_3rd", &m.fader_map_3rd);
    // monoscope is a single byte, hence the byte form: a 32-bit write would reach into whatever
    // lies behind it.
    midi_key_toggle_byte("midi_monoscope", &monoscope);
    // A new fader setting needs a field in both structs, a line in fader_actions and an entry at
    // the same place in all six lists here.
    fader_actions({"midi_mixer_fader_fmap", "midi_mixer_fader_key_level", "midi_mixer_fader_outline",
                   "midi_mixer_fader_outline_r", "midi_mixer_fader_outline_g", "midi_mixer_fader_outline_b",
                   "midi_mixer_fader_rotate", "midi_mixer_fader_rotate_add", "midi_mixer_fader_rotate_dir",
                   "midi_mixer_fader_seq", "midi_mixer_fader_seq_delay"},
                  {&m.fader_map, &m.fader_key_level, &m.fader_outline, &m.fader_outline_r, &m.fader_outline_g,
                   &m.fader_outline_b, &m.fader_rotate, &m.fader_rotate_add, &m.fader_rotate_dir,
                   &m.fader_seq_play, &m.fader_seq_delay});
    fader_actions({"midi_mixer_fader2_fmap", "midi_mixer_fader2_key_level", "midi_mixer_fader2_outline",
                   "midi_mixer_fader2_outline_r", "midi_mixer_fader2_outline_g",
                   "midi_mixer_fader2_outline_b", "midi_mixer_fader2_rotate", "midi_mixer_fader2_rotate_add",
                   "midi_mixer_fader2_rotate_dir", "midi_mixer_fader2_seq", "midi_mixer_fader2_seq_delay"},
                  {&m.fader2_map, &m.fader2_key_level, &m.fader2_outline, &m.fader2_outline_r,
                   &m.fader2_outline_g, &m.fader2_outline_b, &m.fader2_rotate, &m.fader2_rotate_add,
                   &m.fader2_rotate_dir, &m.fader2_seq_play, &m.fader2_seq_delay});
    fader_actions({"midi_mixer_fader3_fmap", "midi_mixer_fader3_key_level", "midi_mixer_fader3_outline",
                   "midi_mixer_fader3_outline_r", "midi_mixer_fader3_outline_g",
                   "midi_mixer_fader3_outline_b", "midi_mixer_fader3_rotate", "midi_mixer_fader3_rotate_add",
                   "midi_mixer_fader3_rotate_dir", "midi_mixer_fader3_seq", "midi_mixer_fader3_seq_delay"},
                  {&m.fader3_map, &m.fader3_key_level, &m.fader3_outline, &m.fader3_outline_r,
                   &m.fader3_outline_g, &m.fader3_outline_b, &m.fader3_rotate, &m.fader3_rotate_add,
                   &m.fader3_rotate_dir, &m.fader3_seq_play, &m.fader3_seq_delay});
    generator_actions(FADER_GEN, m.cross_fade_gen);
    generator_actions(FADER2_GEN, m.cross_fade2_gen);
    generator_actions(FADER3_GEN, m.cross_fade3_gen);
    generator_actions(MOUSE_GEN, m.mouse_gen);
    midi_key_store_255("midi_mixer_key_down", &m.key_down);
    midi_key_store_255("midi_mixer_key_up", &m.key_up);
    midi_key_store_255("midi_mixer_key_color", &m.key_color);
    row_action("midi_mixer_row_start", &m.effect_row_start_add, &m.effect_row_start_add_rand);
    row_action("midi_mixer_row_pos", &m.effect_row_pos_add, &m.effect_row_pos_add_rand);
    row_action("midi_mixer_row_size", &m.effect_row_size, &m.effect_row_size_rand);
    midi_key_store_255("midi_mixer_master_level", &m.master_levels);
    midi_key_store("midi_generators_master_level", &gen_master);
    if (midi_key_has_value("midi_mixer_master_volume")) {
        // Whole percent, rounded down: 127 gives 100, 64 gives 6400 / 127 = 50, and 1 gives 0.
        const int32_t percent = midi_key_value("midi_mixer_master_volume") * 100 / 127;
        audio_set_volume(static_cast<uint32_t>(percent));
        master_volume = percent;
    }
    if (midi_key_has_value("midi_timeline_play")) timeline_toggle();
    if (midi_key_has_value("midi_bpm_tap")) bpm_tap();
    if (midi_key_has_value("midi_bpm_sync")) bpm_reset_phase();
    midi_key_toggle_byte("midi_presets_autochange", &preset_autochange.on);
    // The test has to come first, because midi_key_value answers -1 for a key without a value and
    // that would be multiplied into the time. A value of 4 gives 1000, and 127 gives 31750.
    if (midi_key_has_value("midi_presets_autochange_time"))
        preset_autochange.step_time = midi_key_value("midi_presets_autochange_time") * 250;
    midi_key_toggle_byte("midi_presets_autochange_xfade", &presets_state.fade_on);
    // Same scale and same need for the test as the step time above.
    if (midi_key_has_value("midi_presets_autochange_xfade_time"))
        presets_state.fade_time = midi_key_value("midi_presets_autochange_xfade_time") * 250;
}
