// The hand-over of a frame to the render workers: who renders which slot, the previous
// pictures kept by exchange, and the two-thread mode's slot 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/frame_loop.h"
#include "app/render_workers.h"
#include "core/engine.h"
#include "core/mixer_state.h"
#include "core/registry.h"
#include "core/slots.h"
#include "posteffects/module.h"
#include "tests/app/headless_engine_fixture.h"
#include "tests/app/shell_fixture.h"

namespace {
void clear_done() {
    for (auto& flag : mixer_frame.slot_done_flags) flag.store(0);
}

TEST(RenderWorkersThreadTest, FourThreadsRenderEverySlotAndKeepThePreviousPictures) {
    ASSERT_TRUE(engine_with_mock_slots(16, 8));
    render_workers_start(4, true);
    EXPECT_EQ(render_workers_running(), 3);
    for (int32_t frame = 1; frame <= 4; ++frame) {
        SCOPED_TRACE(frame);
        begin_frame();
        clear_done();
        render_handover();
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(mixer_frame.slot_done_flags[k].load(), 1) << k;
            EXPECT_EQ(channel_buffers[k][0], mock_picture_value(k, frame)) << k;
            EXPECT_EQ(channel_buffers[k][16 * 8 - 1], mock_picture_value(k, frame)) << k;
            if (frame > 1) {
                EXPECT_EQ(channel_buffers[4 + k][0], mock_picture_value(k, frame - 1)) << k;
            }
        }
        EXPECT_EQ(frame_current[0], mock_picture_value(0, frame));
    }
    render_workers_stop();
    EXPECT_EQ(render_workers_running(), 0);
    shell_test_reset();
}

TEST(RenderWorkersThreadTest, TwoThreadsRenderSlotTwoOnlyWhenItIsNeeded) {
    ASSERT_TRUE(engine_with_mock_slots(16, 8));
    render_workers_start(2, true);
    EXPECT_EQ(render_workers_running(), 1);
    struct Case {
        const char* name;
        int32_t fader2;
        uint8_t reference;  // slot 1's source reads slot 2
        bool rendered;
    };
    const Case cases[] = {
        {"fader 2 at 0, nothing reads slot 2", 0, 0, false},
        {"fader 2 at 128", 128, 0, true},
        {"fader 2 at 255", 255, 0, false},
        {"another slot reads slot 2", 0, 1, true},
    };
    int32_t frame = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mixer_state.cross_fade2 = c.fader2;
        mixer_frame.slot_refs[1][2] = c.reference;
        ++frame;
        begin_frame();
        clear_done();
        render_handover();
        EXPECT_EQ(mixer_frame.slot_done_flags[2].load(), c.rendered ? 1 : 0);
        for (int k : {0, 1, 3}) {
            EXPECT_EQ(mixer_frame.slot_done_flags[k].load(), 1) << k;
            EXPECT_EQ(channel_buffers[k][0], mock_picture_value(k, frame)) << k;
        }
        if (c.rendered) {
            EXPECT_EQ(channel_buffers[2][0], mock_picture_value(2, frame));
        }
    }
    render_workers_stop();
    shell_test_reset();
}
bool black(const uint32_t* frame) {
    return std::all_of(frame, frame + size_t(screen_width) * size_t(screen_height), [](uint32_t p) { return p == 0; });
}

// Slots with no source whose posteffects only move the picture render black: once both of a
// slot's buffers hold that, its worker is not woken for it, and it still counts as rendered.
// A source or a posteffect that draws on black brings the renders back.
TEST(RenderWorkersThreadTest, BlackSlotsAreNotRenderedAgain) {
    for (int32_t threads : {4, 2}) {
        SCOPED_TRACE(threads);
        ASSERT_TRUE(headless_engine_start(160, 120, false, threads, {"source_noise"}));
        ASSERT_EQ(render_workers_running(), threads - 1);
        const int workers_slots[2] = {1, 3};  // the two-thread worker's, and in four-thread mode 1, 3 of 1-3
        for (int frame = 0; frame < 3; ++frame) frame_pass();
        EXPECT_EQ(render_workers_woken(), 0);
        for (int k : workers_slots) {
            EXPECT_EQ(mixer_frame.slot_done_flags[k].load(), 1) << k;
            EXPECT_TRUE(black(channel_buffers[k]) && black(channel_buffers[k + 4])) << k;
        }

        ASSERT_EQ(module_registry[MODULE_ROW_NOISE].load_state, LOAD_LOADED);
        slot_assign(1, MODULE_ROW_NOISE);
        frame_pass();
        EXPECT_EQ(render_workers_woken(), 1);
        EXPECT_FALSE(black(channel_buffers[1]));
        slot_assign(1, -1);
        frame_pass();  // black again in one buffer, the other still holds noise
        EXPECT_EQ(render_workers_woken(), 1);
        EXPECT_TRUE(black(channel_buffers[1]));
        EXPECT_FALSE(black(channel_buffers[5]));
        frame_pass();
        frame_pass();
        EXPECT_EQ(render_workers_woken(), 0);
        EXPECT_TRUE(black(channel_buffers[1]) && black(channel_buffers[5]));

        posteffect_set(1).nega = 1;  // black turns white
        for (int frame = 0; frame < 3; ++frame) {
            frame_pass();
            EXPECT_EQ(render_workers_woken(), 1) << frame;
        }
        EXPECT_EQ(channel_buffers[1][0] & 0xFFFFFFu, 0xFFFFFFu);
        headless_engine_stop();
    }
}
}  // namespace
