// 4x4 float matrices and planes: products row by row as weighted sums of the other
// operand's rows, in 32-bit floats.
#include "gfx/model3d/matrix.h"

#include <cmath>

namespace {

// out = t x m, computed whole before it is stored, so out may be m.
void premultiply(const float t[16], const float m[16], float out[16]) {
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[4 * i + j] = t[4 * i] * m[j] + t[4 * i + 1] * m[4 + j] + t[4 * i + 2] * m[8 + j] + t[4 * i + 3] * m[12 + j];
    for (int k = 0; k < 16; ++k) out[k] = r[k];
}

}  // namespace

void matrix_identity(Matrix4& m) {
    // Indices 0, 5, 10 and 15 are the diagonal.
    for (int k = 0; k < 16; ++k) m.m[k] = (k % 5 == 0) ? 1.0f : 0.0f;
}

// The operands swap places because premultiply puts its first argument on the left.
void matrix_multiply(const Matrix4& a, const Matrix4& b, Matrix4& out) { premultiply(b.m, a.m, out.m); }

// A positive angle turns +y towards +z: at a quarter turn (0, 1, 0) goes to about (0, 0, 1).
void matrix_rotate_x(Matrix4& m, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float t[16] = {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
    premultiply(t, m.m, m.m);
}

// A positive angle turns +z towards +x, and so +x towards -z.
void matrix_rotate_y(Matrix4& m, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float t[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
    premultiply(t, m.m, m.m);
}

// A positive angle turns +x towards +y.
void matrix_rotate_z(Matrix4& m, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float t[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    premultiply(t, m.m, m.m);
}

// The offset passes through what m already held: if m scales by 2, a translation of 3 along x
// moves the result by 6.
void matrix_translate(Matrix4& m, float x, float y, float z) {
    const float t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    premultiply(t, m.m, m.m);
}

void matrix_scale_w(Matrix4& m, float s) {
    for (int j = 12; j < 16; ++j) m.m[j] *= s;
}

bool invert_matrix(const Matrix4& in, Matrix4& out) {
    const float* m = in.m;
    const float m00 = m[0], m01 = m[1], m02 = m[2];
    const float m10 = m[4], m11 = m[5], m12 = m[6];
    const float m20 = m[8], m21 = m[9], m22 = m[10];
    const float m30 = m[12], m31 = m[13], m32 = m[14];
    // Expanded down the first column; the three bracketed terms are the numerators of o[0], o[1]
    // and o[2].
    const float det = m00 * (m11 * m22 - m12 * m21) + m10 * (m02 * m21 - m01 * m22) + m20 * (m01 * m12 - m02 * m11);
    if (det == 0.0f) return false;
    float* o = out.m;
    o[0] = (m11 * m22 - m12 * m21) / det;
    o[1] = (m02 * m21 - m01 * m22) / det;
    o[2] = (m01 * m12 - m02 * m11) / det;
    o[4] = (m12 * m20 - m10 * m22) / det;
    o[5] = (m00 * m22 - m02 * m20) / det;
    o[6] = (m02 * m10 - m00 * m12) / det;
    o[8] = (m10 * m21 - m11 * m20) / det;
    o[9] = (m01 * m20 - m00 * m21) / det;
    o[10] = (m00 * m11 - m01 * m10) / det;
    // Needs the 3x3 part of out finished, as it sends the negated translation through it. A scale
    // of 2 with a translation of 6 along x gives o[0] = 0.5 and o[12] = -3.
    for (int j = 0; j < 3; ++j) o[12 + j] = -(m30 * o[j] + m31 * o[4 + j] + m32 * o[8 + j]);
    o[3] = o[7] = o[11] = 0.0f;
    o[15] = 1.0f;
    return true;
}

void matrix_transform_plane(const Plane4& in, Plane4& out, const Matrix4& mat) {
    const float* m = mat.m;
    const float a = in.a, b = in.b, c = in.c, d = in.d;
    // The normal is a direction, so row 3 takes no part.
    out.a = a * m[0] + b * m[4] + c * m[8];
    out.b = a * m[1] + b * m[5] + c * m[9];
    out.c = a * m[2] + b * m[6] + c * m[10];
    // Finds one point on the plane, where it cuts the first axis with a non-zero coefficient; with
    // d = 0 the origin serves.
    float px = 0, py = 0, pz = 0;
    if (d != 0.0f) {
        if (a != 0.0f) px = -d / a;
        else if (b != 0.0f) py = -d / b;
        else if (c != 0.0f) pz = -d / c;
    }
    const float qx = px * m[0] + py * m[4] + pz * m[8] + m[12];
    const float qy = px * m[1] + py * m[5] + pz * m[9] + m[13];
    const float qz = px * m[2] + py * m[6] + pz * m[10] + m[14];
    // Chooses d so that the moved point satisfies the new equation. For z - 5 = 0 moved by 3 along
    // z, pz = 5, qz = 8 and d = -8.
    out.d = -(out.a * qx + out.b * qy + out.c * qz);
}
