// The engine road in process: start-up, frames with the slots on their threads, shutdown in
// order, and no thread left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/app/shell_fixture.h"

namespace {
bool logged(const ShellRunResult& r, const std::string& prefix) {
    return std::any_of(r.log.begin(), r.log.end(),
                       [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
}

// The calls other than renders, from the show scene on.
std::vector<std::string> shell_calls(const ShellRunResult& r) {
    std::vector<std::string> out;
    for (const std::string& c : r.calls)
        if (c != "render") out.push_back(c);
    return out;
}

const std::vector<std::string> shutdown_order = {"create_show_scene",   "timeline_start", "osc_close",
                                                 "shutdown_modules",    "unload",         "midi_in_close_all",
                                                 "launchpad_leds_clear"};

struct ModeCase {
    int32_t render_mth;
    int32_t workers;
    // Slots that share one worker thread; every other slot renders on the core thread.
    std::vector<std::set<int>> worker_slots;
};

TEST(ShellThreadTest, EachSlotRendersOncePerFrameOnItsOwnThreadAndShutdownRunsInOrder) {
    const ModeCase cases[] = {
        {0, 0, {}},
        {2, 1, {{1, 3}}},
        {4, 3, {{1}, {2}, {3}}},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.render_mth);
        ShellRunSetup setup;
        setup.render_mth = c.render_mth;
        setup.frames = 12;
        // Every fader midway: each slot is needed in every frame.
        for (int32_t& f : setup.faders) f = 128;
        const ShellRunResult r = run_shell(setup);
        ASSERT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.frames_begun, setup.frames);

        std::map<std::pair<int32_t, int>, int> per_frame_slot;
        std::map<int, std::set<std::thread::id>> threads_of_slot;
        for (const SlotRender& render : r.renders) {
            ++per_frame_slot[{render.frame, render.slot}];
            threads_of_slot[render.slot].insert(render.thread);
        }
        for (int32_t frame = 1; frame <= setup.frames; ++frame)
            for (int slot = 0; slot < 4; ++slot)
                EXPECT_EQ((per_frame_slot[{frame, slot}]), 1) << frame << " " << slot;
        EXPECT_EQ(r.renders.size(), size_t(setup.frames) * 4);

        std::set<std::thread::id> worker_threads;
        for (int slot = 0; slot < 4; ++slot) ASSERT_EQ(threads_of_slot[slot].size(), 1u) << slot;
        for (const std::set<int>& group : c.worker_slots) {
            const std::thread::id t = *threads_of_slot[*group.begin()].begin();
            for (int slot : group) EXPECT_EQ(*threads_of_slot[slot].begin(), t);
            EXPECT_NE(t, r.core_thread);
            EXPECT_NE(t, r.test_thread);
            EXPECT_TRUE(worker_threads.insert(t).second) << "two worker groups on one thread";
        }
        for (int slot = 0; slot < 4; ++slot) {
            const bool on_worker = std::any_of(c.worker_slots.begin(), c.worker_slots.end(),
                                               [&](const std::set<int>& g) { return g.count(slot) != 0; });
            if (!on_worker) {
                EXPECT_EQ(*threads_of_slot[slot].begin(), r.core_thread) << slot;
            }
        }
        EXPECT_NE(r.core_thread, r.test_thread);

        EXPECT_EQ(shell_calls(r), shutdown_order);
        const auto unload = std::find(r.calls.begin(), r.calls.end(), "shutdown_modules");
        EXPECT_EQ(std::find(unload, r.calls.end(), "render"), r.calls.end())
            << "a slot rendered after the unload";
        EXPECT_EQ(r.workers_at_unload, c.workers);
        EXPECT_FALSE(r.fps_logged_before_leds);
        EXPECT_TRUE(logged(r, "> core < average fps: "));
        EXPECT_EQ(logged(r, "> core < using " + std::to_string(c.render_mth) + " render threats"),
                  c.render_mth != 0);
        EXPECT_EQ(r.threads_after, r.threads_before);
    }
}

TEST(ShellThreadTest, OnTheRealClockEverySlotStillRendersOncePerFrame) {
    // Without fixed steps the first frame may pass over a worker that is not waiting yet (the
    // mixer renders its slot then), but no slot is ever rendered twice or left out.
    ShellRunSetup setup;
    setup.render_mth = 4;
    setup.frames = 40;
    setup.step_ms = 0;
    setup.extra_lines = {"fps_nolimit"};
    for (int32_t& f : setup.faders) f = 128;
    const ShellRunResult r = run_shell(setup);
    ASSERT_EQ(r.exit_code, 0);
    std::map<std::pair<int32_t, int>, int> per_frame_slot;
    for (const SlotRender& render : r.renders) ++per_frame_slot[{render.frame, render.slot}];
    for (int32_t frame = 1; frame <= setup.frames; ++frame)
        for (int slot = 0; slot < 4; ++slot)
            EXPECT_EQ((per_frame_slot[{frame, slot}]), 1) << frame << " " << slot;
    EXPECT_EQ(r.threads_after, r.threads_before);
}

TEST(ShellThreadTest, EndsWithoutFramesOrWithAFatalStartUpAndLeavesNoThread) {
    struct Case {
        const char* name;
        bool quit_during_start;
        int32_t width;
        int exit_code;
        const char* line;  // a log text that must be there
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"quit before the first frame", true, 32, 0, "> core < average fps: 0.000000", shutdown_order},
        {"no frame buffers", false, 0, 1, "FATAL: the engine's frame buffers could not be made", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellRunSetup setup;
        setup.quit_during_start = c.quit_during_start;
        setup.width = c.width;
        const ShellRunResult r = run_shell(setup);
        EXPECT_EQ(r.exit_code, c.exit_code);
        EXPECT_TRUE(r.renders.empty());
        EXPECT_TRUE(logged(r, c.line));
        EXPECT_EQ(shell_calls(r), c.calls);
        EXPECT_EQ(r.threads_after, r.threads_before);
    }
}
}  // namespace

// The real composition on the running road: two solid sources through "cross" at 128 give
// their mix in every presented frame, the same whether the slots render on the workers or
// inline on the core thread.
TEST(ShellThreadTest, CrossAtHalfMixesTheSlotsAlikeWithAndWithoutWorkers) {
    constexpr uint32_t A = 0x00204060, B = 0x00A0C0E0;
    std::vector<std::vector<uint32_t>> presented[2];
    for (const int32_t mth : {0, 4}) {
        SCOPED_TRACE(mth);
        ShellRunSetup setup;
        setup.render_mth = mth;
        setup.frames = 6;
        setup.faders[0] = 128;
        setup.slot_colours[0] = A;
        setup.slot_colours[1] = B;
        setup.slot_colours[2] = 0x00FF0000;  // not shown: faders 2 and 3 stay at 0
        setup.keep_frames = 6;
        const ShellRunResult r = run_shell(setup);
        ASSERT_EQ(r.exit_code, 0);
        ASSERT_EQ(r.frames.size(), 6u);
        for (const std::vector<uint32_t>& frame : r.frames) {
            ASSERT_EQ(frame.size(), size_t(setup.width) * size_t(setup.height));
            for (uint32_t pixel : frame) ASSERT_EQ(pixel & 0xFFFFFFu, 0x006080A0u);  // a + (b - a) / 2 per byte
        }
        presented[mth ? 1 : 0] = r.frames;
    }
    EXPECT_EQ(presented[0], presented[1]);
}
