// 3D plane: the picture as a turned, scaled plane drawn in perspective.
#include <cmath>

#include "core/engine.h"
#include "core/picture.h"
#include "gfx/model3d/mesh3d.h"
#include "gfx/raster/raster.h"
#include "kernels/textured.h"

// Turns a flat rectangle with the screen's proportions about three axes, projects its corners in
// perspective and draws it as two textured triangles straight into dst. The corners live in a
// local array that both faces point into, so they must be complete before the fill.
void pe_3dplane(uint32_t* dst, int32_t channel, const Picture* texture, float angle_x, float angle_y, float angle_z,
                float scale, int32_t shift_x, int32_t shift_y) {
    const int32_t w = screen_width, h = screen_height;
    if (!dst || !texture || w <= 0 || h <= 0) return;
    const float hh = float(32 * h / w);
    Vertex3D p[4] = {};
    const float corner[4][4] = {{-32, -hh, 0.0025f, 0.0025f},
                                {32, -hh, 0.9975f, 0.0025f},
                                {32, hh, 0.9975f, 0.9975f},
                                {-32, hh, 0.0025f, 0.9975f}};
    const float cz = std::cos(angle_z), sz = std::sin(angle_z);
    const float cy = std::cos(angle_y), sy = std::sin(angle_y);
    const float cx = std::cos(angle_x), sx = std::sin(angle_x);
    // An unturned plane has tz = 64, so its corner at x = 32 lands 32 * w / 64 = w / 2 from the
    // centre: scale 1 fills the width.
    const float f = float(w) * scale;
    for (int i = 0; i < 4; ++i) {
        Vertex3D& v = p[i];
        v.x = corner[i][0], v.y = corner[i][1], v.z = 0, v.u = corner[i][2], v.v = corner[i][3];
        // Row vector times the turn: about z first, then y, then x.
        const float x1 = v.x * cz - v.y * sz, y1 = v.x * sz + v.y * cz, z1 = v.z;
        const float x2 = x1 * cy + z1 * sy, y2 = y1, z2 = -x1 * sy + z1 * cy;
        v.tx = x2;
        v.ty = y2 * cx - z2 * sx;
        // The 64 keeps the plane ahead of the eye: at 640 x 480 a corner lies 40 from the centre,
        // so tz stays near 24 or above and the divisions hold.
        v.tz = y2 * sx + z2 * cx + 64.0f;
        v.sx = int32_t(v.tx * f / v.tz + float(w / 2)) - shift_x;
        v.sy = int32_t(v.ty * f / v.tz + float(h / 2)) - shift_y;
    }
    Face3D faces[2] = {};
    faces[0].v[0] = &p[0], faces[0].v[1] = &p[1], faces[0].v[2] = &p[2];
    faces[1].v[0] = &p[2], faces[1].v[1] = &p[3], faces[1].v[2] = &p[0];
    for (Face3D& face : faces) {
        face.texture = const_cast<Picture*>(texture);
        triangle_fill_textured(dst, channel, &face, 0);
    }
}
