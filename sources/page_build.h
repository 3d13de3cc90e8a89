// Small helpers for the sources that build their pages with the GUI core: a fader descriptor,
// and emptying a page before MSG_GUI builds it again.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/memory.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"
#include "guikit/widgets/widgets.h"

// A vertical fader of `width` x 8 cells over `value`.
inline GuiFaderDesc page_fader(const char* label, uint8_t width, int32_t min, int32_t max, int32_t* value,
                               const char* help = nullptr) {
    GuiFaderDesc d{};
    d.layout = 0;
    d.label = label;
    d.width = width;
    d.height = 8;
    d.min = min;
    d.max = max;
    d.value = value;
    d.shown = -1;
    d.help = help;
    return d;
}

// Frees the widgets, their private copies and the title of a page built before, so that a
// page built again on every MSG_GUI holds only its newest widgets.
inline void page_reset(GuiWindow& page) {
    if (page.bound) {
        // A bound page's widgets keep their pictures in the page's own copies: release those.
        for (GuiWidget* w = page.widgets; w; w = w->next) {
            if (w->copy && w->descriptor) std::memcpy(w->descriptor, w->copy, static_cast<size_t>(w->size));
            gui_widget_dispatch(GUI_MSG_RELEASE, w);
            if (w->copy && w->descriptor) std::memcpy(w->copy, w->descriptor, static_cast<size_t>(w->size));
        }
    } else {
        gui_window_release(&page);
    }
    for (GuiWidget* w = page.widgets; w;) {
        GuiWidget* next = w->next;
        if (w->copy) free_mem(w->copy, static_cast<size_t>(w->size), true);
        free_mem(w, sizeof(GuiWidget), true);
        w = next;
    }
    page.widgets = nullptr;
    if (page.title) {
        char* title = page.title;
        size_t n = 0;
        while (title[n]) ++n;
        free_mem(title, n + 1, true);
        page.title = nullptr;
    }
}
