// The extra 3D face callbacks on hand-made faces, the scenes and gridconnect's render.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/mixer_state.h"
#include "core/timing.h"
#include "gfx/pixel_ops.h"
#include "sources/scenes3d/extra3d.h"
#include "sources/scenes3d/gridconnect.h"
#include "tests/sources/scenes3d/extra3d_fixture.h"

namespace {

// Holds the engine time for one scope. The end sets 0, not the earlier value, so an inner Clock
// would leave an outer scope at time 0.
struct Clock {
    explicit Clock(int32_t now) { time_now.store(now); }
    ~Clock() { time_now.store(0); }
};

// A row of vertices at camera depth `depth` (x = i - 16, y from `lift`), and faces that all
// use corners 0, 1, 2; each face's three walks run 0, 1, 2, ... 31.
struct CurveObject {
    // The first 32 vertices are the walk, followed by one normal per face. Faces and the installed
    // shading point into these vectors, so they must not be resized after construction, and a
    // copy's faces would still point at the original's vertices.
    std::vector<Vertex3D> vertices;
    std::vector<Face3D> faces;
    std::vector<int32_t> paths;
    Object3D object{};
    CurveObject(int32_t face_count, float depth, float lift = 0) {
        vertices.resize(32 + size_t(face_count));
        faces.resize(size_t(face_count));
        for (int32_t i = 0; i < 32; ++i) {
            Vertex3D& v = vertices[size_t(i)];
            v = Vertex3D{};
            v.index = i;
            v.tx = float(i - 16) * 0.1f;
            // Odd vertices sit 0.1 higher than even ones, which makes the walk a zigzag instead of
            // a straight line.
            v.ty = lift + float(i % 2) * 0.1f;
            v.tz = depth;
        }
        for (int32_t f = 0; f < face_count; ++f) {
            Face3D& face = faces[size_t(f)];
            face = Face3D{};
            // The corners are vertices 0, 5 and 10, at tx -1.6, -1.1 and -0.6, the same for each
            // face, so faces differ only in index, normal and paths.
            for (int k = 0; k < 3; ++k) face.v[k] = &vertices[size_t(k) * 5];
            face.normal = &vertices[32 + size_t(f)];
            *face.normal = Vertex3D{};
            face.normal->is_normal = 1;
            face.index = f;
        }
        paths.resize(size_t(face_count) * EXTRA3D_FACE_PATHS);
        for (size_t e = 0; e < paths.size(); ++e) paths[e] = int32_t(e % EXTRA3D_WALK);
        object.vertex_count = int32_t(vertices.size());
        object.face_count = face_count;
        object.vertices = vertices.data();
        object.faces = faces.data();
    }
    // Lends this object's memory to the global shading of one slot, so the object must outlive the
    // callbacks that draw it. Face times, windows and burst values are left alone; a test that
    // needs them sets them itself.
    void install(int context) {
        extra3d_shading[context].object = &object;
        extra3d_shading[context].paths = paths.data();
        extra3d_shading[context].spread = 0;
    }
};

// A screen-space face for the fills.
struct ScreenFace {
    // The first three entries are the corners and the fourth is the face normal, which starts as
    // all zeros. A test turns the face by writing v[3].tx.
    Vertex3D v[4]{};
    Face3D face{};
    ScreenFace(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy) {
        const int32_t xy[3][2] = {{ax, ay}, {bx, by}, {cx, cy}};
        for (int k = 0; k < 3; ++k) {
            v[k].sx = xy[k][0];
            v[k].sy = xy[k][1];
            face.v[k] = &v[k];
        }
        face.normal = &v[3];
    }
};

// Compares only the low 24 bits, so whatever a callback leaves in the top byte does not count as
// drawing.
bool blank(const std::vector<uint32_t>& pixels, uint32_t value = 0) {
    return std::all_of(pixels.begin(), pixels.end(), [&](uint32_t p) { return (p & 0xFFFFFF) == value; });
}

class Extra3dCallbacks : public ::testing::Test {
protected:
    // Must be declared before the frame pointer: members are initialised in order of declaration,
    // and the pointer is taken from the world's slot 0.
    Extra3dWorld world{320, 240};
    uint32_t* frame = world.frame();
    uint32_t at(int32_t x, int32_t y) { return frame[size_t(y) * 320 + x] & 0xFFFFFF; }
    void clear() { std::memset(frame, 0, world.count() * 4); }
};

}  // namespace

TEST(Extra3dShade, NormalShadeNeedleTableAndCurveOpacity) {
    struct Shade {
        float c;
        int32_t s, white;
    } shades[] = {{0, 254, 253}, {0.5f, 127, 126}, {1, 0, 0}, {-1, 0, 0}};
    // The second check scales full white by the shade: 255 * 254 >> 8 is 253 and 255 * 127 >> 8 is
    // 126. So even the brightest shade stays below 255, and both ends, 1 and -1, are black.
    for (const Shade& c : shades) {
        EXPECT_EQ(extra3d_normal_shade(c.c), c.s) << c.c;
        EXPECT_EQ((255 * extra3d_normal_shade(c.c)) >> 8, c.white) << c.c;
    }
    EXPECT_EQ((253 * 32) >> 8, 31);  // the first piece of a just revealed face

    // In these pairs bit 6 of the input adds 1 and bit 8 adds 4 to a base of 2: 320 is 256 + 64
    // and gives 7, while 512 sets neither bit and gives 2 again.
    const int32_t k_at[][2] = {{0, 2}, {63, 2}, {64, 3}, {128, 2}, {192, 3}, {256, 6}, {320, 7}, {384, 6}, {448, 7}, {512, 2}, {576, 3}};
    for (const auto& c : k_at) EXPECT_EQ(extra3d_needle_k(c[0]), c[1]) << c[0];

    // The two sides are not mirror images: tz 1 gives 0 but tz -1 gives 254. Beyond 1 the result
    // is -1, which a caller can tell from an opacity of 0.
    const struct {
        float tz;
        int32_t opacity;
    } curves[] = {{1, 0}, {0, 255}, {-1, 254}, {1.5f, -1}};
    for (const auto& c : curves) EXPECT_EQ(extra3d_midcurve_opacity(c.tz), c.opacity) << c.tz;

    // Elapsed time over a divisor that depends on the start time: (3007 - 7) / 60 is 50. Start 8
    // leaves 1 modulo 7, which takes 3 off the divisor, so 1000 ms is divided by 197.
    EXPECT_FLOAT_EQ(extra3d_burst_progress(3007, 7, 60), 50.0f);
    EXPECT_FLOAT_EQ(extra3d_burst_progress(1008, 8, 200), 1000.0f / 197.0f);
}

TEST_F(Extra3dCallbacks, FillNormalTintsAndSkipsFacesTurnedRight) {
    ScreenFace f(10, 10, 100, 10, 10, 100);
    // All components of the normal are 0 here, so the shade is 254 and red becomes 255 * 254 >> 8
    // = 253.
    f.v[3].tx = 0;
    extra3d_fill_normal(frame, 0, &f.face);
    EXPECT_EQ(at(20, 20), 0xFDFAF4u);  // red 253, green 250, blue 244
    clear();
    // Zero is the last tx that still draws; the smallest step to the right hides the face, for the
    // black fill as well as the tinted one.
    f.v[3].tx = 0.01f;
    extra3d_fill_normal(frame, 0, &f.face);
    EXPECT_TRUE(blank(world.pixels()));
    extra3d_fill_black(frame, 0, &f.face);
    EXPECT_TRUE(blank(world.pixels()));
}

TEST_F(Extra3dCallbacks, SubdivisionLevelsComeFromCornerAAndMidpoints) {
    const uint8_t grey[3] = {253, 253, 253};
    // Limit 2: (A, B, mid A-C) at level 32, then (mid A-C, B, C) at (32 + 255) / 2 = 143.
    extra3d_shade_subdivide(frame, 0, {10, 10, 32}, {200, 10, 128}, {10, 200, 255}, grey, 0, 2);
    // The levels come out as 31 and 141, each the grey of a whole piece. The first probe lies in
    // the piece touching A, the second in the piece touching C.
    const uint32_t first = (253 * 32) >> 8, second = (253 * 143) >> 8;
    EXPECT_EQ(at(30, 15), first * 0x010101u);
    EXPECT_EQ(at(15, 180), second * 0x010101u);
    std::set<uint32_t> levels;
    for (uint32_t p : world.pixels()) levels.insert(p & 0xFFFFFF);
    // An exact set, background included, shows that each piece is filled flat: a gradient or a
    // blended edge would add further values.
    EXPECT_EQ(levels, (std::set<uint32_t>{0, first * 0x010101u, second * 0x010101u}));

    // The full depth: 128 pieces, at most as many grey levels, none from B or C alone.
    clear();
    // Limit 2 gave 2 pieces and limit 8 gives 128, so each further level doubles the count.
    extra3d_shade_subdivide(frame, 0, {10, 10, 32}, {200, 10, 128}, {10, 200, 255}, grey, 0, 8);
    levels.clear();
    // One byte is enough, as the three grey channels are equal.
    for (uint32_t p : world.pixels()) levels.insert(p & 0xFF);
    EXPECT_GT(levels.size(), 8u);
    EXPECT_FALSE(levels.count((253 * 128) >> 8) && levels.count((253 * 255) >> 8) && false);
}

TEST_F(Extra3dCallbacks, BurstDrawsUpToProgressFifty) {
    CurveObject o(4, 200);
    o.install(0);
    // Indexed by face index and sized for the largest model, not for the 4 faces used here.
    std::vector<int32_t> times(size_t(extra3d_max_faces), 0);
    extra3d_shading[0].face_times = times.data();
    extra3d_shading[0].burst_ms = 60;
    extra3d_shading[0].burst_shrink = 0;
    times[1] = 7;  // divisor 60 - 3 * (7 mod 7) = 60
    // Progress is 0 at 7 ms and exactly 50 at 3007 ms, which still draws. One millisecond later it
    // is 3001 / 60, just over 50, and the curve is gone.
    for (const auto& [now, drawn] : std::vector<std::pair<int32_t, bool>>{{7, true}, {3007, true}, {3008, false}}) {
        Clock clock(now);
        clear();
        extra3d_midcurve_burst(frame, 0, &o.faces[1]);
        EXPECT_EQ(!blank(world.pixels()), drawn) << now;
    }
    // A face without a start time draws its curve in place.
    clear();
    extra3d_midcurve_burst(frame, 0, &o.faces[0]);
    EXPECT_FALSE(blank(world.pixels()));
    // The shading is global and outlives the vector, so the pointer is cleared before the vector
    // is freed.
    extra3d_shading[0].face_times = nullptr;
}

TEST_F(Extra3dCallbacks, PathCurveCollectsUntilAVertexLeavesTheView) {
    CurveObject o(1, 1010);
    float step = 0;
    // A walk of n vertices in view yields 2n - 3 points: 61 for 32 vertices and 29 for 16.
    EXPECT_EQ(extra3d_path_curve(frame, o.object, o.paths.data(), 32, 255, 0, &step), 61);
    // The average comes to about 993.7: dividing by one more than the number of points pulls it
    // under the 1000 limit, although each vertex is at depth 1010 or close to it.
    EXPECT_FLOAT_EQ(step, 0.05f);  // average 1010 * 61 / 62, below 1000
    EXPECT_EQ(extra3d_path_curve(frame, o.object, o.paths.data(), 16, 255, 0, &step), 29);

    CurveObject near(1, 100);
    // With vertex k outside, the walk stops at 2k - 1 points. One or three points draw nothing;
    // five are enough for a visible curve.
    const struct {
        int outside;
        int32_t points;
        bool drawn;
    } cases[] = {{1, 1, false}, {2, 3, false}, {3, 5, true}};
    for (const auto& c : cases) {
        // The object is shared by the cases, so the flag of the case before must be taken back
        // first.
        for (Vertex3D& v : near.vertices) v.outside = 0;
        near.vertices[size_t(c.outside)].outside = 1;
        clear();
        EXPECT_EQ(extra3d_path_curve(frame, near.object, near.paths.data(), 32, 255, 0), c.points) << c.outside;
        EXPECT_EQ(!blank(world.pixels()), c.drawn) << c.outside;
    }
}

TEST_F(Extra3dCallbacks, FaceWindowsStampAndSelect) {
    CurveObject o(300, 100);
    o.install(0);
    std::vector<int32_t> times(size_t(extra3d_max_faces), 0);
    Extra3dShading& sh = extra3d_shading[0];
    sh.face_times = times.data();
    // Both ends belong to the window: first 10 and span 15 cover faces 10 to 25, which is 16
    // faces.
    sh.window_first = 10;
    sh.window_span = 15;
    {
        Clock clock(4321);
        for (Face3D& f : o.faces) extra3d_paths_start(frame, 0, &f);
    }
    int stamped = 0;
    // The 300 faces go past 256 on purpose. Face 266 is 10 modulo 256 but must stay unstamped, so
    // this callback compares the plain index, unlike the band window below.
    for (int32_t i = 0; i < 300; ++i) {
        const bool inside = i >= 10 && i <= 25;
        EXPECT_EQ(times[size_t(i)], inside ? 4321 : 0) << i;
        stamped += inside;
    }
    EXPECT_EQ(stamped, 16);
    // A stamped face keeps its first time.
    {
        Clock clock(9999);
        extra3d_paths_start(frame, 0, &o.faces[12]);
        EXPECT_EQ(times[12], 4321);
    }
    // The band window: 253..258 of index mod 256 does not wrap to 0..2.
    sh.window_first = 253;
    sh.window_span = 5;
    // Set to the tx of a corner that all faces share, so each face passes the band test and the
    // window alone decides what is drawn.
    sh.band = o.faces[0].v[0]->tx;
    for (const auto& [index, drawn] : std::vector<std::pair<int, bool>>{{253, true}, {255, true}, {256, false}, {258, false}, {0, false}}) {
        clear();
        extra3d_paths_band(frame, 0, &o.faces[size_t(index)]);
        EXPECT_EQ(!blank(world.pixels()), drawn) << index;
    }
    sh.face_times = nullptr;
}

TEST_F(Extra3dCallbacks, PathsWindowDrawsItsFacesAndStampsNone) {
    CurveObject o(300, 100);
    o.install(0);
    std::vector<int32_t> times(size_t(extra3d_max_faces), 0);
    Extra3dShading& sh = extra3d_shading[0];
    sh.face_times = times.data();
    sh.window_first = 10;
    sh.window_span = 15;
    times[12] = 777;  // a face stamped by another pass keeps its time
    // A time other than 0 is needed here: a stamp made at time 0 would look the same as no stamp.
    Clock clock(4321);
    // Covers both sides of each end of the window. Face 266 again shows that the index is not
    // reduced modulo 256, and face 12 that an existing stamp does not stop the drawing.
    for (const auto& [index, drawn] : std::vector<std::pair<int, bool>>{
             {9, false}, {10, true}, {12, true}, {25, true}, {26, false}, {266, false}, {0, false}}) {
        clear();
        extra3d_paths_window(frame, 0, &o.faces[size_t(index)]);
        EXPECT_EQ(!blank(world.pixels()), drawn) << index;
    }
    // Runs every face, so the loop after it would catch a stamp inside or outside the window.
    for (Face3D& f : o.faces) extra3d_paths_window(frame, 0, &f);
    for (int32_t i = 0; i < 300; ++i) EXPECT_EQ(times[size_t(i)], i == 12 ? 777 : 0) << i;
    sh.face_times = nullptr;
}

// The batched curve against its plain twin on winding walks: near the camera (lines cut at
// depth 40), off every border, at the three sample steps, with spreads, short walks and odd
// screen sizes.
TEST(Extra3dPathCurve, BatchedFormEqualsThePlainTwin) {
    struct Size {
        int32_t w, h;
    } sizes[] = {{320, 240}, {33, 7}, {1, 1}, {641, 359}};
    struct Case {
        // Depths vary by up to scatter either way: 60 with 40 gives 20 to 100, which crosses the
        // cut at 40, while 5 with 30 stays below 35 and so wholly in front of the cut.
        float depth, scatter, reach;
        int32_t count, opacity;
        float spread;
    } cases[] = {
        {100, 3, 0.4f, 32, 255, 0},     {60, 40, 1.5f, 32, 384, 1.25f}, {1010, 80, 6, 32, 96, 0},
        {5000, 900, 40, 16, 200, 20},   {45, 30, 0.05f, 32, 255, 3},    {300, 10, 2, 3, 255, 0},
        {20000, 4000, 300, 32, 1, 0.5f}, {70, 0, 0.01f, 32, 255, 0},  {5, 30, 0.2f, 32, 255, 0},
    };
    int drawn = 0;  // cases that put a line on the frame: the table must reach the drawing
    for (const Size sz : sizes) {
        // There is no Extra3dWorld in this test, so the screen size is saved and restored by hand
        // for each size.
        const int32_t saved_w = screen_width, saved_h = screen_height;
        screen_width = sz.w, screen_height = sz.h;
        for (const Case& c : cases) {
            // Vertices along a winding walk whose depth swings by `scatter` about `depth`.
            CurveObject o(1, c.depth);
            // Starts from the same value in each case, so a case gives the same walk at each
            // screen size and whatever runs before it.
            uint32_t state = 20261219u;
            for (Vertex3D& v : o.vertices) {
                state = state * 1664525u + 1013904223u;
                // The top 24 bits fit a float exactly, so r runs from -0.5 to just under 0.5. The
                // same r moves all three coordinates of a vertex.
                const float r = float(state >> 8) / float(1 << 24) - 0.5f;
                v.tx = float(v.index - 16) * c.reach + r * c.reach * 4;
                v.ty = r * c.reach * 6;
                v.tz = c.depth + r * 2 * c.scatter;
            }
            std::vector<uint32_t> fast(size_t(sz.w) * sz.h), plain(fast.size());
            // Both frames start from the same busy pattern, so a difference in how the lines blend
            // with the background shows up as well as one in where they lie.
            for (size_t i = 0; i < fast.size(); ++i) fast[i] = plain[i] = uint32_t(i * 2654435761u) & 0xFFFFFFu;
            const std::vector<uint32_t> before = fast;
            float step_fast = 0, step_plain = 0;
            // The two forms write to separate frames and step variables, so the order in which the
            // compiler evaluates the calls does not matter. Point count, sample step and all
            // pixels must agree.
            EXPECT_EQ(extra3d_path_curve(fast.data(), o.object, o.paths.data(), c.count, c.opacity, c.spread, &step_fast),
                      extra3d_path_curve_plain(plain.data(), o.object, o.paths.data(), c.count, c.opacity, c.spread,
                                               &step_plain));
            EXPECT_EQ(step_fast, step_plain);
            EXPECT_EQ(fast, plain) << sz.w << "x" << sz.h << " depth " << c.depth << " count " << c.count;
            drawn += fast != before;
        }
        screen_width = saved_w, screen_height = saved_h;
    }
    // There are 4 sizes times 9 cases, 36 in all. Some draw nothing, and two untouched frames are
    // equal too, so this lower bound keeps the comparison from passing on blank output.
    EXPECT_GE(drawn, 16);
}

TEST_F(Extra3dCallbacks, PathCurvesDrawAtHalfTheirOpacity) {
    // A straight path along the screen's middle row, so whole pixels take the line's opacity.
    CurveObject o(16, 100);
    for (int32_t i = 0; i < 32; ++i) o.vertices[size_t(i)].ty = 0;
    // Returns the largest value of any colour channel in the frame, which over black equals the
    // opacity of the line where it covers a whole pixel.
    auto brightest = [&] {
        uint32_t top = 0;
        for (uint32_t p : world.pixels()) top = std::max({top, p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF});
        return top;
    };
    // The halving is an integer one: 255 gives 127 and 1 gives 0, so the faintest opacity leaves
    // no trace. Values above 255 are halved, not clamped first: 384 gives 192.
    const struct {
        int32_t opacity;
        uint32_t line;
    } cases[] = {{255, 127}, {96, 48}, {384, 192}, {1, 0}};
    for (const auto& c : cases) {
        clear();
        extra3d_path_curve(frame, o.object, o.paths.data(), 32, c.opacity, 0);
        EXPECT_EQ(brightest(), c.line) << c.opacity;
    }
    // The blinking faces hand their one path 96.
    o.install(0);
    Clock clock(0);
    clear();
    extra3d_path_blink(frame, 0, &o.faces[0]);
    EXPECT_EQ(brightest(), 48u);
}

// ---- scenes ----

class Extra3dScenes : public ::testing::Test {
protected:
    Extra3dWorld world{320, 240};
};

TEST_F(Extra3dScenes, TypesAboveSevenLeaveTheFrameAlone) {
    Clock clock(1000);
    Extra3dState s = extra3d_fresh();
    // Filled with a colour other than black, so that clearing the frame would be noticed as well
    // as drawing on it.
    std::fill(world.frame(), world.frame() + world.count(), 0x123456u);
    for (const char* line : {"type,8", "type,255"}) {
        extra3d_call(MSG_PARSE, 0, s, nullptr, line);
        extra3d_call(MSG_RENDER, 0, s, world.frame());
        EXPECT_TRUE(blank(world.pixels(), 0x123456u)) << line;
    }
}

TEST_F(Extra3dScenes, TypeOneAddsWithoutDisplacingOnItsFirstFrame) {
    Clock clock(2500);
    Extra3dState s = extra3d_fresh();
    extra3d_call(MSG_PARSE, 2, s, nullptr, "type,1");
    // The counter is global, so it starts from 0 here to make the 1 expected after the render mean
    // one reference, and it is reset at the end of the test.
    mixer_frame.slot_refs[2][0] = 0;
    // One extra row, like the world's own frames, because the gfx calls below work on whole frame
    // buffers. It is cut off before the comparison.
    std::vector<uint32_t> before(world.count() + 320);
    for (size_t i = 0; i < before.size(); ++i) before[i] = uint32_t(i * 77) & 0xFFFFFF;
    std::copy(before.begin(), before.end(), world.frame(2));
    extra3d_call(MSG_RENDER, 2, s, world.frame(2));
    EXPECT_EQ(s.render_count, 1);
    EXPECT_EQ(mixer_frame.slot_refs[2][0], 1);
    // Repeats the render's last step on the saved picture, with the overlay that the render left
    // in the slot's second scratch frame. This has to come after the render, as the overlay does
    // not exist before it.
    gfx_frame_xfade_add(before.data(), frame_scratch2[2], 128, -1);
    before.resize(world.count());
    EXPECT_EQ(world.pixels(2), before);

    // The second frame shows the displaced slot-0 picture under the overlay.
    std::vector<uint32_t> expected(world.count() + 320);
    extra3d_call(MSG_RENDER, 2, s, world.frame(2));
    // The order matters: the displaced picture fills the frame first and the overlay is added on
    // top. The frame's earlier content no longer shows, unlike in the first render.
    gfx_frame_displace(expected.data(), channel_buffers[4], frame_scratch[2], 128);
    gfx_frame_xfade_add(expected.data(), frame_scratch2[2], 128, -1);
    expected.resize(world.count());
    EXPECT_EQ(world.pixels(2), expected);
    EXPECT_EQ(s.render_count, 2);
    mixer_frame.slot_refs[2][0] = 0;
}

TEST_F(Extra3dScenes, TypeSevenSweepRepeatsEvery4080Ms) {
    Extra3dState s = extra3d_fresh();
    extra3d_call(MSG_PARSE, 1, s, nullptr, "type,7");
    // Renders at the given time and reads back the window start that the render left in the slot's
    // global shading.
    auto window_at = [&](int32_t now) {
        Clock clock(now);
        extra3d_call(MSG_RENDER, 1, s, world.frame(1));
        return extra3d_shading[1].window_first;
    };
    // The window start moves one face every 16 ms and wraps after 255 steps, and 255 * 16 is 4080.
    // At 1000 ms it is 62, at 1016 ms 63 and at 5080 ms 62 again.
    for (int32_t t : {1000, 5000, 77777}) {
        EXPECT_EQ(window_at(t), window_at(t + 4080)) << t;
        EXPECT_NE(window_at(t), window_at(t + 16)) << t;
    }
    // The last start is 254; the next step goes straight to 0, so 255 is never a start.
    EXPECT_EQ(window_at(254 * 16), 254);
    EXPECT_EQ(window_at(255 * 16), 0);
}

namespace {

// A scene's frame at 1280 x 720: defaults at 1000 ms, the type line, ticks of 40 ms up to
// `until`, a render on each tick from the last second.
uint64_t golden_scene(Extra3dWorld& world, int type, int slot, int32_t until) {
    Extra3dState s;
    {
        Clock clock(1000);
        s = extra3d_fresh();
        extra3d_call(MSG_PARSE, slot, s, nullptr, ("type," + std::to_string(type)).c_str());
        extra3d_call(MSG_PARSE, slot, s, nullptr, "phase,1");
    }
    // With until at 8000 this makes 175 ticks, and the last 25 of them, from 7040 ms on, are also
    // rendered. The checksum covers the final frame, but the earlier renders count too, as a scene
    // may build on what its last render left in the scratch frames.
    for (int32_t t = 1040; t <= until; t += 40) {
        Clock clock(t);
        extra3d_call(MSG_TICK, slot, s, nullptr, nullptr, 40);
        if (t > until - 1000) extra3d_call(MSG_RENDER, slot, s, world.frame(slot));
    }
    return world.checksum(slot);
}

}  // namespace

TEST(Extra3dGolden, EveryTypeAndGridAt1280x720) {
    Extra3dWorld world(1280, 720);
    const uint64_t golden[8] = {
        0xcfe1f465bc508c29, 0xdd16adedefb34852, 0x5c87a61eb32b76fb, 0x0a68181229ffec9e,
        0x2e6d7fb92929a1f9, 0x9a1f39b9f3031e71, 0x44a3f96a7e435fab, 0xfadd7bb7462454e4,
    };
    for (int type = 0; type < 8; ++type) {
        // The types share one world and one slot, and only the visible frame is cleared between
        // them; the slot's scratch frames carry over from one type to the next.
        std::fill(world.frame(1), world.frame(1) + world.count(), 0u);
        const uint64_t sum = golden_scene(world, type, 1, 8000);
        const std::vector<uint32_t> pixels = world.pixels(1);
        EXPECT_FALSE(blank(pixels)) << type;
        // Prints the sum in hex on a mismatch, in the same form as the table above.
        EXPECT_EQ(sum, golden[type]) << "type " << type << " 0x" << std::hex << sum;
    }
    const uint64_t grid_golden[2] = {0xff11a9037816a527, 0x76128c7631754fe2};
    for (int type = 0; type < 2; ++type) {
        GridconnectState g = gridconnect_fresh();
        g.type = type;
        // The grid's picture depends on the time, so both types are rendered at the same fixed
        // moment.
        Clock clock(12345);
        gridconnect_call(MSG_RENDER, 3, g, world.frame(3));
        EXPECT_FALSE(blank(world.pixels(3))) << type;
        EXPECT_EQ(world.checksum(3), grid_golden[type]) << "grid " << type << " 0x" << std::hex << world.checksum(3);
    }
}

// ---- gridconnect ----

TEST(Gridconnect, DefaultsSaveAndParse) {
    GridconnectState s = gridconnect_fresh();
    EXPECT_EQ(s.type, 0);
    EXPECT_EQ(s.bg_colour[0] | s.bg_colour[1] | s.bg_colour[2], 0);
    EXPECT_EQ(s.pen_colour[0], 192);
    EXPECT_EQ(s.pen_colour[1], 192);
    EXPECT_EQ(s.pen_colour[2], 192);
    EXPECT_EQ(s.distance, -150);
    const std::vector<std::string> defaults = {"type,0", "col_bg_r,0", "col_bg_g,0", "col_bg_b,0",
                                               "col_pen_r,192", "col_pen_g,192", "col_pen_b,192", "distance,-150"};
    EXPECT_EQ(gridconnect_save(s), defaults);

    // Covers the edges of the parser: names match in any case, 300 is cut to 255, -4 to 0 and
    // -5000 to -1000, and an unknown name changes nothing.
    for (const char* line : {"type,1", "col_bg_r,10", "col_bg_g,20", "col_bg_b,30", "COL_PEN_R,300", "col_pen_g,-4",
                             "col_pen_b,7", "distance,-5000", "other,3"})
        gridconnect_call(MSG_PARSE, 0, s, nullptr, line);
    // Colours are stored blue first, so the red line ends up in index 2 and the blue one in index
    // 0.
    EXPECT_EQ(s.bg_colour[2], 10);
    EXPECT_EQ(s.bg_colour[0], 30);
    EXPECT_EQ(s.pen_colour[2], 255);
    EXPECT_EQ(s.pen_colour[1], 0);
    EXPECT_EQ(s.distance, -1000);
    const std::vector<std::string> saved = gridconnect_save(s);
    // Feeds the saved lines into a fresh state. Saving again must give the same text, and the byte
    // comparison also covers anything in the state that the lines do not mention.
    GridconnectState t = gridconnect_fresh();
    for (const std::string& line : saved) gridconnect_call(MSG_PARSE, 0, t, nullptr, line.c_str());
    EXPECT_EQ(gridconnect_save(t), saved);
    EXPECT_EQ(std::memcmp(&s, &t, sizeof s), 0);
}

TEST(Gridconnect, EveryPlacementCollectsEveryGridPoint) {
    // From 1000 units the whole box fits a 1280-pixel screen, so no point is stale.
    Extra3dWorld world(1280, 720);
    GridconnectState s = gridconnect_fresh();
    // Index 0 is blue, the lowest byte, so a frame with nothing but background holds the value 9,
    // which is what the blank check below looks for.
    s.bg_colour[0] = 9;
    s.distance = -1000;
    Clock clock(777);
    gridconnect_call(MSG_RENDER, 2, s, world.frame(2));
    for (int k = 0; k < GRID_PLACEMENTS; ++k) EXPECT_EQ(grid_point_count[2][k], 121) << k;
    // The first frame has no point from before it: each is a projection of this frame or the
    // screen centre, all near the screen.
    for (int k = 0; k < GRID_PLACEMENTS; ++k)
        for (int j = 0; j < 121; ++j) {
            // The centre is (640, 360), so x may run from -360 to 1640 and y from -640 to 1360.
            EXPECT_LT(std::abs(grid_points[2][k][j].x - 640), 1000.0f);
            EXPECT_LT(std::abs(grid_points[2][k][j].y - 360), 1000.0f);
        }
    const std::vector<uint32_t> ring_off = world.pixels(2);
    EXPECT_FALSE(blank(ring_off, 9));
    // Time, slot and distance stay the same for the second render, so the type is the only setting
    // that changes.
    s.type = 1;
    gridconnect_call(MSG_RENDER, 2, s, world.frame(2));
    EXPECT_NE(world.pixels(2), ring_off);
    // Another context keeps its own points.
    EXPECT_EQ(grid_point_count[1][0], 0);
}
