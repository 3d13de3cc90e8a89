// The pipeline editor: see pe_pipeline.h.
#include "gui/panels/pe_pipeline.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iterator>

#include "core/gui_shared.h"
#include "core/log.h"
#include "data/picture.h"
#include "gfx/target.h"
#include "gui/panels/panel_focus.h"
#include "gui/panels/pe_labels.h"
#include "guikit/core/grid.h"
#include "guikit/core/window.h"
#include "posteffects/module.h"

// Lets the operator reorder effects by dragging their boxes, and draws the result. Input on the
// editor frame starts a drag in press, which move then follows: it clamps the wanted place,
// refuses a taken one, writes the box position into pe_edit_block and sorts the run order again.
// Drawing takes the chain from that order and the boxes from the positions, so the sort has to
// follow a position change or the two would disagree. A drag lives in pe_pipeline_drag together
// with gui_capture; the widget table is built on first use.
PePipelineDrag pe_pipeline_drag = {-1, 0, 0};
Picture pe_pipeline_pictures[3];

namespace {
constexpr uint8_t BLACK[3] = {0, 0, 0};
constexpr uint8_t CHAIN[3] = {200, 200, 200};
constexpr uint8_t ON_TINT[3] = {255, 160, 0};
constexpr int32_t DOT_STEP = 2;
constexpr int32_t TOP_ANCHOR_X = 186, TOP_ANCHOR_Y = 23, BOTTOM_ANCHOR_Y = 401;

struct LayerLook {
    uint8_t rgb[3];
    int32_t pattern;
};
constexpr LayerLook LAYER_LOOKS[4] = {{{192, 0, 0}, 3}, {{0, 128, 0}, 4}, {{0, 0, 192}, 5}, {{192, 192, 192}, 9}};

const char* const PICTURE_NAMES[3] = {"velmora\\gui\\wpe_pipe_in.tga", "velmora\\gui\\wpe_pipe_out.tga",
                                      "velmora\\gui\\wpe_pipe_order.tga"};
// Set before loading starts, so a missing file is tried and logged once and not again at each
// frame draw.
bool pictures_tried = false;

GuiMsgFnDesc watch_desc;
GuiCanvasDesc outer_frame;
GuiCanvasDesc editor_frame;
GuiButtonDesc reset_button;
GuiRow table[5];
bool table_ready = false;

// Guards both the entries of the edited order and the drag index, whose idle value is -1.
bool effect_valid(int32_t e) { return e >= 0 && e < PE_EFFECTS; }

// Unchecked access into the edited set: the caller must hold an index that effect_valid accepts.
PipelinePair& pos(int32_t e) { return pe_edit_block.pipeline[e]; }

// Another box where effect i would stand at (x, y): one on the same row anywhere, or one whose
// columns meet i's (edges included) less than ten rows away.
bool place_taken(int32_t i, int32_t x, int32_t y) {
    const int32_t w = pe_pipeline_box(i).width;
    for (int32_t j = 0; j < PE_EFFECTS; ++j) {
        if (j == i) continue;
        const PipelinePair& o = pos(j);
        // Refusing an equal row even for boxes far apart keeps the run order definite, because the
        // order is sorted by y alone.
        if (o.y == y) return true;
        const int32_t wj = pe_pipeline_box(j).width;
        const bool columns_meet = x <= o.x + wj && o.x <= x + w;
        // Overlapping columns need at least one empty row between the boxes: with the other box at
        // y 20, y 29 is refused (distance 9) and y 30 is free.
        if (columns_meet && std::abs(y - o.y) <= PE_PIPE_BOX_H) return true;
    }
    return false;
}

void sort_edit_order() {
    // Stable: effects on equal rows (only from parameter lines) keep their places.
    std::stable_sort(std::begin(pe_edit_block.order), std::end(pe_edit_block.order), [](int32_t a, int32_t b) {
        // An entry outside the effect range sorts as y 0 instead of indexing past the positions,
        // so it gathers near the front.
        const auto y = [](int32_t e) { return effect_valid(e) ? pe_edit_block.pipeline[e].y : 0; };
        return y(a) < y(b);
    });
}

void press(int32_t mx, int32_t my) {
    for (int32_t i = 0; i < PE_EFFECTS; ++i) {
        const PipelinePair& p = pos(i);
        const int32_t w = pe_pipeline_box(i).width;
        if (mx >= p.x && mx < p.x + w && my >= p.y && my < p.y + PE_PIPE_BOX_H) {
            gui_capture = 1;
            // The grab offset keeps the box from jumping to the pointer: pressed at 105 on a box
            // at x 100, it stores 5, which move subtracts from later pointer positions.
            pe_pipeline_drag = {i, mx - p.x, my - p.y};
            return;
        }
    }
}

void move(int32_t mx, int32_t my, GuiCanvasDesc* frame) {
    const int32_t i = pe_pipeline_drag.index;
    const int32_t w = pe_pipeline_box(i).width;
    // Clamping uses the box's own width, so its right edge stays in the area: a box 50 wide
    // dragged to x 390 stops at 310.
    const int32_t x = std::min(std::max(mx - pe_pipeline_drag.grab_x, 0), PE_PIPE_WIDTH - w);
    const int32_t y = std::min(std::max(my - pe_pipeline_drag.grab_y, 0), PE_PIPE_MAX_Y);
    // A refused place leaves the box where it was; the drag goes on until a free place.
    if (place_taken(i, x, y)) return;
    pos(i) = {x, y};
    sort_edit_order();
    // A null frame is accepted; the position and order are then updated without asking for a
    // redraw.
    if (frame) frame->pixel_countdown = gui_redraw_count;
}

// Box centre x and the rows just above and below it, in target pixels.
int32_t centre_x(int32_t ox, int32_t e) { return ox + pos(e).x + pe_pipeline_box(e).width / 2 + PE_PIPE_AREA_X; }
int32_t top_y(int32_t oy, int32_t e) { return oy + pos(e).y + PE_PIPE_AREA_Y - 1; }
int32_t bottom_y(int32_t oy, int32_t e) { return oy + pos(e).y + PE_PIPE_AREA_Y + PE_PIPE_BOX_H; }
// Row 4 is the middle of the nine box rows, 0 to 8.
int32_t middle_y(int32_t oy, int32_t e) { return oy + pos(e).y + PE_PIPE_AREA_Y + 4; }

// Links box m to box r, its successor in the order. Boxes with a gap between their columns are
// joined side to side at mid height, drawn from the left one to the right one; otherwise the line
// goes from the bottom centre of m to the top centre of r. With m at x 10 and 40 wide, r at x 60
// gets the side link (50 < 60), while r at x 50 gets the vertical one.
void chain_link(int32_t ox, int32_t oy, int32_t m, int32_t r) {
    const int32_t wm = pe_pipeline_box(m).width, wr = pe_pipeline_box(r).width;
    const int32_t xm = pos(m).x, xr = pos(r).x;
    if (xm + wm < xr)
        tgt_line_dotted(ox + xm + wm + PE_PIPE_AREA_X, middle_y(oy, m), ox + xr + PE_PIPE_AREA_X, middle_y(oy, r),
                        DOT_STEP, CHAIN);
    else if (xr + wr < xm)
        tgt_line_dotted(ox + xr + wr + PE_PIPE_AREA_X, middle_y(oy, r), ox + xm + PE_PIPE_AREA_X, middle_y(oy, m),
                        DOT_STEP, CHAIN);
    else
        tgt_line_dotted(centre_x(ox, m), bottom_y(oy, m), centre_x(ox, r), top_y(oy, r), DOT_STEP, CHAIN);
}

void draw_decoration(const Picture& p, int32_t x, int32_t y) {
    // A picture that failed to load is left empty, and the frame is then drawn without it.
    if (!p.pixels) return;
    if (p.kind == PICTURE_GREY)
        tgt_pic_grey_key(x, y, -1, -1, &p, 0, 0, 0);
    else
        tgt_pic_key(x, y, -1, -1, &p, 0, 0, 0);
}

void setup_table() {
    // The message mask is one byte with a bit per message number.
    watch_desc = {uint8_t(1 << GUI_MSG_REFRESH), pe_pipeline_watch};
    outer_frame = {0, pe_pipeline_frame_draw, gui_panel_clear_cells, nullptr, 0};
    editor_frame = {0, pe_pipeline_draw, nullptr, pe_pipeline_input, 0};
    reset_button = {"#09#~175~RST~134~", pe_gui_reset, nullptr};
    table[0] = {0, 0, &watch_desc};
    // The outer frame's row stands before the editor's, because its draw blacks out the area in
    // which the diagram lies.
    table[1] = {0, 0, &outer_frame};
    table[2] = {0, 0, &editor_frame};
    table[3] = {41, 52, &reset_button};
    table[4] = GuiRow{};
    table_ready = true;
}
}  // namespace

PePipelineBox pe_pipeline_box(int32_t e) {
    // An invalid effect yields null pictures and width 0. For a valid one the pointers lead into
    // pe_labels, which keeps ownership, and the pictures behind them may still have no pixels.
    if (!effect_valid(e)) return {nullptr, nullptr, 0};
    const PeLabel& l = pe_labels[e];
    return {&l.off, &l.on, l.width};
}

const GuiRow* pe_pipeline_table() {
    if (!table_ready) setup_table();
    return table;
}

GuiCanvasDesc& pe_pipeline_editor_frame() {
    if (!table_ready) setup_table();
    return editor_frame;
}

void pe_pipeline_input(int32_t, int32_t, GuiCanvasDesc* frame) {
    const int32_t mx = gui_mouse_x - PE_PIPE_AREA_X;
    const int32_t my = gui_mouse_y - PE_PIPE_AREA_Y;
    // Both conditions are needed: when the capture has been dropped elsewhere, the branch below
    // also forgets the held effect.
    const bool dragging = gui_capture && effect_valid(pe_pipeline_drag.index);
    if (!dragging) {
        pe_pipeline_drag.index = -1;
        // The bounds are inclusive; 392 is the last pixel row a box can cover, 31 + 353 + 8.
        const bool inside = gui_mouse_x >= PE_PIPE_AREA_X && gui_mouse_x <= PE_PIPE_AREA_X + PE_PIPE_WIDTH &&
                            gui_mouse_y >= PE_PIPE_AREA_Y && gui_mouse_y <= 392;
        if (inside && gui_mouse_click) press(mx, my);
        return;
    }
    // Release ends the drag without writing a position, so the box stays at the last place that
    // move accepted.
    if (!gui_mouse_left) {
        gui_capture = 0;
        pe_pipeline_drag.index = -1;
        return;
    }
    move(mx, my, frame);
}

void pe_pipeline_draw(int32_t ox, int32_t oy, GuiCanvasDesc*) {
    tgt_box(ox + PE_PIPE_AREA_X, oy + TOP_ANCHOR_Y, PE_PIPE_WIDTH, BOTTOM_ANCHOR_Y - TOP_ANCHOR_Y, BLACK);
    const int32_t* order = pe_edit_block.order;
    const int32_t first = order[0], last = order[PE_EFFECTS - 1];
    if (effect_valid(first))
        tgt_line_dotted(ox + TOP_ANCHOR_X, oy + TOP_ANCHOR_Y, centre_x(ox, first), top_y(oy, first), DOT_STEP, CHAIN);
    if (effect_valid(last))
        tgt_line_dotted(centre_x(ox, last), bottom_y(oy, last), ox + TOP_ANCHOR_X, oy + BOTTOM_ANCHOR_Y, DOT_STEP,
                        CHAIN);
    // An invalid entry leaves a gap in the chain on both of its sides rather than being bridged.
    for (int32_t k = 0; k + 1 < PE_EFFECTS; ++k)
        if (effect_valid(order[k]) && effect_valid(order[k + 1])) chain_link(ox, oy, order[k], order[k + 1]);
    // Boxes come after the chain so that they cover the lines running behind them.
    for (int32_t e = 0; e < PE_EFFECTS; ++e) {
        const PePipelineBox box = pe_pipeline_box(e);
        const int32_t x = ox + PE_PIPE_AREA_X + pos(e).x, y = oy + PE_PIPE_AREA_Y + pos(e).y;
        // An effect without an active function in pe_table is shown as off.
        const bool on = pe_table[e].active && pe_table[e].active(pe_edit_block);
        const Picture* pic = on ? box.on : box.off;
        if (!pic || !pic->pixels) continue;
        if (on)
            tgt_pic_grey_tint(x, y, -1, -1, pic, 0, 0, ON_TINT);
        else
            tgt_pic_grey(x, y, -1, -1, pic, 0, 0);
    }
}

void pe_pipeline_frame_draw(int32_t ox, int32_t oy, GuiCanvasDesc*) {
    // Covers a draw that comes before the window build has loaded the pictures.
    if (!pictures_tried) pe_pipeline_pictures_load();
    const LayerLook& look = LAYER_LOOKS[std::clamp(pe_gui_channel, 0, 3)];
    tgt_box(ox + 1, oy + 1, 374, 422, BLACK);
    draw_decoration(pe_pipeline_pictures[0], ox + 166, oy + 2);
    draw_decoration(pe_pipeline_pictures[1], ox + 166, oy + 401);
    draw_decoration(pe_pipeline_pictures[2], ox + 334, oy + 7);
    tgt_pattern_fill(ox + 1, oy + 1, 374, 4, look.pattern);
    tgt_pattern_fill(ox + 1, oy + 419, 319, 4, look.pattern);
    tgt_pattern_fill(ox + 1, oy + 1, 4, 422, look.pattern);
    // This band stops at row 411 and the bottom band at column 320, which leaves the corner notch
    // that the lines below outline.
    tgt_pattern_fill(ox + 371, oy + 1, 4, 410, look.pattern);
    tgt_line(ox + 320, oy + 411, ox + 375, oy + 411, look.rgb);
    tgt_line(ox + 320, oy + 411, ox + 320, oy + 423, look.rgb);
    tgt_line(ox + 321, oy + 423, ox + 375, oy + 423, BLACK);
    tgt_line(ox + 375, oy + 412, ox + 375, oy + 423, BLACK);
}

void pe_pipeline_watch(int32_t) {
    if (pe_pipeline_changed.load(std::memory_order_relaxed) == 0) return;
    // The accessor builds the table if necessary, so a refresh may arrive before the table has
    // been asked for.
    pe_pipeline_editor_frame().pixel_countdown = gui_redraw_count;
    pe_pipeline_changed.store(0, std::memory_order_relaxed);
}

void gui_panel_clear_cells(int32_t cx, int32_t cy, GuiCanvasDesc*) { gui_grid_clear_rect(cx + 1, cy + 1, 45, 52); }

void pe_pipeline_pictures_load() {
    pictures_tried = true;
    for (int32_t k = 0; k < 3; ++k) {
        // Releasing first lets the function be called again without leaking the earlier pictures.
        pic_release(pe_pipeline_pictures[k]);
        pe_pipeline_pictures[k] = Picture{};
        if (load_picture(PICTURE_NAMES[k], pe_pipeline_pictures[k], -1, -1) != 0) {
            // Whatever a failed load left behind is dropped, so draw_decoration sees null pixels
            // and skips it.
            pe_pipeline_pictures[k] = Picture{};
            log_printf("! posteffects pipeline: %s not loaded", PICTURE_NAMES[k]);
        }
    }
}

void pe_pipeline_reset_for_test() {
    pe_pipeline_drag = {-1, 0, 0};
    for (Picture& p : pe_pipeline_pictures) {
        pic_release(p);
        p = Picture{};
    }
    pictures_tried = false;
    // The next table request rebuilds the descriptors in place, so the row addresses stay the
    // same.
    table_ready = false;
}
