// The memory and blend rows: screenshot, feedback, merge, gapper, fader snap, gradient map and
// overlay, and the blend stage they share, on small screens through pe_table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/mixer_state.h"
#include "gfx/pixel_ops.h"
#include "gfx/scale.h"
#include "mixer/mixer.h"
#include "platform/crt_rand.h"
#include "posteffects/combos.h"
#include "posteffects/effects.h"
#include "posteffects/module.h"
#include "posteffects/posteffects.h"
#include "tests/posteffects/effects_memory_fixture.h"
#include "tests/posteffects/effects_rows.h"
#include "tests/posteffects/kernels1_pipeline.h"
#include "tests/posteffects/pe_fixture.h"

namespace {
uint32_t grey(uint32_t v) { return v * 0x010101u; }
uint32_t byte_of(uint32_t p, int k) { return p >> (8 * k) & 255; }
// One byte of I(d, s, l) = d + floor((s - d) l / 256).
uint32_t lerp_byte(int32_t d, int32_t s, int32_t l) { return uint32_t(d + (((s - d) * l) >> 8)); }

class EffectsMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pe_test_start(64, 48));
        stage = std::make_unique<MemoryStage>();
        for (int c = 0; c < 4; ++c) {
            effects_all_off(set(c));
            memory_clear_history(c);
        }
    }
    void TearDown() override {
        stage.reset();
        mixer_state.fader_map = 0;
        engine_options.gui_present = 0;
    }
    PosteffectParams& set(int channel = 0) { return pe_test_set(channel); }
    std::vector<uint32_t> frame(uint32_t fill) {
        return std::vector<uint32_t>(size_t(screen_width) * size_t(screen_height + 1), fill);
    }
    size_t pixels() const { return size_t(screen_width) * size_t(screen_height); }
    std::vector<uint32_t> ramp() {
        std::vector<uint32_t> f = pe_ramp_frame();
        return f;
    }
    Kernels1Shared shared;  // the blend table that lumashade and the alpha blits read
    std::unique_ptr<MemoryStage> stage;
};

// ---- SCREENSHOT ----

TEST_F(EffectsMemoryTest, ScreenshotHoldsTheRequestedPictureUntilReleasedOrReset) {
    set().screenshot_request = 1;
    std::vector<uint32_t> first = ramp();
    memory_render(0, first);
    EXPECT_EQ(first, ramp()) << "the requesting pass shows the live picture";
    EXPECT_EQ(set().screenshot_held, 1);
    EXPECT_EQ(set().screenshot_request, 0);

    std::vector<uint32_t> later = frame(grey(9));
    memory_render(0, later);
    EXPECT_TRUE(std::equal(later.begin(), later.begin() + long(pixels()), ramp().begin())) << "held";

    set().screenshot_held = 0;  // released
    later = frame(grey(9));
    memory_render(0, later);
    EXPECT_EQ(later, frame(grey(9))) << "released: live again";

    set().screenshot_request = 1;  // a fresh copy
    memory_render(0, later);
    std::vector<uint32_t> next = frame(grey(77));
    memory_render(0, next);
    EXPECT_EQ(next[0], grey(9));

    pe_test_parse(0, "reset");
    EXPECT_FALSE(pe_table[ROW_SCREENSHOT].active(set()));
    effects_all_off(set());
    next = frame(grey(77));
    memory_render(0, next);
    EXPECT_EQ(next[0], grey(77)) << "a reset releases the freeze";
}

// ---- FEEDBACK and MERGE ----

TEST_F(EffectsMemoryTest, FeedbackCrossUpAtHalfIsTheMeanOfInputAndLastOutput) {
    set().feedback = 1, set().feedback_level = 128;  // IN runs after OUT in the table order
    const uint32_t inputs[] = {200, 100, 40, 41};
    uint32_t previous = 0;
    for (uint32_t v : inputs) {
        std::vector<uint32_t> f = frame(grey(v));
        memory_render(0, f);
        const uint32_t want = lerp_byte(int32_t(v), int32_t(previous), 128);
        EXPECT_EQ(f[0], grey(want)) << "input " << v;
        EXPECT_EQ(pe_feedback_frames[0][5], grey(want)) << "IN keeps the output";
        previous = want;
    }
}

TEST_F(EffectsMemoryTest, FeedbackDownShowsTheBlendAndStoresTheUnblendedPicture) {
    set().feedback = 1, set().feedback_level = 64, set().feedback_level_dir = 1;
    std::vector<uint32_t> f = frame(grey(200));
    memory_apply(ROW_FEEDBACK_OUT, 0, f);  // OUT alone: IN is not needed for the echo
    EXPECT_EQ(f[0], grey(lerp_byte(0, 200, 255 - 64)));
    EXPECT_EQ(pe_feedback_frames[0][0], grey(200));
    f = frame(grey(100));
    memory_apply(ROW_FEEDBACK_OUT, 0, f);
    EXPECT_EQ(f[0], grey(lerp_byte(200, 100, 255 - 64)));
    EXPECT_EQ(pe_feedback_frames[0][0], grey(100));
    // A word past the list blends nothing; "down" still exchanges.
    set().feedback_fader = 10;
    f = frame(grey(30));
    memory_apply(ROW_FEEDBACK_OUT, 0, f);
    EXPECT_EQ(f[0], grey(100));
    EXPECT_EQ(pe_feedback_frames[0][0], grey(30));
    set().feedback_level_dir = 0;
    f = frame(grey(30));
    memory_apply(ROW_FEEDBACK_OUT, 0, f);
    EXPECT_EQ(f[0], grey(30));
    EXPECT_EQ(pe_feedback_frames[0][0], grey(30));
}

TEST_F(EffectsMemoryTest, OutRowsWaitForALevelOrAMode) {
    struct Case {
        int row;
        void (*on)(PosteffectParams&);
        bool active;
    };
    const Case cases[] = {
        {ROW_FEEDBACK_OUT, [](PosteffectParams& s) { s.feedback = 1; }, false},
        {ROW_FEEDBACK_OUT, [](PosteffectParams& s) { s.feedback = 1, s.feedback_level_gen = 1; }, true},
        {ROW_FEEDBACK_OUT, [](PosteffectParams& s) { s.feedback_level = 9; }, false},
        {ROW_FEEDBACK_IN, [](PosteffectParams& s) { s.feedback = 1; }, true},
        {ROW_MERGE_OUT, [](PosteffectParams& s) { s.merge = 1; }, false},
        {ROW_MERGE_OUT, [](PosteffectParams& s) { s.merge = 1, s.merge_level = 1; }, true},
        {ROW_MERGE_IN, [](PosteffectParams& s) { s.merge = 1; }, true},
        {ROW_MERGE_SWAP, [](PosteffectParams& s) { s.merge_swap = 1; }, true},
    };
    for (const Case& c : cases) {
        PosteffectParams s{};
        c.on(s);
        EXPECT_EQ(pe_table[c.row].active(s) != 0, c.active) << pe_table[c.row].key;
    }
    // A mode whose level comes out 0 runs and leaves the picture.
    set().feedback = 1, set().feedback_level_gen = 1;
    set().gens[0] = Generator{};
    std::vector<uint32_t> f = frame(grey(90));
    memory_apply(ROW_FEEDBACK_OUT, 0, f);
    EXPECT_EQ(f, frame(grey(90)));
}

// The stage against the output shaders' blend by mix mode, which takes the same ten blends
// and the same two directions (key ramp block 0, so channel 0 here).
TEST_F(EffectsMemoryTest, BlendStageMatchesTheMixModesInBothDirections) {
    const int words[] = {BLEND_CROSS, BLEND_LUMAKEY, BLEND_LUMASHADE, BLEND_COLORIZE, BLEND_ADD,
                         BLEND_ADDSATUR, BLEND_DIF, BLEND_LUMACUT, BLEND_LUMACUTINV};
    std::vector<uint32_t> a0 = ramp(), b0 = frame(0);
    for (size_t i = 0; i < b0.size(); ++i) b0[i] = uint32_t(i * 2654435761u);
    for (int word : words)
        for (uint8_t dir : {0, 1})
            for (int32_t level : {1, 90, 200, 255}) {
                SCOPED_TRACE(testing::Message() << "word " << word << " dir " << int(dir) << " level " << level);
                std::vector<uint32_t> a = a0, b = b0, t = frame(0);
                uint32_t *pa = a.data(), *pb = b.data(), *pt = t.data();
                pe_fader_blend(0, uint8_t(word), dir, level, &pa, &pb, &pt);
                EXPECT_EQ(pt, t.data()) << "only offset uses the target";
                EXPECT_EQ(pa, dir ? b.data() : a.data());
                EXPECT_EQ(pb, dir ? a.data() : b.data());
                std::vector<uint32_t> wa = a0, wb = b0;
                uint32_t *qa = wa.data(), *qb = wb.data();
                frame_blend_mode(&qa, &qb, level, word, dir, 0);
                EXPECT_TRUE(std::equal(wa.begin(), wa.begin() + long(pixels()), pa)) << "the frame pointer's picture";
            }
}

TEST_F(EffectsMemoryTest, OffsetBlendBuildsInTheTargetAndNeverWrapsBlackToWhite) {
    struct Case {
        int32_t level;
        uint32_t want;  // each colour byte, black displaced by white
    };
    // At 127 the crossfade level 2v - 256 would be -2: black would come out 254.
    const Case cases[] = {{1, 0}, {126, 0}, {127, 0}, {128, 0}, {129, lerp_byte(0, 255, 2)}, {255, lerp_byte(0, 255, 254)}};
    for (const Case& c : cases)
        for (uint8_t dir : {0, 1}) {
            std::vector<uint32_t> a = frame(0), b = frame(grey(255)), t = frame(grey(7));
            uint32_t* const ta = a.data();
            uint32_t* const tb = b.data();
            uint32_t* const tt = t.data();
            uint32_t *pa = ta, *pb = tb, *pt = tt;
            // "down" blends the frame into the second picture: swap the roles so black is A.
            if (dir) std::swap(pa, pb);
            const int32_t level = dir ? 255 - c.level : c.level;
            pe_fader_blend(1, BLEND_OFFSET, dir, level, &pa, &pb, &pt);
            EXPECT_EQ(pa, tt) << "the result stands where the target was";
            EXPECT_EQ(byte_of(pa[3], 0), c.want) << "level " << c.level << " dir " << int(dir);
            EXPECT_EQ(byte_of(pa[3], 2), c.want);
        }
}

TEST_F(EffectsMemoryTest, MergeInStoresSwapExchangesAndOutBlends) {
    set().merge = 1;
    std::vector<uint32_t> f = frame(grey(60));
    memory_apply(ROW_MERGE_IN, 0, f);
    EXPECT_EQ(pe_merge_frames[0][7], grey(60));
    uint32_t* const stored = pe_merge_frames[0];
    std::vector<uint32_t> g = frame(grey(5));
    uint32_t* p = g.data();
    ModuleCall call;
    call.slot = 0;
    call.state = &set();
    call.frame = &p;
    pe_table[ROW_MERGE_SWAP].apply(&call);
    EXPECT_EQ(p, stored) << "the following effects work on the stored picture";
    EXPECT_EQ(pe_merge_frames[0], g.data());
    std::swap(pe_merge_frames[0], p);  // back to engine memory before the vector goes
    set().merge_level = 255, set().merge_fader = BLEND_ADD;
    f = frame(grey(10));
    memory_apply(ROW_MERGE_OUT, 0, f);
    EXPECT_EQ(byte_of(f[0], 1), 60u) << "add at 255 comes (almost) to the stored picture";
}

// ---- GAPPER ----

TEST_F(EffectsMemoryTest, GapperShowsThePreviousPeriodsPicture) {
    pe_test_parse(0, "gapper_frames,4");
    set().gapper = 1, set().gapper_xfd = 0;
    for (int k = 0; k < 20; ++k) {
        std::vector<uint32_t> f = frame(grey(uint32_t(10 + k)));
        memory_render(0, f);
        const int shown = k < 8 ? k : (k / 4 - 1) * 4;
        EXPECT_EQ(f[0], grey(uint32_t(10 + shown))) << "frame " << k;
    }
}

TEST_F(EffectsMemoryTest, GapperWithCrossfadeAddsEachFrameAtOneNth) {
    pe_test_parse(0, "gapper_frames,4");
    set().gapper = 1;  // xfd on by default
    const uint32_t inputs[] = {40, 80, 120, 200};
    std::vector<uint32_t> want = frame(0);
    for (uint32_t v : inputs) {
        std::vector<uint32_t> f = frame(grey(v));
        memory_render(0, f);
        std::vector<uint32_t> in = frame(grey(v));
        gfx_frame_xfade_add2(want.data(), in.data(), 32, -1);
    }
    EXPECT_EQ(pe_gapper_frames[0][0][0], want[0]);
    EXPECT_EQ(byte_of(want[0], 0), 40u / 4 + 80 / 4 + 120 / 4 + 200 / 4);
    // A period past the byte counter's reach leaves the frame alone.
    set().gapper_frames = set().gapper_countdown = 0;
    std::vector<uint32_t> f = frame(grey(3));
    memory_apply(ROW_GAPPER, 0, f);
    EXPECT_EQ(f, frame(grey(3)));
}

// ---- FADER SNAP ----

TEST_F(EffectsMemoryTest, FaderSnapWritesTheGreyPictureOncePerRequestOnTheCoreThread) {
    mixer_state.fader_map = 1;
    engine_options.gui_present = 1;
    set().fader_snap = 1;
    std::vector<uint32_t> f = frame(0);
    for (size_t i = 0; i < pixels(); ++i) f[i] = 0xFF000000u | uint32_t(i * 7 & 255) << 16 | uint32_t(i * 3 & 255) << 8 | uint32_t(i & 255);
    const std::vector<uint32_t> input = f;
    const std::vector<uint8_t> before(fader_maps[1].map.pixels, fader_maps[1].map.pixels + pixels());
    memory_render(0, f);
    EXPECT_EQ(f, input) << "the picture passes unchanged";
    EXPECT_EQ(set().fader_snap, 0);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), fader_maps[1].map.pixels)) << "no write on the render thread";
    pe_fader_snap_write();
    for (size_t i = 0; i < pixels(); ++i) {
        const uint32_t p = input[i];
        ASSERT_EQ(fader_maps[1].map.pixels[i], ((p & 255) + (p >> 8 & 255) + (p >> 16 & 255)) / 3) << i;
    }
    uint8_t thumb[32 * 24];
    gfx_map_thumb32x24(fader_maps[1].map.pixels, thumb);
    EXPECT_EQ(0, std::memcmp(thumb, fader_maps[1].thumbnail.pixels, sizeof thumb));
    // Served once: the next frame writes nothing.
    std::memset(fader_maps[1].map.pixels, 0, pixels());
    memory_render(0, f);
    pe_fader_snap_write();
    EXPECT_EQ(fader_maps[1].map.pixels[pixels() - 1], 0);
    // A map number past the list writes nowhere.
    mixer_state.fader_map = 2;
    set().fader_snap = 1;
    memory_render(0, f);
    pe_fader_snap_write();
    EXPECT_EQ(fader_maps[1].map.pixels[pixels() - 1], 0);
}

TEST_F(EffectsMemoryTest, FaderSnapWriteMakesTheFaderPreviewsReloadOnlyWhenAMapWasWritten) {
    mixer_state.fader_map = 1;
    set().fader_snap = 0;
    const auto cache_at = [](int32_t v) {
        for (int32_t& c : mixer_map_thumb_cache) c = v;
    };
    const auto cache_is = [](int32_t v) {
        for (int32_t c : mixer_map_thumb_cache)
            if (c != v) return false;
        return true;
    };
    std::vector<uint32_t> f = frame(grey(90));
    // No request: the previews keep the map they show.
    cache_at(1);
    memory_render(0, f);
    pe_fader_snap_write();
    EXPECT_TRUE(cache_is(1));
    // A request whose map number lies past the list writes nothing, so nothing reloads.
    mixer_state.fader_map = 2;
    set().fader_snap = 1;
    memory_render(0, f);
    pe_fader_snap_write();
    EXPECT_TRUE(cache_is(1));
    // The render pass only leaves the picture; the write on the core thread resets all three.
    mixer_state.fader_map = 1;
    set().fader_snap = 1;
    memory_render(0, f);
    EXPECT_TRUE(cache_is(1)) << "nothing written yet";
    pe_fader_snap_write();
    EXPECT_TRUE(cache_is(-1));
    EXPECT_EQ(fader_maps[1].map.pixels[0], 90);
}

// ---- GRAP MAP ----

TEST(GradPalette, WavesRunBetweenTheColours) {
    struct Case {
        const char* name;
        int32_t interval, phase;
        uint8_t type, invert;
        std::vector<uint32_t> want;  // grey entries from 0, black to white
    };
    const Case cases[] = {
        {"sqr 4", 4, 0, 3, 0, {0, 255, 255, 255, 0, 255, 255, 255}},
        {"trg 8", 8, 0, 1, 0, {63, 127, 191, 255, 191, 127, 63, 0, 63}},
        {"sin 8", 8, 0, 2, 0, {191, 255, 191, 127, 63, 0, 63, 127, 191}},
        {"saw 4 phase 2", 4, 2, 0, 0, {191, 255, 63, 127, 191, 255}},
        {"saw inverted", 4, 0, 0, 1, {192, 128, 64, 0, 192}},  // 255 - 255 o / 4, truncated toward 0
        {"interval 0 counts as 1", 0, 0, 0, 0, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        uint32_t palette[256];
        grad_palette_build(palette, 0xFFFFFF, 0, c.interval, c.phase, c.type, c.invert);
        for (size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(palette[i], grey(c.want[i])) << c.name << " entry " << i;
    }
    uint32_t palette[256];
    grad_palette_build(palette, 0xFFFFFF, 0, 256, 0, 0, 0);
    for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(palette[i], grey((i + 1) * 255 / 256)) << i;
    // Each component on its own; the top byte stays 0.
    grad_palette_build(palette, 0x00FF80, 0x804000, 2, 0, 0, 0);
    EXPECT_EQ(palette[0], 0x409F40u);
    EXPECT_EQ(palette[1], 0x00FF80u);
}

TEST(GradPalette, RandomWaveDrawsFromTheCallingThreadsGenerator) {
    uint32_t a[256], b[256];
    crt_srand(7);
    grad_palette_build(a, 0xFFFFFF, 0, 16, 0, 4, 0);
    crt_srand(7);
    grad_palette_build(b, 0xFFFFFF, 0, 16, 0, 4, 0);
    EXPECT_EQ(0, std::memcmp(a, b, sizeof a));
    crt_srand(7);
    for (uint32_t e : a) EXPECT_EQ(e, grey(uint32_t(crt_rand() % 16) * 255 / 16));
}

TEST_F(EffectsMemoryTest, GradMapPaintsTheMapAndBlendsByLevelAndDirection) {
    const uint8_t* map = fader_maps[0].map.pixels;
    uint32_t palette[256];
    grad_palette_build(palette, 0xFFFFFF, 0, 256, 0, 0, 0);
    const std::vector<uint32_t> input = ramp();
    struct Case {
        const char* name;
        void (*on)(PosteffectParams&);
        int32_t level_to_painted;  // -1 the frame unchanged
    };
    const Case cases[] = {
        {"reset values: level 0", [](PosteffectParams&) {}, -1},
        {"down cross 255: the pure gradient", [](PosteffectParams& s) { s.grad_map_level = 255, s.grad_map_level_dir = 1; }, 256},
        {"up cross 255", [](PosteffectParams& s) { s.grad_map_level = 255; }, 255},
        {"up cross 64", [](PosteffectParams& s) { s.grad_map_level = 64; }, 64},
        {"a map number past the maps", [](PosteffectParams& s) { s.grad_map_level = 255, s.grad_map_pic = 2; }, -1},
    };
    for (const Case& c : cases) {
        pe_test_parse(0, "init");
        effects_all_off(set());
        pe_test_parse(0, "grad_map");
        c.on(set());
        std::vector<uint32_t> f = input;
        memory_render(0, f);
        for (size_t i = 0; i < pixels(); ++i) {
            uint32_t want = input[i];
            if (c.level_to_painted == 256) {
                want = palette[map[i]];
            } else if (c.level_to_painted >= 0) {
                want = 0;
                for (int k = 0; k < 4; ++k)
                    want |= lerp_byte(int32_t(byte_of(input[i], k)), int32_t(byte_of(palette[map[i]], k)), c.level_to_painted) << (8 * k);
            }
            ASSERT_EQ(f[i], want) << c.name << " pixel " << i;
        }
    }
    // An interval of 0 from a line paints the end colour and does not stop the show.
    pe_test_parse(0, "grad_interval,0");
    EXPECT_EQ(set().grad_interval, 0);
    set().grad_map_level = 255, set().grad_map_level_dir = 1, set().grad_map_pic = 0;
    std::vector<uint32_t> f = input;
    memory_render(0, f);
    EXPECT_EQ(f[0], grey(255));
}

// ---- OVERLAY ----

TEST_F(EffectsMemoryTest, OverlayLineSetsLevelAndBlend) {
    pe_test_parse(0, "overlay,128,add");
    EXPECT_EQ(set().overlay, 1);
    EXPECT_EQ(set().overlay_level, 128);
    EXPECT_EQ(set().overlay_fader, BLEND_ADD);
    pe_test_parse(0, "overlay,on,dif");
    EXPECT_EQ(set().overlay_fader, BLEND_ADD) << "with \"on\" the third field is not read";
}

TEST_F(EffectsMemoryTest, OverlayAlfaDrawsOnTheFrameWithoutAnExchange) {
    set().overlay = 1, set().overlay_fader = 10, set().overlay_level = 255;
    // The 200 x 120 picture on a 64 x 48 screen: centred at (-68, -36), so pixel (x, y) shows
    // picture pixel (x + 68, y + 36), whose alpha rises along x.
    std::fill(frame_scratch[0], frame_scratch[0] + pixels(), grey(3));
    std::vector<uint32_t> f = frame(0);
    uint32_t* const own = f.data();
    uint32_t* p = own;
    ModuleCall call;
    call.slot = 0;
    call.state = &set();
    call.frame = &p;
    pe_table[ROW_OVERLAY].apply(&call);
    EXPECT_EQ(p, own);
    EXPECT_EQ(frame_scratch[0][10], grey(3)) << "the scratch frame is not touched";
    EXPECT_NE(f[0], 0u);
    EXPECT_GT(byte_of(f[63], 0), byte_of(f[0], 0)) << "more alpha to the right";
}

TEST_F(EffectsMemoryTest, OverlayKeepsItsListEntryInsideTheList) {
    struct Case {
        const char* name;
        int32_t pic, count;
        bool drawn;
        uint32_t want_centre;  // with "cross" up at 255 over black: the picture's pixel moved 255/256
    };
    const uint32_t* badge = reinterpret_cast<const uint32_t*>(stage->pictures[0].pixels);
    const uint32_t grey_centre = stage->pictures[1].pixels[size_t(24 + 8) * 96 + size_t(32 + 16)];
    auto moved = [](uint32_t p) {
        uint32_t r = 0;
        for (int k = 0; k < 4; ++k) r |= lerp_byte(0, int32_t(byte_of(p, k)), 255) << (8 * k);
        return r;
    };
    const Case cases[] = {
        {"first", 0, 3, true, moved(badge[size_t(24 + 36) * 200 + size_t(32 + 68)])},
        {"grey", 1, 3, true, moved(grey(grey_centre))},
        {"past the list: the last", 999, 2, true, moved(grey(grey_centre))},
        {"empty list", 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        set().overlay = 1, set().overlay_level = 255, set().overlay_fader = BLEND_CROSS, set().overlay_pic = c.pic;
        overlay_picture_count = c.count;
        std::vector<uint32_t> f = frame(0);
        memory_render(0, f);
        EXPECT_EQ(f[size_t(24) * 64 + 32], c.want_centre) << c.name;
        if (!c.drawn) {
            EXPECT_EQ(f, frame(0)) << c.name;
        }
    }
    pe_picture_list_refresh();
    // The step runs on from the picture and stays inside the list too.
    set().overlay_pic = 2, set().overlay_pic_len = 5, set().overlay_pic_len_gen = 1;
    set().gens[0].output = 4;
    std::vector<uint32_t> f = frame(0);
    memory_render(0, f);
    EXPECT_NE(f, frame(0));
}
}  // namespace
