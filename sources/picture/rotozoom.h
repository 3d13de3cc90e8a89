// "rotozoom": two pictures, each turned, zoomed and tiled over the whole frame, mixed by one
// of ten blend modes at a level that may swing with time.
#pragma once
#include <cstdint>

#include "core/registry.h"
#include "guikit/core/window.h"
#include "sources/picture/picture_frame.h"

struct RotozoomState {
    int32_t blend;           // blend mode 0..9; others mix nothing
    int32_t alfa;            // base level (weight of picture 1), clamped to 0..255 after the swing
    int32_t alfa_t, alfa_a;  // period (ms, 0 none) and amplitude of the level swing
    int32_t p1, p2;          // list indices of the two pictures
    int32_t x1, y1, x2, y2;  // placements: at angle 0 a picture's centre lies there
    uint8_t adir1, adir2;    // nonzero: base angle and spin turned the other way
    int32_t ans1, ans2;      // base angles, 1/256 turn
    int32_t anp1, anp2;      // spin: one turn every so many ms, 0 none
    int32_t ant1, ant2;      // periods of the angle swing, ms, 0 none
    int32_t ana1, ana2;      // amplitudes of the angle swing, 1/128 radian
    int32_t zms1, zms2;      // base zoom, 1/128
    int32_t zmt1, zmt2;      // periods of the zoom swing, ms, 0 none
    int32_t zma1, zma2;      // amplitudes of the zoom swing, 1/256
};

extern RotozoomState rotozoom_block;
extern PictureList rotozoom_pictures;
extern GuiWindow rotozoom_pages[2];  // built by MSG_GUI, bound to rotozoom_block

// The mix level at time t, 0..255.
int32_t rotozoom_level(const RotozoomState& state, int32_t t);
// Angle (radians) and zoom of picture 1 or 2 (`which`) at time t.
void rotozoom_angle_zoom(const RotozoomState& state, int which, int32_t t, float& angle, float& zoom);

int rotozoom_source(int message, ModuleCall* call);
