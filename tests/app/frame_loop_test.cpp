// The frame limiter against an injected clock, the frame period from "fps_max", the average
// frame rate of shutdown, the two-thread mode's slot-2 rule and the hand-over without threads.
#include "app/frame_loop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/render_workers.h"
#include "app/shutdown.h"
#include "core/engine.h"
#include "core/ini.h"
#include "core/mixer_state.h"
#include "tests/app/shell_fixture.h"

namespace {
// A clock that moves on by one millisecond with every read, as time passes while the
// limiter spins; the frames' work moves it on too.
uint32_t fake_clock = 0;
int clock_reads = 0;
uint32_t fake_now() {
    ++clock_reads;
    return fake_clock++;
}

TEST(FrameLoopTest, LimiterHoldsThePeriodFromTheEndOfOneWaitToTheNext) {
    struct Case {
        const char* name;
        uint32_t start;  // clock at the first frame
        uint32_t period;
        std::vector<uint32_t> work;   // ms each frame's work takes
        std::vector<uint32_t> marks;  // the limiter's result after each frame
    };
    const Case cases[] = {
        // The first frame measures from mark 0 and never waits.
        {"short frames wait", 1000, 20, {3, 0, 19}, {1003, 1023, 1043}},
        {"a long frame is not waited for, the next measures from it",
         1000,
         20,
         {3, 25, 0},
         {1003, 1029, 1049}},
        {"a frame of exactly the period", 1000, 20, {0, 20}, {1000, 1021}},
        {"99 frames a second", 5000, 10, {1, 1, 1}, {5001, 5011, 5021}},
        {"one frame a second", 5000, 1000, {0, 0}, {5000, 6000}},
        {"across the clock's wrap", 0xFFFFFFF0u, 20, {0, 5, 5}, {0xFFFFFFF0u, 0x00000004u, 0x00000018u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_clock = c.start;
        uint32_t mark = 0;
        for (size_t i = 0; i < c.work.size(); ++i) {
            fake_clock += c.work[i];
            mark = frame_limiter_wait(mark, c.period, fake_now);
            EXPECT_EQ(mark, c.marks[i]) << "frame " << i;
        }
    }
}

TEST(FrameLoopTest, LimiterReadsTheClockOnceWhenNoWaitIsDue) {
    fake_clock = 700;
    clock_reads = 0;
    EXPECT_EQ(frame_limiter_wait(600, 20, fake_now), 700u);
    EXPECT_EQ(clock_reads, 1);
}

TEST(FrameLoopTest, FramePeriodComesFromTheClampedFpsMax) {
    struct Case {
        const char* line;
        int32_t fps_max;
        uint32_t period;
    };
    const Case cases[] = {
        {nullptr, 50, 20},      {"fps_max=50", 50, 20}, {"fps_max=120", 99, 10}, {"fps_max=99", 99, 10},
        {"fps_max=30", 30, 33}, {"fps_max=1", 1, 1000}, {"fps_max=0", 1, 1000},  {"fps_max=-7", 1, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line ? c.line : "none");
        shell_test_reset();
        screen_width = 16;
        screen_height = 8;
        if (c.line) ini_add_line(c.line);
        ASSERT_TRUE(engine_init());
        EXPECT_EQ(engine_options.fps_max, c.fps_max);
        EXPECT_EQ(frame_period_ms(engine_options.fps_max), c.period);
    }
    shell_test_reset();
}

TEST(FrameLoopTest, AverageFrameRateOfShutdown) {
    EXPECT_EQ(average_fps(0.0f, 0), 0.0f);  // no frame ran: 0, not a NaN
    EXPECT_FALSE(std::isnan(average_fps(0.0f, 0)));
    EXPECT_EQ(average_fps(5000.0f, 100), 50.0f);  // 100 frames of 20 ms
    EXPECT_FLOAT_EQ(average_fps(1000.0f + 50.0f * 11, 12), 129.166666f);
}

TEST(FrameLoopTest, SlotTwoRendersOnTheCoreThreadWhenItIsNeeded) {
    struct Case {
        uint8_t needed;
        int32_t fader2;
        uint8_t screen_mode;
        bool render;
    };
    const Case cases[] = {
        {0, 0, 0, false},  {0, 128, 0, true}, {0, 1, 0, true},   {0, 254, 0, true},  {0, 255, 0, false},
        {1, 0, 0, true},   {2, 255, 0, true}, {0, 0, 3, true},   {0, 0, 7, true},    {0, 0, 1, false},
        {0, 255, 1, true}, {0, 255, 3, true}, {0, 255, 7, true}, {0, 255, 2, false}, {0, 255, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "needed " << int(c.needed) << " fader " << c.fader2 << " mode "
                                        << int(c.screen_mode));
        EXPECT_EQ(slot2_rule(c.needed, c.fader2, c.screen_mode), c.render);
    }
}

TEST(FrameLoopTest, WithoutRenderThreadsTheHandOverKeepsThePreviousPicturesAndRendersNothing) {
    // The mixer renders every slot inline later in the frame; the previous pictures must be
    // kept all the same, as with render threads.
    ASSERT_TRUE(engine_with_mock_slots(16, 8));
    uint32_t* before[CHANNEL_BUFFER_COUNT];
    for (int k = 0; k < CHANNEL_BUFFER_COUNT; ++k) before[k] = channel_buffers[k];
    render_workers_start(0, true);
    EXPECT_EQ(render_workers_running(), 0);
    for (auto& flag : mixer_frame.slot_done_flags) flag.store(0);
    mixer_frame.slot_refs[1][2] = 1;
    render_handover();
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(channel_buffers[k], before[k + 4]) << k;
        EXPECT_EQ(channel_buffers[k + 4], before[k]) << k;
        EXPECT_EQ(mixer_frame.slot_done_flags[k].load(), 0) << k;
    }
    EXPECT_EQ(channel_buffers[8], before[8]);
    EXPECT_EQ(mixer_frame.slot_referenced[2], 1);
    mixer_frame.slot_refs[1][2] = 0;
    render_workers_stop();
    shell_test_reset();
}
}  // namespace
