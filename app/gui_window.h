// The windowed picture: the output or the GUI shown in an ordinary window instead of on
// full-screen displays. One record holds the window's 32-bit picture; the rectangles that
// changed since the last copy are gfx's dirty list (gfx/gui_dirty.h).
//
// Threads: used by one thread per run, the one that owns the window: the core thread in the
// windowed run, the main thread in the launch screen.
#pragma once
#include <atomic>
#include <cstdint>

#include "gfx/gui_dirty.h"
#include "platform/display.h"

struct GuiSurface {
    uint8_t ready = 0;                   // the window's picture exists
    DisplaySurfaceHandle dib = nullptr;  // the backend's picture
    int32_t width = 0, height = 0;       // the picture's size: the screen size at creation
    uint32_t* pixels = nullptr;          // width x height pixels, rows packed, top-down
};
extern GuiSurface gui_surface;
// The window that shows the picture (the parent itself: SDL windows have no children).
extern std::atomic<uint32_t> gui_static_window;

// Builds the picture of screen size in the parent window; the GUI target size becomes the
// screen size. On failure shows the box "Failed to start windowed GUI! Running full-screen.."
// and returns false; the caller falls back to full screen (run) or ends (launch screen).
bool gui_window_create(uint32_t parent);
// The same with a picture of width x height (the VJ GUI's size, larger than the screen); the
// GUI target size becomes that size.
bool gui_window_create(uint32_t parent, int32_t width, int32_t height);
// Gives the picture back (end of run).
void gui_window_destroy();
// frame_output, or the VJ GUI's picture when it runs, into the picture and the whole picture
// to the window (windowed run, every frame); nothing while the picture is not visible (its
// window hidden or minimized, headless).
void gui_window_present_full();
// The whole picture when gui_dirty.full_redraw is set (clearing it), else each dirty rectangle in order.
void gui_window_present_dirty();
