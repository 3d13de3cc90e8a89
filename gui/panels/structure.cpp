// The structure view.
#include "gui/panels/structure.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "core/engine.h"
#include "core/input.h"
#include "core/mixer_state.h"
#include "core/registry.h"
#include "core/slots.h"
#include "gfx/fonts/fonts.h"
#include "gfx/picture.h"
#include "gfx/target.h"
#include "guikit/core/frame.h"
#include "guikit/core/grid.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"
#include "posteffects/module.h"

// Draws the mixer's routing as boxes joined by lines. The two toggles write straight into
// engine_options; gui_structure_update reads those options through structure_layout_index, picks
// one of the four layout tables and hands it to gui_structure_draw. That walks the table column by
// column from the left, placing a box by the positions its inputs got earlier in the same walk and
// storing its own position for the columns further right. Labels share one scratch picture, which
// gui_structure_build has to allocate before text can appear.
GuiWindow gui_structure_window;
Picture structure_label_picture;

namespace {
// A column is 52 pixels of box and 16 of gap, a row 32 and 16. The one-input line in
// gui_structure_draw has that 16-pixel gap written into it.
constexpr int32_t BOX_W = 52, BOX_H = 32, COLUMN_STEP = 68, ROW_STEP = 48;
constexpr int32_t ONE_INPUT = -2;

#define RED 255, 0, 0, 0
#define GREEN 0, 255, 0, 0
#define BLUE 0, 0, 255, 0
#define WHITE 255, 255, 255, 0
#define ORANGE 255, 128, 0, 0
#define GREY 176, 176, 176, 0
// Column 0 stacks its boxes in list order, so source 3 comes out on top and source 0 at the
// bottom.
#define SOURCES {3, 0, WHITE, -2, -2, 0, 0, 0}, {2, 0, BLUE, -2, -2, 0, 0, 0}, {1, 0, GREEN, -2, -2, 0, 0, 0}, \
                {0, 0, RED, -2, -2, 0, 0, 0}
#define PFX(id, col, colour, src) {id, col, colour, src, -2, 0, 0, 0}
#define NODE(id, col, colour, a, b) {id, col, colour, a, b, 0, 0, 0}
#define END {-1, 0, 0, 0, 0, 0, -2, -2, 0, 0, 0}
}  // namespace

// An input must stand in a lower column than the box it feeds, or the draw uses a position left
// from an earlier pass. A one-input box must stand exactly one column after its input, because its
// line spans a single gap. The tables are not const, since the draw stores x and y in them.
StructureNode structure_layouts[4][STRUCTURE_LAYOUT_NODES] = {
    {SOURCES, PFX(7, 1, WHITE, 3), PFX(6, 1, BLUE, 2), PFX(5, 1, GREEN, 1), PFX(4, 1, RED, 0),
     NODE(8, 2, ORANGE, 5, 4), NODE(9, 3, GREY, 6, 8), NODE(10, 4, WHITE, 7, 9), NODE(11, 5, WHITE, 10, -2),
     NODE(12, 6, WHITE, 11, -2), END},
    {SOURCES, PFX(7, 1, WHITE, 3), PFX(6, 1, BLUE, 2), PFX(5, 1, GREEN, 1), PFX(4, 1, RED, 0),
     NODE(8, 2, ORANGE, 5, 4), NODE(9, 3, GREY, 6, 8), NODE(11, 4, WHITE, 9, -2), NODE(10, 5, WHITE, 7, 11),
     NODE(12, 6, WHITE, 10, -2), END},
    {SOURCES, PFX(6, 1, BLUE, 2), PFX(5, 1, GREEN, 1), PFX(4, 1, RED, 0), NODE(8, 2, ORANGE, 5, 4),
     NODE(9, 3, GREY, 6, 8), NODE(11, 4, WHITE, 9, -2), PFX(7, 5, WHITE, 11), NODE(10, 6, WHITE, 3, 7),
     NODE(12, 7, WHITE, 10, -2), END},
    {SOURCES, PFX(6, 1, BLUE, 2), PFX(5, 1, GREEN, 1), PFX(4, 1, RED, 0), NODE(8, 2, ORANGE, 5, 4),
     NODE(9, 3, GREY, 6, 8), NODE(10, 4, WHITE, 3, 9), NODE(11, 5, WHITE, 10, -2), PFX(7, 6, WHITE, 11),
     NODE(12, 7, WHITE, 7, -2), END},
};

#undef RED
#undef GREEN
#undef BLUE
#undef WHITE
#undef ORANGE
#undef GREY
#undef SOURCES
#undef PFX
#undef NODE
#undef END

namespace {
GuiCanvasDesc frame_desc{};
GuiToggleDesc with_fx_toggle{}, last_toggle{};

// Stops only at the end entry with id -1. An id the layout does not hold, -2 included, gives null.
const StructureNode* find(const StructureNode* layout, int32_t id) {
    const StructureNode* found = nullptr;
    for (const StructureNode* n = layout; n->id != -1; ++n)
        if (n->id == id) found = n;
    return found;
}

// A text through the label picture: a shadow one pixel right and down, then the pen.
void label(int32_t x, int32_t y, const std::string& text, const uint8_t* pen, const uint8_t* shadow) {
    Picture& p = structure_label_picture;
    if (!p.pixels) return;
    // The picture still holds the previous label's text and has to be wiped first.
    std::fill(p.pixels, p.pixels + size_t(p.width) * p.height, 0);
    // Passing the text through "%s" keeps a percent sign in a module or effect name from being
    // read as a format.
    font_print_pic(p, 255, 3, 1, 0, "%s", text.c_str());
    tgt_pic_indexed(x + 1, y + 1, p.width, p.height, &p, 0, 0, 0, 255, shadow);
    tgt_pic_indexed(x, y, p.width, p.height, &p, 0, 0, 0, 255, pen);
}

// A source row lights the source and its effect set: row 2 gives boxes 2 and 6. Rows 5 to 7 light
// their mix and the final stage: row 6 gives boxes 9 and 11. Row 4 lights nothing.
bool highlighted(int32_t id) {
    const int32_t row = selected_row;
    if (row >= 0 && row <= 3) return id == row || id == row + 4;
    if (row >= 5 && row <= 7) return id == row + 3 || id == 11;
    return false;
}

std::string title_of(int32_t id) {
    char text[64];
    // Titles count from 1 while ids and set numbers count from 0: id 5 reads "PFX 2" with the
    // active count of set 1, id 9 reads "Mix 2".
    if (id <= 3) std::snprintf(text, sizeof text, "Source %d", id + 1);
    else if (id <= 7) std::snprintf(text, sizeof text, "PFX %d | %d", id - 3, posteffects_count_active(id - 4));
    else if (id <= 10) std::snprintf(text, sizeof text, "Mix %d", id - 7);
    else if (id == 11) return "Final Color\nCorrection\n+ Blur\n+Time Dst";
    else return "Output";
    return text;
}

}  // namespace

std::string gui_structure_content(int32_t id) {
    if (id <= 3) {
        // Loaded once, so the range checks and the lookups below see the same row even if the slot
        // changes meanwhile.
        const int32_t row = source_slots[id].module.load();
        if (row < 0 || row >= int32_t(module_registry.size()) || !module_registry[row].short_name) return "\n<none>";
        std::string name = module_registry[row].short_name;
        // The cast matters: toupper is undefined for a negative char, which a byte above 127 can
        // be.
        for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
        return "\n" + name;
    }
    if (id <= 7) {
        std::string text;
        posteffects_active_labels(id - 4, text);
        return text;
    }
    if (id <= 10) {
        const char* names[3] = {mixer_state.fader, mixer_state.fader2, mixer_state.fader3};
        return std::string("\n") + names[id - 8];
    }
    return "";
}

int32_t structure_layout_index() {
    const bool fx = engine_options.master_with_fx_on, last = engine_options.master_last_on;
    // The case of both options on has to be tested first, or the single tests below would catch
    // it.
    if (fx && last) return 1;
    if (last) return 2;
    if (fx) return 0;
    return 3;
}

void gui_structure_draw(int32_t x0, int32_t y0, StructureNode* layout) {
    static const uint8_t SHADOW_GREY[3] = {128, 128, 128}, SHADOW_BLACK[3] = {0, 0, 0};
    for (int32_t c = 0; c < 8; ++c) {
        const int32_t x = x0 + COLUMN_STEP * c;
        int32_t y = y0;
        for (StructureNode* n = layout; n->id != -1; ++n) {
            if (n->column != c) continue;
            if (c > 0) {
                const StructureNode* a = find(layout, n->input_a);
                if (!a) continue;  // a layout always names boxes it holds
                // With one input the box takes over its height, so the joining line is level.
                if (n->input_b == ONE_INPUT) {
                    y = a->y;
                    const uint8_t pen[3] = {a->r, a->g, a->b};
                    tgt_line(x - 16, y + 16, x, y + 16, pen);
                } else {
                    const StructureNode* b = find(layout, n->input_b);
                    if (!b) continue;
                    // With two inputs the box sits halfway between them. In layout 0 with y0 = 0,
                    // boxes 5 and 4 are at 96 and 144, so box 8 lands at 120; with box 6 at 48,
                    // box 9 lands at 84.
                    y = (a->y + b->y) / 2;
                    const uint8_t pen_a[3] = {a->r, a->g, a->b}, pen_b[3] = {b->r, b->g, b->b};
                    tgt_line(a->x + BOX_W, a->y + 16, x, y + 8, pen_a);
                    tgt_line(b->x + BOX_W, b->y + 16, x, y + 24, pen_b);
                }
            }
            const uint8_t pen[3] = {n->r, n->g, n->b};
            const uint8_t* shadow = n->id == 9 ? SHADOW_BLACK : SHADOW_GREY;
            if (n->id == 12) {
                tgt_line(x, y + 16, x + BOX_W, y, pen);
                tgt_line(x + BOX_W, y, x + BOX_W, y + BOX_H, pen);
                tgt_line(x + BOX_W, y + BOX_H, x, y + 17, pen);
                label(x + 16, y + 13, title_of(n->id), pen, shadow);
            } else {
                tgt_rect(x, y, BOX_W, BOX_H, pen);
                if (n->id != 11) tgt_line(x + 2, y + 10, x + 49, y + 10, pen);
                label(x, y + 2, title_of(n->id), pen, shadow);
                // Three nested frames lie just outside the 52 x 32 box: 58 x 38, 56 x 36 and 54 x
                // 34.
                if (highlighted(n->id))
                    for (int32_t k = 0; k < 3; ++k) tgt_rect(x - 3 + k, y - 3 + k, 58 - 2 * k, 38 - 2 * k, pen);
            }
            const std::string content = gui_structure_content(n->id);
            if (!content.empty()) label(x, y + 12, content, pen, shadow);
            // Boxes in later columns read this position through find, so it must be stored before
            // the walk moves on.
            n->x = x;
            n->y = y;
            y += ROW_STEP;
        }
    }
}

void gui_structure_update() {
    gui_structure_draw(gui_structure_window.x * 8 + 48, gui_structure_window.y * 8 + 160,
                       structure_layouts[structure_layout_index()]);
}

void gui_structure_frame_draw(int32_t x, int32_t y, GuiCanvasDesc*) {
    gui_grid_clear_rect(x, y, 80, 60);
    gui_grid_fill_rect(x + 5, y + 15, 70, 30, ' ', 0x20);
    // Thirty line characters, the 11 of the title with its spaces and 29 more make 70, the width
    // of the rectangle filled above.
    std::string banner = "#20#";
    for (int i = 0; i < 30; ++i) banner += "~196~";
    banner += "#21# STRUCTURE #20#";
    for (int i = 0; i < 29; ++i) banner += "~196~";
    gui_print_label(5, 17, banner.c_str());
}

void gui_structure_build() {
    pic_alloc8(structure_label_picture, BOX_W, BOX_H);
    gui_structure_update_fn = gui_structure_update;  // the frame draws it while the page is open
    frame_desc = GuiCanvasDesc{};
    frame_desc.cell_draw = gui_structure_frame_draw;
    with_fx_toggle = GuiToggleDesc{&engine_options.master_with_fx_on, -1, "#23#master with fx~166~#15#~160~~161~",
                                   "^HELP^", "#23#master with fx~166~#11#~162~~163~", "^HELP^"};
    last_toggle = GuiToggleDesc{&engine_options.master_last_on, -1, "#23#master last~166~#15#~160~~161~", "^HELP^",
                                "#23#master last~166~#11#~162~~163~", "^HELP^"};
    gui_window_init(&gui_structure_window, "STRUCTURE", gui_preview_column != 0 ? 20 : 0, 0, 80, 60);
    gui_window_register(&gui_structure_window);
    const GuiRow rows[] = {
        {0, 0, &frame_desc},
        {55, 39, &with_fx_toggle},
        {58, 41, &last_toggle},
    };
    gui_window_add_rows(&gui_structure_window, rows);
}
