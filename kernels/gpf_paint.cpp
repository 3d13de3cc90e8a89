// The arc painter: strokes from random seeds to nearby pixels of a similar colour.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/engine.h"
#include "gfx/frame_ops.h"
#include "gfx/model3d/mesh3d.h"
#include "gfx/raster/raster.h"
#include "gfx/shapes.h"
#include "kernels/kernels1.h"
#include "platform/crt_rand.h"

namespace {
constexpr int kSeedTries = 256;   // draws for a seed pixel brighter than black
constexpr int kStrokeTries = 64;  // colour checks a line or triangle stroke may fail

// Settings shared by all strokes of one call. Distances are in pixels and spread in whole degrees,
// but start and arc are already radians. Nothing here changes while painting.
struct Arcs {
    const uint32_t* src;
    int32_t w, h, start_dist, end_dist, spread, tolerance;
    float start, arc;

    // Each of the three colour bytes must differ by no more than the tolerance; the fourth is
    // ignored. A negative tolerance matches nothing, not even equal colours.
    bool close(uint32_t a, uint32_t b) const {
        for (int s = 0; s < 24; s += 8)
            if (std::abs(int32_t((a >> s) & 255) - int32_t((b >> s) & 255)) > tolerance) return false;
        return true;
    }
    // The first point on the arcs about (cx, cy) whose colour is close to `seed`.
    bool search(int32_t cx, int32_t cy, uint32_t seed, int32_t& px, int32_t& py) const {
        // Radii go outward, so a match at a smaller distance wins. With start_dist above end_dist
        // the search fails without drawing a random number.
        for (int32_t r = start_dist; r <= end_dist; ++r) {
            // Every radius draws its own starting angle, a whole number of degrees from 0 to
            // spread - 1 added to start.
            float a = float(crt_rand() % spread) * 6.283185306f / 360.0f + start;
            const float end = a + arc;
            while (end > a) {
                // Sine goes with x and cosine with y, so angle 0 points down the picture and a
                // quarter turn points right.
                const int32_t x = int32_t(float(cx) + float(r) * std::sin(a));
                const int32_t y = int32_t(float(cy) + float(r) * std::cos(a));
                // Leaving the picture gives up the rest of this radius only; the next radius
                // starts at a fresh angle.
                if (x < 0 || y < 0 || x >= w || y >= h) break;
                if (close(src[size_t(y) * size_t(w) + size_t(x)], seed)) {
                    px = x, py = y;
                    return true;
                }
                // A hundredth of pi per step, about 50 tests for a 90-degree arc at any radius.
                a += 0.031415926f;
            }
        }
        return false;
    }
    // Runs the samples through the running-colour test; returns how many count.
    template <typename Each>
    int32_t sample(uint32_t& running, Each each) const {
        int32_t counted = 0;
        // There is no bounds check here, so callers must pass points inside the picture; theirs
        // lie between corners that are already inside.
        each([&](int32_t x, int32_t y) {
            const uint32_t p = src[size_t(y) * size_t(w) + size_t(x)];
            // A rejected sample leaves the running colour as it was, so outliers cannot pull it
            // away.
            if (!close(p, running)) return;
            ++counted;
            uint32_t mean = 0;
            // Each accepted sample weighs half, so later ones count most: 100 followed by 110
            // gives 105, and then 120 gives 112.
            for (int s = 0; s < 24; s += 8) mean |= ((((running >> s) & 255) + ((p >> s) & 255)) >> 1) << s;
            running = mean;
        });
        return counted;
    }
};

void set_colour(uint8_t* rgb, uint32_t p) {
    rgb[0] = uint8_t(p >> 16), rgb[1] = uint8_t(p >> 8), rgb[2] = uint8_t(p);
}
}  // namespace

// Shader 0 draws a line, 1 a triangle, 2 a rectangle, 3 a ring and 4 a walk of joined lines.
// Colours are read from src and strokes go to dst. The callback, which may be null, hears only of
// walk segments and filled triangles, with the shader number first.
void pe_gpf_paint(uint32_t* dst, int32_t context, const uint32_t* src, int32_t steps, int32_t walk_steps,
                  int32_t shader, int32_t alfa, int32_t fill, int32_t start_dist, int32_t end_dist,
                  int32_t angle_start, int32_t angle_spread, int32_t arc_length, int32_t tolerance, int32_t,
                  int32_t fade, GpfCallback callback) {
    const int32_t w = screen_width, h = screen_height;
    if (!dst || !src || w < 1 || h < 1 || shader < 0 || shader > 4) return;
    // Beyond fade 0 the sum passes 255; held to a valid alpha.
    const int32_t outline =
        std::clamp(int32_t(float((100 - fade) * alfa / 255) + float(alfa * fade)), 0, 255);
    // The spread is a divisor in search, so it is held to at least 1.
    const Arcs arcs{src, w, h, start_dist, end_dist, std::max(angle_spread, 1), tolerance,
                    float(angle_start) * 6.283185306f / 360.0f, 2.0f * float(arc_length) * 3.141592653f / 360.0f};
    for (int32_t stroke = 0; stroke < steps; ++stroke) {
        // Only a failed colour check in shaders 0 and 1 comes round again, with a new seed; every
        // other outcome leaves this loop and ends the stroke.
        for (int attempt = 0; attempt < kStrokeTries; ++attempt) {
            int32_t x0 = 0, y0 = 0, tries = 0;
            uint32_t seed = 0;
            for (; tries < kSeedTries; ++tries) {
                x0 = crt_rand() % w, y0 = crt_rand() % h;
                seed = src[size_t(y0) * size_t(w) + size_t(x0)];
                // The masks drop the low three bits, so one channel of 8 or more is enough, while
                // 7, 7, 7 still counts as black.
                if ((seed & 0xF8u) || (seed & 0xF800u) || (seed & 0xF80000u)) break;
            }
            if (tries == kSeedTries) break;  // no seed: the stroke gives up
            uint8_t colour[3];
            set_colour(colour, seed);
            if (shader == 4) {
                int32_t cx = x0, cy = y0, px = 0, py = 0;
                // Each step searches from the last point but compares with the first seed colour,
                // so the walk cannot drift from shade to shade. It ends at the first failed
                // search.
                for (int32_t left = walk_steps; left > 0 && arcs.search(cx, cy, seed, px, py); --left) {
                    draw_line_alpha(dst, cx, cy, px, py, colour, 255, 0);
                    if (callback) callback(4, cx, cy, px, py, 0, 0, colour, 255);
                    cx = px, cy = py;
                }
                break;
            }
            int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            // The triangle's extra corner is searched first; swapping the two searches would
            // change which random numbers each one gets.
            if (shader == 1 && !arcs.search(x0, y0, seed, x1, y1)) break;
            if (!arcs.search(x0, y0, seed, x2, y2)) break;
            uint32_t running = seed;
            if (shader == 0) {
                const int32_t counted = arcs.sample(running, [&](auto take) {
                    for (float t = 0; t < 1.0f; t += 0.05f)
                        take(int32_t(float(x0) + t * float(x2 - x0)), int32_t(float(y0) + t * float(y2 - y0)));
                });
                // 15 of about 20 samples along the line must match.
                if (counted < 20 * 75 / 100) continue;  // not counted: another try
                set_colour(colour, running);
                draw_line_alpha(dst, x0, y0, x2, y2, colour, 255, 0);
                break;
            }
            if (shader == 1) {
                const int32_t counted = arcs.sample(running, [&](auto take) {
                    // u runs along both edges from the seed corner and v crosses between them. At
                    // u = 0 all samples fall on the seed itself.
                    for (float u = 0; u < 1.0f; u += 0.05f) {
                        const float ax = float(x0) + u * float(x2 - x0), ay = float(y0) + u * float(y2 - y0);
                        const float bx = float(x0) + u * float(x1 - x0), by = float(y0) + u * float(y1 - y0);
                        for (float v = 0; v < 1.0f; v += 0.05f) take(int32_t(bx + v * (ax - bx)), int32_t(by + v * (ay - by)));
                    }
                });
                // 360 of about 400 samples must match, a stricter share than for the line.
                if (counted < 400 * 90 / 100) continue;
                set_colour(colour, running);
                if (fill) {
                    Vertex3D corners[3] = {};
                    corners[0].sx = x0, corners[0].sy = y0;
                    corners[1].sx = x2, corners[1].sy = y2;
                    corners[2].sx = x1, corners[2].sy = y1;
                    Face3D face{};
                    // The face points into the local corners, so neither outlives this attempt.
                    face.v[0] = &corners[0], face.v[1] = &corners[1], face.v[2] = &corners[2];
                    triangle_fill(dst, context, &face, colour);
                    if (callback) callback(1, x0, y0, x2, y2, x1, y1, colour, 255);
                } else {
                    draw_line_alpha(dst, x0, y0, x2, y2, colour, uint8_t(outline), 0);
                    draw_line_alpha(dst, x2, y2, x1, y1, colour, uint8_t(outline), 0);
                    draw_line_alpha(dst, x1, y1, x0, y0, colour, uint8_t(outline), 0);
                }
                break;
            }
            if (shader == 2) gfx_rect_alpha(dst, x0, y0, x2, y2, colour, outline);
            if (shader == 3) {
                // The spans count both end pixels: from (10, 20) to (12, 23) they are 3 and 4, and
                // the size passed on is 5.
                const double dx = x2 - x0 + 1, dy = y2 - y0 + 1;
                gfx_ring_alpha(dst, (x0 + x2) / 2, (y0 + y2) / 2, int32_t(std::sqrt(dx * dx + dy * dy)), colour, outline);
            }
            break;
        }
    }
}
