// The "banner" crossfade: four strips of the old or the new picture slide, rise, fall or
// turn in over the other.
#include <algorithm>

#include "gfx/blit.h"
#include "gfx/curves.h"
#include "gfx/model3d/mesh3d.h"
#include "gfx/raster/raster.h"
#include "mixer/mixer_local.h"

namespace {
// Puts the resting picture in the output, then draws four strips of the other one over it at
// places worked out from elapsed / duration alone. Params 0 to 3 shift flat strips with gfx_blit;
// param 4 turns textured ones, two triangles each, built beforehand by xf_banner_geometry_build.
// That build uses the screen size of its time, so it has to run again when the size changes. The
// faces point into the static vertex array.
Vertex3D xf_banner_vertices[16];
Face3D xf_banner_faces[8];
}  // namespace

void xf_banner_geometry_build() {
    const int32_t w = screen_width, h = screen_height;
    const int32_t q = h >> 2, hw = w / 2, hh = h / 2;
    const float fh = static_cast<float>(h > 0 ? h : 1);
    for (int32_t s = 0; s < 4; ++s) {
        const float top = static_cast<float>(q * s - hh), bottom = static_cast<float>(q * (s + 1) - hh);
        // v runs from 1 at the top downwards, and the bottom edge takes the strip's own last row.
        // At height 480 strip 1 spans y -120 to 0 and v 0.75 to about 0.502.
        const float v_top = 1.0f - static_cast<float>(q * s) / fh;
        const float v_bottom = 1.0f - static_cast<float>(q * (s + 1) - 1) / fh;
        const float left = static_cast<float>(-hw), right = static_cast<float>((w - 1) - hw);
        const float corners[4][4] = {{left, top, 0, v_top},
                                     {right, top, 1, v_top},
                                     {right, bottom, 1, v_bottom},
                                     {left, bottom, 0, v_bottom}};
        for (int c = 0; c < 4; ++c) {
            Vertex3D& v = xf_banner_vertices[4 * s + c];
            v = Vertex3D{};
            v.x = corners[c][0], v.y = corners[c][1], v.z = 256.0f;
            v.u = corners[c][2], v.v = corners[c][3];
        }
        Face3D& a = xf_banner_faces[2 * s];
        Face3D& b = xf_banner_faces[2 * s + 1];
        a = Face3D{};
        b = Face3D{};
        a.v[0] = &xf_banner_vertices[4 * s], a.v[1] = &xf_banner_vertices[4 * s + 1],
        a.v[2] = &xf_banner_vertices[4 * s + 2];
        b.v[0] = &xf_banner_vertices[4 * s], b.v[1] = &xf_banner_vertices[4 * s + 2],
        b.v[2] = &xf_banner_vertices[4 * s + 3];
    }
}

void xf_banner(uint32_t* out, uint32_t* snapshot, const uint32_t* live, int32_t elapsed, int32_t duration,
               int32_t param) {
    const int64_t w = screen_width, h = screen_height;
    const int64_t q = h >> 2, r = w >> 2, e = elapsed, d = duration;
    // Param 0 moves the old picture off the new one; the others bring the new one in over the old.
    uint32_t* moving = param != 0 ? const_cast<uint32_t*>(live) : snapshot;  // read only
    frame_copy(out, param != 0 ? snapshot : live);
    if (param < 0 || param > 4) return;
    Picture m = frame_picture(moving);
    if (param < 4) {
        for (int64_t i = 0; i < 4; ++i) {
            int64_t x = 0, y = 0;
            switch (param) {
                case 0: {
                    // Lower strips travel faster, and the clamp holds them once out: at width 640
                    // strip 3 is gone after 4/7 of the duration, strip 0 at its end. The division
                    // needs a nonzero duration.
                    const int64_t a = std::min((w + i * r) * e / d, w);
                    x = (i & 1) ? a : -a;
                    y = i * q;
                    break;
                }
                case 1: {
                    // All strips move at one speed from staggered starts, so strip 0 arrives at
                    // 4/7 and strip 3 at the end.
                    const int64_t b = std::max<int64_t>(i * r + w - (w * e + 3 * r * e) / d, 0);
                    x = (i & 1) ? -b : b;
                    y = i * q;
                    break;
                }
                // The strips start together below the screen, and the top one has the furthest to
                // rise.
                case 2: y = h - ((4 - i) * q * e) / d; break;
                // They start together just above the screen: with q 120, strip 2 is at -120, then
                // 60 at half time, then 240.
                default: y = ((i + 1) * q * e) / d - q; break;
            }
            gfx_blit(out, static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(w),
                     static_cast<int32_t>(q), m, 0, static_cast<int32_t>(i * q));
        }
        return;
    }
    const double t = static_cast<double>(static_cast<float>(elapsed)) * 3.141592653 /
                     static_cast<double>(static_cast<float>(duration));
    for (Face3D& f : xf_banner_faces) f.texture = &m;
    if (!xf_banner_faces[0].v[0]) return;  // the strips were never built
    for (int n = 0; n < 16; ++n) {
        Vertex3D& v = xf_banner_vertices[n];
        const int32_t s = n / 4;
        // The strip's middle row, measured from the screen's centre: -180 for strip 0 at height
        // 480. The strip turns about it.
        const int32_t cy =
            s * static_cast<int32_t>(q) + (static_cast<int32_t>(h) >> 3) - (static_cast<int32_t>(h) >> 1);
        const float a0 = static_cast<float>(s * 0.4151053355315315 + 0.9497106671333313);
        // t runs from 0 to pi, and a strip lies flat once t passes its start angle: strip 0 after
        // about 30% of the duration, strip 3 after about 70%.
        const float angle = static_cast<float>(std::max(0.0, static_cast<double>(a0) - t));
        // The result goes to tx, ty and tz, so the built x, y and z stay as they are for the next
        // frame.
        gfx_rotate3d_offset(&v.tx, &v.ty, &v.tz, v.x, v.y, v.z, 0.0f, static_cast<float>(-cy), -256.0f, angle,
                            0.0f, 0.0f);
        v.ty += static_cast<float>(cy);
        v.tz += 256.0f;
        gfx_project_int(&v.sx, &v.sy, v.tx, v.ty, v.tz, 256.0f);
    }
    // Counting down draws the bottom strip first and the top one last.
    for (int f = 7; f >= 0; --f) triangle_fill_textured(out, 0, &xf_banner_faces[f], 0);
    // The faces outlive this call, but m does not.
    for (Face3D& f : xf_banner_faces) f.texture = nullptr;
}
