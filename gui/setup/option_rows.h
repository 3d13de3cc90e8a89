// The rows of the setup's four option tables, in the order in which they are written. Only
// gui/setup/options.cpp includes it: the tables are built from these rows.
#pragma once
#include <array>
#include <cstddef>
#include <iterator>

#include "gui/setup/options.h"

namespace setup_rows_detail {
// Short names that keep each table row on one line; kinds without one here are written with their
// full SETUP_KIND_ name, and a plain switch has kind 0. The using-directive after this namespace
// puts these names in the scope of whatever includes the header, so a second includer could meet
// clashes with names as short as K_INT or K_RAW. K_RES goes with a null key: it marks rows that
// take up room on a page but hold no option.
constexpr uint8_t K_INT = SETUP_KIND_INTEGER, K_TEXT = SETUP_KIND_TEXT, K_RAW = SETUP_KIND_RAW,
                  K_CTRL = SETUP_KIND_CONTROLLER, K_BUT = SETUP_KIND_BUTTON, K_SRC = SETUP_KIND_SOURCE,
                  K_TOOL = SETUP_KIND_TOOL, K_MIDI_IN = SETUP_KIND_MIDI_IN, K_RES = SETUP_KIND_RESERVED;
// Two groups of the main table share this title, and each has a sound_device and a music row. The
// keys are therefore not unique: a search that stops at its first match, as the monitor's search
// for midi_control_device does, would reach just the earlier row of such a pair. Sharing the
// constant keeps the two headings worded alike.
constexpr const char* AUDIO = "Audio Options";
}  // namespace setup_rows_detail
using namespace setup_rows_detail;

// {layout, on, key, kind, title, default}
inline constexpr SetupOptionRow setup_rows_main[] = {
    {0x00, 1, "###########################", K_RAW, nullptr, nullptr},
    {0x00, 1, "# Velmora config file #", K_RAW, nullptr, nullptr},
    {0x00, 1, "###########################", K_RAW, nullptr, nullptr},
    {0x08, 1, "resolution", SETUP_KIND_RESOLUTION, "Startup & Engine", nullptr},
    {0x00, 1, "render_cores", SETUP_KIND_CORES, nullptr, nullptr},
    {0x00, 0, "master_last", 0, nullptr, nullptr},
    {0x00, 0, "master_with_fx", 0, nullptr, nullptr},
    {0x00, 0, "glgpu", 0, nullptr, nullptr},
    {0x00, 1, "interactive", 0, nullptr, nullptr},
    {0x00, 0, "fastquit", 0, nullptr, nullptr},
    {0x00, 1, "log", 0, nullptr, nullptr},
    {0x00, 0, "noloader", 0, nullptr, nullptr},
    {0x00, 0, "loader_priority", K_INT, nullptr, "%02d,1,5,3"},
    {0x00, 0, "fps25", 0, nullptr, nullptr},
    {0x00, 1, "fps_max", K_INT, nullptr, "%02d,1,99,60"},
    {0x00, 0, "fps_nolimit", 0, nullptr, nullptr},
    {0x00, 0, "info_show", 0, nullptr, nullptr},
    {0x00, 0, "mac_keyb", 0, nullptr, nullptr},
    {0x00, 0, "gen_old", 0, nullptr, nullptr},
    {0x12, 0, "app_switch_on", 0, nullptr, nullptr},
    {0x08, 1, "state_dir", K_TEXT, "Video, Image and Preset Saving", "states"},
    {0x00, 1, "avi_dir", K_TEXT, nullptr, "avi"},
    {0x00, 1, "snap_dir", K_TEXT, nullptr, "snap"},
    {0x00, 1, "state_source_dir", K_TEXT, nullptr, "snap_source"},
    {0x00, 0, "saveavi", 0, nullptr, nullptr},
    {0x00, 0, "saveavi_fps", K_INT, nullptr, "%03d,1,120,25"},
    {0x00, 0, "saveavi_split_seconds", K_INT, nullptr, "%03d,1,999,30"},
    {0x12, 0, "saveavi_nosplit", 0, nullptr, nullptr},
    {0x08, 0, "timeline", K_TEXT, "Timeline", "timeline.ctd"},
    {0x00, 0, "timeline_music", K_TEXT, nullptr, "music.mp3"},
    {0x00, 0, "timeline_play", 0, nullptr, nullptr},
    {0x12, 0, "timeline_midi_start_play", 0, nullptr, nullptr},
    {0x08, 0, "replay", K_TEXT, "Recording and Replay of Timeline/State Script", "timeline.ctl"},
    {0x00, 0, "record", K_TEXT, nullptr, "timeline.ctl"},
    {0x00, 0, "norecord", 0, nullptr, nullptr},
    {0x00, 0, "record_key", K_TEXT, nullptr, ""},
    {0x14, 0, "record_mouse", 0, nullptr, nullptr},
    {0x08, 1, "display_primary", SETUP_KIND_PRIMARY, "Display Settings", nullptr},
    {0x01, 1, "display_secondary", SETUP_KIND_SECONDARY, nullptr, nullptr},
    {0x00, 0, "output_mode", SETUP_KIND_OUTPUT_MODE, nullptr, nullptr},
    {0x00, 0, "output_mode_nostretch", 0, nullptr, nullptr},
    {0x00, 0, "output_scanline_start", K_INT, nullptr, "%03d,0,638,60"},
    {0x00, 0, "output_scanline_end", K_INT, nullptr, "%03d,1,639,420"},
    {0x00, 0, "output_scanline_blank", 0, nullptr, nullptr},
    {0x00, 0, "output_shader", K_TEXT, nullptr, "velmora\\shader.tga"},
    {0x00, 0, "output_shift_x", K_INT, nullptr, "%03d,0,639,0"},
    {0x12, 0, "output_shift_y", K_INT, nullptr, "%03d,0,479,0"},
    {0x08, 0, "gui_windowed", 0, "GUI Customization", nullptr},
    {0x00, 0, "gui_mode", SETUP_KIND_GUI_MODE, nullptr, nullptr},
    {0x00, 0, "gui_windowed_type", SETUP_KIND_WINDOW_TYPE, nullptr, nullptr},
    {0x00, 0, "gui_wallpaper", K_TEXT, nullptr, "velmora\\wallpaper.tga"},
    {0x00, 0, "gui_windowed_topmost", 0, nullptr, nullptr},
    {0x00, 0, "gui_plock_on", 0, nullptr, nullptr},
    {0x00, 0, "quadra_raw", 0, nullptr, nullptr},
    {0x12, 0, "posteffects_gens_all", 0, nullptr, nullptr},
    {0x08, 0, "midi_control_device", K_MIDI_IN, "Midi Devices", nullptr},
    {0x00, 0, "midi_launch_device", K_MIDI_IN, nullptr, nullptr},
    {0x00, 0, "midi_launch_device_out", SETUP_KIND_MIDI_OUT, nullptr, nullptr},
    {0x12, 0, "midi_sync_device", K_MIDI_IN, nullptr, nullptr},
    {0x08, 0, "bpm", K_INT, "BPM", "%03d,1,999,90"},
    {0x12, 0, "bpm_sync", SETUP_KIND_BPM_SYNC, nullptr, nullptr},
    {0x08, 0, "sound_device", K_INT, AUDIO, "%02d,0,15,0"},
    {0x12, 0, "music", K_TEXT, nullptr, "music.mp3"},
    {0x08, 0, "sound_device", K_INT, AUDIO, "%02d,0,15,0"},
    {0x00, 0, "nosound", 0, nullptr, nullptr},
    {0x00, 0, "sound_record_on", 0, nullptr, nullptr},
    {0x00, 0, "sound_record", K_TEXT, nullptr, "record.raw"},
    {0x00, 0, "sound_record_device", K_INT, nullptr, "%02d,0,15,0"},
    {0x00, 0, "music", K_TEXT, nullptr, "music.mp3"},
    {0x00, 0, "music_hotkey", K_TEXT, nullptr, ""},
    {0x00, 0, "replay_music", K_TEXT, nullptr, "music.mp3"},
    {0x00, 0, "restart", 0, nullptr, nullptr},
    {0x12, 0, "restart_time", K_TEXT, nullptr, "00:00:00.000"},
    // Loopback: an OSC sender on this machine reaches it; nothing outside does by default.
    {0x08, 0, "osc_ip", K_TEXT, "Networking", "127.0.0.1"},
    {0x00, 0, "osc_port", K_INT, nullptr, "%04d,0,9999,7777"},
    {0x12, 0, "osc_address", K_TEXT, nullptr, "/velmora"},
    {0x00, 0, "preset_xfmotion_frames", K_INT, "Misc Options", "%02d,1,70,1"},
    {0x04, 0, "launchpad_load_states", 0, nullptr, nullptr},
    {0x00, 0, nullptr, 0, nullptr, nullptr},
};

// A source's own settings follow its source_ row directly, as aviplay_list to aviplay_bank_start
// follow source_aviplay, so a new setting belongs inside that run. The gifmaker_ rows are the
// exception and stand after the whole list of tools. Five sources start switched on: shifter,
// black, capture, typer and render. An integer row's last column holds a printf format and three
// numbers in one string, as in "%04d,0,3840,512", so all four parts must stay in place when one is
// edited. The last row has a null key and ends any walk over the table; it is not counted in
// SETUP_SOURCES_COUNT.
inline constexpr SetupOptionRow setup_rows_sources[] = {
    {0x1a, 0, "sources_off", 0, "Sources", nullptr},
    {0x48, 0, "source_aviplay", K_SRC, nullptr, nullptr},
    {0x00, 0, "aviplay_list", K_TEXT, nullptr, "list.txt"},
    {0x00, 0, "aviplay_hd_list", K_TEXT, nullptr, "list_hd.txt"},
    {0x00, 0, "aviplay_xfd", 0, nullptr, nullptr},
    {0x00, 0, "aviplay_xfd_time", K_INT, nullptr, "%03d,1,5000,1000"},
    {0x11, 0, "aviplay_bank_start", K_INT, nullptr, "%02d,0,99,77"},
    {0x48, 0, "source_picblur", K_SRC, nullptr, nullptr},
    {0x11, 0, "picblur_dir", K_TEXT, nullptr, "list.txt"},
    {0x59, 1, "source_shifter", K_SRC, nullptr, nullptr},
    {0x59, 1, "source_black", K_SRC, nullptr, nullptr},
    {0x48, 0, "source_noise", K_SRC, nullptr, nullptr},
    {0x11, 0, "noise_list", K_TEXT, nullptr, "list.txt"},
    {0x48, 1, "source_capture", K_SRC, nullptr, nullptr},
    {0x00, 0, "capture_device", K_INT, nullptr, "%02d,0,15,0"},
    {0x00, 0, "capture_buffer_size", K_INT, nullptr, "%02d,1,128,16"},
    {0x00, 0, "capture_nodialogs", 0, nullptr, nullptr},
    {0x00, 0, "capture_16:9", 0, nullptr, nullptr},
    {0x00, 0, "capture_wide_full", 0, nullptr, nullptr},
    {0x00, 0, "capture_deinterlace", 0, nullptr, nullptr},
    {0x00, 0, "capture_tis_fullhd", 0, nullptr, nullptr},
    {0x11, 0, "capture_flip_vert", 0, nullptr, nullptr},
    {0x48, 1, "source_typer", K_SRC, nullptr, nullptr},
    {0x11, 0, "typer_font", K_TEXT, nullptr, "list.txt"},
    {0x59, 0, "source_slider", K_SRC, nullptr, nullptr},
    {0x59, 1, "source_render", K_SRC, nullptr, nullptr},
    {0x48, 0, "source_swfplay", K_SRC, nullptr, nullptr},
    {0x14, 0, "swfplay_list", K_TEXT, nullptr, "list.txt"},
    {0x00, 0, "source_painter", K_SRC, nullptr, nullptr},
    {0x00, 0, "source_mk-3d", K_SRC, nullptr, nullptr},
    {0x00, 0, "source_rotozoom", K_SRC, nullptr, nullptr},
    {0x00, 0, "source_alfapic", K_SRC, nullptr, nullptr},
    {0x00, 0, "source_picliner", K_SRC, nullptr, nullptr},
    {0x00, 0, "source_picblock", K_SRC, nullptr, nullptr},
    {0x00, 0, "source_picslicer", K_SRC, nullptr, nullptr},
    {0x00, 0, "source_mk-schm", K_SRC, nullptr, nullptr},
    {0x00, 0, "source_copper", K_SRC, nullptr, nullptr},
    {0x00, 0, "source_mtadist", K_SRC, nullptr, nullptr},
    {0x00, 0, "source_picwave", K_SRC, nullptr, nullptr},
    {0x00, 0, "source_picmaze", K_SRC, nullptr, nullptr},
    {0x00, 0, "source_picplasma", K_SRC, nullptr, nullptr},
    {0x00, 0, "source_genetron", K_SRC, nullptr, nullptr},
    {0x00, 0, "source_lumatron", K_SRC, nullptr, nullptr},
    {0x00, 0, "source_poemviz", K_SRC, nullptr, nullptr},
    {0x00, 0, "source_banner", K_SRC, nullptr, nullptr},
    {0x00, 0, "tool_shaders", K_TOOL, nullptr, nullptr},
    {0x00, 0, "tool_colors", K_TOOL, nullptr, nullptr},
    {0x00, 0, "tool_generators", K_TOOL, nullptr, nullptr},
    {0x00, 0, "tool_painter", K_TOOL, nullptr, nullptr},
    {0x00, 0, "tool_gifmaker", K_TOOL, nullptr, nullptr},
    {0x00, 0, "tool_browser", K_TOOL, nullptr, nullptr},
    {0x00, 0, "tool_clipboard", K_TOOL, nullptr, nullptr},
    {0x00, 0, "gifmaker_fixdim", 0, nullptr, nullptr},
    {0x00, 0, "gifmaker_wid", K_INT, nullptr, "%04d,0,3840,512"},
    {0x00, 0, "gifmaker_hei", K_INT, nullptr, "%04d,0,2160,512"},
    {0x00, 0, nullptr, 0, nullptr, nullptr},
};

// The MIDI monitor's place on a page: reserved records without a key, then the table's end.
inline constexpr SetupOptionRow setup_monitor_rows[SETUP_MONITOR_ROWS + 1] = {
    {0x08, 0, nullptr, K_RES, "Midi Monitor", nullptr},
    {0x82, 0, nullptr, K_RES, nullptr, nullptr},
    {0x02, 0, nullptr, K_RES, nullptr, nullptr},
    {0x02, 0, nullptr, K_RES, nullptr, nullptr},
    {0x02, 0, nullptr, K_RES, nullptr, nullptr},
    {0x02, 0, nullptr, K_RES, nullptr, nullptr},
    {0x02, 0, nullptr, K_RES, nullptr, nullptr},
    {0x02, 0, nullptr, K_RES, nullptr, nullptr},
    {0x02, 0, nullptr, K_RES, nullptr, nullptr},
    {0x02, 0, nullptr, K_RES, nullptr, nullptr},
    {0x02, 0, nullptr, K_RES, nullptr, nullptr},
    {0x02, 0, nullptr, K_RES, nullptr, nullptr},
    {0x02, 0, nullptr, K_RES, nullptr, nullptr},
    {0x02, 0, nullptr, K_RES, nullptr, nullptr},
    {0x02, 0, nullptr, K_RES, nullptr, nullptr},
    {0x02, 0, nullptr, K_RES, nullptr, nullptr},
    {0x02, 0, nullptr, K_RES, nullptr, nullptr},
    {0x10, 0, nullptr, K_RES, nullptr, nullptr},
    {0x00, 0, nullptr, 0, nullptr, nullptr},
};

namespace setup_rows_detail {
// A MIDI table: its keyed rows followed by the monitor's rows.
template <size_t N>
constexpr std::array<SetupOptionRow, N + SETUP_MONITOR_ROWS + 1> with_monitor(
    const SetupOptionRow (&keyed)[N]) {
    // The size is the N keyed rows, the monitor's rows and one row for the table's end. The empty
    // braces matter: before C++20 a constexpr function may not declare a variable without
    // initializing it, and they also give each row null pointers and zeros until the loops below
    // fill it.
    std::array<SetupOptionRow, N + SETUP_MONITOR_ROWS + 1> rows{};
    // Copied row by row because a std::array can't be initialized from a built-in array. N is
    // deduced from the argument, so a row added to a keyed table moves the monitor's rows down by
    // itself. The keyed table must not bring an end row of its own: its null key would come before
    // the monitor's title row and shift the monitor by one place.
    for (size_t i = 0; i < N; ++i) rows[i] = keyed[i];
    // The <= is deliberate: it takes SETUP_MONITOR_ROWS + 1 entries, the last being the row that
    // ends the table. With the 33 keyed rows of the misc table, the monitor's title row lands at
    // index 33 and the end row at 33 + SETUP_MONITOR_ROWS, the last element of the array. With <
    // the end row would still be all null and zero from the initialization, but it would no longer
    // come from setup_monitor_rows.
    for (size_t i = 0; i <= SETUP_MONITOR_ROWS; ++i) rows[N + i] = setup_monitor_rows[i];
    // The result is a std::array by value, which a function can return where a built-in array
    // can't be returned.
    return rows;
}
}  // namespace setup_rows_detail

// These are 66 rows with no end row, since with_monitor adds what follows them. Each key must
// begin with "midi_": the monitor cuts the first five characters off and shows the rest, so
// midi_mixer_xfade is listed as "mixer_xfade". All rows start switched off, and the monitor passes
// over such rows, so an incoming controller gets no name from this table until a row is switched
// on, by the learn for example. K_BUT and K_CTRL rows are matched in the same way there, by the
// controller number alone.
inline constexpr SetupOptionRow setup_rows_midi_mixer_keyed[] = {
    {0x08, 0, "midi_mixer_xfade", K_CTRL, "Sources' Crossfades", nullptr},
    {0x00, 0, "midi_mixer_xfade2", K_CTRL, nullptr, nullptr},
    {0x12, 0, "midi_mixer_xfade3", K_CTRL, nullptr, nullptr},
    {0x08, 0, "midi_mixer_contrast", K_CTRL, "Master Mixer Posteffects", nullptr},
    {0x00, 0, "midi_mixer_brightness", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_colorize", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_colorize_color", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_blur", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_tdistort", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_tdistort_map", K_CTRL, nullptr, nullptr},
    {0x80, 0, "midi_mixer_key_down", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_key_up", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_key_color", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_row_size", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_row_pos", K_CTRL, nullptr, nullptr},
    {0x12, 0, "midi_mixer_row_start", K_CTRL, nullptr, nullptr},
    {0x08, 0, "midi_mixer_fader_gen_rnd", K_CTRL, "Generators", nullptr},
    {0x00, 0, "midi_mixer_fader_gen_sin", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader_gen_frq", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader_gen_dly", K_CTRL, nullptr, nullptr},
    {0x80, 0, "midi_mixer_fader2_gen_rnd", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader2_gen_sin", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader2_gen_frq", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader2_gen_dly", K_CTRL, nullptr, nullptr},
    {0x80, 0, "midi_mixer_fader3_gen_rnd", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader3_gen_sin", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader3_gen_frq", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader3_gen_dly", K_CTRL, nullptr, nullptr},
    {0x80, 0, "midi_mixer_mouse_gen_rnd", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_mouse_gen_sin", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_mouse_gen_frq", K_CTRL, nullptr, nullptr},
    {0x14, 0, "midi_mixer_mouse_gen_dly", K_CTRL, nullptr, nullptr},
    {0x08, 0, "midi_mixer_fader_fmap", K_CTRL, "Faders' Parameters", nullptr},
    {0x00, 0, "midi_mixer_fader_key_level", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader_outline", K_BUT, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader_outline_r", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader_outline_g", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader_outline_b", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader_rotate", K_BUT, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader_rotate_add", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader_rotate_dir", K_BUT, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader_seq", K_BUT, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader_seq_delay", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader_fmap_3rd", K_BUT, nullptr, nullptr},
    {0x80, 0, "midi_mixer_fader2_fmap", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader2_key_level", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader2_outline", K_BUT, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader2_outline_r", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader2_outline_g", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader2_outline_b", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader2_rotate", K_BUT, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader2_rotate_add", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader2_rotate_dir", K_BUT, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader2_seq", K_BUT, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader2_seq_delay", K_CTRL, nullptr, nullptr},
    {0x80, 0, "midi_mixer_fader3_fmap", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader3_key_level", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader3_outline", K_BUT, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader3_outline_r", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader3_outline_g", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader3_outline_b", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader3_rotate", K_BUT, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader3_rotate_add", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader3_rotate_dir", K_BUT, nullptr, nullptr},
    {0x00, 0, "midi_mixer_fader3_seq", K_BUT, nullptr, nullptr},
    {0x14, 0, "midi_mixer_fader3_seq_delay", K_CTRL, nullptr, nullptr},
};
// Built at compile time, so joining the two parts costs nothing at startup. The type is a
// std::array, unlike the built-in arrays of the main and sources tables, which is why code that
// wants a row pointer has to call data() on it. Code that walks it until a null key sees the 66
// options and stops at the monitor's title row; reaching the reserved rows takes a walk by count.
inline constexpr auto setup_rows_midi_mixer = with_monitor(setup_rows_midi_mixer_keyed);

// As in the mixer table, the keys need the "midi_" prefix and the list has no end row. The monitor
// searches this table after the mixer's and doesn't stop at a match, so when a mixer row and a row
// here are both on with the same controller, both flash but the name shown is the one from here.
// The longest key, midi_presets_autochange_xfade_time, leaves 29 characters after the cut, well
// within the monitor's 64 byte text; a much longer key would be shown shortened.
inline constexpr SetupOptionRow setup_rows_midi_misc_keyed[] = {
    {0x08, 0, "midi_snap_screen", K_BUT, "Savings & Engine", nullptr},
    {0x00, 0, "midi_snap_state", K_BUT, nullptr, nullptr},
    {0x00, 0, "midi_save_avi", K_BUT, nullptr, nullptr},
    {0x00, 0, "midi_monoscope", K_BUT, nullptr, nullptr},
    {0x00, 0, "midi_timeline_play", K_BUT, nullptr, nullptr},
    {0x00, 0, "midi_bpm_tap", K_BUT, nullptr, nullptr},
    {0x12, 0, "midi_bpm_sync", K_BUT, nullptr, nullptr},
    {0x08, 0, "midi_touchpad_on", 0, "Touch Pad", nullptr},
    {0x80, 0, "midi_touchpad_x", K_CTRL, "", nullptr},
    {0x00, 0, "midi_touchpad_y", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_touchpad_onoff", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_touchpad_but1", K_BUT, nullptr, nullptr},
    {0x00, 0, "midi_touchpad_but2", K_BUT, nullptr, nullptr},
    {0x00, 0, "midi_touchpad_but3", K_BUT, nullptr, nullptr},
    {0x00, 0, "midi_touchpad_but4", K_BUT, nullptr, nullptr},
    {0x00, 0, "midi_touchpad_but5", K_BUT, nullptr, nullptr},
    {0x00, 0, "midi_touchpad_but6", K_BUT, nullptr, nullptr},
    {0x00, 0, "midi_touchpad_but7", K_BUT, nullptr, nullptr},
    {0x00, 0, "midi_touchpad_but8", K_BUT, nullptr, nullptr},
    {0x00, 0, "midi_touchpad_but9", K_BUT, nullptr, nullptr},
    {0x00, 0, "midi_touchpad_but10", K_BUT, nullptr, nullptr},
    {0x00, 0, "midi_touchpad_but11", K_BUT, nullptr, nullptr},
    {0x12, 0, "midi_touchpad_but12", K_BUT, nullptr, nullptr},
    {0x08, 0, "midi_presets_autochange", K_BUT, "Presets", nullptr},
    {0x00, 0, "midi_presets_autochange_time", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_presets_autochange_xfade", K_BUT, nullptr, nullptr},
    {0x12, 0, "midi_presets_autochange_xfade_time", K_CTRL, nullptr, nullptr},
    {0x08, 0, "midi_mixer_master_level", K_CTRL, "Misc", nullptr},
    {0x14, 0, "midi_generators_master_level", K_CTRL, nullptr, nullptr},
    {0x08, 0, "midi_relative_source1", K_CTRL, "Posteffects Relative", nullptr},
    {0x00, 0, "midi_relative_source2", K_CTRL, nullptr, nullptr},
    {0x00, 0, "midi_relative_source3", K_CTRL, nullptr, nullptr},
    {0x12, 0, "midi_relative_master", K_CTRL, nullptr, nullptr},
};
// Has 33 keyed rows, then the same monitor block as the mixer table, so a change to
// setup_monitor_rows alters both MIDI tables at once.
inline constexpr auto setup_rows_midi_misc = with_monitor(setup_rows_midi_misc_keyed);

namespace setup_rows_detail {
// Counts the rows before the first null key, which is how far a walk that tests the key would get.
// It takes a pointer so that the built-in arrays and the data() of the std::array tables can both
// be passed. The table must contain a row with a null key. In the assertions below, a table
// without one makes the compiler reject the read past its end, so the mistake can't reach a
// running program.
constexpr int keyed_rows(const SetupOptionRow* rows) {
    // Ends as an index as well as a count: for the misc table it stops at 33, the position of the
    // monitor's title row.
    int n = 0;
    while (rows[n].key) ++n;
    // A table whose first row has no key gives 0.
    return n;
}
}  // namespace setup_rows_detail

// The + 1 is the end row. Adding or removing an option here means changing SETUP_MAIN_COUNT with
// it, or the build stops; the count has to be 78 for the rows above, including the three raw rows
// of the file's heading, which have keys like any other row.
static_assert(std::size(setup_rows_main) == SETUP_MAIN_COUNT + 1);
// SETUP_SOURCES_COUNT has to be 55 here, and again the end row is extra.
static_assert(std::size(setup_rows_sources) == SETUP_SOURCES_COUNT + 1);
// For the MIDI tables the named count covers the keyed rows alone, so the monitor's rows are added
// separately. Code that sizes something by SETUP_MIDI_MIXER_COUNT leaves no room for them.
static_assert(std::size(setup_rows_midi_mixer) == SETUP_MIDI_MIXER_COUNT + SETUP_MONITOR_ROWS + 1);
// Both MIDI tables take the same SETUP_MONITOR_ROWS, so a mismatch in one of these two lines alone
// points to that table's keyed rows or its count.
static_assert(std::size(setup_rows_midi_misc) == SETUP_MIDI_MISC_COUNT + SETUP_MONITOR_ROWS + 1);
// The size check can't see where the null keys are. A row in the middle that lost its key would
// leave the size right, yet walks would end there and silently drop every later option: a null key
// at index 10 would make this count 10 instead of 78.
static_assert(keyed_rows(setup_rows_main) == SETUP_MAIN_COUNT);
// Also catches an end row replaced by a real option: the size would still agree, but the count
// would run on past the array and fail to compile.
static_assert(keyed_rows(setup_rows_sources) == SETUP_SOURCES_COUNT);
// Shows that the first null key is exactly where the monitor's rows begin, so the search for a
// controller's name covers all the mixer options and none of the reserved rows.
static_assert(keyed_rows(setup_rows_midi_mixer.data()) == SETUP_MIDI_MIXER_COUNT);
// The same holds for the misc table. Giving a key to the monitor's first row would break this line
// and the one before it, because the count would run on into the monitor's block.
static_assert(keyed_rows(setup_rows_midi_misc.data()) == SETUP_MIDI_MISC_COUNT);
