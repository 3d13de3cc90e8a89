// MIDI input on the loopback devices with an injected clock: the controller ring and its
// thinning, the monitor and event list, the MIDI clock and the timeline, the launch pad
// inboxes, "interactive", the device lookups and the devices that the configuration names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "control/launcher/launchpad.h"
#include "control/midi/midi_input.h"
#include "control/timeline.h"
#include "core/engine.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/timing.h"
#include "platform/midi.h"
#include "tests/control/commands_fixture.h"

namespace {

int32_t fake_ms = 0;
int32_t fake_clock() { return fake_ms; }

uint32_t short_message(int status, int data1, int data2) {
    return static_cast<uint32_t>(status) | static_cast<uint32_t>(data1) << 8 | static_cast<uint32_t>(data2) << 16;
}

struct Change {
    int32_t time;
    int controller;
    int value;
    bool operator==(const Change&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Change& c) {
    return os << "{" << c.time << ", cc " << c.controller << " = " << c.value << "}";
}

class MidiInput : public Commands {
protected:
    void SetUp() override {
        Commands::SetUp();
        ini_clear_for_test();
        midi_in_reset_for_test();
        midi_in_set_clock(fake_clock);
        fake_ms = 0;
        engine_options.interactive_mode = 1;
        time_now = 0;
    }
    void TearDown() override {
        midi_in_reset_for_test();
        midi_loopback_off();
        midi_in_set_clock(nullptr);
        windows_ready = 0;
        bpm_sync_external = 0;
        ini_clear_for_test();
        Commands::TearDown();
    }
    static void cc(int32_t time, int controller, int value, int32_t device = 0) {
        time_now = time;
        midi_in_callback(device, short_message(0xB0, controller, value));
    }
    static std::vector<Change> drain() {
        std::vector<Change> out;
        MidiCcChange c;
        while (midi_cc_take(&c)) out.push_back({c.time, c.controller, c.value});
        return out;
    }
    static int32_t total() {
        MidiEventList list;
        midi_event_list_copy(&list);
        return list.total;
    }
};

TEST_F(MidiInput, TheRingKeepsOneEntryPerControllerAnd10MsStep) {
    struct Case {
        const char* what;
        std::vector<Change> sent;
        std::vector<Change> ring;
        int32_t monitored;  // changes the monitor counted
    };
    const std::vector<Case> cases = {
        {"a quick move within one step leaves its last value",
         {{100, 7, 1}, {103, 7, 2}, {109, 7, 3}},
         {{100, 7, 3}},
         3},
        {"one entry per 10 ms step of a steady move",
         {{100, 7, 1}, {101, 7, 2}, {110, 7, 3}, {119, 7, 4}, {120, 7, 5}, {135, 7, 6}},
         {{100, 7, 2}, {110, 7, 4}, {120, 7, 5}, {135, 7, 6}},
         6},
        {"a repeated value in a later step adds nothing, not even to the monitor",
         {{100, 7, 9}, {250, 7, 9}, {260, 7, 10}},
         {{100, 7, 9}, {260, 7, 10}},
         2},
        {"another controller in the same step is an entry of its own",
         {{100, 7, 1}, {101, 8, 1}, {102, 7, 2}},
         {{100, 7, 1}, {101, 8, 1}, {102, 7, 2}},
         3},
        {"the same value in the same step still counts as a change",
         {{100, 7, 5}, {101, 7, 5}},
         {{100, 7, 5}},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        midi_in_reset_for_test();
        for (const Change& s : c.sent) cc(s.time, s.controller, s.value);
        EXPECT_EQ(drain(), c.ring);
        EXPECT_EQ(total(), c.monitored);
    }
}

TEST_F(MidiInput, AChangeAfterTheReaderTookTheNewestEntryIsNotLost) {
    cc(100, 7, 1);
    EXPECT_EQ(drain(), (std::vector<Change>{{100, 7, 1}}));
    cc(102, 7, 2);  // same step, but the entry it would overwrite is already read
    EXPECT_EQ(drain(), (std::vector<Change>{{102, 7, 2}}));
    cc(300, 7, 2);  // the ring is empty, so no repeat test: a new entry
    EXPECT_EQ(drain(), (std::vector<Change>{{300, 7, 2}}));
}

TEST_F(MidiInput, AFullRingDropsTheNewestChangesLoggedOnceAndKeepsTheRest) {
    for (int i = 0; i < MIDI_CC_RING_SIZE + 9; ++i) cc(i * 10, i % 128, i % 100);
    int full_lines = 0;
    for (const std::string& line : log_recent_text(40))
        if (line.find("controller ring full") != std::string::npos) ++full_lines;
    EXPECT_EQ(full_lines, 1);
    const std::vector<Change> got = drain();
    ASSERT_EQ(got.size(), static_cast<size_t>(MIDI_CC_RING_SIZE - 1));
    for (size_t i = 0; i < got.size(); ++i) {
        const int n = static_cast<int>(i);
        ASSERT_EQ(got[i], (Change{n * 10, n % 128, n % 100})) << i;
    }
    cc(20000, 1, 1);  // room again
    EXPECT_EQ(drain().size(), 1u);
}

TEST_F(MidiInput, ClearingEmptiesTheRing) {
    cc(100, 1, 1);
    cc(200, 2, 2);
    midi_in_clear();
    EXPECT_TRUE(drain().empty());
}

TEST_F(MidiInput, MonitorNamesAndEventList) {
    engine_hooks.midi.midi_key_name_for_controller = [](int32_t c) -> const char* {
        if (c == 21) return "mixer_xfade";
        if (c == 22) return "a_name_of_forty_characters_is_cut_at_32_";
        return nullptr;
    };
    struct Case {
        int controller, value;
        const char* line;   // the monitor's newest name
        const char* event;  // the event list's name (7 characters)
    };
    const Case cases[] = {
        {7, 7, "cc 7 (7)", "cc 7 (7"},
        {74, 127, "cc 74 (4a)", "cc 74 ("},
        {21, 0, "mixer_xfade", "mixer_x"},
        {22, 64, "a_name_of_forty_characters_is_cu", "a_name_"},
    };
    int32_t t = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        fake_ms = t + 5;
        cc(t += 100, c.controller, c.value, 3);
        MidiMonitor m;
        midi_monitor_copy(&m);
        EXPECT_STREQ(m.names[MIDI_MONITOR_LINES - 1], c.line);
        EXPECT_EQ(std::to_string(c.value), m.values[MIDI_MONITOR_LINES - 1]);
        EXPECT_EQ(m.time, t - 95);
        MidiEventList list;
        midi_event_list_copy(&list);
        const MidiEventRecord& r = list.events[list.count - 1];
        EXPECT_STREQ(r.name, c.event);
        EXPECT_EQ(r.controller, c.controller);
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(r.device, 3);
        EXPECT_EQ(r.time, t);
        EXPECT_STREQ(r.text, "");
    }
    MidiMonitor m;
    midi_monitor_copy(&m);
    EXPECT_STREQ(m.names[2], "cc 7 (7)");  // oldest first, two lines still empty
    EXPECT_STREQ(m.names[1], "");
}

TEST_F(MidiInput, TheEventListKeepsTheNewest75OldestFirst) {
    for (int i = 0; i < 80; ++i) cc(i * 10, i, i);
    MidiEventList list;
    midi_event_list_copy(&list);
    EXPECT_EQ(list.count, 75);
    EXPECT_EQ(list.total, 80);
    for (int i = 0; i < 75; ++i) ASSERT_EQ(list.events[i].controller, i + 5) << i;
    MidiMonitor m;
    midi_monitor_copy(&m);
    for (int i = 0; i < MIDI_MONITOR_LINES; ++i) EXPECT_EQ(m.values[i], std::to_string(74 + i));
}

TEST_F(MidiInput, TheClockDeviceSetsTheTempo) {
    struct Case {
        const char* what;
        int32_t beat_ms;     // from the start to the 24th clock
        int32_t bpm_after;
    };
    const Case cases[] = {
        {"24 clocks in 500 ms", 500, 120},
        {"24 clocks in a second", 1000, 60},
        {"a beat over a minute", 61000, 0},
        {"a beat of 0 ms keeps the tempo", 0, 90},
    };
    bpm_sync_external = 1;
    midi_clock_device = 2;
    windows_ready = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bpm = 90;
        fake_ms = 1000;
        midi_in_callback(2, 0xFA);
        EXPECT_EQ(midi_clock_start.load(), 1000);
        EXPECT_EQ(beat_tick.load(), 0);
        for (int i = 1; i < 24; ++i) midi_in_callback(2, 0xF8);
        EXPECT_EQ(beat_tick.load(), 23);
        EXPECT_EQ(bpm.load(), 90);
        fake_ms = 1000 + c.beat_ms;
        midi_in_callback(2, 0xF8);
        EXPECT_EQ(bpm.load(), c.bpm_after);
        EXPECT_EQ(beat_tick.load(), 0);  // the beat restarts, also after 0 ms
        EXPECT_EQ(midi_clock_start.load(), fake_ms);
        EXPECT_EQ(beat_count.load(), 24);
        midi_in_callback(2, 0xF8);
        EXPECT_EQ(beat_tick.load(), 1);
    }
    // Other messages of the clock device change nothing, not even the ring.
    midi_in_callback(2, short_message(0xB0, 1, 1));
    EXPECT_TRUE(drain().empty());
}

TEST_F(MidiInput, TheClockIsTakenOnlyFromTheClockDeviceWithSyncAndReadyWindows) {
    struct Case {
        uint8_t sync, ready;
        int32_t device;
    };
    const Case cases[] = {{0, 1, 2}, {1, 0, 2}, {1, 1, 1}};
    midi_clock_device = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.sync) << int(c.ready) << c.device);
        bpm_sync_external = c.sync;
        windows_ready = c.ready;
        beat_tick = 5;
        midi_in_callback(c.device, 0xFA);
        for (int i = 0; i < 24; ++i) midi_in_callback(c.device, 0xF8);
        EXPECT_EQ(beat_tick.load(), 5);
        midi_in_callback(c.device, short_message(0xB0, 3, 3));  // a controller still counts
        EXPECT_EQ(drain().size(), 1u);
    }
}

TEST_F(MidiInput, StartAndStopDriveTheTimelineOnTheCoreThread) {
    TimelineEntry e{};
    e.time = 5000;
    e.active = 1;
    e.file = "a.crs";
    ASSERT_TRUE(timeline_entry_add(e));
    bpm_sync_external = 1;
    midi_clock_device = 0;
    windows_ready = 1;
    engine_options.timeline_midi_start_play = 1;
    ini_add_line("state_dir=state\\");

    time_seek(7000);
    midi_in_callback(0, 0xFA);
    EXPECT_EQ(timeline_state.running, 0);  // nothing on the device's thread
    midi_in_tick();
    EXPECT_EQ(timeline_state.running, 1);
    EXPECT_EQ(time_now.load(), 0);
    const std::vector<Ev> cue = {{5000, "insert", "state\\a.crs", 0}};
    EXPECT_EQ(record_snapshot(), cue);

    midi_in_callback(0, 0xFA);  // again while running: the cue once, from the start
    midi_in_tick();
    EXPECT_EQ(record_snapshot(), cue);

    time_seek(3000);
    midi_in_callback(0, 0xFC);
    midi_in_tick();
    EXPECT_EQ(timeline_state.running, 0);
    EXPECT_TRUE(record_snapshot().empty());
    EXPECT_EQ(time_now.load(), 0);

    engine_options.timeline_midi_start_play = 0;  // without the key: the clock only
    midi_in_callback(0, 0xFA);
    midi_in_tick();
    EXPECT_EQ(timeline_state.running, 0);
}

TEST_F(MidiInput, NotesReachTheLaunchPadQueue) {
    struct Case {
        uint32_t message;
        LaunchpadNote note;
    };
    const Case cases[] = {
        {short_message(0x92, 60, 100), {2, 60, 100}},
        {short_message(0x83, 60, 64), {3, 60, 0}},  // note off: velocity 0
        {short_message(0x90, 61, 0), {0, 61, 0}},   // note on at velocity 0
        {short_message(0x9F, 127, 127), {15, 127, 127}},
    };
    for (const Case& c : cases) midi_in_callback(0, c.message);
    for (const Case& c : cases) {
        LaunchpadNote n;
        ASSERT_TRUE(launchpad_note_take(&n));
        EXPECT_EQ(n.channel, c.note.channel);
        EXPECT_EQ(n.note, c.note.note);
        EXPECT_EQ(n.velocity, c.note.velocity);
    }
    LaunchpadNote n;
    EXPECT_FALSE(launchpad_note_take(&n));
    // Other channel messages and system messages go nowhere.
    for (uint32_t m : {short_message(0xA0, 1, 1), short_message(0xC0, 1, 0), short_message(0xE0, 0, 64), 0xF8u, 0xFEu})
        midi_in_callback(0, m);
    EXPECT_FALSE(launchpad_note_take(&n));
    EXPECT_TRUE(drain().empty());
}

TEST_F(MidiInput, TheLaunchPadDevicesMessagesAllWaitInTheirOrder) {
    launchpad_device = 4;
    // A chord, then a press and its release: every one is kept, in order.
    const uint32_t sent[] = {short_message(0x90, 11, 127), short_message(0x90, 12, 127), short_message(0xB0, 104, 127),
                             short_message(0x90, 13, 127), short_message(0x90, 13, 0)};
    for (uint32_t m : sent) midi_in_callback(4, m);
    midi_in_callback(4, 0xF8);  // a system message is not posted
    LaunchpadMessage m;
    for (uint32_t want : sent) {
        ASSERT_TRUE(launchpad_message_take(&m));
        EXPECT_EQ(short_message(static_cast<uint8_t>(m.status), static_cast<uint8_t>(m.data1),
                                static_cast<uint8_t>(m.data2)),
                  want);
    }
    EXPECT_FALSE(launchpad_message_take(&m));
    LaunchpadNote n;
    EXPECT_FALSE(launchpad_note_take(&n));
    EXPECT_TRUE(drain().empty());
}

// 40 messages to a queue of 32: the first 32 stay, and the next take logs the 8 dropped once.
TEST_F(MidiInput, AFullLaunchPadQueueKeepsTheFirstAndLogsWhatItDropped) {
    struct Case {
        const char* queue;
        int32_t device;  // the launch pad's device, or another
        const char* line;
    };
    const Case cases[] = {
        {"notes of a device", 0, "> midi < note queue full (32 waiting): 8 dropped"},
        {"the launch pad's messages", 4, "> midi < launch pad queue full (32 waiting): 8 dropped"},
    };
    launchpad_device = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queue);
        for (int i = 0; i < 40; ++i) midi_in_callback(c.device, short_message(0x90, static_cast<uint8_t>(i), 127));
        std::vector<int32_t> taken;
        LaunchpadNote n;
        LaunchpadMessage m;
        if (c.device == 4) {
            while (launchpad_message_take(&m)) taken.push_back(m.data1);
        } else {
            while (launchpad_note_take(&n)) taken.push_back(n.note);
        }
        ASSERT_EQ(taken.size(), static_cast<size_t>(LAUNCHPAD_QUEUE_SIZE));
        for (int i = 0; i < LAUNCHPAD_QUEUE_SIZE; ++i) EXPECT_EQ(taken[static_cast<size_t>(i)], i);
        int lines = 0;
        for (const std::string& line : log_recent_text(40)) lines += line == c.line;
        EXPECT_EQ(lines, 1);
        // Room again: the next note is kept and logs nothing more.
        midi_in_callback(c.device, short_message(0x90, 99, 127));
        EXPECT_TRUE(c.device == 4 ? launchpad_message_take(&m) : launchpad_note_take(&n));
        lines = 0;
        for (const std::string& line : log_recent_text(40)) lines += line == c.line;
        EXPECT_EQ(lines, 1);
    }
}

TEST_F(MidiInput, WithoutInteractiveTheFirstMessageSwitchesInputOff) {
    engine_options.interactive_mode = 0;
    cc(100, 7, 1);
    engine_options.interactive_mode = 1;  // too late: off for the rest of the run
    cc(200, 7, 2);
    midi_in_callback(0, short_message(0x90, 1, 1));
    EXPECT_EQ(midi_in_active.load(), 0);
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(total(), 0);
    LaunchpadNote n;
    EXPECT_FALSE(launchpad_note_take(&n));
}

TEST_F(MidiInput, ControllerChangesReachThePresentGuiOnTheCoreThread) {
    static std::vector<Change> seen;
    seen.clear();
    engine_hooks.gui.gui_midi_control = [](int32_t c, int32_t v) { seen.push_back({0, c, v}); };
    cc(100, 5, 6);
    engine_options.gui_present = 1;
    cc(200, 7, 8);
    cc(300, 9, 10);
    EXPECT_TRUE(seen.empty());
    midi_in_tick();
    EXPECT_EQ(seen, (std::vector<Change>{{0, 7, 8}, {0, 9, 10}}));
}

void set_rows(MidiDeviceRow* rows, int32_t* count, const std::vector<const char*>& names) {
    *count = static_cast<int32_t>(names.size());
    for (size_t i = 0; i < names.size(); ++i) std::strcpy(rows[i].name, names[i]);
}

TEST_F(MidiInput, LookupsFindTheLowestRowHoldingTheLowerCasedText) {
    struct Case {
        const char* text;
        int32_t found;
        const char* after;  // the text after the lookup
    };
    set_rows(midi_in_devices, &midi_in_count, {"usb midi keys", "Launch Pad", "nanokontrol keys", "launch box"});
    const Case cases[] = {
        {"keys", 0, "keys"},             // held by two: the lower index
        {"", 0, ""},                     // every name holds the empty text
        {"LAUNCH", 3, "launch"},         // searched in small letters: "Launch Pad" is passed over
        {"aunch Pad", -1, "aunch pad"},  // the capital of the name is not matched by a small one
        {"aunch", 1, "aunch"},
        {"KONTROL", 2, "kontrol"},
        {"\xC4X", -1, "\xC4x"},  // bytes from 128 up stay as they are
        {"drums", -1, "drums"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        EXPECT_EQ(midi_in_find_device(text.data()), c.found);
        EXPECT_EQ(text, c.after);
    }
    std::string text = "keys";
    EXPECT_EQ(midi_out_find_device(text.data()), -1);  // no output listed
    set_rows(midi_out_devices, &midi_out_count, {"launch box out"});
    midi_in_close_all();
    for (const char* t : {"keys", "", "launch"}) {
        text = t;
        EXPECT_EQ(midi_in_find_device(text.data()), -1) << t;  // the close set the count to 0
    }
    text = "BOX";
    EXPECT_EQ(midi_out_find_device(text.data()), 0);
}

TEST_F(MidiInput, TheConfigurationOpensTheDevicesItNames) {
    midi_loopback_use({"USB Keys", "Launch Pad MK2", "Clock Box"}, {"Launch Pad MK2 out", "Synth"});
    for (const char* line : {"midi_control_device=keys", "midi_launch_device=launch pad", "midi_sync_device=CLOCK",
                             "midi_launch_device_out=LAUNCH"})
        ini_add_line(line);
    midi_devices_open();
    EXPECT_STREQ(midi_backend_name(), "loopback");
    EXPECT_EQ(midi_in_count, 3);
    EXPECT_STREQ(midi_in_devices[1].name, "launch pad mk2");  // listed in small letters
    EXPECT_EQ(launchpad_device.load(), 1);
    EXPECT_EQ(midi_clock_device.load(), 2);
    EXPECT_EQ(midi_out_handle, 0);
    EXPECT_EQ(midi_in_open.load(), 1);
    // The launch pad's start-up lights: 64 dark pads, the page and the selector buttons.
    const std::vector<uint32_t> start_lights = midi_loopback_sent(0);
    EXPECT_EQ(start_lights.size(), 80u);

    // The device index arrives as the instance value.
    time_now = 40;
    ASSERT_TRUE(midi_loopback_send(0, short_message(0xB0, 21, 127)));
    MidiCcChange c;
    ASSERT_TRUE(midi_cc_take(&c));
    EXPECT_EQ(c.device, 0);
    EXPECT_EQ(c.controller, 21);
    EXPECT_EQ(c.value, 127);
    ASSERT_TRUE(midi_loopback_send(1, short_message(0x90, 3, 4)));
    LaunchpadMessage m;
    EXPECT_TRUE(launchpad_message_take(&m));

    midi_out_short(midi_out_handle, short_message(0x90, 11, 60));
    midi_out_short(midi_out_handle, 0xF0);  // no short message: not sent
    std::vector<uint32_t> want = start_lights;
    want.push_back(short_message(0x90, 11, 60));
    EXPECT_EQ(midi_loopback_sent(0), want);

    midi_in_close_all();
    EXPECT_EQ(midi_in_open.load(), 0);
    EXPECT_FALSE(midi_loopback_send(0, short_message(0xB0, 21, 1)));  // closed
    midi_devices_close();
    EXPECT_STREQ(midi_backend_name(), "none");
}

TEST_F(MidiInput, NothingOpensWithoutInteractiveOrANamedDevice) {
    struct Case {
        const char* what;
        uint8_t interactive;
        std::vector<const char*> lines;
    };
    const std::vector<Case> cases = {
        {"the show: not interactive", 0, {"midi_control_device=keys"}},
        {"interactive, no device named", 1, {"bpm_sync=ext"}},
        {"a device key without a value", 1, {"midi_control_device"}},
    };
    midi_loopback_use({"keys"}, {"keys out"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ini_clear_for_test();
        for (const char* line : c.lines) ini_add_line(line);
        engine_options.interactive_mode = c.interactive;
        midi_devices_open();
        EXPECT_STREQ(midi_backend_name(), "none");
        EXPECT_EQ(midi_in_count, 0);
        EXPECT_EQ(midi_in_open.load(), 0);
    }
}

// A reopen asks the running system for its devices again: a controller plugged in after
// start-up is found and opened, and the launch pad's output is opened again from the new
// listing (one that went away and came back is reached only so), its page lit again.
TEST_F(MidiInput, AReopenFindsADevicePluggedInLate) {
    midi_loopback_use({"USB Keys"}, {"Pad out"});
    for (const char* line : {"midi_control_device=late knob", "midi_launch_device_out=pad"}) ini_add_line(line);
    midi_devices_open();
    EXPECT_EQ(midi_in_open.load(), 0);
    EXPECT_EQ(midi_out_handle, 0);
    midi_loopback_use({"USB Keys", "Late Knob"}, {"Other", "Pad out"});
    midi_in_reopen();
    EXPECT_EQ(midi_in_count, 2);
    EXPECT_STREQ(midi_in_devices[1].name, "late knob");
    EXPECT_EQ(midi_in_open.load(), 1);
    EXPECT_TRUE(midi_loopback_send(1, short_message(0xB0, 21, 5)));
    EXPECT_FALSE(midi_loopback_send(0, short_message(0xB0, 21, 6)));  // not named: not open
    EXPECT_EQ(midi_output_names(), (std::vector<std::string>{"Other", "Pad out"}));
    ASSERT_EQ(midi_out_handle, 1);
    midi_out_short(midi_out_handle, short_message(0x90, 1, 2));
    EXPECT_EQ(midi_loopback_sent(1), std::vector<uint32_t>{short_message(0x90, 1, 2)});
    EXPECT_EQ(launchpad_leds_dirty.load(), 0);  // no launch pad input named
}

// The launch pad back from away: the reopen opens its output anew and lights its whole page
// through it, presses and lights alike.
TEST_F(MidiInput, AReopenLightsTheLaunchPadThroughItsNewOutput) {
    midi_loopback_use({"Pad"}, {"Pad out"});
    for (const char* line : {"midi_launch_device=pad", "midi_launch_device_out=pad"}) ini_add_line(line);
    midi_devices_open();
    ASSERT_EQ(midi_out_handle, 0);
    launchpad_page_leds_pass();
    const size_t lit = midi_loopback_sent(0).size();
    EXPECT_GT(lit, 0u);
    midi_loopback_use({"Pad"}, {"Other", "Pad out"});
    midi_in_reopen();
    ASSERT_EQ(midi_out_handle, 1);
    EXPECT_EQ(launchpad_device.load(), 0);
    launchpad_page_leds_pass();
    EXPECT_EQ(midi_loopback_sent(1).size(), lit);
    launchpad_reset();
}

// A pad started with the program keeps what the set gave its cells since (a state saved into
// a records cell, a cell switched on) through every reopen: with its output moved, and gone
// for one reopen and back at the next. Begun anew, it would have only the launcher list's.
TEST_F(MidiInput, AReopenKeepsTheCellsOfALaunchPadStartedWithTheProgram) {
    midi_loopback_use({"Pad"}, {"Pad out"});
    for (const char* line : {"midi_launch_device=pad", "midi_launch_device_out=pad"}) ini_add_line(line);
    midi_devices_open();
    ASSERT_EQ(launchpad_device.load(), 0);
    std::ofstream("dat/saved.crs") << "blur,1\n";
    launcher_records_add("dat\\saved.crs");
    ASSERT_EQ(launchpad_cells[4][0][0].text, "blur,1\n");
    launchpad_cell_enabled[4][0][0] = 1;
    log_reset_for_test();
    const std::vector<std::vector<std::string>> outputs = {{"Other", "Pad out"}, {"Pad out"}};
    const std::vector<std::vector<std::string>> inputs = {{"Pad"}, {}, {"Pad"}};
    for (size_t k = 0; k < inputs.size(); ++k) {
        SCOPED_TRACE("reopen " + std::to_string(k + 1));
        midi_loopback_use(inputs[k], outputs[k % outputs.size()]);
        midi_in_reopen();
        EXPECT_EQ(launchpad_device.load(), inputs[k].empty() ? -1 : 0);
        EXPECT_EQ(launchpad_cells[4][0][0].text, "blur,1\n");
        EXPECT_EQ(launchpad_cell_names[4][0][0], "dat\\saved.crs");
        EXPECT_EQ(launchpad_cell_enabled[4][0][0], 1);
        EXPECT_EQ(launchpad_records_count, 1);
        const std::vector<std::string> lines = log_recent_text(64);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "> midi < launch pad init"), 0);
    }
    launchpad_reset();
}

TEST_F(MidiInput, AReopenStartsALaunchPadPluggedInAfterTheProgram) {
    // Started without its pad: a press would find no cells, and nothing lights the pad.
    midi_loopback_use({"keys"}, {});
    for (const char* line : {"midi_launch_device=pad", "midi_launch_device_out=pad"}) ini_add_line(line);
    midi_devices_open();
    ASSERT_EQ(launchpad_device.load(), -1);
    const auto inits = [] {
        const std::vector<std::string> lines = log_recent_text(64);
        return std::count(lines.begin(), lines.end(), "> midi < launch pad init");
    };
    log_reset_for_test();
    midi_loopback_use({"keys", "Pad"}, {"Pad out"});
    midi_in_reopen();
    ASSERT_EQ(launchpad_device.load(), 1);
    ASSERT_EQ(midi_out_handle, 0);
    EXPECT_EQ(inits(), 1);
    EXPECT_GE(midi_loopback_sent(0).size(), 64u);  // every pad dark first, then its page
    // Once started, a reopen keeps its cells: the page is lit again, not begun anew.
    midi_in_reopen();
    EXPECT_EQ(inits(), 1);
    launchpad_reset();
}

TEST_F(MidiInput, ANameNoDeviceHoldsIsLoggedAndOpensNothing) {
    midi_loopback_use({"keys"}, {});
    ini_add_line("midi_control_device=drums");
    ini_add_line("midi_launch_device_out=pad");
    midi_devices_open();
    EXPECT_EQ(midi_in_open.load(), 0);
    EXPECT_EQ(midi_out_handle, -1);
    const std::vector<std::string> lines = log_recent_text(2);
    EXPECT_EQ(lines[0], "> midi < midi_control_device: no input device holds \"drums\"");
    EXPECT_EQ(lines[1], "> midi < midi_launch_device_out: no output device holds \"pad\"");
}

}  // namespace
