// K77 layer 2: sixteen-point stars flying out of the centre as a dotted tunnel.
#include <cmath>
#include <cstdint>

#include "core/engine.h"
#include "gfx/raster/raster.h"
#include "platform/crt_rand.h"
#include "sources/oldschool/k77/k77.h"

// Keeps up to sixteen stars in a ring of slots, scales them outwards at rising speed and joins
// neighbours in age into a tunnel. A hit fills the next slot, the steps move the stars, a bounds
// test retires those that left, and the rest are drawn oldest first. The dying test comes before
// the drawing, so the points turned into integers lie within the frame plus a margin.
int32_t k77_star_next = 0;
int32_t k77_star_wait = 0;
float k77_star_phase = 0.0f;

int32_t k77_layer2_stars(K77State& s, uint32_t* frame, int32_t hit, int32_t steps) {
    const int32_t w = screen_width, h = screen_height;
    static constexpr uint8_t blue[3] = {0, 104, 208};
    if (k77_star_next < 0 || k77_star_next >= 16) k77_star_next = 0;
    // A birth needs at least nine steps since the last one; an earlier hit is ignored.
    if (hit && k77_star_wait > 8) {
        const int32_t n = k77_star_next;
        K77Star& st = s.stars[n];
        for (int32_t e = 0; e < 16; ++e) {
            // The points are pi/8 apart and alternate between radius 15 and 10. Subtracting n
            // turns each new slot by one point, and the phase adds a quarter of a point more per
            // birth.
            const double a = (e - n) * 0.392699081625 + double{k77_star_phase};
            const double r = ((n + e) & 1) ? 15.0 : 10.0;
            st.point_x[e] = static_cast<float>(std::sin(a) * r);
            st.point_y[e] = static_cast<float>(std::cos(a) * r);
        }
        st.alive = 1;
        st.scale = 1.0f;
        st.speed = 0.15f;
        k77_star_next = (n + 1) % 16;
        k77_star_wait = 0;
        k77_star_phase = static_cast<float>(double{k77_star_phase} + 0.09817477040625);
    }
    if (steps > 0) {
        k77_star_wait += steps;
        for (K77Star& st : s.stars)
            for (int32_t k = 0; k < steps; ++k) {
                const float g = static_cast<float>(h) * st.speed / 480.0f;
                st.speed += static_cast<float>(h) * 0.0001f / 480.0f;
                st.scale += g;
            }
    }
    const float M = static_cast<float>(h * 256 / 480);
    const float cx = static_cast<float>(s.centre_x), cy = static_cast<float>(s.centre_y);
    int32_t live = 0;
    for (K77Star& st : s.stars) {
        // One point beyond the margin kills the whole star, and it stays dead until a hit reuses
        // its slot.
        for (int32_t e = 0; e < 16 && st.alive; ++e) {
            const float X = st.point_x[e] * st.scale + cx, Y = st.point_y[e] * st.scale + cy;
            if (!(X >= -M && X < static_cast<float>(w) + M && Y >= -M && Y < static_cast<float>(h) + M)) st.alive = 0;
        }
        if (st.alive) ++live;
    }
    int32_t K = (live + 1) / 2;
    if (K < 3) K = 3;
    auto candidate = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        // Thins the lines as the tunnel fills: 16 live stars give K = 8 and draw 2 of 8 candidates
        // on average, while up to 6 give K = 3 and draw all without taking a random number.
        if (K > 3 && !(crt_rand() % 8 > K - 3)) return;
        draw_line_alpha_dotted(frame, x0, y0, x1, y1, K, blue, 255, 0);
    };
    const K77Star* prev = nullptr;
    int32_t px[16], py[16], qx[16], qy[16];
    for (int32_t b = 0; b < 16; ++b) {
        const int32_t slot = (k77_star_next + b) % 16;
        const K77Star& st = s.stars[slot];
        if (!st.alive) continue;
        for (int32_t e = 0; e < 16; ++e) {
            qx[e] = k77_to_int(st.point_x[e] * st.scale + cx);
            qy[e] = k77_to_int(st.point_y[e] * st.scale + cy);
        }
        for (int32_t k = 0; k < 16; ++k)
            if ((slot + k) & 1) candidate(qx[k], qy[k], qx[(k + 1) % 16], qy[(k + 1) % 16]);
        // With neighbouring slots, point e + 1 of the older star has the same parity as point e
        // here, so outer points join outer ones and inner join inner.
        if (prev)
            for (int32_t e = 0; e < 16; ++e) candidate(px[(e + 1) % 16], py[(e + 1) % 16], qx[e], qy[e]);
        for (int32_t e = 0; e < 16; ++e) {
            px[e] = qx[e];
            py[e] = qy[e];
        }
        prev = &st;
    }
    return 1;
}
