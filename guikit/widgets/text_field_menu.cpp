// Text field and menu bar widgets: types 21 (one-line text field edited from the keyboard)
// and 36 (bar of drop-down menus with nested sub-menus).
#include "guikit/widgets/text_field_menu.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/memory.h"
#include "gfx/target.h"
#include "guikit/core/frame.h"
#include "guikit/core/grid.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_text.h"

// Raised when an edit ends and lowered by the refresh of the field that ended it, which is also
// when that field's callback runs.
uint8_t gui_text_edit_done = 0;

namespace {

// Glyphs of the GUI font the text field frames itself with.
constexpr const char* FIELD_FILL = "~207~";  // an empty cell of the field
constexpr const char* MARK_WHOLE = "~208~";  // left end: the whole text shows
constexpr const char* MARK_CUT = "~203~";    // left end: the text's beginning is hidden
constexpr uint8_t MENU_SEPARATOR_GLYPH = 0xC4;

constexpr uint8_t CHAR_BACKSPACE = 8;
constexpr uint8_t CHAR_ENTER = 13;
constexpr uint8_t CHAR_ESCAPE = 27;

// ---- text field ----

int32_t field_text_length(const GuiTextFieldDesc& d) {
    return d.text ? static_cast<int32_t>(std::strlen(d.text)) : 0;
}

// Cell of the cursor: behind the last shown character.
int32_t field_cursor_x(const GuiTextFieldDesc& d) {
    // The extra cell is the mark at the left end. With a 5-cell label and a width of 10, three
    // characters put the cursor at 9; any text of 10 or more puts it at 16, as only its tail
    // shows.
    return d.label_length + 1 + std::min(field_text_length(d), std::max(d.width, 0));
}

void allocate_backup(GuiTextFieldDesc& d) {
    // Does nothing if a buffer is already held, so it can be called at every draw and again when
    // an edit starts.
    if (d.backup || d.max_length < 0) return;
    char* backup = nullptr;
    // On failure the backup stays null and the field can still be edited, but Escape then keeps
    // what was typed.
    if (alloc_mem(&backup, static_cast<size_t>(d.max_length) + 1, false)) d.backup = backup;
}

void text_field_draw(GuiTextFieldDesc& d) {
    // Capped because the field is a single byte.
    d.label_length = static_cast<uint8_t>(std::min(gui_label_length(d.label), 255));
    gui_print_label(0, 0, d.label);
    allocate_backup(d);
    // Draw prints the label only; the flag makes the next refresh print the field itself.
    d.changed = 1;
}

// Shared by Enter and Escape. Pointer capture and cursor go at once, but the keyboard stays
// captured and the callback waits until the field's next refresh.
void end_edit(GuiTextFieldDesc& d) {
    gui_capture = 0;
    gui_cursor_hide();
    gui_text_edit_done = 1;
    d.edit_ended = 1;
}

void text_field_refresh(GuiTextFieldDesc& d) {
    if (d.changed && d.text) {
        const char b = (d.flags & 1) ? '2' : '0';
        const int32_t n = field_text_length(d);
        const int32_t width = std::max(d.width, 0);
        std::string shown;
        // A short text is followed by a colour change and one fill glyph for each free cell, so
        // characters left from a longer text are overwritten.
        if (n < width) {
            shown = d.text;
            shown += '#';
            shown += b;
            shown += "c#";
            for (int32_t i = n; i < width; ++i) shown += FIELD_FILL;
        } else {
            // Shows the last width characters: with 25 characters and a width of 10 the text
            // starts at offset 15.
            shown = d.text + (n - width);
        }
        // A text that exactly fills the width still gets the mark for a whole text.
        gui_print_at(d.label_length, 0, "#%cc#%s#%c0#%s#%cc#~209~", b, n > width ? MARK_CUT : MARK_WHOLE, b,
                     shown.c_str(), b);
        // Only while an edit runs, so a redraw for another reason does not move the cursor.
        if (gui_capture) gui_cursor_set_pos(field_cursor_x(d), 0);
        d.changed = 0;
    }
    // The completion belongs to the field whose edit ended, wherever it stands in the refresh.
    if (gui_text_edit_done && d.edit_ended) {
        // Both flags and the keyboard are released before the callback, so it already finds the
        // edit closed.
        d.edit_ended = 0;
        gui_text_edit_done = 0;
        gui_key_capture = 0;
        if (d.done) d.done();
    }
}

bool refused_character(uint8_t c) {
    // The strings printed here use these signs as markup, such as "#10#" for a colour and "~207~"
    // for a glyph; typed into the text they could be read as that instead of being shown.
    return c == '#' || c == '^' || c == '%' || c == '~';
}

void text_field_input(GuiTextFieldDesc& d) {
    if (!d.text) return;
    if (!gui_capture) {
        if (gui_event_kind != GUI_EVENT_POINTER || !gui_mouse_click) return;
        // The area takes in the label and runs past the field's text cells: a 5-cell label and a
        // width of 10 give pixels 0 to 151.
        if (!gui_mouse_in_rect(0, 0, (d.label_length + d.width) * 8 + 31, 7)) return;
        // A copy that was drawn without being loaded has none yet; Escape needs one.
        allocate_backup(d);
        if (d.backup) {
            // Limited to what the backup holds, since the page may have supplied a text longer
            // than max_length.
            const size_t n = std::min(std::strlen(d.text), static_cast<size_t>(std::max(d.max_length, 0)));
            std::memcpy(d.backup, d.text, n);
            d.backup[n] = '\0';
        }
        gui_cursor_set_pos(field_cursor_x(d), 0);
        gui_cursor_show();
        gui_capture = 1;
        gui_key_capture = 1;
        return;
    }
    // Pointer events are ignored from here on, so a click elsewhere does not end the edit; only
    // Enter or Escape does.
    if (gui_event_kind != GUI_EVENT_CHAR) return;
    const uint8_t c = gui_key_char;
    const int32_t n = field_text_length(d);
    // Both the character and the scan code must be in range; a printable character from a key
    // outside it is dropped.
    if (c >= 32 && c <= 127 && gui_key_scan >= 2 && gui_key_scan <= 58) {
        // The page's buffer must have room for max_length characters and the terminator, which
        // moves up by one with each character added.
        if (n < d.max_length && !refused_character(c)) {
            d.text[n] = static_cast<char>(c);
            d.text[n + 1] = '\0';
            d.changed = 1;
        }
    } else if (c == CHAR_BACKSPACE) {
        if (n > 0) d.text[n - 1] = '\0';
        d.changed = 1;
    } else if (c == CHAR_ENTER) {
        end_edit(d);
    } else if (c == CHAR_ESCAPE) {
        // Fits, because the backup was cut to max_length when it was taken.
        if (d.backup) std::strcpy(d.text, d.backup);
        d.changed = 1;
        end_edit(d);
    }
}

void text_field_release(GuiTextFieldDesc& d) {
    if (!d.backup) return;
    // The size is worked out as it was at allocation, so max_length must not change while a backup
    // is held.
    free_mem(d.backup, static_cast<size_t>(std::max(d.max_length, 0)) + 1, false);
    // Keeps a second release from freeing it again and lets the next draw allocate a new one.
    d.backup = nullptr;
}

// ---- menu bar ----

GuiMenuHeader** menu_headers(GuiMenuBarDesc* d) {
    return gui_items_of<GuiMenuHeader*>(d);
}

// The list ends with a null pointer. The count also serves as the nesting limit for boxes, since a
// chain without repeats cannot be longer than the list.
int32_t menu_header_count(GuiMenuBarDesc* d) {
    GuiMenuHeader** headers = menu_headers(d);
    int32_t n = 0;
    while (headers[n]) ++n;
    return n;
}

// Top-level headers come first: every entry before the first one that hangs under an item.
int32_t menu_top_count(GuiMenuBarDesc* d) {
    GuiMenuHeader** headers = menu_headers(d);
    int32_t n = 0;
    while (headers[n] && !headers[n]->parent_id) ++n;
    return n;
}

int32_t menu_label_length(const char* label) {
    return label ? gui_text_length(label) : 0;
}

// The label must not be null; callers stay within the counted items, which end before the first
// null label.
bool menu_separator(const GuiMenuItem& item) {
    return item.label[0] == '-';
}

// Longest item label (w) and number of items (k) of a header.
void menu_box_size(const GuiMenuHeader* h, int32_t& w, int32_t& k) {
    w = k = 0;
    // A header without items gives 0 by 0, which still draws as an empty box of two by two cells.
    if (!h || !h->items) return;
    for (const GuiMenuItem* item = h->items; item->label; ++item, ++k)
        w = std::max(w, menu_label_length(item->label));
}

// Longest top-level label: the width of a vertical bar's column.
int32_t menu_top_width(GuiMenuBarDesc* d) {
    GuiMenuHeader** headers = menu_headers(d);
    int32_t m = 0;
    for (int32_t i = 0, t = menu_top_count(d); i < t; ++i)
        m = std::max(m, menu_label_length(headers[i]->label));
    return m;
}

bool hangs_under(const GuiMenuHeader* h, const GuiMenuItem& item) {
    // Compares the ids as text, so header and item need not share one string. A missing id on
    // either side never matches.
    return h->parent_id && item.id && std::strcmp(h->parent_id, item.id) == 0;
}

// Where the sub-menus of item j of a box at (x, y), w wide, stand.
void submenu_place(const GuiMenuBarDesc* d, int32_t x, int32_t y, int32_t w, int32_t j, int32_t& sx,
                   int32_t& sy) {
    // Directly right of the box and its margin. With the box at (0, 1), a width of 10 and item 2,
    // a horizontal bar gives (12, 4); a vertical one keeps the parent's top row.
    sx = x + w + 2;
    sy = d->vertical ? y : y + j + 1;
}

// One drop-down box and, below its selected item, the sub-menus; `depth` stops a list whose
// headers hang under their own items from drawing without end.
void menu_box(GuiMenuBarDesc* d, GuiMenuHeader* h, int32_t x, int32_t y, int32_t mode, int32_t depth) {
    if (!h || depth < 0) return;
    int32_t w, k;
    menu_box_size(h, w, k);
    GuiMenuHeader** headers = menu_headers(d);
    // Mode 0 paints; the other modes erase.
    if (mode == 0) {
        // One cell of margin on each side, hence the two extra cells both ways and the + 1 in the
        // item positions.
        gui_grid_fill_rect(gui_cell_x + x, gui_cell_y + y, w + 2, k + 2, ' ', 0x10);
        // The selection is -1 when nothing is highlighted.
        if (h->selected >= 0 && h->selected < k)
            gui_grid_fill_rect(gui_cell_x + x, gui_cell_y + y + h->selected + 1, w + 2, 1, ' ', 0xf7);
        for (int32_t j = 0; j < k; ++j) {
            const GuiMenuItem& item = h->items[j];
            if (menu_separator(item)) {
                gui_grid_fill_rect(gui_cell_x + x, gui_cell_y + y + j + 1, w + 2, 1, MENU_SEPARATOR_GLYPH,
                                   0x10);
                continue;
            }
            gui_print_at(x + 1, y + j + 1, "%s%s", j == h->selected ? "#f7#^A" : "#10#", item.label);
            if (j != h->selected) continue;
            for (GuiMenuHeader** sub = headers; *sub; ++sub)
                if (hangs_under(*sub, item)) {
                    int32_t sx, sy;
                    submenu_place(d, x, y, w, j, sx, sy);
                    menu_box(d, *sub, sx, sy, mode, depth - 1);
                    break;
                }
        }
        return;
    }
    // Erasing visits the sub-menus of all items, not just the selected one: input has usually
    // moved the selection by now, and the box still on screen may belong to the item selected
    // before.
    gui_grid_clear_rect(gui_cell_x + x, gui_cell_y + y, w + 2, k + 2);
    for (int32_t j = 0; j < k; ++j) {
        const GuiMenuItem& item = h->items[j];
        int32_t sx, sy;
        submenu_place(d, x, y, w, j, sx, sy);
        for (GuiMenuHeader** sub = headers; *sub; ++sub) {
            if (!hangs_under(*sub, item)) continue;
            menu_box(d, *sub, sx, sy, mode, depth - 1);
            // A sub-menu whose parent item is no longer selected loses its highlight, so it opens
            // without one next time.
            if (j != h->selected) (*sub)->selected = -1;
        }
    }
}

// The top-left cell of a top-level header's drop-down.
void dropdown_place(const GuiMenuBarDesc* d, int32_t header_x, int32_t m, int32_t& x, int32_t& y) {
    // A vertical bar opens its box to the right of the column at the top; a horizontal one opens
    // it in the row under the header.
    if (d->vertical) {
        x = m + 2;
        y = 0;
    } else {
        x = header_x;
        y = 1;
    }
}

// Item test of one box at (x, y); on a miss the selected item's sub-menus are tested.
bool menu_box_input(GuiMenuBarDesc* d, GuiMenuHeader* h, int32_t x, int32_t y, int32_t depth) {
    if (!h || depth < 0) return false;
    int32_t w, k;
    menu_box_size(h, w, k);
    for (int32_t j = 0; j < k; ++j) {
        const GuiMenuItem& item = h->items[j];
        if (menu_separator(item)) continue;
        const int32_t row = (y + j + 1) * 8;
        if (gui_mouse_in_rect(x * 8, row, (x + w) * 8 + 16, row + 8)) {
            h->selected = j;
            // Moving the highlight does not change which menu is open, so without this flag the
            // refresh would see nothing to redraw.
            d->dirty = 1;
            return true;
        }
        // Only the selected item has its sub-menu on screen, so only that one may take the
        // pointer.
        if (j != h->selected) continue;
        int32_t sx, sy;
        submenu_place(d, x, y, w, j, sx, sy);
        GuiMenuHeader** headers = menu_headers(d);
        for (int32_t s = 0; headers[s]; ++s)
            if (hangs_under(headers[s], item) && menu_box_input(d, headers[s], sx, sy, depth - 1))
                return true;
    }
    return false;
}

void menu_bar_hide_row(GuiMenuBarDesc* d) {
    GuiMenuHeader** headers = menu_headers(d);
    int32_t cells = 0;
    // Each header is printed with a blank on both sides, so the cleared width must add the same
    // two cells per label.
    for (int32_t i = 0, t = menu_top_count(d); i < t; ++i) cells += menu_label_length(headers[i]->label) + 2;
    gui_grid_clear_rect(gui_cell_x, gui_cell_y, cells, 1);
}

void menu_bar_refresh(GuiMenuBarDesc* d) {
    if (d->open == d->shown && !d->dirty) return;
    // Erasing goes by the shown menu and drawing by the open one, so the old boxes must go before
    // shown is updated.
    gui_menu_bar_draw(d, 1);
    d->shown = d->open;
    d->dirty = 0;
    gui_menu_bar_draw(d, 0);
}

}  // namespace

void gui_text_field_msg(uint8_t message, void* descriptor) {
    auto& d = *static_cast<GuiTextFieldDesc*>(descriptor);
    switch (message) {
        case GUI_MSG_DRAW: text_field_draw(d); break;
        case GUI_MSG_REFRESH: text_field_refresh(d); break;
        case GUI_MSG_INPUT: text_field_input(d); break;
        // The record may be a copy holding another window's buffer: each window gets its own.
        case GUI_MSG_PREPARE: d.backup = nullptr; break;
        case GUI_MSG_RELEASE: text_field_release(d); break;
        default: break;
    }
}

void gui_menu_bar_draw(GuiMenuBarDesc* d, int32_t mode) {
    GuiMenuHeader** headers = menu_headers(d);
    // Mode 0 draws the bar with the open menu; modes 1 and 2 work on the one still on screen, and
    // 2 removes the bar as well.
    GuiMenuHeader* reference = mode == 0 ? d->open : d->shown;
    const int32_t t = menu_top_count(d);
    const int32_t depth = menu_header_count(d);
    const int32_t m = d->vertical ? menu_top_width(d) : 0;
    if (d->vertical) gui_grid_fill_rect(gui_cell_x, gui_cell_y, m + 2, t + 2, ' ', 0x20);
    int32_t x = 0;
    for (int32_t i = 0; i < t; ++i) {
        GuiMenuHeader* h = headers[i];
        const bool is_reference = h == reference;
        if (!d->vertical) {
            gui_print_at(x, 0, "%s %s ", is_reference ? "#14#^A" : "#20#", h->label ? h->label : "");
        } else {
            if (is_reference) gui_grid_fill_rect(gui_cell_x, gui_cell_y + i + 1, m + 2, 1, ' ', 0x10);
            gui_print_at(1, i + 1, "%s%s", is_reference ? "#13#^A" : "#20#", h->label ? h->label : "");
        }
        // The box is placed inside the loop because x is the header's own start only at this
        // point.
        if (is_reference) {
            int32_t bx, by;
            dropdown_place(d, x, m, bx, by);
            menu_box(d, h, bx, by, mode, depth);
        }
        // Must match the printed width and the step in the input code, or the pointer areas drift
        // away from the labels.
        if (!d->vertical) x += menu_label_length(h->label) + 2;
    }
    // Has to follow the loop, which prints the headers again in every mode.
    if (mode == 2) {
        if (d->vertical)
            gui_grid_clear_rect(gui_cell_x, gui_cell_y, m + 2, t + 2);
        else
            menu_bar_hide_row(d);
    }
}

void gui_menu_submenu_draw(GuiMenuBarDesc* d, int32_t x, int32_t y, int32_t index, int32_t mode) {
    // The index counts through the whole header list, nested headers included; one out of range is
    // ignored.
    if (index < 0 || index >= menu_header_count(d)) return;
    menu_box(d, menu_headers(d)[index], x, y, mode, menu_header_count(d));
}

// Changes only the selection and the dirty flag; the screen follows when the menu is next drawn.
void gui_menu_submenu_input(GuiMenuBarDesc* d, int32_t x, int32_t y, int32_t index) {
    if (index < 0 || index >= menu_header_count(d)) return;
    menu_box_input(d, menu_headers(d)[index], x, y, menu_header_count(d));
}

void gui_menu_bar_input(GuiMenuBarDesc* d) {
    GuiMenuHeader** headers = menu_headers(d);
    const int32_t t = menu_top_count(d);
    const int32_t depth = menu_header_count(d);
    const int32_t m = d->vertical ? menu_top_width(d) : 0;
    int32_t x = 0;
    for (int32_t i = 0; i < t; ++i) {
        GuiMenuHeader* h = headers[i];
        const int32_t length = menu_label_length(h->label);
        const bool inside = d->vertical ? gui_mouse_in_rect(0, (i + 1) * 8, m * 8 + 15, (i + 1) * 8 + 7)
                                        : gui_mouse_in_rect(x * 8, 0, (x + length) * 8 + 15, 7);
        // Touching a header drops the highlight in every menu, nested ones included, so the chosen
        // one opens clean.
        if (inside) {
            for (GuiMenuHeader** each = headers; *each; ++each) {
                // A cleared highlight must leave the screen too, even when the same menu stays open.
                if ((*each)->selected != -1) d->dirty = 1;
                (*each)->selected = -1;
            }
            // A fresh click on the open header closes it. With the button merely held the header
            // stays or becomes open, so sliding along the bar switches menus.
            d->open = (gui_mouse_click && h == d->open) ? nullptr : h;
            return;
        }
        // Reached while the pointer has not matched a header so far. A miss in the boxes too
        // changes nothing, so the menu stays open.
        if (h == d->open) {
            int32_t bx, by;
            dropdown_place(d, x, m, bx, by);
            menu_box_input(d, h, bx, by, depth);
        }
        if (!d->vertical) x += length + 2;
    }
}

void gui_menu_bar_msg(uint8_t message, void* descriptor) {
    auto* d = static_cast<GuiMenuBarDesc*>(descriptor);
    switch (message) {
        case GUI_MSG_DRAW: gui_menu_bar_draw(d, 0); break;
        case GUI_MSG_REFRESH: menu_bar_refresh(d); break;
        case GUI_MSG_INPUT:
            // Runs for as long as the button is down, not just at the click, so a drag moves
            // through headers and items.
            if (gui_mouse_left) gui_menu_bar_input(d);
            break;
        case GUI_MSG_HIDE: gui_menu_bar_draw(d, 2); break;
        default: break;
    }
}
