// The page builder: five page windows, the option rows placed in columns and framed groups
// by the records' layout flags, the tab strip, the button row, the status line, the reconnect
// tick and the MIDI monitor; and the page switch.
#include <algorithm>
#include <iterator>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/gui_shared.h"
#include "core/log.h"
#include "core/timing.h"
#include "data/picture.h"
#include "gfx/picture.h"
#include "gfx/fonts/fonts.h"
#include "guikit/core/gui_core.h"
#include "gui/setup/options.h"
#include "gui/setup/pages.h"
#include "gui/setup/setup.h"
#include "gui/setup/setup_local.h"
#include "guikit/widgets/widget_types.h"

namespace {
constexpr int32_t FIRST_ROW = 2;
constexpr int32_t LAST_ROW = 76;  // rows below stay free for the frame's bottom bar
constexpr int32_t BAR_ROW = 79;   // tabs, buttons and status line under the frame
constexpr uint8_t MONITOR_CELL_X = 91, MONITOR_CELL_Y = 9;
constexpr uint8_t PAGE_COLOURS[5][3] = {
    {0xff, 0xf1, 0x53}, {0xff, 0xce, 0x8f}, {0xbe, 0xeb, 0xff}, {0xb2, 0xfb, 0xff}, {0xff, 0xa5, 0x85}};

// Columns of the option pages (cells): two on pages 0 and 1, three on pages 2 and 3, whose
// third holds the monitor.
struct PageColumns {
    int columns;
    uint8_t x[3];
    SetupPageLayout layout;
};
// Label widths leave room for the widest value, a device choice of 29 cells.
constexpr PageColumns TWO_COLUMNS = {2, {2, 62, 0}, {{57, 57, 0}, {23, 23, 0}, 0}};
constexpr PageColumns THREE_COLUMNS = {2, {2, 47, 92}, {{42, 42, 29}, {24, 24, 24}, 0}};

std::vector<std::unique_ptr<Picture>> title_pictures;
Picture tab_sheet;
GuiItems<GuiPicTabsDesc, GuiPicTabsItem, 4> tabs;
GuiItems<GuiButtonRowDesc, GuiPlacedItem, 3> button_row;
GuiTextFnDesc status_desc;
GuiMsgFnDesc reconnect_desc;
GuiMsgFnDesc translate_desc;
bool built = false;

const Picture* title_picture(const char* title) {
    if (!title || !title[0]) return nullptr;
    auto pic = std::make_unique<Picture>();
    const int32_t w = 6 * static_cast<int32_t>(std::strlen(title)) + 4;
    if (!pic_alloc8(*pic, w, 6)) return nullptr;
    font_print_pic(*pic, 255, 2, 0, 1, "%s", title);
    title_pictures.push_back(std::move(pic));
    return title_pictures.back().get();
}

// Four tabs cut from one sheet: the chosen look on rows 0-7, the others 8 pixels lower.
void make_tab_sheet() {
    static const char* const names[4] = {"MAIN", "SOURCES", "MIDI MIXER", "MIDI MISC"};
    static const int32_t spans[4][2] = {{0, 45}, {50, 105}, {110, 179}, {184, 244}};
    if (!pic_alloc32(tab_sheet, 245, 16)) return;
    for (int t = 0; t < 4; ++t) {
        const uint8_t* c = PAGE_COLOURS[t];
        const uint32_t lit = uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2];
        const uint32_t dim = uint32_t{c[0] / 3u} << 16 | uint32_t{c[1] / 3u} << 8 | (c[2] / 3u);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = spans[t][0]; x <= spans[t][1]; ++x)
                reinterpret_cast<uint32_t*>(tab_sheet.pixels)[y * 245 + x] = y < 8 ? lit : dim;
        font_print_pic(tab_sheet, 0x000000, spans[t][0] + 3, 1, 1, "%s", names[t]);
        font_print_pic(tab_sheet, lit, spans[t][0] + 3, 9, 1, "%s", names[t]);
    }
}

void declare_page_widgets() {
    make_tab_sheet();
    static const int32_t rects[4][4] = {{0, 0, 45, 7}, {50, 0, 105, 7}, {110, 0, 179, 7}, {184, 0, 244, 7}};
    tabs.head = GuiPicTabsDesc{4, 0, 0, &tab_sheet, 8, 0, [](int32_t i) { setup_show_page(i); }, -1};
    for (int i = 0; i < 4; ++i) tabs.items[i] = GuiPicTabsItem{rects[i][0], rects[i][1], rects[i][2], rects[i][3], "^DESC^"};
    button_row.head = GuiButtonRowDesc{3, setup_prompt_button};
    button_row.items[0] = GuiPlacedItem{0, 0, "#09#~175~save~181~&~181~exit~134~", "^DESC^"};
    button_row.items[1] = GuiPlacedItem{16, 0, "#09#~175~save~181~&~181~run~134~", "^DESC^"};
    button_row.items[2] = GuiPlacedItem{31, 0, "#09#~175~lose~181~&~181~exit~134~", "^DESC^"};
    status_desc = GuiTextFnDesc{};
    status_desc.text_fn = setup_save_config;
    status_desc.help = "";
    reconnect_desc = GuiMsgFnDesc{2, setup_midi_reconnect_tick};
    translate_desc = GuiMsgFnDesc{7, setup_midi_translate};
    setup_frame_desc = GuiCanvasDesc{0, [](int32_t x, int32_t y, GuiCanvasDesc*) { setup_page_frame_draw(x, y); },
                                     setup_page_frame_refresh, nullptr, 0};
    setup_monitor_desc = GuiCanvasDesc{0, [](int32_t x, int32_t y, GuiCanvasDesc*) { setup_midi_monitor(x, y); },
                                       [](int32_t cx, int32_t cy, GuiCanvasDesc*) { setup_side_clear(cx, cy); }, nullptr, 0};
}

// Records from `first` up to the end of its group: the record that carries 0x10, or the one
// before the next group's start.
int32_t group_length(const SetupOption* first) {
    int32_t n = 0;
    for (const SetupOption* o = first; o->key && o->kind != SETUP_KIND_RESERVED; ++o) {
        if (n > 0 && (o->title || (o->layout & 0x08))) break;
        ++n;
        if (o->layout & 0x10) break;
    }
    return std::max<int32_t>(n, 1);
}

void add_group(int page, const SetupLayoutGroup& g) {
    if (setup_layout_group_count[page] >= SETUP_GROUPS_MAX) return;
    setup_layout_groups[page][setup_layout_group_count[page]++] = g;
}

// Rows the page's records take: one each, and two more for each group (title and gap).
int32_t page_rows(const SetupOption* table) {
    int32_t rows = 0;
    for (const SetupOption* o = table; o->key && o->kind != SETUP_KIND_RESERVED; ++o)
        rows += 1 + ((o->title || (o->layout & 0x08)) ? 2 : 0);
    return rows;
}

void build_option_page(int page, SetupOption* table, const PageColumns& cols) {
    GuiWindow& window = setup_page_windows[page];
    SetupPageLayout layout = cols.layout;
    // Groups move to the next column once a column holds its share of the page's rows.
    const int32_t share = FIRST_ROW + (page_rows(table) + cols.columns - 1) / cols.columns;
    int32_t y = FIRST_ROW;
    SetupLayoutGroup group{};
    int32_t group_left = 0;  // records of the open group still to place
    int32_t group_length_at_start = 0;
    for (SetupOption* o = table; o->key; ++o) {
        if (o->kind == SETUP_KIND_RESERVED) break;
        if (group_left == 0 && (o->title || (o->layout & 0x08))) {
            const int32_t n = group_length(o);
            const bool past_share = y > FIRST_ROW && y + 1 + n > share;
            if ((past_share || y + 1 + n > LAST_ROW) && layout.column + 1 < cols.columns) {
                ++layout.column;
                y = FIRST_ROW;
            }
            group = SetupLayoutGroup{};
            group.x = cols.x[layout.column] * 8 - 6;
            group.y = (y + 1) * 8 - 3;
            group.w = layout.column_width[layout.column] * 8 - 4;
            group.h = n * 8 + 6;
            group.title = title_picture(o->title);
            group_left = n;
            group_length_at_start = n;
            ++y;
        }
        const bool group_start = group_left > 0 && group_left == group_length_at_start;
        if (group_left > 0 && !group_start && (o->layout & 0x80) && group.separators < 8)
            group.separator_y[group.separators++] = y * 8 - 1;
        setup_option_widgets(*o, layout);
        const int32_t x = cols.x[layout.column];
        gui_window_add(&window, x, y, o->label_desc);
        const int32_t value_x = x + 5 + layout.label_width[layout.column];
        if (o->value_widget.type != -1) {
            GuiRow value = o->value_widget;
            value.x = value_x, value.y = y;
            gui_window_add(&window, value);
        }
        if (o->learn_desc) gui_window_add(&window, value_x + 7, y, o->learn_desc);
        ++y;
        if (group_left > 0 && --group_left == 0) {
            add_group(page, group);
            ++y;
        }
    }
    if (group_left > 0) add_group(page, group);
}

void add_bar(GuiWindow& window) {
    const GuiRow rows[] = {
        {1, BAR_ROW, &tabs},
        {36, BAR_ROW, &button_row},
        {88, BAR_ROW, &status_desc},
        {0, 0, &reconnect_desc},
    };
    gui_window_add_rows(&window, rows);
}
}  // namespace

void setup_pages_build() {
    // The device choices count the extra names.
    setup_midi_names_reset();
    setup_options_load_config();
    declare_page_widgets();
    SetupOption* tables[4] = {setup_options_main.data(), setup_options_sources.data(), setup_options_midi_mixer.data(),
                              setup_options_midi_misc.data()};
    for (int page = 0; page < SETUP_PAGES; ++page) {
        GuiWindow& window = setup_page_windows[page];
        gui_window_init(&window, "SETUP PAGE", 0, 0, 120, 80);
        gui_window_register(&window);
        gui_window_add(&window, 0, 0, &setup_frame_desc);
        setup_layout_group_count[page] = 0;
        if (page < 4) build_option_page(page, tables[page], page < 2 ? TWO_COLUMNS : THREE_COLUMNS);
        if (page == 2 || page == 3) {
            // The third column holds the monitor where the tables reserve its rows.
            add_group(page, SetupLayoutGroup{722, 64, 228, 548, title_picture("Midi Monitor"), 0, {}});
            gui_window_add(&window, MONITOR_CELL_X, MONITOR_CELL_Y, &setup_monitor_desc);
            gui_window_add(&window, 0, 0, &translate_desc);
        }
        add_bar(window);
        gui_window_prepare(&window);
    }
    // What the rows write now is the file's own: a save keeps the lines of rows left alone.
    setup_options_mark_loaded();
    built = true;
}

void setup_tabs_select(int32_t page) {
    tabs.head.selected = page;
    tabs.head.countdown = gui_redraw_count;
}

void setup_show_page(int32_t page) {
    if (page == setup_page && built && setup_page_windows[page < SETUP_PAGES ? page : 0].visible) return;
    if (page == 4 && setup_page != 4) setup_config_report();
    if (page < 0 || page >= SETUP_PAGES) return;
    // The first page shown covers the launch window: its widgets leave, the window grows.
    const bool first = std::none_of(std::begin(setup_page_windows), std::end(setup_page_windows),
                                    [](const GuiWindow& w) { return w.visible != 0; });
    if (first) {
        setup_launch_widgets_enable(false);
        if (setup_shell.grow_window) setup_shell.grow_window(SETUP_GUI_W, SETUP_GUI_H);
    }
    setup_page = page;
    for (int i = 0; i < SETUP_PAGES; ++i)
        if (i != page && setup_page_windows[i].visible) gui_window_hide(&setup_page_windows[i]);
    if (built) gui_window_show(&setup_page_windows[page]);
    setup_page_redraw = 1;
    setup_frame_desc.pixel_countdown = gui_redraw_count;
}

void setup_pages_release() {
    for (GuiWindow& w : setup_page_windows) {
        if (w.title || w.widgets) {
            gui_window_release(&w);
            gui_window_free_for_test(&w);
        }
    }
    for (auto& p : title_pictures) free_picture(*p);
    title_pictures.clear();
    free_picture(tab_sheet);
    built = false;
}
