// GUI state that the display layer and the GUI share. It lives in core so that every layer
// reaches it without an upward include.
//
// Threads: the core thread writes these during a run (the main thread in the launch screen).
#pragma once
#include <cstdint>

#include "core/picture.h"

// Frames left in which the panel frame clears the picture and the grid and shows the panels
// again; raised, as a rule to gui_redraw_count, so that every frame buffer is rebuilt.
extern uint8_t gui_rebuild;
// The number of frame buffers every GUI change is drawn into, one a frame: 0 until the GUI
// start sets it (2).
extern int32_t gui_redraw_count;
// While set, the information overlay marks the mouse position (the hotkeys toggle it; the
// colour-key transition sets it while clicks pick colours).
extern uint8_t pointer_marker;

// The posteffect layer the panels edit, 0..3 (3 the master); its parameters are in the edit
// block while the panels run. Posteffects and tools read it, the panels write it. Starts at 0.
extern int32_t pe_gui_channel;
// The source pages: the page whose widgets are being handled (0 left, 1 right) and the slot
// each page shows (0..3 the source slots, 4 and 5 the tool slots, -1 none). Module pages
// reach their slot as source_page_slot[source_page_panel]. Start at 0.
extern int32_t source_page_panel;
extern int32_t source_page_slot[2];

// The presets panel's launch settings. The MIDI mapper's keys write the scene fade's switch
// and time (the crossfade of the automatic preset change), the panel launches with them; the
// automatic change's own fields are the mixer's preset_autochange. Zero until the panel's
// defaults are set (presets_state_defaults, gui/panels/presets.h).
struct PresetsState {
    uint8_t timeline_mode;  // a click on the presets grid also appends a timeline entry
    uint8_t fade_on;        // a launch also appends the scene-fade event
    uint8_t fade_type;      // 0..7 into "cross|adds|blow|stripe_shift|block_move|motion|adds_blur|banner"
    int32_t fade_time;      // ms
    int32_t fade_param;
    Picture info_pic;       // 8-bit, 246 x 8: the last launched name
};
extern PresetsState presets_state;

// The fader map each of the three mixer fader panels last drew as its thumbnail; -1 makes
// that panel draw it again (a tool that rewrote a map sets all three).
extern int32_t mixer_map_thumb_cache[3];

// Back to the start values (tests only).
void gui_shared_reset_for_test();
