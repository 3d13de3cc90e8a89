// The windowed picture: the output or the GUI shown in an ordinary window instead of on
// full-screen displays. One record holds the window's 32-bit picture and the list of
// rectangles that changed since the last copy, so a pass can copy only those.
//
// Threads: used by one thread per run, the one that owns the window: the core thread in the
// windowed run, the main thread in the launch screen. full_redraw may be set by that
// thread's window procedure (an atomic byte, so another thread's store is harmless too).
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/display.h"

constexpr int32_t GUI_DIRTY_MAX = 16384;

struct GuiDirtyRect {
    int32_t x, y, w, h;  // pixels of the picture
};

struct GuiWindow {
    uint8_t ready = 0;                    // the window's picture exists
    std::atomic<uint8_t> full_redraw{0};  // the next copy takes the whole picture
    DisplaySurfaceHandle dib = nullptr;   // the backend's picture
    int32_t width = 0, height = 0;        // the picture's size: the screen size at creation
    uint32_t* pixels = nullptr;           // width x height pixels, rows packed, top-down
    int32_t dirty_count = 0;              // 0..GUI_DIRTY_MAX
    GuiDirtyRect dirty[GUI_DIRTY_MAX] = {};
};
extern GuiWindow gui_window;
// The window that shows the picture (the parent itself: SDL windows have no children).
extern std::atomic<uint32_t> gui_static_window;

// Builds the picture of screen size in the parent window; the GUI target size becomes the
// screen size. On failure shows the box "Failed to start windowed GUI! Running full-screen.."
// and returns false; the caller falls back to full screen (run) or ends (launch screen).
bool gui_window_create(uint32_t parent);
// Gives the picture back (end of run).
void gui_window_destroy();
// frame_output into the picture and the whole picture to the window (windowed run, every frame).
void gui_window_present_full();
// The whole picture when full_redraw is set (clearing it), else each dirty rectangle in order.
void gui_window_present_dirty();

// Records a changed rectangle. Nothing is recorded while full_redraw is set or the list is full.
void gui_dirty_add(int32_t x, int32_t y, int32_t w, int32_t h);
// The same, but a rectangle that continues the last one to the right on the same rows
// widens it instead (runs of changed text cells).
void gui_dirty_add_merge(int32_t x, int32_t y, int32_t w, int32_t h);
