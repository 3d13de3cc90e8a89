// Defaults of the engine hooks: nothing, a log line, or core's own work.
#include "core/hooks.h"

#include "core/engine.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/picture.h"
#include "core/text.h"
#include "core/timing.h"
#include "platform/clock.h"
#include "platform/crt_rand.h"

namespace {
void nothing() {}
void nothing_int(int) {}
void nothing_time(int32_t) {}
void nothing_key(uint8_t) {}
// Answers msdos_active, gui_text_active and gui_mouse_held, so by default nothing claims the
// keyboard or the mouse.
bool no() { return false; }

void default_replay_start() {
    crt_srand(clock_ms());
    frame_buffers_alloc();  // engine_init checks that every buffer exists
    // Follows the allocation, so frame_current takes frame_main as the allocation left it.
    frame_current = frame_main;
    time_start();
    bpm_reset();
}

// For mixer_init true means success; false here would count as a fatal start-up error.
bool yes() { return true; }
int32_t no_marked() { return 0; }
// The result is a status, not a count: 1 says there is no such entry, and bank and entry stay
// unwritten, so a caller must test it before reading them.
int no_nth_marked(int32_t, int32_t*, int32_t*) { return 1; }
void no_presets_launch(int32_t, int32_t) {}

bool no_picture(Picture& /*picture*/, const char* /*name*/) { return false; }

void default_free_picture(Picture& picture) {
    // The size is worked out from the picture itself, so this has to run before the fields below
    // are cleared.
    free_mem(picture.pixels, static_cast<size_t>(picture_bytes(picture)), true);
    picture.pixels = nullptr;
    picture.width = 0;
    picture.height = 0;
}

// A parameter set of no bytes that changes no frame.
int placeholder_posteffects(int /*message*/, ModuleCall* call) {
    // Static, because the caller keeps the address after the return; one byte, since C++ has no
    // zero-length array. Every call hands out the same block, whatever the message.
    static uint8_t edit_block[1];
    call->state_block = edit_block;
    call->state_size = 0;
    call->result = 0;
    return 0;
}

void no_frame_blend_mode(uint32_t* const*, uint32_t* const*, int32_t, int32_t, int32_t, int32_t) {}
// Goes with midi_key_zero: a 0 from there can't be told from a received 0, so this answer is what
// says that no value exists.
bool no_midi_key_value(const char*) { return false; }
int32_t midi_key_zero(const char*) { return 0; }
// Returns true despite its name: true lets start-up go on without the 2D library.
bool no_gfxlib() { return true; }
void no_combo(ModuleCall*) {}
int32_t no_midi_key(const char*) { return -1; }
void no_control_change(int32_t, int32_t) {}
const char* no_midi_key_name(int32_t) { return nullptr; }
void no_record(int32_t, const char*, const char*, int) {}
// No define table is consulted, so a "$name" goes to decimal_value as it stands.
int32_t plain_number(const char* text) { return decimal_value(text); }
// With min 0 and max 127, the text "300" gives 127 and "64" stays 64.
int32_t plain_number_clamped(const char* text, int32_t min, int32_t max) {
    return clamp_int(decimal_value(text), min, max);
}
void no_msdos_key(uint8_t, uint8_t, uint8_t, uint8_t) {}
void no_capture_frame(const uint8_t*, size_t) {}
void no_gui_key(uint8_t, uint8_t, uint8_t, bool) {}
void no_text_char(uint8_t, uint8_t) {}
void no_gui_mouse(int32_t, int32_t, const uint8_t*, const uint8_t*, int32_t) {}
void no_app_command(uint16_t) {}

// Unloads the modules only; no record stream is saved by this default.
void default_shutdown_modules() { modules_unload_all(); }
void default_music_play_stream(const char* file) { log_printf("> MUSIC < no stream player: %s not played", file); }
void default_preset_drop(const char* path) { log_printf("> drop < %s: no launcher takes it", path); }
void no_state_snap(const char*) {}
void no_screen_snap() {}

// With a count of 0, a loop over the maps never asks for a key, and no_fader_map_key answers null
// to a direct call.
int no_fader_maps() { return 0; }
const char* no_fader_map_key(int) { return nullptr; }

constexpr EngineHooks default_hooks = {
    .shell =
        {
            .output_recreate = nothing,
            .gui_displays_recreate = nothing,
            .displays_release = nothing,
        },
    .data =
        {
            .load_picture = no_picture,
            .free_picture = default_free_picture,
        },
    .gfx =
        {
            .gfxlib_init = no_gfxlib,
            .freetype_init = nothing,
            .img_cache_init = nothing,
            .raster_row_table_init = nothing,
            .glshaders_load_list = nothing,
            .model3d_release = nothing,
            .picture_scale = nullptr,
            .picture_scale8 = nullptr,
        },
    .mixer =
        {
            .faders_init = nothing,
            .mixer_init = yes,
            .mixer_reset = nothing,
            .mixer_update_autofades = nothing,
            .mixer_advance_sources = nothing_time,
            .mixer_render_frame = nothing_time,
            .mixer_swap_fader_values = nothing,
            .fader_map_count = no_fader_maps,
            .fader_map_key = no_fader_map_key,
        },
    .posteffects =
        {
            .posteffects_handler = placeholder_posteffects,
            .combos_load = nothing,
            .frame_blend_mode = no_frame_blend_mode,
            .combos_command = no_combo,
            .fader_snap_write = nothing,
        },
    .control =
        {
            .replay_start = default_replay_start,
            .launcher_clear = nothing,
            .timeline_init = nothing,
            .timeline_start = nothing,
            .records_log_module_position = nothing,
            .records_log_mixer_changes = nothing,
            .triggers_fire = nothing_int,
            .records_play = nothing_time,
            .records_unmark_from = nothing_time,
            .records_append = no_record,
            .records_define_lookup = plain_number,
            .records_define_value_clamped = plain_number_clamped,
            .hotkeys_handle = nothing_key,
            .launcher_count_marked = no_marked,
            .launcher_nth_marked = no_nth_marked,
            .fader_input_by_index = nothing_int,
            .music_play_stream = default_music_play_stream,
            .preset_drop = default_preset_drop,
            .state_snap_run = no_state_snap,
            .screen_snap_run = no_screen_snap,
            .launchpad_page_leds = nothing,
            .launchpad_leds_clear = nothing,
            .osc_close = nothing,
            .shutdown_modules = default_shutdown_modules,
        },
    .midi =
        {
            .midi_mapper_init = nothing,
            .midi_in_clear = nothing,
            .midi_mapper_tick = nothing,
            .midi_in_close_all = nothing,
            .midi_in_tick = nothing,
            .midi_key_name_for_controller = no_midi_key_name,
            .midi_key_has_value = no_midi_key_value,
            .midi_key_value = midi_key_zero,
            .midi_key_controller = no_midi_key,
            .midi_control_change = no_control_change,
        },
    .sources =
        {
            .msdos_active = no,
            .msdos_key_input = no_msdos_key,
            .capture_frame_receiver = no_capture_frame,
        },
    .tools =
        {
            .clipboard_tool_tick = nothing,
        },
    .gui =
        {
            .info_text_clear = nothing,
            .info_overlay = [](uint32_t*) {},
            .gui_key = no_gui_key,
            .gui_text_active = no,
            .gui_text_char = no_text_char,
            .gui_mouse = no_gui_mouse,
            .gui_mouse_held = no,
            .gui_app_command = no_app_command,
            .gui_midi_control = no_control_change,
            .presets_launch = no_presets_launch,
            .presets_gui_touch = nothing,
            .pe_ranges_refresh = nothing,
        },
    .show =
        {
            .create_show_scene = [] { return 0; },
            .end_show_scene = nothing,
        },
};
}  // namespace

// The constexpr source makes this constant initialization, so the pointers are set before any
// constructor of a global object runs.
EngineHooks engine_hooks = default_hooks;

// Copies the whole table, dropping every installed group at once; the install functions must run
// again to get them back. The assignment is not atomic, so no other thread may be reading hooks
// meanwhile.
void engine_hooks_reset() { engine_hooks = default_hooks; }
