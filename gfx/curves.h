// Bezier curves, and small point helpers: perspective projection, 2D and 3D rotation, the
// unit normal of a triangle and two clamped linear ramps.
//
// Threads: any; pure functions of their arguments, the screen size and factorial_table.
#pragma once
#include <cstdint>

// Samples the curve of `n` control points (x, y pairs; n at most 33) into `count` points
// (x, y pairs) at t = 0, dt, 2 dt, ..., accumulated, the last snapped to 1.0 when within
// 0.000005 of it. Writes nothing for count 0; n 0 gives (0, 0) samples. Binomials come from
// factorial_table: a factorial beyond 32! logs "under fac!" and counts as 0.
void bezier_eval(int32_t n, const double* points, int32_t count, double* out);
// One coordinate of a quadratic curve: (1 - t)^2 a + 2 (1 - t) t b + t^2 c.
float bezier_quad(float a, float b, float c, float t);
// Fills factorial_table with 0! .. 32!.
void factorial_table_init();

// Projects in place onto the screen centre at distance f: x = W/2 + x f / z,
// y = H/2 - f y / z; a z of 0.0001 or less becomes 0.00001 (and is stored).
void gfx_project(float* x, float* y, float* z, float f);
// The same into whole pixels (truncated toward zero); z is not written.
void gfx_project_int(int32_t* out_x, int32_t* out_y, float x, float y, float z, float f);
// Turns (x, y) about (cx, cy) by `angle` radians (clockwise on the screen, y down).
void gfx_rotate2d(float* out_x, float* out_y, float x, float y, float cx, float cy, float angle);
// Turns about y by ay, then about x by ax, then about z by az.
void gfx_rotate3d(float* out_x, float* out_y, float* out_z, float x, float y, float z, float ax, float ay, float az);
// Adds (ox, oy, oz) first.
void gfx_rotate3d_offset(float* out_x, float* out_y, float* out_z, float x, float y, float z, float ox, float oy,
                         float oz, float ax, float ay, float az);
// (P1 - P0) x (P2 - P0) over its length; NaN for a degenerate triangle.
void gfx_tri_normal(float* nx, float* ny, float* nz, float x0, float y0, float z0, float x1, float y1, float z1,
                    float x2, float y2, float z2);
// `from` up to x0, `to` from x1 on, between them from + (to - from) (x - x0) / (x1 - x0 + 1).
int32_t gfx_ramp_int(int32_t x, int32_t x0, int32_t x1, int32_t from, int32_t to);
float gfx_ramp_float(int32_t x, int32_t x0, int32_t x1, float from, float to);
