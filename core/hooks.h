// Hooks through which core and the lower layers reach subsystems built in libraries above
// them. The hooks are grouped by the library that provides them; each library fills its
// own group in `<folder>_install_hooks()` (declared in `<folder>/<folder>.h`), which the
// application calls before engine_init. Core's defaults do nothing or only log, so that a
// library that is not linked leaves its part of the engine quiet. Tests install fakes and
// call engine_hooks_reset() afterwards.
//
// Threads: the hooks are set before the engine threads start and only read afterwards.
// Each hook runs on the core thread unless its comment says otherwise.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/registry.h"

struct Picture;

// Resamplers for load_picture (pitches in pixels, 0 = the image's own width; the 32-bit one
// writes blue, green and red only).
using PictureScaleFn = void (*)(uint8_t* dst, int32_t dst_width, int32_t dst_height, const uint8_t* src,
                                int32_t src_width, int32_t src_height, int32_t src_pitch, int32_t dst_pitch);

// The application shell (app/): outputs and displays that state commands rebuild.
struct ShellHooks {
    void (*output_recreate)();        // the outputs again, as after lost presents
    void (*gui_displays_recreate)();  // the displays again and a full GUI redraw
    void (*displays_release)();       // every display given back
};

// The data layer (data/).
struct DataHooks {
    // Loads a picture by name; false when it could not be read. Default: nothing is found.
    bool (*load_picture)(Picture& picture, const char* name);
    void (*free_picture)(Picture& picture);  // default frees the pixels with free_mem
};

// The 2D graphics library, the rasterizer and the output shaders (gfx/).
struct GfxHooks {
    // The shared tables of the 2D library. False on a fatal start-up error, whose cause the
    // hook leaves in engine_init_failure. Default: true.
    bool (*gfxlib_init)();
    void (*freetype_init)();          // TrueType engine; logs its own failure
    void (*img_cache_init)();         // end of sources_load: the noise picture into an empty cache
    void (*raster_row_table_init)();  // the rasterizer's row-offset table
    void (*glshaders_load_list)();    // output shader list (only with the GL output on)
    void (*model3d_release)();        // the 3D models' part of unloading every module
    // Bilinear resamplers of load_picture, any thread. Null (the default): an asked size is
    // ignored (logged once).
    PictureScaleFn picture_scale;   // 32-bit pictures
    PictureScaleFn picture_scale8;  // 8-bit pictures
};

// The mixer, faders and transitions (mixer/).
struct MixerHooks {
    // Fader maps and channel_buffers (engine_init checks the buffers). Default: nothing, so a
    // test without the mixer makes its own channel buffers.
    void (*faders_init)();
    // The mixer's buffers and tables; false when one could not be allocated (a fatal start-up
    // error: engine_init_failure names the mixer). Default: true.
    bool (*mixer_init)();
    void (*mixer_reset)();   // mixer state and its engine values to defaults
    // time_step: steps the mixer's generators; an enabled fader generator moves its fader's
    // base position for this frame (mixer_frame.fader_effective keeps the unmoved bases).
    void (*mixer_update_autofades)();
    // time_step: MSG_TICK to the slots, the step scaled by their speed.
    void (*mixer_advance_sources)(int32_t step);
    // engine_tick: compose frame_output from the slots' channel_buffers.
    void (*mixer_render_frame)(int32_t step);
    // Frame loop, before the engine tick: exchanges the fader bases with mixer_frame.fader_effective, so
    // the composition sees the moved positions and everything else the bases.
    void (*mixer_swap_fader_values)();
    // Fader maps (names and count, read by fadermap_find and fadermap_name). Default: none.
    int (*fader_map_count)();
    const char* (*fader_map_key)(int index);
};

// The posteffects module and its kernels (posteffects/).
struct PosteffectsHooks {
    // The posteffects module's handler. Default: a placeholder that reports an empty
    // parameter set and leaves frames as they are.
    ModuleProc posteffects_handler;
    void (*combos_load)();  // loads the combo files into the posteffects' edit block
    // frame_blend_mode(&a, &b, level, mode, reverse, generator): blends two screen frames by
    // mix mode, the result in frame A in every mode (with reverse frame B is overwritten
    // too); the two pointer cells are not changed. Default: nothing.
    void (*frame_blend_mode)(uint32_t* const* a, uint32_t* const* b, int32_t level, int32_t mode, int32_t reverse,
                             int32_t generator);
    // One combo command line (call->param_line) for channel call->slot. Default: nothing.
    void (*combos_command)(ModuleCall* call);
    // The grey pictures that FADER SNAP took on the channels' render threads, into the fader
    // map. Core thread, after the render workers have handed back and before the faders run.
    // Default: nothing.
    void (*fader_snap_write)();
};

// The command layer: replay and records, triggers, timeline, hotkeys, launcher, OSC (control/).
struct ControlHooks {
    // Replay start-up. Default: seeds rand from the clock, allocates the engine frame
    // buffers, points frame_current at frame_main, takes the start tick, resets the beat clock.
    void (*replay_start)();
    void (*launcher_clear)();   // empties the launcher banks
    void (*timeline_init)();    // timeline music and cues
    void (*timeline_start)();   // the timeline's cues become record events
    void (*records_log_module_position)();  // the tracker's position record (music_kind 1)
    void (*records_log_mixer_changes)();    // a "mixer" record for every engine value that changed
    void (*triggers_fire)(int type);        // due triggers of a type (0 every frame, 3 keys) with their check
    void (*records_play)(int32_t time);     // runs the record events due by `time`
    void (*records_unmark_from)(int32_t time);  // loop jump: events from `time` on are unplayed again
    // Inserts a record event in time order: row keys and the wheel button.
    void (*records_append)(int32_t time, const char* command, const char* argument, int flag);
    // A number field of command text that may name a record define ("$name" after one
    // optional sign). Default: the text's decimal value.
    int32_t (*records_define_lookup)(const char* text);
    // The same held within min..max, min tested first. Default: the decimal value, clamped.
    int32_t (*records_define_value_clamped)(const char* text, int32_t min, int32_t max);
    void (*hotkeys_handle)(uint8_t key);     // a pressed key that is not a row key
    // Launcher entries both used and marked, for the presets' automatic change. Default: 0.
    int32_t (*launcher_count_marked)();
    // The n-th such entry (from 0): 0 with bank and entry filled, 1 when there is none.
    // Default: 1.
    int (*launcher_nth_marked)(int32_t n, int32_t* bank, int32_t* entry);
    void (*fader_input_by_index)(int view);  // views 0-2: the current input to fader 3, 1 or 2
    void (*music_play_stream)(const char* file);  // default: logs that nothing plays it
    // UI thread: a file dropped on the main window. Default: logs it and does nothing else.
    void (*preset_drop)(const char* path);
    // End of the engine tick while a state snapshot is asked for: the state written from
    // frame_output to `name` (an update) or, with null, to a new file. Default: nothing.
    void (*state_snap_run)(const char* name);
    // End of the engine tick while a screen snapshot is asked for: frame_output written as a
    // TGA into the snapshot folder. Default: nothing.
    void (*screen_snap_run)();
    // UI thread, each running pass: the launch pad's page lights, while the launcher asks.
    void (*launchpad_page_leds)();
    void (*launchpad_leds_clear)();  // every pad of the launch pad off
    void (*osc_close)();             // stops the network receiver
    // Saves the record stream and unloads every module. Default: modules_unload_all.
    void (*shutdown_modules)();
};

// The MIDI mapper and MIDI input.
struct MidiHooks {
    void (*midi_mapper_init)();    // MIDI mapping keys
    void (*midi_in_clear)();       // empties the MIDI input queue
    void (*midi_mapper_tick)();    // MIDI controllers into engine values, touch pad, MSG_INPUT
    void (*midi_in_close_all)();   // stops and closes every open MIDI input
    // engine_tick, before the mapper: what the MIDI input left for the core thread (the
    // timeline's start and stop from the clock device, controller changes for the GUI).
    void (*midi_in_tick)();
    // The name, without "midi_", of the enabled MIDI key on a controller; null when none
    // (default). MIDI device thread: it reads the key table that start-up filled.
    const char* (*midi_key_name_for_controller)(int32_t controller);
    // Whether a named MIDI key is assigned and has received a value, and that value (0..127).
    // Default: no value.
    bool (*midi_key_has_value)(const char* name);
    int32_t (*midi_key_value)(const char* name);
    // The controller assigned to a named MIDI key, -1 when none (default: none).
    int32_t (*midi_key_controller)(const char* key);
    // One controller change fed in as if it came from the device (default: nothing).
    void (*midi_control_change)(int32_t controller, int32_t value);
};

// Visual sources that reach past the module protocol (sources/).
struct SourcesHooks {
    bool (*msdos_active)();  // the PC emulator source takes the keyboard
    void (*msdos_key_input)(uint8_t character, uint8_t scan, uint8_t ctrl, uint8_t alt);
    // The live capture source's receiver, on the capture device's reader thread: one
    // delivered frame's bytes and their count. Default: the frame is dropped.
    void (*capture_frame_receiver)(const uint8_t* data, size_t length);
};

// Tools that reach past the module protocol (tools/).
struct ToolsHooks {
    void (*clipboard_tool_tick)();  // engine_tick: the clipboard tool's pending paste
};

// The engine-drawn GUI and the info overlay (gui/).
struct GuiHooks {
    void (*info_text_clear)();  // the info overlay's text buffer
    // The information overlay (and the pointer) into a frame about to be shown, when switched
    // on; frame_current points at the same frame during the call. Default: nothing.
    void (*info_overlay)(uint32_t* frame);
    // A key for the shown GUI: virtual key, scan code, MOD_* mask, pressed or released.
    void (*gui_key)(uint8_t key, uint8_t scan, uint8_t modifiers, bool down);
    bool (*gui_text_active)();  // a GUI text entry, or else the command prompt, takes characters
    // A typed character with the scan code of its key (so F-keys and typed text differ).
    void (*gui_text_char)(uint8_t character, uint8_t scan);
    // Pointer, buttons (3), press edges (3) and wheel for the shown GUI.
    void (*gui_mouse)(int32_t x, int32_t y, const uint8_t* buttons, const uint8_t* pressed, int32_t wheel);
    bool (*gui_mouse_held)();   // a GUI widget holds the mouse
    // An application command (16 bits) to the GUI as an input event of kind 3, routed by
    // gui_input. Called only while the GUI is present.
    void (*gui_app_command)(uint16_t command);
    // A MIDI controller change to the GUI as an input event of kind 5. Called only while the
    // GUI is present. Default: nothing.
    void (*gui_midi_control)(int32_t controller, int32_t value);
    // Launches a launcher entry's preset (the presets' automatic change, MIDI notes).
    // Default: nothing.
    void (*presets_launch)(int32_t bank, int32_t entry);
    // A state snapshot entered the launcher: the presets grid redraws whole. Default: nothing.
    void (*presets_gui_touch)();
    // The posteffects picture list changed: the panel's bounds that follow it are set again.
    // Called only with a GUI display. Default: nothing.
    void (*pe_ranges_refresh)();
};

// The show's 3D framework and scenes (show/).
struct ShowHooks {
    // The show's scene, once the displays are up: 0, or the exit code of a fatal failure.
    int (*create_show_scene)();
    // At shutdown, while the GL window is still there: the scene's drawing threads stop and
    // give back their contexts. Default: nothing.
    void (*end_show_scene)();
};

struct EngineHooks {
    ShellHooks shell;
    DataHooks data;
    GfxHooks gfx;
    MixerHooks mixer;
    PosteffectsHooks posteffects;
    ControlHooks control;
    MidiHooks midi;
    SourcesHooks sources;
    ToolsHooks tools;
    GuiHooks gui;
    ShowHooks show;
};

extern EngineHooks engine_hooks;

// Every hook back to its default.
void engine_hooks_reset();
