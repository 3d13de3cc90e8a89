// The VJ GUI on a display of the GUI role: its start (size, gui_shown, the GUI core) and the
// per-frame pass that draws the preview and the panels into the GUI picture.
//
// Threads: the core thread (start-up and the frame loop).
#pragma once
#include <cstdint>

constexpr int32_t GUI_VJ_DEFAULT_WIDTH = 1920, GUI_VJ_DEFAULT_HEIGHT = 1080;
constexpr int32_t GUI_VJ_MIN_WIDTH = 1408, GUI_VJ_MIN_HEIGHT = 768;  // what the panels' cells need
constexpr int32_t GUI_PREVIEW_WIDTH = 640, GUI_PREVIEW_HEIGHT = 480;

// With engine_options.gui_present, a display named "gui" in the configuration and no windowed
// GUI: the GUI size from "gui_mode" (1920x1080 when absent, unreadable
// or smaller than the panels need), the GUI core started at that size, the GUI picture made and
// gui_shown set. Without it nothing changes and gui_shown stays 0. Returns gui_shown.
bool gui_vj_start();  // also builds the source lists and asks the modules for their GUI pages
// Back to no GUI: gui_shown 0, the picture freed.
void gui_vj_stop();
// One frame: the preview of the picture screen_mode chooses at (160 x gui_preview_column, 0),
// then the panels. Does nothing while gui_shown is 0.
void gui_vj_frame();
// The GUI picture (gui_width x gui_height, rows gui_width pixels apart); null before the start.
const uint32_t* gui_vj_picture();
// The engine picture the preview shows for a screen mode: the output (mode 0 and the modes with
// no single picture), a source slot's picture (modes 1..4 are slots 0..3) or the tool slot's
// (mode 8).
const uint32_t* gui_preview_source(uint8_t mode);
