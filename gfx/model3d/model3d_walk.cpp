// Drawing a walk over a mesh as a smooth curve: quadratic segments through the midpoints
// of its edges, bent away from its start, in white anti-aliased lines.
#include <cmath>

#include "gfx/curves.h"
#include "gfx/model3d/render3d_local.h"
#include "gfx/raster/raster.h"

namespace {

struct WalkPoint {
    float x, y, z;
};

}  // namespace

void object3d_draw_walk(uint32_t* destination, const Object3D& object, const int32_t* walk, int32_t count,
                        int opacity, float bend, int32_t limit) {
    if (limit > 256 || count <= 0) return;
    auto valid = [&](int32_t index) { return index >= 0 && index < object.vertex_count; };
    if (!valid(walk[0])) return;
    WalkPoint points[WALK_POINTS];
    int32_t n = 0;
    const Vertex3D& first = object.vertices[walk[0]];
    points[n++] = {first.tx, first.ty, first.tz};
    // Each step adds a walk vertex and the midpoint to the next; the store keeps whole steps.
    for (int32_t k = 1; k < count - 1 && n - 1 < 2 * limit && n + 2 <= WALK_POINTS; ++k) {
        if (!valid(walk[k]) || !valid(walk[k + 1])) break;
        const Vertex3D& v = object.vertices[walk[k]];
        if (v.outside) break;
        const Vertex3D& next = object.vertices[walk[k + 1]];
        points[n++] = {v.tx, v.ty, v.tz};
        points[n++] = {(v.tx + next.tx) * 0.5f, (v.ty + next.ty) * 0.5f, (v.tz + next.tz) * 0.5f};
    }
    float depth_sum = 0;
    for (int32_t i = 0; i < n; ++i) depth_sum += points[i].z;
    const float mean_depth = depth_sum / float(n + 1);

    const WalkPoint p0 = points[0];
    float c = 1.0f;
    for (int32_t i = 0; i < n; ++i) {
        points[i] = {(points[i].x - p0.x) * c + p0.x, (points[i].y - p0.y) * c + p0.y, (points[i].z - p0.z) * c + p0.z};
        c += float(i / 8) * 0.001f * bend + float(i / 16) * 0.005f * bend;
    }

    const float step = mean_depth < 1000.0f ? 0.05f : mean_depth < 5000.0f ? 0.1f : 0.2f;
    const int32_t segments = (n - 1 - 2) / 2;  // points after the first, less one segment's end
    const uint8_t white[3] = {255, 255, 255};
    const int clamped = opacity < 0 ? 0 : opacity > 255 ? 255 : opacity;
    const uint8_t alpha = uint8_t((clamped * 128) / 256);
    float previous_depth = -1.0f;
    int32_t previous_x = 0, previous_y = 0;
    for (float t = 0.0f; t < float(segments); t += step) {
        const int32_t s = int32_t(t);
        const float f = t - float(s);
        const WalkPoint &a = points[2 * s], &b = points[2 * s + 1], &e = points[2 * s + 2];
        float x = bezier_quad(a.x, b.x, e.x, f), y = bezier_quad(a.y, b.y, e.y, f), z = bezier_quad(a.z, b.z, e.z, f);
        gfx_project(&x, &y, &z, float(FOCAL));
        if (x != x || y != y) z = -1.0f;  // no point to draw to: the chain breaks here
        const int32_t sx = render3d_to_int(x, 0), sy = render3d_to_int(y, 0);
        if (z > 40.0f && previous_depth > 40.0f) draw_line_alpha(destination, previous_x, previous_y, sx, sy, white, alpha, 1);
        previous_depth = z, previous_x = sx, previous_y = sy;
    }
}
