// The 3D pipeline on hand-made objects: projection, frustum, clipping, depth order, face
// utilities, and inputs that must not fault.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>

#include "core/engine.h"
#include "core/log.h"
#include "core/memory.h"
#include "gfx/model3d/render3d.h"
#include "platform/crt_rand.h"
#include "tests/gfx/model3d_fixture.h"
#include "tests/gfx/raster_fixture.h"

namespace {

Matrix4 identity() {
    Matrix4 m;
    matrix_identity(m);
    return m;
}

// What a fill callback was handed, in order.
struct Drawn {
    float depth;
    int32_t sx[3], sy[3];
    float tz[3];
};
std::vector<Drawn> drawn;

void record(uint32_t*, int, Face3D* f) {
    Drawn d{f->depth, {}, {}, {}};
    for (int k = 0; k < 3; ++k) d.sx[k] = f->v[k]->sx, d.sy[k] = f->v[k]->sy, d.tz[k] = f->v[k]->tz;
    drawn.push_back(d);
}

class Render3d : public ::testing::Test {
protected:
    void SetUp() override {
        screen_width = 640, screen_height = 480;
        soft3d_set_near_clip(0, 500);
        soft3d_set_far_clip(0, 2000);
        object3d_set_filler(0, record);
        drawn.clear();
    }
    void TearDown() override { object3d_set_filler(0, nullptr); }

    // Path A for the object with identity matrices.
    static void draw_a(Object3D& o, int mode = 0, int32_t share = 0, int n = 0) {
        const Matrix4 camera = identity();
        object3d_cull_clip(n, o, camera);
        object3d_transform_visible(o, camera);
        object3d_project_visible(o);
        object3d_draw_clipped(nullptr, n, o, mode, share);
    }
};

// Seven small faces side by side at depths 700, 800, ..., 1300, in the order given.
std::vector<float> faces_at(std::initializer_list<float> depths) {
    std::vector<float> xyz;
    float x = -60;
    for (float z : depths) {
        xyz.insert(xyz.end(), {x, 0, z, x + 10, 0, z, x, 10, z});
        x += 15;
    }
    return xyz;
}
std::vector<int> corners(int faces) {
    std::vector<int> c;
    for (int k = 0; k < 3 * faces; ++k) c.push_back(k);
    return c;
}

TEST_F(Render3d, ProjectionOfTheWorkedPoints) {
    struct Case {
        float x, y, z;
        int32_t sx, sy;
    } cases[] = {
        {100, 50, 4096, 420, 190},
        {-100, -50, 4096, 220, 290},
        {1, 0, 8192, 320, 240},
    };
    for (const Case& c : cases) {
        int32_t sx, sy;
        project_point(c.x, c.y, c.z, sx, sy);
        EXPECT_EQ(sx, c.sx);
        EXPECT_EQ(sy, c.sy);
    }
    // Through the whole-object path with identity matrices.
    TestObject t({100, 50, 4096, -100, -50, 4096, 0, 0, 4096}, {0, 1, 2});
    object3d_transform(t.object, identity(), nullptr);
    object3d_project(t.object);
    EXPECT_EQ(t.object.vertices[0].sx, 420);
    EXPECT_EQ(t.object.vertices[0].sy, 190);
    EXPECT_EQ(t.object.vertices[1].sx, 220);
}

TEST_F(Render3d, FrustumAtDepthsAndContexts) {
    struct Case {
        float x, y, z;
        uint8_t outside;
    } cases[] = {
        {0, 0, 500, 0},    {0, 0, 2000, 0},   {0, 0, 499.9f, 1}, {0, 0, 2000.1f, 1},
        {77, 0, 1000, 0},  {78, 0, 1000, 1},  {-77, 0, 1000, 0}, {-78, 0, 1000, 1},
        {0, 57, 1000, 0},  {0, 58, 1000, 1},  {0, -57, 1000, 0}, {0, -58, 1000, 1},
    };
    std::vector<float> xyz;
    for (const Case& c : cases) xyz.insert(xyz.end(), {c.x, c.y, c.z});
    TestObject points(xyz, {});
    object3d_cull(0, points.object, identity());
    for (size_t k = 0; k < std::size(cases); ++k)
        EXPECT_EQ(points.object.vertices[k].outside, cases[k].outside) << "point " << k;

    // Context 2 keeps its own distances; context 0 still uses 500 and 2000.
    soft3d_set_near_clip(2, 100);
    soft3d_set_far_clip(2, 1000);
    TestObject near_far({0, 0, 150, 0, 0, 1500, 0, 0, 400}, {});
    object3d_cull(2, near_far.object, identity());
    EXPECT_EQ(near_far.object.vertices[0].outside, 0);
    EXPECT_EQ(near_far.object.vertices[1].outside, 1);
    object3d_cull(0, near_far.object, identity());
    EXPECT_EQ(near_far.object.vertices[0].outside, 1);
    EXPECT_EQ(near_far.object.vertices[1].outside, 0);
    EXPECT_EQ(near_far.object.vertices[2].outside, 1);

    // Moving the object moves its frustum test with it.
    near_far.object.matrix.m[14] = 1000;  // 150 becomes 1150
    object3d_cull(0, near_far.object, identity());
    EXPECT_EQ(near_far.object.vertices[0].outside, 0);
    EXPECT_EQ(near_far.object.vertices[1].outside, 1);
}

TEST_F(Render3d, CullSortsFacesIntoStates) {
    // Face 0 inside, face 1 crossing the near plane, face 2 wholly behind the camera.
    TestObject t({0, 0, 1000, 10, 0, 1000, 0, 10, 1000, 0, 0, 300, 10, 0, 1000, 0, 10, 1000, 0, 0, -5, 1, 0, -5, 0, 1, -5},
                 corners(3));
    Object3D& o = t.object;
    object3d_cull_clip(0, o, identity());
    EXPECT_EQ(o.faces[0].state, 1);
    EXPECT_EQ(o.faces[1].state, 2);
    EXPECT_EQ(o.faces[2].state, 0);
    EXPECT_EQ(o.paint_count, 1);
    EXPECT_EQ(o.clip_count, 1);
    EXPECT_EQ(o.normal_count, 2);
    // Inside vertices once each, then the crossing face's outside corner.
    ASSERT_EQ(o.visible_count, 6);
    EXPECT_EQ(o.visible_list[5], &o.vertices[3]);
    for (int k = 0; k < o.visible_count; ++k) {
        EXPECT_EQ(o.visible_list[k]->is_normal, 0);
        EXPECT_LT(o.visible_list[k]->index, 6);
    }
    for (int k = 0; k < o.normal_count; ++k) EXPECT_NE(o.normal_list[k], o.faces[2].normal);

    // The marking cull never makes state 2 and leaves the lists alone.
    object3d_cull(0, o, identity());
    EXPECT_EQ(o.faces[0].state, 1);
    EXPECT_EQ(o.faces[1].state, 0);
    EXPECT_EQ(o.visible_count, 6);
}

TEST_F(Render3d, NearClipSplitsAndCuts) {
    Face3D face{};
    Vertex3D corners[3] = {};
    const float tz[3] = {400, 600, 600}, u[3] = {0, 1, 1};
    const float tx[3] = {0, 100, 0}, ty[3] = {0, 0, 100};
    for (int k = 0; k < 3; ++k) {
        corners[k].tx = tx[k], corners[k].ty = ty[k], corners[k].tz = tz[k], corners[k].u = u[k];
        corners[k].level = 255, corners[k].index = 10 + k;
        face.v[k] = &corners[k];
    }
    const Plane4 near_plane{0, 0, 1, -500};
    ClipNode* list = clip_node_new(face);
    ASSERT_TRUE(clip_list_plane(list, near_plane));
    // (Q, 1, 2) then (Q', P, 1'): P halfway along 0 -> 1, Q halfway along 2 -> 0.
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->next, nullptr);
    EXPECT_EQ(list->next->next, nullptr);
    const Face3D& first = list->face;
    const Face3D& second = list->next->face;
    EXPECT_FLOAT_EQ(first.v[0]->tz, 500);
    EXPECT_FLOAT_EQ(first.v[0]->ty, 50);
    EXPECT_FLOAT_EQ(first.v[0]->u, 0.5f);
    EXPECT_EQ(first.v[0]->index, 0);  // a vertex the clipper made
    EXPECT_EQ(first.v[1]->index, 11);
    EXPECT_EQ(first.v[2]->index, 12);
    EXPECT_FLOAT_EQ(second.v[0]->ty, 50);  // Q'
    EXPECT_FLOAT_EQ(second.v[1]->tx, 50);  // P
    EXPECT_FLOAT_EQ(second.v[1]->tz, 500);
    EXPECT_FLOAT_EQ(second.v[1]->u, 0.5f);
    EXPECT_EQ(second.v[2]->index, 11);     // 1'
    EXPECT_NE(second.v[2], first.v[1]);    // a copy of its own
    clip_list_free(list);
    EXPECT_EQ(list, nullptr);

    // Two corners beyond the plane: one triangle, the outside corners moved onto the plane.
    corners[1].tz = 400;
    list = clip_node_new(face);
    ASSERT_TRUE(clip_list_plane(list, near_plane));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->next, nullptr);
    EXPECT_FLOAT_EQ(list->face.v[0]->tz, 500);
    EXPECT_FLOAT_EQ(list->face.v[1]->tz, 500);
    EXPECT_FLOAT_EQ(list->face.v[2]->tz, 600);
    clip_list_free(list);

    // All corners beyond: the triangle goes.
    corners[2].tz = 100;
    list = clip_node_new(face);
    ASSERT_TRUE(clip_list_plane(list, near_plane));
    EXPECT_EQ(list, nullptr);
}

TEST_F(Render3d, CrossingFacesAreClippedIntoTheScreen) {
    // One face reaching far left of the view and in front of the near plane.
    TestObject t({-3000, 0, 300, 50, 0, 1000, 0, 50, 1000}, {0, 1, 2});
    draw_a(t.object);
    ASSERT_GE(drawn.size(), 2u);
    EXPECT_LE(drawn.size(), 4u);
    for (const Drawn& d : drawn)
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(d.tz[k], 499.9f);
            EXPECT_GE(d.sx[k], -1);
            EXPECT_LE(d.sx[k], 640);
        }
}

TEST_F(Render3d, FarthestFirstAndPartialDraws) {
    TestObject two(faces_at({900, 1200}), corners(2));
    draw_a(two.object);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].depth, 1200);
    EXPECT_EQ(drawn[1].depth, 900);

    TestObject seven(faces_at({1000, 700, 1300, 900, 1200, 800, 1100}), corners(7));
    struct Case {
        int mode;
        int32_t share;
        std::vector<float> depths;
    } cases[] = {
        {1, 5000, {1300, 1200, 1100}},
        {1, 10000, {1300, 1200, 1100, 1000, 900, 800, 700}},
        {1, 0, {}},
        {1, 20000, {1300, 1200, 1100, 1000, 900, 800, 700}},  // never past the entries
        {0, 0, {1300, 1200, 1100, 1000, 900, 800, 700}},
        {2, 10000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " share " << c.share);
        drawn.clear();
        draw_a(seven.object, c.mode, c.share);
        std::vector<float> depths;
        for (const Drawn& d : drawn) depths.push_back(d.depth);
        EXPECT_EQ(depths, c.depths);
    }
    EXPECT_NE(face_sort_buffers[0], nullptr);

    // Context 5 has no fill callback: it culls, clips and sorts, and draws nothing.
    drawn.clear();
    object3d_set_filler(5, record);
    soft3d_set_near_clip(5, 500);
    soft3d_set_far_clip(5, 2000);
    draw_a(seven.object, 0, 0, 5);
    EXPECT_TRUE(drawn.empty());
    EXPECT_NE(face_sort_buffers[5], nullptr);
}

TEST_F(Render3d, WholeObjectPathKeepsNearScreenFaces) {
    TestObject t(faces_at({900, 1200, 1000}), corners(3));
    Object3D& o = t.object;
    object3d_cull(0, o, identity());
    object3d_transform(o, identity(), [](int32_t, float&, float&, float& z, float, float, float) { z += 10; });
    object3d_project(o);
    EXPECT_EQ(o.vertices[0].z, 900);   // the stored coordinates stay
    EXPECT_EQ(o.vertices[0].tz, 910);  // the deformed copy was transformed
    o.vertices[0].sx = 8 * 640;        // face 0 reaches 8 screens: skipped
    o.vertices[3].sx = 8 * 640 - 1;    // face 1 just inside: drawn
    object3d_draw_sorted(nullptr, 0, o);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].depth, 1210);
    EXPECT_EQ(drawn[1].depth, 1010);

    drawn.clear();
    for (int i = 0; i < o.face_count; ++i) o.faces[i].state = 0;
    object3d_draw_sorted(nullptr, 0, o);
    EXPECT_TRUE(drawn.empty());
}

TEST_F(Render3d, FaceUtilities) {
    TestObject t({0, 0, 0, 30, 0, 0, 0, 30, 0, 30, 30, 0}, {0, 1, 2, 2, 1, 3});
    Object3D& o = t.object;
    const int32_t points[4][2] = {{0, 0}, {30, 0}, {0, 30}, {30, 30}};
    for (int k = 0; k < 4; ++k) o.vertices[k].sx = points[k][0], o.vertices[k].sy = points[k][1];
    face_scale_copy(o.faces[0], 0.5f);
    EXPECT_EQ(face_scratch.v[0]->sx, 5);
    EXPECT_EQ(face_scratch.v[0]->sy, 5);
    EXPECT_EQ(face_scratch.v[1]->sx, 20);
    EXPECT_EQ(face_scratch.v[1]->sy, 5);
    EXPECT_EQ(face_scratch.v[2]->sx, 5);
    EXPECT_EQ(face_scratch.v[2]->sy, 20);
    EXPECT_EQ(face_scratch.normal, o.faces[0].normal);
    EXPECT_EQ(o.vertices[1].sx, 30);  // the source stays

    // Two faces sharing an edge; linking twice rebuilds the same lists (the first ones are
    // released: the leak check of the sanitizer build sees it).
    for (int pass = 0; pass < 2; ++pass) {
        object3d_link_vertex_faces(o);
        EXPECT_EQ(o.vertices[0].face_count, 1);
        EXPECT_EQ(o.vertices[1].face_count, 2);
        EXPECT_EQ(o.vertices[2].face_count, 2);
        EXPECT_EQ(o.vertices[3].face_count, 1);
        EXPECT_EQ(o.vertices[1].face_list->face, &o.faces[0]);
        EXPECT_EQ(o.vertices[1].face_list->next->face, &o.faces[1]);
    }

    const uint8_t colour[3] = {10, 20, 30};
    object3d_set_colour(o, colour);
    object3d_set_face_tag(o, 42);
    EXPECT_EQ(o.faces[1].colour[2], 30);
    EXPECT_EQ(o.faces[1].tag, 42);

    const size_t before = log_count();
    object3d_dump(o);
    const auto lines = logged_since(before);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "face_num: 2 vertex_num: 6\n");
}

TEST_F(Render3d, RandomWalksFollowEdges) {
    TestObject t({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
    crt_srand(7);
    int32_t walks[9];
    object3d_random_walks(walks, t.object, 3);
    for (int w = 0; w < 3; ++w) {
        EXPECT_EQ(walks[3 * w], w);
        for (int s = 1; s < 3; ++s) {
            EXPECT_GE(walks[3 * w + s], 0);
            EXPECT_LE(walks[3 * w + s], 2);
            EXPECT_NE(walks[3 * w + s], walks[3 * w + s - 1]);
        }
    }
}

// Inputs no well-made model or camera gives: points on or behind the eye, NaN and infinite
// coordinates, a camera or object matrix that can't be inverted, a one-vertex face, render
// contexts out of range and failed allocations. Each call returns, draws nothing wrong, and is
// clean under the sanitizers.
TEST_F(Render3d, UnsafeInputs) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Point {
        float x, y, z;
        int32_t sx, sy;
    } points[] = {
        {100, 50, 0, 320, 240},   {100, 50, -1, 320, 240},      {100, 50, nan, 320, 240},
        {nan, 5, 100, 320, 35},   {1e30f, -1e30f, 1, INT_MAX, INT_MAX}, {-inf, inf, 1, INT_MIN, INT_MIN},
        {1, 1, 1e-30f, INT_MAX, INT_MIN},
    };
    for (const Point& p : points) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y << "," << p.z);
        int32_t sx, sy;
        project_point(p.x, p.y, p.z, sx, sy);
        EXPECT_EQ(sx, p.sx);
        EXPECT_EQ(sy, p.sy);
    }

    // A camera that can't be inverted: the object is not drawn, one line until it can be.
    TestObject t(faces_at({900, 1000}), corners(2));
    Matrix4 flat = identity();
    flat.m[10] = 0;
    size_t before = log_count();
    for (int frame = 0; frame < 3; ++frame) {
        object3d_cull_clip(0, t.object, identity());
        object3d_transform_visible(t.object, flat);
        object3d_project_visible(t.object);
        object3d_draw_clipped(nullptr, 0, t.object, 0, 0);
        object3d_cull(0, t.object, identity());
        object3d_transform(t.object, flat, nullptr);
        object3d_draw_sorted(nullptr, 0, t.object);
    }
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(logged_since(before).size(), 1u);
    // The same for the object's own matrix, in the cull.
    t.object.matrix.m[0] = 0;
    draw_a(t.object);
    EXPECT_TRUE(drawn.empty());
    t.object.matrix.m[0] = 1;
    draw_a(t.object);
    EXPECT_EQ(drawn.size(), 2u);

    // A walk on a face whose corners are one vertex stays where it is.
    TestObject dot({5, 5, 5}, {0, 0, 0});
    int32_t walks[3 * 4];
    object3d_random_walks(walks, dot.object, 4);
    for (int32_t w : walks) EXPECT_EQ(w, 0);

    // Render contexts outside 0..9 are refused by every call.
    const int32_t near_before = clip_near[9];
    for (int n : {-1, 10, 1000}) {
        soft3d_set_near_clip(n, 1);
        soft3d_set_far_clip(n, 1);
        object3d_cull_clip(n, t.object, identity());
        object3d_cull(n, t.object, identity());
        object3d_draw_clipped(nullptr, n, t.object, 0, 0);
        object3d_draw_sorted(nullptr, n, t.object);
    }
    EXPECT_EQ(clip_near[9], near_before);

    // Each allocation of a clipped draw can fail: nothing of the object is drawn, nothing
    // leaks, and the next frame draws again.
    TestObject crossing({-3000, 0, 300, 50, 0, 1000, 0, 50, 1000, 0, 0, 1000, 10, 0, 1000, 0, 10, 1000}, corners(2));
    drawn.clear();
    draw_a(crossing.object);
    const size_t whole = drawn.size();
    ASSERT_EQ(whole, 3u);
    const int64_t held = mem_counter.load();
    for (int nth = 1; nth < 40; ++nth) {
        SCOPED_TRACE(nth);
        drawn.clear();
        alloc_mem_fail_nth(nth);
        before = log_count();
        draw_a(crossing.object);
        const bool failed = log_count() != before;
        alloc_mem_fail_nth(0);
        EXPECT_EQ(mem_counter.load(), held);
        if (!failed) {
            EXPECT_EQ(drawn.size(), whole);
            break;
        }
        EXPECT_TRUE(drawn.empty());
        EXPECT_EQ(logged_since(before).size(), 1u);
    }
}


// A walk along a row of vertices in camera space, drawn as a curve.
class Render3dWalk : public Render3d {
protected:
    // `count` vertices on a gentle arc in front of the camera, all inside.
    static TestObject* arc(int count) {
        std::vector<float> xyz;
        for (int k = 0; k < count; ++k) xyz.insert(xyz.end(), {-60.0f + 0.2f * float(k), 10.0f * std::sin(0.05f * float(k)), 900.0f});
        TestObject* t = new TestObject(xyz, {});
        object3d_transform(t->object, identity(), nullptr);
        return t;
    }
    static std::vector<int32_t> path(int count) {
        std::vector<int32_t> w;
        for (int k = 0; k < count; ++k) w.push_back(k);
        return w;
    }
};

TEST_F(Render3dWalk, SegmentsNeedFourVertices) {
    HandBlendTable table;
    std::unique_ptr<TestObject> t(arc(4));
    struct Case {
        int32_t count, limit;
        bool draws;
    } cases[] = {{3, 10, false}, {4, 10, true}, {4, 257, false}, {4, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " vertices, limit " << c.limit);
        RasterFrame frame(640, 480, 0);
        const std::vector<int32_t> walk = path(c.count);
        object3d_draw_walk(frame.data(), t->object, walk.data(), c.count, 255, 0, c.limit);
        EXPECT_EQ(!frame.changed(0).empty(), c.draws);
        EXPECT_TRUE(frame.guards_intact());
    }
}

// The fault cases of a walk: the limit that asks for one point more than the store holds,
// indices outside the object, opacity outside 0..255; each stays inside its memory.
TEST_F(Render3dWalk, LimitsAndBadIndices) {
    HandBlendTable table;
    std::unique_ptr<TestObject> t(arc(700));
    RasterFrame frame(640, 480, 0);
    const std::vector<int32_t> walk = path(700);
    object3d_draw_walk(frame.data(), t->object, walk.data(), 700, 255, 1.5f, 256);
    EXPECT_FALSE(frame.changed(0).empty());
    std::vector<int32_t> bad = path(10);
    bad[5] = 100000, bad[7] = -3;
    object3d_draw_walk(frame.data(), t->object, bad.data(), 10, 999, -2, 256);
    const int32_t outside = -1;
    object3d_draw_walk(frame.data(), t->object, &outside, 1, -5, 0, 10);
    EXPECT_TRUE(frame.guards_intact());
}

}  // namespace
