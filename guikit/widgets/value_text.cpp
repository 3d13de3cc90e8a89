// Integer value and text widgets: types 1 (integer value), 5 (static text), 6 (callback text).
// Text cells only: no picture, and nothing to do at hide, prepare or release.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/input.h"
#include "gfx/target.h"
#include "guikit/core/frame.h"
#include "guikit/core/grid.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_text.h"
#include "guikit/widgets/widget_types.h"

namespace {

// The digits and the pointer's hit area: three cells and one pixel more.
constexpr int32_t INT_HIT_RIGHT = 24;
constexpr int32_t INT_HIT_BOTTOM = 7;
// Wheel notches count this many times while left Ctrl is held.
constexpr int32_t INT_CTRL_STEP = 4;

// Clamped first to the maximum, then to the minimum, so a range with min above max yields
// min; the sum is taken wide so that no step overflows.
int32_t int_clamped(int64_t value, const GuiIntDesc& d) {
    value = std::min<int64_t>(value, d.max);
    value = std::max<int64_t>(value, d.min);
    return static_cast<int32_t>(value);
}

void int_draw(GuiIntDesc& d) {
    if (!d.value) return;
    char text[GUI_TEXT_MAX];
    const int32_t digits = std::snprintf(text, sizeof text, "%03d", *d.value);
    gui_label_text(d.label, text + digits, GUI_TEXT_MAX - digits);
    gui_print_text(gui_cell_x, gui_cell_y, text);
    d.shown = *d.value;
}

void int_refresh(GuiIntDesc& d) {
    if (!d.value || *d.value == d.shown) return;
    gui_print_at(0, 0, "%03d", *d.value);  // the label stays as printed
    d.shown = *d.value;
}

// Wheel over the digits, or a vertical drag that starts there: each pixel up adds 1.
void int_input(GuiIntDesc& d) {
    if (!d.value) return;
    const int32_t y = gui_mouse_y;
    if (gui_capture) {
        if (!gui_mouse_left) {
            gui_capture = 0;
            d.drag_anchor = -1;
            return;
        }
        *d.value = int_clamped(int64_t{*d.value} + (int64_t{d.drag_anchor} - y), d);
        d.drag_anchor = y;
        return;
    }
    if (!gui_mouse_in_rect(0, 0, INT_HIT_RIGHT, INT_HIT_BOTTOM)) return;
    if (gui_mouse_wheel != 0) {
        const int32_t step = input_event.lctrl ? INT_CTRL_STEP : 1;
        *d.value = int_clamped(int64_t{*d.value} + int64_t{gui_mouse_wheel} * step, d);
    } else if (gui_mouse_left) {
        gui_capture = 1;
        d.drag_anchor = y;
    }
}

// ---- callback text ----

const char* text_fn_call(GuiTextFnDesc& d, uint8_t* force) {
    *force = 0;
    const char* text = d.text_fn ? d.text_fn(d.user, force) : nullptr;
    return text ? text : "";
}

// The text field keeps at most GUI_TEXT_FN_MAX - 1 bytes; a longer text is compared and
// printed by that cut.
bool text_fn_same(const GuiTextFnDesc& d, const char* text) {
    const size_t n = strnlen(text, GUI_TEXT_FN_MAX - 1);
    return strnlen(d.text, GUI_TEXT_FN_MAX) == n && std::memcmp(d.text, text, n) == 0;
}

void text_fn_print(GuiTextFnDesc& d, const char* text) {
    const size_t n = strnlen(text, GUI_TEXT_FN_MAX - 1);
    std::memmove(d.text, text, n);
    d.text[n] = 0;
    d.shown_length = gui_text_length(d.text);
    gui_print_at(0, 0, "%s", d.text);  // page data: a '%' in it is printed, never formatted
}

void text_fn_draw(GuiTextFnDesc& d) {
    uint8_t force = 0;
    text_fn_print(d, text_fn_call(d, &force));
}

void text_fn_refresh(GuiTextFnDesc& d) {
    uint8_t force = 0;
    const char* text = text_fn_call(d, &force);
    if (force || !text_fn_same(d, text)) text_fn_print(d, text);
}

// Every event over the text reaches the click callback: it tests the buttons itself.
void text_fn_input(GuiTextFnDesc& d) {
    if (d.click && gui_mouse_in_rect(0, 0, 8 * d.shown_length, 7)) d.click(d.user);
}

}  // namespace

void gui_int_msg(uint8_t message, void* descriptor) {
    auto& d = *static_cast<GuiIntDesc*>(descriptor);
    switch (message) {
        case GUI_MSG_DRAW: int_draw(d); break;
        case GUI_MSG_REFRESH: int_refresh(d); break;
        case GUI_MSG_INPUT: int_input(d); break;
        default: break;
    }
}

void gui_text_msg(uint8_t message, void* descriptor) {
    if (message == GUI_MSG_DRAW) gui_print_label(0, 0, static_cast<GuiTextDesc*>(descriptor)->text);
}

void gui_text_fn_msg(uint8_t message, void* descriptor) {
    auto& d = *static_cast<GuiTextFnDesc*>(descriptor);
    switch (message) {
        case GUI_MSG_DRAW: text_fn_draw(d); break;
        case GUI_MSG_REFRESH: text_fn_refresh(d); break;
        case GUI_MSG_INPUT: text_fn_input(d); break;
        default: break;
    }
}
