// Numeric value widgets: types 23 (getter integer), 33 (formatted integer), 35 (float value)
// and 40 (integer pair). Text cells only: no picture, nothing at hide, prepare or release.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/input.h"
#include "gfx/target.h"
#include "guikit/core/frame.h"
#include "guikit/core/grid.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"

namespace {

// The digits' hit area: three cells and one pixel more.
constexpr int32_t DIGITS_RIGHT = 24;
constexpr int32_t ROW_BOTTOM = 7;
constexpr int32_t INT_CTRL_STEP = 4;
constexpr int32_t FLOAT_CTRL_STEP = 10;
constexpr int32_t FLOAT_DECIMALS_MAX = 8;  // the fraction's "%.8f" digits

// Takes a 64-bit sum so that a value near the int32 limits can move by a step without overflowing
// before it is held. The minimum is applied last, so it wins if a page gives min above max.
int32_t clamped(int64_t v, int32_t min, int32_t max) {
    v = std::min<int64_t>(v, max);
    return static_cast<int32_t>(std::max<int64_t>(v, min));
}

// "%03d" of the value, then the label (a format without arguments) right after the digits.
void print_value_label(int32_t value, const char* label) {
    // With a null buffer snprintf only returns the length, which is the cell where the label
    // starts: 7 prints as 007 and puts it at cell 3, 1234 puts it at cell 4.
    const int32_t digits = std::max(0, std::snprintf(nullptr, 0, "%03d", value));
    gui_print_at(0, 0, "%03d", value);
    if (label) gui_print_label(digits, 0, label);
}

// ---- getter integer ----

void get_int(uint8_t message, GuiGetIntDesc& d) {
    if (!d.getter) return;
    switch (message) {
        case GUI_MSG_DRAW:
            d.shown = d.getter();
            print_value_label(d.shown, d.label);
            break;
        case GUI_MSG_REFRESH: {
            // Read once, so the value compared, printed and remembered is the same even if the
            // getter's answer moves between calls.
            const int32_t v = d.getter();
            if (v == d.shown) break;
            gui_print_at(0, 0, "%03d", v);
            d.shown = v;
            break;
        }
        case GUI_MSG_INPUT:
            // Without a setter the widget only displays; the wheel counts only over the digits.
            if (!gui_mouse_wheel || !d.setter || !gui_mouse_in_rect(0, 0, DIGITS_RIGHT, ROW_BOTTOM)) break;
            // Only the setter is told. The shown value stays as it was, so the next refresh sees
            // the difference and prints it. With 126, a max of 127 and two notches with left Ctrl,
            // 126 + 2 * 4 = 134 is held to 127.
            d.setter(clamped(int64_t{d.getter()} + int64_t{gui_mouse_wheel} * (input_event.lctrl ? INT_CTRL_STEP : 1),
                             d.min, d.max));
            break;
        default: break;
    }
}

// ---- formatted integer ----

// The page's format with the value passed twice ("%03d %02x" shows it in decimal and hex).
void fmt_int_print(const GuiFmtIntDesc& d, int32_t value) {
    if (!d.format) return;
    char text[GUI_TEXT_MAX];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // A format with a single conversion ignores the second argument. Text longer than the buffer
    // is cut.
    std::snprintf(text, sizeof text, d.format, value, value);
#pragma GCC diagnostic pop
    // Printed through "%s", so a percent sign in the finished text is not taken as a conversion
    // again.
    gui_print_at(0, 0, "%s", text);
}

// Wheel and vertical drag. Dragging up raises the value by one per pixel: with the anchor at 40
// and the pointer at 37 it grows by 3.
void fmt_int_input(GuiFmtIntDesc& d) {
    const int32_t y = gui_mouse_y;
    if (gui_capture) {
        if (!gui_mouse_left) {
            gui_capture = 0;
            d.drag_anchor = -1;
        } else {
            *d.value = clamped(int64_t{*d.value} + (int64_t{d.drag_anchor} - y), d.min, d.max);
            // The anchor follows the pointer on every message, so each one adds only the latest
            // movement, and a drag that ran past a limit answers as soon as it turns back.
            d.drag_anchor = y;
        }
    }
    // Tested after the drag, which must go on while the pointer is off the text; only the wheel
    // and the start of a drag need it on the digits.
    if (!gui_mouse_in_rect(0, 0, 8 * d.width, ROW_BOTTOM)) return;
    if (gui_mouse_wheel != 0) {
        const int64_t step = input_event.lctrl ? INT_CTRL_STEP : 1;
        *d.value = clamped(int64_t{*d.value} + int64_t{gui_mouse_wheel} * step, d.min, d.max);
    } else if (gui_mouse_left) {
        // The press only sets the anchor; the value first changes with the next input message that
        // finds the pointer moved.
        gui_capture = 1;
        d.drag_anchor = y;
    }
}

void fmt_int(uint8_t message, GuiFmtIntDesc& d) {
    if (!d.value) return;
    switch (message) {
        case GUI_MSG_DRAW:
            fmt_int_print(d, *d.value);
            d.shown = *d.value;
            break;
        case GUI_MSG_REFRESH:
            if (*d.value == d.shown) break;
            fmt_int_print(d, *d.value);
            d.shown = *d.value;
            break;
        case GUI_MSG_INPUT: fmt_int_input(d); break;
        default: break;
    }
}

// ---- float value ----

// Truncated toward zero and held to the int range (NaN gives 0).
int32_t float_whole(float v) {
    // Needed before the clamp, which lets NaN through, and converting NaN to an integer is
    // undefined.
    if (std::isnan(v)) return 0;
    const double t = std::trunc(double(v));
    // Clamped as double because a float cannot hold INT32_MAX exactly.
    return static_cast<int32_t>(std::clamp(t, double(INT32_MIN), double(INT32_MAX)));
}

// Works out the layout that printing and the wheel's hit areas share. It runs at draw only, so a
// changed min, max or step takes effect with the next draw.
void float_measure(GuiFloatDesc& d) {
    // The sign counts as a character: limits of -10 and 100 both measure 3.
    d.integer_width = std::max(std::snprintf(nullptr, 0, "%d", float_whole(d.min)),
                               std::snprintf(nullptr, 0, "%d", float_whole(d.max)));
    float x = 0.1f;
    int32_t decimals = 0;
    // The cap ends the loop for a step of 0 or less, which x would not reach by these divisions.
    while (x > d.step && decimals < FLOAT_DECIMALS_MAX) {
        x /= 10.0f;
        ++decimals;
    }
    d.decimals = decimals;
}

void float_print(GuiFloatDesc& d) {
    const float v = *d.value;
    char text[64];
    char format[16];
    // Builds the format for the whole part: a width of 3 gives "%+03d", which prints 7 as +07. The
    // clamp keeps both the format and the digits within their buffers.
    std::snprintf(format, sizeof format, "%%+0%dd", std::clamp(d.integer_width, 0, 32));
    const int32_t whole = float_whole(v);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int32_t n = std::snprintf(text, sizeof text, format, whole);
#pragma GCC diagnostic pop
    // The plus flag guarantees a sign in the first place, so it can be overwritten without moving
    // the digits.
    if (v < 0) text[0] = '-';  // -0.5 keeps its sign although its whole part is 0
    char fraction[64];
    // An infinite value has no fraction; it prints as the nearest int limit with zeros behind the
    // point.
    const float part = std::isfinite(v) ? std::fabs(v - std::trunc(v)) : 0.0f;
    std::snprintf(fraction, sizeof fraction, "%.8f", double(part));
    // "0." and the decimals, without the leading "0".
    const int32_t keep = 1 + std::clamp(d.decimals, 0, FLOAT_DECIMALS_MAX);
    n = std::clamp(n, 0, int32_t(sizeof text) - 1);
    // The precision counts the point as well, and the digits are cut, not rounded: 3.96 with one
    // decimal ends in ".9".
    std::snprintf(text + n, sizeof text - size_t(n), "%.*s", keep, fraction + 1);
    gui_print_at(0, 0, "%s", text);
    if (d.label) gui_print_label(int32_t(std::strlen(text)), 0, d.label);
    d.shown = v;
}

void float_input(GuiFloatDesc& d) {
    if (gui_mouse_wheel == 0) return;
    const float n = float(gui_mouse_wheel);
    // The pointer's place picks the size of the change: whole units over the integer digits, the
    // descriptor's step over the fraction.
    const int32_t iw = d.integer_width;
    if (gui_mouse_in_rect(0, 0, 8 * iw, ROW_BOTTOM)) {
        float v = *d.value + n * (input_event.lctrl ? FLOAT_CTRL_STEP : 1);
        v = std::min(d.max, v);
        *d.value = std::max(d.min, v);
    }
    if (gui_mouse_in_rect(8 * iw, 0, 8 * (iw + d.decimals) + 8, ROW_BOTTOM)) {
        float v = *d.value + n * (input_event.lctrl ? FLOAT_CTRL_STEP * d.step : d.step);
        v = std::min(d.max, v);
        *d.value = std::max(d.min, v);
    }
}

void float_value(uint8_t message, GuiFloatDesc& d) {
    if (!d.value) return;
    switch (message) {
        case GUI_MSG_DRAW:
            float_measure(d);
            float_print(d);
            break;
        case GUI_MSG_REFRESH:
            // NaN is unequal even to itself, so it is printed again at every refresh.
            if (*d.value != d.shown || std::isnan(*d.value)) float_print(d);
            break;
        case GUI_MSG_INPUT: float_input(d); break;
        default: break;
    }
}

// ---- integer pair ----

GuiIntDesc* pair_member(const GuiIntPairDesc& d) {
    // Without a selector the pair is just its first member; with one, any value but 0 means the
    // second.
    if (!d.selector) return d.first;
    return *d.selector == 0 ? d.first : d.second;
}

void pair_print(GuiIntDesc* m) {
    if (!m || !m->value) return;
    print_value_label(*m->value, m->label);
    m->shown = *m->value;
}

void int_pair(uint8_t message, GuiIntPairDesc& d) {
    // Comes before the message is handled, so a selector changed from elsewhere gets its member's
    // digits and label printed whichever message arrives first.
    if (d.selector && *d.selector != d.shown_selector) {
        d.shown_selector = *d.selector;
        pair_print(pair_member(d));
    }
    GuiIntDesc* m = pair_member(d);
    if (!m) return;
    switch (message) {
        case GUI_MSG_DRAW:
            pair_print(m);
            if (d.selector) d.shown_selector = *d.selector;
            break;
        case GUI_MSG_REFRESH: gui_int_msg(GUI_MSG_REFRESH, m); break;
        case GUI_MSG_INPUT: {
            const int32_t cells = m->label ? gui_text_length(m->label) : 0;
            // The label begins right after three digit cells: four cells of text cover pixels 24
            // to 55.
            const bool label_click = gui_mouse_click && cells > 0 &&
                                     gui_mouse_in_rect(DIGITS_RIGHT, 0, 8 * cells + DIGITS_RIGHT - 1, ROW_BOTTOM);
            // The member on screen gets the input before the selector flips, so the click is not
            // handed to the one that replaces it.
            gui_int_msg(GUI_MSG_INPUT, m);
            if (label_click && d.selector) {
                *d.selector ^= 1;
                pair_print(pair_member(d));  // the shown selector stays: the next message prints it again
            }
            break;
        }
        default: break;
    }
}

}  // namespace

// These entry points cast without a check: the descriptor must be non-null and of the type that
// belongs to the function.
void gui_get_int_msg(uint8_t message, void* descriptor) { get_int(message, *static_cast<GuiGetIntDesc*>(descriptor)); }
void gui_fmt_int_msg(uint8_t message, void* descriptor) { fmt_int(message, *static_cast<GuiFmtIntDesc*>(descriptor)); }
void gui_float_msg(uint8_t message, void* descriptor) { float_value(message, *static_cast<GuiFloatDesc*>(descriptor)); }
void gui_int_pair_msg(uint8_t message, void* descriptor) { int_pair(message, *static_cast<GuiIntPairDesc*>(descriptor)); }
