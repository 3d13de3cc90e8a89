// "k77intro": a three-second title on black. A green line-drawn logo grows out of the centre;
// from 1.6 s on its strokes vanish at random and flicker as pairs of rings at their ends; from
// 3.2 s on the frame stays black. It runs on the show clock, not on the slot's ticks.
//
// Threads: each slot's copy of the start time is read by the thread rendering that slot; the
// draw takes the calling thread's crt_rand.
#pragma once
#include <array>
#include <cstdint>

#include "core/registry.h"

constexpr int K77INTRO_STROKES = 50;

struct K77IntroStroke {
    int32_t x1, y1, x2, y2;  // design units, x 0..127, y 0..18; x1 -1 ends the table
};

extern int32_t k77intro_start;  // time_now at MSG_DEFAULTS, ms (the whole state block)
extern const std::array<K77IntroStroke, K77INTRO_STROKES + 1> k77intro_logo;

struct K77IntroScale {
    int32_t divisor;       // t / divisor is the logo's scale
    int32_t ring_divisor;  // growth of the rings per t unit
};
K77IntroScale k77intro_scale(int32_t width);

// (time_now - start) in 16 ms units, arithmetic shift (negative before the start).
int32_t k77intro_units(int32_t now, int32_t start);
// A design point on a frame of this size at time unit t, truncated toward zero.
void k77intro_map(int32_t x, int32_t y, int32_t t, int32_t width, int32_t height, int32_t& fx, int32_t& fy);
void k77intro_draw(int32_t start, uint32_t* frame);

int k77intro_source(int message, ModuleCall* call);
