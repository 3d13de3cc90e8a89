// The rows of a source's GUI page as plain records, so that a test compares a whole page with
// a table: widget type, cell, label, the value it binds and its range.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"
#include "sources/page_builder.h"

struct PageRow {
    int32_t type;
    int32_t x, y;
    std::string label;  // toggles: the word before the marks; button rows: items joined by '|'
    const void* bound;  // value or flag; null for buttons
    int32_t min, max;
    const void* bound2 = nullptr;  // x/y pads: the y value (its range in the label); colours: green (red in bound)
    bool operator==(const PageRow&) const = default;
};

inline void PrintTo(const PageRow& r, std::ostream* os) {
    *os << "{type " << r.type << " at " << r.x << "," << r.y << " \"" << r.label << "\" " << r.bound << " " << r.min
        << ".." << r.max << " " << r.bound2 << "}";
}

inline std::string toggle_word(const GuiToggleDesc& t) {
    const std::string off = t.off_text ? t.off_text : "";
    const std::string mark = PAGE_TOGGLE_OFF;
    if (off.size() < mark.size() || off.compare(off.size() - mark.size(), mark.size(), mark) != 0) return "?" + off;
    const std::string word = off.substr(0, off.size() - mark.size());
    if (!t.on_text || word + PAGE_TOGGLE_ON != t.on_text) return "?" + off;
    return word;
}

// Every widget after the page frame, which must come first at 0, 0.
inline std::vector<PageRow> page_rows(const GuiWindow& page) {
    std::vector<PageRow> rows;
    const GuiWidget* w = page.widgets;
    EXPECT_TRUE(w && w->type == GUI_WIDGET_CANVAS && w->x == 0 && w->y == 0) << "page frame first";
    if (!w) return rows;
    for (w = w->next; w; w = w->next) {
        PageRow r{w->type, w->x, w->y, "", nullptr, 0, 0};
        switch (w->type) {
            case GUI_WIDGET_FADER: {
                const auto* d = static_cast<const GuiFaderDesc*>(w->descriptor);
                r = {w->type, w->x, w->y, d->label, d->value, d->min, d->max};
                break;
            }
            case GUI_WIDGET_INT: {
                const auto* d = static_cast<const GuiIntDesc*>(w->descriptor);
                r = {w->type, w->x, w->y, d->label ? d->label : "", d->value, d->min, d->max};
                break;
            }
            case GUI_WIDGET_GET_INT: {
                const auto* d = static_cast<const GuiGetIntDesc*>(w->descriptor);
                r = {w->type, w->x, w->y, d->label, nullptr, d->min, d->max};
                break;
            }
            case GUI_WIDGET_KNOB: {
                const auto* d = static_cast<const GuiKnobDesc*>(w->descriptor);
                r = {w->type, w->x, w->y, d->label, d->value, d->min, d->max};
                break;
            }
            case GUI_WIDGET_TOGGLE: {
                const auto* d = static_cast<const GuiToggleDesc*>(w->descriptor);
                r.label = toggle_word(*d);
                r.bound = d->flag;
                break;
            }
            case GUI_WIDGET_BUTTON_ROW: {
                auto* d = static_cast<GuiButtonRowDesc*>(w->descriptor);
                const GuiPlacedItem* items = gui_items_of<GuiPlacedItem>(d);
                for (int32_t i = 0; i < d->count; ++i) r.label += (i ? "|" : "") + std::string(items[i].text);
                break;
            }
            case GUI_WIDGET_BUTTON: r.label = static_cast<const GuiButtonDesc*>(w->descriptor)->label; break;
            case GUI_WIDGET_PICTURE: r.bound = static_cast<const GuiPictureDesc*>(w->descriptor)->picture; break;
            case GUI_WIDGET_XY_PAD: {
                const auto* d = static_cast<const GuiXyPadDesc*>(w->descriptor);
                r = {w->type, w->x, w->y, std::to_string(d->y_min) + ".." + std::to_string(d->y_max), d->x_value,
                     d->x_min, d->x_max, d->y_value};
                break;
            }
            case GUI_WIDGET_COLOUR: {
                const auto* d = static_cast<const GuiColourDesc*>(w->descriptor);
                r.bound = d->red;
                r.bound2 = d->green;
                break;
            }
            default: break;
        }
        rows.push_back(r);
    }
    return rows;
}

// Presses item `index` of the button row labelled `label` (items joined by '|'), or the plain
// button of that label.
inline bool page_press(GuiWindow& page, const std::string& label, int32_t index = 0) {
    for (GuiWidget* w = page.widgets; w; w = w->next) {
        if (w->type == GUI_WIDGET_BUTTON_ROW) {
            auto* d = static_cast<GuiButtonRowDesc*>(w->descriptor);
            const GuiPlacedItem* items = gui_items_of<GuiPlacedItem>(d);
            std::string joined;
            for (int32_t i = 0; i < d->count; ++i) joined += (i ? "|" : "") + std::string(items[i].text);
            if (joined == label && d->callback) {
                d->callback(index);
                return true;
            }
        }
        if (w->type == GUI_WIDGET_BUTTON) {
            auto* d = static_cast<GuiButtonDesc*>(w->descriptor);
            if (label == d->label && d->callback) {
                d->callback();
                return true;
            }
        }
    }
    return false;
}

// Whether every bound value lies inside the block of `size` bytes at `block`.
inline void expect_bound_inside(const std::vector<PageRow>& rows, const void* block, size_t size) {
    const auto* lo = static_cast<const uint8_t*>(block);
    for (const PageRow& r : rows) {
        if (r.type == GUI_WIDGET_PICTURE) continue;
        for (const void* b : {r.bound, r.bound2}) {
            if (!b) continue;
            const auto* p = static_cast<const uint8_t*>(b);
            EXPECT_TRUE(p >= lo && p < lo + size) << r.label << " binds outside the state block";
        }
    }
}

// Both pages of a two-page source hold the same rows (or the second `expected_second`) on
// separate descriptor records, bound.
inline void expect_twin_pages(GuiWindow& first, GuiWindow& second, const std::vector<PageRow>& expected,
                              const std::vector<PageRow>* expected_second = nullptr) {
    EXPECT_EQ(page_rows(first), expected);
    EXPECT_EQ(page_rows(second), expected_second ? *expected_second : expected);
    EXPECT_EQ(first.bound, 1);
    EXPECT_EQ(second.bound, 1);
    for (GuiWidget *a = first.widgets, *b = second.widgets; a && b; a = a->next, b = b->next) {
        if (a->type == GUI_WIDGET_CANVAS) continue;
        EXPECT_NE(a->descriptor, b->descriptor) << "shared record at " << a->x << "," << a->y;
    }
}
