// K77 layer 10: a random branch tree out of the centre, shown one generation at a time.
#include <cmath>
#include <cstdint>

#include "core/engine.h"
#include "gfx/raster/raster.h"
#include "gfx/shapes.h"
#include "platform/crt_rand.h"
#include "sources/oldschool/k77/k77.h"

// Grows a random tree in one go when layer 10 is hit, then reveals it over time. k77_branch_grow
// fills k77_branches recursively, and the clock picks the generations to draw: the newest solid
// with rings at its tips, the two before it dotted. Table and clock are global, while the branch
// counts live in the slot's state.
K77Branch k77_branches[K77_BRANCH_CAPACITY];
int32_t k77_branch_clock = 0;

void k77_branch_grow(K77State& s, int32_t x, int32_t y, float angle, float length, int32_t generation) {
    // Generations run from 0 to 11, so a full tree has at most 4095 branches, well within the
    // table.
    if (generation >= 12) return;
    if (s.branch_count < 0 || s.branch_count >= K77_BRANCH_CAPACITY) return;
    K77Branch& b = k77_branches[s.branch_count];
    const double sn = std::sin(double{angle}), cs = std::cos(double{angle});
    b.x0 = x;
    b.y0 = y;
    b.x1 = k77_to_int(x + sn * length);
    b.y1 = k77_to_int(y + cs * length);
    const float tip = length + 4.0f;
    b.tip_x = k77_to_int(x + sn * tip);
    b.tip_y = k77_to_int(y + cs * tip);
    b.generation = generation;
    s.branch_count += 1;
    const int32_t x1 = b.x1, y1 = b.y1;
    const float child_length = length * 1.1f;
    auto first = [&] {
        const float turn = static_cast<float>(crt_rand() % 64) * 0.015625f;
        k77_branch_grow(s, x1, y1, static_cast<float>(double{angle - turn} - 0.04), child_length, generation + 1);
    };
    auto second = [&] {
        const float turn = static_cast<float>(crt_rand() % 64) * 0.015625f;
        k77_branch_grow(s, x1, y1, static_cast<float>(double{angle + turn} + 0.04), child_length, generation + 1);
    };
    // The root gets both children. Below it, out of 16 equal chances, 9 give two children, 3 the
    // first alone, 3 the second alone and 1 none. The whole first subtree is grown before the
    // second child is rolled, so reordering these calls changes the tree a given random sequence
    // yields.
    if (generation == 0) {
        first();
        second();
    } else if (crt_rand() % 4 != 0) {
        first();
        if (crt_rand() % 4 != 0) second();
    } else if (crt_rand() % 4 != 0) {
        second();
    }
}

int32_t k77_layer10_branches(K77State& s, uint32_t* frame, int32_t hit, int32_t steps) {
    const int32_t tip_radius = screen_height / 120;
    static constexpr uint8_t yellow[3] = {255, 255, 0};
    if (hit) {
        s.branch_count = 0;
        const float theta0 = static_cast<float>(crt_rand() % 512) * 0.0078125f;
        k77_branch_grow(s, s.centre_x, s.centre_y, theta0, static_cast<float>(screen_height / 24), 0);
        s.branch_shown = s.branch_count;
        k77_branch_clock = 0;
    }
    if (steps > 0) k77_branch_clock += steps;
    // Two clock counts per generation: at clock 6, generation 3 is solid while 2 and 1 are dotted.
    const int32_t g = k77_branch_clock / 2;
    const int32_t shown = s.branch_shown < K77_BRANCH_CAPACITY ? s.branch_shown : K77_BRANCH_CAPACITY;
    for (int32_t i = 0; i < shown; ++i) {
        const K77Branch& b = k77_branches[i];
        if (b.generation == g - 2) {
            draw_line_alpha_dotted(frame, b.x0, b.y0, b.x1, b.y1, 3, yellow, 255, 0);
        } else if (b.generation == g - 1) {
            draw_line_alpha_dotted(frame, b.x0, b.y0, b.x1, b.y1, 2, yellow, 255, 0);
        } else if (b.generation == g) {
            draw_line_alpha(frame, b.x0, b.y0, b.x1, b.y1, yellow, 255, 0);
            gfx_ring_aa(frame, b.tip_x, b.tip_y, tip_radius, yellow, 255);
        }
    }
    // Generation 11 is last drawn at g = 13, clock 27, so from 28 on nothing is left to show.
    return k77_branch_clock < 28 ? 1 : 0;
}
