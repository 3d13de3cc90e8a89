// "gridconnect": the module procedure, its parameter lines and page, and the render.
#include "sources/scenes3d/gridconnect.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "core/engine.h"
#include "core/log.h"
#include "core/text.h"
#include "core/timing.h"
#include "gfx/frame_ops.h"
#include "gfx/model3d/render3d.h"
#include "gfx/raster/raster.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"
#include "sources/panel_frame.h"
#include "sources/param_rows.h"

// Draws one grid model at six successive placements and joins matching points of those placements
// with faint lines. The message procedure loads the models and sets defaults on the global state,
// sends render messages to the render, then hands every message to a shared tail that carries the
// save, parse and page functions. A render reads the state its call brings, projects the grid once
// per placement, stores the screen points, and only then draws lines between them. Loading must
// come first: with no model in a slot the frame gets its background and nothing else.
GridconnectState gridconnect_state;
Model3D grid_model[GRID_CONTEXTS];
GridPoint grid_points[GRID_CONTEXTS][GRID_PLACEMENTS][GRID_MAX_POINTS];
int32_t grid_point_count[GRID_CONTEXTS][GRID_PLACEMENTS];
int32_t grid_lines_drawn[GRID_CONTEXTS];

namespace {

constexpr const char* grid_file = "gridconnect\\grid.3d";
// Cleared on load and unload, because a newly loaded model brings vertices whose screen positions
// have not been set.
bool primed[GRID_CONTEXTS];  // the context's screen points were set to the screen centre

// One saved parameter: exactly one of the two member pointers is set, and index counts only for
// the array form. The same table drives saving and parsing, so an entry added here is both written
// and read back.
struct Key {
    const char* name;
    int32_t GridconnectState::*scalar;
    int32_t (GridconnectState::*array)[4];
    int index;
    int32_t low, high;
};
// In saved order.
const Key keys[] = {
    {"type", &GridconnectState::type, nullptr, 0, 0, 1},
    {"col_bg_r", nullptr, &GridconnectState::bg_colour, 2, 0, 255},
    {"col_bg_g", nullptr, &GridconnectState::bg_colour, 1, 0, 255},
    {"col_bg_b", nullptr, &GridconnectState::bg_colour, 0, 0, 255},
    {"col_pen_r", nullptr, &GridconnectState::pen_colour, 2, 0, 255},
    {"col_pen_g", nullptr, &GridconnectState::pen_colour, 1, 0, 255},
    {"col_pen_b", nullptr, &GridconnectState::pen_colour, 0, 0, 255},
    {"distance", &GridconnectState::distance, nullptr, 0, -1000, 1000},
};

// The state is const when it is saved.
template <typename S>
auto& field(S& s, const Key& k) { return k.scalar ? s.*k.scalar : (s.*k.array)[k.index]; }

// Lines with a key that is not in the table are ignored, and a null line is accepted.
void parse_line(GridconnectState& s, const char* line) {
    if (!line) return;
    const std::string key = csv_first_field(line);
    for (const Key& k : keys)
        if (key == k.name) {
            field(s, k) = atoi_clamped(csv_second_field(line), k.low, k.high);
            return;
        }
}

void save_lines(const GridconnectState& s, const ModuleCall& call) {
    if (!call.save_line) return;
    for (const Key& k : keys) {
        // The longest line is a nine-letter key, a comma and an eleven-character number, well
        // within the buffer. A longer key has to keep to this size, or snprintf cuts the line.
        char line[64];
        std::snprintf(line, sizeof line, "%s,%d", k.name, field(s, k));
        call.save_line(call.save_context, line);
    }
}

GuiWindow gridconnect_page;
GuiCanvasDesc page_frame = panel_frame_descriptor();
// Colours are stored blue first, so red is element 2. The descriptor points into the array it is
// given, which must therefore outlive the page; both callers pass the global state.
GuiColourDesc colour_desc(int32_t (&colour)[4]) {
    GuiColourDesc d{};
    d.red = &colour[2];
    d.green = &colour[1];
    d.blue = &colour[0];
    d.shown = -1;
    d.help = "^HELP^";
    return d;
}
GuiColourDesc bg_desc = colour_desc(gridconnect_state.bg_colour);
GuiColourDesc pen_desc = colour_desc(gridconnect_state.pen_colour);
// The range repeats that of the distance key in the table above; change both together, or the page
// and the saved lines accept different values.
GuiFaderDesc distance_desc = [] {
    GuiFaderDesc d{};
    d.label = "dist";
    d.width = 4;  // the descriptor word 2052: width 4, height 8 cells
    d.height = 8;
    d.min = -1000;
    d.max = 1000;
    d.value = &gridconnect_state.distance;
    d.shown = -1;
    d.help = "";
    return d;
}();
GuiIntDesc type_desc = [] {
    GuiIntDesc d{};
    d.label = "#0e#~169~~170~TYPE";
    d.min = 0;
    d.max = 1;
    d.value = &gridconnect_state.type;
    d.shown = -1;
    d.help = "^HELP^";
    return d;
}();

void build_page(ModuleCall& call) {
    gui_window_init(&gridconnect_page, "BLACK", 0, 0, 0, 0);
    const GuiRow rows[] = {
        {0, 0, &page_frame},     {1, 0, &bg_desc},    {7, 0, &pen_desc},
        {1, 12, &distance_desc}, {1, 10, &type_desc},
    };
    gui_window_add_rows(&gridconnect_page, rows);
    call.gui_page = &gridconnect_page;
    gui_window_prepare(&gridconnect_page);
}

// Swings between minus and plus pi as a sine of time, so the turning slows, stops and reverses
// instead of running round. With a period of 50000, t = 12500 is a quarter of the cycle and gives
// about 3.14, while t = 25000 gives 0.
float turn(int32_t t, int32_t period) {
    const float m = static_cast<float>(t % period);
    return static_cast<float>(std::sin(m * 6.283185306 / period) * 3.141592653);
}

uint8_t low(int32_t v) { return static_cast<uint8_t>(v & 255); }

// The count rises on every call, even when the line lies wholly outside the frame. Coordinates are
// truncated towards zero.
void line(uint32_t* frame, float x0, float y0, float x1, float y1, const uint8_t* pen, int32_t& drawn) {
    ++drawn;
    draw_line_alpha(frame, static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1),
                    static_cast<int32_t>(y1), pen, 64, 0);
}

const SourceStateTail<GridconnectState> tail{&gridconnect_state, save_lines, parse_line, build_page};
}  // namespace

void gridconnect_unload() {
    for (Model3D& m : grid_model) model3d_free(m);
    for (bool& p : primed) p = false;
}

void gridconnect_load() {
    for (Model3D& m : grid_model) model3d_load(grid_file, m);
    for (bool& p : primed) p = false;
    const Model3D& first = grid_model[0];
    if (first.object_count < 1) return;
    const Object3D& o = first.objects[0];
    int32_t ordinary = 0;
    // Normals share the vertex array with real points, so they are left out of the count, just as
    // the render skips them.
    for (int32_t i = 0; i < o.vertex_count; ++i) ordinary += o.vertices[i].is_normal ? 0 : 1;
    if (ordinary > GRID_MAX_POINTS)
        log_printf("gridconnect: %s has %d points, the first %d are joined", grid_file, ordinary, GRID_MAX_POINTS);
}

void gridconnect_wire_face(uint32_t* frame, int, Face3D* face) {
    constexpr uint8_t white[3] = {255, 255, 255};
    face_draw_wire_alpha(frame, face, white, 255);
}

void gridconnect_render(ModuleCall* call) {
    if (!call || !call->state || !call->frame || !*call->frame) return;
    const GridconnectState& state = *static_cast<GridconnectState*>(call->state);
    uint32_t* frame = *call->frame;
    // The mask keeps the index within 0 to 3, which matches GRID_CONTEXTS; the two must change
    // together.
    const int s = call->slot & 3;
    const int32_t t = time_now.load();

    const uint8_t background[3] = {low(state.bg_colour[2]), low(state.bg_colour[1]), low(state.bg_colour[0])};
    gfx_frame_fill(frame, background);
    int32_t& drawn = grid_lines_drawn[s];
    // Reset before the model check, so that a render without a model reports 0 lines rather than
    // the previous count.
    drawn = 0;
    Model3D& model = grid_model[s];
    if (model.object_count < 1 || !model.objects) return;
    Object3D& o = model.objects[0];

    soft3d_set_near_clip(s, 10);
    soft3d_set_far_clip(s, 2000);
    object3d_set_filler(s, gridconnect_wire_face);

    if (!primed[s]) {
        // A vertex not yet projected anywhere stands at the screen centre.
        for (int32_t i = 0; i < o.vertex_count; ++i) {
            o.vertices[i].sx = screen_width / 2;
            o.vertices[i].sy = screen_height / 2;
        }
        primed[s] = true;
    }

    Matrix4 camera;
    matrix_identity(camera);
    matrix_translate(camera, 0, 100, static_cast<float>(state.distance));
    // Rebuilt from identity on each render, since the placements below leave the matrix at the
    // sixth face.
    matrix_identity(o.matrix);
    matrix_translate(o.matrix, 0, 100, 0);
    matrix_rotate_x(o.matrix, turn(t, 50000));
    matrix_rotate_y(o.matrix, turn(t, 40000));
    matrix_rotate_z(o.matrix, turn(t, 30000));

    constexpr float quarter = 1.5707964f;
    for (int k = 0; k < GRID_PLACEMENTS; ++k) {
        // The steps accumulate: each case moves on from the matrix the previous face left, and
        // face 0 uses it unchanged. Reordering or dropping a case shifts all the faces after it.
        switch (k) {
            case 1: matrix_translate(o.matrix, 0, -200, 0); break;
            case 2:
                matrix_translate(o.matrix, 0, 100, -100);
                matrix_rotate_x(o.matrix, quarter);
                break;
            case 3: matrix_translate(o.matrix, 0, 200, 0); break;
            case 4:
                matrix_translate(o.matrix, 100, -100, 0);
                matrix_rotate_z(o.matrix, quarter);
                break;
            case 5: matrix_translate(o.matrix, 0, 200, 0); break;
            default: break;
        }
        object3d_cull_clip(s, o, camera);
        object3d_transform_visible(o, camera);
        object3d_project_visible(o);
        // The points must be copied out before the next placement, which projects the same
        // vertices again and overwrites sx and sy. Index j then names the same grid vertex on
        // every face.
        int32_t n = 0;
        for (int32_t i = 0; i < o.vertex_count && n < GRID_MAX_POINTS; ++i) {
            const Vertex3D& v = o.vertices[i];
            if (v.is_normal) continue;
            grid_points[s][k][n++] = {static_cast<float>(v.sx), static_cast<float>(v.sy)};
        }
        grid_point_count[s][k] = n;
    }

    const uint8_t pen[3] = {low(state.pen_colour[2]), low(state.pen_colour[1]), low(state.pen_colour[0])};
    // All six placements walk the same object, so the last count serves for every face.
    const int32_t n = grid_point_count[s][5];
    const GridPoint(&p)[GRID_PLACEMENTS][GRID_MAX_POINTS] = grid_points[s];
    if (state.type == 0) {
        constexpr int pairs[3][2] = {{0, 1}, {2, 3}, {4, 5}};
        for (const auto& pair : pairs)
            for (int32_t j = 0; j < n; ++j) {
                const GridPoint a = p[pair[0]][j], b = p[pair[1]][j];
                // Each point runs 10 ms ahead of the one before it, which sends the swing through
                // the grid as a ripple.
                const int32_t u = t + 10 * j;
                // The factor slides both ends along the join. With a.x = 100 and b.x = 300, a sine
                // of 0 draws 100 to 300, 0.5 brings both ends to 200, 1 swaps them, and -1
                // stretches the line to -100 and 500. The y part has its own period of 4000, so
                // the pattern repeats after 12000 ms.
                const float dx = static_cast<float>(std::sin((u % 3000) * 6.283185306 / 3000) * (a.x - b.x));
                const float dy = static_cast<float>(std::sin((u % 4000) * 6.283185306 / 4000) * (a.y - b.y));
                line(frame, a.x - dx, a.y - dy, b.x + dx, b.y + dy, pen, drawn);
            }
    } else {
        // A closed path that visits each face once and never steps between opposite faces (0-1,
        // 2-3, 4-5), giving six lines per point.
        constexpr int ring[6][2] = {{0, 2}, {2, 4}, {4, 1}, {1, 3}, {3, 5}, {5, 0}};
        for (int32_t j = 0; j < n; ++j)
            for (const auto& step : ring) line(frame, p[step[0]][j].x, p[step[0]][j].y, p[step[1]][j].x, p[step[1]][j].y, pen, drawn);
    }
}

int gridconnect_source(int message, ModuleCall* call) {
    if (!call) return 0;
    // Only the low byte selects the case here, but the tail receives the whole message.
    switch (message & 0xff) {
        case MSG_LOAD: gridconnect_load(); break;
        case MSG_DEFAULTS:
            gridconnect_state.type = 0;
            for (int i = 0; i < 3; ++i) {
                gridconnect_state.bg_colour[i] = 0;
                gridconnect_state.pen_colour[i] = 192;
            }
            gridconnect_state.distance = -150;
            break;
        case MSG_RENDER: gridconnect_render(call); break;
        default: break;
    }
    return source_state_tail(message, *call, tail);
}
