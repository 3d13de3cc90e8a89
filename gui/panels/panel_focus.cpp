// Panel focus: see panel_focus.h.
#include "gui/panels/panel_focus.h"

#include <algorithm>
#include <mutex>

#include "core/gui_shared.h"
#include "core/input.h"
#include "core/log.h"
#include "core/slots.h"
#include "gfx/fonts/fonts.h"
#include "gfx/picture.h"
#include "gfx/target.h"
#include "gui/panels/slot_frames.h"
#include "guikit/core/grid.h"
#include "guikit/core/window.h"
#include "posteffects/module.h"

// Keeps the edited posteffect layer and the page shown by each source panel, and turns tab choices
// and Alt+function keys into changes of them. A layer change runs through switch_layer, which
// swaps the shared edit block from one layer's set to the other and shows the matching window; a
// source page change runs through show_page. While gui_focus_lock is on, a change on one side
// calls the other with an offset index, and that offset tells the callee to mark its tab and not
// to call back. focus_window_build makes the tab pictures and the row of widgets from the state it
// finds.
GuiWindow* pe_layer_windows[PE_LAYER_COUNT] = {};
GuiWindow* pe_page_windows[PE_PAGE_COUNT] = {};
int32_t pe_gui_page[PE_LAYER_COUNT] = {};
GuiWindow* pe_layer_page[PE_LAYER_COUNT] = {};
GuiSubwindowDesc pe_layer_subwindow[PE_LAYER_COUNT] = {};
GuiCanvasDesc* pe_layer_frame[PE_LAYER_COUNT] = {};
GuiItems<GuiPicTabsDesc, GuiPicTabsItem, PE_PAGE_COUNT> pe_page_tabs[PE_LAYER_COUNT];
uint8_t gui_focus_lock = 0;
uint8_t gui_two_panels = 0;
GuiItems<GuiPicTabsDesc, GuiPicTabsItem, 4> focus_layer_tabs;
GuiItems<GuiPicTabsDesc, GuiPicTabsItem, 5> focus_page_tabs[2];
Picture focus_layer_picture, focus_page_picture;
GuiWindow focus_window;

namespace {
constexpr uint32_t LAYER_TEXT_COLOURS[4] = {0xffd8d8, 0xd8ffd8, 0xd8d8ff, 0xc8c8c8};
constexpr uint32_t LAYER_FRAME_COLOURS[4] = {0xc00000, 0x008000, 0x0000c0, 0xc0c0c0};
// F11 and F12 do not follow F10 in scan code order (68, then 87), so alt_f_key serves only F1-F4
// and F5-F8, and pe_gui_page_keys needs its own switch.
constexpr uint8_t SCAN_F1 = 59, SCAN_F5 = 63, SCAN_F9 = 67, SCAN_F10 = 68, SCAN_F11 = 87, SCAN_F12 = 88;
constexpr int32_t TAB_ROWS = 8;  // a tab's height; the look of the tabs not chosen lies 8 rows lower

// Pixel rectangles with both ends included: 0 to 91 is 92 pixels wide. The widgets and the painted
// sheets share these tables, so a change here moves the tab and its picture together.
constexpr GuiPicTabsItem LAYER_TAB_ITEMS[4] = {
    {0, 0, 91, 7, nullptr}, {96, 0, 187, 7, nullptr}, {192, 0, 283, 7, nullptr}, {288, 0, 317, 7, nullptr}};
constexpr GuiPicTabsItem PAGE_TAB_ITEMS[5] = {{0, 0, 60, 7, nullptr},
                                              {65, 0, 125, 7, nullptr},
                                              {130, 0, 190, 7, nullptr},
                                              {195, 0, 244, 7, nullptr},
                                              {255, 0, 283, 7, nullptr}};
bool focus_built = false;
GuiInputFnDesc layer_keys_desc, page_keys_desc;
GuiToggleDesc lock_desc;

bool layer_valid(int32_t n) { return n >= 0 && n < PE_LAYER_COUNT; }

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

// Moves the mark without calling the list's setter, so it can be used inside a linked call without
// starting another round. The countdown asks for the redraws that make the new mark visible.
void mark_tab(GuiPicTabsDesc& tabs, int32_t item) {
    tabs.selected = item;
    tabs.countdown = gui_redraw_count;
}

// The old layer is stored before the index moves, because the edit block still holds its values;
// loading first would lose them. An n outside 0-3 keeps the current layer, which is then stored
// and loaded again unchanged.
void switch_layer(int32_t n) {
    store_layer(pe_gui_channel);
    if (layer_valid(n)) pe_gui_channel = n;
    load_layer(pe_gui_channel);
    // A layer beyond the master has no window: all four are hidden.
    if (layer_valid(pe_gui_channel)) gui_set_fg_colour(14, LAYER_TEXT_COLOURS[pe_gui_channel]);
    for (int32_t i = 0; i < PE_LAYER_COUNT; ++i) {
        // The window pointers are null until the panels are built, so a layer can be switched
        // before that.
        if (!pe_layer_windows[i]) continue;
        if (i == pe_gui_channel)
            gui_window_show(pe_layer_windows[i]);
        else
            gui_window_hide(pe_layer_windows[i]);
    }
}

// A slot outside 0-5 leaves the panel's page as it was, but the panel still becomes the current
// one and its frame is shown.
void show_page(int32_t panel, int32_t slot) {
    source_page_panel = panel;
    if (slot >= 0 && slot <= 5) source_page_slot[panel] = slot;
    panel_show_slot_frame();
}

bool alt_key() { return gui_event_kind == GUI_EVENT_KEY && gui_key_alt; }

// Turns one of four consecutive scan codes into 0-3, or -1 for any other event. With first =
// SCAN_F5 (63), Alt+F7 arrives as 65 and gives 2.
int32_t alt_f_key(uint8_t first) {
    if (!alt_key()) return -1;
    if (gui_key_scan < first || gui_key_scan > first + 3) return -1;
    return gui_key_scan - first;
}

// Swaps the page window embedded in a layer's window. Bad indices change nothing; for a good one
// the layer's window must already be built, since it is used without a null test.
void select_page(int32_t layer, int32_t i) {
    if (!layer_valid(layer) || i < 0 || i >= PE_PAGE_COUNT) return;
    pe_gui_page[layer] = i;
    // The sub-window row goes off while it still names the old page, and comes back on only after
    // its window pointer has changed, so the disable and the enable each act on the right page.
    gui_widget_disable(pe_layer_windows[layer], &pe_layer_subwindow[layer]);
    // A page leaves its cells and pixels behind when it goes; the frame drawn afresh wipes
    // them, so the next page never shows through to the one before.
    if (pe_layer_frame[layer] && pe_layer_windows[layer]->visible) {
        gui_widget_disable(pe_layer_windows[layer], pe_layer_frame[layer]);
        gui_widget_enable(pe_layer_windows[layer], pe_layer_frame[layer]);
    }
    pe_layer_page[layer] = pe_page_windows[i];
    pe_layer_subwindow[layer].window = pe_page_windows[i];
    gui_widget_enable(pe_layer_windows[layer], &pe_layer_subwindow[layer]);
}

// A tab sheet: each tab's chosen look (a face in its colour, dark text) in rows 0-7, the
// look of the others (a dark face, the colour in the text) in rows 8-15.
void make_tab_sheet(Picture& sheet, int32_t width, const GuiPicTabsItem* items, int32_t count,
                    const char* const* names, const uint32_t* colours) {
    // With no memory for the sheet the function leaves without painting, and the row is still
    // built by the caller. The sheet holds two looks of 8 rows, 16 rows in all.
    if (!pic_alloc32(sheet, width, 2 * TAB_ROWS)) return;
    uint32_t* p = reinterpret_cast<uint32_t*>(sheet.pixels);
    std::fill(p, p + int64_t{width} * 2 * TAB_ROWS, 0xFF000000u);
    for (int32_t i = 0; i < count; ++i) {
        const GuiPicTabsItem& it = items[i];
        for (int32_t y = 0; y < TAB_ROWS; ++y)
            for (int32_t x = it.x1; x <= it.x2; ++x) {
                // The width must be larger than the last tab's x2, or these writes run into the
                // next row: 318 serves the layer tabs, which end at 317.
                p[int64_t{y} * width + x] = 0xFF000000u | colours[i];
                p[int64_t{y + TAB_ROWS} * width + x] = 0xFF202020u;
            }
        int32_t tw = 0, th = 0;
        font_measure(&tw, &th, 1, "%s", names[i]);
        // Centres the name in the tab: a text 18 pixels wide in the tab from 288 to 317 (30 wide)
        // starts at 288 + 6 = 294. A text wider than its tab starts at the left edge instead of
        // before it.
        const int32_t tx = it.x1 + std::max((it.x2 - it.x1 + 1 - tw) / 2, 0);
        const int32_t ty = std::max((TAB_ROWS - th) / 2, 0);
        font_print_pic(sheet, 0xFF000000u, tx, ty, 1, "%s", names[i]);
        font_print_pic(sheet, 0xFF000000u | colours[i], tx, ty + TAB_ROWS, 1, "%s", names[i]);
    }
}

void tabs_setup(GuiPicTabsDesc& head, GuiPicTabsItem* items, const GuiPicTabsItem* from, int32_t count,
                const Picture* sheet, int32_t selected, GuiIndexCallback setter) {
    head = GuiPicTabsDesc{count, 0, 0, sheet, TAB_ROWS, selected, setter, -1};
    std::copy(from, from + count, items);
}
}  // namespace

// n of 4 or more marks a linked call: 6 selects layer 2, marks tab 2 and does not call the source
// pages. With the lock on, a plain 1 calls source_page_select_left(6), which shows left page 1 and
// stops there; without the offsets the two would call each other endlessly.
void pe_gui_select_channel(int32_t n) {
    bool linked = false;
    if (n >= 4) {
        n -= 4;
        linked = true;
        mark_tab(focus_layer_tabs.head, n);
    }
    switch_layer(n);
    if (gui_focus_lock && layer_valid(n) && !linked) source_page_select_left(n + 5);
}

// A key does not pass through the tab list, so the mark is moved here. Pressing the key of the
// layer already marked does nothing, which spares a store and load of the set.
void pe_gui_channel_keys() {
    const int32_t layer = alt_f_key(SCAN_F5);
    if (layer < 0 || layer == focus_layer_tabs.head.selected) return;
    switch_layer(layer);
    if (gui_focus_lock) source_page_select_left(layer + 5);
    mark_tab(focus_layer_tabs.head, layer);
}

void pe_gui_page_select(int32_t i) { select_page(0, i); }
void pe_gui_page_select1(int32_t i) { select_page(1, i); }
void pe_gui_page_select2(int32_t i) { select_page(2, i); }
void pe_gui_page_select3(int32_t i) { select_page(3, i); }

void pe_gui_page_keys() {
    if (!alt_key() || !layer_valid(pe_gui_channel)) return;
    int32_t page;
    switch (gui_key_scan) {
        case SCAN_F9: page = 0; break;
        case SCAN_F10: page = 1; break;
        case SCAN_F11: page = 2; break;
        case SCAN_F12: page = 4; break;  // the pipeline page has no key
        default: return;
    }
    // Each layer has its own tab strip, so the comparison and the mark go to the strip of the
    // layer being edited, and the other layers keep their pages.
    GuiPicTabsDesc& tabs = pe_page_tabs[pe_gui_channel].head;
    if (page == tabs.selected) return;
    mark_tab(tabs, page);
    select_page(pe_gui_channel, page);
}

void pe_gui_frame_draw(int32_t x, int32_t y, GuiCanvasDesc*) {
    static const uint8_t black[3] = {0, 0, 0};
    // The top 8 pixel rows stay untouched. The filled box comes before the outline, which it would
    // otherwise cover; with no valid layer only the black box is drawn.
    tgt_box(x, y + 8, 376, 424, black);
    if (!layer_valid(pe_gui_channel)) return;
    const uint32_t c = LAYER_FRAME_COLOURS[pe_gui_channel];
    const uint8_t rgb[3] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
    tgt_rect(x, y + 8, 376, 424, rgb);
}

void pe_gui_reset() {
    if (!layer_valid(pe_gui_channel)) return;
    ModuleCall call;
    // The handler puts the defaults into the edit block; the layer takes them at once.
    pe_send(pe_gui_channel, MSG_DEFAULTS, &call);
    store_layer(pe_gui_channel);
}

int32_t pe_plusfx_pos_get() { return pe_edit_block.plusfx_pos; }
// The mask wraps the index into 0-3, so 5 becomes 1 and -1 becomes 3. Only the edit block is
// written here; switch_layer copies it into the layer's set when the focus moves on.
void pe_plusfx_pos_set(int32_t i) { pe_edit_block.plusfx_pos = static_cast<uint8_t>(i & 3); }

void source_page_select_left(int32_t i) {
    bool linked = false;
    if (i > 4) {
        log_line("dont get it");
        i -= 5;
        linked = true;
        mark_tab(focus_page_tabs[0].head, i);
    }
    show_page(0, i);
    // Pages 0-3 have a layer of the same number and take it along, as i + 4 so that it does not
    // call back. The tool page, 4, has none, and the layer stays.
    if (gui_focus_lock && !linked && i >= 0 && i <= 3) pe_gui_select_channel(i + 4);
}

void source_page_select_right(int32_t i) {
    if (i > 4) {
        i -= 5;
        mark_tab(focus_page_tabs[1].head, i);
    }
    // The fifth tab of the right list stands for slot 5, while the left one uses slot 4. A linked
    // 9 becomes tab 4 and so slot 5. The focus lock plays no part on this side.
    show_page(1, i == 4 ? 5 : i);
}

void source_page_keys() {
    const int32_t page = alt_f_key(SCAN_F1);
    if (page < 0) return;
    // Ctrl picks the right panel only while two panels are shown; with one panel the same keys
    // still steer the left page.
    if (gui_key_ctrl && gui_two_panels) {
        if (page == focus_page_tabs[1].head.selected) return;
        show_page(1, page);
        mark_tab(focus_page_tabs[1].head, page);
        return;
    }
    if (page == focus_page_tabs[0].head.selected) return;
    show_page(0, page);
    if (gui_focus_lock) pe_gui_select_channel(page + 4);
    mark_tab(focus_page_tabs[0].head, page);
}

// The tab sheets are painted before the lists that point at them are set up, and the window is
// filled and prepared before it is registered and shown.
void focus_window_build() {
    if (focus_built) return;
    focus_built = true;
    static const char* const layer_names[4] = {"LAYER 1", "LAYER 2", "LAYER 3", "MST"};
    static const char* const page_names[5] = {"SOURCE 1", "SOURCE 2", "SOURCE 3", "SOURCE M", "TOOL"};
    static const uint32_t page_colours[5] = {0xc00000, 0x008000, 0x0000c0, 0x808080, 0xffa800};
    make_tab_sheet(focus_layer_picture, 318, LAYER_TAB_ITEMS, 4, layer_names, LAYER_FRAME_COLOURS);
    make_tab_sheet(focus_page_picture, 284, PAGE_TAB_ITEMS, 5, page_names, page_colours);

    layer_keys_desc = GuiInputFnDesc{pe_gui_channel_keys, 0};
    page_keys_desc = GuiInputFnDesc{source_page_keys, 0};
    lock_desc = GuiToggleDesc{&gui_focus_lock, -1, "lock~166~#05#~160~~161~", nullptr, "lock~166~#01#~162~~163~",
                              nullptr};
    // The lists start where the focus is: the edited layer and each page's slot.
    const int32_t layer = layer_valid(pe_gui_channel) ? pe_gui_channel : 0;
    const int32_t left_slot = source_page_slot[0], right_slot = source_page_slot[1];
    const int32_t left = left_slot >= 0 && left_slot <= 4 ? left_slot : 0;
    // Slot 5 maps back to tab 4, the reverse of source_page_select_right. A slot with no tab in
    // this list, such as 4, falls back to tab 1, while the left list falls back to tab 0.
    const int32_t right = right_slot == 5 ? 4 : right_slot >= 0 && right_slot <= 3 ? right_slot : 1;
    tabs_setup(focus_layer_tabs.head, focus_layer_tabs.items, LAYER_TAB_ITEMS, 4, &focus_layer_picture, layer,
               pe_gui_select_channel);
    tabs_setup(focus_page_tabs[0].head, focus_page_tabs[0].items, PAGE_TAB_ITEMS, 5, &focus_page_picture, left,
               source_page_select_left);
    tabs_setup(focus_page_tabs[1].head, focus_page_tabs[1].items, PAGE_TAB_ITEMS, 5, &focus_page_picture, right,
               source_page_select_right);

    // Between the posteffects windows (down to row 58) and the source pages (from row 62).
    gui_window_init(&focus_window, "FOCUS", 81 + 20 * gui_preview_column, 60, 96, 2);
    // The two key handlers are rows of the window like the widgets, so the Alt keys for layers and
    // source pages depend on this window being registered.
    const GuiRow rows[] = {
        {0, 0, &layer_keys_desc}, {0, 0, &page_keys_desc},     {0, 0, &focus_layer_tabs},
        {41, 0, &lock_desc},      {0, 1, &focus_page_tabs[0]}, {48, 1, &focus_page_tabs[1]},
    };
    gui_window_add_rows(&focus_window, rows);
    gui_window_prepare(&focus_window);
    gui_window_register(&focus_window);
    gui_window_show(&focus_window);
}

// The right list goes back to tab 1 and the others to 0. The window is freed only if it was built,
// so focus_built is tested before it is cleared; after that focus_window_build can run again.
void panel_focus_reset_for_test() {
    for (GuiWindow*& w : pe_layer_windows) w = nullptr;
    for (GuiWindow*& w : pe_page_windows) w = nullptr;
    for (int32_t i = 0; i < PE_LAYER_COUNT; ++i) {
        pe_gui_page[i] = 0;
        pe_layer_page[i] = nullptr;
        pe_layer_subwindow[i] = GuiSubwindowDesc{};
        pe_page_tabs[i].head.selected = 0;
    }
    gui_focus_lock = gui_two_panels = 0;
    focus_layer_tabs.head.selected = 0;
    focus_page_tabs[0].head.selected = 0;
    focus_page_tabs[1].head.selected = 1;
    if (focus_built) gui_window_free_for_test(&focus_window);
    focus_built = false;
    pic_release(focus_layer_picture);
    pic_release(focus_page_picture);
}
