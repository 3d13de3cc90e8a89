// The panel layout: shows the windows of the current layout in their fixed order.
#include "gui/panels/layout.h"

#include "core/gui_shared.h"
#include "gui/panels/source_pages.h"
#include "guikit/core/frame.h"
#include "guikit/core/window.h"

uint8_t presets_window_shown = 1;
uint8_t timeline_window_shown = 1;

namespace {
// A module index no module takes: the source pages rebuild at their next pass.
constexpr int32_t PAGE_REBUILD = -30584;

void show(const char* title, int32_t skip = 0) {
    if (GuiWindow* w = gui_window_find(title, skip)) gui_window_show(w);
}
}  // namespace

const char* panel_source_title(int32_t slot) {
    static const char* const titles[6] = {"SOURCE 1", "SOURCE 2", "SOURCE 3", "SOURCE M", "TOOL", "TOOL"};
    return slot >= 0 && slot < 6 ? titles[slot] : nullptr;
}

const char* panel_posteffects_title(int32_t channel) {
    static const char* const titles[4] = {"POSTEFFECTS 1", "POSTEFFECTS 2", "POSTEFFECTS 3", "MASTER POSTEFFECTS"};
    return channel >= 0 && channel < 4 ? titles[channel] : nullptr;
}

void gui_panels_show() {
    source_page_cache[0] = source_page_cache[1] = PAGE_REBUILD;
    show("MIXER ALL");
    show("UPBAR");
    if (presets_window_shown) show("PRESETS");
    if (timeline_window_shown) show("TIMELINE");
    show("INFOVIEW");
    if (gui_popup_open[0])
        show("MENU");
    else if (gui_popup_open[1])
        show("STRUCTURE");
    else if (gui_popup_open[2])
        show("ABOUT");
    if (const char* title = panel_posteffects_title(pe_gui_channel)) show(title);
    // Each side builds its windows in turn, the left side's first.
    for (int32_t side = 0; side < 2; ++side)
        if (const char* title = panel_source_title(source_page_slot[side])) show(title, side);
    // The view bar, the focus row and the info line are on screen whatever the layout.
    show("VIEWBAR");
    show("FOCUS");
    show("INFO LINE");
}
