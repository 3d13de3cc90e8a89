// 4x4 float matrices and planes of the software 3D pipeline.
//
// Points are row vectors multiplied from the left (p' = p x M); rows 0-2 hold the images of
// the axes, row 3 the translation. Modifiers pre-multiply: m becomes T x m, so a point goes
// through T first and then through what m held. Angles are radians; everything is single
// precision.
//
// Threads: no state; any thread, on matrices and planes it owns.
#pragma once

struct Matrix4 {
    float m[16];  // element (r, c) at 4r + c
};

// A plane holds the points with a*x + b*y + c*z + d = 0; (a, b, c) is its normal, not
// necessarily of unit length. A point is inside when the sum is >= 0.
struct Plane4 {
    float a, b, c, d;
};

void matrix_identity(Matrix4& m);
// out = b x a: transforming by out is transforming by b, then by a. out may alias a or b.
void matrix_multiply(const Matrix4& a, const Matrix4& b, Matrix4& out);
void matrix_rotate_x(Matrix4& m, float angle);
void matrix_rotate_y(Matrix4& m, float angle);
void matrix_rotate_z(Matrix4& m, float angle);
void matrix_translate(Matrix4& m, float x, float y, float z);
// Scales row 3 (the translation and m33), not the axes.
void matrix_scale_w(Matrix4& m, float s);
// out = the affine inverse of m (column 3 of m is not read). Returns false and leaves out
// untouched when the 3x3 part is singular; the caller decides what to skip. out must not be m.
bool invert_matrix(const Matrix4& m, Matrix4& out);
// out = the plane moved by m (exact for rotations, translations and uniform scaling).
// out must not be in.
void matrix_transform_plane(const Plane4& in, Plane4& out, const Matrix4& m);
