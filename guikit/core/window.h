// GUI windows, widget nodes and messages: the page interface with which modules, panels
// and the launch screen build their windows, the binding that lets one static page
// declaration serve several windows, the per-frame refresh and the routing of an input event
// to widgets with capture.
//
// Threads: one GUI thread (the main thread on the launch road, the core thread in the
// engine); other threads queue events for it. The serving context, the capture state and the
// descriptor records are shared without locks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/gui_shared.h"  // pe_gui_channel
#include "gfx/target.h"  // gui_cell_x, gui_cell_y: the served widget's cell
#include "guikit/widgets/widget_types.h"

enum GuiMessage : uint8_t {
    GUI_MSG_DRAW = 0,     // window shown or widget enabled
    GUI_MSG_REFRESH = 1,  // once per GUI frame
    GUI_MSG_INPUT = 2,    // an input event
    GUI_MSG_HIDE = 3,     // widget disabled
    GUI_MSG_PREPARE = 4,  // after the page is built
    GUI_MSG_RELEASE = 5,  // free widget resources
};

struct GuiWidget {
    int32_t type = 0;            // GuiWidgetType 0..41
    int32_t x = 0, y = 0;        // cells from the window's top left (the capture record: pixels)
    uint8_t enabled = 0;         // disabled widgets get no draw, refresh or input
    void* descriptor = nullptr;  // the record the handlers work on
    void* copy = nullptr;        // the window's private copy, null until bound
    int32_t size = 0;            // bytes of the copy
    GuiWidget* next = nullptr;
};

using GuiWindowCallback = void (*)();

struct GuiWindow {
    char* title = nullptr;     // private copy
    int32_t x = 0, y = 0;      // top left cell
    int32_t w = 0, h = 0;      // cells
    int32_t visible = 0;
    int32_t bound = 0;         // messages served with the private copies
    GuiWindowCallback pre = nullptr;
    GuiWindowCallback post = nullptr;
    GuiWidget* widgets = nullptr;
};

// ---- serving context (set around each message, restored after) ----
// gui_cell_x, gui_cell_y: the served widget's absolute cell (gfx/target.h, included above).
extern int32_t gui_area_w;  // cells of the served widget's window
extern int32_t gui_area_h;

// ---- the current input event ----
enum GuiEventKind : int32_t {
    GUI_EVENT_POINTER = 0,
    GUI_EVENT_KEY = 1,
    GUI_EVENT_COMMAND = 3,
    GUI_EVENT_CHAR = 4,
};
extern int32_t gui_event_kind;
extern int32_t gui_mouse_x, gui_mouse_y;  // GUI pixels; while serving, relative to the widget
extern int32_t gui_mouse_left, gui_mouse_right, gui_mouse_middle;  // held
extern int32_t gui_mouse_click;        // left press edge of this event
extern int32_t gui_mouse_right_click;  // right press edge of this event
extern int32_t gui_mouse_wheel;        // notches, positive forward
extern uint8_t gui_key_code;   // virtual key of a key event
extern uint8_t gui_key_scan;   // scan code of a key or character event
extern uint8_t gui_key_char;   // character of a character event (8, 13, 27, 32..127)
extern uint8_t gui_key_ctrl, gui_key_alt, gui_key_shift;

// ---- capture ----
extern uint8_t gui_capture;       // a widget takes every further event alone
extern uint8_t gui_captured;      // the capturing widget has been recorded
extern GuiWidget gui_capture_widget;  // copy of it; x, y its absolute top left pixel
extern GuiWindow* gui_capture_window;
extern uint8_t gui_key_capture;   // keys are routed like pointer events

// The posteffect channel the panels edit is core's pe_gui_channel (core/gui_shared.h); input
// and the panel frame load and store it, under that channel's set lock (a render worker may
// apply the set meanwhile).
void gui_edit_block_load();
void gui_edit_block_store();

// ---- page interface ----
void gui_window_init(GuiWindow* window, const char* title, int32_t x, int32_t y, int32_t w, int32_t h);
// A descriptor type with a widget tag: a record of guikit/widgets/widget_types.h or a GuiItems of one.
template <typename Desc>
concept GuiDescriptor = requires(Desc* d) {
    gui_widget_tag(d);
    gui_widget_record(d);
};
// Appends a widget at cell (x, y) of the window, of the kind the descriptor's type stands for.
template <GuiDescriptor Desc>
GuiWidget* gui_window_add(GuiWindow* window, int32_t x, int32_t y, Desc* descriptor);
// One widget of a page's table: its cell and its descriptor, the tag set by the descriptor's
// type. A default row (type -1) ends a table read by gui_window_add_table.
struct GuiRow {
    int32_t type = -1;  // GuiWidgetType
    int32_t x = 0, y = 0;  // cells from the window's top left
    void* descriptor = nullptr;

    constexpr GuiRow() = default;
    template <GuiDescriptor Desc>
    constexpr GuiRow(int32_t cell_x, int32_t cell_y, Desc* desc)
        : type(gui_widget_tag(desc)), x(cell_x), y(cell_y), descriptor(gui_widget_record(desc)) {}
};
GuiWidget* gui_window_add(GuiWindow* window, const GuiRow& row);
// Every row in order.
void gui_window_add_rows(GuiWindow* window, std::span<const GuiRow> rows);
// The rows up to the ending row (type -1).
void gui_window_add_table(GuiWindow* window, const GuiRow* rows);
// The untyped form under the typed ones, with the type code as the caller's word: the GUI core
// and its tests only (a code 0..41 that does not match the record is not caught here).
GuiWidget* gui_window_add_widget(GuiWindow* window, int32_t x, int32_t y, void* descriptor, int32_t type);
template <GuiDescriptor Desc>
GuiWidget* gui_window_add(GuiWindow* window, int32_t x, int32_t y, Desc* descriptor) {
    return gui_window_add_widget(window, x, y, gui_widget_record(descriptor), gui_widget_tag(descriptor));
}
void gui_window_prepare(GuiWindow* window);
void gui_window_bind(GuiWindow* window);
void gui_window_register(GuiWindow* window);
void gui_window_set_callbacks(GuiWindow* window, GuiWindowCallback pre, GuiWindowCallback post);
void gui_window_show(GuiWindow* window);
void gui_window_hide(GuiWindow* window);
void gui_widget_enable(GuiWindow* window, const void* descriptor);
void gui_widget_disable(GuiWindow* window, const void* descriptor);
void gui_window_release(GuiWindow* window);
// The registered window titled `title` (exact), skipping the first `skip` of that title (pages
// built once per side share titles, in registration order); null when there is none.
GuiWindow* gui_window_find(const char* title, int32_t skip = 0);
// The n-th registered window in registration order; null past the last.
GuiWindow* gui_window_registered(size_t n);

// ---- for the sub-window widget ----
void gui_window_load_copies(GuiWindow* window);
void gui_window_save_copies(GuiWindow* window);
void gui_window_refresh(GuiWindow* window);
void gui_window_input(GuiWindow* window);

// ---- per frame and input ----
void gui_refresh_windows();
// Routes the current input event (the fields above, filled by the caller).
void gui_input();

// Frees the window's title, widget nodes and copies and zeroes the record; the program never
// frees a window (tests only, for windows of their own).
void gui_window_free_for_test(GuiWindow* window);
// Registered windows, capture, context and event fields back to the start (tests only).
void gui_windows_reset_for_test();
