// "strings": see strings.h.
#include "sources/video/strings.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "core/engine.h"
#include "core/text.h"
#include "core/timing.h"
#include "gfx/curves.h"
#include "gfx/frame_ops.h"
#include "gfx/model3d/mesh3d.h"
#include "gfx/raster/raster.h"
#include "gfx/shaders/glshaders.h"
#include "gfx/shapes.h"
#include "platform/crt_rand.h"
#include "sources/page_builder.h"

// Draws strings bent by a scrolling history of the spectrum, in one of two scenes picked by type:
// 0 shows several separate strings, any other value a waving mesh with one spiked string over it.
// A render first shifts new spectrum values into the history and rebuilds the curves it needs, and
// then walks those curves to draw them. No tick message is handled, so the history moves on once
// per render and its speed follows the render rate. Parsing a type also stores time_now, from
// which the spikes' sweep or growth is counted.
StringsState strings_defaults;
GuiWindow strings_panel;

namespace {

constexpr float PI = 3.141592653f;
constexpr double TWO_PI = 6.283185306;
constexpr uint8_t WHITE[3] = {255, 255, 255};
constexpr uint8_t BLACK[3] = {0, 0, 0};
constexpr float STRING_F = 1024.0f, MESH_F = 256.0f;

// Truncation toward zero that keeps far-off or broken points (a string seen edge-on, a NaN
// normal) inside int32, so the drawing calls clip them instead of overflowing.
int32_t trunc_int(float v) {
    if (!(v == v)) return 0;
    // Clamped in double because a float cannot hold INT_MAX: it would round up to 2147483648,
    // which does not fit the cast.
    return static_cast<int32_t>(std::clamp(std::trunc(static_cast<double>(v)), double{INT_MIN}, double{INT_MAX}));
}

// Wraps instead of clamping: 256 gives 0 and -1 gives 255.
uint8_t low_byte(float v) { return static_cast<uint8_t>(static_cast<uint32_t>(trunc_int(v)) & 0xFFu); }

// ---- parameter lines ----

// Key and value as csv_first_field / csv_second_field cut them; a value is read like atoi.
void parse(StringsState& s, const char* text) {
    const std::string line = text ? text : "";
    const std::string key = csv_first_field(line), value = csv_second_field(line);
    if (key == "type") {
        s.type = decimal_value(value);
        // Restarts the clock draw_single runs on, even when the type stays the same.
        s.type_time = time_now;
    } else if (key == "fade") {
        s.fade = decimal_value(value);
    }
}

// ---- history ----

void update_history(StringsState& s, const float* spectrum) {
    // The newest values enter at the front of a row and move towards its end, eight places per
    // render here and four in the other scene. The place in the row is also the place along the
    // string, so a change in the spectrum travels from the near end to the far one.
    if (s.type != 0) {
        float* row = s.history[0];
        std::memmove(row + 8, row, sizeof(float) * (STRINGS_ROW_SIZE - 8));
        // memmove copied the first eight values but left them in place, so row[k] is still the
        // previous result and this is a running average: from 0, a steady 1 gives 0.3, then 0.51.
        // Before the shift it would overwrite values not yet passed on.
        for (int k = 0; k < 8; ++k) row[k] = 0.3f * spectrum[k] + 0.7f * row[k];
        strings_build_curve(s.curves[0], -30.0f, -7.0f, row, 0.2f, 1);
        return;
    }
    for (int r = 0; r < STRINGS_ROWS; ++r) {
        float* row = s.history[r];
        std::memmove(row + 4, row, sizeof(float) * (STRINGS_ROW_SIZE - 4));
        // Each row follows four spectrum values of its own: row 2 takes spectrum[8] to
        // spectrum[11].
        for (int k = 0; k < 4; ++k) row[k] = spectrum[4 * r + k];
    }
    for (int r = 0; r < STRINGS_ROWS; ++r) {
        const float amplitude = 0.3f + 0.6f * static_cast<float>(r);
        strings_build_curve(s.curves[r], -100.0f + 50.0f * static_cast<float>(r), 0.0f, s.history[r], amplitude, 0);
    }
}

// ---- walking a string ----

struct WalkPoint {
    StringPoint bezier;  // on the curve, before projection
    float sx, sy, z;     // projected
};

// Calls `visit`(point, previous) for every point after the first, from the far end down.
template <class Visit>
void walk(const StringCurve& c, double step, Visit&& visit) {
    WalkPoint previous{};
    bool first = true;
    // Starts just inside the last segment: with 95 segments u is 94.99, which gives k = 94 and t
    // of about 0.99. Depth grows along the chain, so walking down draws far points first and lets
    // nearer ones cover them.
    for (float u = static_cast<float>(static_cast<double>(c.segment_count) - 0.01); u >= 0.0f;
         u = static_cast<float>(static_cast<double>(u) - step)) {
        // Segment k reads points 2k to 2k + 2 and shares its end point with segment k + 1. The cap
        // at 94 keeps the highest index read at 190.
        const int k = std::min(static_cast<int>(u), 94);
        const float t = u - std::floor(u);
        const StringPoint& a = c.points[2 * k];
        const StringPoint& b = c.points[2 * k + 1];
        const StringPoint& e = c.points[2 * k + 2];
        WalkPoint p;
        p.bezier = {bezier_quad(a.x, b.x, e.x, t), bezier_quad(a.y, b.y, e.y, t), bezier_quad(a.z, b.z, e.z, t)};
        // The projection works on copies, because draw_single still needs the unprojected point
        // for its normals.
        p.sx = p.bezier.x, p.sy = p.bezier.y, p.z = p.bezier.z;
        gfx_project(&p.sx, &p.sy, &p.z, STRING_F);
        if (!first) visit(p, previous);
        first = false;
        previous = p;
    }
}

// Rings shrink with depth: a z of 96 gives a radius of 16.
int32_t ring_radius(const WalkPoint& p) { return trunc_int(1536.0f / p.z); }
// Follows the height on the screen: an sy of 540 gives 127, halved to 63, and 1080 gives 255,
// halved to 127.
int32_t ring_opacity(const WalkPoint& p) { return low_byte(p.sy * 255.0f / 1080.0f) / 2; }

void ring(uint32_t* frame, const WalkPoint& p, const uint8_t* colour, int32_t opacity) {
    gfx_ring_alpha(frame, trunc_int(p.sx), trunc_int(p.sy), ring_radius(p), colour, opacity);
}

void line(uint32_t* frame, const WalkPoint& from, const WalkPoint& to, uint8_t opacity) {
    draw_line_alpha(frame, trunc_int(from.sx), trunc_int(from.sy), trunc_int(to.sx), trunc_int(to.sy), WHITE,
                    opacity, 0);
}

void draw_five(uint32_t* frame, const StringsState& s) {
    for (int r = 0; r < STRINGS_ROWS; ++r)
        walk(s.curves[r], 0.01, [&](const WalkPoint& p, const WalkPoint& prev) {
            line(frame, prev, p, 255);
            ring(frame, p, WHITE, ring_opacity(p));
        });
}

// ---- the mesh ----

struct MeshNode {
    float x, y, z;
};

// Stretches and shifts a grid point, adds sine waves and projects it. x and y enter the phases
// too, so neighbouring nodes are slightly out of step and the waves run across the mesh. Before
// projection, pass 1 has its greatest depth, 600, at the screen's centre, while pass 2 gets deeper
// with the distance from it and with x + y; the passes are thus two surfaces, not two directions
// of one.
MeshNode mesh_node(float x, float y, int32_t t, int pass) {
    const int32_t W = screen_width, H = screen_height;
    // 64 bits, so that adding the grid position to a time near the int32 limit cannot overflow.
    const int64_t sum1 = static_cast<int64_t>(x + y + 1.0f) + t;
    const int64_t sum2 = static_cast<int64_t>(2.0f * x + 3.0f * y + 1.0f) + t;
    const float s1 = std::sin(y / 100.0f);
    // The remainder is taken before the division, so the angle stays small and exact however large
    // the time is. One wave lasts 16000 time units: a remainder of 4000 gives a sine of 1 and
    // moves x by 32.
    const float s2 = static_cast<float>(std::sin(TWO_PI * static_cast<double>(sum1 % 16000) / 16000.0));
    const float s3 = static_cast<float>(std::sin(TWO_PI * static_cast<double>(sum2 % 8000) / 8000.0));
    const float s4 = static_cast<float>(std::sin(TWO_PI * static_cast<double>(sum1 % 15000) / 15000.0));
    MeshNode n;
    n.x = x + x / 2.5f - static_cast<float>(W / 2) + 32.0f * s2 + 64.0f * (s1 + s3);
    n.y = 1.5f * y - 100.0f - static_cast<float>(H / 2) - (static_cast<float>(W) - x) / 10.0f +
          8.0f * std::cos(x / 1000.0f) + 32.0f * s4;
    const float dx = x - static_cast<float>(W / 2), dy = y - static_cast<float>(H / 2);
    const float d = std::sqrt(dx * dx + dy * dy);
    n.z = pass == 1 ? 600.0f - d : d / 50.0f + (x + y) / 7.0f;
    gfx_project(&n.x, &n.y, &n.z, MESH_F);
    return n;
}

// One polyline over nodes (outer, inner) for inner = 0, 32, ... below `inner_end`.
void mesh_polyline(uint32_t* frame, float outer, int32_t inner_end, int pass, int32_t t) {
    MeshNode previous{};
    bool previous_valid = false;
    for (float inner = 0.0f; inner <= static_cast<float>(strings_mesh_last(inner_end)); inner += 32.0f) {
        const MeshNode n = pass == 1 ? mesh_node(outer, inner, t, 1) : mesh_node(inner, outer, t, 2);
        // A node at a depth of 10 or less breaks the polyline. The next valid node only starts a
        // new run, so no line is drawn across the gap.
        const bool valid = n.z > 10.0f;
        if (!valid) {
            previous_valid = false;
            continue;
        }
        // The opacity falls with depth: an n.z of 100 gives 212.
        if (previous_valid)
            draw_line_alpha_dotted(frame, trunc_int(previous.x), trunc_int(previous.y), trunc_int(n.x), trunc_int(n.y),
                                   2, WHITE, low_byte(255.0f - n.z / 2.35f), 1);
        previous = n;
        previous_valid = true;
    }
}

void draw_mesh(uint32_t* frame, int32_t t) {
    for (float x = 0.0f; x <= static_cast<float>(strings_mesh_last(screen_width)); x += 32.0f)
        mesh_polyline(frame, x, screen_height, 1, t);
    for (float y = 0.0f; y <= static_cast<float>(strings_mesh_last(screen_height)); y += 32.0f)
        mesh_polyline(frame, y, screen_width, 2, t);
}

// ---- the single string ----

struct ScreenPoint {
    float x, y, z;
};

ScreenPoint projected(float x, float y, float z) {
    ScreenPoint p{x, y, z};
    gfx_project(&p.x, &p.y, &p.z, STRING_F);
    return p;
}

void draw_single(uint32_t* frame, const StringsState& s, int context) {
    // Seeded anew in each render, so the spikes get the same random angles every time and do not
    // jump about from frame to frame.
    crt_srand(291);
    // Subtracted unsigned, so the difference stays right when time_now has wrapped since type_time
    // was stored.
    const int32_t elapsed = static_cast<int32_t>(static_cast<uint32_t>(time_now) - static_cast<uint32_t>(s.type_time));
    const bool sweeping = s.fade == 0;
    // A screen x that starts at -100 and moves 3 pixels per time unit. At an elapsed time of 500
    // it is 1400, and the spikes whose point A lies left of that are drawn.
    const int32_t sweep = static_cast<int32_t>(3u * static_cast<uint32_t>(elapsed) - 100u);
    // With fade set, all spikes show at once and grow with time instead: an elapsed time of 800
    // gives 5, the fixed length used by the sweep.
    const float w = sweeping ? 5.0f : static_cast<float>(elapsed) / 160.0f;
    const StringCurve& c = s.curves[0];
    // Opaque black rings, set twice as densely as the white ones, blot out the mesh under the
    // string. This pass has to finish before the next begins, or the black rings of nearer points
    // would cover lines and spikes already drawn.
    walk(c, 0.005, [&](const WalkPoint& p, const WalkPoint&) { ring(frame, p, BLACK, 255); });
    walk(c, 0.01, [&](const WalkPoint& p, const WalkPoint& prev) {
        line(frame, prev, p, 64);
        // Taken for every point, ahead of the sweep test, so the random sequence stays in step
        // with the points whether or not a spike is shown.
        const float angle = static_cast<float>(crt_rand()) * 0.001f;
        const StringPoint& P = p.bezier;
        float nx, ny, nz;
        // The triangle is spanned by the string's direction and a randomly turned vector in the xy
        // plane, so its normal stands at right angles to the string.
        gfx_tri_normal(&nx, &ny, &nz, 0.0f, 0.0f, 0.0f, P.x - prev.bezier.x, P.y - prev.bezier.y, P.z - prev.bezier.z,
                       1.5f * std::sin(angle), 1.5f * std::cos(angle), 0.0f);
        const float ax = P.x + 1.5f * nx, ay = P.y + 1.5f * ny, az = P.z + 1.5f * nz;
        const float bx = ax + w * nx, by = ay + w * ny, bz = az + w * nz;
        float c1x, c1y, c2x, c2y;
        gfx_rotate2d(&c1x, &c1y, ax, ay, bx, by, 0.03f);
        gfx_rotate2d(&c2x, &c2y, ax, ay, bx, by, -0.03f);
        const ScreenPoint A = projected(ax, ay, az), B = projected(bx, by, bz);
        // The rotation works on x and y alone; both corners take their depth from az, and only B
        // uses bz.
        const ScreenPoint C1 = projected(c1x, c1y, az), C2 = projected(c2x, c2y, az);
        if (!sweeping || sweep > trunc_int(A.x)) {
            Vertex3D corners[3]{};
            const ScreenPoint* at[3] = {&C1, &C2, &B};
            for (int i = 0; i < 3; ++i) corners[i].sx = trunc_int(at[i]->x), corners[i].sy = trunc_int(at[i]->y);
            Face3D face{};
            for (int i = 0; i < 3; ++i) face.v[i] = &corners[i];
            triangle_fill(frame, context, &face, BLACK);
            // Spikes further right get fainter edges: a C1.x of 1200 gives 155. Only the two sides
            // meeting at B are outlined.
            const uint8_t edge = low_byte(255.0f - C1.x / 12.0f);
            draw_line_alpha(frame, corners[0].sx, corners[0].sy, corners[2].sx, corners[2].sy, WHITE, edge, 0);
            draw_line_alpha(frame, corners[1].sx, corners[1].sy, corners[2].sx, corners[2].sy, WHITE, edge, 0);
        }
        // Drawn last, so that the string's ring lies over its own spike.
        ring(frame, p, WHITE, ring_opacity(p));
    });
}

PageBuilder strings_panel_builder;

// The page frame alone.
void build_panel(ModuleCall& call) {
    strings_panel_builder.build(strings_panel, "BLACK", {}, false);
    call.gui_page = &strings_panel;
}

}  // namespace

// The largest multiple of 32 below size: 1080 gives 1056, 1920 gives 1888 and 32 gives 0. A size
// of 0 or less gives -32, so the loops that run up to the result do nothing.
int32_t strings_mesh_last(int32_t size) {
    float last = -32.0f;
    for (float v = 0.0f; v < static_cast<float>(size); v += 32.0f) last = v;
    return static_cast<int32_t>(last);
}

// h needs a value for each control point. The bend is a sine, so values of 0 and 1 leave a point
// in place and 0.5 moves it by the full A, which is 20 at an amplitude of 0.2. x reads h[i / 2],
// so sideways bends travel along the string twice as fast as those in y. Only layout 1 uses b.
void strings_build_curve(StringCurve& curve, float a, float b, const float* h, float amplitude, int layout) {
    const float A = 100.0f * amplitude;
    StringPoint P[STRINGS_CONTROL_POINTS];
    for (int i = 0; i < STRINGS_CONTROL_POINTS; ++i) {
        const float fi = static_cast<float>(i);
        const float bend_x = A * std::sin(PI * h[i / 2]), bend_y = A * std::sin(PI * h[i]);
        if (layout == 1)
            P[i] = {a + 5.0f * fi + bend_x, b + fi + bend_y, 10.0f + 3.0f * fi};
        else
            P[i] = {a + bend_x, -100.0f + 10.0f * fi + bend_y, 60.0f + 16.0f * fi};
    }
    curve.point_count = STRINGS_CHAIN_POINTS;
    curve.segment_count = 95.0f;
    curve.points[0] = P[0];
    // The curve passes through the midpoints between control points and is only pulled towards the
    // points themselves. Segment k ends at the midpoint of P[k + 1] and P[k + 2], where segment k
    // + 1 sets off in the same direction, so the joint has no kink.
    for (int k = 0; k <= 94; ++k) {
        const StringPoint &p = P[k + 1], &q = P[k + 2];
        curve.points[2 * k + 1] = p;
        curve.points[2 * k + 2] = {(p.x + q.x) * 0.5f, (p.y + q.y) * 0.5f, (p.z + q.z) * 0.5f};
    }
    // The closing pair nothing draws: the last control point, then the first again.
    curve.points[191] = P[97];
    curve.points[192] = P[0];
}

void strings_render(ModuleCall* call) {
    auto* s = static_cast<StringsState*>(call->state);
    uint32_t* frame = call->frame ? *call->frame : nullptr;
    if (!s || !frame) return;
    // Must come before the drawing, which reads the curves rebuilt here. When type is not 0 only
    // curves[0] is rebuilt, the one draw_single walks.
    update_history(*s, get_spectrum());
    gfx_frame_clear(frame);
    if (s->type != 0) {
        draw_mesh(frame, time_now);
        draw_single(frame, *s, call->slot);
        return;
    }
    draw_five(frame, *s);
    // The shader state belongs to the core thread: a worker's render asks, and the core thread
    // selects the row before the next frame's renders.
    glshaders_select_request(fast_gpu ? 2 : 4);
}

int strings_source(int message, ModuleCall* call) {
    if (!call) return 0;
    auto* s = static_cast<StringsState*>(call->state);
    switch (static_cast<uint8_t>(message)) {
        case MSG_DEFAULTS:
            // Clears the history as well, so the strings start without bends. StringsState has to
            // stay plain data for this memset to be valid.
            std::memset(&strings_defaults, 0, sizeof strings_defaults);
            strings_defaults.type = 0;
            strings_defaults.type_time = time_now;
            break;
        case MSG_RENDER: strings_render(call); break;
        case MSG_PARSE:
            if (s) parse(*s, call->param_line);
            break;
        case MSG_GUI: build_panel(*call); break;
        default: break;
    }
    call->state_block = &strings_defaults;
    call->state_size = static_cast<int32_t>(sizeof(StringsState));
    return 0;
}
