// "MENU", the runtime setup page: the frame limit, video frame rate, log switch, automatic
// snapshot settings, output stripes, shift and scanline window, the recording, snapshot and
// state folders, and the mixer reset, reset all and MIDI init buttons. The top bar's setup
// icon shows and hides it.
//
// Threads: the GUI thread (the core thread in a run).
#pragma once
#include <cstdint>

struct GuiWindow;
struct GuiCanvasDesc;

extern GuiWindow gui_runtime_setup_window;
extern uint8_t auto_snap;     // edited here; nothing acts on it
extern int32_t snap_period;   // edited here; nothing acts on it
extern uint8_t log_switch;    // edited here; the log file is decided at start

// Initialises and registers the window with its widgets, the screen-size bounds set; neither
// prepares nor shows it.
void gui_runtime_setup_build();
void gui_runtime_setup_frame_draw(int32_t x, int32_t y, GuiCanvasDesc* desc);
// 0 mixer reset, 1 reset all (slots emptied, channels to their defaults, then a mixer reset),
// 2 MIDI init (the inputs closed and those configured opened again); others nothing.
void gui_runtime_setup_button(int32_t index);

// The widgets' upper bounds after a build, for checks: shift x, shift y, top height, bottom
// height, scanline start, scanline end.
void gui_runtime_setup_bounds(int32_t out[6]);
// The stripes toggle's off and on texts.
const char* gui_runtime_setup_stripes_text(bool on);
