// The composition over mock sources: which slots each fader fetches and renders, with and
// without render threads; the special paths; the master stage's passes that change pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/engine.h"
#include "core/hooks.h"
#include "core/input.h"
#include "core/mixer_state.h"
#include "core/registry.h"
#include "core/slots.h"
#include "mixer/mixer_local.h"
#include "tests/core/module_fixture.h"
#include "tests/mixer/mixer_fixture.h"

namespace {
constexpr uint32_t C0 = 0x00204060, C1 = 0x00A0C0E0, C2 = 0x00010203, C3 = 0x00F0F0F0;

class ComposeTest : public ::testing::Test {
protected:
    void SetUp() override { mixer_test_reset(32, 16); }
    void TearDown() override { mixer_test_reset(32, 16); }
    void start() {
        const uint32_t colours[4] = {C0, C1, C2, C3};
        ASSERT_TRUE(mixer_test_start(colours));
    }
    static void faders(int32_t p1, int32_t p2, int32_t p3) {
        mixer_frame.fader_effective[0] = p1;
        mixer_frame.fader_effective[1] = p2;
        mixer_frame.fader_effective[2] = p3;
    }
    static std::vector<int32_t> renders() {
        std::vector<int32_t> out;
        for (int slot = 0; slot < 4; ++slot) out.push_back(mixer_test_renders(slot));
        return out;
    }
};

TEST_F(ComposeTest, FadersFetchOnlyWhatTheirValueNeeds) {
    start();
    struct Case {
        int32_t p1, p2, p3;
        std::vector<int32_t> inline_renders;  // per slot, without render threads
        uint32_t shown;
    };
    const uint32_t mix01 = cross_pixel(C0, C1, 128);
    const Case cases[] = {
        {0, 0, 0, {1, 0, 0, 0}, C0},
        {128, 0, 0, {1, 1, 0, 0}, mix01},
        {255, 0, 0, {0, 1, 0, 0}, C1},
        // Fader 2 at 255 shows slot 2 alone: fader 1 is skipped.
        {128, 255, 0, {0, 0, 1, 0}, C2},
        {128, 128, 0, {1, 1, 1, 0}, cross_pixel(mix01, C2, 128)},
        // Fader 3 at 255 shows slot 3 alone: fader 2 is skipped, fader 1 still runs.
        {0, 128, 255, {1, 0, 0, 1}, C3},
        {128, 128, 128, {1, 1, 1, 1}, cross_pixel(cross_pixel(mix01, C2, 128), C3, 128)},
    };
    for (const bool threads : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "threads " << threads << " faders " << c.p1 << " " << c.p2 << " "
                                              << c.p3);
            mixer_test_begin_frame(threads);
            const std::vector<int32_t> before = renders();
            faders(c.p1, c.p2, c.p3);
            mixer_render_frame(20);
            std::vector<int32_t> made = renders();
            for (int slot = 0; slot < 4; ++slot) made[size_t(slot)] -= before[size_t(slot)];
            // With render threads every slot was rendered before the composition, which renders none.
            EXPECT_EQ(made, threads ? std::vector<int32_t>(4, 0) : c.inline_renders);
            EXPECT_TRUE(frame_colour_is(frame_output, c.shown)) << std::hex << frame_output[0] << " " << c.shown;
        }
    }
}

TEST_F(ComposeTest, FaderThreeLastBlendsOverTheFinishedOutput) {
    start();
    engine_options.master_last_on = 1;
    mixer_state.brightness = 0;  // the master stage darkens the mix of faders 1 and 2 only
    mixer_test_begin_frame(false);
    faders(0, 0, 128);
    mixer_render_frame(20);
    mixer_build_colour_tables();
    const uint8_t* t = colour_tables;
    const uint32_t dark0 = uint32_t(t[C0 & 255]) | uint32_t(t[256 + ((C0 >> 8) & 255)]) << 8 |
                           uint32_t(t[512 + ((C0 >> 16) & 255)]) << 16;
    EXPECT_TRUE(frame_colour_is(frame_output, cross_pixel(dark0, C3, 128)));
    // Alone at 255, slot 3 stands in both frames the composition may go on with.
    mixer_test_begin_frame(false);
    faders(0, 0, 255);
    mixer_render_frame(20);
    EXPECT_TRUE(frame_colour_is(frame_output, C3));
}

TEST_F(ComposeTest, ADoubleFetchWithinOneKernelCallRendersOnce) {
    start();
    for (const int32_t v : {128, 255}) {
        SCOPED_TRACE(v);
        mixer_test_begin_frame(false);
        mixer_frame.fader_effective[0] = v;
        mixer_frame.fader_effective[1] = v;
        const int32_t r1 = mixer_test_renders(1), r2 = mixer_test_renders(2);
        fetch_call_begin();
        uint32_t* first = mixer_fetch_slot1();
        EXPECT_EQ(mixer_fetch_slot1(), first);
        EXPECT_EQ(mixer_test_renders(1), r1 + 1);
        // Fader 2's mix parked in channel buffer 0 comes back once, not back and forth.
        std::fill_n(frame_current, 32 * 16, 0x77u);
        mixer_park_mix();
        fetch_call_begin();
        uint32_t* mix = mixer_fetch_result();
        EXPECT_EQ(mixer_fetch_result(), mix);
        EXPECT_EQ(mix[0], 0x77u);
        uint32_t* b = mixer_fetch_slot2();
        EXPECT_EQ(mixer_fetch_slot2(), b);
        EXPECT_EQ(mixer_test_renders(2), r2 + 1);
        // A new call fetches anew: below 255 slot 2 stands in its buffer and is not rendered
        // again; alone at 255 it went straight to the work frame, so it is.
        fetch_call_begin();
        mixer_fetch_slot2();
        EXPECT_EQ(mixer_test_renders(2), r2 + (v == 255 ? 2 : 1));
    }
}

TEST_F(ComposeTest, SoloSlotShowsAloneThroughTheOutputTail) {
    start();
    source_slots[2].solo.store(1);
    mixer_state.master_levels = 128;
    mixer_test_begin_frame(false);
    faders(128, 128, 128);
    mixer_render_frame(20);
    EXPECT_TRUE(frame_is(frame_output, 0x00000101u));  // C2 at half level; the tint clears the fourth byte
    EXPECT_EQ(mixer_test_renders(0), 0);
    source_slots[2].solo.store(0);
}

TEST_F(ComposeTest, TheAboutSourceReplacesTheWholeFrame) {
    mock_install(1);  // the about source's row
    start();
    auto* about = static_cast<MockState*>(module_registry[1].default_block);
    ASSERT_NE(about, nullptr);
    about->value = 0x00ABCDEF;
    credits_shown = 1;
    mixer_state.output_scanline_blank = 1;  // not even the blanking runs
    mixer_test_begin_frame(false);
    faders(128, 0, 0);
    mixer_render_frame(300);
    EXPECT_TRUE(frame_is(frame_output, 0x00ABCDEFu));
    EXPECT_EQ(about->ticks, 300 & 255);
    EXPECT_EQ(mixer_test_renders(0), 0);
    credits_shown = 0;
}

TEST_F(ComposeTest, StoreRingFollowsItsReaders) {
    start();
    store_point_users = 1;
    store_point = 0;
    for (uint32_t* f : frame_store) std::fill_n(f, 32 * 16, 0u);
    mixer_test_begin_frame(false);
    faders(0, 0, 0);
    mixer_render_frame(20);
    // A new reader: every store frame gets the mix once.
    for (uint32_t* f : frame_store) EXPECT_TRUE(frame_colour_is(f, C0));
    mixer_state.brightness = 0;
    mixer_test_begin_frame(false);
    faders(255, 0, 0);
    mixer_render_frame(20);
    int with_c1 = 0;
    for (uint32_t* f : frame_store) with_c1 += frame_colour_is(f, C1);
    EXPECT_EQ(with_c1, 1);  // then one frame a frame, in ring order
    store_point_users = 0;
}

TEST_F(ComposeTest, RotationSequencesAndOutlinesOfTheFrame) {
    start();
    MixerState& m = mixer_state;
    m.fader_rotate = 1;
    m.fader_rotate_acc = 254.0f;
    m.fader2_rotate = 1;
    m.fader2_rotate_dir = 0;  // no speed of its own: no division by it, no endless wrap
    m.fader_seq_play = 1;
    for (int i = 0; i < 8; ++i) std::snprintf(m.fader_seq[i], sizeof m.fader_seq[i], "%s", i % 2 ? "nothing" : "cross");
    m.fader2_outline_fade = 1;
    m.fader2_outline_r = 255, m.fader2_outline_b = 255;
    std::vector<int> positions;
    for (int frame = 0; frame < 10; ++frame) {
        mixer_test_begin_frame(false);
        faders(128, 128, 0);
        positions.push_back(static_cast<int>(m.fader_seq_pos));
        mixer_render_frame(16);
    }
    EXPECT_EQ(positions, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 1, 2}));
    EXPECT_FLOAT_EQ(m.fader_rotate_acc, 254.0f + 20.0f - 255.0f);
    EXPECT_EQ(m.fader_rotate_pos, 19);
    EXPECT_EQ(m.fader2_rotate_pos, 0);
    EXPECT_EQ(mixer_frame.outline_rgb[1][0], 128);
    EXPECT_EQ(mixer_frame.outline_rgb[1][1], 0);
    EXPECT_EQ(mixer_frame.outline_rgb[1][2], 128);
}

TEST_F(ComposeTest, MapInversionIsOneShotAndIgnoresMissingMaps) {
    start();
    ASSERT_EQ(fader_map_count, 1);  // the fallback, all zero
    mixer_state.fader_invert = 1;
    mixer_state.fader2_invert = 1;
    mixer_state.fader2_map = 40;  // names no map
    mixer_test_begin_frame(false);
    mixer_render_frame(20);
    EXPECT_EQ(mixer_state.fader_invert, 0);
    EXPECT_EQ(mixer_state.fader2_invert, 0);
    EXPECT_EQ(fader_maps[0].map.pixels[0], 255);
    EXPECT_EQ(fader_maps[0].thumbnail.pixels[767], 255);
    mixer_test_begin_frame(false);
    mixer_render_frame(20);
    EXPECT_EQ(fader_maps[0].map.pixels[0], 255);
}
}  // namespace
