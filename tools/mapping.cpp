// The mapping tool: triangles, projection, the picture list and the page.
#include "tools/mapping.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/engine.h"
#include "core/text.h"
#include "gfx/frame_ops.h"
#include "gfx/image_cache.h"
#include "gfx/raster/raster.h"
#include "guikit/core/window.h"
#include "sources/page_builder.h"

// Draws a table of textured triangles, edited through one working copy. The page's fields point
// into mapping_state.edit; each tick copies that back into the table entry named by current, and
// the render then projects and fills the first count entries. Whatever changes current must
// therefore reload edit as well. Pictures are referred to by their index in mapping_pictures,
// which is filled at MSG_POSTLOAD from the image cache.
MappingState mapping_state{};
Picture* mapping_pictures[MAPPING_PICTURES_MAX] = {};
int32_t mapping_picture_count = 0;
GuiWindow mapping_page;

namespace {

// Shared by all calls of mapping_count_text: the returned pointer stays valid, but the next call
// overwrites the text.
char count_text[32];

// Starts from an empty vertex so that the fields not set here, such as the screen position, hold
// no old values. The last parameter, t, lands in the field v.
void set_vertex(Vertex3D& v, float x, float y, float z, float u, float t) {
    v = Vertex3D{};
    v.x = x;
    v.y = y;
    v.z = z;
    v.u = u;
    v.v = t;
}

void defaults(MappingState& st) {
    st = MappingState{};
    for (MapTriangle& t : st.triangles) {
        set_vertex(t.v[0], -50.0f, 0.0f, 1.0f, 0.0f, 0.0f);
        set_vertex(t.v[1], 50.0f, 0.0f, 1.0f, 1.0f, 0.0f);
        set_vertex(t.v[2], 0.0f, 50.0f, 1.0f, 0.5f, 1.0f);
        t.picture = 0;
    }
    st.count = 1;
    st.current = 1;
    // Without this copy the first tick would write an all-zero triangle over entry 1.
    st.edit = st.triangles[0];
}

// The triangle a number from 1 names, held inside the table.
MapTriangle& triangle(MappingState& st, int32_t n) { return st.triangles[std::clamp(n, 1, MAPPING_TRIANGLES) - 1]; }

// Perspective division around the screen centre with a factor of 256. On a screen 640 wide, x = 50
// at z = 100 gives 50 * 256 / 100 + 320 = 448. A depth of exactly 0 is replaced by 0.0001 to avoid
// dividing by zero, while tz keeps the original z.
void project(Vertex3D& v) {
    const float d = v.z == 0.0f ? 0.0001f : v.z;
    const int32_t half_w = screen_width / 2, half_h = screen_height / 2;
    const float fx = v.x * 256.0f / d + float(half_w);
    const float fy = v.y * 256.0f / d + float(half_h);
    // Far outside any frame the filler clips anyway; the clamp only keeps the conversion defined.
    v.sx = int32_t(std::clamp(fx, -2.0e9f, 2.0e9f));
    v.sy = int32_t(std::clamp(fy, -2.0e9f, 2.0e9f));
    v.tx = float(v.sx);
    v.ty = float(v.sy);
    v.tz = v.z;
}

void render(MappingState& st, int slot, uint32_t* frame) {
    gfx_frame_clear(frame);
    const int32_t count = std::clamp(st.count, 0, MAPPING_TRIANGLES);
    for (int32_t i = 0; i < count; ++i) {
        MapTriangle& t = st.triangles[i];
        // Projected anew for every frame, since the page may have moved a corner; the results are
        // stored in the state's own vertices, which the face below points to.
        for (Vertex3D& v : t.v) project(v);
        // An index with no picture behind it (an empty list) draws nothing.
        if (t.picture < 0 || t.picture >= mapping_picture_count) continue;
        Face3D face{};
        face.v[0] = &t.v[0];
        face.v[1] = &t.v[1];
        face.v[2] = &t.v[2];
        face.texture = mapping_pictures[t.picture];
        triangle_fill_textured(frame, slot, &face, 0);
    }
}

// Only colour pictures are taken, so an index in this list can differ from the cache index: with a
// grey picture at cache index 0 and a colour one at 1, the colour one becomes picture 0. The list
// stops at MAPPING_PICTURES_MAX entries.
void postload() {
    const int n = img_cache_count();
    for (int i = 0; i < n && i < MAPPING_PICTURES_MAX && mapping_picture_count < MAPPING_PICTURES_MAX; ++i) {
        Picture* p = img_cache_get(i);
        if (p && p->kind == PICTURE_COLOR) mapping_pictures[mapping_picture_count++] = p;
    }
}

// ---- page ----
constexpr const char* HELP = "^HELP^";

constexpr GuiPlacedItem BUTTONS[] = {
    {0, 0, "#09#~133~add~134~", ""}, {6, 0, "#09#~133~del~134~", ""}, {12, 0, "#09#~133~cpy~134~", ""}};

PageBuilder builder;
GuiGetIntDesc* active = nullptr;  // the page's "active" record, whose top "add" raises

// The limits for the active triangle and the picture are taken from the counts at this moment.
// Afterwards "add" raises the first one through the active record.
void build_page() {
    MappingState& st = mapping_state;
    std::vector<PageWidget> rows = {
        PageGetValue{1, 1, "#02#~169~active", mapping_current, mapping_select, 1, std::max(st.count, 1), HELP,
                     &active},
        PageTextFn{12, 1, mapping_count_text, HELP},
        PageButtonRow{23, 1, mapping_buttons, BUTTONS},
        PageText{1, 3, "#0e#VERTEX 1   VERTEX 2   VERTEX 3"},
    };
    static const char* labels[5] = {"#02#~169~x", "#02#~169~y", "#02#~169~z", "#02#~169~u", "#02#~169~v"};
    // One column per corner, at cells 1, 12 and 23, with five rows each. Positions run from -1000
    // to 1000 in steps of 0.01; texture coordinates run from 0 to 1 in steps of 0.001 and sit two
    // cells further right.
    for (int k = 0; k < 3; ++k) {
        Vertex3D& v = st.edit.v[k];
        float* fields[5] = {&v.x, &v.y, &v.z, &v.u, &v.v};
        const int32_t column = 1 + 11 * k;
        for (int f = 0; f < 5; ++f) {
            const bool position = f < 3;
            rows.push_back(PageFloat{position ? column : column + 2, 5 + f, labels[f], fields[f],
                                     position ? -1000.0f : 0.0f, position ? 1000.0f : 1.0f,
                                     position ? 0.01f : 0.001f, ""});
        }
    }
    // With no pictures the range is 0 to 0 rather than ending at -1.
    rows.push_back(PageValue{1, 11, "", &st.edit.picture, 0, std::max(mapping_picture_count - 1, 0), ""});
    builder.build(mapping_page, "MAPPING", rows, false);
}

}  // namespace

int32_t mapping_current() { return mapping_state.current; }

void mapping_select(int32_t n) {
    MappingState& st = mapping_state;
    st.current = std::clamp(n, 1, MAPPING_TRIANGLES);
    // Has to go with the change of current: otherwise the next tick would copy the previously
    // edited triangle over the newly selected one.
    st.edit = triangle(st, st.current);
}

const char* mapping_count_text(int32_t, uint8_t*) {
    std::snprintf(count_text, sizeof count_text, "%03d#02#~169~count", mapping_state.count);
    return count_text;
}

void mapping_buttons(int32_t item) {
    MappingState& st = mapping_state;
    // "add" stops at the table's 32 triangles; "del" and "cpy" have no action.
    if (item != 0 || st.count >= MAPPING_TRIANGLES) return;
    st.count += 1;
    st.current = st.count;
    // The record is null as long as no page has been built. From a count of 1, "add" makes count,
    // current and this limit 2, so the new triangle can be selected.
    if (active) active->max = st.count;
    st.edit = triangle(st, st.current);
}

int mapping_tool(int message, ModuleCall* call) {
    auto* st = static_cast<MappingState*>(call->state);
    switch (message) {
        case MSG_DEFAULTS: defaults(mapping_state); break;
        case MSG_TICK:
            // Page edits reach the picture through this line; the render reads the table, not
            // edit.
            if (st) triangle(*st, st->current) = st->edit;
            break;
        case MSG_RENDER:
            if (st && call->frame && *call->frame) render(*st, call->slot, *call->frame);
            break;
        case MSG_PARSE:
            if (call->param_line) {
                // Taken apart like every parameter line; the tool keeps none.
                (void)csv_first_field(call->param_line);
                (void)csv_second_field(call->param_line);
            }
            break;
        case MSG_GUI:
            build_page();
            call->gui_page = &mapping_page;
            break;
        case MSG_POSTLOAD: postload(); break;
        default: break;
    }
    call->state_block = &mapping_state;
    call->state_size = sizeof(MappingState);
    return 0;
}

// Empties the picture list only; the triangles and the page stay as they are.
void mapping_reset_for_test() {
    std::fill(std::begin(mapping_pictures), std::end(mapping_pictures), nullptr);
    mapping_picture_count = 0;
}
