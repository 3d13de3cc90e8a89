// K77 layer 5: the purple spiral that turns and fades out within twenty steps.
#include <cmath>
#include <cstdint>

#include "core/engine.h"
#include "gfx/raster/raster.h"
#include "sources/oldschool/k77/k77.h"

int32_t k77_spiral_level = 0;
float k77_spiral_angle = 0.0f;

int32_t k77_layer5_spiral(K77State& s, uint32_t* frame, int32_t hit, int32_t steps) {
    if (hit) k77_spiral_level = 32;
    if (steps >= 1) {
        for (int32_t i = 0; i < steps; ++i) k77_spiral_angle = static_cast<float>(double{k77_spiral_angle} - 0.11);
        for (int32_t i = 0; i < steps && k77_spiral_level != 0; ++i) k77_spiral_level = k77_spiral_level * 233 / 255;
    }
    const uint8_t colour[3] = {static_cast<uint8_t>(4 * k77_spiral_level), 0, static_cast<uint8_t>(5 * k77_spiral_level)};
    const double cx = s.centre_x, cy = s.centre_y;
    const float r0 = static_cast<float>(screen_width * 100 / 640);
    const float dr = static_cast<float>(screen_height / 160);
    const double a = k77_spiral_angle;
    draw_line_alpha(frame, k77_to_int(cx + std::sin(a) * r0), k77_to_int(cy + std::cos(a) * r0), s.centre_x,
                    s.centre_y, colour, 255, 0);
    float theta = static_cast<float>(a), r = r0, n = 3.0f;
    // Far from zero the float angle stops moving by 0.2: the segment count is bounded so the
    // walk always ends (it is 158 for angles of ordinary size).
    for (int32_t seg = 0; seg < 400; ++seg) {
        const double t2 = double{theta} + 0.2;
        const float e = n + r;
        draw_line_alpha(frame, k77_to_int(cx + std::sin(double{theta}) * r), k77_to_int(cy + std::cos(double{theta}) * r),
                        k77_to_int(cx + std::sin(t2) * e), k77_to_int(cy + std::cos(t2) * e), colour, 255, 0);
        theta = static_cast<float>(t2);
        n += 1.0f;
        r += dr;
        if (!(double{theta} < a + 31.41592653)) break;
    }
    return k77_spiral_level != 0 ? 1 : 0;
}
