// Vectors, tagged vectors and matrices; the movable's world box; the camera's steps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "show/camera.h"
#include "show/math3d.h"
#include "show/movable.h"

namespace {
// The mat4_ calls below work on the matrix they are called on, so the tests start from a known
// identity.
matrix4 identity4() {
    matrix4 m;
    m.mat4_identity();
    return m;
}
}  // namespace

// Half of 3.141593 is 1.5707965, about 1.732e-7 more than the true quarter turn, so the cosine
// comes out at -1.732e-7 instead of 0. A more exact pi would fail the two diagonal checks.
TEST(Math3d, WholeDegreeRotationUsesTheSixDecimalPi) {
    matrix4 m = identity4();
    m.mat4_rotate_z_deg(90);
    EXPECT_FLOAT_EQ(m.m[0], -1.7320511e-7f);
    EXPECT_FLOAT_EQ(m.m[5], -1.7320511e-7f);
    EXPECT_FLOAT_EQ(m.m[1], -1.0f);
    EXPECT_FLOAT_EQ(m.m[4], 1.0f);
    EXPECT_EQ(m.m[15], 1.0f);
}

TEST(Math3d, RotationTranslationAndScaleKeepTheirElements) {
    const float theta = 0.7f;
    matrix4 r = identity4();
    r.mat4_rotate_x(theta);
    const vector3 p = r.mat4_transform_point(0, 1, 0);
    EXPECT_FLOAT_EQ(p.x, 0.0f);
    EXPECT_FLOAT_EQ(p.y, std::cos(theta));
    // The angle is in radians here, unlike the _deg calls, and a positive one turns y towards -z.
    EXPECT_FLOAT_EQ(p.z, -std::sin(theta));

    matrix4 t = identity4();
    t.mat4_translate(1, 2, 3);
    EXPECT_EQ(t.m[12], 1.0f);
    EXPECT_EQ(t.m[13], 2.0f);
    EXPECT_EQ(t.m[14], 3.0f);
    EXPECT_EQ(t.m[15], 1.0f);

    matrix4 s = identity4();
    s.mat4_rotate_y_deg(30);
    const matrix4 before = s;
    s.mat4_scale_diagonal(2, 3, 4);
    // The 30 degree turn leaves about 0.5 in size in m[2] and m[8]. A product with a scale matrix
    // would change those too; this call must touch only m[0], m[5] and m[10].
    for (int i = 0; i < 16; ++i) {
        const float factor = i == 0 ? 2.0f : i == 5 ? 3.0f : i == 10 ? 4.0f : 1.0f;
        EXPECT_EQ(s.m[i], before.m[i] * factor) << i;
    }

    matrix4 nan = identity4();
    nan.m[7] = std::numeric_limits<float>::quiet_NaN();
    // NaN differs even from itself, so comparing a matrix with itself must give 0; a shortcut by
    // address would give 1.
    EXPECT_EQ(mat4_equal(nan, nan), 0);
    EXPECT_EQ(mat4_equal(s, s), 1);
}

TEST(Math3d, InversesAndTheNearSingularIdentity) {
    matrix3 d;
    // Only the diagonal is set, so the test counts on a new matrix3 holding zeros beside it.
    d.m[0] = 2, d.m[4] = 4, d.m[8] = 8;
    const matrix3 inv = d.mat3_inverse();
    EXPECT_FLOAT_EQ(inv.m[0], 0.5f);
    EXPECT_FLOAT_EQ(inv.m[4], 0.25f);
    EXPECT_FLOAT_EQ(inv.m[8], 0.125f);

    matrix3 g;
    const float values[9] = {2, 1, 0.5f, -1, 3, 0.25f, 0.5f, -2, 4};
    for (int i = 0; i < 9; ++i) g.m[i] = values[i];
    const matrix3 gi = g.mat3_inverse();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            float sum = 0;
            // With columns stored one after another, this is row r of g times column c of the
            // inverse. The values are not symmetric, so an inverse returned transposed would fail.
            for (int k = 0; k < 3; ++k) sum += g.m[3 * k + r] * gi.m[3 * c + k];
            EXPECT_NEAR(sum, r == c ? 1.0f : 0.0f, 1e-5f);
        }

    RowMatrix4 tiny, out;
    tiny.m[0] = 1e-3f, tiny.m[5] = 1e-3f, tiny.m[10] = 1e-3f;  // det 1e-9
    // The 7 shows that the fallback overwrites what the output held before.
    out.m[3] = 7;
    rowmat_invert3(tiny, out);
    const RowMatrix4 id;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out.m[i], id.m[i]) << i;
}

TEST(Math3d, VertexNormalSumsTheFacesThatUseTheVertex) {
    // Vertex 3 is the first corner of a and the second of b, and c lacks it. The sum (0, 1, 1) has
    // length 1.4142, which gives 0.7071 twice; c's normal would show up in x.
    NormalFace a{{3, 1, 2}, {0, 0, 1}}, b{{4, 3, 5}, {0, 1, 0}}, c{{6, 7, 8}, {1, 0, 0}};
    const NormalFace* faces[] = {&a, &b, &c};
    const vector3 n = vec3_vertex_normal(3, 3, faces);
    EXPECT_FLOAT_EQ(n.x, 0.0f);
    EXPECT_FLOAT_EQ(n.y, 0.7071068f);
    EXPECT_FLOAT_EQ(n.z, 0.7071068f);
}

TEST(Math3d, TaggedVectorStates) {
    const TaggedVec3 set{1, 1, 2, 3}, unset{0, 4, 5, 6}, unit{2, 1, 0, 0};
    TaggedVec3 out;
    // An operand in state 0 makes the whole result zero, in state 1: x is 0, not 1 + 4 = 5.
    tvec_add(set, unset, out);
    EXPECT_EQ(out.state, 1);
    EXPECT_EQ(out.x, 0.0f);
    tvec_sub(set, set, out);
    EXPECT_EQ(out.state, 1);
    tvec_scale(unit, 3.0f, out);
    // State 2 survives scaling although the length is now 3, so the state alone doesn't prove unit
    // length.
    EXPECT_EQ(out.state, 2);
    EXPECT_FLOAT_EQ(std::sqrt(out.x * out.x + out.y * out.y + out.z * out.z), 3.0f);
    tvec_scale(unset, 3.0f, out);
    EXPECT_EQ(out.state, 1);
    EXPECT_EQ(out.x, 0.0f);

    // Only state 1 is really normalised: (0, 3, 4) is divided by 5. A length near zero gives a
    // zero vector in state 2, and states 0 and 2 come back untouched, even with length 5.
    struct Case {
        TaggedVec3 in, expected;
    } cases[] = {
        {{1, 0, 0, 0}, {2, 0, 0, 0}},
        {{1, 5e-9f, 0, 0}, {2, 0, 0, 0}},
        {{1, 0, 3, 4}, {2, 0, 0.6f, 0.8f}},
        {{0, 3, 4, 0}, {0, 3, 4, 0}},
        {{2, 3, 4, 0}, {2, 3, 4, 0}},
    };
    for (auto& c : cases) {
        c.in.tvec_normalise();
        EXPECT_EQ(c.in.state, c.expected.state);
        EXPECT_FLOAT_EQ(c.in.x, c.expected.x);
        EXPECT_FLOAT_EQ(c.in.y, c.expected.y);
        EXPECT_FLOAT_EQ(c.in.z, c.expected.z);
    }

    // Rz by c first: x turns to y.
    const RowMatrix4 r(0.0f, 0.0f, 1.5707964f);
    // Here a state 0 input is used by its coordinates and comes out in state 1, unlike in
    // tvec_add.
    const TaggedVec3 turned = r.rowmat_apply({0, 1, 0, 0});
    EXPECT_EQ(turned.state, 1);
    EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
    EXPECT_NEAR(turned.y, 1.0f, 1e-6f);
    TaggedVec3 v{0, 1, 0, 0};
    tvec_rotate_euler(v, 0.0, 0.0, 0.0);
    EXPECT_EQ(v.state, 1);
    EXPECT_EQ(v.x, 1.0f);
}

TEST(Movable, NewObjectAndWorldBoxes) {
    movable m;
    // A new object's own transform mirrors z, and its world transform is all zeros until someone
    // fills it, which has to happen before world bounds mean anything.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.transform.m[i], (i == 0 || i == 5 || i == 15) ? 1.0f : i == 10 ? -1.0f : 0.0f);
    for (float v : m.worldTransform.m) EXPECT_EQ(v, 0.0f);
    EXPECT_TRUE(m.name.empty());
    EXPECT_FALSE(m.showBounds || m.highlighted);

    movable_box_corners({-1, -1, -1}, {1, 1, 1}, m.corners);
    m.worldCenter = {5, 5, 5};
    m.movable_update_world_bounds();  // zero matrix: the box collapses to the origin
    // The old centre is saved before the new one is computed.
    EXPECT_EQ(m.prevWorldCenter.x, 5.0f);
    EXPECT_EQ(m.worldHalfSize.x, 0.0f);

    m.worldTransform.mat4_identity();
    m.worldTransform.mat4_translate(10, 0, 0);
    m.movable_update_world_bounds();
    // Corner 0 is the low end of the box and corner 6 the high end: -1 + 10 = 9 and 1 + 10 = 11.
    // Corner 1 differs from corner 0 in z.
    EXPECT_EQ(m.worldCorners[0].x, 9.0f);
    EXPECT_EQ(m.worldCorners[0].y, -1.0f);
    EXPECT_EQ(m.worldCorners[0].z, -1.0f);
    EXPECT_EQ(m.worldCorners[6].x, 11.0f);
    EXPECT_EQ(m.worldCenter.x, 10.0f);
    EXPECT_EQ(m.worldHalfSize.y, 1.0f);
    EXPECT_EQ(m.worldCorners[1].z, 1.0f);
    EXPECT_EQ(m.worldCorners[1].x, 9.0f);

    m.worldTransform.mat4_identity();
    m.worldTransform.mat4_rotate_z_deg(45);
    m.movable_update_world_bounds();
    // The world box is built anew along the axes around the turned corners. Merely turned, corners
    // 0 and 6 would stay opposite points, and these two values couldn't both be 1.4142 in size.
    EXPECT_NEAR(m.worldCorners[0].x, -1.4142f, 1e-4f);
    EXPECT_NEAR(m.worldCorners[6].y, 1.4142f, 1e-4f);
    EXPECT_EQ(m.worldCorners[6].z, 1.0f);
}

TEST(Camera, StepsByMode) {
    camera plain;
    EXPECT_EQ(plain.mode, 0);
    EXPECT_EQ(plain.distance, 10.0f);

    // Small turns vanish in the division by 8 (by 4 in orbit mode).
    for (int32_t mode : {0, 1, 2}) {
        camera c("c", mode);
        const matrix4 before = c.transform;
        const int bound = mode == 2 ? 3 : 7;
        // Division drops the fraction towards zero, so -7 / 8 is 0 as well; a right shift would
        // give -1 and turn the camera.
        c.camera_update(bound, -bound, bound, 0, 0, 0);
        for (int i = 0; i < 16; ++i)
            if (mode != 2) {
                // Mode 1 leaves -1 in m[10] whatever stood there. Orbit mode is left out because
                // its update places the camera around the centre.
                EXPECT_FLOAT_EQ(c.transform.m[i], mode == 1 && i == 10 ? -1.0f : before.m[i]) << mode;
            }
        EXPECT_EQ(mat4_equal(c.worldTransform, c.transform), 1);
    }

    camera first("first", 1);
    first.angles.y = 13.0f;
    first.camera_update(0, 0, 0, 0, 0, 0);
    // One update takes off as many whole turns of 6.283186 as needed, here two, and a negative
    // angle gains one.
    EXPECT_NEAR(first.angles.y, 13.0f - 2 * 6.283186f, 1e-5f);
    first.angles.y = -0.1f;
    first.camera_update(0, 0, 0, 0, 0, 0);
    EXPECT_NEAR(first.angles.y, 6.183186f, 1e-5f);
    // Huge turns of opposite sign both stop at the upper limit, half of 3.141593.
    first.camera_update(-100000, 0, 100000, 0, 0, 0);
    EXPECT_FLOAT_EQ(first.angles.x, 1.5707965f);
    EXPECT_FLOAT_EQ(first.angles.z, 1.5707965f);

    camera orbit("orbit", 2);
    orbit.orbitCenter = {1, 2, 3};
    orbit.camera_update(0, 0, 0, 0, 0, 4);
    const float dx = orbit.transform.m[12] - 1, dy = orbit.transform.m[13] - 2, dz = orbit.transform.m[14] - 3;
    // The last argument is taken off the distance: 10 - 4 = 6. The next call gives 6 - 8 = -2,
    // since nothing stops it at zero.
    EXPECT_FLOAT_EQ(std::sqrt(dx * dx + dy * dy + dz * dz), 6.0f);
    orbit.camera_update(0, 0, 0, 0, 0, 8);
    EXPECT_FLOAT_EQ(orbit.distance, -2.0f);

    camera idle("idle", 3);
    idle.transform.mat4_translate(4, 5, 6);
    const matrix4 kept = idle.transform;
    // Mode 3 ignores turns and moves, yet still copies the transform to the world transform.
    idle.camera_update(80, 80, 80, 1, 1, 1);
    EXPECT_EQ(mat4_equal(idle.transform, kept), 1);
    EXPECT_EQ(mat4_equal(idle.worldTransform, kept), 1);
}
