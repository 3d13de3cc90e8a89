// Window-event queue: bound, order and emptying.
#include "app/window_events.h"

#include <gtest/gtest.h>

#include <mutex>

#include "core/input.h"

namespace {
// x carries the event's place in the sequence and y its negative, so a record that is lost, moved
// or has its fields mixed up fails the comparison.
WindowEvent mouse_at(int32_t x) {
    return WindowEvent{7, WindowKind::display, WindowMessage::mouse_move, x, -x, MOUSE_BUTTON_LEFT, 0};
}

TEST(WindowEvents, QueueKeepsOrderDropsPastBoundAndTakeEmpties) {
    std::lock_guard<std::mutex> hold(message_lock);
    // The queue is shared by the whole process, so whatever an earlier test left in it must go
    // before counting.
    window_events_clear();
    for (int32_t i = 0; i < WINDOW_EVENTS_MAX; ++i) {
        ASSERT_FALSE(window_events_full());
        ASSERT_TRUE(window_events_push(mouse_at(i)));
    }
    EXPECT_TRUE(window_events_full());
    EXPECT_FALSE(window_events_push(mouse_at(99999)));  // the 1025th is dropped
    EXPECT_EQ(window_events.count, WINDOW_EVENTS_MAX);

    static WindowEvent out[WINDOW_EVENTS_MAX];
    ASSERT_EQ(window_events_take(out), WINDOW_EVENTS_MAX);
    // Also shows that the refused event 99999 overwrote none of the queued ones.
    for (int32_t i = 0; i < WINDOW_EVENTS_MAX; ++i) {
        ASSERT_EQ(out[i].x, i);
        ASSERT_EQ(out[i].y, -i);
    }
    EXPECT_EQ(window_events.count, 0);
    EXPECT_FALSE(window_events_full());
    // The first take removed what it copied, so a second finds nothing.
    EXPECT_EQ(window_events_take(out), 0);
    EXPECT_TRUE(window_events_push(mouse_at(5)));  // room again after the drain
    window_events_clear();
}
}  // namespace
