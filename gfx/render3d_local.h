// Helpers shared by the files of the 3D pipeline.
#pragma once
#include "gfx/render3d.h"

// True for a context 0..RENDER3D_CONTEXTS-1; otherwise logs (once per process) that `what`
// refused context n.
bool render3d_context_ok(int n, const char* what);

// The object is not drawn this frame: every face hidden, the lists and counts emptied.
void render3d_hide_object(Object3D& object);

// Logs a matrix that can't be inverted, once per thread until one can be again.
void render3d_report_singular(bool singular, const char* what);

// The six planes of context n in camera space (left, right, bottom, top, near, far): 0.001
// radian narrower on every side than what the projection puts on the screen.
void render3d_camera_planes(int n, Plane4 planes[6]);
