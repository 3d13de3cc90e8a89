// "spectrum": the music spectrum as mirrored line bars, a painted column and row, or a wire
// shape that the spectrum swells or twists.
//
// Threads: MSG_LOAD, MSG_DEFAULTS, MSG_TICK and MSG_INPUT on the core thread; MSG_RENDER on
// the slot's render thread. The prepared bins, the shapes' working copies and the camera are
// kept per render context, so several slots can show the source at once.
#pragma once
#include <cstdint>

#include "core/registry.h"
#include "core/timing.h"
#include "gfx/model3d/matrix.h"
#include "gfx/model3d/model3d.h"

struct SpectrumState {
    uint8_t mode;
    int32_t anchor_x, anchor_y;
    uint8_t clear;
    float floor;
    int32_t wire_alpha;
    int32_t shift_speed;
    int32_t shift;
    uint8_t line_styles;
    uint8_t line_random;
    float line_angle;
    uint8_t line_reverse;
    int32_t line_height;
    uint8_t paint_dirs;
    uint8_t paint_blue, paint_green, paint_red;
    float obj_amp;
    uint8_t obj_depth_clip, obj_abs, obj_geosphere, obj_flip, obj_roll, obj_tilt, obj_pyramid, obj_twist;
};

constexpr int SPECTRUM_CONTEXTS = 4;

// A shape: the rest copy as loaded and one working copy per render context.
struct SpectrumShape {
    Model3D rest;
    Model3D work[SPECTRUM_CONTEXTS];
};

extern SpectrumState spectrum_block;
extern float spectrum_bins[SPECTRUM_CONTEXTS][SPECTRUM_SIZE];
extern SpectrumShape spectrum_sphere, spectrum_geosphere, spectrum_pyramid;
extern Matrix4 spectrum_camera[SPECTRUM_CONTEXTS];

void spectrum_defaults(SpectrumState& state);
// The bins of render context n from the spectrum: rotated by shift, lowered by floor.
void spectrum_prepare_bins(const SpectrumState& state, int n, const float* spectrum);
void spectrum_draw_lines(SpectrumState& state, int n, uint32_t* frame);
void spectrum_paint_line(const SpectrumState& state, int n, uint32_t* frame);
void spectrum_draw_object(const SpectrumState& state, int n, uint32_t* frame);
void spectrum_face_fill(uint32_t* frame, int n, Face3D* face);
// Loads the three shapes (MSG_LOAD); spectrum_unload releases them (tests).
void spectrum_load();
void spectrum_unload();

int spectrum_source(int message, ModuleCall* call);
