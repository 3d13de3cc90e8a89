// K77 layer 13: targets in the corner bands, framed by dotted crosshairs and joined oldest first.
#include <cstdint>

#include "core/engine.h"
#include "gfx/raster/raster.h"
#include "gfx/shapes.h"
#include "platform/crt_rand.h"
#include "sources/oldschool/k77/k77.h"

// Places a target in a random corner of the frame on each hit and shows it for a short life with
// four dotted lines, a ring and a white line to the next older live target. Sixteen slots are
// reused in turn, so walking from k77_target_next visits them oldest first. The last corner is
// remembered so that two targets in a row never share one.
int32_t k77_target_next = 0;
int32_t k77_target_corner = 0;

int32_t k77_layer13_targets(K77State& s, uint32_t* frame, int32_t hit, int32_t steps) {
    const int32_t w = screen_width, h = screen_height;
    const int32_t bw = w / 8, bh = h / 8, mx = w / 64, my = h / 48;
    const int32_t full = h / 15, half = full / 2;
    static constexpr uint8_t yellow[3] = {255, 255, 0};
    static constexpr uint8_t white[3] = {255, 255, 255};
    if (k77_target_next < 0 || k77_target_next >= 16) k77_target_next = 0;
    // A band of width 0 has no place for a target: the hit is dropped.
    if (hit && bw > 0 && bh > 0) {
        K77Target& t = s.targets[k77_target_next];
        int32_t corner;
        // Draws again until the corner changes. At 640 x 480 x falls in 10..89 or 550..629, and y
        // in 10..69 or 410..469.
        do {
            const bool right = crt_rand() & 1;
            t.x = right ? crt_rand() % bw + w - (bw + mx) : crt_rand() % bw + mx;
            const bool bottom = crt_rand() & 1;
            t.y = bottom ? crt_rand() % bh + h - (bh + my) : crt_rand() % bh + my;
            corner = (right ? 1 : 0) + (bottom ? 2 : 0);
        } while (corner == k77_target_corner);
        k77_target_corner = corner;
        t.age = 0;
        k77_target_next = (k77_target_next + 1) % 16;
    }
    // The age stops at full, which marks the target as expired whatever the step count.
    if (steps >= 1)
        for (K77Target& t : s.targets)
            if (t.age < full) t.age = t.age + steps < full ? t.age + steps : full;
    const K77Target* prev = nullptr;
    for (int32_t k = 0; k < 16; ++k) {
        const K77Target& t = s.targets[(k77_target_next + k) % 16];
        if (t.age >= full) continue;
        // Distance of the dotted lines from the target. At 480 lines full is 32 and half 16: ages
        // 0..15 give 0..15, and ages 16..31 give 32 down to 17.
        const int32_t d = t.age < half ? t.age : full + half - t.age;
        draw_line_alpha_dotted(frame, t.x - d, 0, t.x - d, h - 1, 2, yellow, 255, 0);
        draw_line_alpha_dotted(frame, t.x + d, 0, t.x + d, h - 1, 2, yellow, 255, 0);
        draw_line_alpha_dotted(frame, 0, t.y - d, w - 1, t.y - d, 2, yellow, 255, 0);
        draw_line_alpha_dotted(frame, 0, t.y + d, w - 1, t.y + d, 2, yellow, 255, 0);
        if (prev) draw_line_alpha(frame, prev->x, prev->y, t.x, t.y, white, 255, 0);
        gfx_ring_aa(frame, t.x, t.y, h / 60, white, 255);
        prev = &t;
    }
    return 1;
}
