// Bezier curves, projection, rotation, triangle normals and ramps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/log.h"
#include "gfx/curves.h"
#include "gfx/tables.h"

namespace {

// Checks curve, projection, rotation, normal and ramp functions against values worked out by hand.
// The factorial table is filled before each test because the Bezier sums draw on it. The screen
// size is global and the projection test overwrites it, so the fixture saves it on construction
// and puts it back afterwards. Errors from the Bezier code show up as log lines, which are counted
// before and after a call, as earlier lines may still be there.
class Curves : public ::testing::Test {
protected:
    int32_t saved_w = screen_width, saved_h = screen_height;
    void SetUp() override { factorial_table_init(); }
    void TearDown() override {
        screen_width = saved_w;
        screen_height = saved_h;
    }
    static size_t under_fac_lines() {
        size_t n = 0;
        for (const std::string& line : log_recent_text(4096)) n += line == "under fac!";
        return n;
    }
};

// 32! is the last entry checked; it has more digits than a double holds, so it is compared with a
// small tolerance.
TEST_F(Curves, FactorialTableHoldsZeroToThirtyTwo) {
    EXPECT_EQ(factorial_table[0], 1.0);
    EXPECT_EQ(factorial_table[5], 120.0);
    EXPECT_DOUBLE_EQ(factorial_table[32], 263130836933693530167218012160000000.0);
}

TEST_F(Curves, BezierSamplesStartAndEndOnTheControlPoints) {
    const double line[4] = {0, 0, 10, 20};
    double out[6];
    bezier_eval(2, line, 3, out);
    EXPECT_EQ(std::vector<double>(out, out + 6), (std::vector<double>{0, 0, 5, 10, 10, 20}));

    // Six points into 1025 samples: the accumulated t ends within the snap of 1.0.
    const double path[12] = {3, 4, 100, -50, 7, 7, -20, 33, 64, 0, 12.5, 99.25};
    // 1025 samples step by 1/1024, exact in binary, while 1024 samples step by 1/1023, which is
    // not, so the end point there depends on the snap. Two samples are just the ends.
    for (int count : {1024, 1025, 2}) {
        std::vector<double> s(2 * count);
        bezier_eval(6, path, count, s.data());
        EXPECT_EQ(s[0], 3);
        EXPECT_EQ(s[1], 4);
        EXPECT_EQ(s[2 * count - 2], 12.5) << count;
        EXPECT_EQ(s[2 * count - 1], 99.25) << count;
    }

    // A single sample leaves no interval to divide by and gives the first control point.
    double one[2] = {-1, -1};
    bezier_eval(6, path, 1, one);
    EXPECT_EQ(one[0], 3);
    EXPECT_EQ(one[1], 4);

    double untouched[2] = {-1, -1};
    bezier_eval(6, path, 0, untouched);
    EXPECT_EQ(untouched[0], -1);

    double single[6];
    bezier_eval(1, path, 3, single);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(single[2 * i], 3);
        EXPECT_EQ(single[2 * i + 1], 4);
    }
    // The ones show that without control points the output is written with zeros, not left alone
    // as for a count of 0.
    double none[6] = {1, 1, 1, 1, 1, 1};
    bezier_eval(0, path, 3, none);
    for (double v : none) EXPECT_EQ(v, 0);
}

TEST_F(Curves, BezierLogsOnlyBeyondTheFactorialTable) {
    // 33 points make degree 32 and need 32!, the table's last entry; 34 points need 33!. With all
    // coordinates 1, the curve must stay at 1, since the weights add up to 1.
    std::vector<double> points(2 * 34, 1.0);
    double out[4];
    const size_t before = under_fac_lines();
    bezier_eval(33, points.data(), 2, out);
    EXPECT_EQ(under_fac_lines(), before);
    EXPECT_NEAR(out[0], 1.0, 1e-9);
    bezier_eval(34, points.data(), 1, out);
    EXPECT_GT(under_fac_lines(), before);
}

TEST_F(Curves, QuadraticBezier) {
    EXPECT_EQ(bezier_quad(3, 9, 5, 0), 3);
    EXPECT_EQ(bezier_quad(3, 9, 5, 1), 5);
    EXPECT_EQ(bezier_quad(0, 1, 0, 0.5f), 0.5f);
    // The weights 0.5625, 0.375 and 0.0625 are exact in binary, so plain equality is fair.
    EXPECT_EQ(bezier_quad(2, 4, 8, 0.25f), 0.5625f * 2 + 0.375f * 4 + 0.0625f * 8);
}

TEST_F(Curves, Projection) {
    screen_width = 1280;
    screen_height = 720;
    float x = 1, y = 1, z = 4096;
    // 1 * 4096 / 4096 = 1 pixel from the centre (640, 360); y points up, so it is subtracted.
    gfx_project(&x, &y, &z, 4096);
    EXPECT_EQ(x, 641);
    EXPECT_EQ(y, 359);
    x = 0, y = 0, z = 0;
    // A depth of 0 is replaced by a tiny one before dividing, and the caller's z shows it.
    gfx_project(&x, &y, &z, 4096);
    EXPECT_EQ(x, 640);
    EXPECT_EQ(y, 360);
    EXPECT_EQ(z, 0.00001f);

    screen_width = screen_height = 1;  // centre (0, 0)
    int32_t ix = 5, iy = 5;
    // Results are cut towards zero: -0.7 becomes 0, where rounding down would give -1.
    gfx_project_int(&ix, &iy, -0.7f, -10.9f, 1, 1);
    EXPECT_EQ(ix, 0);
    EXPECT_EQ(iy, 10);
    gfx_project_int(&ix, &iy, 10.9f, 0, 1, 1);
    EXPECT_EQ(ix, 10);
}

TEST_F(Curves, Rotations) {
    const float pi2 = std::numbers::pi_v<float> / 2;
    float x, y, z;
    gfx_rotate2d(&x, &y, 1, 0, 0, 0, pi2);
    EXPECT_NEAR(x, 0, 1e-6);
    EXPECT_NEAR(y, 1, 1e-6);
    gfx_rotate2d(&x, &y, 11, 5, 10, 5, pi2);
    EXPECT_NEAR(x, 10, 1e-6);
    EXPECT_NEAR(y, 6, 1e-6);
    // A quarter turn about z takes x to -y, the opposite sense to gfx_rotate2d above.
    const struct {
        float in[3], angles[3], out[3];
    } cases[] = {
        {{1, 0, 0}, {0, pi2, 0}, {0, 0, 1}},
        {{0, 1, 0}, {pi2, 0, 0}, {0, 0, -1}},
        {{1, 0, 0}, {0, 0, pi2}, {0, -1, 0}},
    };
    for (const auto& c : cases) {
        gfx_rotate3d(&x, &y, &z, c.in[0], c.in[1], c.in[2], c.angles[0], c.angles[1], c.angles[2]);
        EXPECT_NEAR(x, c.out[0], 1e-6);
        EXPECT_NEAR(y, c.out[1], 1e-6);
        EXPECT_NEAR(z, c.out[2], 1e-6);
    }
    gfx_rotate3d_offset(&x, &y, &z, 0, 0, 0, 1, 0, 0, 0, pi2, 0);
    EXPECT_NEAR(z, 1, 1e-6);
}

TEST_F(Curves, TriangleNormals) {
    float x, y, z;
    gfx_tri_normal(&x, &y, &z, 0, 0, 0, 1, 0, 0, 0, 1, 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(z, 1);
    // Swapping two corners reverses the winding and so the normal.
    gfx_tri_normal(&x, &y, &z, 0, 0, 0, 0, 1, 0, 1, 0, 0);
    EXPECT_EQ(z, -1);
    // The cross product is (0, -10, 0), so the result is brought to length 1.
    gfx_tri_normal(&x, &y, &z, 0, 0, 0, 2, 0, 0, 0, 0, 5);
    EXPECT_EQ(y, -1);
}

TEST_F(Curves, RampsStayShortOfTheEndUntilItsTime) {
    // The divisor is x1 - x0 + 1: halfway, 5 * 100 / 11 gives 45, and 100 is reached at x1 itself.
    // The change is cut towards zero, so the falling ramp gives 100 - 45 = 55. Where x0 >= x1, the
    // start value wins at x0. In the long ramp, 40000 * 65536 no longer fits in 32 bits.
    const struct {
        int x, x0, x1, from, to, result;
    } cases[] = {
        {5, 0, 10, 0, 100, 45}, {9, 0, 10, 0, 100, 81}, {10, 0, 10, 0, 100, 100}, {0, 0, 10, 0, 100, 0},
        {-4, 0, 10, 0, 100, 0}, {5, 0, 10, 100, 0, 55}, {3, 3, 3, 7, 9, 7},        {4, 3, 3, 7, 9, 9},
        {5, 5, 2, 7, 9, 7},     {6, 5, 2, 7, 9, 9},
        // Long ramps: a minute of milliseconds to 65536, and the widest range both ways.
        {40000, 0, 60000, 0, 65536, 43689},
        {1, -2147483647, 2147483647, -2147483647, 2147483647, 0},
        {0, -2147483647, 2147483647, 2147483647, -2147483647, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gfx_ramp_int(c.x, c.x0, c.x1, c.from, c.to), c.result) << c.x << " " << c.x0 << " " << c.x1;
        // Worked out in double, because the widest differences overflow an int.
        const double exact = double(c.from) + (double(c.to) - c.from) * (double(c.x) - c.x0) / (double(c.x1) - c.x0 + 1);
        EXPECT_NEAR(gfx_ramp_float(c.x, c.x0, c.x1, float(c.from), float(c.to)),
                    c.x <= c.x0 || c.x >= c.x1 ? c.result : exact,
                    1e-5 * std::max({1.0, std::fabs(double(c.from)), std::fabs(double(c.to))}));
    }
    EXPECT_EQ(gfx_ramp_float(5, 0, 10, 0, 100), 500.0f / 11);
}

}  // namespace
