// A picture drawn scaled and rotated about a centre, as two textured faces.
#include <cmath>

#include "gfx/raster/raster.h"
#include "gfx/raster/raster_local.h"

void gfx_blit_rotozoom(uint32_t* dst, int32_t context, int32_t centre_x, int32_t centre_y, float zoom,
                       float angle, const Picture* picture) {
    if (!picture || !raster_context_ok(context & 0x00FFFFFF)) return;  // one log line, not one a face
    const int32_t w = picture->width, h = picture->height;
    const int32_t hw = w / 2, hh = h / 2;
    // Corner offsets in single precision, truncated toward zero.
    const float x0 = std::trunc(static_cast<float>(-hw) * zoom), x1 = std::trunc(static_cast<float>(w - hw) * zoom);
    const float y0 = std::trunc(static_cast<float>(-hh) * zoom), y1 = std::trunc(static_cast<float>(h - hh) * zoom);
    const double s = std::sin(static_cast<double>(angle)), c = std::cos(static_cast<double>(angle));
    constexpr int32_t far = 1 << 30;  // a zoom beyond any screen still gives a whole corner
    Vertex3D corners[4] = {};
    const float at[4][4] = {{x0, y0, 0.0f, 0.01f}, {x1, y0, 0.99f, 0.01f}, {x0, y1, 0.0f, 0.99f}, {x1, y1, 0.99f, 0.99f}};
    for (int i = 0; i < 4; ++i) {
        const double x = at[i][0], y = at[i][1];
        corners[i].sx = raster_trunc_clamp(centre_x + std::trunc(x * c - y * s), -far, far);
        corners[i].sy = raster_trunc_clamp(centre_y + std::trunc(x * s + y * c), -far, far);
        corners[i].tz = 1.0f;
        corners[i].u = at[i][2];
        corners[i].v = at[i][3];
    }
    // The filler only reads the texture.
    Picture* texture = const_cast<Picture*>(picture);
    Face3D first = {}, second = {};
    first.v[0] = &corners[0], first.v[1] = &corners[1], first.v[2] = &corners[2];
    second.v[0] = &corners[1], second.v[1] = &corners[2], second.v[2] = &corners[3];
    first.texture = second.texture = texture;
    triangle_fill_textured(dst, context, &first, 0);
    triangle_fill_textured(dst, context, &second, 0);
}
