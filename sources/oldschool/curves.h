// "curves": on black, 32 short cyan strokes crawl along 32 random smooth paths, each a chain of
// quadratic Bezier segments through random points scattered over twice the frame's area.
//
// Threads: each slot's copy of the paths is used only by the thread serving that slot; the
// paths take the crt_rand sequence of the thread that handles MSG_DEFAULTS.
#pragma once
#include <cstdint>

#include "core/registry.h"
#include "guikit/core/window.h"

constexpr int CURVE_PATHS = 32;

struct CurvePath {
    int32_t n_points;      // stored points: 61
    float phase;           // start of the drawn piece, segments, 0..length
    float length;          // segments walked: 29; not above 0: the path is idle
    float window;          // length of the drawn piece, segments: 0.3
    float points[64][2];   // x, y in frame pixels; 0..60 filled
};

extern CurvePath curve_paths[CURVE_PATHS];  // the module's own block
extern GuiWindow curves_panel;

// One path from 32 random points (two crt_rand calls each, x first) over the current screen.
void curve_path_build(CurvePath& path);
void curves_defaults(CurvePath (&paths)[CURVE_PATHS]);
// Every path's piece moves on by 0.002 segment a millisecond of `steps`.
void curves_advance(CurvePath* paths, int32_t steps);
// The lines of one path's piece; returns how many were drawn.
int32_t curves_draw_path(const CurvePath& path, uint32_t* frame);
void curves_draw(const CurvePath* paths, uint32_t* frame);

int curves_source(int message, ModuleCall* call);
