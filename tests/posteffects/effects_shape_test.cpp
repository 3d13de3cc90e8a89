// Shape effects through the module: the values they hand their kernels, the pixels the
// hologram, HISTO DIST and SHARPEN move themselves, their parameter lines, and a golden
// checksum a row on a fixed picture, equal whichever thread renders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/engine.h"
#include "kernels/textured.h"
#include "posteffects/effects.h"
#include "posteffects/module.h"
#include "tests/posteffects/effects_rows.h"
#include "tests/posteffects/effects_shape_cases.h"
#include "tests/posteffects/pe_fixture.h"

namespace {
uint8_t byte_of(uint32_t p, int k) { return uint8_t(p >> (8 * k)); }

class ShapeEffects : public ::testing::Test {
protected:
    void start(int w, int h) {
        ASSERT_TRUE(pe_test_start(w, h));
        for (int c = 0; c < 4; ++c) effects_all_off(pe_test_set(c));
    }
    PosteffectParams& set(int c = 0) { return pe_test_set(c); }
    uint32_t& at(std::vector<uint32_t>& f, int32_t x, int32_t y) { return f[size_t(y) * size_t(screen_width) + size_t(x)]; }
    // A frame of every pixel different (fourth byte too), the spare row included.
    std::vector<uint32_t> noise(uint32_t seed = 7) {
        std::vector<uint32_t> f(size_t(screen_width) * size_t(screen_height + 1));
        for (auto& p : f) p = seed = seed * 1103515245u + 12345u;
        return f;
    }
};
}  // namespace

// ---- parameter lines ----

TEST_F(ShapeEffects, ParameterLinesSwitchOnWithTheirValue) {
    start(64, 48);
    using P = PosteffectParams;
    struct Case {
        const char* line;
        uint8_t P::*on;
        int32_t P::*level;
        uint8_t P::*type;
        uint8_t e_on;
        int32_t e_level;
        uint8_t e_type;
    };
    // MEDIAN: the value is the level (clamped), a third field the direction. BLOCK SWAP: a
    // number is the amount, never the size.
    const Case cases[] = {
        {"median,5", &P::median, &P::median_level, &P::median_type, 1, 5, 0},
        {"median,200", &P::median, &P::median_level, &P::median_type, 1, 127, 0},
        {"median,", &P::median, &P::median_level, &P::median_type, 1, 0, 0},
        {"median,3,ver", &P::median, &P::median_level, &P::median_type, 1, 3, 1},
        {"median,off", &P::median, &P::median_level, &P::median_type, 0, 0, 0},
        {"block_swap,300", &P::block_swap, &P::block_swap_rand, &P::block_swap_type, 1, 300, 0},
        {"block_swap,900", &P::block_swap, &P::block_swap_rand, &P::block_swap_type, 1, 512, 0},
        {"block_swap", &P::block_swap, &P::block_swap_rand, &P::block_swap_type, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        pe_test_parse(0, "init");
        pe_test_parse(0, c.line);
        EXPECT_EQ(set().*c.on, c.e_on);
        EXPECT_EQ(set().*c.level, c.e_level);
        EXPECT_EQ(set().*c.type, c.e_type);
        EXPECT_EQ(set().block_swap_size, 64);
    }
}

// ---- 3D PLANE ----

TEST_F(ShapeEffects, PlaneAnglesScaleAndShiftAsTheKernelTakesThem) {
    start(64, 48);
    const float pi = float(M_PI);
    struct Case {
        int32_t ax, ay, az, scale, px, py;
        float ex, ey, ez, escale;
        int32_t esx, esy;
    };
    const Case cases[] = {
        {256, 256, 256, 64, 0, 0, 0.0f, 0.0f, 0.0f, 1.0f, 0, 0},
        {0, 511, 256, 0, -64, 64, -pi / 2, 255 * pi / 512, 0.0f, 0.0f, -320, 320},
        {384, 128, 0, 255, 3, -1, pi / 4, -pi / 4, -pi / 2, 3.984375f, 15, -5},
    };
    for (const Case& c : cases) {
        PosteffectParams& s = set();
        s.plane3d_angle_x = c.ax, s.plane3d_angle_y = c.ay, s.plane3d_angle_z = c.az;
        s.plane3d_scale = c.scale, s.plane3d_pos_x = c.px, s.plane3d_pos_y = c.py;
        const Pe3dPlaneArgs a = pe_3dplane_args(s, 0);
        EXPECT_NEAR(a.angle_x, c.ex, 1e-6f) << c.ax;
        EXPECT_NEAR(a.angle_y, c.ey, 1e-6f) << c.ay;
        EXPECT_NEAR(a.angle_z, c.ez, 1e-6f) << c.az;
        EXPECT_EQ(a.scale, c.escale);
        EXPECT_EQ(a.shift_x, c.esx);
        EXPECT_EQ(a.shift_y, c.esy);
    }
}

TEST_F(ShapeEffects, PlaneGeneratorMovesOnlyTheControlledAngleAndStoresNothing) {
    start(64, 48);
    PosteffectParams& s = set();
    s.gens[1].output = 100;  // generator 2
    s.plane3d_angle_gen = 2;
    const float moved = float(100 / 162.9746617566972);
    for (uint8_t control : {0, 1, 2, 3}) {
        SCOPED_TRACE(int(control));
        s.plane3d_angle_control = control;
        s.plane3d_angle_x = s.plane3d_angle_y = s.plane3d_angle_z = 256;
        const Pe3dPlaneArgs a = pe_3dplane_args(s, 0);
        const float angles[3] = {a.angle_x, a.angle_y, a.angle_z};
        for (int k = 0; k < 3; ++k) EXPECT_EQ(angles[k], k == control ? moved : 0.0f) << k;
        EXPECT_EQ(s.plane3d_angle_x, 256);
        EXPECT_EQ(s.plane3d_angle_y, 256);
        EXPECT_EQ(s.plane3d_angle_z, 256);
    }
    // Clamped into 0..511, not wrapped.
    s.plane3d_angle_control = 2;
    s.plane3d_angle_z = 480;
    EXPECT_FLOAT_EQ(pe_3dplane_args(s, 0).angle_z, float(255 / 162.9746617566972));
}

TEST_F(ShapeEffects, PlaneDrawsOnBlackWithTheSourceLeftInTheScratchFrame) {
    start(320, 240);
    set().plane3d = 1;
    set().plane3d_scale = 32;  // half size: a black frame around the plane
    std::vector<uint32_t> f = noise();
    const std::vector<uint32_t> in = f;
    uint32_t* p = f.data();
    ModuleCall call;
    call.frame = &p;
    pe_send(0, MSG_RENDER, &call);
    ASSERT_EQ(frame_scratch[0], f.data());
    EXPECT_TRUE(std::equal(in.begin(), in.begin() + 320 * 240, f.begin()));
    EXPECT_EQ(p[0], 0u);
    EXPECT_EQ(p[size_t(239) * 320 + 319], 0u);
    EXPECT_NE(p[size_t(120) * 320 + 160], 0u);
    frame_scratch[0] = p;
}

// ---- KALEIDO and TILE ----

TEST_F(ShapeEffects, KaleidoClampsItsModulatedSizeAndAnUnknownTypeDrawsNothing) {
    start(320, 240);
    std::vector<uint32_t> src = noise(3);
    auto kernel = [&](int32_t size) {
        std::vector<uint32_t> out(src.size(), 0);
        Picture pic;
        pic.kind = PICTURE_COLOR, pic.width = 320, pic.height = 240;
        pic.pixels = reinterpret_cast<uint8_t*>(src.data());
        pe_kaleido_v1(out.data(), 0, &pic, size, 2, -3, 0);
        return out;
    };
    PosteffectParams& s = set();
    s.kaleido = 1, s.kaleido_pos_x = 2, s.kaleido_pos_y = -3;
    s.kaleido_size_gen = 1;
    struct Case {
        int32_t size, gen, expected;
    };
    for (const Case& c : {Case{100, 0, 100}, Case{100, 500, 240}, Case{100, -90, 32}}) {
        SCOPED_TRACE(c.gen);
        s.kaleido_size = c.size;
        s.gens[0].output = c.gen;
        std::vector<uint32_t> f = src;
        effects_render(0, f);
        const std::vector<uint32_t> want = kernel(c.expected);
        EXPECT_TRUE(std::equal(want.begin(), want.begin() + 320 * 240, f.begin()));
        EXPECT_EQ(s.kaleido_size, 100);
    }
    // Type 2 is no variant: the new picture is what the scratch frame held.
    s.kaleido_type = 2;
    std::fill(frame_scratch[0], frame_scratch[0] + 320 * 240, 0x12345678u);
    std::vector<uint32_t> f = src;
    EXPECT_TRUE(effects_render(0, f));
    EXPECT_TRUE(std::all_of(f.begin(), f.begin() + 320 * 240, [](uint32_t p) { return p == 0x12345678u; }));
}

TEST_F(ShapeEffects, TileModulatedToZeroRunsAndChangesNothing) {
    start(160, 120);
    PosteffectParams& s = set();
    s.tile = 1, s.tile_size = 0, s.tile_size_gen = 1;
    s.gens[0].output = -40;
    ASSERT_TRUE(pe_table[33].active(s));
    std::vector<uint32_t> f = noise();
    const std::vector<uint32_t> in = f;
    EXPECT_FALSE(effects_render(0, f));
    EXPECT_EQ(f, in);
    s.gens[0].output = 12;  // size 12: the bands change, the middle stays
    effects_render(0, f);
    EXPECT_NE(at(f, 0, 60), in[60 * 160]);
    EXPECT_EQ(at(f, 80, 60), in[60 * 160 + 80]);
}

// ---- HISTO DIST ----

// At 1280 x 720 the histogram samples columns 2, 10, ... and rows 2, 8, ...: 19200 points,
// never column 0, where a marker shows how far each row of a plane turned.
TEST_F(ShapeEffects, HistoDistReadsBinZeroAtTheTopAndBin255AtTheBottom) {
    start(1280, 720);
    set().histodistort = 1;
    set().histodistort_level = 320;
    auto shift_of = [&](const std::vector<uint32_t>& f, int32_t y, int plane, uint8_t mark) {
        for (int32_t x = 0; x < 1280; ++x)
            if (byte_of(f[size_t(y) * 1280 + size_t(x)], plane) == mark) return (1280 - x) % 1280;
        return -1;
    };
    struct Case {
        uint8_t ground, mark;  // every blue byte but column 0's, and column 0's
        std::vector<std::pair<int32_t, int32_t>> rows;  // row, shift
    };
    // All blue at 0: bin 0 holds 320, bins 1.. hold 0. Rows 0-2 read bin 0, row 3 bin 1.
    // All blue at 255: bin 255 holds 320 and its smoothed neighbour 254 half of it; rows 717
    // and 718 read bin 254, only row 719 bin 255.
    const Case cases[] = {{0, 200, {{0, 160}, {1, 240}, {2, 280}, {3, 140}, {719, 0}}},
                          {255, 0, {{0, 0}, {716, 0}, {717, 80}, {718, 120}, {719, 220}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.ground));
        std::vector<uint32_t> f(size_t(1280) * 721);
        for (int32_t y = 0; y < 720; ++y)
            for (int32_t x = 0; x < 1280; ++x) at(f, x, y) = x == 0 ? 0x77000000u | 200u << 8 | c.mark : c.ground;
        std::fill(frame_scratch[0], frame_scratch[0] + 1280 * 720, 0xA5000000u);
        ASSERT_TRUE(effects_render(0, f));
        for (auto [y, v] : c.rows) EXPECT_EQ(shift_of(f, y, 0, c.mark), v) << "row " << y;
        // The fourth bytes are the scratch frame's.
        EXPECT_TRUE(std::all_of(f.begin(), f.begin() + 1280 * 720, [](uint32_t p) { return p >> 24 == 0xA5; }));
        if (c.ground == 255) {
            // Green is 0 but for column 0 (200): bin 0 holds 320, and its first row carries
            // half of blue's last value: (220 + 320) / 2.
            EXPECT_EQ(shift_of(f, 0, 1, 200), 270);
            EXPECT_EQ(shift_of(f, 1, 1, 200), 295);
        }
    }
}

TEST_F(ShapeEffects, HistoDistLevelZeroLeavesTheFrame) {
    start(320, 240);
    set().histodistort = 1;
    set().histodistort_level_gen = 1;
    set().gens[0].output = -5;
    std::vector<uint32_t> f = noise();
    const std::vector<uint32_t> in = f;
    EXPECT_FALSE(effects_render(0, f));
    EXPECT_EQ(f, in);
}

// A screen one row high has no last row to scale the bins by: its row reads bin 0. Too small
// for the sampled histogram, nothing turns; the colours come through, the fourth bytes are
// the scratch frame's.
TEST_F(ShapeEffects, HistoDistOnAOneRowScreen) {
    start(200, 1);
    set().histodistort = 1;
    set().histodistort_level = 100;
    std::vector<uint32_t> f = noise();
    const std::vector<uint32_t> in = f;
    std::fill(frame_scratch[0], frame_scratch[0] + 200, 0x5A000000u);
    ASSERT_TRUE(effects_render(0, f));
    for (size_t x = 0; x < 200; ++x) ASSERT_EQ(f[x], (in[x] & 0xffffffu) | 0x5A000000u) << x;
}

// ---- hologram ----

TEST_F(ShapeEffects, HologramTurnsTheTopTriangleOntoTheSquareAndBlackensTheBands) {
    for (auto [w, h] : {std::pair{1280, 720}, {1920, 1080}, {643, 480}}) {
        SCOPED_TRACE(w);
        start(w, h);
        set().hologram = 1;
        std::vector<uint32_t> f = noise(w);
        const std::vector<uint32_t> in = f;
        EXPECT_FALSE(effects_render(0, f));
        const int32_t d = (w - h) / 2;
        auto sq_in = [&](int32_t r, int32_t c) { return in[size_t(r) * size_t(w) + size_t(d + c)]; };
        auto sq_out = [&](int32_t r, int32_t c) { return f[size_t(r) * size_t(w) + size_t(d + c)]; };
        if (w == 1280) {
            EXPECT_EQ(d, 280);
            // Row 0, column 0 of the square: twice into the spare row.
            EXPECT_EQ(sq_out(h, h), sq_in(0, 0));
            EXPECT_EQ(sq_out(h, 0), sq_in(0, 0));
            EXPECT_EQ(sq_out(h - 1, h - 1), sq_in(1, 1));
            EXPECT_EQ(sq_out(h - 1, 1), sq_in(1, 1));
        }
        int bad = 0;
        for (int32_t i = 0; i < h / 2; ++i)
            for (int32_t k = 0; k < h - 2 * i; ++k) {
                const uint32_t p = sq_in(i, i + k);
                bad += sq_out(i, i + k) != p;  // the top triangle stays
                if (h + 1 - i < h) bad += sq_out(i + k, h + 1 - i) != p;
                if (i > 0) bad += sq_out(h - i, h - i - k) != p;
                if (h - i - k < h) bad += sq_out(h - i - k, i) != p;
            }
        EXPECT_EQ(bad, 0);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (x < d || x >= w - d) bad += f[size_t(y) * size_t(w) + size_t(x)] != 0;
        EXPECT_EQ(bad, 0);
    }
}

TEST_F(ShapeEffects, HologramLeavesScreensLessThanFourWiderThanHigh) {
    for (auto [w, h] : {std::pair{483, 480}, {480, 480}, {320, 400}}) {
        start(w, h);
        set().hologram = 1;
        std::vector<uint32_t> f = noise();
        const std::vector<uint32_t> in = f;
        effects_render(0, f);
        EXPECT_EQ(f, in) << w << "x" << h;
    }
}

// ---- BLOCK SWAP, PIXEL SORT ----

TEST_F(ShapeEffects, BlockSwapRepeatsItsArrangementUntilTheSeedChanges) {
    start(320, 240);
    PosteffectParams& s = set();
    s.block_swap = 1;
    std::vector<uint32_t> in = noise();
    auto render = [&] {
        std::vector<uint32_t> f = in;
        EXPECT_TRUE(effects_render(0, f));
        f.resize(320 * 240);
        return f;
    };
    // Amount 0: a copy.
    EXPECT_TRUE(std::equal(in.begin(), in.begin() + 320 * 240, render().begin()));
    s.block_swap_rand = 300;
    const std::vector<uint32_t> first = render();
    EXPECT_FALSE(std::equal(in.begin(), in.begin() + 320 * 240, first.begin()));
    EXPECT_EQ(render(), first);
    s.block_swap_rand_seed = 24;
    EXPECT_NE(render(), first);
    // The amount's generator, clamped to 512, makes the picture move.
    s.block_swap_rand_seed = 23;
    s.block_swap_rand_gen = 3;
    s.gens[2].output = 1000;
    const std::vector<uint32_t> moved = render();
    EXPECT_NE(moved, first);
    s.block_swap_rand = 512, s.block_swap_rand_gen = 0;
    EXPECT_EQ(render(), moved);
}

TEST_F(ShapeEffects, PixelSortSortsEveryRowInPlace) {
    start(160, 120);
    set().pixel_sort = 1;
    for (uint8_t type : {0, 1}) {
        set().pixel_sort_type = type;
        std::vector<uint32_t> f = noise();
        EXPECT_FALSE(effects_render(0, f));
        for (int32_t y = 0; y < 120; ++y) {
            const int32_t* row = reinterpret_cast<const int32_t*>(&at(f, 0, y));
            EXPECT_TRUE(type == 0 ? std::is_sorted(row, row + 160) : std::is_sorted(row, row + 160, std::greater<>()));
        }
    }
}

// ---- ANAGLYPH, MEDIAN, SHARPEN ----

TEST_F(ShapeEffects, AnaglyphKeepsGreenAtZeroAndLevelZeroIsBlack) {
    start(320, 240);
    PosteffectParams& s = set();
    s.anaglyph = 1;
    // Type and the level's mode are not read: both cases draw alike.
    for (auto [level, type, gen] : {std::tuple{60, 0, 0}, {60, 1, 3}, {0, 0, 0}}) {
        s.anaglyph_level = level, s.anaglyph_type = uint8_t(type), s.anaglyph_level_gen = uint8_t(gen);
        s.gens[2].output = 200;
        std::vector<uint32_t> f = noise();
        EXPECT_TRUE(effects_render(0, f));
        size_t lit = 0;
        for (size_t i = 0; i < 320 * 240; ++i) {
            ASSERT_EQ(byte_of(f[i], 1), 0) << i;
            lit += (f[i] & 0xffffff) != 0;
        }
        if (level == 0) EXPECT_EQ(lit, 0u);
        else EXPECT_GT(lit, 320u * 200);
    }
}

TEST_F(ShapeEffects, MedianLevelZeroExchangesNothingAndLevelOneRemovesASpike) {
    start(64, 48);
    PosteffectParams& s = set();
    s.median = 1;
    std::vector<uint32_t> f(size_t(64) * 49, 0x40404040u);
    at(f, 20, 10) = 0x40FF4040u;  // a one-pixel spike in red
    const std::vector<uint32_t> in = f;
    EXPECT_FALSE(effects_render(0, f));
    EXPECT_EQ(f, in);
    // The level's generator decides: 0 + 1 = 1 along rows.
    s.median_level_gen = 4;
    s.gens[3].output = 1;
    EXPECT_TRUE(effects_render(0, f));
    EXPECT_EQ(s.median_level, 0);
    EXPECT_TRUE(std::all_of(f.begin(), f.begin() + 64 * 48, [](uint32_t p) { return p == 0x40404040u; }));
    // A vertical stripe survives a horizontal median of level 1 only when it is 2 wide.
    f = in;
    s.median_level_gen = 0, s.median_level = 1, s.median_type = 1;
    for (int32_t y = 0; y < 48; ++y) at(f, 30, y) = 0x40FF4040u;
    effects_render(0, f);
    EXPECT_EQ(at(f, 30, 20), 0x40FF4040u);  // along columns the stripe is its own median
}

TEST_F(ShapeEffects, SharpenWeighsFiveCentresAgainstFourNeighbours) {
    start(16, 12);
    set().sharpen = 1;
    std::vector<uint32_t> f(size_t(16) * 13, 0x80141414u);  // flat: every byte 20, alpha 0x80
    at(f, 5, 5) = 0x80146414u;   // green 100 inside
    at(f, 0, 3) = 0x80FF1414u;   // red 255 on the left edge
    at(f, 15, 8) = 0x11000000u;  // black on the right edge
    std::fill(frame_scratch[0], frame_scratch[0] + 16 * 12, 0xA5A5A5A5u);
    ASSERT_TRUE(effects_render(0, f));
    struct Expect {
        int32_t x, y;
        uint32_t pixel;
    };
    const Expect expect[] = {
        {5, 5, 0x8014FF14u},                       // 5 * 100 - 4 * 20 = 420, clamped
        {4, 5, 0x80140014u}, {6, 5, 0x80140014u},  // 5 * 20 - 100 - 3 * 20 < 0, clamped
        {5, 4, 0x80140014u}, {5, 6, 0x80140014u},
        {4, 4, 0x80141414u}, {9, 9, 0x80141414u},  // diagonal neighbours and flat ground stay
        {0, 3, 0x80FF1414u}, {15, 8, 0x11000000u}, // the ring is the input's
        {1, 3, 0x80001414u},                       // 100 - 255 - 3 * 20 < 0
        {14, 8, 0x80282828u},                      // 100 - 3 * 20 - 0 = 40, alpha its own
    };
    for (const Expect& e : expect) EXPECT_EQ(at(f, e.x, e.y), e.pixel) << e.x << "," << e.y;
    // Every pixel written: none kept the scratch frame's bytes.
    EXPECT_TRUE(std::none_of(f.begin(), f.begin() + 16 * 12, [](uint32_t p) { return p == 0xA5A5A5A5u; }));
}

// ---- golden checksums, any thread ----

namespace {
// Each case's result on effects_picture() at 1280 x 720.
const std::map<std::string, uint64_t> shape_golden = {
    {"median_hor", 0x619fc5ff798c3a97ull}, {"median_ver", 0xffba5d157f66a926ull},
    {"tile", 0xcb60a7326ec698d4ull},       {"3dplane", 0xe6b0bfa2a3da44d3ull},
    {"histo_dist", 0x8927ca6011fdaf83ull}, {"anaglyph", 0x960416a911f9546full},
    {"kaleido_v1", 0x342642ebe53667b0ull}, {"kaleido_v2", 0xe4dcf9d38e7670d6ull},
    {"block_swap", 0xfc2cb25f1b9f9083ull}, {"pixel_sort", 0x4fc66be003e4e121ull},
    {"sharpen", 0x62c2e4d910a2ad0eull},    {"hologram", 0x2dbb91f0a753483ull},
};

void set_case(int channel, const ShapeCase& c) {
    pe_reset_channel(channel);
    PosteffectParams& s = pe_test_set(channel);
    effects_all_off(s);
    c.on(s);
}

uint64_t render_case(int channel) {
    crt_srand(1234);
    std::vector<uint32_t> f = effects_picture();
    effects_render(channel, f);
    return effects_checksum(f);
}
}  // namespace

TEST_F(ShapeEffects, GoldenChecksumsOnTheCallingThreadAndOnFourThreads) {
    start(1280, 720);
    const uint64_t untouched = effects_checksum(effects_picture());
    for (const ShapeCase& c : shape_cases) {
        SCOPED_TRACE(c.name);
        set_case(0, c);
        ASSERT_TRUE(pe_table[c.row].active(set(0)));
        const uint64_t serial = render_case(0);
        EXPECT_NE(serial, untouched);
        const auto golden = shape_golden.find(c.name);
        if (golden == shape_golden.end()) ADD_FAILURE() << "no golden: {\"" << c.name << "\", 0x" << std::hex << serial << "ull},";
        else EXPECT_EQ(serial, golden->second) << std::hex << serial;
        for (int ch = 0; ch < 4; ++ch) set_case(ch, c);
        uint64_t sums[4] = {};
        std::vector<std::thread> threads;
        for (int ch = 0; ch < 4; ++ch) threads.emplace_back([ch, &sums] { sums[ch] = render_case(ch); });
        for (std::thread& t : threads) t.join();
        for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(sums[ch], serial) << "channel " << ch;
    }
}
