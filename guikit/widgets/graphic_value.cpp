// Graphic value widgets: the getter forms of the fader (type 31), knob (29) and x/y pad (27),
// and the fader pair (39). They draw and compute as their models; the values reach the
// engine through getters and setters (or the pad's read and write functions).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/gui_shared.h"
#include "core/input.h"
#include "gfx/picture.h"
#include "gfx/target.h"
#include "guikit/core/frame.h"
#include "guikit/core/grid.h"
#include "guikit/core/window.h"
#include "guikit/widgets/fader_graphics.h"
#include "guikit/widgets/graphic.h"

using namespace fader_detail;

namespace {

// Runs the getter forms of the fader, knob and x/y pad, and a pair of faders of which one shows at
// a time. Input hands new values to a setter or the pad's write function; a later refresh fetches
// the value again, and a difference from the shown one restarts the countdown that redraws the
// picture. The bar, knob and pointer calculations are shared with the plain fader and knob, so a
// change there alters these widgets too. The pair has no picture of its own and forwards messages
// to its two member descriptors. Prepare must come before drawing, since it allocates the
// pictures.
constexpr uint8_t GREY_EMPTY = 64;

// ---- getter fader ----

Shape shape_of(const GuiGetFaderDesc& d) {
    // Reduces this descriptor to the Shape that inside() and outside() work on, so they serve both
    // kinds of fader. 16 x 1 cells become 128 x 8 pixels.
    return {uint8_t(d.layout & LAYOUT_MASK), 8 * int32_t{d.width}, 8 * int32_t{d.height}, d.min, d.max};
}

void get_fader_prepare(GuiGetFaderDesc& d) {
    // The getter is called as early as prepare, so whatever it reads must exist by then.
    if (d.getter) d.shown = d.getter();
    const uint8_t layout = d.layout & LAYOUT_MASK;
    if (layout == LAYOUT_NONE) return;
    d.picture.pixels = nullptr;  // the record may be a copy holding another window's block
    if (layout == LAYOUT_CALLBACK) pic_alloc32(d.picture, 8 * d.width, 8 * d.height);
    else pic_alloc8(d.picture, 8 * d.width, 8 * d.height);
}

void get_fader_draw(GuiGetFaderDesc& d) {
    if (d.getter) d.shown = d.getter();
    const uint8_t layout = d.layout & LAYOUT_MASK;
    if (d.label && d.label[0]) {
        // The label goes in the row under a vertical bar, or ends at the left edge of a horizontal
        // one. Its length is measured here at each draw, not taken from a stored field.
        if (layout == LAYOUT_VERTICAL || layout == LAYOUT_CALLBACK) gui_print_label(0, d.height, d.label);
        else if (layout == LAYOUT_HORIZONTAL) gui_print_label(-gui_text_length(d.label), 0, d.label);
    }
    // Makes the next refreshes draw the bar even though the shown value has just been brought up
    // to date.
    d.countdown = gui_redraw_count;
}

// ---- getter knob ----

void get_knob_refresh(GuiGetKnobDesc& d) {
    if (!d.getter) return;
    // One reading serves the change test, the picture and the shown value, so these agree even if
    // the engine changes the value meanwhile.
    const int32_t value = d.getter();
    if (value != d.shown) d.countdown = gui_redraw_count;
    if (d.countdown == 0) return;
    gui_knob_render(d.picture, value, d.min, d.max);
    tgt_pic_any(0, 0, &d.picture);
    d.shown = value;
    d.countdown--;
}

// Every test of one event works on the value the getter gave at its start.
void get_knob_input(GuiGetKnobDesc& d) {
    // Tested before the getter and setter, so a knob lacking either still gives up the capture
    // when the button is released outside it.
    if (!gui_mouse_in_rect(0, 0, GUI_KNOB_SIZE - 1, GUI_KNOB_SIZE - 1)) {
        if (gui_capture && !gui_mouse_left) gui_capture = 0;
        return;
    }
    if (!d.getter || !d.setter) return;
    const int64_t v = d.getter(), range = int64_t{d.max} - d.min;
    if (gui_mouse_left) {
        // The rectangle test above keeps this index inside the table. It is the table the ring is
        // painted from, so the pointer picks the position drawn under it.
        const uint8_t p = gui_knob_positions[gui_mouse_y * GUI_KNOB_SIZE + gui_mouse_x];
        if (p > GUI_KNOB_SWEEP_END) {
            // In the gap the value moves to an end less than 16 away: over 0..255, 8 goes to 0,
            // 250 goes to 255 and 100 stays without a setter call.
            if (v < int64_t{d.min} + 16) d.setter(d.min);
            if (v > int64_t{d.max} - 16) d.setter(d.max);
        } else {
            // Position 100 over 0..255 gives 100 * 255 / 223 = 114, and position 223 gives max
            // exactly.
            const int64_t target = d.min + p * range / GUI_KNOB_SWEEP_END;
            // Without a fresh click the target must be less than a quarter of the range away, 63
            // over 0..255, so a drag through the gap cannot throw the value from one end to the
            // other.
            if (gui_mouse_click || std::llabs(v - target) < range / 4) d.setter(static_cast<int32_t>(target));
        }
        gui_capture = 1;
    } else {
        gui_capture = 0;
    }
    if (gui_mouse_wheel != 0) {
        int64_t step = gui_mouse_wheel;
        if (!input_event.lalt && range > 64) step *= input_event.lctrl ? 16 : 4;
        // The sum is limited in 64 bits before it is narrowed, so the setter gets a value within
        // min..max even for a large step.
        d.setter(static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(v + step, d.min), d.max)));
    }
}

// ---- getter x/y pad ----

int32_t pad_value(int32_t p, int32_t min, int32_t max, int32_t size) {
    // A pad one pixel across has no span to divide by and gives min.
    if (size <= 1) return min;
    // Dividing by size - 1 lets the last pixel reach max: over 0..255 on 128 pixels, 127 gives 255
    // and 64 gives 128.
    return static_cast<int32_t>(min + (int64_t{max} - min) * p / (size - 1));
}

void get_xy_pad_refresh(GuiGetXyPadDesc& d) {
    // The read function gets the whole record and runs before the comparison, so coordinates it
    // updates are drawn in this refresh. Without one, the record's own x and y are used.
    if (d.read) d.read(&d);
    if (d.x != d.shown_x || d.y != d.shown_y) d.countdown = gui_redraw_count;
    if (d.countdown == 0) return;
    // With no picture nothing is drawn, but the shown values and the countdown still move on.
    if (d.picture.pixels) {
        std::memset(d.picture.pixels, GREY_EMPTY, size_t(picture_bytes(d.picture)));
        if (d.background) d.background(&d);
        gui_xy_pad_cross(d.picture, gui_xy_pad_marker(d.x, d.x_min, d.x_max, d.width),
                         gui_xy_pad_marker(d.y, d.y_min, d.y_max, d.height));
        tgt_pic_any(0, 0, &d.picture);
    }
    d.shown_x = d.x;
    d.shown_y = d.y;
    d.countdown--;
}

void get_xy_pad_input(GuiGetXyPadDesc& d) {
    // Outside the pad the coordinates hold their last values, even during a drag; they do not run
    // to the ends as a fader's value does.
    if (!gui_mouse_in_rect(0, 0, d.width - 1, d.height - 1)) {
        if (gui_capture && !gui_mouse_left) gui_capture = 0;
        return;
    }
    if (gui_mouse_left) {
        gui_capture = 1;
        d.x = pad_value(gui_mouse_x, d.x_min, d.x_max, d.width);
        // The top row gives y_min, whereas the top of a vertical fader gives max. Both coordinates
        // are set before write is called, so it sees a matching pair.
        d.y = pad_value(gui_mouse_y, d.y_min, d.y_max, d.height);
        if (d.write) d.write(&d);
    } else {
        gui_capture = 0;
    }
    // Handled after the left button, so with both held the reset position is the one that remains.
    // The reset values are not limited to the pad's ranges.
    if (gui_mouse_right) {
        d.x = d.x_reset;
        d.y = d.y_reset;
        if (d.write) d.write(&d);
    }
}

// ---- fader pair ----

GuiFaderDesc* pair_member(const GuiFaderPairDesc& d) {
    // Without a selector the first fader is always the one in use; with one, 0 picks the first and
    // any other value the second. The result can be null, so callers test it.
    if (!d.selector) return d.first;
    return *d.selector == 0 ? d.first : d.second;
}

// The label print and countdown of a member that the selector has just chosen.
void pair_show_member(GuiFaderDesc* m) {
    // Unlike gui_fader_draw, this leaves the member's shown value and any running glide alone. It
    // relies on the label length stored by gui_fader_prepare.
    if (!m) return;
    const uint8_t layout = m->layout & LAYOUT_MASK;
    if (m->label && m->label[0]) {
        if (layout == LAYOUT_VERTICAL || layout == LAYOUT_CALLBACK) gui_print_label(0, m->height, m->label);
        else if (layout == LAYOUT_HORIZONTAL) gui_print_label(-m->label_length, 0, m->label);
    }
    m->countdown = gui_redraw_count;
}

void fader_pair(uint8_t message, GuiFaderPairDesc& d) {
    // Checked ahead of every message, so a selector changed from outside brings up the other
    // member whatever message arrives next.
    if (d.selector && *d.selector != d.shown_selector) {
        d.shown_selector = *d.selector;
        if (GuiFaderDesc* m = pair_member(d)) gui_fader_draw(m);
    }
    GuiFaderDesc* m = pair_member(d);
    switch (message) {
        case GUI_MSG_DRAW:
            if (m) gui_fader_draw(m);
            // Records the selector this draw was made for, so the check above does not draw the
            // member again until it changes.
            if (d.selector) d.shown_selector = *d.selector;
            break;
        case GUI_MSG_REFRESH:
            if (m) gui_fader_refresh(m);
            break;
        case GUI_MSG_INPUT:
            // Passing 1 turns on the fader's label test: a click on the label switches members.
            // With no selector there is nothing to switch and the click has no effect.
            if (m && gui_fader_input(m, 1) == 1 && d.selector) {
                *d.selector ^= 1;
                // The member is looked up again because m still points to the fader that was in
                // use before the switch.
                pair_show_member(pair_member(d));
            }
            break;
        case GUI_MSG_PREPARE:
            // Both members get their pictures, not just the selected one, so switching later needs
            // no allocation.
            for (GuiFaderDesc* f : {d.first, d.second})
                if (f) gui_fader_prepare(f);
            break;
        case GUI_MSG_RELEASE:
            // Mirrors gui_fader_prepare, which allocates nothing for layout 3.
            for (GuiFaderDesc* f : {d.first, d.second})
                if (f && (f->layout & LAYOUT_MASK) != LAYOUT_NONE) pic_release(f->picture);
            break;
        default: break;
    }
}

}  // namespace

void gui_get_fader_refresh(GuiGetFaderDesc* desc) {
    GuiGetFaderDesc& d = *desc;
    if (!d.getter) return;
    const int32_t value = d.getter();
    if (value != d.shown) d.countdown = gui_redraw_count;
    if (d.countdown == 0) return;
    const uint8_t layout = d.layout & LAYOUT_MASK;
    if (layout == LAYOUT_VERTICAL || layout == LAYOUT_HORIZONTAL) gui_fader_bar_render(d.picture, layout, value, d.min, d.max);
    else if (layout == LAYOUT_CALLBACK && d.draw) d.draw(&d);
    if (d.picture.pixels) tgt_pic_any(0, 0, &d.picture);
    // Keeps the value read at the start, so a change made while drawing is found by the next
    // refresh.
    d.shown = value;
    d.countdown--;
}

void gui_get_fader_input(GuiGetFaderDesc* desc) {
    GuiGetFaderDesc& d = *desc;
    if (d.layout & LAYOUT_DISPLAY_ONLY) return;
    if (gui_capture && !gui_mouse_left) {
        gui_capture = 0;
        return;
    }
    // Both are needed: a wheel step starts from the getter's value, and each result goes out
    // through the setter.
    if (!d.getter || !d.setter) return;
    const Shape s = shape_of(d);
    int32_t out = 0;
    if (gui_mouse_in_rect(0, 0, s.w - 1, s.h - 1)) {
        // inside() calls the getter when the wheel turns without the left button; pointing works
        // out the value from the position alone. On a vertical bar 128 pixels high over 0..1000 a
        // notch is 1001 / 128 = 7, or 28 with left Ctrl. The setter runs once, with pointing and
        // wheel combined.
        if (inside(s, gui_mouse_x, gui_mouse_y, d.getter, out)) d.setter(out);
        return;
    }
    // A drag that has left the bar keeps setting values, stopping at min or max beyond the ends.
    if (gui_capture && outside(s, gui_mouse_x, gui_mouse_y, out)) d.setter(out);
}

void gui_get_fader_msg(uint8_t message, void* descriptor) {
    auto* d = static_cast<GuiGetFaderDesc*>(descriptor);
    switch (message) {
        case GUI_MSG_DRAW: get_fader_draw(*d); break;
        case GUI_MSG_REFRESH: gui_get_fader_refresh(d); break;
        case GUI_MSG_INPUT: gui_get_fader_input(d); break;
        case GUI_MSG_PREPARE: get_fader_prepare(*d); break;
        case GUI_MSG_RELEASE: pic_release(d->picture); break;
        default: break;
    }
}

void gui_get_knob_msg(uint8_t message, void* descriptor) {
    auto* d = static_cast<GuiGetKnobDesc*>(descriptor);
    switch (message) {
        case GUI_MSG_DRAW:
            if (d->getter) {
                d->shown = d->getter();
                gui_knob_render(d->picture, d->shown, d->min, d->max);
            }
            // Set even without a getter, though get_knob_refresh then returns before using it.
            d->countdown = gui_redraw_count;
            break;
        case GUI_MSG_REFRESH: get_knob_refresh(*d); break;
        case GUI_MSG_INPUT: get_knob_input(*d); break;
        case GUI_MSG_PREPARE:
            d->picture.pixels = nullptr;  // the record may be a copy holding another window's block
            pic_alloc8(d->picture, GUI_KNOB_SIZE, GUI_KNOB_SIZE);
            break;
        case GUI_MSG_RELEASE: pic_release(d->picture); break;
        default: break;
    }
}

void gui_get_xy_pad_msg(uint8_t message, void* descriptor) {
    auto* d = static_cast<GuiGetXyPadDesc*>(descriptor);
    switch (message) {
        case GUI_MSG_DRAW:
            if (d->read) d->read(d);
            // The shown values now match, so it is the countdown alone that makes the next
            // refreshes draw the pad.
            d->shown_x = d->x;
            d->shown_y = d->y;
            d->countdown = gui_redraw_count;
            break;
        case GUI_MSG_REFRESH: get_xy_pad_refresh(*d); break;
        case GUI_MSG_INPUT: get_xy_pad_input(*d); break;
        case GUI_MSG_PREPARE:
            d->picture.pixels = nullptr;  // the record may be a copy holding another window's block
            // The pad's size is in pixels already, unlike a fader's, which is multiplied by 8.
            pic_alloc8(d->picture, d->width, d->height);
            break;
        case GUI_MSG_RELEASE: pic_release(d->picture); break;
        default: break;
    }
}

void gui_fader_pair_msg(uint8_t message, void* descriptor) { fader_pair(message, *static_cast<GuiFaderPairDesc*>(descriptor)); }
