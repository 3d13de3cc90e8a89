// The screen view bar: tab and key selection of the preview's picture, and its frame.
#include "gui/panels/viewbar.h"

#include "core/engine.h"
#include "core/gui_shared.h"
#include "gui/core/window.h"
#include "gui/widgets/widget_types.h"

const uint8_t viewbar_tab_modes[VIEWBAR_TABS] = {0, 7, 5, 6, 1, 2, 3, 4, 8};

int32_t viewbar_tab = 0;
uint8_t view_mode_changed = 0;
uint8_t gui_spare_toggle = 0;

namespace {
GuiWindow viewbar_window;
// The tab list under the preview. No artwork is shipped for it, so it draws nothing; its
// rectangles still take the clicks, and the tool view (tab 8, which has no key) is reached
// only here.
GuiItems<GuiPicTabsDesc, GuiPicTabsItem, VIEWBAR_TABS> viewbar_tabs = {
    {VIEWBAR_TABS, 3, 3, nullptr, 9, 0, viewbar_select, -1},
    {{0, 0, 51, 8, "^HELP^"},
     {56, 0, 108, 8, "^HELP^"},
     {113, 0, 159, 8, "^HELP^"},
     {164, 0, 210, 8, "^HELP^"},
     {215, 0, 279, 8, "^HELP^"},
     {284, 0, 348, 8, "^HELP^"},
     {353, 0, 417, 8, "^HELP^"},
     {422, 0, 475, 8, "^HELP^"},
     {480, 0, 518, 8, "^HELP^"}},
};
constexpr uint32_t WHITE = 0xFFFFFF, RED = 0xC00000, GREEN = 0x008000, BLUE = 0x0000C0;
constexpr uint8_t SCAN_F1 = 59, SCAN_F8 = 66, SCAN_F12 = 88;

uint32_t* row_at(uint32_t* picture, int32_t pitch, int32_t y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(picture) + int64_t{pitch} * y);
}

// A line of pixels from (x0, y0) for n pixels along (dx, dy); every second pixel from the
// first in colour a, the others in b (a solid line has a == b).
void line(uint32_t* picture, int32_t pitch, int32_t x0, int32_t y0, int32_t dx, int32_t dy, int32_t n, uint32_t a,
          uint32_t b) {
    for (int32_t i = 0; i < n; ++i) row_at(picture, pitch, y0 + i * dy)[x0 + i * dx] = (i & 1) ? b : a;
}
}  // namespace

void viewbar_select(int32_t tab) {
    if (tab < 0 || tab >= VIEWBAR_TABS) return;
    viewbar_tab = tab;
    screen_mode = viewbar_tab_modes[tab];
    view_mode_changed = 1;
}

int32_t viewbar_key(uint8_t scan) {
    if (scan >= SCAN_F1 && scan <= SCAN_F8) {
        const int32_t tab = scan - SCAN_F1;
        if (tab == viewbar_tab) return 1;
        viewbar_tab = tab;
        viewbar_tabs.head.selected = tab;
        viewbar_select(tab);
        return 1;
    }
    if (scan == SCAN_F12) {
        gui_spare_toggle ^= 1;
        if (!gui_spare_toggle) gui_rebuild = uint8_t(gui_redraw_count);
        return 1;
    }
    return 0;
}

uint32_t viewbar_mode_colour(uint8_t mode) {
    static const uint32_t colours[9] = {WHITE, RED, GREEN, BLUE, WHITE, 0xC08000, 0x808080, 0, 0xFFA800};
    return mode < 9 ? colours[mode] : 0;
}

void viewbar_frame_draw(uint32_t* picture, int32_t pitch, int32_t x, int32_t y) {
    if (!picture) return;
    if (screen_mode == 7) {
        line(picture, pitch, x + 641, y, 0, 1, 482, GREEN, RED);
        line(picture, pitch, x + 642, y, 0, 1, 482, BLUE, WHITE);
        line(picture, pitch, x, y + 481, 1, 0, 641, GREEN, BLUE);
        line(picture, pitch, x, y + 482, 1, 0, 643, RED, WHITE);
    } else {
        const uint32_t c = viewbar_mode_colour(screen_mode);
        line(picture, pitch, x + 641, y, 0, 1, 482, c, c);
        line(picture, pitch, x + 642, y, 0, 1, 482, c, c);
        line(picture, pitch, x, y + 481, 1, 0, 641, c, c);
        line(picture, pitch, x, y + 482, 1, 0, 643, c, c);
    }
    view_mode_changed = 0;
}

void viewbar_window_build(int32_t x) {
    if (viewbar_window.widgets) return;
    gui_window_init(&viewbar_window, "VIEWBAR", x, 60, 66, 2);
    gui_window_register(&viewbar_window);
    gui_window_add_widget(&viewbar_window, 0, 0, &viewbar_tabs, GUI_WIDGET_PIC_TABS);
    gui_window_prepare(&viewbar_window);
    gui_window_show(&viewbar_window);
}

void viewbar_window_reset_for_test() {
    gui_window_free_for_test(&viewbar_window);
    viewbar_tabs.head.selected = 0;
}
