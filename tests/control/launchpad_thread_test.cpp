// The launch pad's two threads: the UI thread relights the page while the core thread applies
// pad messages and adds records cells. Under TSan this shows that the tables are only shared
// under the launch pad's lock; the last relight shows the last page.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "control/launcher/launchpad.h"
#include "control/midi/midi_input.h"
#include "platform/midi.h"

TEST(LaunchpadThread, UiRelightsWhileTheCoreThreadPlays) {
    midi_loopback_use({"pad"}, {"pad out"});
    ASSERT_TRUE(midi_system_start());
    ASSERT_TRUE(midi_output_open(0));
    midi_out_handle = 0;
    launchpad_reset();
    std::atomic<bool> done{false};
    std::thread ui([&] {
        while (!done.load()) launchpad_page_leds_pass();
        launchpad_page_leds_pass();
    });
    for (int k = 0; k < 2000; ++k) {
        launchpad_handle_message(0xB0, 104 + k % 8, 127);               // page k % 8
        launchpad_handle_message(0x90, (k % 8) * 16 + 8, 127);          // its selector
        launchpad_handle_message(0x90, (k % 8) * 16 + (k / 8) % 8, 127);  // a pad
    }
    launchpad_handle_message(0xB0, 104 + 5, 127);
    done = true;
    ui.join();
    // The last top-button message lights page 5.
    const std::vector<uint32_t> sent = midi_loopback_sent(0);
    uint32_t last_top = 0;
    for (uint32_t m : sent)
        if ((m & 0xFF) == 0xB0 && ((m >> 16) & 0xFF) != 0x0C) last_top = m;
    EXPECT_EQ((last_top >> 8) & 0xFF, 104u + 5);
    midi_out_handle = -1;
    midi_system_stop();
    midi_loopback_off();
    launchpad_reset();
}
