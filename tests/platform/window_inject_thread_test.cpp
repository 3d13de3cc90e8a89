// Injected events: what the pump reports for them, and the sync that returns only once the
// owner's pump has taken everything injected before it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/keymap.h"
#include "platform/window.h"

namespace {
// Fails the test on an unknown name through EXPECT, because ASSERT cannot be used in a function
// that returns a value; the caller then goes on with whatever scancode holds.
int scancode_of(const char* name) {
    int scancode = 0;
    EXPECT_TRUE(keymap_scancode_from_name(name, scancode)) << name;
    return scancode;
}

// Leaves alt at its default, so the alt bits checked later come from the injected sequence and not
// from this event.
PlatformEvent key(uint32_t window, int scancode, bool down) {
    PlatformEvent e;
    e.kind = PlatformEventKind::key;
    e.window = window;
    e.scancode = scancode;
    e.down = down ? 1 : 0;
    return e;
}

// Leaves buttons, the held set, unfilled: a move during a drag must get it from the presses
// injected before it.
PlatformEvent mouse(uint32_t window, PlatformEventKind kind, int32_t x, int32_t y, uint32_t button = 0) {
    PlatformEvent e;
    e.kind = kind;
    e.window = window;
    e.x = x;
    e.y = y;
    e.button = button;
    e.clicks = 1;
    return e;
}

class WindowInjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        bool headless = true;
        ASSERT_TRUE(window_system_start(headless));
        window = window_open("inject", 0, 0, 64, 48, WINDOW_SHOWN);
        ASSERT_NE(window, 0u);
        PlatformEvent drop;
        // Empties the queue of whatever opening the window produced, so the tests start from their
        // own events.
        while (window_poll(drop)) {
        }
    }
    void TearDown() override {
        window_close(window);
        window_system_stop();
    }
    uint32_t window = 0;
};

TEST_F(WindowInjectTest, InjectedEventsReadAsTheUsersWithModifiersAndButtonsCarried) {
    const int alt = scancode_of("Left Alt"), a = scancode_of("A");
    const PlatformEvent in[] = {
        key(window, alt, true),
        key(window, a, true),
        key(window, a, false),
        key(window, alt, false),
        key(window, a, true),
        mouse(window, PlatformEventKind::mouse_down, 5, 6, PLATFORM_BUTTON_LEFT),
        mouse(window, PlatformEventKind::mouse_move, -7, 8),
        mouse(window, PlatformEventKind::mouse_up, 9, 10, PLATFORM_BUTTON_LEFT),
        mouse(window, PlatformEventKind::mouse_move, 11, 12),
    };
    // Everything is injected before the first poll, so modifiers and buttons must follow each
    // event's place in the sequence: the first press of A reads alt 1, the second, after Alt is
    // released, reads alt 0.
    for (const PlatformEvent& e : in) ASSERT_TRUE(window_inject(e));
    PlatformEvent wheel;
    wheel.kind = PlatformEventKind::wheel;
    wheel.window = window;
    wheel.wheel = -240;
    ASSERT_TRUE(window_inject(wheel));
    // The owner's own sync does not wait: its next poll takes them.
    EXPECT_TRUE(window_inject_sync(0));
    // Offscreen, no window has the keyboard but the one scripted input goes to.
    EXPECT_EQ(window_keyboard_focus(), window);

    // Key rows are compared by scancode, down and alt, the others by position, buttons and wheel;
    // the zeros in a row's remaining columns are not checked.
    struct Want {
        PlatformEventKind kind;
        int scancode;
        uint8_t down, alt;
        int32_t x, y;
        uint32_t button, buttons;
        int32_t wheel;
    };
    // button is the one that changed and buttons the set held after the event: the left press
    // gives LEFT and LEFT, its release LEFT and 0.
    const Want want[] = {
        {PlatformEventKind::key, alt, 1, 1, 0, 0, 0, 0, 0},  // a modifier's press carries its own bit
        {PlatformEventKind::key, a, 1, 1, 0, 0, 0, 0, 0},
        {PlatformEventKind::key, a, 0, 1, 0, 0, 0, 0, 0},
        {PlatformEventKind::key, alt, 0, 0, 0, 0, 0, 0, 0},
        {PlatformEventKind::key, a, 1, 0, 0, 0, 0, 0, 0},
        {PlatformEventKind::mouse_down, 0, 0, 0, 5, 6, PLATFORM_BUTTON_LEFT, PLATFORM_BUTTON_LEFT, 0},
        {PlatformEventKind::mouse_move, 0, 0, 0, -7, 8, 0, PLATFORM_BUTTON_LEFT, 0},  // a drag
        {PlatformEventKind::mouse_up, 0, 0, 0, 9, 10, PLATFORM_BUTTON_LEFT, 0, 0},
        {PlatformEventKind::mouse_move, 0, 0, 0, 11, 12, 0, 0, 0},
        {PlatformEventKind::wheel, 0, 0, 0, 0, 0, 0, 0, -240},
    };
    size_t n = 0;
    PlatformEvent got;
    while (window_poll(got)) {
        // The offscreen driver may add window events of its own.
        if (got.kind != PlatformEventKind::key && got.kind != PlatformEventKind::mouse_move &&
            got.kind != PlatformEventKind::mouse_down && got.kind != PlatformEventKind::mouse_up &&
            got.kind != PlatformEventKind::wheel)
            continue;
        // Stops before an extra event could index past the table; the count after the loop catches
        // missing ones.
        ASSERT_LT(n, std::size(want));
        SCOPED_TRACE(n);
        const Want& w = want[n++];
        EXPECT_EQ(got.kind, w.kind);
        EXPECT_EQ(got.window, window);
        if (w.kind == PlatformEventKind::key) {
            EXPECT_EQ(got.scancode, w.scancode);
            EXPECT_EQ(got.down, w.down);
            EXPECT_EQ(got.alt, w.alt);
        } else {
            EXPECT_EQ(got.x, w.x);
            EXPECT_EQ(got.y, w.y);
            EXPECT_EQ(got.button, w.button);
            EXPECT_EQ(got.buttons, w.buttons);
            EXPECT_EQ(got.wheel, w.wheel);
        }
    }
    EXPECT_EQ(n, std::size(want));

    // What has no SDL form is refused.
    PlatformEvent none;
    none.kind = PlatformEventKind::drop;
    EXPECT_FALSE(window_inject(none));
    // Scancode 0 and, on the next line, button 0 name no key or button, so both are refused
    // although the kinds are accepted.
    EXPECT_FALSE(window_inject(key(window, 0, true)));
    EXPECT_FALSE(window_inject(mouse(window, PlatformEventKind::mouse_down, 0, 0, 0)));
    wheel.wheel = 60;  // less than a notch
    EXPECT_FALSE(window_inject(wheel));
}

// Another thread injects and syncs, again and again, while the owner pumps every few
// milliseconds: each sync returns only after the owner took all of that thread's events.
TEST_F(WindowInjectTest, ASyncOffTheOwnerReturnsOnceThePumpTookEverything) {
    constexpr int ROUNDS = 40, PER_ROUND = 3;
    const int a = scancode_of("A");
    std::mutex taken_mutex;
    int taken = 0;
    std::atomic<bool> done{false};
    std::vector<int> taken_at_sync;
    std::thread injector([&] {
        for (int round = 0; round < ROUNDS; ++round) {
            // A round is press, release, press, so the next one starts with A already down; the
            // owner counts both directions, and a refused event would leave the count short.
            for (int i = 0; i < PER_ROUND; ++i) window_inject(key(window, a, i % 2 == 0));
            // Called without taken_mutex held: the owner needs that lock to go on pumping, and the
            // sync waits for the pump.
            const bool synced = window_inject_sync(5000);
            // EXPECT and not ASSERT, since an early return here would leave done false and the
            // owner looping forever.
            EXPECT_TRUE(synced);
            std::lock_guard<std::mutex> hold(taken_mutex);
            taken_at_sync.push_back(taken);
        }
        done = true;
    });
    // The owner has to pump until the last sync has returned, because done is set only after it.
    while (!done.load()) {
        PlatformEvent e;
        while (window_poll(e)) {
            if (e.kind != PlatformEventKind::key) continue;
            std::lock_guard<std::mutex> hold(taken_mutex);
            ++taken;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    // After the join taken_at_sync has no other user and is read without the lock.
    injector.join();
    ASSERT_EQ(taken_at_sync.size(), size_t{ROUNDS});
    // Round 0 needs at least 3 events taken, round 39 all 120.
    for (int round = 0; round < ROUNDS; ++round) EXPECT_GE(taken_at_sync[round], (round + 1) * PER_ROUND) << round;
}

// A plain TEST, so no fixture starts the window system. The scancode is nonzero because zero is
// refused even with a window.
TEST(WindowInjectNoVideoTest, WithoutVideoNothingIsInjectedAndNothingWaits) {
    PlatformEvent e;
    e.kind = PlatformEventKind::key;
    e.scancode = 4;
    e.down = 1;
    EXPECT_FALSE(window_inject(e));
    // With nothing to wait for, the sync reports success, not a timeout.
    EXPECT_TRUE(window_inject_sync(1000));
}
}  // namespace
