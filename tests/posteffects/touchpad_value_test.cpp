// A posteffect parameter that follows the MIDI touch pad: selectors 76 (x) and 77 (y) belong
// to the pad whether or not it drives this channel; the value is written only while it does.
#include <gtest/gtest.h>

#include "core/generator.h"
#include "posteffects/module.h"

namespace {

TEST(TouchpadValue, SelectorsRangesAndChannels) {
    struct Case {
        uint8_t on;
        int32_t channel;  // the pad's parameter channel
        uint8_t selector;
        int32_t lo, hi;
        int result;
        int32_t value;  // the parameter afterwards, 77 before
    };
    const Case cases[] = {
        {1, 2, 76, 0, 320, 1, 161},  // x 64: 64 * 320 / 127 = 161
        {1, 2, 76, 10, 0, 1, 5},     // a falling range: 10 - 640 / 127 = 5
        {1, 2, 77, 0, 127, 1, 100},  // y
        {0, 2, 76, 0, 320, 1, 77},   // inactive: still the pad's, left alone
        {1, 1, 76, 0, 320, 1, 77},   // another channel's parameters
        {1, 2, 75, 0, 320, 0, 77},  {1, 2, 78, 0, 320, 0, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.selector) << " " << c.lo << ".." << c.hi);
        midi_touchpad_state.on.store(c.on);
        midi_touchpad_state.channel.store(c.channel);
        midi_touchpad_state.x.store(64);
        midi_touchpad_state.y.store(100);
        int32_t value = 77;
        EXPECT_EQ(midi_touchpad_value(2, &value, c.selector, c.lo, c.hi), c.result);
        EXPECT_EQ(value, c.value);
    }
    midi_touchpad_state.on.store(0);
    midi_touchpad_state.channel.store(0);
}

}  // namespace
