// The GUI target's dirty rectangles: what the 2D drawing and the GUI changed since the
// windowed picture was last copied to its window, so a pass copies only those.
//
// Threads: written by the thread that draws the GUI (the core thread in a run, the main
// thread in the launch screen). full_redraw and tgt_dirty_on may also be set by the UI
// thread's window procedure, hence atomic.
#pragma once
#include <atomic>
#include <cstdint>

constexpr int32_t GUI_DIRTY_MAX = 16384;

struct GuiDirtyRect {
    int32_t x, y, w, h;  // pixels of the GUI target
};

struct GuiDirtyList {
    std::atomic<uint8_t> full_redraw{0};  // the next copy takes the whole picture
    int32_t dirty_count = 0;              // 0..GUI_DIRTY_MAX
    GuiDirtyRect dirty[GUI_DIRTY_MAX] = {};
};
extern GuiDirtyList gui_dirty;

// While set, every drawing into the GUI target reports the rectangle it touched to the
// dirty list; also the sign that the GUI runs in a window.
extern std::atomic<uint8_t> tgt_dirty_on;

// Records a changed rectangle. Nothing is recorded while full_redraw is set or the list is full.
void gui_dirty_add(int32_t x, int32_t y, int32_t w, int32_t h);
// The same, but a rectangle that continues the last one to the right on the same rows
// widens it instead (runs of changed text cells).
void gui_dirty_add_merge(int32_t x, int32_t y, int32_t w, int32_t h);
// An empty list without a pending full redraw (a new windowed picture).
void gui_dirty_clear();
