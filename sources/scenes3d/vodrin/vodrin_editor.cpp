// The vodrin editor: the page's getters, setters and buttons over vodrin_state and the grid.
#include <mutex>

#include "sources/scenes3d/vodrin/vodrin.h"

namespace {

using Hold = std::unique_lock<std::shared_mutex>;
// The callbacks below work on the one shared state. While the cursor rests on a cell, the grid
// shows the brush there and under_cursor keeps what the cell returns to, so code that moves the
// cursor has to handle both.
VodrinState& st = vodrin_state;

// Also used on under_cursor, which is how the add button makes the brush permanent. The spare
// field is left as it was.
void brush_into(VodrinCell& c) {
    c.size_x = static_cast<float>(st.brush_size_x);
    c.size_y = static_cast<float>(st.brush_size_y);
    c.size_z = static_cast<float>(st.brush_size_z);
    c.colour = st.brush_colour;
    c.object = st.current_object;
    c.shade = st.brush_shade;
    c.id = st.brush_id;
}

// Changes the grid only. Since under_cursor keeps its old value, move_cursor undoes this write
// unless the brush was added first.
void write_brush() {
    if (VodrinCell* c = vodrin_grid.write(st.cursor_index)) brush_into(*c);
}

// The field takes the value even when no block can be made for the cell; then only the preview in
// the grid is missing.
void set_brush(int32_t& field, int32_t v) {
    Hold hold(vodrin_grid_lock);
    field = v;
    write_brush();
}

// The coordinate must be one of the state's three cursor fields, because the index is rebuilt from
// them. Values wrap: 256 becomes 0 and -1 becomes 255.
void move_cursor(int32_t& coordinate, int32_t v) {
    Hold hold(vodrin_grid_lock);
    // The order matters: the old cell is restored while cursor_index still names it, and the new
    // cell is read into under_cursor before the brush overwrites it.
    vodrin_grid.store(st.cursor_index, st.under_cursor);
    coordinate = v & 255;
    st.cursor_index = vodrin_index(st.cursor_x, st.cursor_y, st.cursor_z);
    st.under_cursor = vodrin_grid.at(st.cursor_index);
    write_brush();
}

// The cursor jumps to cell s and the brush takes the cell's values; nothing is written.
void select_cell(int32_t s) {
    const VodrinCell& c = vodrin_grid.at(s);
    st.cursor_x = s & 255;
    st.cursor_y = (s >> 8) & 255;
    st.cursor_z = (s >> 16) & 255;
    st.cursor_index = s;
    // Sizes are cut to whole units for the brush, so 2.7 reads as 2; under_cursor below keeps the
    // exact cell.
    st.brush_size_x = static_cast<int32_t>(c.size_x);
    st.brush_size_y = static_cast<int32_t>(c.size_y);
    st.brush_size_z = static_cast<int32_t>(c.size_z);
    st.brush_colour = c.colour;
    st.brush_shade = c.shade;
    st.brush_id = c.id;
    st.under_cursor = c;
}

// When the object has no cell, the cursor stays and the brush is reloaded from the cell it is on.
void select_first_item() {
    const int32_t s = vodrin_find_item(st.current_object, 0);
    select_cell(s >= 0 ? s : st.cursor_index);
    st.current_item = 0;
}

// Distance in the linear index of one step along x, y and z.
constexpr int32_t axis_unit[3] = {1, 256, 65536};

}  // namespace

int32_t vodrin_cursor_x_get() { return st.cursor_x; }
int32_t vodrin_cursor_y_get() { return st.cursor_y; }
int32_t vodrin_cursor_z_get() { return st.cursor_z; }
void vodrin_cursor_x_set(int32_t v) { move_cursor(st.cursor_x, v); }
void vodrin_cursor_y_set(int32_t v) { move_cursor(st.cursor_y, v); }
void vodrin_cursor_z_set(int32_t v) { move_cursor(st.cursor_z, v); }
int32_t vodrin_brush_size_x_get() { return st.brush_size_x; }
int32_t vodrin_brush_size_y_get() { return st.brush_size_y; }
int32_t vodrin_brush_size_z_get() { return st.brush_size_z; }
void vodrin_brush_size_x_set(int32_t v) { set_brush(st.brush_size_x, v); }
void vodrin_brush_size_y_set(int32_t v) { set_brush(st.brush_size_y, v); }
void vodrin_brush_size_z_set(int32_t v) { set_brush(st.brush_size_z, v); }
int32_t vodrin_brush_colour_get() { return st.brush_colour; }
int32_t vodrin_brush_shade_get() { return st.brush_shade; }
int32_t vodrin_brush_id_get() { return st.brush_id; }
void vodrin_brush_colour_set(int32_t v) { set_brush(st.brush_colour, v); }
void vodrin_brush_shade_set(int32_t v) { set_brush(st.brush_shade, v); }
void vodrin_brush_id_set(int32_t v) { set_brush(st.brush_id, v); }
int32_t vodrin_object_get() { return st.current_object; }
int32_t vodrin_item_get() { return st.current_item; }

void vodrin_object_set(int32_t o) {
    Hold hold(vodrin_grid_lock);
    st.current_object = o;
    select_first_item();
}

// Items count from 0 in linear-index order. A number past the end falls back to item 0: with three
// items, asking for 5 selects the first and stores 0.
void vodrin_item_set(int32_t n) {
    Hold hold(vodrin_grid_lock);
    int32_t s = vodrin_find_item(st.current_object, n);
    if (s < 0) {
        n = 0;
        s = vodrin_find_item(st.current_object, 0);
        if (s < 0) s = st.cursor_index;
    }
    select_cell(s);
    st.current_item = n;
}

// Reading has a side effect: the edited colour is copied into the palette entry. The page's colour
// widgets write only edit_colour, so this is how their change reaches the drawing.
int32_t vodrin_palette_get() {
    const int32_t i = st.palette_index >= 0 && st.palette_index < 32 ? st.palette_index : 0;
    for (int t = 0; t < 3; ++t)
        for (int c = 0; c < 3; ++c) st.palettes[t][i][c] = static_cast<uint8_t>(st.edit_colour[t][2 - c] & 255);
    return st.palette_index;
}

void vodrin_palette_set(int32_t n) {
    // Entry 32 is refused because the drawing overwrites it for each box.
    if (n < 0 || n >= 32) return;
    st.palette_index = n;
    for (int t = 0; t < 3; ++t)
        for (int c = 0; c < 3; ++c) st.edit_colour[t][2 - c] = st.palettes[t][n][c];
}

void vodrin_editor_button(int32_t index) {
    Hold hold(vodrin_grid_lock);
    switch (index) {
        // Adding changes only what the cell returns to; the grid already shows the brush there.
        case 0: brush_into(st.under_cursor); break;
        case 1:
            // The object is cleared before the selection, or the search could return this very
            // cell.
            if (VodrinCell* c = vodrin_grid.write(st.cursor_index)) c->object = 0;
            // The selection's copy replaces under_cursor, so the emptied cell stays empty.
            select_first_item();
            break;
        // The grid keeps showing the brush until the cursor moves away and the cell is restored
        // without an object.
        case 2: st.under_cursor.object = 0; break;
        case 3: vodrin_save_scene(st); break;
        case 4: vodrin_load_scene(st); break;
        case 5:
        case 6:
            vodrin_grid.each([&](int32_t, VodrinCell& c) {
                if (c.object != st.current_object) return;
                if (index == 5)
                    c.colour = st.brush_colour;
                else
                    c.shade = st.brush_shade;
            });
            break;
        default: break;
    }
}

void vodrin_object_button(int32_t index) {
    Hold hold(vodrin_grid_lock);
    const int32_t source = st.object_source, target = st.object_target;
    if (index == 0) {
        const int32_t d = st.copy_distance;
        const int32_t dir = st.copy_direction % 6;
        // Even directions go down, odd ones up, and half the number picks the axis: direction 3
        // (y+) with distance 4 gives 4 * 256 = 1024.
        const int32_t offset = (dir & 1 ? d : -d) * axis_unit[dir / 2];
        vodrin_grid.each([&](int32_t i, VodrinCell& c) {
            if (c.object != source) return;
            VodrinCell copy = c;
            copy.object = target;
            // The mask keeps the target inside the grid. A step past the end of a row carries on
            // into the next: x = 255 moved by 1 lands on x = 0 of row y + 1. With distance 0 the
            // cell itself takes the target number.
            vodrin_grid.store((i + offset) & (VODRIN_CELLS - 1), copy);
        });
    } else if (index == 1 || index == 2) {
        vodrin_grid.each([&](int32_t, VodrinCell& c) {
            if (c.object == source) c.object = index == 1 ? target : 0;
        });
    }
}

void vodrin_move_button(int32_t index) {
    if (index < 0 || index > 5) return;
    Hold hold(vodrin_grid_lock);
    const int32_t s = st.step8 ? 8 : 1;
    const int32_t axis = index / 2;
    const bool up = index & 1;
    // The two axes that stay fixed along a line: y and z for x, x and z for y, x and y for z.
    const int32_t other[2] = {axis == 0 ? 1 : 0, axis == 2 ? 1 : 2};
    for (int32_t p = 0; p < 256; ++p)
        for (int32_t q = 0; q < 256; ++q) {
            int32_t coords[3];
            coords[other[0]] = p;
            coords[other[1]] = q;
            // A line without any block holds no cell of the object.
            bool present = false;
            for (int32_t b = 0; b < 256 && !present; b += VodrinGrid::BLOCK_SIDE) {
                coords[axis] = b;
                present = vodrin_grid.block_present(vodrin_index(coords[0], coords[1], coords[2]));
            }
            if (!present) continue;
            for (int32_t k = 0; k <= 255 - s; ++k) {
                // The walk starts at the side the object moves towards, so a moved cell lands
                // where the walk has already been and is not moved twice. Going up with s = 8, the
                // first pair is 247 to 255 and the last 0 to 8. The s cells nearest that edge stay
                // put, so nothing leaves the grid.
                coords[axis] = up ? 255 - s - k : s + k;
                const int32_t from = vodrin_index(coords[0], coords[1], coords[2]);
                // Tested before write(), which would otherwise make a block just to look at an
                // empty cell.
                if (!vodrin_grid.block_present(from)) continue;
                VodrinCell* c = vodrin_grid.write(from);
                if (!c || c->object != st.object_source) continue;
                // Copied before the object is cleared, or the target would receive an empty cell.
                const VodrinCell moved = *c;
                c->object = 0;
                vodrin_grid.store(from + (up ? s : -s) * axis_unit[axis], moved);
            }
        }
}
