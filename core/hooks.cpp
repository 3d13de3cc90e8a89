// Defaults of the engine hooks.
#include "core/hooks.h"

#include <cstring>
#include <utility>

#include "core/engine.h"
#include "core/generator.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/mixer_state.h"
#include "core/picture.h"
#include "core/slots.h"
#include "core/text.h"
#include "core/timing.h"
#include "platform/clock.h"
#include "platform/crt_rand.h"

namespace {
void nothing() {}

void default_replay_start() {
    crt_srand(clock_ms());
    frame_buffers_alloc();  // engine_init checks that every buffer exists
    frame_current = frame_main;
    time_start();
    bpm_reset();
}

void default_faders_init() {
    for (uint32_t*& frame : channel_buffers)
        if (!frame) frame_buffer_alloc(&frame);
}

bool no_picture(Picture& /*picture*/, const char* /*name*/) { return false; }

void default_free_picture(Picture& picture) {
    free_mem(picture.pixels, static_cast<size_t>(picture_bytes(picture)), true);
    picture.pixels = nullptr;
    picture.width = 0;
    picture.height = 0;
}

// A parameter set of no bytes that changes no frame.
int placeholder_posteffects(int /*message*/, ModuleCall* call) {
    static uint8_t edit_block[1];
    call->state_block = edit_block;
    call->state_size = 0;
    call->result = 0;
    return 0;
}

// Milliseconds left over from the 20 ms steps of fixed-tick slots.
int32_t fixed_tick_remainder[SOURCE_SLOT_COUNT];

void default_mixer_advance_sources(int32_t step) {
    if (step < 0) step = 0;
    for (int slot = 0; slot < SOURCE_SLOT_COUNT; ++slot) {
        const SourceSlot& s = source_slots[slot];
        const int32_t scaled = static_cast<int32_t>(static_cast<int64_t>(step) * s.speed / 100);
        int32_t steps = scaled;
        if (s.fixed_tick) {
            const int32_t total = fixed_tick_remainder[slot] + scaled;
            steps = total / 20;
            fixed_tick_remainder[slot] = total % 20;
        }
        ModuleCall tick;
        tick.tick_steps = static_cast<uint8_t>(steps > 255 ? 255 : steps);
        slot_send(slot, MSG_TICK, &tick);
    }
}

// The first of slots 0-3 with its solo flag shows alone; otherwise slot 0.
void default_mixer_render_frame(int32_t /*step*/) {
    for (int slot = 0; slot < SOURCE_SLOT_COUNT; ++slot) {
        if (mixer_state.slot_done_flags[slot].load(std::memory_order_acquire)) continue;
        slot_render(slot, &channel_buffers[slot]);
        mixer_state.slot_done_flags[slot].store(1, std::memory_order_release);
    }
    int shown = 0;
    for (int slot = 0; slot < SOURCE_SLOT_COUNT; ++slot) {
        if (source_slots[slot].solo.load(std::memory_order_relaxed)) {
            shown = slot;
            break;
        }
    }
    if (frame_output && channel_buffers[shown])
        std::memcpy(frame_output, channel_buffers[shown],
                    static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height) * 4);
}

// Steps the mixer's generators; the fader generators move the base positions for this frame
// (mixer_swap_fader_values then hands the moved values to the composition and restores the
// bases, so generator offsets never accumulate).
void default_mixer_update_autofades() {
    MixerState& m = mixer_state;
    int32_t* base[3] = {&m.cross_fade, &m.cross_fade2, &m.cross_fade3};
    Generator* fader_gen[3] = {&m.cross_fade_gen, &m.cross_fade2_gen, &m.cross_fade3_gen};
    const int32_t delta = time_delta.load(std::memory_order_relaxed);
    for (int f = 0; f < 3; ++f) m.fader_effective[f] = *base[f];
    gen_step(m.mixer_gen, delta, 1);
    gen_step(m.mouse_gen, delta, 4);
    for (int f = 0; f < 3; ++f) {
        gen_step(*fader_gen[f], delta / 20, 2);
        if (fader_gen[f]->on && fader_gen[f]->output)
            *base[f] = clamp_int(*base[f] + fader_gen[f]->output, 0, 255);
    }
}

void default_mixer_swap_fader_values() {
    MixerState& m = mixer_state;
    std::swap(m.cross_fade, m.fader_effective[0]);
    std::swap(m.cross_fade2, m.fader_effective[1]);
    std::swap(m.cross_fade3, m.fader_effective[2]);
}

void nothing_int(int) {}
void nothing_time(int32_t) {}
void nothing_key(uint8_t) {}
bool no() { return false; }
void no_record(int32_t, const char*, const char*, int) {}
void no_msdos_key(uint8_t, uint8_t, uint8_t, uint8_t) {}
void no_gui_key(uint8_t, uint8_t, bool) {}
void no_gui_mouse(int32_t, int32_t, const uint8_t*, const uint8_t*, int32_t) {}

void default_shutdown_modules() { modules_unload_all(); }

void no_font_print(Picture&, uint32_t, int32_t, int32_t, int, const char*) {}
void default_music_play_stream(const char* file) { log_printf("> MUSIC < no stream player: %s not played", file); }
void default_preset_drop(const char* path) { log_printf("> drop < %s: no launcher takes it", path); }

constexpr const char* fixture_fader_maps[] = {"missing-fader"};
int default_fader_map_count() { return static_cast<int>(sizeof fixture_fader_maps / sizeof fixture_fader_maps[0]); }
const char* default_fader_map_key(int index) {
    return index >= 0 && index < default_fader_map_count() ? fixture_fader_maps[index] : nullptr;
}

constexpr EngineHooks default_hooks = {
    .replay_start = default_replay_start,
    .gfxlib_init = nothing,
    .freetype_init = nothing,
    .faders_init = default_faders_init,
    .mixer_init = nothing,
    .mixer_reset = nothing,
    .midi_mapper_init = nothing,
    .launcher_clear = nothing,
    .timeline_init = nothing,
    .glshaders_load_list = nothing,
    .load_picture = no_picture,
    .free_picture = default_free_picture,
    .midi_in_clear = nothing,
    .info_text_clear = nothing,
    .img_cache_init = nothing,
    .posteffects_handler = placeholder_posteffects,
    .combos_load = nothing,
    .raster_row_table_init = nothing,
    .mixer_update_autofades = default_mixer_update_autofades,
    .mixer_advance_sources = default_mixer_advance_sources,
    .mixer_render_frame = default_mixer_render_frame,
    .records_log_module_position = nothing,
    .midi_mapper_tick = nothing,
    .records_log_mixer_changes = nothing,
    .triggers_fire = nothing_int,
    .records_play = nothing_time,
    .clipboard_tool_tick = nothing,
    .records_unmark_from = nothing_time,
    .records_append = no_record,
    .hotkeys_handle = nothing_key,
    .fader_input_by_index = nothing_int,
    .msdos_active = no,
    .msdos_key_input = no_msdos_key,
    .gui_key = no_gui_key,
    .gui_text_active = no,
    .gui_text_char = nothing_key,
    .gui_mouse = no_gui_mouse,
    .gui_mouse_held = no,
    .shutdown_modules = default_shutdown_modules,
    .font_print_pic = no_font_print,
    .create_show_scene = nothing,
    .timeline_start = nothing,
    .music_play_stream = default_music_play_stream,
    .mixer_swap_fader_values = default_mixer_swap_fader_values,
    .preset_drop = default_preset_drop,
    .launchpad_page_leds = nothing,
    .osc_close = nothing,
    .midi_in_close_all = nothing,
    .launchpad_leds_clear = nothing,
    .fader_map_count = default_fader_map_count,
    .fader_map_key = default_fader_map_key,
};
}  // namespace

EngineHooks engine_hooks = default_hooks;

void engine_hooks_reset() {
    engine_hooks = default_hooks;
    std::memset(fixed_tick_remainder, 0, sizeof fixed_tick_remainder);
}
