// "vodrin": the module procedure (load, defaults, input, parameter lines) and the page.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "core/engine.h"
#include "core/input.h"
#include "core/text.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"
#include "sources/page_builder.h"
#include "sources/param_rows.h"
#include "sources/scenes3d/vodrin/vodrin.h"

// The state that the page's callbacks, MSG_DEFAULTS, keys and parameter lines work on. Rendering
// and mouse input use the state handed over in the call instead, so a function here must be clear
// about which of the two it changes.
VodrinState vodrin_state;

namespace {

// Corners of the right, left and top faces, with y going up as it gets smaller. The right and left
// faces share the edge from (0, 0) to (0, -100), and the top begins at that edge's upper end.
constexpr VodrinPoint face_template[3][4] = {{{0, 0}, {86, -50}, {86, -150}, {0, -100}},
                                             {{0, 0}, {-86, -50}, {-86, -150}, {0, -100}},
                                             {{0, -100}, {86, -150}, {0, -200}, {-86, -150}}};
// One colour per table in red, green, blue order: white for right, olive for left, red for top.
constexpr uint8_t default_colours[3][3] = {{255, 255, 255}, {128, 128, 0}, {255, 0, 0}};

// The key's place in its row of five (QWERT, ASDFG, ZXCVB) sets that row's level.
void key(VodrinState& s, uint8_t code) {
    static constexpr const char* letter_rows[3] = {"QWERT", "ASDFG", "ZXCVB"};
    static constexpr int32_t steps[5] = {0, 64, 128, 192, 255};
    int32_t* levels[3] = {&s.red_level, &s.green_level, &s.blue_level};
    // Code 0 must not reach strchr: it would match the string's terminator at position 5, past the
    // end of steps. As an example, D is third in its row and sets green_level to 128.
    for (int r = 0; r < 3; ++r)
        if (const char* at = code ? std::strchr(letter_rows[r], code) : nullptr) *levels[r] = steps[at - letter_rows[r]];
}

void input(VodrinState* copy, const InputEvent& e, int slot) {
    VodrinState& own = vodrin_state;
    if (e.event_type == INPUT_KEY_DOWN) {
        // Letters pressed with Ctrl leave the levels alone.
        if (!e.ctrl) key(own, e.key);
        return;
    }
    if (e.event_type == INPUT_MIDI_CC) {
        // The slot indexes midi_relative below, and only slots 0 to 3 are used.
        if (slot < 0 || slot >= 4) return;
        int32_t* levels[3] = {&own.red_level, &own.green_level, &own.blue_level};
        // Holding left Ctrl doubles the change per controller step.
        const int32_t scale = e.lctrl ? 16 : 8;
        // Controllers 0, 1 and 2 of the slot drive red, green and blue. The sum is made in
        // unsigned arithmetic, so it wraps where a signed one would overflow.
        for (int c = 0; c < 3; ++c)
            if (e.midi_relative[slot][c].changed)
                *levels[c] = static_cast<int32_t>(static_cast<uint32_t>(*levels[c]) +
                                                  static_cast<uint32_t>(e.midi_relative[slot][c].step * scale));
        return;
    }
    if (e.event_type == INPUT_MOUSE && e.button0 && copy) {
        // The centre of the screen means 0, and one pixel counts for four: a click 100 pixels
        // right of the centre sets view_x to 400.
        copy->view_x = (e.pointer_x - screen_width / 2) * 4;
        copy->view_y = (e.pointer_y - screen_height / 2) * 4;
    }
}

// Ties a parameter name to its field, so that reading and saving share one table.
struct LevelKey {
    const char* name;
    int32_t VodrinState::*field;
};
// The first three names are the ones save_lines writes, so they must stay in front; the short ones
// are accepted on reading only.
const LevelKey level_keys[] = {{"red_level", &VodrinState::red_level},     {"green_level", &VodrinState::green_level},
                               {"blue_level", &VodrinState::blue_level},   {"red", &VodrinState::red_level},
                               {"green", &VodrinState::green_level},       {"blue", &VodrinState::blue_level}};

void parse_line(VodrinState& s, const char* line) {
    if (!line) return;
    const std::string k = csv_first_field(line);
    for (const LevelKey& l : level_keys)
        if (k == l.name) {
            // Values are clamped, so a line with 300 gives 255. Names not in the table leave the
            // state unchanged.
            s.*l.field = atoi_clamped(csv_second_field(line), 0, 255);
            return;
        }
}

void save_lines(const VodrinState& s, const ModuleCall& call) {
    if (!call.save_line) return;
    for (int i = 0; i < 3; ++i) {
        char line[48];
        std::snprintf(line, sizeof line, "%s,%d", level_keys[i].name, s.*level_keys[i].field);
        call.save_line(call.save_context, line);
    }
}

// ---- the page ----
GuiWindow vodrin_page;
PageBuilder vodrin_builder;

// The order matches the cases 0 to 6 of vodrin_editor_button; moving an entry changes what its
// button does.
const GuiPlacedItem editor_buttons[] = {
    {0, 0, "~175~add~134~", "^HELP^"},  {6, 0, "~175~del~134~", "^HELP^"},        {12, 0, "~175~edit~134~", "^HELP^"},
    {19, 0, "~175~save~134~", "^HELP^"}, {27, 0, "~175~l~134~", "^HELP^"},        {8, 4, "~175~set col~134~", "^HELP^"},
    {10, 5, "~175~all~134~", "^HELP^"}};
// In the order vodrin_object_button expects: 0 copies, 1 merges, 2 deletes.
const GuiPlacedItem object_buttons[] = {
    {0, 0, "~175~copy~134~", "^HELP^"}, {7, 0, "~175~merge~134~", "^HELP^"}, {0, 2, "~175~obj-del~134~", "^HELP^"}};
// Pairs of minus and plus per axis: vodrin_move_button takes index / 2 as the axis and an odd
// index as plus.
const GuiPlacedItem move_buttons[] = {{0, 0, "~175~x-~134~", "^HELP^"}, {6, 0, "~175~x+~134~", "^HELP^"},
                                      {0, 2, "~175~y-~134~", "^HELP^"}, {6, 2, "~175~y+~134~", "^HELP^"},
                                      {0, 4, "~175~z-~134~", "^HELP^"}, {6, 4, "~175~z+~134~", "^HELP^"}};
// Same pairing as the move buttons; vodrin_object_button decodes copy_direction by it.
const GuiTextItem directions[] = {{"x-", ""}, {"x+", ""}, {"y-", ""}, {"y+", ""}, {"z-", ""}, {"z+", ""}};

void build_page(ModuleCall& call) {
    VodrinState& s = vodrin_state;
    // Values that must also change the grid or the palette go through getters and setters, while
    // the others are bound straight to their field. The colour rows pass elements 2, 1, 0 because
    // edit_colour is stored blue first. Colour numbers stop at 31 to keep scratch entry 32 out of
    // reach.
    const PageWidget rows[] = {
        PageGetFader{1, 0, 1, "x", vodrin_cursor_x_get, vodrin_cursor_x_set, 0, 255, ""},
        PageGetFader{3, 0, 1, "y", vodrin_cursor_y_get, vodrin_cursor_y_set, 0, 255, ""},
        PageGetFader{5, 0, 1, "z", vodrin_cursor_z_get, vodrin_cursor_z_set, 0, 255, ""},
        PageGetFader{7, 0, 1, "x", vodrin_brush_size_x_get, vodrin_brush_size_x_set, 1, 255, ""},
        PageGetFader{9, 0, 1, "y", vodrin_brush_size_y_get, vodrin_brush_size_y_set, 1, 255, ""},
        PageGetFader{11, 0, 1, "z", vodrin_brush_size_z_get, vodrin_brush_size_z_set, 1, 255, ""},
        PageGetValue{13, 5, "#02#~169~col", vodrin_brush_colour_get, vodrin_brush_colour_set, 0, 31, "^HELP^"},
        PageGetValue{13, 6, "#02#~169~shade", vodrin_brush_shade_get, vodrin_brush_shade_set, 0, 31, "^HELP^"},
        PageGetValue{13, 8, "#02#~169~id", vodrin_brush_id_get, vodrin_brush_id_set, 0, 255, "^HELP^"},
        PageButtonRow{13, 1, vodrin_editor_button, editor_buttons},
        PageGetValue{1, 10, "#02#~169~color", vodrin_palette_get, vodrin_palette_set, 0, 31, "^HELP^"},
        PageGetValue{13, 3, "#02#~169~obj", vodrin_object_get, vodrin_object_set, 1, 33, "^HELP^"},
        PageGetValue{21, 3, "#02#~169~item", vodrin_item_get, vodrin_item_set, 0, 9999, "^HELP^"},
        PageValue{30, 7, "#02#~169~os", &s.object_source, 1, 33, "^HELP^"},
        PageValue{38, 7, "#02#~169~oe", &s.object_target, 1, 33, "^HELP^"},
        PageButtonRow{30, 9, vodrin_object_button, object_buttons},
        PageSpinnerItems{38, 3, &s.copy_direction, directions},
        PageValue{35, 5, "-size", &s.copy_distance, 0, 128, "^DESC^"},
        PageButtonRow{34, 14, vodrin_move_button, move_buttons},
        PageToggleTexts{42, 12, &s.step8, "8x", "~8~X", ""},
        PageFloat{37, 20, "scale", &s.scale, 0.1f, 320.0f, 0.1f, "^DEC^"},
        PageColour{1, 12, &s.edit_colour[0][2], &s.edit_colour[0][1], &s.edit_colour[0][0], "^HELP^"},
        PageColour{7, 12, &s.edit_colour[1][2], &s.edit_colour[1][1], &s.edit_colour[1][0], "^HELP^"},
        PageColour{13, 12, &s.edit_colour[2][2], &s.edit_colour[2][1], &s.edit_colour[2][0], "^HELP^"},
    };
    vodrin_builder.build(vodrin_page, "BLACK", rows, false);
    call.gui_page = &vodrin_page;
}

const SourceStateTail<VodrinState> tail{&vodrin_state, save_lines, parse_line, build_page};
}  // namespace

void vodrin_defaults() {
    // The function takes the lock itself, so it must not be called by code that already holds it.
    std::unique_lock<std::shared_mutex> hold(vodrin_grid_lock);
    VodrinState& s = vodrin_state;
    s = VodrinState{};
    s.scale = 8.0f;
    std::memcpy(s.face_template, face_template, sizeof face_template);
    s.cursor_x = s.cursor_y = s.cursor_z = 128;
    s.cursor_index = vodrin_index(128, 128, 128);
    // Read before the brush is written below, so the cell's own content comes back when the cursor
    // moves on.
    s.under_cursor = vodrin_grid.at(s.cursor_index);
    s.brush_size_x = s.brush_size_y = s.brush_size_z = 1;
    // The reset left current_object at 0 and it becomes 1 only at the end, so this cell holds a
    // size but no object until a later setter writes the brush.
    if (VodrinCell* c = vodrin_grid.write(s.cursor_index)) {
        c->size_x = c->size_y = c->size_z = 1.0f;
        c->colour = s.brush_colour;
        c->object = s.current_object;
        c->shade = s.brush_shade;
        c->id = s.brush_id;
    }
    for (int t = 0; t < 3; ++t) {
        for (int i = 0; i < 32; ++i) std::memcpy(s.palettes[t][i], default_colours[t], 3);
        // The reset set palette_index to 0, so the edited colour must equal entry 0; otherwise the
        // next vodrin_palette_get would overwrite that entry with black.
        for (int c = 0; c < 3; ++c) s.edit_colour[t][2 - c] = s.palettes[t][0][c];
    }
    s.object_target = s.object_source = s.current_object = 1;
}

int vodrin_source(int message, ModuleCall* call) {
    if (!call) return 0;
    VodrinState* state = static_cast<VodrinState*>(call->state);
    // Only the low byte selects the message.
    switch (message & 0xff) {
        case MSG_LOAD: {
            // vodrin_scene_create relies on its caller for the lock, unlike vodrin_defaults and
            // vodrin_draw_scene, which lock for themselves.
            std::unique_lock<std::shared_mutex> hold(vodrin_grid_lock);
            vodrin_scene_create();
            break;
        }
        case MSG_DEFAULTS: vodrin_defaults(); break;
        case MSG_INPUT:
            if (call->input) input(state, *call->input, call->slot);
            break;
        case MSG_RENDER:
            // Without a state or a frame to draw into, the render is skipped.
            if (state && call->frame && *call->frame) vodrin_draw_scene(*state, *call->frame);
            break;
        default: break;
    }
    // Runs after the switch for every message, including those with no case above, and supplies
    // the return value.
    return source_state_tail(message, *call, tail);
}
