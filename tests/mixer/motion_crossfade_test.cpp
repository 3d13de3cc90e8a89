// The motion crossfade's history and tempo, and a scene crossfade's road through the
// composition: the still, the start, the renders and the end.
#include <gtest/gtest.h>

#include <string>

#include "core/engine.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/timing.h"
#include "mixer/mixer_local.h"
#include "tests/core/module_fixture.h"
#include "tests/mixer/effects_fixture.h"
#include "tests/mixer/mixer_fixture.h"

namespace {
using F = EffectFrames;

class MotionCrossfade : public ::testing::Test {
protected:
    void SetUp() override { mixer_test_reset(8, 4); }
    void TearDown() override {
        time_now = 0;
        bpm = 90;
        mixer_test_reset(32, 16);
    }
    // The history for this configuration line (none: the key absent).
    static void history(const char* line) {
        ini_clear_for_test();
        if (line) ini_add_line(line);
        xf_motion_history_alloc();
    }
    // One render with every byte of the live frame at `live`; the first byte of out.
    static uint8_t render(uint8_t live, int32_t elapsed, int32_t duration) {
        std::vector<uint32_t> out(40, 0x77777777u), in(40, live * 0x01010101u);
        xf_motion(out.data(), nullptr, in.data(), elapsed, duration, 0);
        return static_cast<uint8_t>(out[0]);
    }
};

TEST_F(MotionCrossfade, TheHistoryPlaysBackInReverse) {
    history("preset_xfmotion_frames=5");
    ASSERT_EQ(xf_motion_capacity, 5);
    xf_motion_init(nullptr);
    for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(render(uint8_t(10 * (k + 1)), 10 * k, 120), 10 * (k + 1));
    EXPECT_EQ(xf_motion_count, 5) << "the sixth frame finds the history full";
    struct Step {
        int32_t e;
        uint8_t shown;  // history frame count - 1 - k; below level 128 black live adds nothing
    };
    // From level 128 on the history is the part added: e 40 is level 170, frame 0 (10) gives 6.
    for (const Step s :
         {Step{0, 50}, Step{9, 50}, Step{10, 40}, Step{25, 30}, Step{40, 10 * (255 - 170) / 128}})
        EXPECT_EQ(render(0, 60 + s.e, 120), s.shown) << s.e;
    // Level 64 of 255 half way through a first half of 255 ms: out + live * 64 / 128.
    xf_motion_init(nullptr);
    render(100, 0, 510);
    EXPECT_EQ(render(200, 255 + 64, 510), 200);
    EXPECT_EQ(render(200, 255 + 192, 510), 200 + 100 * 63 / 128);
}

TEST_F(MotionCrossfade, HistorySizesFromTheConfiguration) {
    struct Case {
        const char* line;
        int32_t capacity;
    };
    for (const Case c : {Case{nullptr, 1}, Case{"preset_xfmotion_frames=0", 1},
                         Case{"preset_xfmotion_frames=-5", 1}, Case{"preset_xfmotion_frames=many", 1},
                         Case{"preset_xfmotion_frames=500", 70}, Case{"preset_xfmotion_frames=3", 3}}) {
        history(c.line);
        EXPECT_EQ(xf_motion_capacity, c.capacity) << (c.line ? c.line : "absent");
    }
}

TEST_F(MotionCrossfade, OneFrameHistoryHoldsTheFirstRecording) {
    history("preset_xfmotion_frames=0");
    xf_motion_init(nullptr);
    render(40, 0, 1000);
    render(90, 100, 1000);                                 // not recorded: the history is full
    EXPECT_EQ(render(20, 600, 1000), 40 + 20 * 51 / 128);  // e 100, level 51
    EXPECT_EQ(render(20, 999, 1000), 20 + 40 * 1 / 128);   // level 254
}

TEST_F(MotionCrossfade, ShortCrossfadesAndFailedFrames) {
    history(nullptr);
    xf_motion_init(nullptr);
    log_reset_for_test();
    EXPECT_EQ(render(33, 0, 1), 33);  // half 0: the only render belongs to the second half
    EXPECT_TRUE(log_has("full motion buffer", 64));

    // A frame whose allocation failed is not counted; with none the crossfade cuts.
    ini_clear_for_test();
    ini_add_line("preset_xfmotion_frames=3");
    alloc_mem_fail_next(1);
    xf_motion_history_alloc();
    EXPECT_EQ(xf_motion_capacity, 2);
    EXPECT_TRUE(log_has("motion crossfade: 2 of 3 history frames", 64));
    alloc_mem_fail_next(3);
    xf_motion_history_alloc();
    EXPECT_EQ(xf_motion_capacity, 0);
    log_reset_for_test();
    xf_motion_init(nullptr);
    EXPECT_EQ(render(44, 0, 100), 44);
    EXPECT_EQ(render(55, 60, 100), 55);
    EXPECT_FALSE(log_has("full motion buffer", 64));
}

class CrossfadeRoad : public ::testing::Test {
protected:
    void SetUp() override {
        mixer_test_reset(32, 16);
        const uint32_t colours[4] = {A, 0, 0, 0};
        ASSERT_TRUE(mixer_test_start(colours));
    }
    void TearDown() override {
        time_now = 0;
        bpm = 90;
        mixer_test_reset(32, 16);
    }
    static void frame_at(int32_t t) {
        time_now = t;
        mixer_test_begin_frame(false);
        mixer_render_frame(20);
    }
    static constexpr uint32_t A = 0x00204060u, B = 0x00A0C0E0u;
};

TEST_F(CrossfadeRoad, StillStartRendersAndEnd) {
    frame_at(4980);
    EXPECT_TRUE(frame_colour_is(frame_output, A));
    mock_set_value(0, int(B));
    scene_crossfade_request("1000,cross,0");
    frame_at(5000);
    EXPECT_EQ(scene_crossfade.state, XF_RUNNING);
    EXPECT_EQ(scene_crossfade.start_time, 5000);
    EXPECT_TRUE(frame_colour_is(frame_output, A)) << "elapsed 0 shows the still";
    frame_at(5500);
    EXPECT_TRUE(frame_colour_is(frame_output, cross_pixel(A, B, 127)));
    frame_at(5999);
    EXPECT_EQ(scene_crossfade.state, XF_RUNNING);
    frame_at(6000);
    EXPECT_EQ(scene_crossfade.state, XF_IDLE);
    EXPECT_TRUE(frame_colour_is(frame_output, B));
    // A show time that jumps back before the start ends the crossfade.
    scene_crossfade_request("1000,cross,0");
    frame_at(7000);
    frame_at(6500);
    EXPECT_EQ(scene_crossfade.state, XF_IDLE);
    EXPECT_TRUE(frame_colour_is(frame_output, B));
    // A duration of 0 runs the init and renders nothing.
    xf_motion_count = 9;
    scene_crossfade_request("0,motion,0");
    frame_at(6020);
    EXPECT_EQ(scene_crossfade.state, XF_IDLE);
    EXPECT_EQ(xf_motion_count, 0);
    EXPECT_TRUE(frame_colour_is(frame_output, B));
}

TEST_F(CrossfadeRoad, MotionTakesTheTempoOnlyWhileItRuns) {
    bpm = 123;
    scene_crossfade_request("200,motion,0");
    frame_at(1000);
    EXPECT_EQ(bpm.load(), 10);
    frame_at(1150);  // second half
    EXPECT_EQ(bpm.load(), 10);
    frame_at(1200);
    EXPECT_EQ(scene_crossfade.state, XF_IDLE);
    EXPECT_EQ(bpm.load(), 123);
    // Another crossfade replacing it gives the tempo back in its first frame.
    scene_crossfade_request("400,motion,0");
    frame_at(2000);
    EXPECT_EQ(bpm.load(), 10);
    scene_crossfade_request("400,adds,0");
    frame_at(2040);
    EXPECT_EQ(bpm.load(), 123);
    // A 1 ms motion crossfade: one render, the live picture, the log line.
    log_reset_for_test();
    scene_crossfade_request("1,motion,0");
    frame_at(3000);
    EXPECT_TRUE(log_has("full motion buffer", 64));
    EXPECT_TRUE(frame_colour_is(frame_output, A));
    EXPECT_EQ(bpm.load(), 123);
}
}  // namespace
