// K77 layer 8: a rotating fractal of rings grown out of the centre, with its pen line.
#include <cmath>
#include <cstdint>

#include "core/engine.h"
#include "gfx/raster/raster.h"
#include "gfx/shapes.h"
#include "sources/oldschool/k77/k77.h"

// Draws a ring growing from the frame centre, filled with smaller rings that touch their parent
// from inside, five levels deep. A hit restarts the size and flips the turning direction; the
// steps then advance size, divisor and angle, which these globals keep between calls. The layer
// draws the outer ring itself, then spokes and k77_ring_fractal call each other until the depth
// runs out, moving one shared pen in K77State.
float k77_rings_size = 0.0f;
float k77_rings_growth = 0.0f;
float k77_rings_divisor = 0.0f;
int32_t k77_rings_reverse = 0;
float k77_rings_angle = 0.0f;
int32_t k77_rings_drawn = 0, k77_rings_lines = 0;

namespace {
constexpr uint8_t ring_green[3] = {128, 255, 0};
constexpr uint8_t pen_white[3] = {255, 255, 255};

// The three spokes of one ring: children placed, recursed into, then the pen line.
void spokes(K77State& s, uint32_t* frame, int32_t x, int32_t y, int32_t radius, const uint8_t* colour, float angle,
            float divisor, int32_t branches, int32_t depth) {
    const float q = static_cast<float>(radius) / divisor;
    const int32_t child = k77_to_int(q);
    // Parent radius less child radius, so the rings touch: radius 100 and divisor 4 give a child
    // of 25 centred 75 away.
    const float d = static_cast<float>(radius) - q;
    const double step = 6.283185306 / branches;
    float a = 0.0f;
    do {
        const double theta = double{a + angle};
        s.pen_x = k77_to_int(x + std::sin(theta) * d);
        s.pen_y = k77_to_int(y + std::cos(theta) * d);
        // The child gets its centre by value because its own spokes move the shared pen. After a
        // child that recursed, pen and pen_prev are equal, so the line below has no length; the
        // long lines come from the innermost calls.
        k77_ring_fractal(s, frame, s.pen_x, s.pen_y, child, colour, angle, divisor, branches, depth);
        draw_line_alpha(frame, s.pen_prev_x, s.pen_prev_y, s.pen_x, s.pen_y, pen_white, 255, 0);
        ++k77_rings_lines;
        s.pen_prev_x = s.pen_x;
        s.pen_prev_y = s.pen_y;
        a = static_cast<float>(double{a} + step);
    } while (6.283185306 > a);
}
}  // namespace

void k77_ring_fractal(K77State& s, uint32_t* frame, int32_t x, int32_t y, int32_t radius, const uint8_t* colour,
                      float angle, float divisor, int32_t branches, int32_t depth) {
    // A negative branch count would step the angle backwards in spokes and its loop would not end.
    if (depth <= 0 || branches <= 0) return;
    gfx_ring_aa(frame, x, y, radius, colour, 255);
    ++k77_rings_drawn;
    spokes(s, frame, x, y, radius, colour, angle, divisor, branches, depth - 1);
}

int32_t k77_layer8_rings(K77State& s, uint32_t* frame, int32_t hit, int32_t steps) {
    if (hit) {
        k77_rings_size = 0.0f;
        k77_rings_growth = 8.0f;
        k77_rings_divisor = 4.0f;
        k77_rings_reverse ^= 1;
    }
    for (int32_t i = 0; i < steps; ++i) {
        if (k77_rings_divisor > 2.0f) k77_rings_divisor = static_cast<float>(double{k77_rings_divisor} - 0.025);
        k77_rings_size += k77_rings_growth;
        if (k77_rings_growth > 5.0f) k77_rings_growth -= 0.5f;
        k77_rings_angle = static_cast<float>(double{k77_rings_angle} + (k77_rings_reverse == 1 ? -0.005 : 0.005));
    }
    // Before the first hit there is no divisor to place inner rings by: nothing is drawn.
    if (!(k77_rings_divisor > 0.0f)) return k77_rings_size < 400.0f ? 1 : 0;
    const int32_t R = k77_to_int(static_cast<float>(screen_height) * k77_rings_size / 480.0f);
    s.pen_prev_x = s.centre_x;
    s.pen_prev_y = s.centre_y;
    k77_rings_drawn = 1, k77_rings_lines = 0;
    gfx_ring_aa(frame, s.centre_x, s.centre_y, R, ring_green, 255);
    spokes(s, frame, s.centre_x, s.centre_y, R, ring_green, k77_rings_angle, k77_rings_divisor, 3, 5);
    // Growth falls from 8 to 5 in six steps, so the size passes 400 on step 78 after a hit: 40.5 +
    // 72 * 5 = 400.5.
    return k77_rings_size < 400.0f ? 1 : 0;
}
