// K77 layers 1 and 3: the red trail over the point table and the sparks born at its head.
#include <cstdint>

#include "core/engine.h"
#include "gfx/raster/raster.h"
#include "gfx/shapes.h"
#include "platform/crt_rand.h"
#include "sources/oldschool/k77/k77.h"

// Draws a 300-segment red trail along the cyclic point table and throws sparks outwards from the
// centre. Layer 1 leaves the trail's end in head_x and head_y, and layer 3 starts a spark there on
// a hit, so sparks follow the head that layer 1 stored last. Trail position and fade live in these
// globals, the sparks in K77State.
int32_t k77_trail_pos = 0;
int32_t k77_trail_fade = 0;

int32_t k77_layer1_trail(K77State& s, uint32_t* frame, int32_t hit, int32_t steps) {
    const int32_t n = s.point_cycle;
    // The early return leaves the head where it was, and keeps n from being zero in the remainders
    // below.
    if (n <= 0 || n > K77_POINT_COUNT) return k77_trail_fade > 0 ? 1 : 0;  // no table yet
    if (k77_trail_pos < 0 || k77_trail_pos >= n) k77_trail_pos = 0;
    if (hit) {
        k77_trail_pos = (k77_trail_pos + 200) % n;
        k77_trail_fade = 32;
    }
    for (int32_t i = 0; i < steps; ++i) {
        if (k77_trail_fade > 0) --k77_trail_fade;
        k77_trail_pos = (k77_trail_pos + 1) % n;
    }
    // The fade is at most 32, so the red is at most 192 and fits a byte. At 0 the trail is still
    // drawn, in black, and the head keeps moving.
    const uint8_t colour[3] = {static_cast<uint8_t>(6 * k77_trail_fade), 0, 0};
    for (int32_t i = k77_trail_pos; i < k77_trail_pos + 300; ++i) {
        const K77Point& a = k77_points[i % n];
        const K77Point& b = k77_points[(i % n + 1) % n];
        draw_line_alpha(frame, a.x, a.y, b.x, b.y, colour, 255, 0);
    }
    const K77Point& head = k77_points[(k77_trail_pos + 300) % n];
    s.head_x = head.x;
    s.head_y = head.y;
    return k77_trail_fade > 0 ? 1 : 0;
}

int32_t k77_layer3_sparks(K77State& s, uint32_t* frame, int32_t hit, int32_t steps) {
    const int32_t w = screen_width, h = screen_height;
    static constexpr uint8_t white[3] = {255, 255, 255};
    static constexpr uint8_t orange[3] = {255, 192, 0};
    // A spark moves by scaling its offset from the centre, and an offset of 0 would stay 0. Each
    // axis is therefore nudged off the centre.
    if (s.head_x == s.centre_x) s.head_x += 1;
    if (s.head_y == s.centre_y) s.head_y -= 1;
    if (hit) {
        const int32_t r = crt_rand() % 64;
        for (int32_t k = 0; k < 64; ++k) {
            const int32_t i = (r + k) % 64;
            // An age of -1 marks a free slot. The search starts at a random slot, and with all 64
            // in use the hit adds no spark.
            if (s.spark_age[i] != -1) continue;
            s.spark_x[i] = s.head_x;
            s.spark_y[i] = s.head_y;
            s.spark_age[i] = 0;
            gfx_ring_aa(frame, s.head_x, s.head_y, h / 15, white, 255);
            break;
        }
    }
    for (int32_t& a : s.spark_age)
        if (a != -1) a += steps;
    for (int32_t i = 0; i < 64; ++i) {
        const int64_t a = s.spark_age[i];
        if (a == -1) continue;
        // The offset grows by age / 256 per call, so sparks speed up as they age: offset 100 at
        // age 8 becomes 103. The division truncates, so small offsets wait: 16 first moves at age
        // 16.
        const int64_t nx = (int64_t{s.spark_x[i]} - s.centre_x) * (a + 256) / 256 + s.centre_x;
        const int64_t ny = (int64_t{s.spark_y[i]} - s.centre_y) * (a + 256) / 256 + s.centre_y;
        if (nx < 0 || nx >= w || ny < 0 || ny >= h) {
            s.spark_age[i] = -1;
        } else {
            s.spark_x[i] = static_cast<int32_t>(nx);
            s.spark_y[i] = static_cast<int32_t>(ny);
        }
    }
    int32_t prev = -1;
    // Sparks are joined in slot order, which is not their order of birth.
    for (int32_t i = 0; i < 64; ++i) {
        const int32_t a = s.spark_age[i];
        if (a == -1) continue;
        const int32_t radius = static_cast<int32_t>((int64_t{a} / 8 + 4) * h / 480);
        gfx_ring_aa(frame, s.spark_x[i], s.spark_y[i], radius, white, 255);
        if (prev >= 0) draw_line_alpha(frame, s.spark_x[prev], s.spark_y[prev], s.spark_x[i], s.spark_y[i], orange, 255, 0);
        prev = i;
    }
    return 1;
}
