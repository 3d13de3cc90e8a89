// X/y pad, scope and colour picker widgets: types 17, 14 and 13.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/gui_shared.h"
#include "core/input.h"
#include "gfx/picture.h"
#include "gfx/target.h"
#include "guikit/core/frame.h"
#include "guikit/core/window.h"
#include "guikit/widgets/graphic.h"
#include "mixer/mixer.h"

namespace {

constexpr uint8_t GREY_EMPTY = 64;
constexpr uint8_t GREY_FULL = 255;
constexpr int32_t CROSS_ARM = 2;  // the satellites' distance from the marker

void grey_prepare(Picture& picture, int32_t w, int32_t h) {
    picture.pixels = nullptr;  // the record may be a copy holding another window's block
    pic_alloc8(picture, w, h);
}

// The value along a pad's axis at pointer pixel p; a pad one pixel across gives min.
int32_t pad_value(int32_t p, int32_t min, int32_t max, int32_t size) {
    if (size <= 1) return min;
    // The first pixel gives min and the last gives max: on a pad 101 pixels wide with 0 to 1000,
    // pixel 50 gives 500. The 64-bit product keeps wide ranges from overflowing.
    return static_cast<int32_t>(min + (int64_t{max} - min) * p / (size - 1));
}

// ---- x/y pad ----

void xy_pad_refresh(GuiXyPadDesc& d) {
    if (!d.x_value || !d.y_value) return;
    // A change restarts the count, and each refresh uses up one, so the new picture is put out
    // gui_redraw_count times and then left alone.
    if (*d.x_value != d.shown_x || *d.y_value != d.shown_y) d.countdown = gui_redraw_count;
    if (d.countdown == 0) return;
    if (d.picture.pixels) {
        // The picture is rebuilt from scratch in this order: clear, then the page's background,
        // then the cross, which would be covered if it came earlier.
        std::memset(d.picture.pixels, GREY_EMPTY, size_t(picture_bytes(d.picture)));
        if (d.background) d.background(&d);
        gui_xy_pad_cross(d.picture, gui_xy_pad_marker(*d.x_value, d.x_min, d.x_max, d.width),
                         gui_xy_pad_marker(*d.y_value, d.y_min, d.y_max, d.height));
        tgt_pic_any(0, 0, &d.picture);
    }
    // Done even when there is no picture, so the count still runs out.
    d.shown_x = *d.x_value;
    d.shown_y = *d.y_value;
    d.countdown--;
}

// Writes the bound values only; the next refresh notices the difference and redraws.
void xy_pad_input(GuiXyPadDesc& d) {
    if (!d.x_value || !d.y_value) return;
    if (!gui_mouse_in_rect(0, 0, d.width - 1, d.height - 1)) {
        // With the button held outside the pad, the capture stays and the values keep their last
        // setting; only letting go ends it.
        if (gui_capture && !gui_mouse_left) gui_capture = 0;
        return;
    }
    if (gui_mouse_left) {
        gui_capture = 1;
        *d.x_value = pad_value(gui_mouse_x, d.x_min, d.x_max, d.width);
        *d.y_value = pad_value(gui_mouse_y, d.y_min, d.y_max, d.height);
    } else {
        gui_capture = 0;
    }
    // Comes after the left button's writes, so the reset wins while both are held.
    if (gui_mouse_right) {
        *d.x_value = d.x_reset;
        *d.y_value = d.y_reset;
    }
}

// ---- scope ----

// Value units per pixel; a scale of 0 counts as 1.
int32_t scope_scale(const GuiScopeDesc& d) { return d.scale != 0 ? d.scale : 1; }

// Puts the trace back to a flat zero line in the picture only; the next refresh is what brings it
// to the screen.
void scope_draw(GuiScopeDesc& d) {
    Picture& p = d.picture;
    if (!p.pixels || p.kind != PICTURE_GREY) return;
    std::memset(p.pixels, GREY_EMPTY, size_t(picture_bytes(p)));
    const int32_t m = p.height / 2;
    // The test fails only for a picture without rows, where there is no line to fill.
    if (m < p.height) std::memset(p.pixels + size_t(m) * p.width, GREY_FULL, size_t(p.width));
}

void scope_refresh(GuiScopeDesc& d) {
    Picture& p = d.picture;
    if (!p.pixels || p.kind != PICTURE_GREY || p.width <= 0 || p.height <= 0) return;
    const int32_t w = p.width, h = p.height, m = h / 2;
    // Scrolls every row left by one pixel to free the last column. Source and target overlap,
    // hence memmove. This happens at each refresh, whether or not the value changed, so the trace
    // runs at the refresh rate.
    for (int32_t r = 0; r < h; ++r) std::memmove(p.pixels + size_t(r) * w, p.pixels + size_t(r) * w + 1, size_t(w - 1));
    const int64_t v = d.traced ? *d.traced : 0, scale = scope_scale(d);
    // The new column is a bar from the zero line to the value, positive upward. With 64 rows the
    // line is row 32; at scale 100 a value of 1000 lights rows 22 to 32, while 5000 would reach
    // row -18 and stops at 0. A value of 0 lights the line alone.
    int64_t top = m, bottom = m;
    if (v >= 0) top = m - v / scale;
    else bottom = m + (-v) / scale;
    // Kept between the top row and the zero line, or the zero line and the bottom row.
    top = std::clamp<int64_t>(top, 0, m);
    // The early return for an empty picture guarantees m <= h - 1, without which the clamp's
    // bounds would be crossed.
    bottom = std::clamp<int64_t>(bottom, m, h - 1);
    for (int32_t r = 0; r < h; ++r) p.pixels[size_t(r) * w + size_t(w - 1)] = r >= top && r <= bottom ? GREY_FULL : GREY_EMPTY;
    tgt_pic_any(0, 0, &p);
}

void scope_input(GuiScopeDesc& d) {
    const int32_t w = 8 * d.width, h = 8 * d.height, m = h / 2;
    int32_t out = 0;
    bool write = false;
    if (gui_mouse_in_rect(0, 0, w - 1, h - 1)) {
        if (gui_mouse_left) {
            gui_capture = 1;
            // Distance above the middle row times the scale: with 64 rows, scale 100 and the
            // pointer at row 12, (32 - 12) * 100 = 2000. Below the middle it is negative.
            out = static_cast<int32_t>((int64_t{m} - gui_mouse_y) * d.scale);
        } else {
            gui_capture = 0;
        }
        // Also written with the button up, so merely pointing at the scope sets the output to 0.
        // While a drag is held outside, nothing is written and the last output stays.
        write = true;
    } else if (gui_capture && !gui_mouse_left) {
        gui_capture = 0;
        write = true;  // springs back to 0
    }
    if (write && d.output) *d.output = out;
}

// ---- colour picker ----

constexpr int32_t COLOUR_SIZE = 40;
constexpr int32_t SQUARE = 32;  // the shaded square's side; the swatch and strip follow it
constexpr int32_t HUE_MAX = 255;
constexpr int32_t HUE_WRAP = 255;
// The mode remembers where a drag began, so that one started in the square does not change the hue
// when it crosses the strip, and the reverse.
constexpr uint8_t DRAG_NONE = 0, DRAG_SQUARE = 1, DRAG_STRIP = 2;

uint32_t rgb_of(const uint8_t* c) { return uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2]; }

// Makes the parts that do not depend on the chosen hue: the square's weights and the hue strip.
// The swatch columns are left for the refresh to paint.
Picture build_colour_base() {
    Picture base;
    pic_alloc32(base, COLOUR_SIZE, COLOUR_SIZE);
    // A failed allocation returns the empty picture; the code that uses the base tests its pixels
    // first.
    if (!base.pixels) return base;
    auto* px = reinterpret_cast<uint32_t*>(base.pixels);
    // One weight serves twice: at (x, y) the part of white, and read at (31 - x, y) the part
    // of the hue. Left to right white fades while the hue rises; top to bottom both darken.
    for (int32_t y = 0; y < SQUARE; ++y) {
        for (int32_t x = 0; x < SQUARE; ++x) {
            // Adding half the divisor rounds to nearest. The top left gives 255, the right column
            // and the bottom row give 0, and (0, 16) gives (255 * 15 * 31 + 480) / 961 = 123.
            const int32_t b = (255 * (SQUARE - 1 - y) * (SQUARE - 1 - x) + (SQUARE - 1) * (SQUARE - 1) / 2) /
                              ((SQUARE - 1) * (SQUARE - 1));
            // The multiplication copies the weight into all three channels, so the base is grey
            // and shading can read it back from the low byte.
            px[y * COLOUR_SIZE + x] = uint32_t(b) * 0x010101u;
        }
    }
    for (int32_t x = 0; x < COLOUR_SIZE; ++x) {
        // Spreads the ramp over the 40 columns: column 0 shows entry 0, column 20 entry 130 and
        // column 39 entry 255. The strip's input uses the same formula, so a press picks the hue
        // drawn under it.
        const uint32_t c = rgb_of(hue_ramp[x * HUE_MAX / (COLOUR_SIZE - 1)]);
        for (int32_t y = SQUARE; y < COLOUR_SIZE; ++y) px[y * COLOUR_SIZE + x] = c;
    }
    return base;
}

uint32_t colour_of(const GuiColourDesc& d) {
    // The masks keep each channel in its own byte and the top byte 0, so a packed colour can never
    // equal the -1 that marks nothing shown.
    return uint32_t(*d.red & 0xFF) << 16 | uint32_t(*d.green & 0xFF) << 8 | uint32_t(*d.blue & 0xFF);
}
bool colour_bound(const GuiColourDesc& d) { return d.red && d.green && d.blue; }

bool colour_picture_ok(const Picture& p) {
    return p.pixels && p.kind == PICTURE_COLOR && p.width == COLOUR_SIZE && p.height == COLOUR_SIZE;
}

void colour_draw(GuiColourDesc& d) {
    // Makes the next refresh paint the swatch and shade the square whatever the colour is.
    d.shown = -1;
    if (colour_bound(d)) d.hue = gui_colour_nearest_hue(*d.red, *d.green, *d.blue);
    const Picture& base = gui_colour_base();
    if (colour_picture_ok(d.picture) && base.pixels) {
        // The copy restores the hue strip too, which the refresh never paints itself.
        std::memcpy(d.picture.pixels, base.pixels, size_t(picture_bytes(base)));
        gui_colour_shade(d.picture, d.hue);
    }
    d.countdown = gui_redraw_count;
    d.drag_mode = DRAG_NONE;
}

void colour_refresh(GuiColourDesc& d) {
    if (!colour_bound(d)) return;
    const int32_t c = static_cast<int32_t>(colour_of(d));
    const bool ok = colour_picture_ok(d.picture);
    if (c != d.shown) {
        d.countdown = gui_redraw_count;
        // Leaves before the colour is remembered, so the change is still pending at the next
        // refresh.
        if (d.countdown == 0) return;
        if (ok) {
            auto* px = reinterpret_cast<uint32_t*>(d.picture.pixels);
            for (int32_t y = 0; y < SQUARE; ++y)
                for (int32_t x = SQUARE; x < COLOUR_SIZE; ++x) px[y * COLOUR_SIZE + x] = uint32_t(c);
            // Only after a draw. Otherwise a new colour changes just the swatch and leaves the hue
            // alone, so the square does not shift under the pointer while a colour is dragged out
            // of it.
            if (d.shown == -1) gui_colour_shade(d.picture, d.hue);
        }
        d.shown = c;
    } else {
        if (d.countdown == 0) return;
        if (ok) gui_colour_shade(d.picture, d.hue);  // the hue may have changed
    }
    if (ok) tgt_pic_any(0, 0, &d.picture);
    d.countdown--;
}

void colour_input(GuiColourDesc& d) {
    // Comes first, so letting go anywhere ends the drag and clears its mode before the areas are
    // tested.
    if (gui_capture && !gui_mouse_left) {
        d.drag_mode = DRAG_NONE;
        gui_capture = 0;
        return;
    }
    const int32_t x = gui_mouse_x, y = gui_mouse_y;
    if (gui_mouse_in_rect(0, 0, SQUARE - 1, SQUARE - 1) && d.drag_mode != DRAG_STRIP) {
        if (gui_mouse_left) {
            if (colour_bound(d) && colour_picture_ok(d.picture)) {
                // Takes the colour from the picture itself, so the value picked is exactly the
                // shade on screen. The area test keeps x and y within the square.
                const uint32_t c = reinterpret_cast<const uint32_t*>(d.picture.pixels)[y * COLOUR_SIZE + x];
                *d.red = int32_t(c >> 16 & 0xFF);
                *d.green = int32_t(c >> 8 & 0xFF);
                *d.blue = int32_t(c & 0xFF);
            }
            gui_capture = 1;
            d.drag_mode = DRAG_SQUARE;
        } else if (gui_mouse_wheel != 0) {
            // Turning the wheel changes the hue only; the bound colour stays until a shade is
            // picked. The countdown makes the refresh shade the square again.
            d.hue = gui_colour_hue_step(d.hue, gui_mouse_wheel);
            d.countdown = gui_redraw_count;
        }
        return;
    }
    if (gui_mouse_in_rect(0, SQUARE, COLOUR_SIZE - 1, COLOUR_SIZE - 1)) {
        if (gui_mouse_left && d.drag_mode != DRAG_SQUARE) {
            d.hue = x * HUE_MAX / (COLOUR_SIZE - 1);
            d.countdown = gui_redraw_count;
            gui_capture = 1;
            d.drag_mode = DRAG_STRIP;
        } else if (gui_mouse_wheel != 0) {
            d.hue = gui_colour_hue_step(d.hue, gui_mouse_wheel);
            d.countdown = gui_redraw_count;
        }
    }
}

}  // namespace

int32_t gui_xy_pad_marker(int32_t value, int32_t min, int32_t max, int32_t size) {
    // An empty range would divide by zero below.
    if (max == min) return 0;
    // The inverse of the pad's pointer mapping, rounded to the nearest pixel: 500 in 0 to 1000
    // over 101 pixels gives 50. A range with min above max works too, as both differences change
    // sign. Values outside the range give pixels outside the pad.
    const float f = float(int64_t{value} - min) * float(size - 1) / float(int64_t{max} - min);
    return static_cast<int32_t>(std::floor(f + 0.5f));
}

void gui_xy_pad_cross(Picture& p, int32_t px, int32_t py) {
    if (!p.pixels || p.kind != PICTURE_GREY) return;
    const int32_t w = p.width, h = p.height;
    // A marker off the picture draws nothing at all, not even the dots that might still fall
    // inside.
    if (px < 0 || px >= w || py < 0 || py >= h) return;
    auto set = [&](int32_t x, int32_t y) { p.pixels[size_t(y) * w + size_t(x)] = GREY_FULL; };
    set(px, py);
    // Each dot is tested against its own edge, so near a border the cross loses single dots
    // instead of writing into another row or past the pixels.
    if (px + CROSS_ARM < w) set(px + CROSS_ARM, py);
    if (px >= CROSS_ARM) set(px - CROSS_ARM, py);
    if (py >= CROSS_ARM) set(px, py - CROSS_ARM);
    if (py + CROSS_ARM < h) set(px, py + CROSS_ARM);
}

const Picture& gui_colour_base() {
    // Built at the first call and shared by all pickers from then on. If that one allocation
    // fails, the base stays empty and the pickers stay unshaded.
    static const Picture base = build_colour_base();
    return base;
}

// Compares by the sum of the three channel differences. On a tie the lowest ramp index stays,
// because a later entry must be strictly closer.
int32_t gui_colour_nearest_hue(int32_t red, int32_t green, int32_t blue) {
    int32_t best = 0, best_distance = 0;
    for (int32_t i = 0; i <= HUE_MAX; ++i) {
        const uint8_t* e = hue_ramp[i];
        const int32_t distance = std::abs(e[0] - red) + std::abs(e[1] - green) + std::abs(e[2] - blue);
        if (i == 0 || distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

int32_t gui_colour_hue_step(int32_t hue, int32_t notches) {
    int64_t step = notches;
    // A notch moves 4 entries, 16 with left Ctrl and 1 with left Alt, which wins when both are
    // held.
    if (!input_event.lalt) step *= input_event.lctrl ? 16 : 4;
    // Wraps by 255, so both ends of the ramp count as one place: hue 250 and two plain notches
    // give 258, then 3; hue 1 and one notch back give -3, then 252.
    int64_t h = hue + step;
    while (h < 0) h += HUE_WRAP;
    while (h > HUE_MAX) h -= HUE_WRAP;
    return static_cast<int32_t>(h);
}

// Mixes white and the hue into the square and leaves the strip and the swatch as they are. The
// weights come from the base, not from the picture, so shading again does not build on the
// previous result.
void gui_colour_shade(Picture& picture, int32_t hue) {
    const Picture& base = gui_colour_base();
    if (!colour_picture_ok(picture) || !base.pixels) return;
    const uint8_t* colour = hue_ramp[std::clamp(hue, 0, HUE_MAX)];
    const auto* weights = reinterpret_cast<const uint32_t*>(base.pixels);
    auto* out = reinterpret_cast<uint32_t*>(picture.pixels);
    for (int32_t y = 0; y < SQUARE; ++y) {
        for (int32_t x = 0; x < SQUARE; ++x) {
            const int32_t w = int32_t(weights[y * COLOUR_SIZE + x] & 0xFF);
            // The mirrored column gives the hue's part. In the top left corner w is 255 and k is
            // 0, which is white; in the top right w is 0 and k is 255, so a full channel comes out
            // as 255 * 255 / 256 = 254.
            const int32_t k = int32_t(weights[y * COLOUR_SIZE + (SQUARE - 1 - x)] & 0xFF);
            uint32_t pixel = 0;
            for (int32_t ch = 0; ch < 3; ++ch) pixel = pixel << 8 | uint32_t(std::min(255, w + colour[ch] * k / 256));
            out[y * COLOUR_SIZE + x] = pixel;
        }
    }
}

void gui_xy_pad_msg(uint8_t message, void* descriptor) {
    auto* d = static_cast<GuiXyPadDesc*>(descriptor);
    switch (message) {
        // Paints nothing itself; the countdown hands that to the following refreshes.
        case GUI_MSG_DRAW:
            if (d->x_value) d->shown_x = *d->x_value;
            if (d->y_value) d->shown_y = *d->y_value;
            d->countdown = gui_redraw_count;
            break;
        case GUI_MSG_REFRESH: xy_pad_refresh(*d); break;
        case GUI_MSG_INPUT: xy_pad_input(*d); break;
        case GUI_MSG_PREPARE: grey_prepare(d->picture, d->width, d->height); break;
        case GUI_MSG_RELEASE: pic_release(d->picture); break;
        default: break;
    }
}

void gui_scope_msg(uint8_t message, void* descriptor) {
    auto* d = static_cast<GuiScopeDesc*>(descriptor);
    switch (message) {
        case GUI_MSG_DRAW: scope_draw(*d); break;
        case GUI_MSG_REFRESH: scope_refresh(*d); break;
        case GUI_MSG_INPUT: scope_input(*d); break;
        // The descriptor counts in cells of 8 pixels, and the input code derives its area from the
        // same fields.
        case GUI_MSG_PREPARE: grey_prepare(d->picture, 8 * d->width, 8 * d->height); break;
        case GUI_MSG_RELEASE: pic_release(d->picture); break;
        default: break;
    }
}

void gui_colour_msg(uint8_t message, void* descriptor) {
    auto* d = static_cast<GuiColourDesc*>(descriptor);
    switch (message) {
        case GUI_MSG_DRAW: colour_draw(*d); break;
        case GUI_MSG_REFRESH: colour_refresh(*d); break;
        case GUI_MSG_INPUT: colour_input(*d); break;
        case GUI_MSG_PREPARE:
            d->picture.pixels = nullptr;  // the record may be a copy holding another window's block
            pic_alloc32(d->picture, COLOUR_SIZE, COLOUR_SIZE);
            break;
        case GUI_MSG_RELEASE: pic_release(d->picture); break;
        default: break;
    }
}
