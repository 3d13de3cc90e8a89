// The mixer's globals and its reset: the engine-wide switches the composition reads, the
// effect tables' end rows and mixer_reset.
#include <cstring>

#include "core/generator.h"
#include "core/ini.h"
#include "core/mixer_state.h"
#include "core/text.h"
#include "mixer/mixer_local.h"

// Holds the mixer's shared globals, a few small helpers for frames, names and the crossfade table,
// and the reset that gives the mixer state its defaults. mixer_reset clears the whole state first
// and then writes just the values that must not be zero. It reads the screen height and the
// configuration, so both have to be in place before it runs. The globals defined here are left as
// they are by the reset.
uint8_t monoscope = 0;
Picture monoscope_picture;
Picture monoscope_digits;
uint8_t credits_shown = 0;
uint8_t stamp_shown = 0;
Picture stamp_picture;
uint8_t store_point_users = 0;
uint8_t store_point = 0;
uint8_t store_point_index = 0;
uint8_t store_point_users_prev = 0;
uint8_t blur_primed = 0;
int32_t trail_primed = 0;
// A reference, not a buffer of its own: it shares both pointer and pixels with frame_mixer_a, so
// drawing through one name overwrites the other. The two crossfade names below work the same way.
uint32_t*& frame_preview = frame_mixer_a;
SceneCrossfade scene_crossfade = {};
uint32_t*& xfade_snapshot = frame_mixer_b;
uint32_t*& xfade_work = frame_mixer_c;
uint8_t overlays_running = 0;
PresetAutochange preset_autochange = {0, 0, 1000, 0, -1};

// Walks to the null-named end row instead of indexing directly, so a type beyond the table gives
// null and never reads past it.
const CrossfadeType* crossfade_row(uint8_t type) {
    for (int i = 0; crossfade_types[i].name; ++i)
        if (i == type) return &crossfade_types[i];
    return nullptr;
}

void frame_copy(uint32_t* dst, const uint32_t* src) {
    // Copying a frame onto itself is skipped because memcpy does not allow overlap; partly
    // overlapping frames must not be passed.
    if (dst && src && dst != src) std::memcpy(dst, src, frame_pixels() * 4);
}

void mixer_copy_text(char* field, size_t size, const char* text) {
    if (!field || size == 0) return;
    // One byte is kept for the terminator: "cross" into a field of 4 becomes "cro". Null text
    // gives an empty field.
    const size_t n = text ? strnlen(text, size - 1) : 0;
    if (n) std::memcpy(field, text, n);
    field[n] = 0;
}

namespace {
void set_text(char* field, const char* text) { mixer_copy_text(field, MIXER_NAME_SIZE, text); }

// A configured blanking height: 1..h/2 (at least 1 even on a screen of one row), 60 when
// the key is absent, and never more than the screen holds.
int32_t blank_height(const char* key) {
    const int32_t half = screen_height / 2 > 1 ? screen_height / 2 : 1;
    if (ini_has(key)) return ini_get_int_clamped(key, 1, half);
    // With the key absent, 720 rows give 60, while 100 rows give 50.
    return 60 < half ? 60 : half;
}
}  // namespace

void mixer_reset() {
    mixer_state = MixerState{};
    // The frame's bookkeeping too (no worker renders during a reset).
    for (auto& done : mixer_frame.slot_done_flags) done.store(0, std::memory_order_relaxed);
    std::memset(mixer_frame.slot_refs, 0, sizeof mixer_frame.slot_refs);
    std::memset(mixer_frame.slot_referenced, 0, sizeof mixer_frame.slot_referenced);
    std::memset(mixer_frame.fader_effective, 0, sizeof mixer_frame.fader_effective);
    std::memset(mixer_frame.outline_rgb, 0, sizeof mixer_frame.outline_rgb);
    MixerState& m = mixer_state;
    m.brightness = 64;
    for (int32_t* add : {&m.fader_rotate_add, &m.fader2_rotate_add, &m.fader3_rotate_add}) *add = 32;
    for (int32_t* dir : {&m.fader_rotate_dir, &m.fader2_rotate_dir, &m.fader3_rotate_dir}) *dir = 1;
    for (int32_t* dir : {&m.fader_outline_fade_dir, &m.fader2_outline_fade_dir, &m.fader3_outline_fade_dir}) *dir = 1;
    for (Generator* g : {&m.cross_fade_gen, &m.cross_fade2_gen, &m.cross_fade3_gen, &m.mixer_gen, &m.mouse_gen})
        gen_reset(*g);
    // Has to follow gen_reset, so that the reset cannot overwrite these switches.
    m.cross_fade_gen.on = m.cross_fade2_gen.on = m.cross_fade3_gen.on = 1;
    for (char* name : {m.fader, m.fader2, m.fader3}) set_text(name, "cross");
    for (int i = 0; i < MIXER_SEQ_COUNT; ++i) {
        set_text(m.fader_seq[i], "cross");
        set_text(m.fader2_seq[i], "cross");
        set_text(m.fader3_seq[i], "cross");
        set_text(m.blur_seq[i], "motion");
    }
    set_text(m.blur_name, "motion");
    // Only the presence of the key counts here; its value is not read.
    m.output_scanline_blank = ini_has("output_scanline_blank") ? 1 : 0;
    m.output_scanline_blank_top_hei = blank_height("output_scanline_blank_top_hei");
    m.output_scanline_blank_bottom_hei = blank_height("output_scanline_blank_bottom_hei");
    // Lives outside MixerState, so the clearing above does not reach it.
    gen_master = 127;
    m.master_levels = 255;
    m.midi_note = 255;
}
