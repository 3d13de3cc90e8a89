#include "gui/panels/panel_focus.h"

#include <mutex>

#include "core/gui_shared.h"
#include "core/log.h"
#include "core/slots.h"
#include "gui/core/grid.h"
#include "gui/core/window.h"
#include "gui/panels/slot_frames.h"

GuiWindow* pe_layer_windows[4] = {};
uint8_t gui_focus_lock = 0;
uint8_t gui_two_panels = 0;
int32_t pe_layer_list_item = 0;
int32_t source_page_list_item[2] = {0, 1};

namespace {
constexpr uint32_t LAYER_TEXT_COLOURS[4] = {0xffd8d8, 0xd8ffd8, 0xd8d8ff, 0xc8c8c8};
constexpr uint8_t SCAN_F1 = 59, SCAN_F5 = 63;

bool layer_valid(int32_t n) { return n >= 0 && n < SOURCE_SLOT_COUNT; }

// Workers apply a layer's set while the GUI runs: copy whole sets only under its lock.
void store_layer(int32_t n) {
    if (!layer_valid(n)) return;
    std::lock_guard<std::mutex> hold(pe_set_locks[n]);
    pe_store_channel(n);
}

void load_layer(int32_t n) {
    if (!layer_valid(n)) return;
    std::lock_guard<std::mutex> hold(pe_set_locks[n]);
    pe_load_channel(n);
}

void switch_layer(int32_t n) {
    store_layer(pe_gui_channel);
    if (layer_valid(n)) pe_gui_channel = n;
    load_layer(pe_gui_channel);
    gui_set_fg_colour(14, LAYER_TEXT_COLOURS[pe_gui_channel]);
    for (int32_t i = 0; i < 4; ++i) {
        if (!pe_layer_windows[i]) continue;
        if (i == pe_gui_channel)
            gui_window_show(pe_layer_windows[i]);
        else
            gui_window_hide(pe_layer_windows[i]);
    }
}

void show_page(int32_t panel, int32_t slot) {
    source_page_panel = panel;
    if (slot >= 0 && slot <= 5) source_page_slot[panel] = slot;
    panel_show_slot_frame();
}

int32_t alt_f_key(uint8_t first) {
    if (gui_event_kind != GUI_EVENT_KEY || !gui_key_alt) return -1;
    if (gui_key_scan < first || gui_key_scan > first + 3) return -1;
    return gui_key_scan - first;
}
}  // namespace

void pe_gui_select_channel(int32_t n) {
    bool linked = false;
    if (n >= 4) {
        n -= 4;
        linked = true;
        pe_layer_list_item = n;
    }
    switch_layer(n);
    if (gui_focus_lock && layer_valid(n) && !linked) source_page_select_left(n + 5);
}

void pe_gui_channel_keys() {
    const int32_t layer = alt_f_key(SCAN_F5);
    if (layer < 0 || layer == pe_layer_list_item) return;
    switch_layer(layer);
    if (gui_focus_lock) source_page_select_left(layer + 5);
    pe_layer_list_item = layer;
}

void source_page_select_left(int32_t i) {
    bool linked = false;
    if (i > 4) {
        log_line("dont get it");
        i -= 5;
        linked = true;
        source_page_list_item[0] = i;
    }
    show_page(0, i);
    if (gui_focus_lock && !linked && i >= 0 && i <= 3) pe_gui_select_channel(i + 4);
}

void source_page_select_right(int32_t i) {
    if (i > 4) {
        i -= 5;
        source_page_list_item[1] = i;
    }
    show_page(1, i == 4 ? 5 : i);
}

void source_page_keys() {
    const int32_t page = alt_f_key(SCAN_F1);
    if (page < 0) return;
    if (gui_key_ctrl && gui_two_panels) {
        if (page == source_page_list_item[1]) return;
        show_page(1, page);
        source_page_list_item[1] = page;
        return;
    }
    if (page == source_page_list_item[0]) return;
    show_page(0, page);
    if (gui_focus_lock) pe_gui_select_channel(page + 4);
    source_page_list_item[0] = page;
}

void panel_focus_reset_for_test() {
    for (GuiWindow*& w : pe_layer_windows) w = nullptr;
    gui_focus_lock = gui_two_panels = 0;
    pe_layer_list_item = 0;
    source_page_list_item[0] = 0;
    source_page_list_item[1] = 1;
}
