// Matrix library: products, rotations, translation, inversion and moved planes.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "gfx/model3d/matrix.h"

namespace {

constexpr float PI = std::numbers::pi_v<float>;

Matrix4 identity() {
    Matrix4 m;
    matrix_identity(m);
    return m;
}

// A matrix with every element distinct, column 3 affine.
Matrix4 sample() {
    Matrix4 m = identity();
    matrix_rotate_x(m, 0.3f);
    matrix_rotate_y(m, -1.1f);
    matrix_rotate_z(m, 2.0f);
    matrix_translate(m, 5, -7, 11);
    return m;
}

void expect_near(const Matrix4& a, const Matrix4& b, float eps = 1e-5f) {
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(a.m[k], b.m[k], eps) << "element " << k;
}

void transform(const Matrix4& mat, const float p[3], float out[3]) {
    const float* m = mat.m;
    for (int j = 0; j < 3; ++j) out[j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + m[12 + j];
}

TEST(Matrix, MultiplyByIdentityAndInPlace) {
    const Matrix4 a = sample(), i = identity();
    Matrix4 b = identity();
    matrix_rotate_y(b, 0.7f);
    matrix_translate(b, 1, 2, 3);
    Matrix4 out;
    matrix_multiply(i, b, out);
    expect_near(out, b, 0);
    matrix_multiply(a, i, out);
    expect_near(out, a, 0);

    Matrix4 separate, left = a, right = b;
    matrix_multiply(a, b, separate);
    matrix_multiply(left, b, left);
    matrix_multiply(a, right, right);
    expect_near(left, separate, 0);
    expect_near(right, separate, 0);

    // out = b x a: transforming by out is transforming by b, then by a.
    const float p[3] = {1, -2, 3};
    float via_b[3], then_a[3], direct[3];
    transform(b, p, via_b);
    transform(a, via_b, then_a);
    transform(separate, p, direct);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(direct[j], then_a[j], 1e-4f);
}

TEST(Matrix, RotationsTurnTheAxes) {
    struct Case {
        void (*rotate)(Matrix4&, float);
        float from[3], to[3];
    } cases[] = {
        {matrix_rotate_x, {0, 1, 0}, {0, 0, 1}},
        {matrix_rotate_z, {1, 0, 0}, {0, 1, 0}},
        {matrix_rotate_y, {0, 0, 1}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        Matrix4 m = identity();
        c.rotate(m, PI / 2);
        float out[3];
        transform(m, c.from, out);
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(out[j], c.to[j], 1e-6f);
        Matrix4 same = sample();
        c.rotate(same, 0);
        expect_near(same, sample(), 0);
    }
}

TEST(Matrix, TranslateAndScaleW) {
    Matrix4 m = identity();
    matrix_translate(m, 4, 5, 6);
    EXPECT_EQ(m.m[12], 4);
    EXPECT_EQ(m.m[13], 5);
    EXPECT_EQ(m.m[14], 6);
    EXPECT_EQ(m.m[15], 1);

    // On a rotated matrix the offset is rotated too: identity, translate, rotate rotates the
    // point first and then moves it, so a later translate adds the rotated offset.
    Matrix4 r = identity();
    matrix_rotate_z(r, PI / 2);
    matrix_translate(r, 1, 0, 0);
    EXPECT_NEAR(r.m[12], 0, 1e-6f);
    EXPECT_NEAR(r.m[13], 1, 1e-6f);

    Matrix4 s = sample();
    matrix_scale_w(s, 0);
    for (int j = 12; j < 16; ++j) EXPECT_EQ(s.m[j], 0);
    for (int j = 0; j < 12; ++j) EXPECT_EQ(s.m[j], sample().m[j]);
}

TEST(Matrix, InverseUndoesTheMatrix) {
    Matrix4 t = identity(), inv;
    matrix_translate(t, 3, -4, 5);
    ASSERT_TRUE(invert_matrix(t, inv));
    EXPECT_EQ(inv.m[12], -3);
    EXPECT_EQ(inv.m[13], 4);
    EXPECT_EQ(inv.m[14], -5);

    Matrix4 r = identity();
    matrix_rotate_x(r, 0.4f);
    matrix_rotate_y(r, 1.3f);
    ASSERT_TRUE(invert_matrix(r, inv));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(inv.m[4 * i + j], r.m[4 * j + i], 1e-6f);

    Matrix4 m = sample(), product;
    matrix_scale_w(m, 1);  // stays affine
    m.m[0] *= 2.5f;        // not a pure rotation any more
    ASSERT_TRUE(invert_matrix(m, inv));
    matrix_multiply(m, inv, product);
    expect_near(product, identity(), 1e-5f);
    matrix_multiply(inv, m, product);
    expect_near(product, identity(), 1e-5f);

    // Column 3 is never read.
    Matrix4 odd = m, odd_inv;
    odd.m[3] = 7, odd.m[7] = -2, odd.m[11] = 9, odd.m[15] = 4;
    ASSERT_TRUE(invert_matrix(odd, odd_inv));
    expect_near(odd_inv, inv, 0);
}

TEST(Matrix, SingularInverseIsReportedNotFatal) {
    Matrix4 flat = identity(), out = sample();
    flat.m[5] = 0;  // the y axis collapses
    EXPECT_FALSE(invert_matrix(flat, out));
    expect_near(out, sample(), 0);  // untouched
    Matrix4 zero{};
    EXPECT_FALSE(invert_matrix(zero, out));
}

TEST(Matrix, PlanesMoveWithTheMatrix) {
    const Plane4 plane{0.6f, 0.8f, 0, -3};
    Plane4 out;
    matrix_transform_plane(plane, out, identity());
    EXPECT_FLOAT_EQ(out.a, plane.a);
    EXPECT_FLOAT_EQ(out.b, plane.b);
    EXPECT_FLOAT_EQ(out.c, plane.c);
    EXPECT_FLOAT_EQ(out.d, plane.d);

    Matrix4 t = identity();
    matrix_translate(t, 10, 20, 30);
    matrix_transform_plane(plane, out, t);
    EXPECT_FLOAT_EQ(out.a, 0.6f);
    EXPECT_FLOAT_EQ(out.b, 0.8f);
    EXPECT_NEAR(out.d, -3 - (0.6f * 10 + 0.8f * 20), 1e-4f);

    // d = 0: the reference point is the origin, carried to row 3 of the matrix.
    matrix_transform_plane(Plane4{0, 0, 1, 0}, out, t);
    EXPECT_FLOAT_EQ(out.c, 1);
    EXPECT_FLOAT_EQ(out.d, -30);

    matrix_transform_plane(Plane4{0, 0, 0, 5}, out, sample());
    EXPECT_EQ(out.a, 0);
    EXPECT_EQ(out.b, 0);
    EXPECT_EQ(out.c, 0);
    EXPECT_EQ(out.d, 0);

    // A rotated plane keeps its points: a point on the plane, moved, is on the moved plane.
    const Matrix4 m = sample();
    matrix_transform_plane(plane, out, m);
    const float on_plane[3] = {5, 0, 2};  // 0.6 * 5 - 3 = 0
    float moved[3];
    transform(m, on_plane, moved);
    EXPECT_NEAR(out.a * moved[0] + out.b * moved[1] + out.c * moved[2] + out.d, 0, 1e-4f);
}

}  // namespace
