// The windowed picture and its dirty-rectangle list.
#include "app/gui_window.h"

#include "app/display.h"
#include "app/output.h"
#include "core/engine.h"
#include "core/input.h"
#include "core/log.h"

GuiWindow gui_window;
std::atomic<uint32_t> gui_static_window{0};

namespace {
void clear_record() {
    gui_window.ready = 0;
    gui_window.full_redraw = 0;
    gui_window.dib = nullptr;
    gui_window.width = gui_window.height = 0;
    gui_window.pixels = nullptr;
    gui_window.dirty_count = 0;
}

bool dirty_refused() {
    return gui_window.full_redraw || gui_window.dirty_count >= GUI_DIRTY_MAX;
}

// Copies one rectangle, clipped to the picture (the drawing code may report a rectangle
// that reaches past an edge).
void copy_rect(DisplayBackend* backend, const GuiDirtyRect& r) {
    int32_t x0 = r.x, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.h;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > gui_window.width) x1 = gui_window.width;
    if (y1 > gui_window.height) y1 = gui_window.height;
    if (x1 > x0 && y1 > y0) backend->picture_copy(gui_window.dib, x0, y0, x1 - x0, y1 - y0);
}
}  // namespace

bool gui_window_create(uint32_t parent) {
    DisplayBackend* backend = display_backend();
    gui_window_destroy();
    clear_record();
    gui_width = screen_width;
    gui_height = screen_height;
    DisplaySurfaceHandle dib = nullptr;
    uint32_t* pixels = nullptr;
    const int32_t code = backend->picture_create(parent, screen_width, screen_height, &dib, &pixels);
    if (code != 0 || !dib || !pixels) {
        if (dib) backend->picture_destroy(dib);
        backend->message_box("Pellorind by Quimbo + Orvek / Rundoga 2019 /",
                             "Failed to start windowed GUI! Running full-screen..");
        return false;
    }
    gui_static_window = parent;
    gui_window.dib = dib;
    gui_window.pixels = pixels;
    gui_window.width = screen_width;
    gui_window.height = screen_height;
    for (int64_t i = 0, n = int64_t{screen_width} * screen_height; i < n; ++i) pixels[i] = 0;
    gui_window.ready = 1;
    log_line("> gui windowed <");
    return true;
}

void gui_window_destroy() {
    if (gui_window.dib) display_backend()->picture_destroy(gui_window.dib);
    clear_record();
    gui_static_window = 0;
}

void gui_window_present_full() {
    if (!gui_window.ready) return;
    DisplayBackend* backend = display_backend();
    // The picture was made at the screen size, which stays for the run.
    if (gui_window.width == screen_width && gui_window.height == screen_height)
        copy_gui_frame(gui_window.pixels, frame_output, screen_width * 4);
    backend->picture_copy(gui_window.dib, 0, 0, gui_window.width, gui_window.height);
    backend->picture_show(gui_window.dib);
}

void gui_window_present_dirty() {
    if (!gui_window.ready) return;
    DisplayBackend* backend = display_backend();
    if (gui_window.full_redraw) {
        backend->picture_copy(gui_window.dib, 0, 0, gui_window.width, gui_window.height);
        gui_window.full_redraw = 0;
    } else {
        for (int32_t i = 0; i < gui_window.dirty_count; ++i) copy_rect(backend, gui_window.dirty[i]);
    }
    backend->picture_show(gui_window.dib);
}

void gui_dirty_add(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (dirty_refused()) return;
    gui_window.dirty[gui_window.dirty_count++] = GuiDirtyRect{x, y, w, h};
}

void gui_dirty_add_merge(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (dirty_refused()) return;
    if (gui_window.dirty_count > 0) {
        GuiDirtyRect& last = gui_window.dirty[gui_window.dirty_count - 1];
        if (x == last.x + last.w && y == last.y && h == last.h) {
            last.w += w;
            return;
        }
    }
    gui_window.dirty[gui_window.dirty_count++] = GuiDirtyRect{x, y, w, h};
}
