// "scratch": white scratch marks on black. 24 curved strokes, each five quadratic segments
// laid through a short random walk, and 12 full-height vertical lines drifting sideways. Every
// mark has a random life counted down in slot time and is replaced by a new random mark the
// tick its life goes below 0. No parameters, no files, no input.
//
// Threads: MSG_DEFAULTS writes the template block (core thread); ticks and renders touch only
// the slot's state copy, with the calling thread's random numbers.
#pragma once
#include <cstdint>

#include "core/registry.h"
#include "guikit/core/window.h"

constexpr int32_t SCRATCH_PATHS = 24;
constexpr int32_t SCRATCH_LINES = 12;
constexpr int32_t SCRATCH_SEGMENTS = 5;
constexpr int32_t SCRATCH_POINTS = 2 * SCRATCH_SEGMENTS + 1;

struct ScratchPath {
    float segments;                   // 5 once generated; not drawn unless above 0
    float points[SCRATCH_POINTS][2];  // x, y in pixels; segment k runs 2k -> 2k+1 (control) -> 2k+2
    int32_t life;                     // slot-time units left, 50..449 when made
    int32_t opacity;                  // 32..223
};

struct ScratchLine {
    float x;          // pixels
    float speed;      // pixels per slot-time unit, negative moves left
    int32_t opacity;  // 32..159
    int32_t life;     // slot-time units left, 200..599 when made
};

struct ScratchState {
    ScratchPath paths[SCRATCH_PATHS];
    ScratchLine lines[SCRATCH_LINES];
};

extern ScratchState scratch_state;  // the template block
extern GuiWindow scratch_panel;

// The points a stroke is drawn through, t = 0, 0.05, ... below its segment count (at most 5):
// 100 for a generated path; each later point adds four short lines. Returns the count.
constexpr int32_t SCRATCH_SAMPLES_MAX = 101;
int32_t scratch_path_samples(const ScratchPath& path, float (*out)[2], int32_t max);
// A new random stroke at the screen size of this moment.
void scratch_path_generate(ScratchPath& path);
void scratch_line_generate(ScratchLine& line);
void scratch_defaults();
void scratch_tick(ScratchState& s, uint8_t step);
void scratch_render(const ScratchState& s, uint32_t* frame);

int scratch_source(int message, ModuleCall* call);
