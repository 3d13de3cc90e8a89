// The windowed picture.
#include "app/gui_window.h"

#include <cstring>

#include "app/display.h"
#include "app/output.h"
#include "core/engine.h"
#include "core/input.h"
#include "core/log.h"
#include "gui/panels/vj_gui.h"

GuiSurface gui_surface;
std::atomic<uint32_t> gui_static_window{0};

namespace {
void clear_record() {
    gui_surface = {};
    gui_dirty_clear();
}

// Copies one rectangle, clipped to the picture (the drawing code may report a rectangle
// that reaches past an edge).
void copy_rect(DisplayBackend* backend, const GuiDirtyRect& r) {
    int32_t x0 = r.x, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.h;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > gui_surface.width) x1 = gui_surface.width;
    if (y1 > gui_surface.height) y1 = gui_surface.height;
    if (x1 > x0 && y1 > y0) backend->picture_copy(gui_surface.dib, x0, y0, x1 - x0, y1 - y0);
}
}  // namespace

bool gui_window_create(uint32_t parent) { return gui_window_create(parent, screen_width, screen_height); }

bool gui_window_create(uint32_t parent, int32_t width, int32_t height) {
    DisplayBackend* backend = display_backend();
    gui_window_destroy();
    clear_record();
    gui_width = width;
    gui_height = height;
    DisplaySurfaceHandle dib = nullptr;
    uint32_t* pixels = nullptr;
    const int32_t code = backend->picture_create(parent, width, height, &dib, &pixels);
    if (code != 0 || !dib || !pixels) {
        if (dib) backend->picture_destroy(dib);
        backend->message_box("Pellorind by Quimbo + Orvek / Rundoga 2019 /",
                             "Failed to start windowed GUI! Running full-screen..");
        return false;
    }
    gui_static_window = parent;
    gui_surface.dib = dib;
    gui_surface.pixels = pixels;
    gui_surface.width = width;
    gui_surface.height = height;
    for (int64_t i = 0, n = int64_t{width} * height; i < n; ++i) pixels[i] = 0;
    gui_surface.ready = 1;
    log_line("> gui windowed <");
    return true;
}

void gui_window_destroy() {
    if (gui_surface.dib) display_backend()->picture_destroy(gui_surface.dib);
    clear_record();
    gui_static_window = 0;
}

void gui_window_present_full() {
    if (!gui_surface.ready) return;
    DisplayBackend* backend = display_backend();
    // A window nobody sees (minimized, hidden, headless) costs no copy of the frame; the next
    // present it is seen in copies the whole frame anyway.
    if (!backend->picture_visible(gui_surface.dib)) return;
    // The picture was made at the VJ GUI's size or the screen size, which stay for the run.
    if (const uint32_t* gui = gui_vj_picture()) {
        if (gui_surface.width == gui_width && gui_surface.height == gui_height)
            std::memcpy(gui_surface.pixels, gui, size_t(gui_width) * size_t(gui_height) * 4);
    } else if (gui_surface.width == screen_width && gui_surface.height == screen_height) {
        copy_gui_frame(gui_surface.pixels, frame_output, screen_width * 4);
    }
    backend->picture_copy(gui_surface.dib, 0, 0, gui_surface.width, gui_surface.height);
    backend->picture_show(gui_surface.dib);
}

void gui_window_present_dirty() {
    if (!gui_surface.ready) return;
    DisplayBackend* backend = display_backend();
    if (gui_dirty.full_redraw) {
        backend->picture_copy(gui_surface.dib, 0, 0, gui_surface.width, gui_surface.height);
        gui_dirty.full_redraw = 0;
    } else {
        for (int32_t i = 0; i < gui_dirty.dirty_count; ++i) copy_rect(backend, gui_dirty.dirty[i]);
    }
    backend->picture_show(gui_surface.dib);
}
