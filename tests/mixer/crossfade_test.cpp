// Scene crossfades: the request, the blends' bytes, the geometry of block_move, stripe_shift
// and banner, golden frames of blow and the turning banner, the motion history, and the
// crossfade's road through the composition.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/engine.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/memory.h"
#include "core/timing.h"
#include "gfx/tables.h"
#include "mixer/mixer_local.h"
#include "platform/crt_rand.h"
#include "tests/core/module_fixture.h"
#include "tests/mixer/effects_fixture.h"
#include "tests/mixer/mixer_fixture.h"

namespace {
using F = EffectFrames;

class Crossfade : public ::testing::Test {
protected:
    void SetUp() override { mixer_test_reset(32, 16); }
    void TearDown() override {
        time_now = 0;
        bpm = 90;
        mixer_test_reset(32, 16);
    }
};

// One byte of a render of every pixel: still and live in every byte.
uint8_t render_byte(CrossfadeRender render, uint8_t still, uint8_t live, int32_t elapsed, int32_t duration) {
    std::vector<uint32_t> out(size_t(screen_width) * (screen_height + 1), 0);
    std::vector<uint32_t> snap(out.size(), still * 0x01010101u), in(out.size(), live * 0x01010101u);
    render(out.data(), snap.data(), in.data(), elapsed, duration, 0);
    return static_cast<uint8_t>(out[0]);
}

TEST_F(Crossfade, CrossAndAddsBytes) {
    F f(4, 2);
    struct Case {
        CrossfadeRender render;
        uint8_t still, live;
        int32_t elapsed, duration;  // L = elapsed * 255 / duration
        uint8_t expect;
    };
    const Case cases[] = {
        {xf_cross, 100, 200, 128, 255, 150},  {xf_cross, 100, 200, 254, 255, 199},
        {xf_cross, 200, 100, 1, 255, 199},    {xf_cross, 200, 100, 128, 255, 150},
        {xf_cross, 100, 200, 500, 1000, 149},  // L = 127 at half time
        {xf_adds, 100, 200, 64, 255, 200},    {xf_adds, 100, 200, 127, 255, 255},
        {xf_adds, 100, 200, 192, 255, 249},   {xf_adds, 10, 20, 0, 255, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(render_byte(c.render, c.still, c.live, c.elapsed, c.duration), c.expect)
            << int(c.still) << "/" << int(c.live) << " at " << c.elapsed;
}

TEST_F(Crossfade, AddsBlurBlursTheStillIntoTheOutput) {
    F f(6, 5);
    std::vector<uint32_t> out = f.frame(0x0A0A0A0Au), snap = f.frame(0), live = f.frame(0x01010101u);
    F::at(snap.data(), 2, 2) = 0xFFFFFFFFu;
    xf_adds_blur(out.data(), snap.data(), live.data(), 0, 100, 0);  // L = 0: the blur alone
    EXPECT_EQ(F::at(out, 1, 1), 0x1F1F1F1Fu);
    EXPECT_EQ(F::at(out, 2, 2), 0u);
    EXPECT_EQ(F::at(out, 0, 0), 0x0A0A0A0Au) << "the ring keeps the previous frame";
    for (size_t i = 0; i < 30; ++i) ASSERT_EQ(snap[i], out[i]) << "the still becomes the blurred frame";
    xf_adds_blur(out.data(), snap.data(), live.data(), 60, 100, 0);  // L = 153: live plus the still's share
    EXPECT_EQ(F::at(out, 0, 0) & 255, uint32_t(1 + 10 * (255 - 153) / 128));
}

TEST_F(Crossfade, RequestsByName) {
    scene_crossfade_request("1000,cross,0");
    EXPECT_EQ(scene_crossfade.state, XF_REQUESTED);
    EXPECT_EQ(scene_crossfade.type, 0);
    EXPECT_EQ(scene_crossfade.duration, 1000);
    scene_crossfade = SceneCrossfade{};
    scene_crossfade_request("2000,swirl,10");
    scene_crossfade_request("2000,,10");
    scene_crossfade_request("");
    EXPECT_EQ(scene_crossfade.state, XF_IDLE);
    // Trimmed fields are lower case, as every command's are.
    scene_crossfade_request(" 2000 , Motion , 10 ");
    EXPECT_EQ(scene_crossfade.type, 5);
    EXPECT_EQ(scene_crossfade.param, 10);
    EXPECT_EQ(scene_crossfade.duration, 2000);
    // The duration goes through the record defines.
    engine_hooks.control.records_define_lookup = [](const char* text) {
        return std::string(text) == "$slow" ? 4000 : -9;
    };
    scene_crossfade_request("$slow,banner,3");
    EXPECT_EQ(scene_crossfade.duration, 4000);
    EXPECT_EQ(scene_crossfade.type, 7);
    EXPECT_EQ(scene_crossfade.param, 3);
    struct Stripe {
        const char* argument;
        int32_t param;
    };
    for (const Stripe s :
         {Stripe{"5,stripe_shift,hor", 0}, Stripe{"5,stripe_shift,0", 0}, Stripe{"5,stripe_shift,", 1},
          Stripe{"5,stripe_shift", 1}, Stripe{"5,stripe_shift,1", 1}, Stripe{"5,stripe_shift,vertical", 1}}) {
        scene_crossfade_request(s.argument);
        EXPECT_EQ(scene_crossfade.type, 3);
        EXPECT_EQ(scene_crossfade.param, s.param) << s.argument;
    }
}

TEST_F(Crossfade, BlockMoveAtHalfTime) {
    F f(1280, 720);
    std::vector<uint32_t> out = f.frame(0x00102030u), snap = f.frame(0x00C8C8C8u), live = f.frame();
    xf_block_move_init(snap.data());
    EXPECT_EQ(snap[0], 0xFFAFAFAFu) << "the still darkens to 224/256 and turns opaque";
    for (uint8_t& d : block_move_dirs) d = 4;                             // every block towards (1, 1)
    xf_block_move(out.data(), snap.data(), live.data(), 500, 1000, 100);  // bw 32, bh 24, move 50, level 128
    auto row = [](int k, int x) { return blend_row(k)[x]; };
    const int32_t c = (255 * 128) >> 9;
    const uint32_t blended = uint32_t(row(127 - c, 0x30) + row(c, 0xAF)) |
                             uint32_t(row(127 - c, 0x20) + row(c, 0xAF)) << 8 |
                             uint32_t(row(127 - c, 0x10) + row(c, 0xAF)) << 16;
    EXPECT_EQ(F::at(out, 10, 10), 0x00102030u) << "left of and above every block";
    EXPECT_EQ(F::at(out, 60, 60), blended);  // block (0, 0) drawn at (50, 50)
    EXPECT_EQ(F::at(out, 32 * 7 + 50 + 5, 24 * 3 + 50 + 5), blended);
    EXPECT_NE(F::at(out, 60, 49), blended) << "the line above the block";
    EXPECT_NE(F::at(out, 49, 60), blended) << "the line left of it";
    // With param 0 the blocks stay put and only fade.
    std::vector<uint32_t> still_out = f.frame(0x00102030u);
    xf_block_move(still_out.data(), snap.data(), live.data(), 500, 1000, 0);
    EXPECT_EQ(F::at(still_out, 10, 10), blended);
}

TEST_F(Crossfade, StripeShiftAtHalfTime) {
    F f(1280, 720);
    std::vector<uint32_t> out = f.frame(), snap = f.frame(), live = f.frame(0x00404040u);
    for (int32_t y = 0; y < 720; ++y)
        for (int32_t x = 0; x < 1280; ++x)
            F::at(snap.data(), x, y) = uint32_t(x & 255) | uint32_t(y & 255) << 8;
    xf_stripe_shift_init(snap.data());
    time_now = 250;  // stripe 0 at phase 250 of 1000: a quarter turn, the whole amplitude
    xf_stripe_shift(out.data(), snap.data(), live.data(), 500, 1000, 0);  // amp 640, level 128, step 1120
    auto row = [](int k, int x) { return blend_row(k)[x]; };
    const int32_t c = (255 * 128) >> 9;
    EXPECT_EQ(F::at(out, 100, 5), 0x00404040u) << "the stripe left the left side";
    const uint32_t px = F::at(out, 700, 5);
    EXPECT_EQ(px & 255, uint32_t(row(127 - c, 0x40) + row(c, 60)));  // still column 60 at 700
    EXPECT_EQ((px >> 8) & 255, uint32_t(row(127 - c, 0x40) + row(c, 5)));
    // Stripe 44 (rows 704..719) is the last one: 45 stripes of 16 rows.
    const int32_t phase = (250 + 44 * 1120) % 1000;
    const int32_t offset = static_cast<int32_t>(640 * std::sin(double(float(phase)) * 6.283185306 / 1000));
    const int32_t x = offset >= 0 ? offset + 3 : 3;
    EXPECT_EQ(F::at(out, x, 710) & 255, uint32_t(row(127 - c, 0x40) + row(c, (x - offset) & 255)));
}

// Rows of the moving picture: row y of the live frame holds y in its low bytes.
struct BannerFrames {
    explicit BannerFrames(const F& f) : out(f.frame()), snap(f.frame(0x00FFFFFFu)), live(f.frame()) {
        for (int32_t y = 0; y < screen_height; ++y)
            for (int32_t x = 0; x < screen_width; ++x)
                F::at(live.data(), x, y) = uint32_t(y) | uint32_t(x) << 12;
    }
    int32_t source_row(int32_t x, int32_t y) const {
        const uint32_t p = F::at(out, x, y);
        return p == 0x00FFFFFFu ? -1 : int32_t(p & 4095);
    }
    std::vector<uint32_t> out, snap, live;
};

TEST_F(Crossfade, BannerStripPositionsAtHalfTime) {
    F f(1280, 720);
    xf_motion_alloc();
    BannerFrames b(f);
    xf_banner(b.out.data(), b.snap.data(), b.live.data(), 500, 1000, 3);  // strips at y -90, 0, 90, 180
    EXPECT_EQ(b.source_row(5, 0), 180);
    EXPECT_EQ(b.source_row(5, 89), 269);
    EXPECT_EQ(b.source_row(5, 90), 360);
    EXPECT_EQ(b.source_row(5, 180), 540);
    EXPECT_EQ(b.source_row(5, 359), 719);
    EXPECT_EQ(b.source_row(5, 360), -1) << "the old frame below";
    xf_banner(b.out.data(), b.snap.data(), b.live.data(), 500, 1000, 2);  // 360, 450, 540, 630
    EXPECT_EQ(b.source_row(5, 359), -1);
    EXPECT_EQ(b.source_row(5, 360), 0);
    EXPECT_EQ(b.source_row(5, 450), 180);
    EXPECT_EQ(b.source_row(5, 540), 360);
    EXPECT_EQ(b.source_row(5, 719), 629);
    xf_banner(b.out.data(), b.snap.data(), b.live.data(), 500, 1000, 1);  // strip 0 at x 160, strip 1 at -480
    EXPECT_EQ(b.source_row(159, 0), -1);
    EXPECT_EQ(F::at(b.out, 160, 0), F::at(b.live, 0, 0));
    EXPECT_EQ(F::at(b.out, 0, 180), F::at(b.live, 480, 180));
    EXPECT_EQ(b.source_row(800, 180), -1);
    // Movement 0 moves the old frame (here the rows picture passed as the still) off sideways.
    std::vector<uint32_t> out0 = f.frame();
    xf_banner(out0.data(), b.live.data(), b.snap.data(), 500, 1000, 0);  // strip 0 at x -640, strip 1 at +800
    EXPECT_EQ(F::at(out0, 0, 0), F::at(b.live, 640, 0));
    EXPECT_EQ(F::at(out0, 700, 0), 0x00FFFFFFu) << "the new frame uncovered";
    EXPECT_EQ(F::at(out0, 800, 200), F::at(b.live, 0, 200));
    for (int32_t param : {5, 7, -1}) {
        xf_banner(b.out.data(), b.snap.data(), b.live.data(), 400, 1000, param);
        EXPECT_EQ(b.source_row(600, 600), -1) << "the old frame stays, param " << param;
    }
    xf_banner(b.out.data(), b.snap.data(), b.live.data(), 0, 1000, 2);
    EXPECT_EQ(F::checksum(b.out.data()), F::checksum(b.snap.data()))
        << "every strip below the screen at the start";
}

TEST_F(Crossfade, GoldenFramesOfBlowAndTheTurningBanner) {
    F f(1280, 720);
    xf_motion_alloc();
    BannerFrames b(f);
    xf_banner(b.out.data(), b.snap.data(), b.live.data(), 250, 1000, 4);
    EXPECT_EQ(F::checksum(b.out.data()), 6985095294496703395ull) << "banner 4";
    crt_srand(7);
    xf_blow_init(nullptr);
    std::vector<uint32_t> out = f.frame();
    xf_blow(out.data(), b.live.data(), b.snap.data(), 300, 1000, 0);
    EXPECT_EQ(F::checksum(out.data()), 12447829893212609157ull) << "blow";
}

// The grid spans the screen at every size, so the first frame shows the still in place.
TEST_F(Crossfade, BlowStartsWithTheStillWhole) {
    for (const auto& size : {std::pair{1280, 720}, std::pair{640, 480}, std::pair{1920, 1080}}) {
        F f(size.first, size.second);
        const int32_t w = size.first, h = size.second;
        xf_motion_alloc();
        std::vector<uint32_t> out = f.frame(), still = f.frame(), live = f.frame(0x00FFFFFFu);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) F::at(still.data(), x, y) = uint32_t(x) | uint32_t(y) << 12;
        crt_srand(3);
        xf_blow_init(nullptr);
        xf_blow(out.data(), still.data(), live.data(), 0, 1000, 0);
        int32_t off = 0;
        for (int32_t y = 0; y < h - 1; ++y)
            for (int32_t x = 0; x < w - 1; ++x) {
                const uint32_t p = F::at(out, x, y);
                const int32_t sx = int32_t(p & 4095), sy = int32_t(p >> 12 & 4095);
                // Texels are point samples at u (w - 1) across 40 cells: within a few pixels.
                off += p == 0x00FFFFFFu || std::abs(sx - x) > 3 || std::abs(sy - y) > 3;
            }
        EXPECT_EQ(off, 0) << w << "x" << h;
        // A particle's centre is its cell's.
        const BlowParticle& p = blow_particles[2 * (40 * 29 + 39)];
        EXPECT_FLOAT_EQ(p.cx, float((39 * w / 40 + std::min(w - 1, w)) / 2));
        EXPECT_FLOAT_EQ(p.cy, float((29 * h / 30 + (h - 1)) / 2));
        EXPECT_GE(std::abs(p.vx), 0.25f);
        EXPECT_LE(std::abs(p.vx), 0.75f);
    }
}
}  // namespace

namespace {
// The noise kernels beside the table: blue and green only, folded back below 256.
TEST(CrossfadeNoise, FoldAndTableKernels) {
    EffectFrames f(64, 16);
    const size_t n = 64 * 16;
    std::vector<uint32_t> frame(n + 64);
    auto fill = [&] {
        for (size_t i = 0; i < n; ++i)
            frame[i] = 0x5A000000u | uint32_t(i * 7 % 256) << 16 | uint32_t(i % 256) << 8 | 0xFFu;
    };
    fill();
    const std::vector<uint32_t> before = frame;
    xf_noise_fold(frame.data(), 0, 1000);  // amplitude 0: nothing moves
    xf_noise_table(frame.data(), 0, 1000);
    EXPECT_EQ(frame, before);
    crt_srand(11);
    xf_noise_fold(frame.data(), 500, 1000);  // amplitude 255: blue + 0..127, green + 0..63, folded
    bool moved = false;
    for (size_t i = 0; i < n; ++i) {
        ASSERT_EQ(frame[i] & 0xFFFF0000u, before[i] & 0xFFFF0000u) << "red and the fourth byte stay";
        ASSERT_GE(frame[i] & 255, 255u - 127u) << "blue 255 folds back at most 127";
        const uint32_t g = (before[i] >> 8) & 255, g2 = (frame[i] >> 8) & 255;
        ASSERT_GE(g2, std::min(g, 447u - g)) << i;  // g + 0..63, folded at 255
        ASSERT_LE(g2, std::min(255u, g + 63)) << i;
        moved |= frame[i] != before[i];
    }
    EXPECT_TRUE(moved);
    fill();
    xf_noise_table(frame.data(), 999, 1000);  // n 7, m 252
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(frame[i] & 0xFFFF0000u, before[i] & 0xFFFF0000u);
    // The crossfade form is "cross" with the fold on top: at elapsed 0 the still itself.
    std::vector<uint32_t> out(n + 64), still(n + 64, 0x00402010u), live(n + 64, 0x00FFFFFFu);
    xf_cross_noise(out.data(), still.data(), live.data(), 0, 1000, 0);
    EXPECT_EQ(out[5], 0x00402010u);
    xf_noise_fold(out.data(), 0, 0);  // no duration: nothing
    xf_noise_table(out.data(), 5, -3);
    EXPECT_EQ(out[5], 0x00402010u);
}
}  // namespace
