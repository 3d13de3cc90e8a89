// The extra 3D source and gridconnect: walk tables, parameter lines and tick, the face
// callbacks, the scenes and the grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "core/engine.h"
#include "core/memory.h"
#include "core/mixer_state.h"
#include "core/timing.h"
#include "gfx/frame_ops.h"
#include "gfx/pixel_ops.h"
#include "platform/crt_rand.h"
#include "sources/scenes3d/extra3d.h"
#include "sources/scenes3d/gridconnect.h"
#include "tests/gfx/raster_fixture.h"
#include "tests/sources/scenes3d/extra3d_fixture.h"

namespace {

// Drives the extra 3D source through its messages and compares the resulting tables, state and
// pixels with hand-worked values or with a second run. The walk-table tests need no loaded models:
// they build small meshes in memory and reseed the C random generator before building, so two
// builds can be compared. The other tests need an Extra3dWorld alive first, since the model, path
// and time arrays they read are globals shared by the slots. A state then goes through a parameter
// line, a tick and a render, in that order. Clock sets the global time for one scope and puts it
// back to 0, so no later test inherits it.
struct Clock {
    explicit Clock(int32_t now) { time_now.store(now); }
    ~Clock() { time_now.store(0); }
};

// An object built from corner triples; vertices at (i, 0, 0) unless placed.
struct HandObject {
    // The ordinary vertices come first, followed by one normal vertex per face, so the normal of
    // face f is at vertex_count + f.
    std::vector<Vertex3D> vertices;
    std::vector<Vertex3D> normals;
    std::vector<Face3D> faces;
    // Points into the vertices and faces vectors, as do the faces' corners. A copied HandObject
    // would still point at the storage of the one it came from; fan_object is fine because C++17
    // builds its returned temporary in place.
    Object3D object{};
    HandObject(int32_t vertex_count, const std::vector<std::array<int, 3>>& corners) {
        // Both vectors get their final size before any address is taken, because a later resize
        // could move the elements and leave the corner pointers dangling.
        vertices.resize(size_t(vertex_count) + corners.size());
        faces.resize(corners.size());
        for (int32_t i = 0; i < int32_t(vertices.size()); ++i) {
            vertices[size_t(i)] = Vertex3D{};
            vertices[size_t(i)].index = i;
            vertices[size_t(i)].x = float(i);
        }
        for (size_t f = 0; f < corners.size(); ++f) {
            for (int k = 0; k < 3; ++k) faces[f].v[k] = &vertices[size_t(corners[f][size_t(k)])];
            faces[f].normal = &vertices[size_t(vertex_count) + f];
            faces[f].normal->is_normal = 1;
            faces[f].index = int32_t(f);
        }
        // The count includes the normals: the fan has 25 ordinary vertices and 24 faces, so 49
        // here. Code that wants ordinary vertices has to test is_normal.
        object.vertex_count = int32_t(vertices.size());
        object.face_count = int32_t(faces.size());
        object.vertices = vertices.data();
        object.faces = faces.data();
    }
};

// Faces sharing corner (a, b, c) of each triple; is (p, q) an edge of some face?
bool is_edge(const Object3D& o, int32_t p, int32_t q) {
    for (int32_t f = 0; f < o.face_count; ++f) {
        bool hp = false, hq = false;
        for (const Vertex3D* v : o.faces[f].v) {
            // Both flags can be set by the same corner, so with p equal to q this accepts any face
            // that holds the vertex. Callers must rule out p == q themselves.
            hp = hp || v->index == p;
            hq = hq || v->index == q;
        }
        if (hp && hq) return true;
    }
    return false;
}

std::vector<int32_t> build(const Object3D& o, bool index, uint32_t seed = 7) {
    // The filler -1 is no vertex index, so an entry the builder fails to write shows up in the
    // callers' checks.
    std::vector<int32_t> table(size_t(o.face_count) * EXTRA3D_FACE_PATHS, -1);
    // Seeding here makes the table depend on the mesh and seed alone; without it the indexed and
    // the scanning lookup would draw different numbers and could not be compared.
    crt_srand(seed);
    extra3d_build_paths(table.data(), o, index);
    return table;
}

// A sphere-like strip: a fan of 12 faces round vertex 0 plus a ring band.
HandObject fan_object() {
    std::vector<std::array<int, 3>> corners;
    // The modulo closes the ring: k = 11 gives {0, 12, 1}. In the band below, the same k gives
    // {12, 24, 1}.
    for (int k = 0; k < 12; ++k) corners.push_back({0, 1 + k, 1 + (k + 1) % 12});
    for (int k = 0; k < 12; ++k) corners.push_back({1 + k, 13 + k, 1 + (k + 1) % 12});
    return HandObject(25, corners);
}

}  // namespace

// ---- walk tables ----

TEST(Extra3dPaths, WalksFollowEdgesAndIndexMatchesScan) {
    HandObject h = fan_object();
    const std::vector<int32_t> table = build(h.object, true);
    // Equality needs both lookups to offer the same faces in the same order and to draw equally
    // many random numbers, since one extra draw would shift the later steps.
    EXPECT_EQ(table, build(h.object, false));
    // A face has three walks, one starting at each corner: walk 7 belongs to face 2 and starts at
    // its corner 1, which is vertex 3 in the fan.
    for (int32_t w = 0; w < h.object.face_count * 3; ++w) {
        const int32_t* walk = &table[size_t(w) * EXTRA3D_WALK];
        EXPECT_EQ(walk[0], h.object.faces[w / 3].v[w % 3]->index);
        for (int n = 1; n < EXTRA3D_WALK; ++n) {
            // Checked before the edge test, which would let a step that stays on its vertex pass.
            ASSERT_NE(walk[n], walk[n - 1]) << "walk " << w << " step " << n;
            ASSERT_TRUE(is_edge(h.object, walk[n - 1], walk[n])) << "walk " << w << " step " << n;
        }
    }
}

TEST(Extra3dPaths, VertexWithManyFacesOffersOnlyTheEightLowest) {
    HandObject h = fan_object();
    const std::vector<int32_t> table = build(h.object, true, 3);
    // Faces 0-7 hold vertices 1..9 with 0; faces 8-11 (vertices 10, 11, 12 with 0) are never
    // taken from vertex 0, so a step from 0 never lands on 10, 11 or 12 through them... unless
    // another face joins them: none does with vertex 0.
    for (size_t w = 0; w < table.size() / EXTRA3D_WALK; ++w)
        for (int n = 1; n < EXTRA3D_WALK; ++n)
            if (table[w * EXTRA3D_WALK + size_t(n) - 1] == 0) {
                const int32_t next = table[w * EXTRA3D_WALK + size_t(n)];
                EXPECT_TRUE(next >= 1 && next <= 9) << next;
            }
}

TEST(Extra3dPaths, LoneTriangleDegenerateFacesAndEmptyObjects) {
    HandObject lone(3, {{0, 1, 2}});
    // The upper bound also catches a walk onto the face's normal, which has index 3, and the lower
    // one catches the filler -1.
    for (int32_t entry : build(lone.object, true)) EXPECT_TRUE(entry >= 0 && entry <= 2);

    // A face whose corners are all one vertex: its walks stay there and building ends.
    HandObject point(1, {{0, 0, 0}});
    for (int32_t entry : build(point.object, true)) EXPECT_EQ(entry, 0);

    // Two corners on one vertex: a step into that face moves to its third corner.
    HandObject pinched(2, {{0, 0, 1}});
    const std::vector<int32_t> pinched_table = build(pinched.object, false);
    // Entries at multiples of EXTRA3D_WALK start a new walk and may equal the last entry of the
    // walk before, so they are left out.
    for (size_t n = 1; n < pinched_table.size(); ++n)
        if (n % EXTRA3D_WALK) { EXPECT_NE(pinched_table[n], pinched_table[n - 1]); }

    // No faces: the table is left as it was and no random number is drawn, by either lookup.
    HandObject empty(4, {});
    for (bool index : {true, false}) {
        std::vector<int32_t> table(EXTRA3D_FACE_PATHS, -5);
        crt_srand(11);
        extra3d_build_paths(table.data(), empty.object, index);
        // If the build drew nothing, this is the first number of seed 11, the same as right after
        // reseeding.
        const int after_empty = crt_rand();
        crt_srand(11);
        EXPECT_EQ(after_empty, crt_rand()) << index;
        EXPECT_EQ(table, std::vector<int32_t>(EXTRA3D_FACE_PATHS, -5)) << index;
    }
    crt_srand(11);
    // With no faces there is nothing to write, so even a null table must be accepted.
    extra3d_build_paths(nullptr, empty.object, true);
    const int after_null = crt_rand();
    crt_srand(11);
    EXPECT_EQ(after_null, crt_rand());
}

// ---- the model set, parameter lines and tick ----

class Extra3dSource : public ::testing::Test {
protected:
    // gtest makes a new fixture object for each test, so changes to the global arrays are made
    // under a world of that test's own.
    Extra3dWorld world;
};

TEST_F(Extra3dSource, LoadsTheSetWithPerSlotArrays) {
    for (int m = 0; m < EXTRA3D_MODELS; ++m) {
        EXPECT_GT(extra3d_face_count(m), 100) << m;
        ASSERT_NE(extra3d_paths[m], nullptr);
    }
    int32_t largest = 0;
    for (int m = 0; m < 6; ++m) largest = std::max(largest, extra3d_face_count(m));
    EXPECT_EQ(extra3d_max_faces, largest);
    EXPECT_FLOAT_EQ(extra3d_camera.m[14], -70.0f);
    // Contexts must have objects of their own to be drawn at the same time. Two missing models
    // would also fail here, as both pointers would be null.
    for (int c = 1; c < EXTRA3D_CONTEXTS; ++c) EXPECT_NE(extra3d_object(c, 0), extra3d_object(0, 0));
}

TEST_F(Extra3dSource, TypeLinesPrepareTheirScenes) {
    Clock clock(5000);
    Extra3dState s = extra3d_fresh();
    EXPECT_EQ(s.start_time, 5000);
    extra3d_call(MSG_PARSE, 1, s, nullptr, "type,2");
    const float depths[4] = {-75, -375, -675, -975};
    for (int a = 0; a < 4; ++a) {
        EXPECT_FLOAT_EQ(s.figure_depth[a], depths[a]);
        // Figure a uses model 1 + a and starts a quarters of the way through its faces, rounded
        // down: with 1001 faces, figure 3 starts at 3003 / 4 = 750.
        EXPECT_FLOAT_EQ(s.sweep_pos[a], float(a * extra3d_face_count(1 + a) / 4));
    }
    EXPECT_EQ(s.start_time, 5000);

    // The rows run in order on one state, so a row also checks that the field it does not name
    // kept its value: "phase,3" still expects type 6. Numbers are clamped to 0..255, text that is
    // no number reads as 0, the key ignores case, and the "colour" key changes neither field.
    struct Case {
        const char* line;
        int32_t type, phase;
    } cases[] = {
        {"type,300", 255, 0}, {"type,-2", 0, 0}, {"type,abc", 0, 0}, {"TYPE,6", 6, 0},
        {"phase,3", 6, 3},    {"phase,999", 6, 255}, {"colour,4", 6, 255},
    };
    for (const Case& c : cases) {
        extra3d_call(MSG_PARSE, 1, s, nullptr, c.line);
        EXPECT_EQ(s.type, c.type) << c.line;
        EXPECT_EQ(s.phase, c.phase) << c.line;
    }
    extra3d_call(MSG_PARSE, 1, s, nullptr, "type,5");
    EXPECT_FLOAT_EQ(s.swing, -100);
    EXPECT_EQ(s.swing_falling, 0);
}

TEST_F(Extra3dSource, TypeFourSpreadsSevenWindowsOverTheHead) {
    // Seven windows spread over the head's faces: window a starts at face a * faces / 7.
    Extra3dState s = extra3d_fresh();
    const int32_t f = extra3d_face_count(0);
    extra3d_call(MSG_PARSE, 0, s, nullptr, "type,4");
    // The product is taken before the division. Dividing first would drift: for 1000 faces, window
    // 3 would start at 3 * 142 = 426 instead of 3000 / 7 = 428.
    for (int a = 0; a < 7; ++a) EXPECT_FLOAT_EQ(s.sweep_pos[a], float(a * f / 7));
    // The rule in integers: a head of 1000 faces puts them at these faces.
    const int expected[7] = {0, 142, 285, 428, 571, 714, 857};
    for (int a = 0; a < 7; ++a) EXPECT_EQ(a * 1000 / 7, expected[a]);
}

TEST_F(Extra3dSource, TickMovesOnlyTheCurrentScene) {
    Extra3dState s = extra3d_fresh();
    extra3d_call(MSG_PARSE, 0, s, nullptr, "type,3");
    const float f = float(extra3d_face_count(5));
    float expected = 0;
    for (int n = 0; n < 200; ++n) {
        extra3d_call(MSG_TICK, 0, s, nullptr, nullptr, 10);
        expected += 20;
        // The window moves 2 faces per millisecond and wraps only once past the end. With 1000
        // faces, position 1000 is kept and the next tick turns 1020 into 20.
        if (expected > f) expected -= f;
        ASSERT_FLOAT_EQ(s.sweep_pos[0], expected) << n;
    }

    for (int type : {0, 1, 6, 7, 200}) {
        Extra3dState t = extra3d_fresh();
        extra3d_call(MSG_PARSE, 0, t, nullptr, ("type," + std::to_string(type)).c_str());
        const Extra3dState before = t;
        extra3d_call(MSG_TICK, 0, t, nullptr, nullptr, 40);
        // Comparing all bytes catches a change in any field, not just the sweep and swing ones.
        EXPECT_EQ(std::memcmp(&before, &t, sizeof t), 0) << type;
    }

    Extra3dState w = extra3d_fresh();
    extra3d_call(MSG_PARSE, 0, w, nullptr, "type,5");
    // The cap ends the loop if the swing never turns; the tick count check below then fails.
    int ticks = 0;
    while (w.swing_falling == 0 && ticks < 10000) extra3d_call(MSG_TICK, 0, w, nullptr, nullptr, 1), ++ticks;
    // From -100 to just over 50 is 150 units at 0.05 per millisecond, so 3000 ticks reach the
    // bound and one more passes it. The tolerance covers float rounding.
    EXPECT_NEAR(ticks, 3001, 2);
    EXPECT_GT(w.swing, 50);
    // 5000 ticks cover 250 units: 100 down to -50, 100 back up to 50, then 50 down, so both bounds
    // are passed.
    float low = 0, high = 0;
    for (int n = 0; n < 5000; ++n) {
        extra3d_call(MSG_TICK, 0, w, nullptr, nullptr, 1);
        low = std::min(low, w.swing);
        high = std::max(high, w.swing);
    }
    // The swing turns just past its bounds.
    EXPECT_LT(low, -50.0f);
    // The overshoot is at most one 0.05 step, with a little room for rounding.
    EXPECT_GT(low, -50.06f);
    EXPECT_GT(high, 50.0f);
    EXPECT_LT(high, 50.06f);
}

TEST_F(Extra3dSource, EveryCallReportsTheTemplateAndSaveWritesNothing) {
    Extra3dState s = extra3d_fresh();
    std::vector<std::string> lines;
    for (int message : {int(MSG_SAVE), int(MSG_CLOSE), int(MSG_UNLOAD), int(MSG_INPUT), 40}) {
        // A new call for each message, so the template pointer and size must come from that
        // message and cannot be left over from the previous one.
        ModuleCall call;
        call.state = &s;
        call.save_context = &lines;
        call.save_line = [](void* c, const char* l) { static_cast<std::vector<std::string>*>(c)->push_back(l); };
        extra3d_source(message, &call);
        EXPECT_EQ(call.state_block, &extra3d_defaults);
        EXPECT_EQ(call.state_size, 68);
    }
    EXPECT_TRUE(lines.empty());
    EXPECT_NE(extra3d_object(0, 0), nullptr);  // close and unload keep the models
}

TEST_F(Extra3dSource, ATypeLineClearsOnlyItsOwnSlotsArrays) {
    // Both marks sit at the same place within their slots, so a clear that used the wrong slot or
    // ran over all slots would show.
    extra3d_face_times[1][0][5] = 123;
    extra3d_face_times[2][0][5] = 456;
    Extra3dState s = extra3d_fresh();
    extra3d_call(MSG_PARSE, 1, s, nullptr, "type,3");
    EXPECT_EQ(extra3d_face_times[1][0][5], 0);
    EXPECT_EQ(extra3d_face_times[2][0][5], 456);
}

TEST(Extra3dMissing, AMissingModelLeavesItsScenesEmpty) {
    Extra3dWorld world(160, 120, extra3d_pack({"demos\\nadrel\\head.3ds", "gridconnect\\grid.3d"}));
    EXPECT_EQ(extra3d_object(0, 0), nullptr);
    EXPECT_EQ(extra3d_paths[0], nullptr);
    EXPECT_NE(extra3d_object(0, 5), nullptr);
    Clock clock(3000);
    // Nothing is asserted in this loop; it passes if parsing, ticking and rendering get through
    // without the head.
    for (int type : {0, 1, 4, 5}) {
        Extra3dState s = extra3d_fresh();
        extra3d_call(MSG_PARSE, 0, s, nullptr, ("type," + std::to_string(type)).c_str());
        extra3d_call(MSG_TICK, 0, s, nullptr, nullptr, 50);
        extra3d_call(MSG_RENDER, 0, s, world.frame());
    }
    GridconnectState g = gridconnect_fresh();
    g.bg_colour[2] = 40;
    gridconnect_call(MSG_RENDER, 1, g, world.frame(1));
    // Element 2 of the colour lands in bits 16 to 23, and 40 is 0x28. With no grid the whole frame
    // must hold the background; the top byte is masked out.
    for (uint32_t p : world.pixels(1)) ASSERT_EQ(p & 0xFFFFFF, 0x280000u);
}

// The first allocations are the head's: any of them failing leaves the head out in every
// context, so each scene draws what it draws with the head missing from the pack, and the
// other models' scenes as before.
TEST(Extra3dMissing, FailedAllocationsLeaveScenesEmpty) {
    auto scenes = [](Extra3dWorld& world) {
        Clock clock(2000);
        std::vector<std::vector<uint32_t>> frames;
        for (int type = 0; type < 8; ++type) {
            Extra3dState s = extra3d_fresh();
            extra3d_call(MSG_PARSE, type % 4, s, nullptr, ("type," + std::to_string(type)).c_str());
            extra3d_call(MSG_TICK, type % 4, s, nullptr, nullptr, 100);
            extra3d_call(MSG_RENDER, type % 4, s, world.frame(type % 4));
            // Types 0 and 4 share slot 0, and so on, so the pixels are copied before a later type
            // draws over them.
            frames.push_back(world.pixels(type % 4));
        }
        return frames;
    };
    // The baseline world sits in a scope of its own because worlds load into the same globals; it
    // must be gone before the next one is built.
    std::vector<std::vector<uint32_t>> without_head;
    {
        Extra3dWorld world(160, 120, extra3d_pack({"demos\\nadrel\\head.3ds"}));
        without_head = scenes(world);
    }
    // Guards the baseline: had the head been loaded after all, the comparisons below would not be
    // against empty scenes.
    for (int type : {0, 5})
        for (uint32_t p : without_head[size_t(type)]) ASSERT_EQ(p, 0u) << "type " << type;
    for (int n = 1; n <= 9; ++n) {
        SCOPED_TRACE(n);
        // Armed right before the world is built so that n counts from the first loading
        // allocation, and reset right after so that rendering is not affected.
        alloc_mem_fail_nth(n);
        Extra3dWorld world(160, 120);
        alloc_mem_fail_nth(0);
        for (int c = 0; c < EXTRA3D_CONTEXTS; ++c) EXPECT_EQ(extra3d_object(c, 0), nullptr) << c;
        EXPECT_EQ(extra3d_paths[0], nullptr);
        // Only the one allocation fails, so a model loaded after the head must still be there.
        EXPECT_NE(extra3d_object(0, 5), nullptr);
        const std::vector<std::vector<uint32_t>> frames = scenes(world);
        for (int type = 0; type < 8; ++type) EXPECT_EQ(frames[size_t(type)], without_head[size_t(type)]) << "type " << type;
    }
}
