// GUI windows: the page interface, binding with private descriptor copies, the per-frame
// refresh and input routing with capture.
#include "guikit/core/window.h"

#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "core/gui_shared.h"
#include "core/memory.h"
#include "core/slots.h"
#include "gfx/target.h"
#include "guikit/core/grid.h"
#include "guikit/widgets/widgets.h"

// Keeps the list of registered windows and passes messages to their widgets through
// gui_widget_dispatch. Handlers take their position, area and pointer from globals, so the routing
// code sets these before a widget is served and puts them back at the end of a pass. A bound
// window's private values are copied into its widgets' descriptors before the widgets are served
// and copied out again afterwards, with the window's pre and post callbacks around the work.
// gui_input picks one of three routes: key widgets, the captured widget, or the windows under the
// pointer. A handler that raises gui_capture ends the hit search, and its widget is recorded for
// later events.
int32_t gui_area_w = 0;
int32_t gui_area_h = 0;
int32_t gui_event_kind = GUI_EVENT_POINTER;
int32_t gui_mouse_x = 0, gui_mouse_y = 0;
int32_t gui_mouse_left = 0, gui_mouse_right = 0, gui_mouse_middle = 0;
int32_t gui_mouse_click = 0;
int32_t gui_mouse_right_click = 0;
int32_t gui_mouse_wheel = 0;
uint8_t gui_key_code = 0;
uint8_t gui_key_scan = 0;
uint8_t gui_key_char = 0;
uint8_t gui_key_ctrl = 0, gui_key_alt = 0, gui_key_shift = 0;
uint8_t gui_capture = 0;
uint8_t gui_captured = 0;
GuiWidget gui_capture_widget;
GuiWindow* gui_capture_window = nullptr;
uint8_t gui_key_capture = 0;

namespace {

// Registered windows in registration order; never removed.
std::vector<GuiWindow*> registered;

// The serving context around an operation.
struct Context {
    // Holds only the cell origin and area. The pointer position is not part of it, so gui_input
    // and gui_window_input save that themselves.
    int32_t cell_x, cell_y, area_w, area_h;
    static Context save() { return {gui_cell_x, gui_cell_y, gui_area_w, gui_area_h}; }
    void restore() const {
        gui_cell_x = cell_x, gui_cell_y = cell_y;
        gui_area_w = area_w, gui_area_h = area_h;
    }
};

void call(GuiWindowCallback callback) {
    if (callback) callback();
}

// Overwrites the serving context without restoring it; callers wrap their loops in Context::save
// and restore. A widget at x 3 in a window at x 10 is served with gui_cell_x 13.
void serve(GuiWindow* window, GuiWidget* widget, uint8_t message) {
    gui_area_w = window->w;
    gui_area_h = window->h;
    gui_cell_x = window->x + widget->x;
    gui_cell_y = window->y + widget->y;
    gui_widget_dispatch(message, widget);
}

bool is_registered(const GuiWindow* window) {
    for (const GuiWindow* w : registered)
        if (w == window) return true;
    return false;
}

// Reads the origin from gui_cell_x and gui_cell_y, so it must run while the widget's serving
// context is still set. The record is a separate GuiWidget holding absolute pixels instead of
// window cells: cell 13 is stored as 104.
void record_capture(GuiWidget* widget, GuiWindow* window) {
    gui_capture_widget = GuiWidget{};
    gui_capture_widget.type = widget->type;
    gui_capture_widget.x = GUI_CELL * gui_cell_x;
    gui_capture_widget.y = GUI_CELL * gui_cell_y;
    gui_capture_widget.enabled = widget->enabled;
    gui_capture_widget.descriptor = widget->descriptor;
    gui_capture_window = window;
    gui_captured = 1;
}

// Acts on the first widget with this descriptor; further widgets sharing it keep their state. An
// unregistered window is ignored, and a widget already in the wanted state gets no message.
void switch_widget(GuiWindow* window, const void* descriptor, bool enable) {
    if (!window || !is_registered(window)) return;
    const Context context = Context::save();
    call(window->pre);
    if (window->bound) gui_window_load_copies(window);
    for (GuiWidget* widget = window->widgets; widget; widget = widget->next) {
        if (widget->descriptor != descriptor) continue;
        if ((widget->enabled != 0) != enable) {
            // The message goes out before the flag changes, so a handler reading widget->enabled
            // still sees the old state.
            serve(window, widget, enable ? GUI_MSG_DRAW : GUI_MSG_HIDE);
            widget->enabled = enable ? 1 : 0;
        }
        break;
    }
    if (window->bound) gui_window_save_copies(window);
    call(window->post);
    context.restore();
}

// Key and command events go to the input-callback widgets of every visible window.
void route_keys() {
    // Walks by index because a callback may register a window: push_back can move the vector's
    // storage, which would invalidate an iterator. The same holds for the other routing and
    // refresh loops.
    for (size_t i = 0; i < registered.size(); ++i) {
        GuiWindow* window = registered[i];
        if (!window->visible) continue;
        call(window->pre);
        if (window->bound) gui_window_load_copies(window);
        // Neither the pointer's place nor the serving context is looked at or set here; these
        // widgets are called wherever they sit in the window.
        for (GuiWidget* widget = window->widgets; widget; widget = widget->next)
            if (widget->enabled && widget->type == GUI_WIDGET_INPUT_FN) gui_widget_dispatch(GUI_MSG_INPUT, widget);
        if (window->bound) gui_window_save_copies(window);
        call(window->post);
    }
}

void route_to_capture() {
    GuiWindow* window = gui_capture_window;
    if (window) call(window->pre);
    // Turns the recorded pixels back into cells, 104 / 8 = 13, and makes the pointer relative to
    // the widget: 110 becomes 6. It does not test whether the pointer is still over the widget, so
    // a drag can go on outside, with negative positions to the left or above.
    gui_cell_x = gui_capture_widget.x / GUI_CELL;
    gui_cell_y = gui_capture_widget.y / GUI_CELL;
    gui_mouse_x -= gui_capture_widget.x;
    gui_mouse_y -= gui_capture_widget.y;
    if (window && window->bound) gui_window_load_copies(window);
    // A capture flag raised without a recorded widget has no one to serve.
    if (gui_capture_widget.descriptor) gui_widget_dispatch(GUI_MSG_INPUT, &gui_capture_widget);
    if (window && window->bound) gui_window_save_copies(window);
    if (window) call(window->post);
}

void route_by_hit(int32_t pointer_x, int32_t pointer_y) {
    // Cleared before the search so that a set flag afterwards means a nested gui_window_input has
    // recorded its inner widget during this event.
    gui_captured = 0;
    for (size_t i = 0; i < registered.size(); ++i) {
        GuiWindow* window = registered[i];
        if (!window->visible) continue;
        // Right and bottom edges are exclusive: a window at x 10 and 5 cells wide takes pixels 80
        // to 119. The 64-bit sums keep large cell positions from overflowing.
        const bool under = GUI_CELL * int64_t{window->x} <= pointer_x &&
                           pointer_x < GUI_CELL * (int64_t{window->x} + window->w) &&
                           GUI_CELL * int64_t{window->y} <= pointer_y &&
                           pointer_y < GUI_CELL * (int64_t{window->y} + window->h);
        if (!under) continue;
        call(window->pre);
        if (window->bound) gui_window_load_copies(window);
        for (GuiWidget* widget = window->widgets; widget; widget = widget->next) {
            if (!widget->enabled) continue;
            // Computed afresh from pointer_x for each widget, because the previous one left its
            // own relative position in the globals. Widgets are not hit-tested here: each enabled
            // one gets the message and can judge from these values whether it was meant.
            gui_mouse_x = pointer_x - GUI_CELL * (window->x + widget->x);
            gui_mouse_y = pointer_y - GUI_CELL * (window->y + widget->y);
            serve(window, widget, GUI_MSG_INPUT);
            if (gui_capture) {
                call(window->post);
                if (window->bound) gui_window_save_copies(window);
                // Recording the outer widget over an inner one would send the following events to
                // the container instead of the widget that took the capture.
                if (!gui_captured) record_capture(widget, window);
                return;
            }
        }
        if (window->bound) gui_window_save_copies(window);
        // Without a capture the search goes on, so overlapping windows are all served, in
        // registration order.
        call(window->post);
    }
}

}  // namespace

void gui_window_init(GuiWindow* window, const char* title, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!window) return;
    const char* text = title ? title : "";
    const size_t n = std::strlen(text) + 1;
    char* copy = nullptr;
    // If this allocation fails the title stays null; the window still works, but gui_window_find
    // passes over it.
    if (alloc_mem(&copy, n, true)) std::memcpy(copy, text, n);
    window->title = copy;
    window->x = x, window->y = y, window->w = w, window->h = h;
    window->visible = 0;
    window->widgets = nullptr;
}

GuiWidget* gui_window_add_widget(GuiWindow* window, int32_t x, int32_t y, void* descriptor, int32_t type) {
    if (!window) return nullptr;
    void* block = nullptr;
    if (!alloc_mem(&block, sizeof(GuiWidget), true)) return nullptr;
    // alloc_mem hands out raw memory, so the widget is constructed in place. It has to be given
    // back through free_mem with the same size, not through delete.
    GuiWidget* widget = new (block) GuiWidget{};
    widget->type = type;
    widget->x = x, widget->y = y;
    widget->enabled = 1;
    widget->descriptor = descriptor;
    // Follows the address of each next pointer to the end, so an empty list needs no special case.
    // Appending keeps the order in which widgets were added, which is also the order they are
    // served in.
    GuiWidget** end = &window->widgets;
    while (*end) end = &(*end)->next;
    *end = widget;
    return widget;
}

GuiWidget* gui_window_add(GuiWindow* window, const GuiRow& row) {
    return gui_window_add_widget(window, row.x, row.y, row.descriptor, row.type);
}

void gui_window_add_rows(GuiWindow* window, std::span<const GuiRow> rows) {
    for (const GuiRow& row : rows) gui_window_add(window, row);
}

// The table must end with a row of type -1; that row is not added, and without it the loop would
// run past the array.
void gui_window_add_table(GuiWindow* window, const GuiRow* rows) {
    for (; rows->type != -1; ++rows) gui_window_add(window, *rows);
}

void gui_window_prepare(GuiWindow* window) {
    if (!window) return;
    for (GuiWidget* widget = window->widgets; widget; widget = widget->next) gui_widget_dispatch(GUI_MSG_PREPARE, widget);
}

// Call it after the widgets are added and their descriptors hold the window's first values, since
// both are taken here. The copy is bytewise, so anything a descriptor points to remains shared
// between windows.
void gui_window_bind(GuiWindow* window) {
    if (!window) return;
    window->bound = 1;
    for (GuiWidget* widget = window->widgets; widget; widget = widget->next) {
        widget->size = gui_widget_data_size(widget);
        widget->copy = nullptr;
        if (widget->size <= 0 || !widget->descriptor) continue;
        if (!alloc_mem(&widget->copy, static_cast<size_t>(widget->size), true)) {
            // Without a copy the widget works directly on its descriptor; load and save pass over
            // it because copy is null.
            widget->size = 0;
            continue;
        }
        std::memcpy(widget->copy, widget->descriptor, static_cast<size_t>(widget->size));
    }
}

// Keeps the bare pointer, so the window must outlive its place in the list. There is no check for
// duplicates: a window registered twice is served twice in a pass.
void gui_window_register(GuiWindow* window) {
    if (window) registered.push_back(window);
}

void gui_window_set_callbacks(GuiWindow* window, GuiWindowCallback pre, GuiWindowCallback post) {
    if (!window) return;
    window->pre = pre;
    window->post = post;
}

void gui_window_show(GuiWindow* window) {
    if (!window) return;
    const Context context = Context::save();
    window->visible = 1;
    // Draws from the descriptors as they stand: neither the callbacks nor the private copies take
    // part here.
    for (GuiWidget* widget = window->widgets; widget; widget = widget->next)
        if (widget->enabled) serve(window, widget, GUI_MSG_DRAW);
    context.restore();
}

void gui_window_hide(GuiWindow* window) {
    if (!window) return;
    window->visible = 0;
    // Windows along the top left (the popups and panel pages) take their cells with them.
    if (window->x <= 20 && window->y == 0) gui_grid_clear_rect(window->x, 0, window->w, window->h);
}

void gui_widget_enable(GuiWindow* window, const void* descriptor) { switch_widget(window, descriptor, true); }
void gui_widget_disable(GuiWindow* window, const void* descriptor) { switch_widget(window, descriptor, false); }

void gui_window_release(GuiWindow* window) {
    if (!window) return;
    for (GuiWidget* widget = window->widgets; widget; widget = widget->next) gui_widget_dispatch(GUI_MSG_RELEASE, widget);
}

GuiWindow* gui_window_find(const char* title, int32_t skip) {
    if (!title) return nullptr;
    for (GuiWindow* window : registered) {
        if (!window->title || std::strcmp(window->title, title) != 0) continue;
        // skip counts down only on windows whose title matches, so 0 returns the first match and 1
        // the second.
        if (skip-- == 0) return window;
    }
    return nullptr;
}

GuiWindow* gui_window_registered(size_t n) { return n < registered.size() ? registered[n] : nullptr; }

// Overwrites the descriptors with this window's values. Windows that share a descriptor stay apart
// only if the matching save follows before another window is loaded.
void gui_window_load_copies(GuiWindow* window) {
    if (!window) return;
    for (GuiWidget* widget = window->widgets; widget; widget = widget->next)
        if (widget->copy && widget->descriptor) std::memcpy(widget->descriptor, widget->copy, static_cast<size_t>(widget->size));
}

void gui_window_save_copies(GuiWindow* window) {
    if (!window) return;
    for (GuiWidget* widget = window->widgets; widget; widget = widget->next)
        if (widget->copy && widget->descriptor) std::memcpy(widget->copy, widget->descriptor, static_cast<size_t>(widget->size));
}

void gui_window_refresh(GuiWindow* window) {
    if (!window) return;
    const Context context = Context::save();
    for (GuiWidget* widget = window->widgets; widget; widget = widget->next)
        if (widget->enabled) serve(window, widget, GUI_MSG_REFRESH);
    context.restore();
}

// Serves a window nested inside another widget: on entry the pointer must be relative to this
// window and gui_cell_x and gui_cell_y must hold its origin. With an entry pointer of 50, a widget
// at x 2 sees 50 - 16 = 34.
void gui_window_input(GuiWindow* window) {
    if (!window || !window->visible) return;
    const Context context = Context::save();
    const int32_t entry_x = gui_mouse_x, entry_y = gui_mouse_y;
    for (GuiWidget* widget = window->widgets; widget; widget = widget->next) {
        if (!widget->enabled) continue;
        gui_mouse_x = entry_x - GUI_CELL * widget->x;
        gui_mouse_y = entry_y - GUI_CELL * widget->y;
        gui_cell_x = context.cell_x + widget->x;
        gui_cell_y = context.cell_y + widget->y;
        gui_widget_dispatch(GUI_MSG_INPUT, widget);
        if (gui_capture) {
            // The inner widget is recorded first, so the outer routing keeps it.
            if (!gui_captured) record_capture(widget, window);
            break;
        }
    }
    gui_mouse_x = entry_x, gui_mouse_y = entry_y;
    context.restore();
}

void gui_refresh_windows() {
    const Context context = Context::save();
    for (size_t i = 0; i < registered.size(); ++i) {
        GuiWindow* window = registered[i];
        if (!window->visible) continue;
        call(window->pre);
        // Loading comes after pre, so anything pre writes into a descriptor that has a copy is
        // overwritten. Saving comes before post, so what post changes there does not reach the
        // copy.
        if (window->bound) gui_window_load_copies(window);
        for (GuiWidget* widget = window->widgets; widget; widget = widget->next)
            if (widget->enabled) serve(window, widget, GUI_MSG_REFRESH);
        if (window->bound) gui_window_save_copies(window);
        call(window->post);
    }
    context.restore();
}

void gui_edit_block_load() {
    if (pe_gui_channel < 0 || pe_gui_channel >= SOURCE_SLOT_COUNT) return;
    // The lock covers the transfer only and is free again while the widgets run. std::mutex is not
    // recursive, so holding it across the routing would deadlock a handler that calls one of these
    // two functions.
    std::lock_guard<std::mutex> hold(pe_set_locks[pe_gui_channel]);
    pe_load_channel(pe_gui_channel);
}

void gui_edit_block_store() {
    if (pe_gui_channel < 0 || pe_gui_channel >= SOURCE_SLOT_COUNT) return;
    std::lock_guard<std::mutex> hold(pe_set_locks[pe_gui_channel]);
    pe_store_channel(pe_gui_channel);
}

void gui_input() {
    const Context context = Context::save();
    // The routes rewrite gui_mouse_x and gui_mouse_y per widget; the saved values are put back at
    // the end, so the caller finds the pointer in its original coordinates.
    const int32_t pointer_x = gui_mouse_x, pointer_y = gui_mouse_y;
    const bool key = gui_event_kind == GUI_EVENT_KEY || gui_event_kind == GUI_EVENT_COMMAND;
    gui_edit_block_load();
    // With gui_key_capture set, key and command events take the pointer routes instead: to the
    // captured widget if gui_capture is set, otherwise to the windows under the pointer.
    if (key && !gui_key_capture)
        route_keys();
    else if (gui_capture)
        route_to_capture();
    else
        route_by_hit(pointer_x, pointer_y);
    gui_edit_block_store();
    gui_mouse_x = pointer_x, gui_mouse_y = pointer_y;
    context.restore();
}

void gui_window_free_for_test(GuiWindow* window) {
    if (!window) return;
    for (GuiWidget* widget = window->widgets; widget;) {
        // Read before the block is freed. The sizes passed to free_mem have to match the
        // allocations, which is why widget->size must not change after binding.
        GuiWidget* next = widget->next;
        free_mem(widget->copy, static_cast<size_t>(widget->size), true);
        free_mem(widget, sizeof(GuiWidget), true);
        widget = next;
    }
    if (window->title) free_mem(window->title, std::strlen(window->title) + 1, true);
    *window = GuiWindow{};
}

void gui_windows_reset_for_test() {
    // Only the list is emptied; the windows and their widgets stay allocated and are freed through
    // gui_window_free_for_test.
    registered.clear();
    gui_area_w = gui_area_h = 0;
    gui_cell_x = gui_cell_y = 0;
    gui_event_kind = GUI_EVENT_POINTER;
    gui_mouse_x = gui_mouse_y = 0;
    gui_mouse_left = gui_mouse_right = gui_mouse_middle = 0;
    gui_mouse_click = gui_mouse_right_click = gui_mouse_wheel = 0;
    gui_key_code = gui_key_scan = gui_key_char = 0;
    gui_key_ctrl = gui_key_alt = gui_key_shift = 0;
    gui_capture = gui_captured = gui_key_capture = 0;
    gui_capture_widget = GuiWidget{};
    gui_capture_window = nullptr;
    pe_gui_channel = 0;
}
