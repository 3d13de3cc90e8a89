// "k77intro": see k77intro.h.
#include "sources/oldschool/k77intro.h"

#include <cmath>

#include "core/engine.h"
#include "core/timing.h"
#include "gfx/frame_ops.h"
#include "gfx/raster/raster.h"
#include "gfx/shapes.h"
#include "platform/crt_rand.h"

int32_t k77intro_start = 0;

namespace {
// The lettering "VELMORA": 24 strokes of letters 14 units wide and 13 high, each letter 18
// units from the last; every stroke is drawn twice, the second one unit down and right as a
// shadow, and a rule runs above and below: 50 strokes.
struct Letter {
    int32_t count;
    K77IntroStroke strokes[5];
};
constexpr Letter letters[7] = {
    {2, {{0, 2, 7, 15}, {7, 15, 14, 2}}},                                            // V
    {4, {{0, 2, 0, 15}, {0, 2, 14, 2}, {0, 8, 10, 8}, {0, 15, 14, 15}}},             // E
    {2, {{0, 2, 0, 15}, {0, 15, 14, 15}}},                                           // L
    {4, {{0, 15, 0, 2}, {0, 2, 7, 9}, {7, 9, 14, 2}, {14, 2, 14, 15}}},              // M
    {4, {{0, 2, 14, 2}, {14, 2, 14, 15}, {14, 15, 0, 15}, {0, 15, 0, 2}}},           // O
    {5, {{0, 15, 0, 2}, {0, 2, 14, 2}, {14, 2, 14, 8}, {14, 8, 0, 8}, {4, 8, 14, 15}}},  // R
    {3, {{0, 15, 7, 2}, {7, 2, 14, 15}, {3, 10, 11, 10}}},                           // A
};

constexpr std::array<K77IntroStroke, K77INTRO_STROKES + 1> make_logo() {
    std::array<K77IntroStroke, K77INTRO_STROKES + 1> t{};
    int n = 0;
    for (int shadow = 0; shadow < 2; ++shadow)
        for (int i = 0; i < 7; ++i)
            for (int k = 0; k < letters[i].count; ++k) {
                const K77IntroStroke& s = letters[i].strokes[k];
                const int32_t ox = 2 + 18 * i + shadow;
                t[n++] = {s.x1 + ox, s.y1 + shadow, s.x2 + ox, s.y2 + shadow};
            }
    t[n++] = {0, 0, 127, 0};
    t[n++] = {0, 18, 127, 18};
    t[n] = {-1, 0, 0, 0};
    return t;
}

// Toward zero; far outside the frame a point is held where the cast stays defined (the line
// and ring routines clip it away).
int32_t trunc_held(float v) {
    if (!(v > -1.0e9f)) return -1000000000;
    if (v > 1.0e9f) return 1000000000;
    return static_cast<int32_t>(v);
}
}  // namespace

const std::array<K77IntroStroke, K77INTRO_STROKES + 1> k77intro_logo = make_logo();

K77IntroScale k77intro_scale(int32_t width) {
    if (width == 1280) return {10, 2};
    if (width == 1920) return {4, 1};
    return {15, 3};
}

int32_t k77intro_units(int32_t now, int32_t start) {
    // The difference wraps like the 32-bit clock instead of overflowing.
    const int32_t elapsed = static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(start));
    return elapsed >> 4;
}

void k77intro_map(int32_t x, int32_t y, int32_t t, int32_t width, int32_t height, int32_t& fx, int32_t& fy) {
    const float scale = static_cast<float>(t) / static_cast<float>(k77intro_scale(width).divisor);
    const float cx = static_cast<float>(width / 2), cy = static_cast<float>(height / 2);
    fx = trunc_held(static_cast<float>(x - 64) * scale + cx);
    fy = trunc_held(static_cast<float>(y - 8) * scale + cy);
}

void k77intro_draw(int32_t start, uint32_t* frame) {
    gfx_frame_clear(frame);
    if (k77intro_logo[0].x1 == -1) return;
    const int32_t W = screen_width, H = screen_height;
    const int32_t t = k77intro_units(time_now.load(), start);
    const int32_t ring_divisor = k77intro_scale(W).ring_divisor, ring_base = W / 80;
    static constexpr uint8_t green[3] = {0, 255, 0};
    for (const K77IntroStroke& s : k77intro_logo) {
        if (s.x1 == -1) break;
        int32_t X1, Y1, X2, Y2;
        k77intro_map(s.x1, s.y1, t, W, H, X1, Y1);
        k77intro_map(s.x2, s.y2, t, W, H, X2, Y2);
        if (t < 100 || t - 100 < (crt_rand() % 3) * 50) {
            draw_line_alpha(frame, X1, Y1, X2, Y2, green, 255, 0);
        } else if (crt_rand() % 8 == 7 && t < (crt_rand() % 5) * 50) {
            const int32_t radius = (t - 100) / ring_divisor + ring_base;
            gfx_ring_alpha(frame, X1, Y1, radius, green, 255);
            gfx_ring_alpha(frame, X2, Y2, radius, green, 255);
        }
    }
}

int k77intro_source(int message, ModuleCall* call) {
    switch (static_cast<uint8_t>(message)) {
        case MSG_DEFAULTS: k77intro_start = time_now.load(); break;
        case MSG_RENDER:
            if (call->state && call->frame && *call->frame)
                k77intro_draw(*static_cast<const int32_t*>(call->state), *call->frame);
            break;
        default: break;
    }
    call->state_block = &k77intro_start;
    call->state_size = static_cast<int32_t>(sizeof k77intro_start);
    return 0;
}
