// Vectorize: the triangulation is Delaunay over the window, colours split by corners, the ring drifts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "core/memory.h"
#include "kernels/vectorize.h"
#include "platform/crt_rand.h"

namespace {
constexpr int32_t W = 320, H = 240;

// Each test sets up anew and frees afterwards, and the ring test counts on this: its first run
// expects 25, a start from 0.
class Vectorize : public ::testing::Test {
protected:
    void SetUp() override {
        // Seeded before the setup, so that any random draws made there repeat from run to run.
        crt_srand(7);
        ASSERT_EQ(vectorize_setup(1000, 0, 0, W - 1, H - 1), 1);
        frame.assign(size_t(W) * H, 0x00336699u);
    }
    void TearDown() override { vectorize_free(); }
    // A failed ASSERT here leaves only this helper, and the calling test goes on.
    void run(int32_t n, int32_t channel = 0) {
        ASSERT_EQ(vectorize_triangulate(frame.data(), W, &tris, &tri_count, &points, &point_count, n, channel), 1);
    }
    std::vector<uint32_t> frame;
    VectorizeTriangle* tris = nullptr;
    VectorizePoint* points = nullptr;
    int32_t tri_count = 0, point_count = 0;
};
}  // namespace

// Twice the area of the convex hull of the points (monotone chain).
double hull_area2(std::vector<std::pair<double, double>> v) {
    std::sort(v.begin(), v.end());
    auto cross = [](auto o, auto a, auto b) {
        return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
    };
    // Each chain holds at most every point once, so twice the count is room enough.
    std::vector<std::pair<double, double>> h(2 * v.size());
    size_t k = 0;
    // Points that make no left turn are popped before v[i] goes in; <= 0 drops collinear ones too:
    // of (0,0), (1,0), (2,0) the middle one goes.
    for (size_t i = 0; i < v.size(); h[k++] = v[i++])
        while (k >= 2 && cross(h[k - 2], h[k - 1], v[i]) <= 0) --k;
    // The way back starts at the last point but one; t keeps the pops from eating into the first
    // chain. It ends by pushing v[0] again, which closes the outline for the sum below.
    for (size_t i = v.size() - 1, t = k + 1; i > 0; h[k++] = v[--i])
        while (k >= t && cross(h[k - 2], h[k - 1], v[i - 1]) <= 0) --k;
    double a = 0;
    for (size_t i = 0; i + 1 < k; ++i) a += h[i].first * h[i + 1].second - h[i + 1].first * h[i].second;
    return std::fabs(a);
}

// The triangles cover the window's hull (up to slivers along its border lines, whose
// collinear points are kept as zero-area triangles), in one colour.
TEST_F(Vectorize, UniformFrameTilesTheHullInOneColour) {
    for (int32_t n : {200, 300, 1000}) {
        run(n);
        // The 3 are the super-triangle's corners, stored after the n window points, so an index of
        // n or more in a triangle would be one of them.
        EXPECT_EQ(point_count, n + 3) << "no split adds a point";
        std::vector<std::pair<double, double>> window;
        for (int32_t q = 0; q < n; ++q) {
            ASSERT_TRUE(points[q].x >= 0 && points[q].x <= W - 1 && points[q].y >= 0 && points[q].y <= H - 1);
            if (q) { EXPECT_LE(points[q - 1].y, points[q].y) << "sorted by y"; }
            window.push_back({points[q].x, points[q].y});
        }
        double sum = 0;
        for (int32_t i = 0; i < tri_count; ++i) {
            const VectorizeTriangle& t = tris[i];
            EXPECT_EQ(t.colour, 0x00336699u);
            for (int k = 0; k < 3; ++k) ASSERT_LT(t.p[k], n) << "no super-triangle corner is left";
            const double ax = points[t.p[0]].x, ay = points[t.p[0]].y, bx = points[t.p[1]].x, by = points[t.p[1]].y;
            const double cx = points[t.p[2]].x, cy = points[t.p[2]].y;
            // Left doubled like hull_area2, so the two compare directly; fabs makes the winding
            // irrelevant.
            sum += std::fabs((bx - ax) * (cy - ay) - (cx - ax) * (by - ay));
        }
        EXPECT_GE(sum, 0.999 * hull_area2(window)) << n;
    }
}

TEST_F(Vectorize, RingDriftsAndWraps) {
    for (int i = 1; i <= 3; ++i) {
        run(200);
        // A run moves the ring by an eighth of its points: 200 / 8 = 25.
        EXPECT_EQ(vectorize_ring_position(0), 25 * i);
    }
    EXPECT_EQ(vectorize_ring_position(1), 0) << "each channel keeps its own position";
    run(1000, 1);
    EXPECT_EQ(vectorize_ring_position(1), 125);
    for (int i = 0; i < 16; ++i) run(1000, 1);
    // Run 17 on this channel: 16 runs reach 2000, still under 2048, and the step gives 2125. The
    // wrap comes before the step; after it, 77 would be left.
    EXPECT_EQ(vectorize_ring_position(1), (125 * 16) % 2048 + 125);
    run(50, 2);  // held to 200
    EXPECT_EQ(point_count, 203);
}

TEST_F(Vectorize, TwoColoursSplitAlongTheBoundary) {
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = W / 2; x < W; ++x) frame[size_t(y) * W + size_t(x)] = 0x00FF0000u;
    run(400);
    // 400 points and 3 corners make 403; anything above that was added by splits.
    EXPECT_GT(point_count, 403);
    int32_t red = 0, blue = 0;
    for (int32_t i = 0; i < tri_count; ++i) {
        ASSERT_TRUE(tris[i].colour == 0x00336699u || tris[i].colour == 0x00FF0000u);
        (tris[i].colour == 0x00FF0000u ? red : blue)++;
        // A triangle wholly on one side takes that side's colour.
        float minx = 1e9f, maxx = -1e9f;
        for (int k = 0; k < 3; ++k) minx = std::fmin(minx, points[tris[i].p[k]].x), maxx = std::fmax(maxx, points[tris[i].p[k]].x);
        if (maxx < W / 2) { EXPECT_EQ(tris[i].colour, 0x00336699u); }
        // Triangles reaching into the pixel between x 160 and 161 may take either colour.
        if (minx >= W / 2 + 1) { EXPECT_EQ(tris[i].colour, 0x00FF0000u); }
    }
    // Both colours must turn up, or one side could be missing unnoticed.
    EXPECT_GT(red, 0);
    EXPECT_GT(blue, 0);
}

TEST(VectorizeSetup, FailedSetupDrawsNothing) {
    // A rectangle with fewer places than the ring's distinct points is refused, not drawn
    // from forever (40 x 48 is a small test screen).
    EXPECT_EQ(vectorize_setup(1000, 0, 0, 39, 47), 0);
    // 100 x 100 places are enough for the ring, so this refusal comes from the allocation made to
    // fail.
    alloc_mem_fail_next(1);
    EXPECT_EQ(vectorize_setup(1000, 0, 0, 99, 99), 0);
    std::vector<uint32_t> frame(100 * 100);
    VectorizeTriangle* t = nullptr;
    VectorizePoint* p = nullptr;
    // Started at -1, so the zeros below show that the refused call writes the counts.
    int32_t tc = -1, pc = -1;
    EXPECT_EQ(vectorize_triangulate(frame.data(), 100, &t, &tc, &p, &pc, 200, 0), 0);
    EXPECT_EQ(tc, 0);
    EXPECT_EQ(pc, 0);
    EXPECT_EQ(t, nullptr);
    // a and c differ only in x, which the comparison ignores.
    const VectorizePoint a{0, 1}, b{5, 2}, c{9, 1};
    EXPECT_EQ(vectorize_compare_y(a, b), -1);
    EXPECT_EQ(vectorize_compare_y(b, a), 1);
    EXPECT_EQ(vectorize_compare_y(a, c), 0);
}
