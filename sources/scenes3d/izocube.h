// "izocube": a field of isometric cubes whose extents and positions follow sine waves of the
// show time, drifting across the screen and wrapping 256 pixels beyond each edge.
//
// Threads: MSG_DEFAULTS, MSG_SAVE, MSG_PARSE and MSG_GUI on the core thread; MSG_RENDER on
// the slot's render thread, reading only the call's state copy.
#pragma once
#include <cstdint>

#include "core/registry.h"

struct IzocubeWave {
    int32_t period;     // ms; 0 from a parameter line acts as 1
    int32_t mul;        // phase step per cube
    int32_t offset;     // time offset per cube, ms
    int32_t amplitude;  // pixels
};

// The most cubes a frame draws: the page fader's top, and the cut for a parsed count.
constexpr int32_t IZOCUBE_NUM_MAX = 1024;

struct IzocubeState {
    int32_t num;  // cubes a frame; 0 or below draws the background only
    int32_t size;
    int32_t col1[3], col2[3], col3[3], col4[3];  // right, left, top faces, background: red, green, blue
    IzocubeWave sizeA, sizeX, sizeY, sizeZ, moveX, moveY;
    int32_t mov_x, mov_y;  // drift, 1/64 pixel per ms
};

extern IzocubeState izocube_state;

// One cube of a frame: its anchor and three extents.
struct IzocubePlacement {
    int32_t x, y;
    float a, b, c;
};
// Cube i at show time t on a width x height frame, r1 and r2 its two random draws.
IzocubePlacement izocube_place(const IzocubeState& s, int32_t i, int32_t t, int32_t r1, int32_t r2, int32_t width,
                               int32_t height);
void izocube_render(const IzocubeState& s, uint32_t* frame);
int izocube_source(int message, ModuleCall* call);
