// The setup's MIDI monitor while a device thread delivers controller changes: the pages read
// the event list through the MIDI layer's copy under its lock, and keep their translations
// apart, so the drawing, the translation step and the learn run beside the receiver.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "control/midi/midi_input.h"
#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/timing.h"
#include "gui/setup/options.h"
#include "gui/setup/pages.h"
#include "gui/setup/setup.h"
#include "platform/midi.h"
#include "tests/gui/gui_fixture.h"

namespace {
class SetupMonitorThread : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        start(SETUP_GUI_W, SETUP_GUI_H);
        setup_reset_for_test();
        setup_options_reset();
        midi_in_reset_for_test();
        engine_options.interactive_mode = 1;
        gui_redraw_count = 2;
    }
    void TearDown() override {
        setup_midi_stop();
        midi_loopback_off();
        midi_in_reset_for_test();
        setup_reset_for_test();
        setup_options_reset();
        engine_options.interactive_mode = 0;
        GuiTest::TearDown();
    }
};
}  // namespace

TEST_F(SetupMonitorThread, TheMonitorTranslatesAndLearnsWhileADeviceThreadSends) {
    midi_loopback_use({"thread in"}, {});
    setup_midi_reopen();
    ASSERT_EQ(setup_midi_available(), 1);
    SetupOption* assigned = setup_option_find_in(setup_options_midi_mixer.data(), "midi_mixer_blur");
    assigned->on = 1;
    assigned->value = 7;
    SetupOption* learner = setup_option_find_in(setup_options_midi_mixer.data(), "midi_mixer_xfade");
    time_now = 100;
    setup_learn_state = 1;
    setup_learn_option = learner;
    learner->learn = 1;
    setup_learn_start = 50;

    std::atomic<bool> done{false};
    std::thread device([&] {
        for (int i = 0; i < 3000; ++i) midi_loopback_send(0, 0xB0u | 7u << 8 | uint32_t(i & 0x7f) << 16);
        done = true;
    });
    int passes = 0;
    while (!done.load() || passes < 3) {
        time_now = time_now.load() + 1;
        setup_midi_translate(0);
        setup_midi_monitor(728, 72);
        ++passes;
    }
    device.join();
    setup_midi_translate(0);
    setup_midi_monitor(728, 72);
    EXPECT_EQ(setup_learn_state, 2);
    EXPECT_EQ(learner->value, 7);
    EXPECT_EQ(setup_midi_translation(0), "mixer_blur");
    EXPECT_EQ(assigned->flash, 1);
}
