// MIDI input across threads: a device thread (the loopback's sender) writes controller
// changes, notes and launch pad messages while the core thread drains them and moves the
// show clock. Run under TSan; the checks catch a torn or lost hand-over.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "control/midi/midi_input.h"
#include "core/engine.h"
#include "core/timing.h"
#include "platform/midi.h"

namespace {

uint32_t short_message(int status, int data1, int data2) {
    return static_cast<uint32_t>(status) | static_cast<uint32_t>(data1) << 8 | static_cast<uint32_t>(data2) << 16;
}

int32_t unread() {
    return (midi_cc_write.load() - midi_cc_read.load() + MIDI_CC_RING_SIZE) % MIDI_CC_RING_SIZE;
}

TEST(MidiInputThreads, TheCoreThreadGetsEveryControllersLastValueAndNotesInOrder) {
    constexpr int CONTROLLERS = 4;
    constexpr int CHANGES = 40000;
    midi_in_reset_for_test();
    engine_options.interactive_mode = 1;
    engine_options.gui_present = 0;
    time_now = 0;
    midi_loopback_use({"keys", "pad"}, {});
    ASSERT_TRUE(midi_system_start());
    ASSERT_TRUE(midi_input_open(0, midi_in_callback));
    ASSERT_TRUE(midi_input_open(1, midi_in_callback));
    launchpad_device = 1;

    std::array<int, CONTROLLERS> last_sent{};
    std::atomic<bool> done{false};
    std::thread device([&] {
        int note_seq = 0;
        for (int i = 0; i < CHANGES; ++i) {
            // Keep the ring below full: a dropped change would not be the fault looked for.
            while (unread() > MIDI_CC_RING_SIZE / 2) std::this_thread::yield();
            const int controller = i % CONTROLLERS;
            const int value = (i / CONTROLLERS + controller * 31) % 128;
            midi_loopback_send(0, short_message(0xB0, controller, value));
            last_sent[controller] = value;
            if (i % 16 == 0) {
                midi_loopback_send(0, short_message(0x90, note_seq / 128 % 128, note_seq % 128));
                ++note_seq;
            }
            if (i % 64 == 0) midi_loopback_send(1, short_message(0xB0, i / 64 % 128, 127 - i / 64 % 128));
        }
        done = true;
    });

    std::array<int, CONTROLLERS> last_seen{};
    last_seen.fill(-1);
    int previous_note = -1;
    int notes = 0;
    int32_t previous_time = -1;
    auto drain = [&] {
        MidiCcChange c;
        while (midi_cc_take(&c)) {
            ASSERT_LT(c.controller, CONTROLLERS);
            ASSERT_GE(c.time, previous_time);  // entries arrive complete and in order
            previous_time = c.time;
            last_seen[c.controller] = c.value;
        }
        LaunchpadNote n;
        while (launchpad_note_take(&n)) {
            const int seq = n.note * 128 + n.velocity;
            ASSERT_GT(seq, previous_note);
            previous_note = seq;
            ++notes;
        }
        LaunchpadMessage m;
        if (launchpad_message_take(&m)) {
            ASSERT_EQ(m.status, 0xB0);
            ASSERT_EQ(m.data1 + m.data2, 127);  // never half of one message and half of another
        }
    };
    while (!done.load()) {
        time_now = time_now.load() + 1;  // the core thread's clock moves on while the device writes
        drain();
        std::this_thread::yield();
    }
    device.join();
    drain();
    for (int c = 0; c < CONTROLLERS; ++c) EXPECT_EQ(last_seen[c], last_sent[c]) << "controller " << c;
    EXPECT_GT(notes, 0);

    midi_in_close_all();
    midi_in_reset_for_test();
    midi_loopback_off();
}

}  // namespace
