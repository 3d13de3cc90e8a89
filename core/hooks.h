// Hooks through which engine start-up, the frame and shutdown reach subsystems built in
// libraries above core. Each is a function pointer with a default: most do nothing until
// their subsystem lands; a few have working defaults so that the engine runs without them.
// The application installs the real functions before engine_init; tests install fakes and
// call engine_hooks_reset() afterwards.
//
// Threads: the hooks are set before the engine threads start and only read afterwards.
// Each hook runs on the core thread unless its comment says otherwise.
#pragma once
#include <cstdint>

#include "core/registry.h"

struct Picture;

struct EngineHooks {
    // ---- engine_init, in call order ----
    // Replay start-up. Default: seeds rand from the clock, allocates the engine frame
    // buffers, points frame_current at frame_main, takes the start tick, resets the beat clock.
    void (*replay_start)();
    void (*gfxlib_init)();          // blend table, fonts, resampling tables
    void (*freetype_init)();        // TrueType engine; logs its own failure
    void (*faders_init)();          // fader maps and channel_buffers. Default: the nine channel_buffers
    void (*mixer_init)();           // the mixer's buffers (frame_back among them)
    void (*mixer_reset)();          // mixer state and its engine values to defaults
    void (*midi_mapper_init)();     // MIDI mapping keys
    void (*launcher_clear)();       // empties the launcher banks
    void (*timeline_init)();        // timeline music and cues
    void (*glshaders_load_list)();  // output shader list (only with the GL output on)
    // Loads a picture by name; false when it could not be read. Default: nothing is found.
    bool (*load_picture)(Picture& picture, const char* name);
    void (*free_picture)(Picture& picture);  // default frees the pixels with free_mem
    void (*midi_in_clear)();        // empties the MIDI input queue
    void (*info_text_clear)();      // the info overlay's text buffer

    // ---- module loading and posteffects start-up ----
    void (*img_cache_init)();       // end of sources_load: the noise picture into an empty cache
    // The posteffects module's handler. Default: a placeholder that reports an empty
    // parameter set and leaves frames as they are.
    ModuleProc posteffects_handler;
    void (*combos_load)();          // loads the combo files into the posteffects' edit block
    void (*raster_row_table_init)();  // the rasterizer's row-offset table

    // ---- per frame ----
    // time_step: steps the mixer's generators; an enabled fader generator moves its fader's
    // base position for this frame (fader_effective keeps the unmoved bases).
    void (*mixer_update_autofades)();
    // time_step: MSG_TICK to the slots. Default: slots 0-3 with the step scaled by their speed
    // (20 ms steps with a carried remainder for fixed-tick slots).
    void (*mixer_advance_sources)(int32_t step);
    // engine_tick: compose frame_output. Default: renders inline each of slots 0-3 whose done
    // flag is clear and shows the first solo slot, else slot 0.
    void (*mixer_render_frame)(int32_t step);

    // ---- engine_tick, in call order (core thread) ----
    void (*records_log_module_position)();  // the tracker's position record (music_kind 1)
    void (*midi_mapper_tick)();             // MIDI controllers into engine values, touch pad, MSG_INPUT
    void (*records_log_mixer_changes)();    // a "mixer" record for every engine value that changed
    void (*triggers_fire)(int type);        // due triggers of a type (0 every frame, 3 keys) with their check
    void (*records_play)(int32_t time);     // runs the record events due by `time`
    void (*clipboard_tool_tick)();          // the clipboard tool's pending paste
    void (*records_unmark_from)(int32_t time);  // loop jump: events from `time` on are unplayed again

    // ---- input routing (core thread) ----
    // Inserts a record event in time order: row keys and the wheel button.
    void (*records_append)(int32_t time, const char* command, const char* argument, int flag);
    void (*hotkeys_handle)(uint8_t key);      // a pressed key that is not a row key
    void (*fader_input_by_index)(int view);   // views 0-2: the current input to fader 3, 1 or 2
    bool (*msdos_active)();                   // the PC emulator source takes the keyboard
    void (*msdos_key_input)(uint8_t character, uint8_t scan, uint8_t ctrl, uint8_t alt);
    void (*gui_key)(uint8_t key, uint8_t modifiers, bool down);  // a key for the shown GUI
    bool (*gui_text_active)();                // a GUI text entry or text callback takes characters
    void (*gui_text_char)(uint8_t character);
    // Pointer, buttons (3), press edges (3) and wheel for the shown GUI.
    void (*gui_mouse)(int32_t x, int32_t y, const uint8_t* buttons, const uint8_t* pressed, int32_t wheel);
    bool (*gui_mouse_held)();                 // a GUI widget holds the mouse

    // ---- shutdown ----
    void (*shutdown_modules)();     // default: modules_unload_all

    // ---- the shell: core thread start-up, frame loop, UI thread and shutdown ----
    // Prints `text` as plain text (not a format) into the picture at (x, y) with bitmap font
    // `font`; an 8-bit picture takes `level` as the glyphs' grey level. Loader thread, while
    // the core thread starts the engine.
    void (*font_print_pic)(Picture& picture, uint32_t level, int32_t x, int32_t y, int font, const char* text);
    void (*create_show_scene)();                  // the show's scene, once the displays are up
    void (*timeline_start)();                     // the timeline's cues become record events
    void (*music_play_stream)(const char* file);  // default: logs that nothing plays it
    // Frame loop, before the engine tick: exchanges the fader bases with fader_effective, so
    // the composition sees the moved positions and everything else the bases.
    void (*mixer_swap_fader_values)();
    // UI thread: a file dropped on the main window. Default: logs it and does nothing else.
    void (*preset_drop)(const char* path);
    // UI thread, each running pass: the launch pad's page lights, while the launcher asks.
    void (*launchpad_page_leds)();
    void (*osc_close)();             // stops the network receiver
    void (*midi_in_close_all)();     // stops and closes every open MIDI input
    void (*launchpad_leds_clear)();  // every pad of the launch pad off

    // ---- fader maps (names and count, read by fadermap_find and fadermap_name) ----
    int (*fader_map_count)();       // default: one map, "missing-fader"
    const char* (*fader_map_key)(int index);
};

extern EngineHooks engine_hooks;

// Every hook back to its default.
void engine_hooks_reset();
