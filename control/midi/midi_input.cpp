// MIDI input: the receiver of the devices' short messages, its inboxes for the core thread,
// the MIDI clock, the monitor and event list, and the device tables with their lookups.
#include "control/midi/midi_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "control/launcher/launchpad.h"
#include "control/timeline.h"
#include "core/engine.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/timing.h"
#include "platform/clock.h"
#include "platform/midi.h"

MidiDeviceRow midi_in_devices[MIDI_MAX_DEVICES];
MidiDeviceRow midi_out_devices[MIDI_MAX_DEVICES];
int32_t midi_in_count = 0;
int32_t midi_out_count = 0;
std::atomic<uint8_t> midi_in_open{0};
std::atomic<int32_t> midi_in_active{1};
std::atomic<int32_t> midi_clock_device{-1};
std::atomic<int32_t> launchpad_device{-1};
int32_t midi_out_handle = -1;

MidiCcEntry midi_cc_ring[MIDI_CC_RING_SIZE];
std::atomic<int32_t> midi_cc_write{0};
std::atomic<int32_t> midi_cc_read{0};

namespace {
constexpr int32_t BEAT_TICKS_PER_BEAT = 24;
constexpr int32_t BEAT_COUNT_WRAP = 768;
constexpr int GUI_QUEUE_SIZE = 64;

std::atomic<int32_t (*)()> injected_clock{nullptr};

int32_t system_ms() {
    if (int32_t (*clock)() = injected_clock.load()) return clock();
    return static_cast<int32_t>(clock_ms());
}

uint8_t midi_in_handles[MIDI_MAX_DEVICES];  // 1 while input i is open (core thread)
bool midi_out_opened[MIDI_MAX_DEVICES];     // core thread
bool launchpad_started = false;             // the pad has had its cells and first lights (core thread)

std::atomic<bool> ring_full_logged{false};

// Launch pad inboxes: single-writer, single-reader queues. What a full queue drops is counted
// by the device thread and logged by the core thread's next take.
LaunchpadNote note_entries[LAUNCHPAD_QUEUE_SIZE];
std::atomic<uint32_t> note_head{0};  // notes written (device thread)
std::atomic<uint32_t> note_tail{0};  // notes taken (core thread)
std::atomic<uint32_t> notes_dropped{0};
LaunchpadMessage pad_entries[LAUNCHPAD_QUEUE_SIZE];
std::atomic<uint32_t> pad_head{0};
std::atomic<uint32_t> pad_tail{0};
std::atomic<uint32_t> pad_dropped{0};

void log_dropped(std::atomic<uint32_t>& dropped, const char* what) {
    if (dropped.load(std::memory_order_relaxed) == 0) return;
    const uint32_t n = dropped.exchange(0);
    log_printf("> midi < %s queue full (%d waiting): %u dropped", what, LAUNCHPAD_QUEUE_SIZE, n);
}

// The timeline's start and stop asked by the clock device, done on the core thread.
enum TimelineRequest : uint8_t { TIMELINE_NONE, TIMELINE_STOP, TIMELINE_RESTART };
std::atomic<uint8_t> timeline_request{TIMELINE_NONE};

// Controller changes for the GUI, the same kind of queue as the notes.
struct GuiChange {
    uint8_t controller, value;
};
GuiChange gui_entries[GUI_QUEUE_SIZE];
std::atomic<uint32_t> gui_head{0};
std::atomic<uint32_t> gui_tail{0};

std::mutex monitor_lock;  // the monitor and the event list
MidiMonitor monitor;
MidiEventList event_list;

void copy_cut(char* dst, size_t size, const char* src, size_t limit) {
    const size_t n = std::min({std::strlen(src), limit, size - 1});
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

// ---- The clock device ----
void clock_message(uint8_t status) {
    switch (status) {
    case 0xFA:  // start
        midi_clock_start = system_ms();
        beat_tick = 0;
        beat_count = 0;
        if (engine_options.timeline_midi_start_play) timeline_request = TIMELINE_RESTART;
        break;
    case 0xF8: {  // timing clock, 24 a beat
        beat_count = (beat_count.load() + 1) % BEAT_COUNT_WRAP;
        const int32_t tick = beat_tick.load() + 1;
        beat_tick = tick;
        if (tick < BEAT_TICKS_PER_BEAT) break;
        const int32_t now = system_ms();
        const uint32_t dt = static_cast<uint32_t>(now) - static_cast<uint32_t>(midi_clock_start.load());
        // A beat of no measurable length keeps the tempo; the beat still restarts, so that
        // later clocks do not count past it.
        if (dt != 0) bpm = static_cast<int32_t>(std::min<uint32_t>(60000 / dt, 999));
        beat_tick = 0;
        midi_clock_start = now;
        break;
    }
    case 0xFC:  // stop
        if (engine_options.timeline_midi_start_play) timeline_request = TIMELINE_STOP;
        break;
    default: break;
    }
}

// ---- Controller changes ----
// The ring's thinning and append; false when the change is dropped (a repeated value, or
// the ring full).
bool ring_write(int32_t now, uint8_t controller, uint8_t value, uint8_t device) {
    const int32_t newest = midi_cc_write.load(std::memory_order_relaxed);  // this thread's own
    if (newest != midi_cc_read.load()) {
        MidiCcEntry& e = midi_cc_ring[newest];
        if (e.controller == controller) {
            if (now / 10 == e.time / 10) {
                e.value.store(value);
                // Still unread after the store: the reader will see the new value. Taken
                // meanwhile (it may have read the old one): the change goes in as a new entry.
                if (midi_cc_read.load() != newest) return true;
            } else if (e.value.load(std::memory_order_relaxed) == value) {
                return false;
            }
        }
    }
    const int32_t next = (newest + 1) % MIDI_CC_RING_SIZE;
    if (next == midi_cc_read.load(std::memory_order_acquire)) {
        if (!ring_full_logged.exchange(true))
            log_line("> midi < controller ring full: newer changes are dropped until the engine reads");
        return false;
    }
    MidiCcEntry& e = midi_cc_ring[next];
    e.time = now;
    e.controller = controller;
    e.value.store(value, std::memory_order_relaxed);
    e.device = device;
    midi_cc_write.store(next, std::memory_order_release);
    return true;
}

void gui_queue(uint8_t controller, uint8_t value) {
    const uint32_t head = gui_head.load(std::memory_order_relaxed);
    if (head - gui_tail.load(std::memory_order_acquire) >= GUI_QUEUE_SIZE) return;  // the GUI only shows it
    gui_entries[head % GUI_QUEUE_SIZE] = {controller, value};
    gui_head.store(head + 1, std::memory_order_release);
}

void monitor_add(int32_t now, uint8_t controller, uint8_t value, uint8_t device) {
    char name[40];
    if (const char* key = engine_hooks.midi.midi_key_name_for_controller(controller))
        copy_cut(name, sizeof name, key, 32);
    else
        std::snprintf(name, sizeof name, "cc %d (%x)", controller, controller);
    std::lock_guard<std::mutex> hold(monitor_lock);
    for (int i = 0; i + 1 < MIDI_MONITOR_LINES; ++i) {
        std::memcpy(monitor.names[i], monitor.names[i + 1], sizeof monitor.names[i]);
        std::memcpy(monitor.values[i], monitor.values[i + 1], sizeof monitor.values[i]);
    }
    copy_cut(monitor.names[MIDI_MONITOR_LINES - 1], sizeof monitor.names[0], name, 32);
    std::snprintf(monitor.values[MIDI_MONITOR_LINES - 1], sizeof monitor.values[0], "%d", value);
    monitor.time = system_ms();

    event_list.total += 1;
    int slot = event_list.count;
    if (slot < MIDI_EVENT_LIST_SIZE) {
        event_list.count += 1;
    } else {
        std::memmove(&event_list.events[0], &event_list.events[1],
                     sizeof(MidiEventRecord) * (MIDI_EVENT_LIST_SIZE - 1));
        slot = MIDI_EVENT_LIST_SIZE - 1;
    }
    MidiEventRecord& r = event_list.events[slot];
    copy_cut(r.name, sizeof r.name, name, 7);
    r.controller = controller;
    r.value = value;
    r.device = device;
    r.time = now;
    r.text[0] = 0;
}

void control_change(int32_t device, uint8_t controller, uint8_t value) {
    const int32_t now = time_now.load();
    const uint8_t dev = static_cast<uint8_t>(device & 0xFF);
    if (!ring_write(now, controller, value, dev)) return;
    if (engine_options.gui_present) gui_queue(controller, value);
    monitor_add(now, controller, value, dev);
}

void platform_log(const char* line) { log_line(line); }

// Lower-cases in place, ASCII capitals only (bytes from 128 up stay).
void lower_ascii(char* text) {
    for (char* p = text; *p; ++p)
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p + 32);
}

int32_t find_device(char* text, const MidiDeviceRow* rows, int32_t count) {
    lower_ascii(text);
    for (int32_t i = 0; i < count && i < MIDI_MAX_DEVICES; ++i)
        if (std::strstr(rows[i].name, text)) return i;
    return -1;
}

void fill_rows(const std::vector<std::string>& names, MidiDeviceRow* rows, int32_t* count) {
    *count = 0;
    for (const std::string& n : names) {
        if (*count >= MIDI_MAX_DEVICES) break;
        MidiDeviceRow& row = rows[(*count)++];
        copy_cut(row.name, sizeof row.name, n.c_str(), sizeof row.name - 1);
        lower_ascii(row.name);
    }
}

// The input device that configuration key `key` names, opened; -1 when none.
int32_t open_named_input(const char* key) {
    if (!ini_has_value(key)) return -1;
    std::string text = ini_get_str(key);
    const int32_t device = midi_in_find_device(text.data());
    if (device < 0) {
        log_printf("> midi < %s: no input device holds \"%s\"", key, log_printable(text).c_str());
        return -1;
    }
    if (!midi_in_handles[device]) {
        if (!midi_input_open(device, midi_in_callback)) return -1;
        midi_in_handles[device] = 1;
        midi_in_open = 1;
        log_printf("> midi < input %d open: %s", device, log_printable(midi_in_devices[device].name).c_str());
    }
    return device;
}
}  // namespace

// ---- The receiver ----
void midi_in_callback(int32_t device, uint32_t message) {
    if (midi_in_active.load() == 0 || !engine_options.interactive_mode) {
        midi_in_active = 0;
        return;
    }
    const uint8_t status = static_cast<uint8_t>(message & 0xFF);
    // Data bytes are 7 bits on the wire; a wider one from a broken sender is cut like one.
    const uint8_t data1 = static_cast<uint8_t>((message >> 8) & 0x7F);
    const uint8_t data2 = static_cast<uint8_t>((message >> 16) & 0x7F);

    const int32_t clock_device = midi_clock_device.load();
    if (bpm_sync_external.load() && clock_device != -1 && device == clock_device && windows_ready.load()) {
        clock_message(status);
        return;
    }
    if (status >= 0xF0) return;
    const int32_t pad = launchpad_device.load();
    if (pad != -1 && device == pad) {
        launchpad_post_message(status, data1, data2);
        return;
    }
    switch (status & 0xF0) {
    case 0x90: launchpad_queue_event(status - 0x90, 1, data1, data2); return;
    case 0x80: launchpad_queue_event(status - 0x80, 0, data1, 0); return;
    case 0xB0: control_change(device, data1, data2); return;
    default: return;
    }
}

bool midi_cc_take(MidiCcChange* out) {
    const int32_t read = midi_cc_read.load(std::memory_order_relaxed);
    if (read == midi_cc_write.load(std::memory_order_acquire)) return false;
    const int32_t next = (read + 1) % MIDI_CC_RING_SIZE;
    // Taken before its value is read, so that the writer's overwrite in place either lands
    // before this read or goes into a new entry.
    midi_cc_read.store(next);
    const MidiCcEntry& e = midi_cc_ring[next];
    out->time = e.time;
    out->controller = e.controller;
    out->device = e.device;
    out->value = e.value.load();
    return true;
}

void midi_in_clear() { midi_cc_read.store(midi_cc_write.load(std::memory_order_acquire)); }

// ---- Launch pad inboxes ----
namespace {
template <typename Entry>
void queue_put(Entry* entries, std::atomic<uint32_t>& head, std::atomic<uint32_t>& tail,
               std::atomic<uint32_t>& dropped, const Entry& entry) {
    const uint32_t h = head.load(std::memory_order_relaxed);
    if (h - tail.load(std::memory_order_acquire) >= LAUNCHPAD_QUEUE_SIZE) {
        dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    entries[h % LAUNCHPAD_QUEUE_SIZE] = entry;
    head.store(h + 1, std::memory_order_release);
}

template <typename Entry>
bool queue_take(const Entry* entries, std::atomic<uint32_t>& head, std::atomic<uint32_t>& tail, Entry* out) {
    const uint32_t t = tail.load(std::memory_order_relaxed);
    if (t == head.load(std::memory_order_acquire)) return false;
    *out = entries[t % LAUNCHPAD_QUEUE_SIZE];
    tail.store(t + 1, std::memory_order_release);
    return true;
}
}  // namespace

void launchpad_queue_event(int32_t channel, int32_t /*on*/, int32_t note, int32_t velocity) {
    queue_put(note_entries, note_head, note_tail, notes_dropped, LaunchpadNote{channel, note, velocity});
}

bool launchpad_note_take(LaunchpadNote* out) {
    log_dropped(notes_dropped, "note");
    return queue_take(note_entries, note_head, note_tail, out);
}

void launchpad_post_message(int32_t status, int32_t data1, int32_t data2) {
    queue_put(pad_entries, pad_head, pad_tail, pad_dropped, LaunchpadMessage{status, data1, data2});
}

bool launchpad_message_take(LaunchpadMessage* out) {
    log_dropped(pad_dropped, "launch pad");
    return queue_take(pad_entries, pad_head, pad_tail, out);
}

// ---- Monitor and event list ----
void midi_monitor_copy(MidiMonitor* out) {
    std::lock_guard<std::mutex> hold(monitor_lock);
    *out = monitor;
}

void midi_event_list_copy(MidiEventList* out) {
    std::lock_guard<std::mutex> hold(monitor_lock);
    *out = event_list;
}

// ---- Core thread ----
void midi_in_tick() {
    switch (timeline_request.exchange(TIMELINE_NONE)) {
    case TIMELINE_RESTART:
        timeline_reset();
        timeline_start();
        break;
    case TIMELINE_STOP: timeline_reset(); break;
    default: break;
    }
    for (uint32_t tail = gui_tail.load(std::memory_order_relaxed); tail != gui_head.load(std::memory_order_acquire);) {
        const GuiChange c = gui_entries[tail % GUI_QUEUE_SIZE];
        gui_tail.store(++tail, std::memory_order_release);
        engine_hooks.gui.gui_midi_control(c.controller, c.value);
    }
}

// ---- Devices ----
void midi_in_close_all() {
    for (int32_t i = 0; i < midi_in_count && i < MIDI_MAX_DEVICES; ++i) {
        if (!midi_in_handles[i]) continue;
        midi_input_close(i);
        midi_in_handles[i] = 0;
    }
    midi_in_count = 0;
    midi_in_open = 0;
}

int32_t midi_in_find_device(char* text) { return find_device(text, midi_in_devices, midi_in_count); }
int32_t midi_out_find_device(char* text) { return find_device(text, midi_out_devices, midi_out_count); }

void midi_out_short(int32_t device, uint32_t message) {
    if (device >= 0) midi_output_send(device, message);
}

namespace {
constexpr const char* DEVICE_KEYS[] = {"midi_control_device", "midi_launch_device", "midi_sync_device",
                                       "midi_launch_device_out"};

bool devices_configured() {
    return std::any_of(std::begin(DEVICE_KEYS), std::end(DEVICE_KEYS),
                       [](const char* k) { return ini_has_value(k) != 0; });
}

void outputs_close() {
    for (int32_t i = 0; i < MIDI_MAX_DEVICES; ++i) {
        if (!midi_out_opened[i]) continue;
        midi_output_close(i);
        midi_out_opened[i] = false;
    }
    midi_out_handle = -1;
}

// The configured devices of the listing the rows hold, opened.
void named_devices_open() {
    open_named_input("midi_control_device");
    launchpad_device = open_named_input("midi_launch_device");
    midi_clock_device = open_named_input("midi_sync_device");
    if (ini_has_value("midi_launch_device_out")) {
        std::string text = ini_get_str("midi_launch_device_out");
        const int32_t device = midi_out_find_device(text.data());
        if (device < 0) {
            log_printf("> midi < midi_launch_device_out: no output device holds \"%s\"", log_printable(text).c_str());
        } else if (midi_output_open(device)) {
            midi_out_opened[device] = true;
            midi_out_handle = device;
            log_printf("> midi < output %d open: %s", device, log_printable(midi_out_devices[device].name).c_str());
        }
    }
}
}  // namespace

void midi_devices_open() {
    if (!engine_options.interactive_mode || !devices_configured()) return;
    midi_set_log_sink(platform_log);
    if (!midi_system_start()) return;
    fill_rows(midi_input_names(), midi_in_devices, &midi_in_count);
    fill_rows(midi_output_names(), midi_out_devices, &midi_out_count);
    named_devices_open();
    // With its input and output open, the launch pad gets its cells and its first lights.
    if (launchpad_device.load() != -1) {
        launchpad_init();
        launchpad_started = true;
    }
}

void midi_in_reopen() {
    midi_in_close_all();
    if (!engine_options.interactive_mode || !devices_configured()) return;
    // The outputs close too: a device that went away and came back is reached again only by
    // a new listing, which keeps the old one while an output is open.
    outputs_close();
    // A running system is asked for its devices again: one plugged in since start-up is found.
    if (std::strcmp(midi_backend_name(), "none") != 0) {
        midi_system_relist();
    } else if (!midi_system_start()) {
        return;
    }
    fill_rows(midi_input_names(), midi_in_devices, &midi_in_count);
    fill_rows(midi_output_names(), midi_out_devices, &midi_out_count);
    named_devices_open();
    // A pad first found now gets its cells and first lights; one back from away shows
    // nothing: its page is lit again, its cells kept.
    if (launchpad_device.load() != -1 && !launchpad_started) {
        launchpad_init();
        launchpad_started = true;
    } else if (launchpad_device.load() != -1 && midi_out_handle != -1) {
        launchpad_leds_dirty = 1;
    }
}

void midi_devices_close() {
    midi_in_close_all();
    outputs_close();
    midi_system_stop();
}

// ---- Tests ----
void midi_in_set_clock(int32_t (*clock)()) { injected_clock = clock; }

void midi_in_reset_for_test() {
    midi_devices_close();
    for (MidiDeviceRow& r : midi_in_devices) r = MidiDeviceRow{};
    for (MidiDeviceRow& r : midi_out_devices) r = MidiDeviceRow{};
    midi_in_count = midi_out_count = 0;
    launchpad_started = false;
    midi_in_active = 1;
    midi_clock_device = -1;
    launchpad_device = -1;
    for (MidiCcEntry& e : midi_cc_ring) {
        e.time = 0;
        e.controller = 0;
        e.value = 0;
        e.device = 0;
    }
    midi_cc_write = 0;
    midi_cc_read = 0;
    ring_full_logged = false;
    note_head = note_tail = 0;
    notes_dropped = 0;
    pad_head = pad_tail = 0;
    pad_dropped = 0;
    timeline_request = TIMELINE_NONE;
    gui_head = gui_tail = 0;
    std::lock_guard<std::mutex> hold(monitor_lock);
    monitor = MidiMonitor{};
    event_list = MidiEventList{};
}
