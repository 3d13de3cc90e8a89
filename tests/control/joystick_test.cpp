// Joystick faders through SDL's virtual joystick: the axes step faders 1 and 2 with their dead
// zone, and button changes fire the joystick triggers, down before up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/joystick.h"
#include "control/triggers.h"
#include "core/mixer_state.h"
#include "platform/joystick.h"

namespace {
class Joystick : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(joystick_virtual_attach(2, 12)) << "SDL has no virtual joystick";
        ASSERT_TRUE(joystick_open());
        joystick_buttons = joystick_buttons_prev = 0;
        for (uint8_t& s : joystick_button_states) s = 0;
        centre();
    }
    void TearDown() override {
        joystick_close();
        joystick_virtual_detach();
        trigger_list.clear();
    }
    static void centre() {
        joystick_virtual_axis(0, 32767);
        joystick_virtual_axis(1, 32767);
    }
    static void buttons(uint32_t mask) {
        for (int b = 0; b < 12; ++b) joystick_virtual_button(b, ((mask >> b) & 1u) != 0);
    }
};
}  // namespace

TEST_F(Joystick, AxesStepTheFadersOutsideTheDeadZone) {
    struct Case {
        int axis;  // 0 x, 1 y
        uint32_t position;
        int32_t before, after;
    };
    const std::vector<Case> cases = {
        {1, 65535, 100, 84}, {1, 0, 250, 255}, {1, 32767, 17, 17},
        {0, 34814, 50, 50},  {0, 34815, 50, 51}, {0, 30719, 50, 49}, {0, 30720, 50, 50}, {0, 0, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.axis) + " at " + std::to_string(c.position));
        centre();
        joystick_virtual_axis(c.axis, c.position);
        int32_t& fader = c.axis == 1 ? mixer_state.cross_fade : mixer_state.cross_fade2;
        int32_t& other = c.axis == 1 ? mixer_state.cross_fade2 : mixer_state.cross_fade;
        fader = c.before;
        other = 77;
        joystick_poll();
        EXPECT_EQ(fader, c.after);
        EXPECT_EQ(other, 77);
    }
}

TEST_F(Joystick, ButtonChangesFireTheTriggersDownBeforeUp) {
    // Each trigger with a command runs it; the record shows which fired, in order.
    triggers_insert(0, "joy_button_down", "1");
    triggers_insert(0, "joy_button_up", "1");
    const size_t made = trigger_list.size();
    ASSERT_EQ(made, 2u);

    buttons(0b1);
    joystick_poll();
    EXPECT_EQ(joystick_button_states[0], 1);
    EXPECT_EQ(trigger_list[0].done, 1) << "the down trigger fired";
    EXPECT_EQ(trigger_list[1].done, 0);
    joystick_poll();  // same mask: nothing changes
    EXPECT_EQ(joystick_button_states[0], 1);
    buttons(0b0);
    joystick_poll();
    EXPECT_EQ(joystick_button_states[0], 2);
    EXPECT_EQ(trigger_list[1].done, 1) << "the up trigger fired";

    // Buttons 1 and 2 down and 3 up in one poll.
    buttons(0b100);
    joystick_poll();
    buttons(0b011);
    joystick_poll();
    EXPECT_EQ((std::vector<int>{joystick_button_states[0], joystick_button_states[1], joystick_button_states[2]}),
              (std::vector<int>{1, 1, 2}));
    // Bit 9 alone: states rewritten to 0, the mask moves on.
    buttons(0b011 | (1u << 9));
    joystick_poll();
    EXPECT_EQ(joystick_button_states[0] + joystick_button_states[1] + joystick_button_states[2], 0);
    EXPECT_EQ(joystick_buttons_prev, 0b011u | (1u << 9));
}

TEST(JoystickClosed, APollWithoutAJoystickChangesNothing) {
    joystick_close();
    mixer_state.cross_fade = 40;
    joystick_buttons_prev = 5;
    joystick_poll();
    EXPECT_EQ(mixer_state.cross_fade, 40);
    EXPECT_EQ(joystick_buttons_prev, 5u);
}
