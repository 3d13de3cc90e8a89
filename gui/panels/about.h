// "ABOUT": the full-page panel with the product line, the engine information block
// (resolution, render threads, configuration name, memory held, average frame rate) and fixed
// rows. The top bar's maker icon shows and hides it.
//
// Threads: the GUI thread (the core thread in a run).
#pragma once
#include <cstddef>
#include <cstdint>

struct GuiWindow;
struct GuiCanvasDesc;

extern GuiWindow gui_about_window;

// Initialises and registers the window with its three widgets; neither prepares nor shows it.
void gui_about_build();
// Cell callback of the page frame: the box, banner, rows and the information lines.
void gui_about_frame_draw(int32_t x, int32_t y, GuiCanvasDesc* desc);
const char* gui_about_mem_text(int32_t user, uint8_t* force);
const char* gui_about_fps_text(int32_t user, uint8_t* force);

// A frame rate into `format`, whose two "%s" take the leading zeros (cut from "0000" so that
// zeros and number are 5 characters) and the number ("%.1f" of the rate, at most 999.0).
void gui_fps_text(char* out, size_t size, const char* format, float rate);
