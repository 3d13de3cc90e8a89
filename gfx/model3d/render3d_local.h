// Helpers shared by the files of the 3D pipeline.
#pragma once
#include "gfx/model3d/render3d.h"

// True for a context 0..RENDER3D_CONTEXTS-1; otherwise logs (once per process) that `what`
// refused context n.
bool render3d_context_ok(int n, const char* what);

// The object is not drawn this frame: every face hidden, the lists and counts emptied.
void render3d_hide_object(Object3D& object);

enum : int { SINGULAR_CAMERA = 0, SINGULAR_OBJECT = 1 };
// Logs a camera or object matrix that can't be inverted, once per thread and kind until
// one can be again.
void render3d_report_singular(bool singular, int kind);

// The six planes of context n in camera space (left, right, bottom, top, near, far): 0.001
// radian narrower on every side than what the projection puts on the screen.
void render3d_camera_planes(int n, Plane4 planes[6]);

// Truncated toward zero and clamped into the int range; a value that is not a number gives
// the fallback. Screen points never come from an unchecked float conversion.
int32_t render3d_to_int(float value, int32_t fallback);
