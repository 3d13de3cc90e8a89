// K77 layer 12: a spinning point-symmetric line web that collapses into the centre.
#include <cmath>
#include <cstdint>

#include "core/engine.h"
#include "gfx/raster/raster.h"
#include "platform/crt_rand.h"
#include "sources/oldschool/k77/k77.h"

// Turns sixteen random points in space, draws them with their mirror images through the centre as
// a web of lines, and shrinks the web to nothing as its life runs out. A hit picks new points and
// sets the life to 64; each step takes 2, so a web lasts 32 steps. The screen offsets are computed
// for all points before the lines are drawn, because each line needs two of them.
int32_t k77_web_life = 0;

int32_t k77_layer12_web(K77State& s, uint32_t* frame, int32_t hit, int32_t steps, int32_t size) {
    const int32_t W = screen_width, H = screen_height;
    static constexpr uint8_t white[3] = {255, 255, 255};
    static constexpr uint8_t amber[3] = {255, 192, 0};
    int64_t R = (int64_t{size} * 4 + 1) * H / 480;
    // The placement needs a non-zero cube edge: a small screen with size 0 places at the origin.
    if (R == 0) R = 1;
    const int64_t span = R < 0 ? -R : R;
    if (hit) {
        for (K77WebPoint& p : s.web) {
            p.base_x = static_cast<double>(crt_rand() % span);
            p.base_y = static_cast<double>(crt_rand() % span);
            p.base_z = static_cast<double>(crt_rand() % span);
        }
        k77_web_life = 64;
    }
    if (steps > 0) {
        // Point k turns k + 1 times as fast as point 0, so the web keeps changing shape. A hit
        // does not reset the angles.
        for (int32_t k = 0; k < 16; ++k)
            for (int32_t n = 0; n < steps; ++n) s.web[k].angle += 0.005 * (k + 1);
        // Computed in 64 bits so that a large step count cannot overflow, then held at 0 so the
        // scale f never turns negative.
        const int64_t life = int64_t{k77_web_life} - 2 * int64_t{steps};
        k77_web_life = life > 0 ? static_cast<int32_t>(life) : 0;
    }
    const double f = k77_web_life / 64.0;
    for (K77WebPoint& p : s.web) {
        // The same angle is used for three turns in a row, about z, then x, then y. The final
        // depth is not needed, as the points are projected by dropping it.
        const double sn = std::sin(p.angle), c = std::cos(p.angle);
        const double x1 = p.base_x * c - p.base_y * sn, y1 = p.base_x * sn + p.base_y * c;
        const double y2 = y1 * c - p.base_z * sn, z2 = y1 * sn + p.base_z * c;
        const double x3 = x1 * c + z2 * sn;
        p.screen_x = x3 * f;
        p.screen_y = y2 * f;
    }
    const int32_t cx = s.centre_x, cy = s.centre_y;
    auto plus_x = [&](int k) { return k77_to_int(cx + s.web[k].screen_x); };
    auto plus_y = [&](int k) { return k77_to_int(cy + s.web[k].screen_y); };
    auto minus_x = [&](int k) { return k77_to_int(cx - s.web[k].screen_x); };
    auto minus_y = [&](int k) { return k77_to_int(cy - s.web[k].screen_y); };
    // Inset of the outer line ends, in pixels: 128 at full life and 0 at the end, so they move out
    // to the frame's edge while the web shrinks.
    const int32_t m = 2 * k77_web_life;
    draw_line_alpha(frame, cx, cy, plus_x(0), plus_y(0), white, 255, 0);
    // Since 3 and 16 share no factor, the first sixteen rounds reach every point; the other eleven
    // repeat some. Each round joins k to the point four further on: white between points on the
    // same side, amber between a point and a mirrored one.
    for (int32_t i = 0; i <= 78; i += 3) {
        const int k = i % 16, j = (i + 4) % 16;
        draw_line_alpha(frame, plus_x(k), plus_y(k), plus_x(j), plus_y(j), white, 255, 0);
        draw_line_alpha_dotted(frame, minus_x(k), minus_y(k), plus_x(j), plus_y(j), 2, amber, 255, 0);
        draw_line_alpha(frame, minus_x(k), minus_y(k), minus_x(j), minus_y(j), white, 255, 0);
        draw_line_alpha_dotted(frame, plus_x(k), plus_y(k), minus_x(j), minus_y(j), 2, amber, 255, 0);
        // Rounds 0, 3, 6 and 9 also tie one corner each to the point of that number.
        if (i == 0) draw_line_alpha_dotted(frame, m, m, plus_x(0), plus_y(0), 2, amber, 255, 0);
        if (i == 3) draw_line_alpha_dotted(frame, W - 1 - m, m, plus_x(3), plus_y(3), 2, amber, 255, 0);
        if (i == 6) draw_line_alpha_dotted(frame, m, H - 1 - m, plus_x(6), plus_y(6), 2, amber, 255, 0);
        if (i == 9) draw_line_alpha_dotted(frame, W - 1 - m, H - 1 - m, plus_x(9), plus_y(9), 2, amber, 255, 0);
    }
    // In the second half of the life, four lines from the middle of each edge join at the centre.
    if (k77_web_life < 32) {
        draw_line_alpha_dotted(frame, cx, m, cx, cy, 2, amber, 255, 0);
        draw_line_alpha_dotted(frame, cx, H - 1 - m, cx, cy, 2, amber, 255, 0);
        draw_line_alpha_dotted(frame, m, cy, cx, cy, 2, amber, 255, 0);
        draw_line_alpha_dotted(frame, W - 1 - m, cy, cx, cy, 2, amber, 255, 0);
    }
    return k77_web_life != 0 ? 1 : 0;
}
