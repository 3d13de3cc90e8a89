// Pointer arithmetic that the fader and its getter form share (guikit/widgets local header).
//
// Threads: the GUI thread only.
#pragma once
#include <algorithm>
#include <cstdint>

#include "core/input.h"
#include "guikit/core/frame.h"
#include "guikit/core/window.h"

namespace fader_detail {

constexpr uint8_t LAYOUT_MASK = 0x03;
constexpr uint8_t LAYOUT_DISPLAY_ONLY = 0x80;
constexpr uint8_t LAYOUT_VERTICAL = 0, LAYOUT_HORIZONTAL = 1, LAYOUT_CALLBACK = 2, LAYOUT_NONE = 3;
constexpr int32_t CTRL_FACTOR = 4;

struct Shape {
    uint8_t layout;  // bits 0-1 only
    int32_t w, h;    // pixels
    int32_t min, max;
};

// Clamped up to min first, then down to max.
inline int32_t clamp(int64_t v, const Shape& s) {
    v = std::max<int64_t>(v, s.min);
    v = std::min<int64_t>(v, s.max);
    return static_cast<int32_t>(v);
}

// The value at a pointer position along the bar; a bar one pixel long gives its far end.
inline int32_t at_x(const Shape& s, int32_t x) {
    const int64_t span = std::max(1, s.w - 1);
    return static_cast<int32_t>(s.min + int64_t{s.max - int64_t{s.min}} * x / span);
}
inline int32_t at_y(const Shape& s, int32_t y) {
    const int64_t span = std::max(1, s.h - 1);
    return static_cast<int32_t>(s.min + int64_t{s.max - int64_t{s.min}} * (s.h - 1 - y) / span);
}

// Change per notch: 1 with left Alt (or a range shorter than a vertical bar), else the range
// over the bar's pixels, four times that with left Ctrl, and never less than 1.
inline int64_t wheel_step(const Shape& s) {
    const int64_t range = int64_t{s.max} - s.min + 1;
    const int64_t pixels = s.layout == LAYOUT_HORIZONTAL ? s.w : s.h;
    if (input_event.lalt) return 1;
    if (s.layout != LAYOUT_HORIZONTAL && range < pixels) return 1;
    const int64_t step = std::max<int64_t>(1, range / std::max<int64_t>(1, pixels));
    return input_event.lctrl ? step * CTRL_FACTOR : step;
}

// An event over the bar: pointing (left button held) and wheel notches. `read` gives the
// current value and is called only for a wheel step that does not follow a pointing.
// True, with `out`, when a value is to be written; the left button starts the capture.
template <typename Read>
bool inside(const Shape& s, int32_t x, int32_t y, Read read, int32_t& out) {
    if (s.layout == LAYOUT_NONE) return false;
    const bool horizontal = s.layout == LAYOUT_HORIZONTAL;
    bool have = false;
    int64_t v = 0;
    if (gui_mouse_left) {
        v = horizontal ? at_x(s, x) : at_y(s, y);
        have = true;
        gui_capture = 1;
    }
    if (gui_mouse_wheel != 0) {
        if (!have) v = read();
        v += int64_t{gui_mouse_wheel} * wheel_step(s);
        have = true;
    }
    if (have) out = clamp(v, s);
    return have;
}

// A captured drag outside the bar: the value follows along the bar's axis and stops at its
// ends (above a vertical bar is max, left of a horizontal one min).
inline bool outside(const Shape& s, int32_t x, int32_t y, int32_t& out) {
    if (s.layout == LAYOUT_HORIZONTAL) {
        out = x < 0 ? s.min : x >= s.w ? s.max : at_x(s, x);
        return true;
    }
    if (s.layout == LAYOUT_VERTICAL || s.layout == LAYOUT_CALLBACK) {
        out = y < 0 ? s.max : y >= s.h ? s.min : at_y(s, y);
        return true;
    }
    return false;
}

}  // namespace fader_detail
