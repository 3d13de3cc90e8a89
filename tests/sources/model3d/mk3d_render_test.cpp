// The model viewer's drawing: worked values of the vertex stage, the fillers and the dots,
// the decisions at the edges, and golden frames of the generated models.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/mixer_state.h"
#include "core/timing.h"
#include "gfx/model3d/render3d.h"
#include "tests/sources/model3d/mk3d_fixture.h"
#include "tools-host/modelwriter.h"

namespace {

std::vector<DatapackInput> viewer_pack() {
    return mk3d_pack(
        "cube.3d\n"
        "torus.3d\n"
        "sphere.3d,is,1000\n"
        "blob1.3d,if,500\n"
        "sphere.3d,is,1000,once\n"
        "blob1.3d,if\n"
        "missing.3d\n"
        "notes.txt\n",
        mk3d_generated_models());
}

struct Clock {
    explicit Clock(int32_t now) { time_now.store(now); }
    ~Clock() { time_now.store(0); }
};

const Vertex3D& work_vertex(int line, int slot, int i) { return mk3d_models[2][line].slot[slot].objects[0].vertices[i]; }
const Vertex3D& loaded_vertex(int copy, int line, int slot, int i) {
    return mk3d_models[copy][line].slot[slot].objects[0].vertices[i];
}

TEST(Mk3dVertexStage, SequenceTimeAndLerp) {
    Mk3dWorld world(viewer_pack());
    struct Case {
        int q;
        int32_t elapsed;
        int32_t entry, local;
    };
    const Case cases[] = {
        {0, 999, 0, 999}, {0, 1000, 0, 0}, {0, 1999, 0, 999},  // loops over the first transition only
        {1, 999, 0, 999}, {1, 5000, 0, 999},                    // once: stays 1 ms before the end
        {1, -100, 0, -100},                                      // a clock moved back extrapolates
    };
    for (const Case& c : cases) {
        mk3d_sequences[c.q].start.store(10000);
        int32_t k = -1, t = -1;
        mk3d_sequence_time(c.q, 10000 + c.elapsed, k, t);
        EXPECT_EQ(k, c.entry) << c.q << " " << c.elapsed;
        EXPECT_EQ(t, c.local) << c.q << " " << c.elapsed;
    }
    mk3d_sequences[0].start.store(-1);
    int32_t k = 0, t = 0;
    mk3d_sequence_time(0, 777, k, t);
    EXPECT_EQ(mk3d_sequences[0].start.load(), 777);

    mk3d_sequence_lerp(1, 2, 2, 3, 999, 1000);
    for (int i : {0, 17, 40}) {
        const float from = loaded_vertex(0, 2, 1, i).y, to = loaded_vertex(0, 3, 1, i).y;
        EXPECT_FLOAT_EQ(work_vertex(2, 1, i).y, from + ((to - from) * 999.0f) / 1000.0f);
    }
}

TEST(Mk3dVertexStage, TwistAndPulseTimings) {
    Mk3dWorld world(viewer_pack());
    Mk3dState s = mk3d_fresh();
    s.obj_morph_start = 0;
    const Vertex3D& src = loaded_vertex(1, 0, 0, 0);  // a cube corner
    {
        Clock clock(0);  // start of the period: everything turned by half a turn
        mk3d_morph_twist(s, 1, 0, 0, false);
        EXPECT_NEAR(work_vertex(0, 0, 0).x, -src.x, 1e-3);
        EXPECT_NEAR(work_vertex(0, 0, 0).z, -src.z, 1e-3);
        EXPECT_EQ(work_vertex(0, 0, 0).y, src.y);
    }
    {
        Clock clock(500);  // the top is back at its loaded angle, the bottom still half a turn
        mk3d_morph_twist(s, 1, 0, 0, false);
        const Object3D& o = mk3d_models[1][0].slot[0].objects[0];
        for (int i = 0; i < 8; ++i) {
            const Vertex3D& v = o.vertices[i];
            const Vertex3D& w = work_vertex(0, 0, i);
            if (v.y > 0) {
                EXPECT_NEAR(w.x, v.x, 1e-2);
                EXPECT_NEAR(w.z, v.z, 1e-2);
            } else {
                EXPECT_NEAR(w.x, -v.x, 1e-2);
            }
        }
    }
    const struct {
        int32_t now;
        float factor;
    } pulses[] = {{1000, 1.5f}, {1001, 1.0f - 0.5f / 1000.0f}, {1999, 1.0f - 0.5f * 999.0f / 1000.0f}, {0, 1.0f}};
    for (const auto& p : pulses) {
        Clock clock(p.now);
        mk3d_morph_pulse(s, 1, 0, 0, false);
        EXPECT_FLOAT_EQ(work_vertex(0, 0, 0).x, src.x + (0.5f * float((p.now % 2000) > 1000 ? 1000 - (p.now % 2000) : p.now % 2000) * src.x) / 1000.0f);
        EXPECT_NEAR(work_vertex(0, 0, 0).x, src.x * p.factor, 1e-3) << p.now;
    }
    // A period of 1 (h = 0) passes the source unchanged.
    s.obj_morph_speed = 1;
    Clock clock(777);
    mk3d_morph_pulse(s, 1, 0, 0, false);
    EXPECT_EQ(work_vertex(0, 0, 0).x, src.x);
}

TEST(Mk3dVertexStage, SpectrumDistortion) {
    Mk3dWorld world(viewer_pack());
    Mk3dState s = mk3d_fresh();
    std::memset(spectrum_data, 0, sizeof spectrum_data);
    // Flat spectrum: types 0 and 1 keep the points, 2 and 3 set them to 0.
    for (int type = 0; type < 4; ++type) {
        s.distort_type = type;
        mk3d_spectrum_distort(s, 0, 2, 0, false);
        const Vertex3D& v = loaded_vertex(0, 2, 0, 5);
        EXPECT_EQ(work_vertex(2, 0, 5).x, type < 2 ? v.x : 0.0f) << type;
    }
    // Defaults: a vertex whose bin holds the maximum moves to -127 times its coordinates.
    s.distort_type = 0;
    s.distort_style = 4;  // bin = index mod 64
    spectrum_data[3] = 2.0f;
    mk3d_spectrum_distort(s, 0, 2, 0, false);
    const Vertex3D& v3 = loaded_vertex(0, 2, 0, 3);
    EXPECT_FLOAT_EQ(work_vertex(2, 0, 3).x, v3.x + ((v3.x * 128.0f) * 2.0f) * -1.0f / 2.0f);
    EXPECT_NEAR(work_vertex(2, 0, 3).y, -127.0f * v3.y, 1e-2);
    const Vertex3D& v4 = loaded_vertex(0, 2, 0, 4);
    EXPECT_EQ(work_vertex(2, 0, 4).y, v4.y);  // its bin is at the minimum
    // B = 1024 and energy in bin 1023 only: bins past the end read bin 1023, never beyond.
    std::memset(spectrum_data, 0, sizeof spectrum_data);
    spectrum_data[1023] = 1.0f;
    s.fft_bins = 1024;
    s.distort_style = 0;
    mk3d_spectrum_distort(s, 0, 2, 0, false);
    const Object3D& o = mk3d_models[0][2].slot[0].objects[0];
    float top = -1e9f;
    int top_i = 0;
    for (int i = 0; i < o.vertex_count - o.face_count; ++i)
        if (o.vertices[i].y > top) top = o.vertices[i].y, top_i = i;
    EXPECT_NEAR(work_vertex(2, 0, top_i).y, -127.0f * top, 1e-1);
    std::memset(spectrum_data, 0, sizeof spectrum_data);
}

TEST(Mk3dFill, ShadeFoldAndDotIndices) {
    const uint8_t white[3] = {255, 255, 255};
    uint8_t out[3];
    mk3d_shade(white, 0.5f, 128, out);
    EXPECT_EQ(out[0], 190);
    mk3d_shade(white, 0.9f, 0, out);
    EXPECT_EQ(out[1], 254);
    mk3d_shade(white, 0.0f, 255, out);
    EXPECT_EQ(out[2], 253);
    mk3d_shade(white, -1.0f, 255, out);
    EXPECT_EQ(out[0], 0);

    int32_t xs[3] = {1100, 0, 0}, ys[3] = {400, 0, 0};
    mk3d_fold_points(xs, ys, 1);
    EXPECT_EQ(xs[0], 900);
    EXPECT_EQ(ys[0], 400);
    int32_t xs0[3] = {1100, 1200, 1300}, ys0[3] = {400, 600, 700};
    mk3d_fold_points(xs0, ys0, 0);  // level 0 leaves the points
    EXPECT_EQ(xs0[1], 1200);
    EXPECT_EQ(ys0[2], 700);

    DotValues d{};
    d.size = 8;
    d.sin = d.size_sin = 5000;
    const struct {
        int32_t col, expected;
    } colours[] = {{33, 1}, {-1, 31}, {70, 6}, {0, 0}};
    for (const auto& c : colours) {
        d.col = c.col;
        EXPECT_EQ(mk3d_dot_colour_index(d, 3, 1234), c.expected) << c.col;
    }
    const struct {
        int32_t size, wrap, expected;
    } sizes[] = {{45, 0, 39}, {45, 1, 5}, {-3, 0, 0}, {-3, 1, 37}};
    for (const auto& c : sizes) {
        d.size = c.size;
        d.size_wrap = c.wrap;
        EXPECT_EQ(mk3d_dot_size_index(d, 0, 0.0f, 100), c.expected) << c.size << " " << c.wrap;
    }
    d.size = 8, d.size_wrap = 0, d.zsub = 1024;
    EXPECT_EQ(mk3d_dot_size_index(d, 0, 3.0f, 100), 5);
    d.sin = 0, d.size_sin = 0;  // zero periods give a wave of 0
    d.col = 4;
    EXPECT_EQ(mk3d_dot_colour_index(d, 0, 100), 4);
}

// Renders slot 0 at `now` after applying `lines` to fresh defaults.
uint64_t render_at(Mk3dWorld& world, int32_t now, const std::vector<std::string>& lines, Mk3dState* out = nullptr) {
    Clock clock(now);
    Mk3dState s = mk3d_fresh();
    mk3d_apply(s, lines);
    std::memset(world.frame(), 0, size_t{4} * 640 * 480);
    mk3d_call(MSG_RENDER, 0, s, world.frame());
    if (out) *out = s;
    return world.checksum();
}

TEST(Mk3dRender, MasterMorphAndReveal) {
    Mk3dWorld world(viewer_pack());
    // master_morph_time 2000: at 500 ms each value is a quarter of the way from the store.
    std::memset(mk3d_morph_store, 0, sizeof mk3d_morph_store);
    Mk3dState m = mk3d_fresh();
    {
        Clock c(10000);
        mk3d_apply(m, {"model,1", "hor_e,5000", "pos_z,20000", "master_morph_store", "pos_z,28000", "pos_x,400",
                       "master_morph_time,2000", "master_morph"});
        time_now.store(10500);
        std::memset(world.frame(), 0, size_t{4} * 640 * 480);
        mk3d_call(MSG_RENDER, 0, m, world.frame());
    }
    const uint64_t morphed = world.checksum();
    EXPECT_EQ(morphed, render_at(world, 10500, {"model,1", "hor_e,5000", "pos_z,22000", "pos_x,100"}));
    EXPECT_NE(morphed, render_at(world, 10500, {"model,1", "hor_e,5000", "pos_z,28000", "pos_x,400"}));
    {
        Clock c(12000);  // the window has closed: the keys as they stand
        std::memset(world.frame(), 0, size_t{4} * 640 * 480);
        mk3d_call(MSG_RENDER, 0, m, world.frame());
    }
    EXPECT_EQ(world.checksum(), render_at(world, 12000, {"model,1", "hor_e,5000", "pos_z,28000", "pos_x,400"}));

    // Reveal over 1000 ms: at 250 ms the farthest quarter of the faces, and the key is 0 after.
    Mk3dState r = mk3d_fresh();
    Clock c(20000);
    mk3d_apply(r, {"model,1", "hor_e,5000", "pos_z,25000", "rot_x,200", "model_flat,1", "show_effect_obj1,1",
                   "show_effect_obj1_time,1000"});
    time_now.store(20250);
    mk3d_call(MSG_RENDER, 0, r, world.frame());
    const uint64_t partial = world.checksum();
    EXPECT_EQ(r.show_effect_obj1, 1);
    time_now.store(21000);
    mk3d_call(MSG_RENDER, 0, r, world.frame());
    EXPECT_EQ(r.show_effect_obj1, 0);
    const uint64_t whole = world.checksum();
    EXPECT_NE(partial, whole);
    EXPECT_EQ(whole, render_at(world, 21000, {"model,1", "hor_e,5000", "pos_z,25000", "rot_x,200", "model_flat,1"}));
}

TEST(Mk3dRender, LinesWithoutAnObjectDrawNothing) {
    Mk3dWorld world(viewer_pack());
    for (const char* line : {"model,6", "model,7"}) {
        const uint64_t empty = render_at(world, 1000, {line, "model_flat,1", "model_dots,1", "merge_on,1", "model2,6"});
        std::vector<uint32_t> black(640 * 480, 0);
        EXPECT_EQ(empty, frame_checksum(black.data(), black.size())) << line;
    }
    // A texture choice outside -4..count-1 turns the texture off; the field keeps it.
    Mk3dState s;
    render_at(world, 1000, {"pos_z,25000", "hor_e,5000", "model_tmap,1", "model_txt,-9", "model_flat,1"}, &s);
    EXPECT_EQ(s.model_txt, -9);
    const uint64_t off = world.checksum();
    EXPECT_EQ(off, render_at(world, 1000, {"pos_z,25000", "hor_e,5000", "model_flat,1"}));
    // A live slot's frame as texture claims that slot.
    std::memset(mixer_frame.slot_refs, 0, sizeof mixer_frame.slot_refs);
    render_at(world, 1000, {"pos_z,25000", "hor_e,5000", "model_tmap,1", "model_txt,-3"});
    EXPECT_EQ(mixer_frame.slot_refs[0][2], 1);
    Mk3dState closing = mk3d_fresh();
    mk3d_call(MSG_CLOSE, 0, closing);
    EXPECT_EQ(mixer_frame.slot_refs[0][2], 0);
}

// Golden frames: checksums of whole frames at fixed times. A change of any pixel shows.
TEST(Mk3dRender, GoldenFrames) {
    Mk3dWorld world(viewer_pack());
    const std::string cube = "model,0", torus = "model,1";
    const std::vector<std::string> pose = {"pos_z,25000", "hor_e,5000", "rot_x,150", "rot_yadd,4000", "pos_xs,3000",
                                           "pos_xa,40", "hor_e2,5000"};
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        uint64_t expected;
    };
    auto with = [&](const std::string& model, std::vector<std::string> extra) {
        std::vector<std::string> all = pose;
        all.insert(all.begin(), model);
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    };
    const Case cases[] = {
        {"cube outline", with(cube, {}), 0x43f0a0b42a432fc7ull},
        {"cube flat", with(cube, {"model_flat,1", "model_on,0", "col4_g,100"}), 0x478c22f7d45740deull},
        {"cube textured", with(cube, {"model_tmap,1", "model_on,0"}), 0x4801bd9605e749c3ull},
        {"cube tint", with(cube, {"model_tmap,1", "model_on,0", "model_flat,1", "model_flat_level,128", "col4_b,0"}), 0xfd355721e5cbff4eull},
        {"cube dotted outline", with(cube, {"model_line,3"}), 0x6848d2a46a6a5c5full},
        {"cube dots", with(cube, {"model_on,0", "model_dots,1", "model_dots_alfa,255"}), 0x23d38063ed33e247ull},
        {"cube merge", with(cube, {"model2,1", "merge_on,1", "merge_dots,1", "merge_dots_alfa,200", "pos_z2,30000"}), 0x5af91da398dd9de1ull},
        {"torus outline", with(torus, {}), 0x4161967304ddb77dull},
        {"torus flat", with(torus, {"model_flat,1", "model_on,0"}), 0xd0d4ca2e05b58f24ull},
        {"torus scatter", with(torus, {"model_tmap,1", "model_on,0", "render_effect,4", "render_effect_level,300"}), 0xcb89c8cbeb91a1a3ull},
        {"torus dots", with(torus, {"model_on,0", "model_dots,1", "model_dots_alfa,255"}), 0xf30e1ae8e873f500ull},
        {"torus merge", with(torus, {"model2,0", "merge_on,1", "merge_line,2", "pos_z2,20000"}), 0xf3f00ce147a5e561ull},
        {"torus twist levels", with(torus, {"obj_morph,1", "levels,128"}), 0x71996e5ac8ed8be0ull},
        {"sequence", with("model,2", {"model_flat,1"}), 0x0dad0e231879f879ull},
    };
    // A checkered texture as the first collected picture.
    std::vector<uint32_t> texels(64 * 64);
    for (int i = 0; i < 64 * 64; ++i) texels[i] = ((i / 8 + i / 512) & 1) ? 0x00E0A040u : 0x002040C0u;
    Picture checker;
    checker.kind = PICTURE_COLOR;
    checker.width = checker.height = 64;
    checker.pixels = reinterpret_cast<uint8_t*>(texels.data());
    mk3d_textures[0] = &checker;
    mk3d_texture_count = 1;
    bool print = std::getenv("VELMORA_PRINT_GOLDEN") != nullptr;
    for (const Case& c : cases) {
        for (Mk3dSequence& q : mk3d_sequences) q.start.store(-1);
        const uint64_t sum = render_at(world, 4321, c.lines);
        if (print) std::printf("        {\"%s\", 0x%016llxull},\n", c.name, static_cast<unsigned long long>(sum));
        std::vector<uint32_t> black(640 * 480, 0);
        EXPECT_NE(sum, frame_checksum(black.data(), black.size())) << c.name;
        if (c.expected) {
            EXPECT_EQ(sum, c.expected) << c.name;
        }
    }
    mk3d_textures[0] = nullptr;
    mk3d_texture_count = 0;
}

}  // namespace

namespace {

// The cases the drawing decides for itself: zero periods, zero lengths, steps below 1.
TEST(Mk3dRender, EdgeDecisions) {
    Mk3dWorld world(viewer_pack());
    const std::vector<std::string> pose = {"model,1", "pos_z,25000", "hor_e,5000", "rot_x,150"};
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> all = pose;
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    };
    // Periods of 0 give a wave of 0, as the default 1 does.
    EXPECT_EQ(render_at(world, 3333, with({"pos_xs,0", "pos_xa,50", "rot_ys,0", "rot_ya,300"})),
              render_at(world, 3333, with({"pos_xa,50", "rot_ya,300"})));
    // Outline steps below 1 draw solid lines, as 1 does; merge steps below 1 as -1.
    const uint64_t solid = render_at(world, 3333, with({}));
    for (const char* step : {"model_line,0", "model_line,-5"}) EXPECT_EQ(render_at(world, 3333, with({step})), solid) << step;
    const uint64_t merge_solid = render_at(world, 3333, with({"model2,0", "pos_z2,30000", "merge_on,1", "merge_line,-1"}));
    EXPECT_EQ(render_at(world, 3333, with({"model2,0", "pos_z2,30000", "merge_on,1", "merge_line,0"})), merge_solid);
    // A reveal of length 0, even with the clock behind its start, ends at once.
    Mk3dState s = mk3d_fresh();
    time_now.store(9000);
    mk3d_apply(s, with({"show_effect_obj1,1", "show_effect_obj1_time,0"}));
    time_now.store(100);
    mk3d_call(MSG_RENDER, 0, s, world.frame());
    EXPECT_EQ(s.show_effect_obj1, 0);
    // A clock behind the start of a running reveal shows no face yet.
    mk3d_apply(s, with({"show_effect_obj1,1", "show_effect_obj1_time,1000"}));
    time_now.store(50);
    std::memset(world.frame(), 0, size_t{4} * 640 * 480);
    mk3d_call(MSG_RENDER, 0, s, world.frame());
    EXPECT_EQ(s.show_effect_obj1, 1);
    time_now.store(0);
}

}  // namespace

namespace {

// Heights -50..50 with 64 bins: height 0 reads bin 32 under both height styles, height 50
// bin 64 by height and bin 0 mirrored.
TEST(Mk3dVertexStage, DistortionBinsByHeight) {
    ModelMesh column;
    column.add_vertex(-10, -50, 0, 0, 0);
    column.add_vertex(10, 0, 0, 1, 0);
    column.add_vertex(0, 50, 5, 0, 1);
    column.add_face(0, 1, 2);
    Mk3dWorld world(mk3d_pack("column.3d\n", {{"column.3d", model3d_file_bytes({column})}}));
    Mk3dState s = mk3d_fresh();
    struct Case {
        int32_t style, energy_bin;
        bool moved[3];
    };
    const Case cases[] = {
        {0, 32, {false, true, false}}, {1, 32, {false, true, false}},
        {0, 64, {false, false, true}}, {1, 0, {true, false, true}},
    };
    for (const Case& c : cases) {
        std::memset(spectrum_data, 0, sizeof spectrum_data);
        spectrum_data[c.energy_bin] = 1.0f;
        s.distort_style = c.style;
        mk3d_spectrum_distort(s, 0, 0, 0, false);
        for (int i = 0; i < 3; ++i) {
            const Vertex3D &w = work_vertex(0, 0, i), &v = loaded_vertex(0, 0, 0, i);
            const bool moved = w.x != v.x || w.y != v.y || w.z != v.z;
            EXPECT_EQ(moved, c.moved[i]) << "style " << c.style << " bin " << c.energy_bin << " vertex " << i;
        }
    }
    std::memset(spectrum_data, 0, sizeof spectrum_data);
}

}  // namespace
