// MIDI devices: the backend choice, the device lists, and the loopback and null backends.
#include "platform/midi.h"

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/midi_internal.h"

namespace {
void stderr_sink(const char* line) { std::fprintf(stderr, "%s\n", line); }
// Atomic because backend threads log too while another thread may swap the sink. It never holds
// null: midi_set_log_sink puts stderr_sink in its place.
std::atomic<MidiLogSink> log_sink{stderr_sink};

// ---- Loopback ----
struct LoopbackState {
    // Copied out at start and at relist, so names changed by midi_loopback_use reach the running
    // system only then.
    std::vector<std::string> inputs, outputs;
    // Held while a message is delivered, so a close waits for a delivery under way.
    std::array<std::mutex, MIDI_DEVICES_MAX> input_locks;
    // Null means the input is closed. Each entry is guarded by the lock of the same index in
    // input_locks.
    std::array<MidiReceiveFn, MIDI_DEVICES_MAX> receivers{};
    std::mutex output_lock;
    std::array<bool, MIDI_DEVICES_MAX> output_open{};
    // Survives a close and is emptied by the next open, so a test can still read it after the
    // output has closed.
    std::array<std::vector<uint32_t>, MIDI_DEVICES_MAX> sent;
};
LoopbackState loopback;
// Read only by midi_system_start; changing it leaves a running backend as it is.
bool loopback_chosen = false;

bool loopback_start(std::vector<std::string>& inputs, std::vector<std::string>& outputs) {
    inputs = loopback.inputs;
    outputs = loopback.outputs;
    return true;
}

void loopback_stop() {}

void loopback_relist(std::vector<std::string>& inputs, std::vector<std::string>* outputs) {
    inputs = loopback.inputs;
    if (outputs) *outputs = loopback.outputs;
}

// The index is used unchecked: midi_input_open has already tested it against the device list.
bool loopback_input_open(int32_t device, MidiReceiveFn receive) {
    std::lock_guard<std::mutex> hold(loopback.input_locks[device]);
    loopback.receivers[device] = receive;
    return true;
}

// midi_loopback_send holds this same lock around the receiver, so clearing the entry waits for it
// to return. A receiver must therefore not close its own input, as the lock is not recursive.
void loopback_input_close(int32_t device) {
    std::lock_guard<std::mutex> hold(loopback.input_locks[device]);
    loopback.receivers[device] = nullptr;
}

bool loopback_output_open(int32_t device) {
    std::lock_guard<std::mutex> hold(loopback.output_lock);
    loopback.output_open[device] = true;
    loopback.sent[device].clear();
    return true;
}

bool loopback_output_send(int32_t device, uint32_t message) {
    std::lock_guard<std::mutex> hold(loopback.output_lock);
    if (!loopback.output_open[device]) return false;
    loopback.sent[device].push_back(message);
    return true;
}

void loopback_output_close(int32_t device) {
    std::lock_guard<std::mutex> hold(loopback.output_lock);
    loopback.output_open[device] = false;
}

const MidiBackend midi_backend_loopback = {"loopback",           loopback_start,        loopback_stop,
                                           loopback_relist,      loopback_input_open,   loopback_input_close,
                                           loopback_output_open, loopback_output_send,  loopback_output_close};

// ---- The running backend ----
struct MidiSystem {
    const MidiBackend* backend = nullptr;  // null: none runs
    std::vector<std::string> inputs, outputs;
    std::array<bool, MIDI_DEVICES_MAX> input_open{};
    // Sends come from any thread: they, the closing of outputs and the backend's stop take
    // this lock, so that no send meets a backend going away.
    std::mutex output_gate;
    // Under output_gate as well, since sends read it from any thread. input_open has no lock
    // because only the thread that opens and closes devices uses it.
    std::array<bool, MIDI_DEVICES_MAX> output_open{};
    bool running = false;  // under output_gate: `backend` may be used by a send
};
MidiSystem midi;

// Leaves `midi` unchanged when the backend does not start, so the caller can try the next one.
bool try_backend(const MidiBackend& backend) {
    std::vector<std::string> inputs, outputs;
    if (!backend.start(inputs, outputs)) return false;
    // The per-device arrays have MIDI_DEVICES_MAX entries; cutting the lists keeps each index that
    // passes the checks inside them.
    if (inputs.size() > MIDI_DEVICES_MAX) inputs.resize(MIDI_DEVICES_MAX);
    if (outputs.size() > MIDI_DEVICES_MAX) outputs.resize(MIDI_DEVICES_MAX);
    midi.backend = &backend;
    midi.inputs = std::move(inputs);
    midi.outputs = std::move(outputs);
    {
        // Set after `backend`: a send that sees `running` under the gate also sees the pointer it
        // will call through.
        std::lock_guard<std::mutex> hold(midi.output_gate);
        midi.running = true;
    }
    midi_log("> midi < %s: %d inputs, %d outputs", backend.name, static_cast<int>(midi.inputs.size()),
               static_cast<int>(midi.outputs.size()));
    return true;
}

bool input_index_ok(int32_t device) {
    return midi.backend && device >= 0 && device < static_cast<int32_t>(midi.inputs.size());
}
bool output_index_ok(int32_t device) {
    return midi.backend && device >= 0 && device < static_cast<int32_t>(midi.outputs.size());
}
}  // namespace

void midi_log(const char* format, ...) {
    // A line longer than 159 characters is cut, and vsnprintf still ends it with a null.
    char line[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    log_sink.load()(line);
}

void midi_set_log_sink(MidiLogSink sink) { log_sink = sink ? sink : stderr_sink; }

int midi_short_length(uint8_t status) {
    if (status < 0x80) return 0;
    // The mask drops the channel and joins 0xC0 with 0xD0: 0xD5 & 0xE0 is 0xC0, giving 2 bytes,
    // while 0x93 & 0xE0 is 0x80, giving 3.
    if (status < 0xF0) return (status & 0xE0) == 0xC0 ? 2 : 3;  // program change, channel pressure: 2
    switch (status) {
    case 0xF1:
    case 0xF3: return 2;
    case 0xF2: return 3;
    case 0xF0:
    case 0xF7: return 0;  // system exclusive is no short message
    default: return 1;    // tune request, clock, start, continue, stop, sensing, reset, undefined
    }
}

int midi_message_bytes(uint32_t message, uint8_t bytes[3]) {
    const int n = midi_short_length(static_cast<uint8_t>(message));
    // Byte i comes from bits 8*i upwards: 0x643C90 gives 0x90, 0x3C, 0x64. Data bytes lose their
    // top bit, so none can pass for a status byte.
    for (int i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>((message >> (8 * i)) & (i == 0 ? 0xFF : 0x7F));
    return n;
}

// The inverse of midi_message_bytes. 0 can stand for "no message" because a real one has a status
// of at least 0x80 in its low byte. Bytes after the first message are ignored.
uint32_t midi_message_pack(const uint8_t* bytes, size_t size) {
    if (size == 0) return 0;
    const int n = midi_short_length(bytes[0]);
    if (n == 0 || size < static_cast<size_t>(n)) return 0;
    uint32_t message = bytes[0];
    for (int i = 1; i < n; ++i) {
        if (bytes[i] & 0x80) return 0;  // a status byte where a data byte belongs
        message |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    }
    return message;
}

bool midi_system_start() {
    // A second start keeps the running backend, even if the loopback or the environment now asks
    // for another.
    if (midi.backend) return true;
    if (loopback_chosen) return try_backend(midi_backend_loopback);
    const char* forced = std::getenv("VELMORA_MIDI");
    // An empty value counts as unset. A forced backend that fails is not replaced by another one.
    if (forced && *forced) {
        if (std::strcmp(forced, "alsa") == 0) return try_backend(midi_backend_alsa);
        if (std::strcmp(forced, "jack") == 0) return try_backend(midi_backend_jack);
        if (std::strcmp(forced, "none") != 0)
            midi_log("> midi < unknown VELMORA_MIDI \"%s\": no MIDI", forced);
        return false;
    }
    if (try_backend(midi_backend_alsa)) return true;
    if (try_backend(midi_backend_jack)) return true;
    midi_log("> midi < no MIDI system answers");
    return false;
}

void midi_system_stop() {
    if (!midi.backend) return;
    // Devices are closed while `backend` is still set, as both close functions do nothing without
    // it. Indexes past the lists are skipped by their own checks.
    for (int32_t i = 0; i < MIDI_DEVICES_MAX; ++i) {
        midi_input_close(i);
        midi_output_close(i);
    }
    {
        // Taking the gate waits for a send under way; later sends see `running` false and return,
        // so none reaches the backend once stop begins.
        std::lock_guard<std::mutex> hold(midi.output_gate);
        midi.running = false;
    }
    midi.backend->stop();
    midi.backend = nullptr;
    midi.inputs.clear();
    midi.outputs.clear();
}

bool midi_system_relist() {
    if (!midi.backend) return false;
    // A new list may give an index to another device, so no receiver may stay attached to the old
    // numbering.
    for (int32_t i = 0; i < MIDI_DEVICES_MAX; ++i) midi_input_close(i);
    bool output_open = false;
    {
        std::lock_guard<std::mutex> hold(midi.output_gate);
        for (const bool open : midi.output_open) output_open = output_open || open;
    }
    std::vector<std::string> inputs, outputs;
    // With an output open, null tells the backend to leave its output addresses alone, so that the
    // open index keeps meaning the same device.
    midi.backend->relist(inputs, output_open ? nullptr : &outputs);
    if (inputs.size() > MIDI_DEVICES_MAX) inputs.resize(MIDI_DEVICES_MAX);
    if (outputs.size() > MIDI_DEVICES_MAX) outputs.resize(MIDI_DEVICES_MAX);
    midi.inputs = std::move(inputs);
    if (!output_open) midi.outputs = std::move(outputs);
    midi_log("> midi < %s: %d inputs, %d outputs", midi.backend->name, static_cast<int>(midi.inputs.size()),
             static_cast<int>(midi.outputs.size()));
    return true;
}

const char* midi_backend_name() { return midi.backend ? midi.backend->name : "none"; }

std::vector<std::string> midi_input_names() { return midi.inputs; }
std::vector<std::string> midi_output_names() { return midi.outputs; }

bool midi_input_open(int32_t device, MidiReceiveFn receive) {
    if (!input_index_ok(device) || !receive) {
        midi_log("> midi < no input device %d", device);
        return false;
    }
    // Reopening replaces the receiver. If the backend then refuses, the input is left closed.
    if (midi.input_open[device]) midi_input_close(device);
    if (!midi.backend->input_open(device, receive)) return false;
    midi.input_open[device] = true;
    return true;
}

void midi_input_close(int32_t device) {
    if (!input_index_ok(device) || !midi.input_open[device]) return;
    // Both the loopback and ALSA take the lock held during delivery here, which is what makes the
    // return a guarantee that the receiver has finished.
    midi.backend->input_close(device);
    midi.input_open[device] = false;
}

bool midi_output_open(int32_t device) {
    if (!output_index_ok(device)) {
        midi_log("> midi < no output device %d", device);
        return false;
    }
    std::lock_guard<std::mutex> hold(midi.output_gate);
    // Opening twice succeeds without asking the backend again; in the loopback a second open would
    // wipe the record of sent messages.
    if (midi.output_open[device]) return true;
    if (!midi.backend->output_open(device)) return false;
    midi.output_open[device] = true;
    return true;
}

bool midi_output_send(int32_t device, uint32_t message) {
    uint8_t bytes[3];
    // Checked against the constant rather than the device list, which has no lock and may change
    // on another thread. An index past the list fails below, since its output_open is false.
    if (device < 0 || device >= MIDI_DEVICES_MAX || midi_message_bytes(message, bytes) == 0) return false;
    std::lock_guard<std::mutex> hold(midi.output_gate);
    if (!midi.running || !midi.output_open[device]) return false;
    // Called with the gate still held, so neither a close nor a stop can come between the checks
    // and the send.
    return midi.backend->output_send(device, message);
}

void midi_output_close(int32_t device) {
    if (!output_index_ok(device)) return;
    std::lock_guard<std::mutex> hold(midi.output_gate);
    if (!midi.output_open[device]) return;
    midi.output_open[device] = false;
    midi.backend->output_close(device);
}

void midi_loopback_use(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs) {
    loopback.inputs = inputs;
    loopback.outputs = outputs;
    loopback_chosen = true;
}

void midi_loopback_off() { loopback_chosen = false; }

bool midi_loopback_send(int32_t device, uint32_t message) {
    if (device < 0 || device >= MIDI_DEVICES_MAX) return false;
    // Stays held while the receiver runs on this thread, so a receiver that sends to the same
    // input again would block on itself.
    std::lock_guard<std::mutex> hold(loopback.input_locks[device]);
    if (!loopback.receivers[device]) return false;
    loopback.receivers[device](device, message);
    return true;
}

std::vector<uint32_t> midi_loopback_sent(int32_t device) {
    if (device < 0 || device >= MIDI_DEVICES_MAX) return {};
    std::lock_guard<std::mutex> hold(loopback.output_lock);
    // The copy is made before the lock is let go, so later sends cannot disturb it.
    return loopback.sent[device];
}
