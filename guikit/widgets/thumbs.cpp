// Clickable picture layouts: types 22 (grid of equal cells the page draws, with hover
// highlight and left and right clicks) and 25 (row of four-state buttons cut from one sheet).
// Both draw only while their countdowns run; nothing to do at hide, prepare or release.
#include "core/gui_shared.h"
#include "gfx/target.h"
#include "guikit/core/frame.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"

namespace {

// The grid's highlight state right after a draw, before the full draw has ended.
constexpr int32_t GRID_FULL_DRAW = -11;

// ---- thumbnail grid ----

int32_t grid_cells(const GuiThumbGridDesc& d) {
    // With no columns or rows the count is 0, so the cell loops do not run and grid_cell_pos never
    // divides by zero from them.
    return d.columns > 0 && d.rows > 0 ? d.columns * d.rows : 0;
}

// Cell i relative to the widget.
void grid_cell_pos(const GuiThumbGridDesc& d, int32_t i, int32_t& x, int32_t& y) {
    // Cells are numbered row by row: with 4 columns, cell 6 is in column 2 of row 1.
    x = d.x_offset + (i % d.columns) * d.cell_width;
    y = d.y_offset + (i / d.columns) * d.cell_height;
}

void grid_draw_cell(GuiThumbGridDesc& d, int32_t i, int32_t exists, int32_t state) {
    if (!d.draw) return;
    int32_t x, y;
    grid_cell_pos(d, i, x, y);
    d.draw(i, exists, x + 8 * gui_cell_x, y + 8 * gui_cell_y, state);
}

void thumb_grid_refresh(GuiThumbGridDesc& d) {
    if (d.countdown == 0) return;
    // A full draw paints every cell and asks the page for its state. Otherwise only the cell
    // gaining the highlight and the one losing it are repainted.
    if (d.previous == GRID_FULL_DRAW) {
        for (int32_t i = 0, n = grid_cells(d); i < n; ++i) {
            int32_t x, y;
            grid_cell_pos(d, i, x, y);
            x += 8 * gui_cell_x;
            y += 8 * gui_cell_y;
            const int32_t exists = d.exists ? d.exists(i) : 0;
            const int32_t state = d.hit ? d.hit(i, x, y) : 0;
            if (d.draw) d.draw(i, exists, x, y, state);
        }
        // The marker has to last through the final pass so that each pass paints the whole grid;
        // clearing both fields to -1 then hands over to highlight repaints.
        if (d.countdown == 1) d.hovered = d.previous = -1;
    } else {
        if (d.hovered != -1) grid_draw_cell(d, d.hovered, 1, 1);
        if (d.previous != -1) {
            grid_draw_cell(d, d.previous, 1, 0);
            // The cell that lost the highlight is forgotten only after its last repaint, so every
            // pass of the countdown draws it plain.
            if (d.countdown == 1) d.previous = -1;
        }
    }
    --d.countdown;
}

// Clicks reach the page at once; the highlight follows the pointer only between redraws.
void thumb_grid_input(GuiThumbGridDesc& d) {
    int32_t under = -1;
    for (int32_t i = 0, n = grid_cells(d); i < n; ++i) {
        if (!d.exists || !d.exists(i) || !d.hit) continue;
        int32_t x, y;
        grid_cell_pos(d, i, x, y);
        const int32_t part = d.hit(i, x, y);
        if (part == 0) continue;
        under = i;
        if (d.click) {
            if (gui_mouse_click) d.click(i, part, 0);
            if (gui_mouse_right_click) d.click(i, part, 1);
        }
        break;
    }
    // While a countdown runs, `previous` still names a cell being restored or marks a full draw.
    // Changing it now would cut those passes short.
    if (d.countdown != 0) return;
    if (under == -1) {
        if (d.hovered != -1) {
            d.previous = d.hovered;
            d.hovered = -1;
            d.countdown = gui_redraw_count;
            gui_capture = 0;
        }
        return;
    }
    // Going from cell 2 to cell 5 gives previous 2 and hovered 5, and the next refreshes draw 5
    // highlighted and 2 plain.
    if (d.hovered != under && d.hovered != -1) d.previous = d.hovered;
    d.hovered = under;
    d.countdown = gui_redraw_count;
}

// ---- picture buttons ----

GuiPicButton* buttons_of(GuiPicButtonsDesc& d) {
    return gui_items_of<GuiPicButton>(&d);
}

// The page's index variable takes precedence; `is_selected` is asked only when there is none.
int32_t button_selected(const GuiPicButtonsDesc& d, int32_t i) {
    if (d.selected) return i == *d.selected ? 1 : 0;
    return d.is_selected && d.is_selected(i) != 0 ? 1 : 0;
}

// State is 0 plain, 1 selected, 2 hovered, 3 both. It also picks the sheet row: with a stride of
// 20, state 3 is cut 60 pixels below source_y.
int32_t button_state(const GuiPicButtonsDesc& d, int32_t i) {
    return button_selected(d, i) + (i == d.hovered ? 2 : 0);
}

// Destination of a button relative to the widget, before the row's offset.
void button_dest(const GuiPicButton& b, int32_t& x, int32_t& y) {
    // Only dest_x is tested: at -1 the button lies where it lies in the sheet, and dest_y is
    // ignored.
    if (b.dest_x == -1) {
        x = b.source_x;
        y = b.source_y;
    } else {
        x = b.dest_x;
        y = b.dest_y;
    }
}

// No real state is -1, so the next refresh finds every button changed and starts its countdown.
void pic_buttons_draw(GuiPicButtonsDesc& d) {
    GuiPicButton* buttons = buttons_of(d);
    for (int32_t i = 0; i < d.count; ++i) buttons[i].shown_state = -1;
    d.hovered = -1;
}

void pic_buttons_refresh(GuiPicButtonsDesc& d) {
    GuiPicButton* buttons = buttons_of(d);
    for (int32_t i = 0; i < d.count; ++i) {
        // The state is polled on each refresh, so a selection changed by the page shows up without
        // a draw message.
        const int32_t state = button_state(d, i);
        if (state == buttons[i].shown_state) continue;
        buttons[i].shown_state = state;
        buttons[i].countdown = gui_redraw_count;
    }
    const int32_t ax = d.x_offset + 8 * gui_cell_x, ay = d.y_offset + 8 * gui_cell_y;
    // A sheet that is not a colour picture would be read past its pixels.
    const bool drawable = d.sheet && d.sheet->kind == PICTURE_COLOR && d.sheet->pixels && tgt_pixels;
    for (int32_t i = 0; i < d.count; ++i) {
        GuiPicButton& b = buttons[i];
        if (b.countdown == 0) continue;
        if (drawable) {
            int32_t x, y;
            button_dest(b, x, y);
            tgt_pic(ax + x, ay + y, b.width, b.height, d.sheet, b.source_x,
                    b.source_y + button_state(d, i) * d.state_stride);
        }
        --b.countdown;
    }
}

void pic_buttons_input(GuiPicButtonsDesc& d) {
    GuiPicButton* buttons = buttons_of(d);
    // Hover is worked out afresh on each input, and the first button in the list wins where two
    // overlap. The refresh notices the change through button_state.
    d.hovered = -1;
    for (int32_t i = 0; i < d.count; ++i) {
        int32_t x, y;
        button_dest(buttons[i], x, y);
        x += d.x_offset;
        y += d.y_offset;
        if (gui_mouse_in_rect(x, y, x + buttons[i].width - 1, y + buttons[i].height - 1)) {
            d.hovered = i;
            break;
        }
    }
    if (d.hovered == -1 || !gui_mouse_click) return;
    // The choice goes back the way button_selected reads it: into the index variable if there is
    // one, otherwise through the callback.
    if (d.selected)
        *d.selected = d.hovered;
    else if (d.select)
        d.select(d.hovered);
}

}  // namespace

void gui_thumb_grid_msg(uint8_t message, void* descriptor) {
    auto& d = *static_cast<GuiThumbGridDesc*>(descriptor);
    switch (message) {
        case GUI_MSG_DRAW:
            // Nothing is painted here: the marker and the countdown make the following refreshes
            // do the full draw.
            d.hovered = d.previous = GRID_FULL_DRAW;
            d.countdown = gui_redraw_count;
            break;
        case GUI_MSG_REFRESH: thumb_grid_refresh(d); break;
        case GUI_MSG_INPUT: thumb_grid_input(d); break;
        default: break;
    }
}

void gui_pic_buttons_msg(uint8_t message, void* descriptor) {
    auto& d = *static_cast<GuiPicButtonsDesc*>(descriptor);
    switch (message) {
        case GUI_MSG_DRAW: pic_buttons_draw(d); break;
        case GUI_MSG_REFRESH: pic_buttons_refresh(d); break;
        case GUI_MSG_INPUT: pic_buttons_input(d); break;
        default: break;
    }
}
