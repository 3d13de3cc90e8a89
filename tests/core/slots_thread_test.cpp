// Slots 1-3 rendering on three threads at once, one module in all three.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/engine.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/mixer_state.h"
#include "core/slots.h"
#include "tests/core/module_fixture.h"

namespace {
constexpr int ROW = 23;  // picwave
constexpr int FRAMES = 200;

TEST(SlotsThreadTest, WorkerSlotsRenderConcurrentlyWithTheirOwnState) {
    engine_test_reset(16, 8);
    mock_install(ROW, {.close_on = -1});
    mock_install_posteffects();
    ini_add_line("source_picwave");
    ASSERT_TRUE(engine_init());
    ASSERT_TRUE(sources_load());
    ASSERT_TRUE(posteffects_init());
    // Assigning and parsing finish before any worker exists, so the threads start from settled
    // slots whose values are 10, 20 and 30.
    for (int slot = 1; slot <= 3; ++slot) {
        slot_assign(slot, ROW);
        const std::string line = "value," + std::to_string(slot * 10);
        ModuleCall call;
        call.param_line = line.c_str();
        slot_send(slot, MSG_PARSE, &call);
    }
    for (int view = 0; view < MOUSE_VIEW_COUNT; ++view) input_event.view_x[view] = view;
    mock_set_recording(false);

    // Holds the workers back until all are created; otherwise an early one could finish before the
    // last starts. They capture it by reference, so it must outlive them.
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int slot = 1; slot <= 3; ++slot) {
        workers.emplace_back([slot, &go] {
            while (!go.load()) std::this_thread::yield();
            for (int frame = 0; frame < FRAMES; ++frame) {
                // Each worker touches only its own slot, buffer and set, which is what makes
                // rendering without a lock possible.
                slot_render(slot, &channel_buffers[slot]);
                ModuleCall tick;
                tick.tick_steps = 1;
                slot_dispatch(slot, MSG_TICK, &tick);
                mixer_frame.slot_done_flags[slot].store(1);
            }
        });
    }
    go.store(true);
    for (int frame = 0; frame < FRAMES; ++frame) slot_render(0, nullptr);  // the core thread's slot
    // The counters read below are plain integers, so the workers must have ended first.
    for (std::thread& t : workers) t.join();

    for (int slot = 1; slot <= 3; ++slot) {
        SCOPED_TRACE(slot);
        const auto* state = reinterpret_cast<const MockState*>(source_slots[slot].state);
        EXPECT_EQ(state->renders, FRAMES);
        EXPECT_EQ(state->ticks, FRAMES);
        const uint32_t* frame = channel_buffers[slot];
        // 16 * 8 repeats the screen size given to the reset above. The sets hold 0 and add
        // nothing, so slot 2 must show exactly 20.
        EXPECT_TRUE(std::all_of(frame, frame + 16 * 8, [&](uint32_t p) { return p == uint32_t(slot * 10); }));
        EXPECT_EQ(reinterpret_cast<const MockState*>(posteffect_sets.set[slot])->renders,
                  slot == 3 ? 0 : FRAMES);  // the master slot's set is the mixer's
    }
    // This test has no fixture to clean up after it, and the reset also turns mock logging on
    // again.
    engine_test_reset();
}
}  // namespace
