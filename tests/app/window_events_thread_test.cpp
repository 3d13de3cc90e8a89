// Window events between two threads: a producer queues under message_lock as a window
// procedure does, the drain moves records out and hands them on; nothing is lost or reordered.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "app/window_events.h"
#include "core/input.h"

namespace {
TEST(WindowEventsThread, RecordsCrossInOrderWhileBothThreadsRun) {
    constexpr int32_t total = 20000;
    {
        std::lock_guard<std::mutex> hold(message_lock);
        window_events_clear();
    }
    std::atomic<bool> done{false};
    std::thread producer([&] {
        int32_t next = 0;
        while (next < total) {
            std::lock_guard<std::mutex> hold(message_lock);
            // A full queue ends the pump pass; the rest waits for the next one.
            while (next < total && !window_events_full())
                window_events_push(
                    WindowEvent{1, WindowKind::main, WindowMessage::mouse_move, next++, 0, 0, 0});
        }
        done = true;
    });
    std::vector<int32_t> seen;
    static WindowEvent taken[WINDOW_EVENTS_MAX];
    for (;;) {
        const bool last = done;
        int32_t n;
        {
            std::lock_guard<std::mutex> hold(message_lock);
            n = window_events_take(taken);
        }
        for (int32_t i = 0; i < n; ++i) seen.push_back(taken[i].x);
        if (last && n == 0) break;
    }
    producer.join();
    ASSERT_EQ(seen.size(), size_t(total));
    for (int32_t i = 0; i < total; ++i) ASSERT_EQ(seen[i], i);
}
}  // namespace
