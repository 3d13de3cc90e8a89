// K77 layers 6 and 9: rising bubbles and mirrored chains, pink rings on dotted lines.
#include <cstdint>

#include "core/engine.h"
#include "gfx/raster/raster.h"
#include "gfx/shapes.h"
#include "platform/crt_rand.h"
#include "sources/oldschool/k77/k77.h"

// Draws pink rings joined by dotted lines from two fixed tables whose slots are reused in turn as
// hits add entries. Layer 6 moves its bubbles up; layer 9 moves its links left from near the
// centre and mirrors them on the right. A negative coordinate marks an empty slot, so an entry
// that moves past the edge frees itself.
int32_t k77_chain_next = 0;

namespace {
constexpr uint8_t pink[3] = {255, 0, 132};
}

int32_t k77_layer6_bubbles(K77State& s, uint32_t* frame, int32_t hit, int32_t steps) {
    const int32_t w = screen_width, h = screen_height, R = h / 120;
    if (s.bubble_next < 0 || s.bubble_next >= 64) s.bubble_next = 0;
    if (hit) {
        const int32_t m = w / 64, span = w - 2 * m;
        s.bubble_x[s.bubble_next] = m + (span > 0 ? crt_rand() % span : 0);
        s.bubble_y[s.bubble_next] = h - h / 48;
        s.bubble_next = (s.bubble_next + 1) % 64;
    }
    const int32_t v = h / 60;
    // At height 480 a bubble starts at 470 and rises 8 a step, so it turns negative after 59
    // steps.
    for (int32_t i = 0; i < 64; ++i)
        for (int32_t k = 0; k < steps && s.bubble_y[i] >= 0; ++k) s.bubble_y[i] -= v;
    int32_t prev = -1;
    for (int32_t k = 1; k <= 64; ++k) {
        // Slots are visited in cyclic order, and each live bubble is joined to the live one found
        // before it.
        const int32_t i = (s.bubble_next + k) % 64;
        if (s.bubble_y[i] < 0) continue;
        gfx_ring_aa(frame, s.bubble_x[i], s.bubble_y[i], R, pink, 255);
        if (prev >= 0)
            draw_line_alpha_dotted(frame, s.bubble_x[prev], s.bubble_y[prev] + R, s.bubble_x[i], s.bubble_y[i] - R, 2,
                                   pink, 255, 0);
        prev = i;
    }
    // The layer stays on even with no bubbles left, until its channel is switched off elsewhere.
    return 1;
}

int32_t k77_layer9_chains(K77State& s, uint32_t* frame, int32_t hit, int32_t steps) {
    const int32_t w = screen_width, h = screen_height, R = h / 120;
    if (k77_chain_next < 0 || k77_chain_next >= 240) k77_chain_next = 0;
    if (hit) {
        const int32_t n = k77_chain_next;
        K77Link& l = s.links[n];
        l.x = s.centre_x - 32;
        // Fifteen rows: at height 480 they run from 16 to 478, 33 apart.
        l.y = h / 30 + (n % 15) * ((h + 16) / 15);
        l.speed = crt_rand() % 5 + 1;
        k77_chain_next = (n + 1) % 240;
    }
    for (int32_t k = 0; k < steps; ++k)
        for (K77Link& l : s.links)
            if (l.x >= 0) l.x -= static_cast<int32_t>(int64_t{w} * l.speed / 640);
    for (int32_t c = 0; c < 16; ++c) {
        // Reset for each chain of 15, so no line runs into the next chain. Empty links are
        // skipped, and the line bridges the gap.
        const K77Link* prev = nullptr;
        for (int32_t n = 15 * c; n < 15 * c + 15; ++n) {
            const K77Link& l = s.links[n];
            if (l.x < 0) continue;
            if (prev) {
                draw_line_alpha_dotted(frame, prev->x, prev->y + R, l.x, l.y - R, 2, pink, 255, 0);
                draw_line_alpha_dotted(frame, w - 1 - prev->x, prev->y + R, w - 1 - l.x, l.y - R, 2, pink, 255, 0);
            }
            gfx_ring_aa(frame, l.x, l.y, R, pink, 255);
            gfx_ring_aa(frame, w - 1 - l.x, l.y, R, pink, 255);
            prev = &l;
        }
    }
    return 1;
}
