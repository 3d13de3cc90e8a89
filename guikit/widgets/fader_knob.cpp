// Fader and knob widgets: types 0 (fader) and 15 (knob), both on an int through a pointer.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/gui_shared.h"
#include "core/input.h"
#include "core/timing.h"
#include "gfx/picture.h"
#include "gfx/target.h"
#include "guikit/core/frame.h"
#include "guikit/core/grid.h"
#include "guikit/core/window.h"
#include "guikit/widgets/fader_graphics.h"
#include "guikit/widgets/graphic.h"

using namespace fader_detail;

namespace {

// Draws faders and knobs and turns mouse and wheel events into changes of the int that their
// descriptor points to. Input writes that int and draws nothing; the next refresh finds it
// different from the shown value, restarts the countdown and redraws the picture until the
// countdown is used up. The picture is allocated by the prepare message and freed by the release
// message, so prepare has to come before drawing. The knob uses one position table both for
// painting its ring and for reading the pointer, which keeps the two in step. A drag is marked in
// the shared gui_capture flag.
constexpr uint8_t GREY_EMPTY = 64;
constexpr uint8_t GREY_FULL = 255;

// ---- knob sweep table ----

constexpr int32_t KNOB_CENTRE = 11;
constexpr double KNOB_GAP_DEGREES = 45.0;  // each side of straight down
// Lies above GUI_KNOB_SWEEP_END, so the single test p > GUI_KNOB_SWEEP_END finds the gap.
constexpr uint8_t KNOB_GAP = 255;

// The array is wrapped in a struct so that the builder can return it by value.
struct KnobTable {
    uint8_t p[GUI_KNOB_SIZE * GUI_KNOB_SIZE];
};

// Turns each pixel's angle around the centre into a sweep position, row by row. The pixel level
// with the centre at the left edge is at 90 degrees: (90 - 45) * 223 / 270 = 37.2, stored as 37.
// Its mirror image on the right is at 270 degrees and stores 186.
KnobTable build_knob_positions() {
    KnobTable table{};
    const double pi = std::acos(-1.0);
    const double sweep = 360.0 - 2 * KNOB_GAP_DEGREES;
    for (int32_t r = 0; r < GUI_KNOB_SIZE; ++r) {
        for (int32_t c = 0; c < GUI_KNOB_SIZE; ++c) {
            const int32_t dx = c - KNOB_CENTRE, dy = r - KNOB_CENTRE;
            // Degrees clockwise on screen from straight down: left 90, up 180, right 270.
            double a = std::atan2(-double(dx), double(dy)) * 180.0 / pi;
            // atan2 gives -180 to 180, with the right half negative; there -90 becomes 270, so the
            // angle grows steadily around the ring.
            if (a < 0) a += 360.0;
            uint8_t p = KNOB_GAP;
            // Both edges of the gap belong to the sweep: 45 degrees maps to 0 and 315 to 223.
            if ((dx != 0 || dy != 0) && a >= KNOB_GAP_DEGREES && a <= 360.0 - KNOB_GAP_DEGREES)
                p = static_cast<uint8_t>(std::lround((a - KNOB_GAP_DEGREES) * GUI_KNOB_SWEEP_END / sweep));
            table.p[size_t(r) * GUI_KNOB_SIZE + size_t(c)] = p;
        }
    }
    return table;
}
// Filled once at program start. knob_table and gui_knob_positions both refer to this one array;
// neither is a copy.
const KnobTable knob_positions = build_knob_positions();
const uint8_t* const knob_table = knob_positions.p;

// ---- fader ----

Shape shape_of(const GuiFaderDesc& d) {
    // Width and height are in cells of 8 pixels, so 2 x 16 cells make a bar of 16 x 128 pixels.
    // The mask drops the display-only bit, which gui_fader_input tests on the descriptor itself.
    return {uint8_t(d.layout & LAYOUT_MASK), 8 * int32_t{d.width}, 8 * int32_t{d.height}, d.min, d.max};
}

// Layout 3 gets no picture in gui_fader_prepare, and its picture field is not reset there either,
// so there is no block of its own to free.
void fader_release(GuiFaderDesc& d) {
    if ((d.layout & LAYOUT_MASK) != LAYOUT_NONE) pic_release(d.picture);
}

// The glide moves the value from `from` to `target` over twice `duration` milliseconds.
void fader_glide(GuiFaderDesc& d) {
    if (!d.glide_on) return;
    // Halving the elapsed time makes the glide last twice its duration. With duration 100, from 0
    // to 80, 100 ms after the start t is 50 and the value is 50 * 80 / 100 = 40.
    const int64_t t = (int64_t{time_now.load()} - d.glide_start) / 2;
    // A duration of zero or less jumps straight to the target, which also keeps the division below
    // away from zero.
    if (t > d.glide_duration || d.glide_duration <= 0) {
        *d.value = d.glide_target;
        d.glide_on = 0;
        return;
    }
    *d.value = static_cast<int32_t>(d.glide_from + t * (int64_t{d.glide_target} - d.glide_from) / d.glide_duration);
}

// ---- knob ----

void knob_prepare(Picture& picture) {
    picture.pixels = nullptr;  // the record may be a copy holding another window's block
    pic_alloc8(picture, GUI_KNOB_SIZE, GUI_KNOB_SIZE);
}

// Takes 64 bits so that a value plus a wheel step cannot overflow before it is limited.
int32_t knob_clamp(int64_t v, int32_t min, int32_t max) {
    v = std::max<int64_t>(v, min);
    return static_cast<int32_t>(std::min<int64_t>(v, max));
}

void knob_input(GuiKnobDesc& d) {
    if (!d.value) return;
    const int32_t x = gui_mouse_x, y = gui_mouse_y;
    // Besides ending the input outside the knob, this test keeps x and y within the table indexed
    // below. A drag that leaves the square holds its value, and the capture lasts until the button
    // is up.
    if (!gui_mouse_in_rect(0, 0, GUI_KNOB_SIZE - 1, GUI_KNOB_SIZE - 1)) {
        if (gui_capture && !gui_mouse_left) gui_capture = 0;
        return;
    }
    const int64_t range = int64_t{d.max} - d.min;
    if (gui_mouse_left) {
        const uint8_t p = knob_table[size_t(y) * GUI_KNOB_SIZE + size_t(x)];
        // Pointing at the gap snaps to an end stop that is less than 16 away. Over 0..100 a value
        // of 10 becomes 0 and 90 becomes 100, while 50 stays.
        if (p > GUI_KNOB_SWEEP_END) {
            if (*d.value < int64_t{d.min} + 16) *d.value = d.min;
            if (*d.value > int64_t{d.max} - 16) *d.value = d.max;
        } else {
            const int64_t target = d.min + p * range / GUI_KNOB_SWEEP_END;
            // A fresh click may jump anywhere, but a held drag must land within a quarter of the
            // range. Over 0..127 that is less than 31, so a drag across the gap from 120 to 5 is
            // ignored instead of flipping the value to the other end.
            if (gui_mouse_click || std::llabs(*d.value - target) < range / 4) *d.value = static_cast<int32_t>(target);
        }
        gui_capture = 1;
    } else {
        gui_capture = 0;
    }
    if (gui_mouse_wheel != 0) {
        int64_t step = gui_mouse_wheel;
        // Ranges of 64 or less move by 1 a notch, as does left Alt. Over 0..127 two notches move
        // 8, or 32 with left Ctrl.
        if (!input_event.lalt && range > 64) step *= input_event.lctrl ? 16 : 4;
        *d.value = knob_clamp(*d.value + step, d.min, d.max);
    }
}

void knob_refresh(GuiKnobDesc& d) {
    if (!d.value) return;
    // Any change, whoever made it, restarts the countdown, so the new value is drawn in
    // gui_redraw_count refreshes before the widget goes quiet.
    if (*d.value != d.shown) d.countdown = gui_redraw_count;
    if (d.countdown == 0) return;
    gui_knob_render(d.picture, *d.value, d.min, d.max);
    tgt_pic_any(0, 0, &d.picture);
    d.shown = *d.value;
    d.countdown--;
}

}  // namespace

const uint8_t (&gui_knob_positions)[GUI_KNOB_SIZE * GUI_KNOB_SIZE] = knob_positions.p;

void gui_fader_bar_render(Picture& picture, uint8_t layout, int32_t value, int32_t min, int32_t max) {
    if (!picture.pixels || picture.kind != PICTURE_GREY) return;
    const int32_t w = picture.width, h = picture.height;
    const bool horizontal = (layout & LAYOUT_MASK) == LAYOUT_HORIZONTAL;
    // For a bar 128 pixels high over 0..127, the value 64 fills 64 * 128 / 127 = 64 rows.
    const int64_t length = horizontal ? w : h;
    // The filled length, kept inside the picture for values outside the range.
    int64_t f = max != min ? (int64_t{value} - min) * length / (int64_t{max} - min) : (value >= max ? length : 0);
    // A value of 200 on that bar would give 201 rows and is cut to 128. Without the lower limit a
    // negative length would turn into a huge size_t in the memset calls.
    f = std::clamp<int64_t>(f, 0, length);
    uint8_t* px = picture.pixels;
    if (horizontal) {
        for (int32_t r = 0; r < h; ++r) {
            std::memset(px + size_t(r) * w, GREY_FULL, size_t(f));
            std::memset(px + size_t(r) * w + f, GREY_EMPTY, size_t(w - f));
        }
    } else {
        // Row 0 is the top, so the empty part comes first and the bar grows from the bottom.
        std::memset(px, GREY_EMPTY, size_t(h - f) * w);
        std::memset(px + size_t(h - f) * w, GREY_FULL, size_t(f) * w);
    }
}

void gui_knob_render(Picture& picture, int32_t value, int32_t min, int32_t max) {
    if (!picture.pixels || picture.width != GUI_KNOB_SIZE || picture.height != GUI_KNOB_SIZE) return;
    const int64_t range = int64_t{max} - min;
    // Taken as a byte, as the level always was: values past the range wrap around the ring.
    const uint8_t level = range != 0 ? static_cast<uint8_t>((int64_t{value} - min) * GUI_KNOB_SWEEP_END / range) : 0;
    for (int32_t r = 0; r < GUI_KNOB_SIZE; ++r) {
        for (int32_t c = 0; c < GUI_KNOB_SIZE; ++c) {
            const uint8_t p = knob_table[size_t(r) * GUI_KNOB_SIZE + size_t(c)];
            const double dc = c - KNOB_CENTRE, dr = r - KNOB_CENTRE;
            uint8_t out = 0;
            // Positions below the level are lit: 64 over 0..127 gives level 112 and lights 0 to
            // 111. The gap and the corners, 12 pixels or more from the centre, stay 0.
            if (p <= GUI_KNOB_SWEEP_END && std::sqrt(dc * dc + dr * dr) < 12.0) out = p < level ? GREY_FULL : GREY_EMPTY;
            picture.pixels[size_t(r) * GUI_KNOB_SIZE + size_t(c)] = out;
        }
    }
}

void gui_fader_prepare(GuiFaderDesc* d) {
    // Measured even for layout 3, and kept for placing the label and testing clicks on it.
    d->label_length = d->label ? gui_text_length(d->label) : 0;
    const uint8_t layout = d->layout & LAYOUT_MASK;
    if (layout == LAYOUT_NONE) return;
    d->picture.pixels = nullptr;  // the record may be a copy holding another window's block
    if (layout == LAYOUT_CALLBACK) pic_alloc32(d->picture, 8 * d->width, 8 * d->height);
    else pic_alloc8(d->picture, 8 * d->width, 8 * d->height);
}

void gui_fader_draw(GuiFaderDesc* d) {
    if (d->value) d->shown = *d->value;
    // A full redraw cancels a running glide and leaves the value where it had got to.
    d->glide_on = 0;
    const uint8_t layout = d->layout & LAYOUT_MASK;
    if (d->label && d->label[0]) {
        if (layout == LAYOUT_VERTICAL || layout == LAYOUT_CALLBACK) gui_print_label(0, d->height, d->label);
        else if (layout == LAYOUT_HORIZONTAL) gui_print_label(-d->label_length, 0, d->label);
    }
    // The bar itself is not drawn here; the countdown makes the coming refreshes do it.
    d->countdown = gui_redraw_count;
}

void gui_fader_refresh(GuiFaderDesc* d) {
    if (!d->value) return;
    // Must come before the value is read, so that a glide step counts as a change in this same
    // refresh.
    fader_glide(*d);
    const int32_t value = *d->value;
    if (value != d->shown) d->countdown = gui_redraw_count;
    if (d->countdown == 0) return;
    const uint8_t layout = d->layout & LAYOUT_MASK;
    if (layout == LAYOUT_VERTICAL || layout == LAYOUT_HORIZONTAL) {
        gui_fader_bar_render(d->picture, layout, value, d->min, d->max);
    } else if (layout == LAYOUT_CALLBACK && d->draw) {
        d->draw(d);
    }
    if (layout != LAYOUT_NONE && d->picture.pixels) tgt_pic_any(0, 0, &d->picture);
    // Stores the value read before drawing, so if the draw callback changes the int, the next
    // refresh still notices.
    d->shown = value;
    d->countdown--;
}

int32_t gui_fader_input(GuiFaderDesc* d, int32_t label_test) {
    if (d->layout & LAYOUT_DISPLAY_ONLY) return 0;
    // The event that finds the button released is spent on ending the capture; its wheel notches
    // are not applied.
    if (gui_capture && !gui_mouse_left) {
        gui_capture = 0;
        return 0;
    }
    const Shape s = shape_of(*d);
    const int32_t x = gui_mouse_x, y = gui_mouse_y, cells = d->label_length;
    int32_t hit = 0;
    // The areas match where gui_fader_draw prints the label: below a vertical bar, left of a
    // horizontal one. A 5-cell label under a bar 128 high is hit at x 0..39, y 128..135.
    if (label_test == 1 && gui_mouse_click && cells > 0) {
        if (s.layout == LAYOUT_VERTICAL || s.layout == LAYOUT_CALLBACK)
            hit = gui_mouse_in_rect(0, s.h, 8 * cells - 1, s.h + 7);
        else if (s.layout == LAYOUT_HORIZONTAL)
            hit = gui_mouse_in_rect(-8 * cells, 0, -1, 7);
    }
    // Comes after the label test, so a fader without a value still reports clicks on its label.
    if (!d->value) return hit;
    int32_t out = 0;
    if (gui_mouse_in_rect(0, 0, s.w - 1, s.h - 1)) {
        if (inside(s, x, y, [d] { return *d->value; }, out)) *d->value = out;
        return 0;
    }
    // During a drag the pointer may be anywhere; above a vertical bar the value becomes max, below
    // it min.
    if (gui_capture && outside(s, x, y, out)) *d->value = out;
    return hit;
}

void gui_fader_msg(uint8_t message, void* descriptor) {
    auto* d = static_cast<GuiFaderDesc*>(descriptor);
    switch (message) {
        case GUI_MSG_DRAW: gui_fader_draw(d); break;
        case GUI_MSG_REFRESH: gui_fader_refresh(d); break;
        case GUI_MSG_INPUT: gui_fader_input(d, 0); break;
        case GUI_MSG_PREPARE: gui_fader_prepare(d); break;
        case GUI_MSG_RELEASE: fader_release(*d); break;
        default: break;
    }
}

void gui_knob_msg(uint8_t message, void* descriptor) {
    auto* d = static_cast<GuiKnobDesc*>(descriptor);
    switch (message) {
        case GUI_MSG_DRAW:
            // Renders into the picture without putting it on screen, which is left to the
            // refreshes that the countdown allows.
            if (d->value) {
                gui_knob_render(d->picture, *d->value, d->min, d->max);
                d->shown = *d->value;
            }
            d->countdown = gui_redraw_count;
            break;
        case GUI_MSG_REFRESH: knob_refresh(*d); break;
        case GUI_MSG_INPUT: knob_input(*d); break;
        case GUI_MSG_PREPARE: knob_prepare(d->picture); break;
        case GUI_MSG_RELEASE: pic_release(d->picture); break;
        default: break;
    }
}
