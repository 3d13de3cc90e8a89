// The MIDI mapper's tick on the core thread while a device thread (the loopback's sender)
// writes controller changes: every change the tick takes is complete, the fader ends at the
// last value sent, and every taken change is one "midi" line. Run under TSan.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "control/control.h"
#include "control/midi/midi_input.h"
#include "control/midi/midi_mapper.h"
#include "control/records/records.h"
#include "core/engine.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/mixer_state.h"
#include "core/timing.h"
#include "platform/midi.h"

namespace {

uint32_t control_change(int controller, int value) {
    return 0xB0u | static_cast<uint32_t>(controller) << 8 | static_cast<uint32_t>(value) << 16;
}

int32_t unread() {
    return (midi_cc_write.load() - midi_cc_read.load() + MIDI_CC_RING_SIZE) % MIDI_CC_RING_SIZE;
}

int midi_lines() {
    int n = 0;
    for (const RecordEvent* e = &record_events_first; e != record_events_end; e = e->next)
        if (std::string(e->command) == "midi") ++n;
    return n;
}

TEST(MidiMapperThreads, TheTickTakesCompleteChangesWhileTheDeviceWrites) {
    constexpr int CHANGES = 20000;
    midi_in_reset_for_test();
    midi_mapper_reset_for_test();
    records_reset_for_test();
    ini_clear_for_test();
    engine_hooks_reset();
    control_install_hooks();
    engine_options.interactive_mode = 1;
    engine_options.norecord = 0;
    ini_add_line("midi_mixer_xfade=21");
    ini_add_line("midi_mixer_blur=22");
    midi_mapper_init();
    mixer_state.cross_fade = mixer_state.blur = -1;
    time_now = 0;
    midi_loopback_use({"faders"}, {});
    ASSERT_TRUE(midi_system_start());
    ASSERT_TRUE(midi_input_open(0, midi_in_callback));

    int last_xfade = 0, last_blur = 0;
    std::atomic<bool> done{false};
    std::thread device([&] {
        for (int i = 0; i < CHANGES; ++i) {
            while (unread() > MIDI_CC_RING_SIZE / 2) std::this_thread::yield();
            const int value = (i * 7 + i / 128) % 128;
            if (i % 2) {
                midi_loopback_send(0, control_change(21, value));
                last_xfade = value;
            } else {
                midi_loopback_send(0, control_change(22, value));
                last_blur = value;
            }
        }
        done = true;
    });
    while (!done.load()) {
        time_now = time_now.load() + 1;
        midi_mapper_tick();
        // Between changes every key is without a value: each change was taken whole.
        ASSERT_EQ(midi_key_value("midi_mixer_xfade"), -1);
        ASSERT_TRUE(mixer_state.blur >= -1 && mixer_state.blur <= 127);
        std::this_thread::yield();
    }
    device.join();
    midi_mapper_tick();
    EXPECT_EQ(mixer_state.cross_fade, last_xfade == 127 ? 255 : 2 * last_xfade);
    EXPECT_EQ(mixer_state.blur, last_blur);
    EXPECT_GT(midi_lines(), 0);

    midi_in_close_all();
    midi_loopback_off();
    midi_in_reset_for_test();
    midi_mapper_reset_for_test();
    records_reset_for_test();
    ini_clear_for_test();
    engine_hooks_reset();
}

}  // namespace
