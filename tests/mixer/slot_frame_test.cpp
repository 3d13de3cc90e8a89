// The mixer's slot ticks and its one-slot frame over mock modules.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/engine.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/mixer_state.h"
#include "core/slots.h"
#include "mixer/mixer.h"
#include "tests/core/module_fixture.h"

namespace {
constexpr int A = 14;  // shifter
constexpr int B = 20;  // picliner

class SlotFrameTest : public ::testing::Test {
protected:
    // Engine state is global, so it is reset on both sides of a test and nothing passes between
    // tests.
    void SetUp() override { engine_test_reset(); }
    void TearDown() override { engine_test_reset(); }

    // Each test calls this first. A failed ASSERT ends start() alone, and the calling test carries
    // on.
    void start() {
        for (int row : {A, B}) mock_install(row, {.default_value = row});
        mock_install_posteffects();
        for (const char* line : {"source_shifter", "source_picliner"}) ini_add_line(line);
        ASSERT_TRUE(engine_init());
        ASSERT_TRUE(sources_load());
        ASSERT_TRUE(posteffects_init());
        mixer_install_hooks();
        mock_clear_events();
    }

    // Valid only for a slot that holds a mock module, since the cast is unchecked.
    static MockState& state_of(int slot) { return *reinterpret_cast<MockState*>(source_slots[slot].state); }
};

TEST_F(SlotFrameTest, FixedTickSlotsCountTicksInTwentyMillisecondSteps) {
    start();
    mock_config(B).fixed_tick = 1;
    slot_assign(0, A);
    slot_assign(1, B);
    ASSERT_EQ(slot_reset(1), 1);
    ASSERT_EQ(source_slots[1].fixed_tick, 1);
    source_slots[0].speed = 50;

    struct Frame {
        int32_t step;
        int32_t ticks0, ticks1;  // totals after the frame
    };
    // Slot 0 at speed 50 takes half of each step, rounded down per frame: 15 + 15 + 2 + 7 = 39.
    // Slot 1 keeps its remainder: 30 ms gives one tick and leaves 10, the next 30 makes 40 and two
    // ticks, and 5 waits for the 15 that completes 20.
    const Frame frames[] = {{30, 15, 1}, {30, 30, 3}, {5, 32, 3}, {15, 39, 4}};
    for (const Frame& f : frames) {
        engine_hooks.mixer.mixer_advance_sources(f.step);
        EXPECT_EQ(state_of(0).ticks, f.ticks0);
        EXPECT_EQ(state_of(1).ticks, f.ticks1);
    }
    // A new install starts without the remainder of the last run (10 ms were carried).
    mixer_install_hooks();
    engine_hooks.mixer.mixer_advance_sources(15);
    EXPECT_EQ(state_of(1).ticks, 4);
}

TEST_F(SlotFrameTest, CoreDefaultsLeaveTheFrameAlone) {
    start();
    slot_assign(0, A);
    mock_set_value(0, 3);
    // Must follow start(), which installs the mixer's hooks; the two calls below then reach the
    // core defaults.
    engine_hooks_reset();
    // A known fill makes a write of any other value to the output show.
    std::fill_n(frame_output, screen_width * screen_height, 0x55u);
    for (auto& done : mixer_frame.slot_done_flags) done.store(0);
    engine_hooks.mixer.mixer_advance_sources(40);
    engine_hooks.mixer.mixer_render_frame(40);
    EXPECT_TRUE(frame_is(frame_output, 0x55u));
    EXPECT_EQ(state_of(0).ticks, 0);
    EXPECT_EQ(state_of(0).renders, 0);
}
}  // namespace
