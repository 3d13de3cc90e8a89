// "TIMELINE", the editor of the show's cues: transport buttons, music and loop switches, loop
// times, a zoomable view of the cues with the cursor and loop markers, scale and position
// faders and a save button; and "TIMELINE PRESET", the one-row editor of the selected cue
// inside it, shown only while a cue is selected. The cues and their operations are the
// timeline's (control/timeline.h).
//
// Threads: the GUI thread (the core thread in a run).
#pragma once
#include <cstdint>

#include "core/picture.h"

struct GuiWindow;
struct GuiTimelineItem;

extern GuiWindow timeline_window, timeline_preset_window;
extern GuiWindow* timeline_preset_window_ptr;  // the sub-window widget's descriptor
extern int32_t timeline_zoom;      // 16..1000
extern int32_t timeline_scroll;    // 0..2048
extern int32_t timeline_duration;  // ms
extern Picture timeline_pic_header, timeline_pic_marks, timeline_pic_buttons;

// Builds both windows, shows TIMELINE with the preset editor hidden; length 300000 ms, zoom 16,
// loop 0 to 60000 ms, no cue selected.
void gui_timeline_build();
// The view's item fetch: index, time and thumbnail (the panel's default one without pixels).
void timeline_entry_info(int32_t index, GuiTimelineItem* out);
// The view's draw hook: the selected cue gets its mark, and its time becomes the edited time.
void timeline_mark_selected(GuiTimelineItem* item, int32_t x, int32_t y);
// A click on a cue selects it and shows the preset editor.
void timeline_entry_select(GuiTimelineItem* item);
// The preset editor's delete: the cue goes, and with no selection left the editor hides.
void timeline_entry_delete();
// Whether the preset editor is shown (its sub-window widget enabled).
bool timeline_preset_shown();
// Pictures freed and state back to before the build (tests only).
void timeline_windows_reset_for_test();
