// The source pages' windows: see source_windows.h.
#include "gui/panels/source_windows.h"

#include <cstring>

#include "core/gui_shared.h"
#include "core/input.h"
#include "core/registry.h"
#include "core/slots.h"
#include "gfx/target.h"
#include "gui/panels/slot_frames.h"
#include "gui/panels/source_pages.h"
#include "guikit/core/grid.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"

GuiWindow source_windows[2][4];
GuiWindow tool_windows[2];
// The NONE and EFFECT NO GUI windows are embedded through a page's sub widget, so the build gives
// them no position or size and does not register them.
GuiWindow none_windows[2];
GuiWindow nogui_windows[2];

namespace {
// Counted in grid cells of 8 pixels: 47 by 33 cells are the 376 by 264 pixels that
// source_window_draw covers.
constexpr int32_t WINDOW_W = 47, WINDOW_H = 33;
constexpr int32_t LABEL_MAX = 8;

// One page's descriptors: its four SOURCE windows and its TOOL window share them (only one of
// them is shown at a time), the other page has its own.
struct PageWidgets {
    GuiCanvasDesc frame;
    GuiItems<GuiRadioDesc, GuiPlacedItem, SOURCE_LIST_MAX> source_list;
    GuiItems<GuiRadioDesc, GuiPlacedItem, SOURCE_LIST_MAX> tool_list;
    // Copies of the short names cut to eight characters, because list columns are nine cells apart
    // and a longer name would run into the next one.
    char source_labels[SOURCE_LIST_MAX][LABEL_MAX + 1];
    char tool_labels[SOURCE_LIST_MAX][LABEL_MAX + 1];
    GuiTextFnDesc title;
    GuiTextDesc title_rule;
    GuiTextFnDesc text;
    GuiItems<GuiButtonRowDesc, GuiPlacedItem, 2> none_init;
    GuiGetIntDesc speed;
    GuiItems<GuiChoiceDesc, GuiTextItem, 2> mark;
    GuiTextDesc ops_top, ops_middle;
    GuiItems<GuiButtonRowDesc, GuiPlacedItem, 3> ops;
    GuiItems<GuiSpinnerDesc, GuiTextItem, 4> from, to;
    GuiToggleDesc with_master, with_pe;
    // Shared like the rest, so one change of its window pointer sets the embedded page for all
    // five windows of the page.
    GuiSubwindowDesc sub;
    GuiCanvasDesc border;
    GuiCanvasDesc none_frame, nogui_frame;
};
PageWidgets pages[2];
// Set at the start of a page's build and read through source_windows_built, which keeps others
// from using windows that do not exist yet.
bool built[2] = {};

const char* title_text(int32_t, uint8_t*) { return source_page_title(); }
const char* module_text(int32_t, uint8_t*) { return source_page_text(); }

// Gives the right slot only after the window's pre-callback has made its page the current one.
int32_t serving_slot() { return source_page_slot[source_page_panel == 1 ? 1 : 0]; }

// Splits 0xRRGGBB into bytes: 0xffa800 becomes 255, 168, 0.
void rgb_of(uint32_t colour, uint8_t* rgb) {
    rgb[0] = uint8_t(colour >> 16);
    rgb[1] = uint8_t(colour >> 8);
    rgb[2] = uint8_t(colour);
}

int32_t slot_pattern(int32_t slot) {
    switch (slot) {
        case 0: return 6;
        case 1: return 7;
        case 2: return 8;
        case 3: return 9;
        default: return 17;
    }
}

void source_window_draw(int32_t x, int32_t y, GuiCanvasDesc*) {
    static const uint8_t black[3] = {0, 0, 0};
    uint8_t colour[3];
    rgb_of(source_slot_colour(serving_slot()), colour);
    for (int32_t i = 0; i < 264; ++i) tgt_line(x, y + i, x + 376, y + i, black);
    tgt_rect(x, y, 376, 264, colour);
    tgt_line_dotted(x, y + 43, x + 375, y + 43, 2, colour);
    // The dividers at 80, 152, 224 and 296 follow the list columns. The list starts at cell 2 and
    // steps 9 cells, so its second column begins at pixel 88, just right of the first divider.
    for (int32_t i = 0; i < 4; ++i) tgt_line_dotted(x + 80 + 72 * i, y, x + 80 + 72 * i, y + 43, 4, colour);
    tgt_line_dotted(x + 204, y + 43, x + 204, y + 75, 4, colour);
    tgt_line_dotted(x, y + 75, x + 375, y + 75, 2, colour);
}

// Leaves the outermost ring of cells alone: 47 by 33 less one cell on each side is 45 by 31.
void source_window_clear(int32_t x, int32_t y, GuiCanvasDesc*) { gui_grid_clear_rect(x + 1, y + 1, 45, 31); }

// Four strips, each 4 pixels thick, placed one pixel inside the outline so that the coloured
// rectangle stays visible.
void source_page_border_draw(int32_t x, int32_t y, GuiCanvasDesc*) {
    const int32_t pattern = slot_pattern(serving_slot());
    tgt_pattern_fill(x + 1, y + 1, 374, 4, pattern);
    tgt_pattern_fill(x + 1, y + 259, 374, 4, pattern);
    tgt_pattern_fill(x + 1, y + 1, 4, 262, pattern);
    tgt_pattern_fill(x + 371, y + 1, 4, 262, pattern);
}

// The black box under an embedded page; the page's border is drawn again over it.
void subpage_box(int32_t x, int32_t y) {
    static const uint8_t black[3] = {0, 0, 0};
    // The sub widget sits at row 10, pixel 80, so the box starts at window pixel 76, directly
    // below the dotted line at 75. Its 187 rows end at 262, one short of the outline's bottom row.
    tgt_box(x + 1, y - 4, 374, 187, black);
    // The box has just covered the lower part of the border strips, so the border's countdown is
    // set again to have it redrawn.
    pages[source_page_panel == 1 ? 1 : 0].border.pixel_countdown = gui_redraw_count;
}

void source_none_draw(int32_t x, int32_t y, GuiCanvasDesc*) {
    subpage_box(x, y);
    uint8_t colour[3];
    rgb_of(source_slot_colour(serving_slot()), colour);
    tgt_line_dotted(x, y - 3, x + 374, y + 182, 2, colour);
    tgt_line_dotted(x + 1, y + 182, x + 375, y - 3, 2, colour);
}

void source_nogui_draw(int32_t x, int32_t y, GuiCanvasDesc*) {
    static const uint8_t white[3] = {255, 255, 255};
    subpage_box(x, y);
    tgt_line(x + 16, y + 16, x + 360, y + 168, white);
    tgt_line(x + 16, y + 168, x + 360, y + 16, white);
}

// Embedded at row 10, this clears rows 11 to 32 of the window and leaves the head with its list
// and buttons untouched.
void source_subpage_clear(int32_t x, int32_t y, GuiCanvasDesc*) { gui_grid_clear_rect(x + 1, y + 1, 45, 22); }

void list_setup(GuiItems<GuiRadioDesc, GuiPlacedItem, SOURCE_LIST_MAX>& list, char (*labels)[LABEL_MAX + 1],
                const int32_t* rows, int32_t count, GuiGetter getter, GuiIndexCallback setter, uint8_t colour) {
    // The count is copied here and the labels below, so source_lists_build must have run first; a
    // later rebuild of the lists does not reach a window already described.
    list.head = GuiRadioDesc{1, count, -1, getter, setter, colour, 0};
    for (int32_t i = 0; i < count; ++i) {
        const char* name = module_registry[size_t(rows[i])].short_name;
        std::strncpy(labels[i], name ? name : "", LABEL_MAX);
        labels[i][LABEL_MAX] = 0;
        // Five items to a row: item 7 lands at column 18 of row 1, and item 19, the last possible,
        // at column 36 of row 3.
        list.items[i] = GuiPlacedItem{9 * (i % 5), i / 5, labels[i], nullptr};
    }
}

// Fills in the page's shared descriptors. The address of each goes into several windows, so they
// must stay in the static pages array and not be moved.
void describe(int32_t p) {
    PageWidgets& d = pages[p];
    d.frame = GuiCanvasDesc{0, source_window_draw, source_window_clear, nullptr, 0};
    list_setup(d.source_list, d.source_labels, source_list_modules, source_list_count, source_list_get,
               source_list_set, 112);
    list_setup(d.tool_list, d.tool_labels, tool_list_modules, tool_list_count, tool_list_get, tool_list_set, 119);
    d.title = GuiTextFnDesc{};
    d.title.text_fn = title_text;
    d.title.help = "selected source";
    d.title_rule = GuiTextDesc{"~155~"};
    d.text = GuiTextFnDesc{};
    d.text.text_fn = module_text;
    d.none_init.head = GuiButtonRowDesc{2, source_none_init};
    d.none_init.items[0] = GuiPlacedItem{0, 0, "#09#~132~none~175~", nullptr};
    d.none_init.items[1] = GuiPlacedItem{0, 2, "#09#~135~init~134~", nullptr};
    d.speed = GuiGetIntDesc{"#02#~169~ts", 1, 255, source_speed_get, source_speed_set, -1, nullptr};
    d.mark.head = GuiChoiceDesc{2, -1, source_mark_get, source_mark_set};
    d.mark.items[0] = GuiTextItem{"#02#drs~166~#05#~160~~161~", nullptr};
    d.mark.items[1] = GuiTextItem{"#02#drs~166~#01#~162~~163~", nullptr};
    // Shares its position with the buttons of ops. They are six characters wide and start at 0, 7
    // and 14, so the two glyphs fall into the gaps at 6 and 13.
    d.ops_top = GuiTextDesc{"      ~148~      ~148~"};
    d.ops_middle = GuiTextDesc{"~129~    ~26~ ~29~    ~130~"};
    d.ops.head = GuiButtonRowDesc{3, source_slot_ops};
    d.ops.items[0] = GuiPlacedItem{0, 0, "#09#~133~copy~134~", nullptr};
    d.ops.items[1] = GuiPlacedItem{7, 0, "#09#~133~swap~134~", nullptr};
    d.ops.items[2] = GuiPlacedItem{14, 0, "#09#~133~roll~134~", nullptr};
    // The order must follow the slot numbers, because source_slot_ops passes the chosen indexes on
    // as slots: sm is the fourth item and stands for slot 3.
    static const char* const slot_names[4] = {"#00#s1", "#00#s2", "#00#s3", "#00#sm"};
    d.from.head = GuiSpinnerDesc{4, &slot_op_from[p], -1};
    d.to.head = GuiSpinnerDesc{4, &slot_op_to[p], -1};
    for (int32_t i = 0; i < 4; ++i) d.from.items[i] = d.to.items[i] = GuiTextItem{slot_names[i], nullptr};
    d.with_master = GuiToggleDesc{&slot_op_with_master[p], -1, "+sm~166~#05#~160~~161~", nullptr,
                                  "+sm~166~#01#~162~~163~", nullptr};
    d.with_pe = GuiToggleDesc{&slot_op_with_pe[p], -1, "+p~159~~166~#05#~160~~161~", nullptr,
                              "+p~159~~166~#01#~162~~163~", nullptr};
    d.sub = GuiSubwindowDesc{&none_windows[p]};
    d.border = GuiCanvasDesc{0, source_page_border_draw, nullptr, nullptr, 0};
    d.none_frame = GuiCanvasDesc{0, source_none_draw, source_subpage_clear, nullptr, 0};
    d.nogui_frame = GuiCanvasDesc{0, source_nogui_draw, source_subpage_clear, nullptr, 0};
}

// Rows 0-5 of a SOURCE window, with its list in row 1.
void add_head_rows(GuiWindow* w, PageWidgets& d, GuiItems<GuiRadioDesc, GuiPlacedItem, SOURCE_LIST_MAX>* list) {
    // The frame heads the rows because its draw blacks the whole window.
    const GuiRow rows[] = {
        {0, 0, &d.frame},      {2, 1, list},    {1, 6, &d.title},
        {1, 7, &d.title_rule}, {1, 8, &d.text}, {12, 6, &d.none_init},
    };
    gui_window_add_rows(w, rows);
}

void add_source_rows(GuiWindow* w, PageWidgets& d) {
    add_head_rows(w, d, &d.source_list);
    const GuiRow rows[] = {
        {19, 6, &d.speed},   {19, 8, &d.mark}, {26, 6, &d.ops_top}, {26, 7, &d.ops_middle},
        {26, 6, &d.ops},     {26, 8, &d.from}, {33, 8, &d.to},      {40, 7, &d.with_master},
        {40, 8, &d.with_pe}, {0, 10, &d.sub},  {0, 0, &d.border},
    };
    gui_window_add_rows(w, rows);
}

// A tool slot's window has the list, title, text and none/init buttons, but no speed, mark or slot
// operations.
void add_tool_rows(GuiWindow* w, PageWidgets& d) {
    add_head_rows(w, d, &d.tool_list);
    gui_window_add(w, 0, 10, &d.sub);
    gui_window_add(w, 0, 0, &d.border);
}

// The five windows of a page that serve a slot: four SOURCE windows and the TOOL window.
GuiWindow* slot_window(int32_t p, int32_t k) { return k < 4 ? &source_windows[p][k] : &tool_windows[p]; }
}  // namespace

// Differs from panel_slot_tint for slot 3, which is white here and grey there. An unknown slot
// gives black, so its lines vanish against the black window.
uint32_t source_slot_colour(int32_t slot) {
    switch (slot) {
        case 0: return 0xc00000;
        case 1: return 0x008000;
        case 2: return 0x0000c0;
        case 3: return 0xffffff;
        case 4:
        case 5: return 0xffa800;
        default: return 0;
    }
}

void source_windows_build(int32_t p) {
    // A second call for the same page does nothing, so its widgets are not added twice.
    if (p < 0 || p > 1 || built[p]) return;
    built[p] = true;
    static const char* const titles[4] = {"SOURCE 1", "SOURCE 2", "SOURCE 3", "SOURCE M"};
    // The right page starts 48 cells after the left, at 129 instead of 81, which leaves one free
    // column beside a window 47 wide. The preview column moves both.
    const int32_t x = 81 + 48 * p + 20 * gui_preview_column;
    for (int32_t k = 0; k < 4; ++k) gui_window_init(&source_windows[p][k], titles[k], x, 62, WINDOW_W, WINDOW_H);
    gui_window_init(&tool_windows[p], "TOOL", x, 62, WINDOW_W, WINDOW_H);
    gui_window_init(&none_windows[p], "NONE", 0, 0, 0, 0);
    gui_window_init(&nogui_windows[p], "EFFECT NO GUI", 0, 0, 0, 0);
    for (int32_t k = 0; k < 5; ++k) gui_window_register(slot_window(p, k));

    PageWidgets& d = pages[p];
    describe(p);
    for (int32_t k = 0; k < 4; ++k) add_source_rows(&source_windows[p][k], d);
    add_tool_rows(&tool_windows[p], d);
    // Must agree with the window that describe has put into the sub descriptor.
    source_subpage[p] = &none_windows[p];
    gui_window_add(&none_windows[p], 0, 0, &d.none_frame);
    gui_window_add(&nogui_windows[p], 0, 0, &d.nogui_frame);

    const GuiWindowCallback enter = p == 0 ? panel0_restore_slot : panel1_restore_slot;
    for (int32_t k = 0; k < 5; ++k) {
        GuiWindow* w = slot_window(p, k);
        gui_window_prepare(w);
        // The pre-callback makes this page current before its widgets ask for their slot. There is
        // no post-callback: copying the block back is left to the module pages' own callbacks.
        gui_window_set_callbacks(w, enter, nullptr);
        // Starts off, and source_buttons_show turns it on once the slot is found to hold a module.
        gui_widget_disable(w, &d.none_init);
        // Enters the window in the arrays that panel_show_slot_frame walks, so a later change of
        // slot can switch it.
        if (k < 4)
            source_frame_windows[p][k] = w;
        else
            tool_frame_windows[p] = w;
    }
    gui_window_prepare(&none_windows[p]);
    gui_window_prepare(&nogui_windows[p]);

    // Repeats the choice made by panel_show_slot_frame, but for page p, since source_page_panel
    // may name the other page during a build.
    const int32_t slot = source_page_slot[p];
    const int64_t tint = panel_slot_tint(slot);
    if (tint >= 0) gui_set_bg_colour(7, uint32_t(tint));
    for (int32_t k = 0; k < 5; ++k) {
        const bool serves = k < 4 ? slot == k : slot == 4 + p;
        if (serves)
            gui_window_show(slot_window(p, k));
        else
            gui_window_hide(slot_window(p, k));
    }
}

bool source_windows_built(int32_t p) { return p >= 0 && p <= 1 && built[p]; }

// Null means that the page is not built or its slot has no window there, such as slot 5 on the
// left page.
GuiWindow* source_window_for(int32_t p) {
    if (!source_windows_built(p)) return nullptr;
    const int32_t slot = source_page_slot[p];
    if (slot >= 0 && slot < 4) return &source_windows[p][slot];
    // The TOOL window serves the page's own tool slot: 4 on the left page, 5 on the right.
    if (slot == 4 + p) return &tool_windows[p];
    return nullptr;
}

void source_subpage_switch(int32_t p, GuiWindow* window) {
    if (p < 0 || p > 1) return;
    GuiWindow* w = source_window_for(p);
    // The widget is disabled while its window pointer changes and enabled afterwards. Enabling
    // acts on the current slot's window alone, though the pointer serves all five. The new window
    // may be null, which leaves the page with nothing to embed.
    gui_widget_disable(w, &pages[p].sub);
    source_subpage[p] = window;
    pages[p].sub.window = window;
    gui_widget_enable(w, &pages[p].sub);
}

// Looks up the widget by its descriptor's address in the window of the page's present slot. Since
// each window keeps its own enabled flag, the answer may differ after a slot change.
void source_buttons_show(int32_t p, bool show) {
    if (p < 0 || p > 1) return;
    GuiWindow* w = source_window_for(p);
    if (!w) return;
    // Asked at every refresh of the page's line: switch only on a change.
    for (GuiWidget* widget = w->widgets; widget; widget = widget->next)
        if (widget->descriptor == &pages[p].none_init && (widget->enabled != 0) == show) return;
    if (show)
        gui_widget_enable(w, &pages[p].none_init);
    else
        gui_widget_disable(w, &pages[p].none_init);
}

void source_windows_reset_for_test() {
    for (int32_t p = 0; p < 2; ++p) {
        // The windows go first, while the descriptors their widgets point to are still filled in;
        // clearing built last allows a fresh build. The frame window arrays keep their pointers
        // until slot_frames_reset_for_test clears them.
        for (GuiWindow& w : source_windows[p]) gui_window_free_for_test(&w);
        gui_window_free_for_test(&tool_windows[p]);
        gui_window_free_for_test(&none_windows[p]);
        gui_window_free_for_test(&nogui_windows[p]);
        pages[p] = PageWidgets{};
        built[p] = false;
    }
}
