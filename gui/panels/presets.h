// The presets panel's launching: a launcher entry launched with the panel's scene fade,
// remembered as the last launch and named on the panel's info line; the grid's clicks and
// the last launch's snapshot and timeline binding.
//
// Threads: the core thread (the engine tick, the MIDI mapper, the mixer's step, GUI input).
#pragma once
#include <cstdint>

// The bank (0..7) the presets grid shows; grid clicks launch from it.
extern int32_t presets_bank;

// The preset launched last: the entry's name (null before any launch and after launching an
// unused entry), its bank and index.
struct PresetsLast {
    const char* name;
    uint8_t bank;
    uint8_t index;
};
extern PresetsLast presets_last;

// Frames the info line and the grid still redraw (a redraw request sets the GUI's count).
extern int32_t presets_info_redraw;
extern int32_t presets_grid_redraw;

// The panel's defaults (presets_state and the mixer's automatic change), with "no preset"
// on the info line.
void presets_state_defaults();
// Launches launcher entry (bank 0..7, index 0..63): pending after half the fade time for the
// fade type "motion", else at once; remembered as the last launch; with fading on, a
// "fx_scene_fade" event now.
void presets_launch(int32_t bank, int32_t index);
// Grid click: button 0 launches from presets_bank (and in timeline mode adds a cue at the
// timeline cursor), button 1 flips the entry's mark.
void presets_cell_click(int32_t index, uint8_t button);
// A state snapshot asked under the last launch's name: its file is rewritten.
void presets_update_last();
// The selected timeline cue takes the last launched entry.
void presets_replace_last();
// The grid redraws whole at the next refresh (a snapshot entered the launcher).
void presets_gui_touch();
