// The panel layout of the VJ GUI: which panel windows are on screen after a full redraw.
// The windows are built by their own panels and found here by title; a window not built
// shows nothing.
//
// Threads: the core thread (the GUI frame).
#pragma once
#include <cstdint>

// The optional presets and timeline windows are shown while these are set. Nothing turns
// them off, so they start set.
extern uint8_t presets_window_shown;
extern uint8_t timeline_window_shown;

// Shows the panels of the current layout: the mixer and top bar, the presets and timeline
// windows while their flags are set, the info view, the one open popup (menu, structure,
// about), the posteffects window of pe_gui_channel and each source page's window for its
// slot, then the view bar and the focus row. Both source pages are rebuilt by their next pass.
void gui_panels_show();
// The source window title of a page slot: "SOURCE 1".."SOURCE 3", "SOURCE M" for 0..3,
// "TOOL" for 4 and 5, null for none.
const char* panel_source_title(int32_t slot);
// The posteffects window title of a layer 0..3, null for any other.
const char* panel_posteffects_title(int32_t channel);
