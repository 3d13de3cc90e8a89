// "extra3d": the face callbacks. Fills (gradient subdivision, normal tint, black), line
// ornaments from a face's own corners (spikes, midpoint curves, bursts, needles) and curves
// along the walk tables. Each reads the shading values of its own render context.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/engine.h"
#include "core/timing.h"
#include "gfx/curves.h"
#include "gfx/raster/raster.h"
#include "sources/scenes3d/extra3d.h"

// Holds the values that steer the face callbacks and the drawing code they share. A scene fills
// the entry of its context, then the renderer calls a callback per face, which reads the face's
// transformed corners and normal and ends in triangles or alpha lines. Curves are built in camera
// space and projected point by point. Two callbacks also work through an Extra3dSink, which either
// draws at once or hands the pieces to a band recorder. The entries carry one piece of state
// between frames, the face start times: extra3d_paths_start sets them, and the bursts and needles
// measure their age.
Extra3dShading extra3d_shading[EXTRA3D_CONTEXTS];

namespace {

constexpr uint8_t white[3] = {255, 255, 255};
constexpr float focal = 4096.0f;

struct Point3 {
    float x, y, z;
};

Point3 camera_point(const Vertex3D* v) { return {v->tx, v->ty, v->tz}; }
Point3 mid(Point3 a, Point3 b) { return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f}; }

Extra3dShading& shading(int context) { return extra3d_shading[context & 3]; }

Extra3dSink straight(uint32_t* frame, int context = 0) { return {frame, context, nullptr, 0}; }

// Both routes take the same coordinates, colour and opacity, so that a banded picture can match a
// straight one. The chunk number tells the recorder which run of faces a line belongs to.
void sink_line(const Extra3dSink& k, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* colour,
               uint8_t opacity, uint8_t skip_first) {
    if (k.bands) extra3d_bands_line(*k.bands, k.chunk, x0, y0, x1, y1, colour, opacity, skip_first);
    else draw_line_alpha(k.frame, x0, y0, x1, y1, colour, opacity, skip_first);
}

// Float to int for values a scene's parameters can push anywhere (a point just in front of the
// camera projects to 1e10): truncated, held a little inside the int32 range so that a few
// hundred added or an abs() stays in it, NaN as 0. Values inside convert as a plain cast does.
int32_t to_int(double v) {
    constexpr double limit = 2147418112.0;  // INT32_MAX - 65535
    if (!(v == v)) return 0;
    if (v >= limit) return 2147418112;
    if (v <= -limit) return -2147418112;
    return static_cast<int32_t>(v);
}

// Scales by 255/256, so 255 becomes 254 and 128 becomes 127.
int32_t white_shade(int32_t s) { return (255 * s) >> 8; }

// Start time of a face in this pass's array; 0 when there is none.
int32_t start_time_of(const Extra3dShading& sh, const Face3D* face) {
    if (!sh.face_times || face->index < 0 || face->index >= extra3d_max_faces) return 0;
    return sh.face_times[face->index];
}

// Mean corner depth less 31, on the scale of the scene's reveal value: a face of mean depth 36
// appears once reveal reaches 5.
float reveal_front(const Face3D* face) {
    return (face->v[0]->tz + face->v[1]->tz + face->v[2]->tz) / 3.0f - 31.0f;
}

// Rounds a triangle into a smooth loop. Each of the three arcs runs from one side's midpoint to
// the next with the corner between them as control point, so neighbouring arcs meet in the same
// direction.
void midpoint_curve(uint32_t* frame, Point3 a, Point3 b, Point3 c, uint8_t opacity) {
    const Point3 mab = mid(a, b), mbc = mid(b, c), mca = mid(c, a);
    const Point3 arcs[3][3] = {{mbc, c, mca}, {mca, a, mab}, {mab, b, mbc}};
    int32_t px = 0, py = 0;
    bool first = true;
    // The whole part of t picks the arc and the fraction is the position on it: t = 2.5 is the
    // middle of arcs[1]. Staying below 4 keeps the index within the three arcs.
    for (float t = 1.0f; t < 4.0f; t = static_cast<float>(static_cast<double>(t) + 0.1)) {
        const int arc = static_cast<int>(t);
        const float u = t - static_cast<float>(arc);
        const Point3* k = arcs[arc - 1];
        float x = bezier_quad(k[0].x, k[1].x, k[2].x, u);
        float y = bezier_quad(k[0].y, k[1].y, k[2].y, u);
        float z = bezier_quad(k[0].z, k[1].z, k[2].z, u);
        // Interpolating first and projecting afterwards keeps the perspective right along the
        // curve; a curve through projected control points would bend differently.
        gfx_project(&x, &y, &z, focal);
        const int32_t sx = to_int(x), sy = to_int(y);
        if (!first) draw_line_alpha(frame, px, py, sx, sy, white, opacity, 1);
        first = false;
        px = sx;
        py = sy;
    }
}

// Opacity of a midpoint curve from the normal's depth component; negative: not drawn.
int32_t midcurve_opacity(const Face3D* face) { return extra3d_midcurve_opacity(face->normal->tz); }

// Draws a face's curve at rest, or flown off along its normal once it has a start time. It writes
// to the shared normal, so later passes over the same prepared model see the changed tx and ty.
void burst_curve(uint32_t* frame, int context, Face3D* face) {
    const Extra3dShading& sh = shading(context);
    Vertex3D* n = face->normal;
    const Vertex3D* a = face->v[0];
    // Gives the normal the same left-right and up-down sign as the first corner, so pieces fly
    // away from the view axis and not across it. tz, which sets the opacity, is left alone.
    if (a->tx < 0) n->tx = -std::fabs(n->tx);
    else if (a->tx > 0) n->tx = std::fabs(n->tx);
    if (a->ty < 0) n->ty = -std::fabs(n->ty);
    else if (a->ty > 0) n->ty = std::fabs(n->ty);
    const int32_t o = midcurve_opacity(face);
    if (o < 0) return;
    Point3 p[3] = {camera_point(face->v[0]), camera_point(face->v[1]), camera_point(face->v[2])};
    const int32_t t0 = start_time_of(sh, face);
    if (t0 != 0) {
        const float progress = extra3d_burst_progress(time_now.load(), t0, sh.burst_ms);
        // A burst ends at progress 50. With burst_ms 60 that is 3000 clock units for a stamp
        // divisible by 7.
        if (progress > 50) return;
        for (Point3& q : p) q = {q.x + n->tx * progress, q.y + n->ty * progress, q.z + n->tz * progress};
        if (sh.burst_shrink) {
            // Rises from 0 to 1 over the burst, drawing the corners to their centre: about 0.71 of
            // the way at progress 25, all the way at 50, just as the piece disappears.
            const float s = static_cast<float>(std::sin(progress * 1.5707963265 / 50));
            const Point3 c = {(p[0].x + p[1].x + p[2].x) / 3, (p[0].y + p[1].y + p[2].y) / 3,
                              (p[0].z + p[1].z + p[2].z) / 3};
            for (Point3& q : p) q = {q.x + (c.x - q.x) * s, q.y + (c.y - q.y) * s, q.z + (c.z - q.z) * s};
        }
    }
    midpoint_curve(frame, p[0], p[1], p[2], static_cast<uint8_t>(o));
}

int32_t sink_path_curve(const Extra3dSink& sink, const Object3D& object, const int32_t* path, int32_t count,
                        int32_t opacity, float spread);  // below

// The three walks of a face with the given opacities; count entries each.
void face_paths(const Extra3dSink& sink, const Face3D* face, const int32_t opacity[3], int paths, int32_t count,
                float spread) {
    const Extra3dShading& sh = shading(sink.context);
    if (!sh.object || !sh.paths || face->index < 0 || face->index >= sh.object->face_count) return;
    const int32_t* table = sh.paths + static_cast<size_t>(face->index) * EXTRA3D_FACE_PATHS;
    for (int k = 0; k < paths; ++k) sink_path_curve(sink, *sh.object, table + k * EXTRA3D_WALK, count, opacity[k], spread);
}

void all_paths(uint32_t* frame, int context, const Face3D* face, int32_t opacity) {
    const int32_t o[3] = {opacity, opacity, opacity};
    face_paths(straight(frame, context), face, o, 3, EXTRA3D_WALK, shading(context).spread);
}

// Both ends count, so a span of 5 lets six faces through.
bool in_window(const Extra3dShading& sh, int32_t i) {
    return sh.window_first <= i && i <= sh.window_first + sh.window_span;
}

}  // namespace

// Brightest where the component is 0 and dark at either extreme: 0 gives 254, 0.5 or -0.5 gives
// 127, and 1 or -1 gives 0.
int32_t extra3d_normal_shade(float component) {
    const int32_t t = to_int(component * 255.0f);
    const int32_t k = 255 - std::abs(t);
    return (k * 255) >> 8;
}

// The start time itself picks one of seven speeds, so faces stamped at different moments drift
// apart. With burst_ms 200, a stamp with remainder 0 divides by 200 and one with remainder 6 by
// 182.
float extra3d_burst_progress(int32_t now, int32_t t0, int32_t burst_ms) {
    int32_t divisor = burst_ms - 3 * (t0 % 7);
    if (divisor == 0) divisor = 1;  // no duration in use reaches it; keeps a bad setting finite
    return static_cast<float>(now - t0) / static_cast<float>(divisor);
}

// Yields 2, 3, 6 or 7, changing in runs of 64 faces: index 64 gives 3, 128 gives 2 again, 256
// gives 6.
int32_t extra3d_needle_k(int32_t index) { return ((index >> 6) & 5) + 2; }

// A normal with tz = 1 gives 0 and tz = 0 gives 255. Below 0 the value wraps, so tz = -0.5 gives
// 382 and then 126. A result under 0 becomes -1, which tells callers to skip the face.
int32_t extra3d_midcurve_opacity(float tz) {
    const int32_t o = to_int((1.0f - tz) * 255.0f);
    return o < 0 ? -1 : o & 255;  // the line drawer keeps the low byte
}

namespace {

// Halves the triangle again and again, then fills each piece with one flat colour. From depth 0 a
// limit of n gives 2^(n-1) pieces: 4 for limit 3, 128 for 8, and a single one for 1 or less.
void subdivide(const Extra3dSink& sink, Extra3dCorner a, Extra3dCorner b, Extra3dCorner c, const uint8_t* colour,
               int32_t depth, int32_t limit) {
    if (depth + 1 >= 8 || depth + 1 >= limit) {
        Vertex3D corners[3] = {};
        const Extra3dCorner* src[3] = {&a, &b, &c};
        // The piece and its corners live on this stack frame, so their pointers are good only
        // during the fill call. Just the screen coordinates and corner links are set.
        Face3D piece = {};
        for (int i = 0; i < 3; ++i) {
            corners[i].sx = to_int(src[i]->x);
            corners[i].sy = to_int(src[i]->y);
            piece.v[i] = &corners[i];
        }
        // The level of corner a alone shades the piece, which makes the gradient a set of flat
        // steps. Levels have to stay within 0 to 255, or the narrowing casts would wrap.
        const uint8_t shaded[3] = {static_cast<uint8_t>((colour[0] * a.level) >> 8),
                                   static_cast<uint8_t>((colour[1] * a.level) >> 8),
                                   static_cast<uint8_t>((colour[2] * a.level) >> 8)};
        if (sink.bands) extra3d_bands_fill(*sink.bands, sink.chunk, &piece, shaded);
        else triangle_fill(sink.frame, sink.context, &piece, shaded);
        return;
    }
    auto halve = [](const Extra3dCorner& p, const Extra3dCorner& q) {
        return Extra3dCorner{(p.x + q.x) * 0.5f, (p.y + q.y) * 0.5f, (p.level + q.level) / 2};
    };
    // Cycles through the three sides as the depth grows, so pieces shrink evenly instead of
    // turning into slivers. Both halves receive the same m and so share that corner exactly after
    // truncation.
    switch ((depth + 1) % 3) {
        case 1: {
            const Extra3dCorner m = halve(a, c);
            subdivide(sink, a, b, m, colour, depth + 1, limit);
            subdivide(sink, m, b, c, colour, depth + 1, limit);
            break;
        }
        case 2: {
            const Extra3dCorner m = halve(b, c);
            subdivide(sink, a, b, m, colour, depth + 1, limit);
            subdivide(sink, a, m, c, colour, depth + 1, limit);
            break;
        }
        default: {
            const Extra3dCorner m = halve(a, b);
            subdivide(sink, a, m, c, colour, depth + 1, limit);
            subdivide(sink, m, b, c, colour, depth + 1, limit);
            break;
        }
    }
}

}  // namespace

void extra3d_shade_subdivide(uint32_t* frame, int context, Extra3dCorner a, Extra3dCorner b, Extra3dCorner c,
                             const uint8_t* colour, int32_t depth, int32_t limit) {
    subdivide(straight(frame, context), a, b, c, colour, depth, limit);
}

namespace {

Extra3dCorner corner(const Vertex3D* v, int32_t level) {
    return {static_cast<float>(v->sx), static_cast<float>(v->sy), level};
}

}  // namespace

void extra3d_shade_reveal(uint32_t* frame, int context, Face3D* face) {
    const float reveal = shading(context).reveal;
    const float a = reveal_front(face);
    if (a > reveal) return;
    const float d = reveal - a;
    // The gradient refines while the front passes over a face: d = 0.5 gives limit 4 and 8 pieces.
    // At d below 0.25 the face is a single piece in the dark level of its first corner.
    const int32_t limit = d >= 1 ? 8 : to_int(8 * d);
    const uint8_t g = static_cast<uint8_t>(white_shade(extra3d_normal_shade(face->normal->tx)));
    const uint8_t base[3] = {g, g, g};
    extra3d_shade_subdivide(frame, context, corner(face->v[0], 32), corner(face->v[1], 128), corner(face->v[2], 255),
                            base, 0, limit);
}

void extra3d_shade_band(uint32_t* frame, int context, Face3D* face) {
    extra3d_shade_band_to(straight(frame, context), face);
}

void extra3d_shade_band_to(const Extra3dSink& sink, Face3D* face) {
    const Vertex3D* n = face->normal;
    if (n->tz < 0) return;
    const float t = static_cast<float>(time_now.load());
    float rx, ry, rz;
    // Turns the model-space normal by the clock alone, so the base shade keeps shifting whatever
    // the pose of the head. extra3d_paths_spin_to uses the same angles.
    gfx_rotate3d(&rx, &ry, &rz, n->x, n->y, n->z, t / 400, t / 555, t / 333);
    const uint8_t g = static_cast<uint8_t>(white_shade(extra3d_normal_shade(rz)));
    const uint8_t base[3] = {g, g, g};
    const float b = shading(sink.context).band;
    // The first corner is bright near the band and the second dark there, which puts a gradient
    // across the face. At a distance of 10 they get 205 and 50; beyond 51 they rest at 0 and 255.
    // The bounds keep levels fit for subdivide.
    const int32_t la = std::max(0, to_int(255 - 5 * std::fabs(face->v[0]->tx - b)));
    const int32_t lb = std::min(255, to_int(5 * std::fabs(face->v[1]->tx - b)));
    const int32_t lc = std::max(0, to_int(255 - 5 * std::fabs(face->v[2]->ty - b)));
    subdivide(sink, corner(face->v[0], la), corner(face->v[1], lb), corner(face->v[2], lc), base, 0, 8);
}

void extra3d_fill_normal(uint32_t* frame, int context, Face3D* face) {
    if (face->normal->tx > 0) return;
    const int32_t s = extra3d_normal_shade(face->normal->tx);
    // The three channels are the same shade at one, two and four times the strength, cut to a
    // byte, so the stronger ones wrap: s = 100 gives 99, 199 and 142.
    const uint8_t colour[3] = {static_cast<uint8_t>(((255 * s) >> 8) & 255), static_cast<uint8_t>(((255 * s) >> 7) & 255),
                               static_cast<uint8_t>(((255 * s) >> 6) & 255)};
    triangle_fill(frame, context, face, colour);
}

void extra3d_fill_black(uint32_t* frame, int context, Face3D* face) {
    constexpr uint8_t black[3] = {0, 0, 0};
    triangle_fill(frame, context, face, black);
}

void extra3d_shade_spikes(uint32_t* frame, int context, Face3D* face) {
    if (face->index % 4 != 0) return;
    const float reveal = shading(context).reveal;
    // The same test as in extra3d_shade_reveal, so a spike appears together with its face.
    if (reveal_front(face) > reveal) return;
    const Vertex3D *a = face->v[0], *b = face->v[1], *c = face->v[2];
    // In 64 bits: corners far off the screen would overflow the sums.
    const int64_t cx = (int64_t{a->sx} + b->sx + c->sx) / 3;
    const int64_t cy = (int64_t{a->sy} + b->sy + c->sy) / 3;
    // Longest at the middle row and shorter away from it: with reveal 10 a spike is 600 pixels
    // long there and 500 at 100 rows above or below. It grows by 30 for each unit of reveal.
    const int64_t length = int64_t{to_int(reveal * 30)} + 300 - std::llabs(cy - (screen_height >> 1));
    const auto clamp = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    const int32_t x1 = clamp(cx > (screen_width >> 1) ? cx + length : cx - length);
    const int32_t y = clamp(cy), x = clamp(cx);
    // Two lines starting two rows apart meet at one point on the row between, forming a thin wedge
    // aimed away from the middle of the screen.
    draw_line_alpha(frame, x, y, x1, clamp(cy + 1), white, 255, 0);
    draw_line_alpha(frame, x, clamp(cy + 2), x1, clamp(cy + 1), white, 255, 0);
}

void extra3d_midcurve(uint32_t* frame, int, Face3D* face) {
    const int32_t o = midcurve_opacity(face);
    if (o < 0) return;
    midpoint_curve(frame, camera_point(face->v[0]), camera_point(face->v[1]), camera_point(face->v[2]),
                   static_cast<uint8_t>(o));
}

void extra3d_midcurve_burst(uint32_t* frame, int context, Face3D* face) { burst_curve(frame, context, face); }

void extra3d_midcurve_burst_one_sided(uint32_t* frame, int context, Face3D* face) {
    if (face->normal->tz < 0) return;
    burst_curve(frame, context, face);
}

// Only even faces turned to the camera and already stamped get a needle. It lasts until progress
// 100, twice as long as the burst of the same face.
void extra3d_needles(uint32_t* frame, int context, Face3D* face) {
    const Extra3dShading& sh = shading(context);
    const Vertex3D* n = face->normal;
    if (n->tz < 0 || (face->index & 1)) return;
    const int32_t t0 = start_time_of(sh, face);
    if (t0 == 0) return;
    const float p = extra3d_burst_progress(time_now.load(), t0, sh.burst_ms);
    if (p > 100) return;
    const Vertex3D *a = face->v[0], *b = face->v[1], *c = face->v[2];
    const Point3 centre = {(a->tx + b->tx + c->tx) / 3, (a->ty + b->ty + c->ty) / 3, (a->tz + b->tz + c->tz) / 3};
    // The tip leaves the centre against the normal, the opposite way to the burst, and a larger k
    // makes it slower.
    const float q = p / static_cast<float>(extra3d_needle_k(face->index));
    float qx = centre.x - n->tx * q, qy = centre.y - n->ty * q, qz = centre.z - n->tz * q;
    float r1x, r1y, r2x, r2y;
    // These turns need the tip in camera space, so they have to come before the projection below
    // overwrites qx and qy.
    gfx_rotate2d(&r1x, &r1y, centre.x, centre.y, qx, qy, 0.03f);
    gfx_rotate2d(&r2x, &r2y, centre.x, centre.y, qx, qy, -0.03f);
    float z1 = centre.z, z2 = centre.z;
    gfx_project(&qx, &qy, &qz, focal);
    gfx_project(&r1x, &r1y, &z1, focal);
    gfx_project(&r2x, &r2y, &z2, focal);
    // Opacity follows depth and wraps every 128 units: depth 100 gives 200, depth 130 gives 4.
    const uint8_t o = static_cast<uint8_t>(to_int(2 * z1) & 255);
    const int32_t tx = to_int(qx), ty = to_int(qy);
    draw_line_alpha(frame, to_int(r1x), to_int(r1y), tx, ty, white, o, 0);
    draw_line_alpha(frame, to_int(r2x), to_int(r2y), tx, ty, white, o, 0);
}

namespace {

constexpr int PATH_POINTS = 64;

// A walk's control points for extra3d_path_curve: the first vertex, then each vertex with the
// midpoint to the next, up to a vertex that left the view, spread out from the first; n of them.
struct PathPoints {
    Point3 points[PATH_POINTS];
    int32_t n = 0;
    float step = 0;
};

bool path_points(const Object3D& object, const int32_t* path, int32_t count, float spread, PathPoints& out) {
    Point3* points = out.points;
    auto vertex = [&](int32_t i) -> const Vertex3D* {
        const int32_t v = path[i];
        return v >= 0 && v < object.vertex_count ? &object.vertices[v] : nullptr;
    };
    const Vertex3D* first = vertex(0);
    if (!first || count < 1) return false;
    int32_t n = 0;
    points[n++] = camera_point(first);
    // Every round adds two points, so n stays odd and ends at 63 at most. A count of 16 gives 1 +
    // 14 * 2 = 29 points if no vertex stops the walk.
    for (int32_t i = 1; i <= count - 2 && n + 2 <= PATH_POINTS; ++i) {
        const Vertex3D* v = vertex(i);
        const Vertex3D* next = vertex(i + 1);
        if (!v || !next || v->outside) break;
        points[n++] = camera_point(v);
        points[n++] = mid(camera_point(v), camera_point(next));
    }
    float sum = 0;
    for (int32_t j = 0; j < n; ++j) sum += points[j].z;
    const float average = sum / static_cast<float>(n + 1);
    const Point3 origin = points[0];
    float s = 1.0f;
    for (int32_t j = 0; j < n; ++j) {
        Point3& p = points[j];
        p = {origin.x + (p.x - origin.x) * s, origin.y + (p.y - origin.y) * s, origin.z + (p.z - origin.z) * s};
        // The integer divisions leave the first eight points without effect on s; after that it
        // grows faster with every group of eight. With spread 1, s is 1.008 after point 15 and
        // 1.064 after point 23. Spread 0 keeps the walk's shape.
        s = static_cast<float>(s + (j / 8) * 0.001 * spread);
        s = static_cast<float>(s + (j / 16) * 0.005 * spread);
    }
    out.n = n;
    // Distant curves are small on screen and get by with fewer samples: about 20 per arc when
    // near, 10 farther off and 5 beyond 5000.
    out.step = average < 1000 ? 0.05f : average < 5000 ? 0.1f : 0.2f;
    return true;
}

// bezier_quad and gfx_project's arithmetic, step for step, where the compiler can see it.
inline float quad_inline(float a, float b, float c, float t) {
    const float u = 1.0f - t;
    const float middle = ((2.0f * u) * t) * b;
    return static_cast<float>(double(u) * u * a + double(t) * t * c + middle);
}

// The curve through the arcs of `points`, a line from each sample to the next where both lie
// deeper than 40: sampled a batch at a time before any line is drawn, so the sums of one
// sample overlap those of the next.
void path_trace(const Extra3dSink& sink, const Point3* points, int32_t segments, float step, uint8_t line_opacity) {
    constexpr int BATCH = 128;
    int32_t sx[BATCH], sy[BATCH];
    float depth[BATCH];
    const float cx = static_cast<float>(screen_width / 2), cy = static_cast<float>(screen_height / 2);
    const float end = static_cast<float>(segments);
    // Starts below the depth limit so that the first sample draws no line. This, the last point
    // and t live outside the batch loop, so the curve continues unbroken from one batch to the
    // next.
    float previous_depth = -1;
    int32_t px = 0, py = 0;
    float t = 0.0f;
    while (t < end) {
        int32_t m = 0;
        for (; m < BATCH && t < end; ++m, t += step) {
            const int32_t k = static_cast<int32_t>(t);
            const float u = t - static_cast<float>(k);
            // Arcs share their end points: arc k uses points 2k to 2k + 2, with the walk's vertex
            // in the middle as control point.
            const Point3* arc = &points[2 * k];
            const float x = quad_inline(arc[0].x, arc[1].x, arc[2].x, u);
            const float y = quad_inline(arc[0].y, arc[1].y, arc[2].y, u);
            float z = quad_inline(arc[0].z, arc[1].z, arc[2].z, u);
            // Keeps the divisions below away from zero and negative depths. Such a sample also
            // fails the depth test, so its huge coordinates never reach a line.
            if (static_cast<double>(z) <= 0.0001) z = 0.00001f;
            sx[m] = to_int(cx + (x * focal) / z);
            sy[m] = to_int(cy - (focal * y) / z);
            depth[m] = z;
        }
        for (int32_t j = 0; j < m; ++j) {
            if (depth[j] > 40 && previous_depth > 40) sink_line(sink, px, py, sx[j], sy[j], white, line_opacity, 1);
            px = sx[j];
            py = sy[j];
            previous_depth = depth[j];
        }
    }
}

// path_trace's plain twin: each sample projected and its line drawn before the next.
void path_trace_plain(uint32_t* frame, const Point3* points, int32_t segments, float step, uint8_t line_opacity) {
    float previous_depth = -1;
    int32_t px = 0, py = 0;
    for (float t = 0.0f; t < static_cast<float>(segments); t += step) {
        const int32_t k = static_cast<int32_t>(t);
        const float u = t - static_cast<float>(k);
        const Point3* arc = &points[2 * k];
        float x = bezier_quad(arc[0].x, arc[1].x, arc[2].x, u);
        float y = bezier_quad(arc[0].y, arc[1].y, arc[2].y, u);
        float z = bezier_quad(arc[0].z, arc[1].z, arc[2].z, u);
        gfx_project(&x, &y, &z, focal);
        const int32_t sx = to_int(x), sy = to_int(y);
        if (z > 40 && previous_depth > 40) draw_line_alpha(frame, px, py, sx, sy, white, line_opacity, 1);
        px = sx;
        py = sy;
        previous_depth = z;
    }
}

template <bool Plain>
int32_t path_curve(const Extra3dSink& sink, const Object3D& object, const int32_t* path, int32_t count, int32_t opacity,
                   float spread, float* step_out) {
    PathPoints p;
    if (!path_points(object, path, count, spread, p)) return 0;
    if (step_out) *step_out = p.step;
    // For 29 points this gives 13 arcs, whose last index is 26. Up to 3 points give none, and the
    // point count is returned with nothing drawn.
    const int32_t segments = (p.n - 2) >> 1;
    if (segments <= 0) return p.n;
    // Halves the opacity, so 255 becomes 127. Values up to 511 still fit the byte, which
    // extra3d_paths_spin_to relies on.
    const uint8_t line_opacity = static_cast<uint8_t>((opacity * 128) >> 8);
    // The plain route writes straight to sink.frame and ignores bands, so it suits only a sink
    // made by straight.
    if (Plain) path_trace_plain(sink.frame, p.points, segments, p.step, line_opacity);
    else path_trace(sink, p.points, segments, p.step, line_opacity);
    return p.n;
}

int32_t sink_path_curve(const Extra3dSink& sink, const Object3D& object, const int32_t* path, int32_t count,
                        int32_t opacity, float spread) {
    return path_curve<false>(sink, object, path, count, opacity, spread, nullptr);
}

}  // namespace

int32_t extra3d_path_curve(uint32_t* frame, const Object3D& object, const int32_t* path, int32_t count,
                           int32_t opacity, float spread, float* step_out) {
    return path_curve<false>(straight(frame), object, path, count, opacity, spread, step_out);
}

int32_t extra3d_path_curve_plain(uint32_t* frame, const Object3D& object, const int32_t* path, int32_t count,
                                 int32_t opacity, float spread, float* step_out) {
    return path_curve<true>(straight(frame), object, path, count, opacity, spread, step_out);
}

void extra3d_paths_start(uint32_t* frame, int context, Face3D* face) {
    Extra3dShading& sh = shading(context);
    if (!in_window(sh, face->index)) return;
    // Only an empty entry is stamped, so a face that stays in the window, or is swept again, keeps
    // its first start time and its burst runs on.
    if (sh.face_times && face->index >= 0 && face->index < extra3d_max_faces && sh.face_times[face->index] == 0)
        sh.face_times[face->index] = time_now.load();
    all_paths(frame, context, face, 255);
}

void extra3d_paths_window(uint32_t* frame, int context, Face3D* face) {
    if (!in_window(shading(context), face->index)) return;
    all_paths(frame, context, face, 255);
}

void extra3d_paths_band(uint32_t* frame, int context, Face3D* face) {
    const Extra3dShading& sh = shading(context);
    // The low byte is compared, so the window repeats every 256 faces over a large model.
    if (!in_window(sh, face->index & 255)) return;
    // Full at the band and fading by 7 per unit of distance: 185 at 10, and 0 from about 37 on.
    const int32_t o = std::max(0, to_int(255 - 7 * std::fabs(face->v[0]->tx - sh.band)));
    all_paths(frame, context, face, o);
}

void extra3d_path_blink(uint32_t* frame, int context, Face3D* face) {
    // Shows one group of faces for 64 clock units at a time, stepping through the low index values
    // 0 to 14 in 960 units.
    if ((face->index & 15) != (time_now.load() >> 6) % 15) return;
    // Only the first walk is drawn, so the two zeros are never read.
    const int32_t o[3] = {96, 0, 0};
    face_paths(straight(frame, context), face, o, 1, EXTRA3D_WALK, shading(context).spread);
}

void extra3d_paths_spin(uint32_t* frame, int context, Face3D* face) {
    extra3d_paths_spin_to(straight(frame, context), face);
}

void extra3d_paths_spin_to(const Extra3dSink& sink, Face3D* face) {
    const Vertex3D* n = face->normal;
    if (n->tz < 0) return;
    const float t = static_cast<float>(time_now.load());
    float rx, ry, rz;
    gfx_rotate3d(&rx, &ry, &rz, n->x, n->y, n->z, t / 400, t / 555, t / 333);
    // The first walk reaches 384 when rz is -1, which path_curve halves to 192. The other two are
    // brightest when the turned normal lies along x or y.
    const int32_t o[3] = {to_int(192 - 192 * rz), std::abs(to_int(192 * rx)),
                          std::abs(to_int(192 * ry))};
    // Uses only the first 16 entries of each walk. The spread grows with the face index, so face
    // 500 gets 10 more than face 0 and the strands fan out unevenly.
    face_paths(sink, face, o, 3, 16, static_cast<float>(face->index) / 50 + shading(sink.context).spread);
}
