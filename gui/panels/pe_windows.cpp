// The posteffects panel's windows: see pe_windows.h.
#include "gui/panels/pe_windows.h"

#include "core/input.h"
#include "core/log.h"
#include "data/picture.h"
#include "gfx/picture.h"
#include "gui/panels/mixer_windows.h"
#include "gui/panels/panel_focus.h"
#include "gui/panels/pe_combo_page.h"
#include "gui/panels/pe_labels.h"
#include "gui/panels/pe_page_common.h"
#include "gui/panels/pe_pipeline.h"
#include "gui/panels/pe_set1.h"
#include "gui/panels/pe_set2.h"
#include "gui/panels/pe_set3.h"
#include "gui/panels/presets_window.h"
#include "guikit/core/grid.h"
#include "guikit/core/window.h"
#include "mixer/mixer.h"
#include "posteffects/combos.h"
#include "posteffects/module.h"

// The tab descriptors of all four layers hold the address of this one object, so a reload has to
// fill it in place.
Picture pe_page_tab_sheet;

namespace {
constexpr const char* TAB_SHEET = "velmora\\gui\\wpesel_sub.tga";
constexpr const char* LAYER_TITLES[PE_LAYER_COUNT] = {"POSTEFFECTS 1", "POSTEFFECTS 2", "POSTEFFECTS 3",
                                                      "MASTER POSTEFFECTS"};
constexpr const char* PAGE_TITLES[PE_PAGE_COUNT] = {"POSTEFFECTS SET 1", "POSTEFFECTS SET 2", "POSTEFFECTS SET 3",
                                                    "POSTEFFECTS PIPELINE", "POSTEFFECTS COMBO"};
constexpr uint32_t LAYER_TEXT_COLOURS[PE_LAYER_COUNT] = {0xffd8d8, 0xd8ffd8, 0xd8d8ff, 0xc8c8c8};
constexpr int32_t WINDOW_X = 81, WINDOW_Y = 5, WINDOW_W = 47, WINDOW_H = 54;
// Each layer owns a band of 16 sheet rows, of which the tab rectangles use the first 8.
constexpr int32_t TAB_X = 4, TAB_ROWS = 8, LAYER_TAB_ROWS = 16;
// The five tabs' columns in the sheet; the 4-pixel gaps between them belong to no tab.
constexpr int32_t TAB_COLUMNS[PE_PAGE_COUNT][2] = {{0, 39}, {44, 83}, {88, 127}, {132, 191}, {196, 239}};
// Entry L must be the setter of layer L, since tabs_setup picks it by layer number.
constexpr GuiIndexCallback PAGE_SETTERS[PE_LAYER_COUNT] = {pe_gui_page_select, pe_gui_page_select1,
                                                          pe_gui_page_select2, pe_gui_page_select3};

bool built = false;
// Static storage keeps the addresses stable that are published in pe_layer_windows,
// pe_page_windows and the subwindow descriptors. There is one window per page, shared by all four
// layers.
GuiWindow layer_windows[PE_LAYER_COUNT];
GuiWindow page_windows[PE_PAGE_COUNT];
GuiInputFnDesc page_keys[PE_LAYER_COUNT];
GuiCanvasDesc layer_frames[PE_LAYER_COUNT];

// Index 4 and any value outside 0..3 give the COMBO table.
const GuiRow* page_table(int32_t page) {
    switch (page) {
        case 0: return pe_set1_table();
        case 1: return pe_set2_table();
        case 2: return pe_set3_table();
        case 3: return pe_pipeline_table();
        default: return combo_page_table();
    }
}

void add_rows(GuiWindow& window, const GuiRow* rows) {
    gui_window_add_table(&window, rows);
}

// Layer L's tabs sit in rows 16L.. of the sheet; the offset takes them back to the widget's top.
void tabs_setup(int32_t layer) {
    auto& tabs = pe_page_tabs[layer];
    // For layer 2 the offset is -32 and the items cover sheet rows 32..39, which puts them at rows
    // 0..7 of the widget.
    tabs.head = GuiPicTabsDesc{PE_PAGE_COUNT, TAB_X, -LAYER_TAB_ROWS * layer, &pe_page_tab_sheet, TAB_ROWS, 0,
                               PAGE_SETTERS[layer], -1};
    for (int32_t i = 0; i < PE_PAGE_COUNT; ++i)
        tabs.items[i] = GuiPicTabsItem{TAB_COLUMNS[i][0], LAYER_TAB_ROWS * layer, TAB_COLUMNS[i][1],
                                       LAYER_TAB_ROWS * layer + TAB_ROWS - 1, PE_HELP};
}
}  // namespace

void pe_gui_set_ranges() {
    pe_set1_set_ranges();
    pe_set3_set_list_bounds(fader_map_count, overlay_picture_count);
}

// Order matters: the page windows must be initialised before the layers' subwindows point at them,
// and rows have to be in place before the windows are prepared.
void pe_windows_build() {
    if (built) return;
    built = true;
    pic_release(pe_page_tab_sheet);
    if (load_picture(TAB_SHEET, pe_page_tab_sheet, -1, -1) != 0) {
        // A missing sheet is only logged. The picture is set to empty and the build goes on, so
        // the panel still gets its windows.
        pe_page_tab_sheet = Picture{};
        log_printf("! posteffects panel: %s not loaded", TAB_SHEET);
    }
    pe_pipeline_pictures_load();

    // Each preview column moves the panel 20 to the right: column 0 gives 81, column 1 gives 101.
    const int32_t x = WINDOW_X + 20 * gui_preview_column;
    for (int32_t l = 0; l < PE_LAYER_COUNT; ++l) {
        gui_window_init(&layer_windows[l], LAYER_TITLES[l], x, WINDOW_Y, WINDOW_W, WINDOW_H);
        gui_window_register(&layer_windows[l]);
        pe_layer_windows[l] = &layer_windows[l];
    }
    for (int32_t p = 0; p < PE_PAGE_COUNT; ++p) {
        // The page windows get no size or position of their own and are not registered; they are
        // reached through the layers' subwindows.
        gui_window_init(&page_windows[p], PAGE_TITLES[p], 0, 0, 0, 0);
        add_rows(page_windows[p], page_table(p));
        pe_page_windows[p] = &page_windows[p];
    }
    for (int32_t l = 0; l < PE_LAYER_COUNT; ++l) {
        page_keys[l] = GuiInputFnDesc{pe_gui_page_keys, 0};
        tabs_setup(l);
        layer_frames[l] = GuiCanvasDesc{0, pe_gui_frame_draw, gui_panel_clear_page, nullptr, 0};
        pe_layer_frame[l] = &layer_frames[l];
        // The page number, the page pointer and the subwindow all name page 0 here and have to
        // agree.
        pe_gui_page[l] = 0;
        pe_layer_page[l] = &page_windows[0];
        pe_layer_subwindow[l] = GuiSubwindowDesc{&page_windows[0]};
    }
    // Row by row across the four windows, in the order the rows are served.
    for (GuiWindow& w : layer_windows) gui_window_add(&w, 0, 0, &page_keys[&w - layer_windows]);
    for (int32_t l = 0; l < PE_LAYER_COUNT; ++l)
        gui_window_add(&layer_windows[l], 16, 0, &pe_page_tabs[l]);
    for (int32_t l = 0; l < PE_LAYER_COUNT; ++l)
        gui_window_add(&layer_windows[l], 0, 0, &layer_frames[l]);
    for (int32_t l = 0; l < PE_LAYER_COUNT; ++l)
        gui_window_add(&layer_windows[l], 0, 1, &pe_layer_subwindow[l]);

    for (GuiWindow& w : page_windows) gui_window_prepare(&w);
    for (GuiWindow& w : layer_windows) gui_window_prepare(&w);

    pe_labels_build();
    // Has to follow the creation of the widgets, whose placeholder bounds it replaces.
    pe_gui_set_ranges();
    // A channel outside 0..3 becomes -1, which matches no layer: the text colour is left alone and
    // the loop below hides all four windows.
    const int32_t layer = pe_gui_channel >= 0 && pe_gui_channel < PE_LAYER_COUNT ? pe_gui_channel : -1;
    if (layer >= 0) gui_set_fg_colour(14, LAYER_TEXT_COLOURS[layer]);
    for (int32_t l = 0; l < PE_LAYER_COUNT; ++l) {
        if (l == layer)
            gui_window_show(&layer_windows[l]);
        else
            gui_window_hide(&layer_windows[l]);
    }
}

// Returns at once if nothing was built. Clearing `built` at the end lets the next pe_windows_build
// run in full; the pages' own descriptors have separate resets.
void pe_windows_reset_for_test() {
    if (!built) return;
    for (GuiWindow& w : layer_windows) {
        gui_window_release(&w);
        gui_window_free_for_test(&w);
    }
    for (GuiWindow& w : page_windows) {
        gui_window_release(&w);
        gui_window_free_for_test(&w);
    }
    pic_release(pe_page_tab_sheet);
    panel_focus_reset_for_test();
    built = false;
}
