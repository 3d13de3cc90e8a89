// Fuzzes the MIDI input: the first bytes choose the clock and launch pad devices, the sync,
// the timeline key and the GUI; the rest are messages of four bytes (device, status, two
// data bytes, any values) into the receiver, the clock moving between them, then the core
// thread's step and a drain of every inbox, as a frame would take them.
#include <cstddef>
#include <cstdint>

#include "control/control.h"
#include "control/midi/midi_input.h"
#include "core/engine.h"
#include "core/timing.h"

namespace {
int32_t fake_ms = 0;
int32_t fake_clock() { return fake_ms; }

bool started = false;
void start() {
    if (started) return;
    started = true;
    control_install_hooks();
    midi_in_set_clock(fake_clock);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    if (size < 4) return 0;
    midi_in_reset_for_test();
    engine_options.interactive_mode = 1;
    midi_clock_device = data[0] % 5 - 1;
    launchpad_device = data[1] % 5 - 1;
    bpm_sync_external = data[2] & 1;
    windows_ready = (data[2] >> 1) & 1;
    engine_options.timeline_midi_start_play = (data[2] >> 2) & 1;
    engine_options.gui_present = (data[2] >> 3) & 1;
    time_now = 0;
    fake_ms = 0;
    bpm = 90;
    beat_tick = 0;
    for (size_t i = 4; i + 4 <= size; i += 4) {
        const int32_t device = data[i] % 6 - 1;
        const uint32_t message = data[i + 1] | static_cast<uint32_t>(data[i + 2]) << 8 |
                                 static_cast<uint32_t>(data[i + 3]) << 16 | static_cast<uint32_t>(data[3]) << 24;
        midi_in_callback(device, message);
        time_now = time_now.load() + (data[i] >> 4);
        fake_ms += data[i] >> 3;
    }
    midi_in_tick();
    MidiCcChange c;
    while (midi_cc_take(&c))
        if (c.controller > 127 || c.value > 127) __builtin_trap();
    LaunchpadNote n;
    while (launchpad_note_take(&n))
        if (n.note > 127 || n.velocity > 127 || n.channel > 15) __builtin_trap();
    LaunchpadMessage m;
    launchpad_message_take(&m);
    MidiEventList list;
    midi_event_list_copy(&list);
    if (list.count > MIDI_EVENT_LIST_SIZE) __builtin_trap();
    if (bpm.load() < 0 || bpm.load() > 999 || beat_tick.load() < 0 || beat_tick.load() > 23) __builtin_trap();
    return 0;
}
