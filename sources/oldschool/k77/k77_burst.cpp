// K77 layer 7: a curling ray burst about the centre that dissolves over 64 steps.
#include <cmath>
#include <cstdint>

#include "core/engine.h"
#include "gfx/frame_ops.h"
#include "gfx/shapes.h"
#include "platform/crt_rand.h"
#include "sources/oldschool/k77/k77.h"

// Draws 32 curling rays that start on a ring about the centre. A hit sets up the rays and a fade
// of 256, steps spin the rays and lower the fade, and in each frame the fade decides by chance
// which rays k77_burst_ray draws. Fade, count and radius are global, while the rays live in the
// slot's state.
int32_t k77_burst_fade = 0;
int32_t k77_burst_count = 0;
float k77_burst_radius = 0.0f;

void k77_burst_ray(const K77State& s, uint32_t* frame, float angle, float curl, float length, float inner,
                   const uint8_t* colour) {
    const int32_t h = screen_height;
    const uint32_t rgb = uint32_t{colour[0]} << 16 | uint32_t{colour[1]} << 8 | colour[2];
    const double cx = s.centre_x, cy = s.centre_y;
    float end = length;
    // A huge size would run the 0.2-pixel walk past where float steps still move: the ray ends
    // at the frame's diagonal beyond the ring, which no pixel of the frame lies past.
    const float bound = inner + static_cast<float>(std::hypot(static_cast<double>(screen_width), static_cast<double>(h)));
    // NaN fails the comparison too and becomes inner, so the walk is skipped and only the head is
    // drawn.
    if (!(end <= bound)) end = std::isnan(end) ? inner : bound;
    float r = inner, a = angle;
    while (end > r) {
        const float X = static_cast<float>(cx + std::sin(double{a}) * r);
        const float Y = static_cast<float>(cy + std::cos(double{a}) * r);
        const int32_t ix = k77_to_int(X), iy = k77_to_int(Y);
        const float fx = X - static_cast<float>(ix), fy = Y - static_cast<float>(iy);
        const int32_t ix1 = k77_to_int(X + 1.0f), iy1 = k77_to_int(Y + 1.0f);
        // Shares 127 among the four pixels around the point by closeness: at fractions 0.25 across
        // and 0.5 down they get 47, 15, 47 and 15.
        gfx_put_pixel_alpha(frame, ix, iy, rgb, k77_to_int((1 - fy) * ((1 - fx) * 127)) & 255);
        gfx_put_pixel_alpha(frame, ix1, iy, rgb, k77_to_int((1 - fy) * (fx * 127)) & 255);
        gfx_put_pixel_alpha(frame, ix, iy1, rgb, k77_to_int(((1 - fx) * 127) * fy) & 255);
        gfx_put_pixel_alpha(frame, ix1, iy1, rgb, k77_to_int((fx * 127) * fy) & 255);
        r = static_cast<float>(double{r} + 0.2);
        a += curl;
    }
    // Puts the head's centre one ring radius beyond the ray's end. At height 480 that is 4 pixels,
    // or 20 steps of 0.2, which the 20 curls below match.
    const float R = r + static_cast<float>(h / 120);
    const float A = a + 20.0f * curl;
    static constexpr uint8_t head[3] = {255, 255, 0};
    gfx_ring_aa(frame, k77_to_int(cx + std::sin(double{A}) * R), k77_to_int(cy + std::cos(double{A}) * R), h / 120,
                head, 255);
}

int32_t k77_layer7_burst(K77State& s, uint32_t* frame, int32_t hit, int32_t steps, int32_t size) {
    const int32_t h = screen_height;
    // While a burst runs, a new hit is ignored until the fade drops below 32, which takes 57
    // steps.
    if (hit && k77_burst_fade < 32) {
        float phase[8], speed[8];
        for (int32_t k = 0; k < 8; ++k) {
            phase[k] = static_cast<float>(crt_rand() % 256) / 512.0f;
            speed[k] = static_cast<float>(double{static_cast<float>(crt_rand() % 128) / 3200.0f} - 0.02);
        }
        for (int32_t i = 0; i < 32; ++i) {
            K77Ray& ray = s.rays[i];
            ray.angle = static_cast<float>(i * 0.1963495408125);
            ray.spin = (k77_burst_count & 1) ? -0.005f : 0.005f;
            // Rays eight apart share phase and speed, so they curl alike and the pattern repeats
            // four times round the circle.
            ray.phase = phase[i % 8];
            ray.phase_speed = speed[i % 4];
            ray.length = static_cast<float>(crt_rand() % 50 + 80);
        }
        k77_burst_fade = 256;
        k77_burst_radius = static_cast<float>(h / 8);
        k77_burst_count += 1;
    }
    if (steps >= 1) {
        for (int32_t k = 0; k < steps && k77_burst_fade > 0; ++k) k77_burst_fade = k77_burst_fade > 4 ? k77_burst_fade - 4 : 0;
        for (K77Ray& ray : s.rays)
            for (int32_t k = 0; k < steps; ++k) {
                ray.angle += ray.spin;
                ray.phase += ray.phase_speed;
            }
    }
    static constexpr uint8_t white[3] = {255, 255, 255};
    gfx_ring_aa_random(frame, s.centre_x, s.centre_y, k77_to_int(k77_burst_radius), k77_burst_fade, white, 255);
    const float B = static_cast<float>(h * 64 / 480), D = static_cast<float>(h * 500 / 480);
    for (int32_t i = 0; i < 32; ++i) {
        // A fade of 255 or more lets each ray through; at 128 about half are drawn, chosen afresh
        // in each frame.
        if (!(crt_rand() % 255 < k77_burst_fade)) continue;
        const K77Ray& ray = s.rays[i];
        // The curl per step shrinks as the height grows, so the longer rays of a taller frame bend
        // by about the same total angle.
        const float curl = D != 0.0f ? static_cast<float>(std::sin(double{ray.phase}) / D) : 0.0f;
        const float L = ray.length * static_cast<float>(size) / 112.0f;
        // At height 480, length 100 and size 112 this is 100 + 64 + 60 = 224, a ray of 164 pixels
        // beyond the ring at 60. Size 0 leaves 64.
        const float E = static_cast<float>(h) * L / 480.0f + B + k77_burst_radius;
        k77_burst_ray(s, frame, ray.angle, curl, E, k77_burst_radius, white);
    }
    return k77_burst_fade != 0 ? 1 : 0;
}
