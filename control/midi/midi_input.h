// MIDI input: the receiver of every short message from the opened MIDI input devices, and
// the inboxes it fills for the core thread.
//
// Threads: midi_in_callback runs on the MIDI device's thread (one backend thread for all
// inputs). It hands over to the core thread through three inboxes without a lock:
//  - the controller ring: an entry is complete before midi_cc_write moves (release); the
//    reader takes entries with midi_cc_take (acquire) and is the only one moving
//    midi_cc_read;
//  - the launch pad's two queues (32 notes, 32 messages of the pad device), likewise; what a
//    full queue drops is logged by the next take.
// The monitor and the event list sit under a small lock: read them through the copies below.
// The device tables and the open/close calls belong to the core thread (the shell's start-up
// and shutdown, the hotkey that closes the inputs).
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

// ---- Devices ----
constexpr int MIDI_MAX_DEVICES = 16;
// Input and output devices by device index, names lower-cased when listed (lookups are blind
// to case). midi_in_count bounds both midi_in_devices and the open inputs.
struct MidiDeviceRow {
    char name[64];  // cut at 63 bytes
};
extern MidiDeviceRow midi_in_devices[MIDI_MAX_DEVICES];
extern MidiDeviceRow midi_out_devices[MIDI_MAX_DEVICES];
extern int32_t midi_in_count;
extern int32_t midi_out_count;
extern std::atomic<uint8_t> midi_in_open;     // some input is open
extern std::atomic<int32_t> midi_in_active;   // 1 at start; cleared for good without "interactive"
extern std::atomic<int32_t> midi_clock_device;  // device sending MIDI clock, -1 none
extern std::atomic<int32_t> launchpad_device;   // the launch pad's input device, -1 none
extern int32_t midi_out_handle;                  // the launch pad's output device, -1 none

// ---- Controller ring ----
constexpr int32_t MIDI_CC_RING_SIZE = 1024;
struct MidiCcEntry {
    int32_t time;        // time_now when the change arrived
    uint8_t controller;  // 0..127
    std::atomic<uint8_t> value;  // 0..127; changes of one 10 ms step overwrite the newest entry
    uint8_t device;      // device index, low 8 bits
};
extern MidiCcEntry midi_cc_ring[MIDI_CC_RING_SIZE];
extern std::atomic<int32_t> midi_cc_write;  // index of the newest entry (device thread)
extern std::atomic<int32_t> midi_cc_read;   // the consumer's position (the mapper's tick)

// A plain copy of one ring entry.
struct MidiCcChange {
    int32_t time;
    uint8_t controller;
    uint8_t value;
    uint8_t device;
};
// The consumer's step: when the ring is not empty, advances midi_cc_read by one (mod 1024),
// copies that entry into `out` and returns true; false when the ring is empty. Core thread.
bool midi_cc_take(MidiCcChange* out);
// Empties the ring by moving the reader up to the writer (engine start-up, the launch
// screen's pass). Same thread as midi_cc_take.
void midi_in_clear();

// ---- Launch pad inboxes ----
constexpr int LAUNCHPAD_QUEUE_SIZE = 32;
struct LaunchpadNote {
    int32_t channel;
    int32_t note;
    int32_t velocity;  // 0 for a note off
};
// Device thread: appends a note; a full queue (32 waiting) drops it (counted, and logged by the
// next take). `on` is not stored.
void launchpad_queue_event(int32_t channel, int32_t on, int32_t note, int32_t velocity);
// Core thread: the oldest waiting note into `out`; false when none waits.
bool launchpad_note_take(LaunchpadNote* out);

struct LaunchpadMessage {
    int32_t status;
    int32_t data1;
    int32_t data2;
};
// Device thread: appends a message of the launch pad's device; a full queue (32 waiting) drops
// it as the note queue does.
void launchpad_post_message(int32_t status, int32_t data1, int32_t data2);
// Core thread: the oldest waiting message; false when none waits.
bool launchpad_message_take(LaunchpadMessage* out);

// ---- Monitor and event list (for the GUI) ----
constexpr int MIDI_MONITOR_LINES = 6;
constexpr int MIDI_EVENT_LIST_SIZE = 75;
struct MidiMonitor {
    char names[MIDI_MONITOR_LINES][64];   // oldest first, newest at index 5
    char values[MIDI_MONITOR_LINES][16];
    int32_t time;                         // system milliseconds of the last change
};
struct MidiEventRecord {
    char name[8];  // at most 7 characters
    uint8_t controller;
    uint8_t value;
    uint8_t device;
    int32_t time;  // time_now
    char text[128];  // left empty by the input
};
struct MidiEventList {
    MidiEventRecord events[MIDI_EVENT_LIST_SIZE];  // oldest first
    uint8_t count;                                 // 0..75
    int32_t total;                                 // every change counted
};
void midi_monitor_copy(MidiMonitor* out);
void midi_event_list_copy(MidiEventList* out);

// ---- The receiver and the devices ----
// One short message of input device `device`: status in bits 0-7, first data byte in bits
// 8-15, second data byte in bits 16-22 of `message`. Device thread (tests call it directly).
void midi_in_callback(int32_t device, uint32_t message);
// Stops and closes every open input; the input lookup then finds nothing.
void midi_in_close_all();
// Index of the first listed device whose name holds `text`, or -1. Lower-cases `text` in place.
int32_t midi_in_find_device(char* text);
int32_t midi_out_find_device(char* text);
// Sends one short message to output device `device` (nothing when it is not open). Any thread.
void midi_out_short(int32_t device, uint32_t message);
// Core thread, each engine tick before the mapper: a MIDI start or stop of the clock device
// restarts or stops the timeline here (timeline_reset, timeline_start), and the controller
// changes queued for the GUI reach it.
void midi_in_tick();

// Start-up with "interactive": lists the devices, and opens those that "midi_control_device",
// "midi_launch_device", "midi_sync_device" and "midi_launch_device_out" name ("bpm_sync=ext"
// sets bpm_sync_external). Without them nothing is listed or opened. Core thread.
void midi_devices_open();
// Closes every input, asks the MIDI system for its inputs again (a device plugged in late or
// back after it went away is found) and opens those the configuration names (as at start-up);
// the outputs stay as they are. Core thread.
void midi_in_reopen();
// Shutdown: the inputs, the outputs and the MIDI system.
void midi_devices_close();

// Test seams: the millisecond clock the input reads (null: the system clock), and every
// table, inbox and flag back to its start value.
void midi_in_set_clock(int32_t (*clock)());
void midi_in_reset_for_test();
