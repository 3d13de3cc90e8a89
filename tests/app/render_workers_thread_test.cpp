// The hand-over of a frame to the render workers: who renders which slot, the previous
// pictures kept by exchange, and the two-thread mode's slot 2; the row slices the workers
// share, and a busy frame that comes out the same at every thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "app/render_workers.h"
#include "core/engine.h"
#include "core/mixer_state.h"
#include "core/registry.h"
#include "core/slots.h"
#include "mixer/mixer.h"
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

// Fader 2 between its ends parks the mix in slot 0's channel buffer, and the fader may write
// that buffer: once the mixer has parked, the hand-over knows no longer that the buffer holds
// slot 0's black picture, and copies it in again rather than leave what the mix wrote there.
TEST(RenderWorkersThreadTest, AParkedMixMakesSlotZerosBlackPictureCopiedAgain) {
    for (int32_t threads : {4, 2}) {
        SCOPED_TRACE(threads);
        ASSERT_TRUE(headless_engine_start(160, 120, false, threads, {}));
        mixer_state.cross_fade2 = 255;
        for (int frame = 0; frame < 3; ++frame) frame_pass();
        ASSERT_TRUE(black(channel_buffers[0]) && black(channel_buffers[4]));
        const uint32_t parked = mixer_park_count;
        mixer_state.cross_fade2 = 128;
        frame_pass();
        ASSERT_NE(mixer_park_count, parked) << "the mix was parked";
        // What the mix left in the buffer it was lent.
        std::fill_n(channel_buffers[0], size_t(screen_width) * size_t(screen_height), 0x00FF00FFu);
        mixer_state.cross_fade2 = 255;
        for (int frame = 0; frame < 3; ++frame) {
            frame_pass();
            EXPECT_TRUE(black(channel_buffers[0])) << "frame " << frame << ": slot 0's picture";
            EXPECT_EQ(mixer_frame.slot_done_flags[0].load(), 1);
        }
        EXPECT_TRUE(black(channel_buffers[4])) << "and its previous one";
        headless_engine_stop();
    }
}

// Every piece of a job runs exactly once, wherever it runs, job after job (a helper that
// wakes late must not run a piece of a job that is over or of the next one).
TEST(RenderWorkersThreadTest, SlicesRunEveryPieceOnce) {
    ASSERT_TRUE(engine_with_mock_slots(16, 8));
    for (int32_t threads : {0, 2, 4}) {
        SCOPED_TRACE(threads);
        render_workers_start(threads, true);
        EXPECT_EQ(mixer_slice_runner != nullptr, threads != 0);
        for (int32_t pieces : {1, 2, 3, 16, 100, 1000}) {
            SCOPED_TRACE(pieces);
            for (int round = 0; round < 20; ++round) {
                std::vector<std::atomic<int32_t>> runs(static_cast<size_t>(pieces));
                struct Job {
                    std::vector<std::atomic<int32_t>>* runs;
                    std::atomic<int32_t> wrong_count{0};
                } job{&runs};
                mixer_slices(pieces, [](void* c, int32_t piece, int32_t n) {
                    auto& j = *static_cast<Job*>(c);
                    if (n != static_cast<int32_t>(j.runs->size())) j.wrong_count.fetch_add(1);
                    (*j.runs)[size_t(piece)].fetch_add(1);
                }, &job);
                EXPECT_EQ(job.wrong_count.load(), 0);
                for (int32_t k = 0; k < pieces; ++k) ASSERT_EQ(runs[size_t(k)].load(), 1) << "round " << round << " piece " << k;
            }
        }
        render_workers_stop();
        EXPECT_EQ(mixer_slice_runner, nullptr);
    }
    shell_test_reset();
}

// The ranges cover [0, count) once, their bounds on the step, below and above the size at
// which a range is cut.
TEST(RenderWorkersThreadTest, SliceRangesCoverTheCountOnceOnTheirStep) {
    ASSERT_TRUE(engine_with_mock_slots(16, 8));
    render_workers_start(4, true);
    for (const int64_t step : {int64_t{2}, int64_t{64}}) {
        for (const int64_t count : {int64_t{0}, int64_t{1}, int64_t{65536}, int64_t{65537}, int64_t{100001},
                                    int64_t{1920 * 1080}, int64_t{1279 * 719}}) {
            SCOPED_TRACE(testing::Message() << "count " << count << " step " << step);
            std::vector<uint8_t> seen(static_cast<size_t>(count));
            std::atomic<int32_t> off_step{0};
            mixer_slice_range(count, step, [&](int64_t first, int64_t end) {
                if (first % step != 0 || (end != count && end % step != 0)) off_step.fetch_add(1);
                for (int64_t i = first; i < end; ++i) ++seen[size_t(i)];
            });
            EXPECT_EQ(off_step.load(), 0);
            EXPECT_EQ(std::count(seen.begin(), seen.end(), uint8_t{1}), count);
        }
    }
    render_workers_stop();
    shell_test_reset();
}

// A busy frame (a source in every slot, the three faders between their ends, GRAY and
// SATURATION on every channel, the master with its posteffects) is the same at 0, 2 and 4
// render threads, frame by frame, with the sliced kernels on frames big enough to be cut and
// odd sizes.
TEST(RenderWorkersThreadTest, ABusyFrameIsTheSameAtEveryThreadCount) {
    constexpr int ROWS[4] = {MODULE_ROW_NOISE, MODULE_ROW_PICPLASMA, MODULE_ROW_MTADIST, MODULE_ROW_GENETRON};
    constexpr int FRAMES = 4;
    const std::vector<std::string> lines = {"master_with_fx", "source_noise", "source_picplasma", "source_mtadist",
                                            "source_genetron"};
    for (const auto& [width, height] : {std::pair{333, 241}, std::pair{640, 360}}) {
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        std::vector<std::vector<uint32_t>> reference;
        for (int32_t threads : {0, 2, 4}) {
            SCOPED_TRACE(threads);
            ASSERT_TRUE(headless_engine_start(width, height, false, threads, lines));
            for (int slot = 0; slot < 4; ++slot) {
                ASSERT_EQ(module_registry[ROWS[slot]].load_state, LOAD_LOADED) << slot;
                slot_assign(slot, ROWS[slot]);
                PosteffectParams& set = posteffect_set(slot);
                set.allfx = 1;
                set.pos_gen = 0;
                set.gray = 1;
                set.saturation = 1;
                set.saturation_level = 100 + slot;
            }
            mixer_state.cross_fade = 100;
            mixer_state.cross_fade2 = 128;
            mixer_state.cross_fade3 = 160;
            const size_t n = size_t(width) * size_t(height);
            for (int frame = 0; frame < FRAMES; ++frame) {
                frame_pass();
                const std::vector<uint32_t> out(frame_output, frame_output + n);
                if (threads == 0)
                    reference.push_back(out);
                else
                    EXPECT_TRUE(out == reference[size_t(frame)]) << "frame " << frame;
            }
            for (int slot = 0; slot < 4; ++slot) slot_assign(slot, -1);
            headless_engine_stop();
        }
    }
}
}  // namespace
