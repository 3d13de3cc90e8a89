// "UPBAR": the strip at the top of the VJ GUI: a scrolling frame-rate graph with the rate, the
// time of day, icons for the fixed-rate mode, the monoscope, recording, screen and state
// snapshots, the runtime setup, structure and about pages, a quit icon with its yes/no
// prompt, and the beat clock (tap, beat dot, BPM, MIDI sync).
//
// Threads: the GUI thread (the core thread in a run).
#pragma once
#include <cstdint>

#include "core/picture.h"
#include "guikit/core/frame.h"

struct GuiWindow;
struct GuiPictureDesc;
struct GuiCanvasDesc;

extern GuiWindow upbar_window;
extern Picture upbar_graph_picture;  // 80 x 31
// Icons the refreshes fill: record, snapshot, preset, quit, fixed rate.
extern Picture upbar_record_icon, upbar_snap_icon, upbar_preset_icon, upbar_quit_icon, upbar_fps25_icon;
extern int32_t upbar_snap_anim, upbar_preset_anim;  // drop animation step, 0 idle
extern int32_t quit_prompt_start;                   // show time the quit prompt began, -1 none
extern int32_t upbar_fade_step;                     // 1..7 while the quit icon fades back, 0 off
// One of the three pages the icons open, at most one at a time: the GUI frame's popup flags.
inline uint8_t& runtime_setup_shown = gui_popup_open[0];
inline uint8_t& structure_shown = gui_popup_open[1];
inline uint8_t& about_shown = gui_popup_open[2];
// The windows of those pages ("MENU", "STRUCTURE", "ABOUT"); null while a page is not built, and
// then only its flag changes.
extern GuiWindow *runtime_setup_window, *structure_window, *about_window;

// Seconds since midnight for the clock text: the local time of day. A run in fixed clock steps
// points it at upbar_show_time_of_day, so that two runs show the same frames.
extern int32_t (*upbar_time_of_day)();
int32_t upbar_show_time_of_day();  // the real clock since start, as a time of day

// Loads the icons, builds the window with its widgets and shows it.
void gui_upbar_build();

void upbar_fps_cells_refresh(int32_t x, int32_t y, GuiCanvasDesc* desc);
const char* upbar_fps_text(int32_t user, uint8_t* force);
const char* upbar_clock_text(int32_t user, uint8_t* force);
const char* upbar_record_frames_text(int32_t user, uint8_t* force);
const char* upbar_tap_text(int32_t user, uint8_t* force);
const char* upbar_beat_text(int32_t user, uint8_t* force);
void upbar_graph_refresh(GuiPictureDesc* desc);
void upbar_fps25_click(GuiPictureDesc* desc);
void upbar_fps25_refresh(GuiPictureDesc* desc);
void upbar_monoscope_click(GuiPictureDesc* desc);
void upbar_record_click(GuiPictureDesc* desc);
void upbar_record_refresh(GuiPictureDesc* desc);
void upbar_snap_click(GuiPictureDesc* desc);
void upbar_snap_refresh(GuiPictureDesc* desc);
void upbar_preset_click(GuiPictureDesc* desc);
void upbar_preset_refresh(GuiPictureDesc* desc);
void upbar_setup_click(GuiPictureDesc* desc);
void upbar_structure_click(GuiPictureDesc* desc);
void upbar_about_click(GuiPictureDesc* desc);
void upbar_quit_click(GuiPictureDesc* desc);
void upbar_quit_refresh(GuiPictureDesc* desc);
void upbar_tap_click(int32_t user);
void upbar_beat_click(int32_t user);

// Everything back to before the build (tests only).
void upbar_reset_for_test();
