// The UI thread queues keys and writes the mouse record while the core thread runs its
// input passes and advances the clocks that other threads read.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/engine.h"
#include "core/hooks.h"
#include "core/input.h"
#include "core/timing.h"
#include "tests/core/module_fixture.h"

namespace {

std::atomic<int> handled{0};

TEST(InputThreadTest, EveryQueuedKeyIsHandledOnceWhileTheUiThreadQueues) {
    engine_test_reset(640, 360);
    input_reset();
    handled = 0;
    engine_hooks.control.records_append = [](int32_t, const char*, const char*, int) { handled.fetch_add(1); };
    engine_options.interactive_mode = 1;
    engine_options.fps_video = 25;
    engine_options.fixed_step_mode = 1;
    selected_row = 5;  // no slots: only the key handling itself
    engine_hooks.control.hotkeys_handle = [](uint8_t) { handled.fetch_add(1); };

    constexpr int KEYS = 20000;
    std::atomic<bool> done{false};
    std::atomic<int32_t> clock_seen{0};
    int accepted = 0;
    std::thread ui([&] {
        for (int i = 0; i < KEYS; ++i) {
            if (key_queue_push(KeyEvent{1, 30, 0, 'A'})) ++accepted;
            if (i % 64 == 0) {
                std::lock_guard<std::mutex> lock(message_lock);
                mouse_state.x = i % 600;
                mouse_state.left = i & 1;
            }
            // Readers of the clock on other threads see whole values.
            const int32_t t = time_now.load();
            if (t < clock_seen.load()) clock_seen = -1;
            else clock_seen = t;
        }
        done = true;
    });
    while (!done) {
        input_keyboard();
        input_mouse();
        time_step();
        engine_tick();
    }
    ui.join();
    input_keyboard();
    EXPECT_EQ(handled.load(), accepted);
    EXPECT_GT(accepted, 0);
    EXPECT_NE(clock_seen.load(), -1);
    engine_test_reset();
}

}  // namespace
