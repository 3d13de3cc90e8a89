// Time widgets: types 38 (time edit, part by part with the wheel), 37 (zoomable time ruler
// with the page's item pictures, hovered, clicked and dragged along the time axis) and 26
// (strip with one handle that the page supplies and moves).
#include "guikit/widgets/time_timeline.h"

#include <algorithm>
#include <cstdint>

#include "core/gui_shared.h"
#include "core/input.h"
#include "gfx/fonts/fonts.h"
#include "gfx/picture.h"
#include "gfx/target.h"
#include "guikit/core/frame.h"
#include "guikit/core/grid.h"
#include "guikit/core/window.h"

namespace {

constexpr int32_t MS_PER_HOUR = 3600000;
constexpr int32_t MS_PER_MINUTE = 60000;
constexpr int32_t MS_PER_SECOND = 1000;

// ---- time edit ----

void clamp_time(const GuiTimeEditDesc& d, int32_t& value) {
    if (d.min != -1 && value < d.min) value = d.min;
    if (d.max != -1 && value > d.max) value = d.max;
}

// Prints only when the value differs from the one last shown. The clamp writes back into the
// page's variable, and `changed` also runs for the print that follows a draw message, not just
// after an edit.
void time_edit_refresh(GuiTimeEditDesc& d) {
    if (!d.value || *d.value == d.shown) return;
    clamp_time(d, *d.value);
    const int32_t v = *d.value;
    d.shown = v;
    // 3723004 splits into 1 hour, 2 minutes, 3 seconds and 4 milliseconds. time_edit_input later
    // edits these stored parts, so a refresh must have filled them first.
    d.hours = v / MS_PER_HOUR;
    d.minutes = v % MS_PER_HOUR / MS_PER_MINUTE;
    d.seconds = v % MS_PER_MINUTE / MS_PER_SECOND;
    d.milliseconds = v % MS_PER_SECOND;
    const char* suffix = d.suffix ? d.suffix : "";
    if (d.short_form)
        gui_print_at(0, 0, "^+#0a#%02d#00#.#0a#%03d#00#%s", d.seconds, d.milliseconds, suffix);
    else
        gui_print_at(0, 0, "^+#0a#%02d#00#:#0a#%02d#00#:#0a#%02d#00#.#0a#%03d#00#%s", d.hours, d.minutes,
                     d.seconds, d.milliseconds, suffix);
    if (d.changed) d.changed();
}

// Borrows from or carries into the next larger part; a carry sets the part to its end
// rather than keeping the remainder.
void normalise_time(GuiTimeEditDesc& d) {
    // The parts go from smallest to largest so that a borrow can ripple up: 00:01:00.000 less one
    // millisecond sets 999, takes seconds to -1, then to 59, and minutes to 0. At a total of zero
    // there is nothing to borrow from, and the part stays 0.
    if (d.milliseconds < 0) {
        if (d.seconds > 0 || d.minutes > 0 || d.hours > 0) {
            d.milliseconds = 999;
            --d.seconds;
        } else {
            d.milliseconds = 0;
        }
    } else if (d.milliseconds > 999) {
        d.milliseconds = 0;
        ++d.seconds;
    }
    if (d.seconds < 0) {
        if (d.minutes > 0 || d.hours > 0) {
            d.seconds = 59;
            --d.minutes;
        } else {
            d.seconds = 0;
        }
    } else if (d.seconds > 59) {
        d.seconds = 0;
        ++d.minutes;
    }
    if (d.minutes < 0) {
        if (d.hours > 0) {
            d.minutes = 59;
            --d.hours;
        } else {
            d.minutes = 0;
        }
    } else if (d.minutes > 59) {
        d.minutes = 0;
        ++d.hours;
    }
    d.hours = std::clamp(d.hours, 0, 99);
}

void time_edit_input(GuiTimeEditDesc& d) {
    if (!d.value || gui_mouse_wheel == 0 || !gui_mouse_in_rect(0, 0, 95, 7)) return;
    const int32_t dir = gui_mouse_wheel > 0 ? 1 : -1;
    // The larger step with Ctrl or Alt applies to milliseconds only; the other parts move by one
    // per wheel event.
    const int32_t step = input_event.lctrl ? 100 : input_event.lalt ? 10 : 1;
    // The rectangles follow the printed text at 8 pixels a character: two digits take 16 pixels
    // and the separator the next 8, so minutes start at 24. Over a separator no part changes.
    if (d.short_form) {
        if (gui_mouse_in_rect(0, 0, 15, 7))
            d.seconds += dir;
        else if (gui_mouse_in_rect(24, 0, 47, 7))
            d.milliseconds += dir * step;
    } else {
        if (gui_mouse_in_rect(0, 0, 15, 7))
            d.hours += dir;
        else if (gui_mouse_in_rect(24, 0, 39, 7))
            d.minutes += dir;
        else if (gui_mouse_in_rect(48, 0, 63, 7))
            d.seconds += dir;
        else if (gui_mouse_in_rect(72, 0, 95, 7))
            d.milliseconds += dir * step;
    }
    normalise_time(d);
    // The short form hides hours and minutes, but they still count here, so editing seconds keeps
    // them. With hours held to 99 the sum stays below 360000000 and fits 32 bits.
    int32_t v =
        d.hours * MS_PER_HOUR + d.minutes * MS_PER_MINUTE + d.seconds * MS_PER_SECOND + d.milliseconds;
    clamp_time(d, v);
    *d.value = v;
}

// ---- timeline view ----

constexpr int32_t LABEL_W = 55, LABEL_H = 8;
constexpr uint8_t BLACK[3] = {0, 0, 0};
constexpr uint8_t WHITE[3] = {255, 255, 255};
constexpr uint8_t DARK_GREY[3] = {32, 32, 32};
constexpr uint8_t ORANGE[3] = {255, 192, 0};

// Pixels per minute at the zoom in force, at least 1.
int64_t timeline_pixels_per_minute(const GuiTimelineDesc& d) {
    // Zoom 100 gives 1638 pixels per minute. The lower bound keeps the divisions by this value
    // valid and lets the tick loop advance even at zoom 0.
    const int64_t z = d.zoom ? *d.zoom : 0;
    return std::max<int64_t>(1, z * 16384 / 1000);
}

// The refresh and input code dereferences these pointers without further checks, so both stop here
// when one is null.
bool timeline_ready(const GuiTimelineDesc& d) {
    return d.length && d.zoom && d.scroll;
}

// Geometry and time range worked out once per refresh or input, so ticks, items and hit tests
// within that pass agree.
struct TimelineView {
    int32_t ox, oy;       // widget origin, GUI pixels
    int32_t w;            // pixels
    int32_t bottom;       // pixel row below the widget
    int64_t p;            // pixels per minute
    int64_t start, span;  // ms
};

TimelineView timeline_view(GuiTimelineDesc& d) {
    TimelineView v;
    v.ox = 8 * gui_cell_x;
    v.oy = 8 * gui_cell_y;
    v.w = 8 * d.width;
    v.bottom = 8 * (gui_cell_y + d.height);
    v.p = timeline_pixels_per_minute(d);
    v.start = gui_timeline_start(&d);
    v.span = gui_timeline_span(&d);
    return v;
}

// x of an item on the ruler, or -1 when it is not shown (no picture, outside the time shown).
bool timeline_item_x(const TimelineView& v, const GuiTimelineItem& item, int32_t& x) {
    if (!item.picture || v.span <= 0) return false;
    // The range is half open: an item exactly at the end of the span is not shown. On false, x is
    // left unset, so callers must not read it.
    if (item.time < v.start || item.time >= v.start + v.span) return false;
    // With start 15000, span 10000 and 320 pixels, time 17500 lands at x 80.
    x = static_cast<int32_t>((item.time - v.start) * v.w / v.span);
    return true;
}

void timeline_label(GuiTimelineDesc& d, const TimelineView& v, int64_t x, int64_t t, bool minute) {
    Picture& pic = d.label_picture;
    // A label that would reach the right edge is dropped whole: at 320 pixels wide the last one
    // starts at x 264.
    if (!pic.pixels || x + LABEL_W >= v.w) return;
    // One picture serves all labels, so the previous text has to be wiped before each print.
    std::fill(pic.pixels, pic.pixels + int64_t{pic.width} * pic.height, uint8_t{0});
    const int32_t ms = static_cast<int32_t>(t % MS_PER_SECOND);
    const int32_t s = static_cast<int32_t>(t / MS_PER_SECOND % 60);
    const int32_t m = static_cast<int32_t>(t / MS_PER_MINUTE % 60);
    const int32_t h = static_cast<int32_t>(t / MS_PER_HOUR);
    font_print_pic(pic, 255, 3, 1, 0, "%02d:%02d:%02d.%03d", h, m, s, ms);
    const int32_t px = v.ox + static_cast<int32_t>(x);
    if (minute)
        tgt_pic_grey_tint(px, v.bottom - 6, -1, -1, &pic, 0, 0, ORANGE);
    else
        tgt_pic_grey(px, v.bottom - 6, -1, -1, &pic, 0, 0);
}

// `from` and `to` count rows upwards from just below the widget, so 1 is its lowest row.
void timeline_tick(const TimelineView& v, int64_t x, int32_t from, int32_t to, const uint8_t* rgb) {
    const int32_t px = v.ox + static_cast<int32_t>(x);
    tgt_line(px, v.bottom - from, px, v.bottom - to, rgb);
}

void timeline_ticks(GuiTimelineDesc& d, const TimelineView& v) {
    const int32_t z = *d.zoom;
    // Rounds down to a whole minute; the double remainder keeps that true for a negative start as
    // well.
    int64_t minute = v.start - ((v.start % MS_PER_MINUTE) + MS_PER_MINUTE) % MS_PER_MINUTE;
    // x of that minute, zero or negative: a start of 75000 at 1638 pixels per minute gives minute
    // 60000 at x -410. Beginning left of the edge lets the seconds of a partly visible minute
    // still get their ticks.
    int64_t a = (MS_PER_MINUTE - (v.start - minute)) * v.p / MS_PER_MINUTE - v.p;
    for (; a < v.w + v.p; a += v.p, minute += MS_PER_MINUTE) {
        for (int32_t i = 1; i <= 59; ++i) {
            const int64_t x = a + v.p * i / 60;
            if (x < 0 || x >= v.w) continue;
            const int64_t t = minute + int64_t{MS_PER_SECOND} * i;
            // Second 30 is tested before the multiples of ten because it is one too; it gets a
            // full-height tick and a label at any zoom.
            if (i == 30) {
                timeline_label(d, v, x, t, false);
                timeline_tick(v, x, 1, 16, WHITE);
            } else if (i % 10 == 0) {
                timeline_tick(v, x, 4, 12, WHITE);
                // At zoom 21 a minute is 344 pixels, so ten seconds take 57 and a 55-pixel label
                // fits between neighbours. Labels on single seconds wait for a zoom about ten
                // times higher for the same reason.
                if (z > 20) timeline_label(d, v, x, t, false);
            } else {
                timeline_tick(v, x, 8, 12, WHITE);
                if (z > 200) timeline_label(d, v, x, t, false);
            }
        }
        if (a >= 0 && a < v.w) {
            timeline_label(d, v, a, minute, true);
            timeline_tick(v, a, 1, 16, ORANGE);
        }
    }
}

void timeline_items(GuiTimelineDesc& d, const TimelineView& v) {
    if (!d.count || !d.item) return;
    for (int32_t i = 0, n = d.count(); i < n; ++i) {
        // Zeroed for each item, so a picture the page does not fill in stays null and the item is
        // skipped.
        GuiTimelineItem item{};
        d.item(i, &item);
        int32_t x;
        if (!timeline_item_x(v, item, x)) continue;
        const int32_t px = v.ox + x, py = v.oy + 16;
        if (item.picture->kind == PICTURE_COLOR)
            tgt_pic(px, py, -1, -1, item.picture, 0, 0);
        else
            tgt_pic_grey(px, py, -1, -1, item.picture, 0, 0);
        if (d.overlay) d.overlay(&item, px, py);
        // Hover is matched by item id, not by list index. The frame is always 40 by 40, whatever
        // the size of the picture.
        if (item.id == d.hovered) {
            tgt_rect(px, py, 40, 40, WHITE);
            tgt_rect(px + 1, py + 1, 38, 38, BLACK);
        }
    }
}

void timeline_refresh(GuiTimelineDesc& d) {
    if (!timeline_ready(d)) return;
    // Zoom and scroll belong to the page and are compared on each refresh, so changing either one
    // is enough to get a redraw.
    if (*d.zoom != d.shown_zoom || *d.scroll != d.shown_scroll) {
        d.shown_zoom = *d.zoom;
        d.shown_scroll = *d.scroll;
        d.countdown = gui_redraw_count;
    }
    if (d.countdown == 0) return;
    if (tgt_pixels) {
        const TimelineView v = timeline_view(d);
        // Each pass repaints everything from a black box, then the ruler, then the items, so
        // pictures lie over the ticks.
        tgt_box(v.ox - 5, v.oy, v.w + 10, 8 * d.height, BLACK);
        tgt_line_dotted(v.ox, v.oy, v.ox + v.w - 1, v.oy, 2, DARK_GREY);
        tgt_line(v.ox, v.bottom - 8, v.ox + v.w - 1, v.bottom - 8, WHITE);
        timeline_ticks(d, v);
        timeline_items(d, v);
    }
    d.countdown = d.countdown > 0 ? d.countdown - 1 : 0;
}

void timeline_hover(GuiTimelineDesc& d, const TimelineView& v) {
    if (!d.count || !d.item) return;
    const int32_t n = d.count();
    if (n == 0) return;
    // The old hover is kept for comparison, since a redraw is started only if the hovered item
    // changed or a click was passed on.
    const int32_t before = d.hovered;
    bool clicked = false;
    d.hovered = -1;
    for (int32_t i = 0; i < n; ++i) {
        GuiTimelineItem item{};
        d.item(i, &item);
        int32_t x;
        if (!timeline_item_x(v, item, x)) continue;
        if (!gui_mouse_in_rect(x, 16, x + item.picture->width - 1, 16 + item.picture->height)) continue;
        d.hovered = item.id;
        // Position and time are remembered as the starting point for a drag; timeline_input
        // measures the whole movement from them.
        d.hovered_x = x;
        d.hovered_time = item.time;
        if (gui_mouse_click && d.click) {
            d.click(&item);
            clicked = true;
        }
        break;
    }
    if (d.hovered != before || clicked) d.countdown = gui_redraw_count;
}

void timeline_input(GuiTimelineDesc& d) {
    if (!timeline_ready(d)) return;
    const TimelineView v = timeline_view(d);
    // Without capture the pointer hovers and may grab an item. With capture hovering is skipped,
    // so the grabbed id, x and time stay fixed until the button is released.
    if (!gui_capture) {
        timeline_hover(d, v);
        if (d.hovered != -1 && gui_mouse_click) {
            gui_capture = 1;
            d.drag_anchor = gui_mouse_x;
        }
        return;
    }
    if (!gui_mouse_left) {
        gui_capture = 0;
        return;
    }
    // Movement since the grab, in pixels, limited so the item stays on the ruler. With hovered_x
    // 80 and a width of 320, leaving on the right gives 232, which puts it at x 312; leaving on
    // the left gives -80, which puts it at x 0.
    int64_t offset;
    if (gui_mouse_x < 0)
        offset = -d.hovered_x;
    else if (gui_mouse_x >= v.w)
        offset = v.w - d.hovered_x - 8;
    else
        offset = std::max<int64_t>(gui_mouse_x - d.drag_anchor, -d.hovered_x);
    // Pixels become time at the current zoom: 100 pixels at 1638 per minute are 3663 ms. The sum
    // starts from the time at the grab, so rounding does not build up over a long drag.
    if (d.move) d.move(d.hovered, static_cast<int32_t>(d.hovered_time + offset * MS_PER_MINUTE / v.p));
    d.countdown = gui_redraw_count;
}

// Until this has run there is no label picture of the right size; timeline_label prints nothing
// when the pixels are null.
void timeline_prepare(GuiTimelineDesc& d) {
    d.label_picture.pixels = nullptr;  // may be another instance's block in a copied record
    pic_alloc8(d.label_picture, LABEL_W, LABEL_H);
    d.hovered = -1;
}

// ---- drag strip ----

void drag_strip_refresh(GuiDragStripDesc& d) {
    if (!d.position) return;
    const int32_t x = d.position(d.width);
    if (!d.dragging) d.held_x = x;
    if (x != -1 && d.draw) d.draw(x + 8 * gui_cell_x, 8 * gui_cell_y);
}

void drag_strip_input(GuiDragStripDesc& d) {
    if (!d.position || !d.move) return;
    // A drag ends when the button is released, and also when the page stops reporting a handle.
    if (gui_capture && (!gui_mouse_left || d.position(d.width) == -1)) {
        gui_capture = 0;
        d.dragging = 0;
        return;
    }
    // If the page allows jumping, the click first moves the handle to the pointer. held_x is read
    // again at once, so the same click can go on to grab the handle at its new place.
    if (gui_mouse_click && d.jump && d.jump()) {
        d.move(gui_mouse_x, d.width);
        d.held_x = d.position(d.width);
    }
    if (d.held_x == -1) return;
    if (!gui_capture) {
        if (gui_mouse_click && d.grab && d.grab(d.held_x, 0)) {
            gui_capture = 1;
            d.drag_anchor = gui_mouse_x;
            d.dragging = 1;
        }
        return;
    }
    // Capture alone does not show that this strip started the drag; `dragging` does.
    if (!d.dragging) return;
    // Past either end the handle goes to the first or last pixel, so a quick pull outwards still
    // reaches it. Width is in pixels here, not in cells as on the timeline.
    if (gui_mouse_x < 0) {
        d.move(0, d.width);
    } else if (gui_mouse_x >= d.width) {
        d.move(d.width - 1, d.width);
    } else {
        // The held position stays the one of the grab: the handle follows the total movement.
        const int32_t n = d.held_x + (gui_mouse_x - d.drag_anchor);
        // Grabbed at 44 with the handle at 40, a pointer at 60 moves it to 56. A result outside
        // the strip is ignored, and the handle keeps its last position.
        if (n >= 0 && n < d.width) d.move(n, d.width);
    }
}

}  // namespace

int32_t gui_timeline_span(const GuiTimelineDesc* desc) {
    // A cell is 8 pixels and a minute 60000 ms, hence 480000. Width 40 at zoom 100 shows 19200000
    // / 1638 = 11721 ms.
    return static_cast<int32_t>(int64_t{desc->width} * 480000 / timeline_pixels_per_minute(*desc));
}

int32_t gui_timeline_start(const GuiTimelineDesc* desc) {
    if (!desc->scroll || !desc->length) return 0;
    // Scroll counts in 2048ths of the length: 512 with a length of 60000 starts at 15000 ms. The
    // product is taken in 64 bits because it can exceed 32.
    return static_cast<int32_t>(int64_t{*desc->scroll} * *desc->length / 2048);
}

void gui_time_edit_msg(uint8_t message, void* descriptor) {
    auto& d = *static_cast<GuiTimeEditDesc*>(descriptor);
    switch (message) {
        // Forgetting the shown value makes the next refresh print the time even though it has not
        // changed.
        case GUI_MSG_DRAW: d.shown = -1; break;
        case GUI_MSG_REFRESH: time_edit_refresh(d); break;
        case GUI_MSG_INPUT: time_edit_input(d); break;
        default: break;
    }
}

// The label picture stays from prepare to release: a view hidden and shown again still
// prints its labels.
void gui_timeline_msg(uint8_t message, void* descriptor) {
    auto& d = *static_cast<GuiTimelineDesc*>(descriptor);
    switch (message) {
        case GUI_MSG_PREPARE: timeline_prepare(d); break;
        case GUI_MSG_DRAW: d.countdown = gui_redraw_count; break;
        case GUI_MSG_REFRESH: timeline_refresh(d); break;
        case GUI_MSG_INPUT: timeline_input(d); break;
        case GUI_MSG_RELEASE: pic_release(d.label_picture); break;
        default: break;
    }
}

void gui_drag_strip_msg(uint8_t message, void* descriptor) {
    auto& d = *static_cast<GuiDragStripDesc*>(descriptor);
    switch (message) {
        // A drag left over from before the draw is dropped, so held_x follows the page's position
        // again.
        case GUI_MSG_DRAW: d.dragging = 0; break;
        case GUI_MSG_REFRESH: drag_strip_refresh(d); break;
        case GUI_MSG_INPUT: drag_strip_input(d); break;
        default: break;
    }
}
