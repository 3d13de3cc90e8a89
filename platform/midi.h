// MIDI devices: up to 16 inputs and 16 outputs of one backend, by device index. Short
// messages only (status in bits 0-7, data bytes in bits 8-15 and 16-22), in and out.
//
// Backends: the ALSA sequencer, JACK MIDI, an in-memory loopback (tests) and null.
// VELMORA_MIDI=alsa|jack|none forces one; else ALSA when its sequencer opens, else JACK when
// a server answers, else null. Nothing is started until midi_system_start is called.
//
// Threads: start, stop, open and close on one thread (the core thread). The receiver runs on
// the backend's own thread (ALSA: a reader thread; JACK: the process thread; loopback: the
// thread that calls midi_loopback_send), once per message, with the device index as the
// instance value. midi_output_send may be called from any thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int MIDI_DEVICES_MAX = 16;

using MidiReceiveFn = void (*)(int32_t device, uint32_t message);
using MidiLogSink = void (*)(const char* line);

// Where the layer's lines go (start-up choice, failures); stderr until set. Null: stderr.
void midi_set_log_sink(MidiLogSink sink);

// Picks and starts a backend and lists its devices. False (logged) when none could start; the
// null backend then lists nothing.
bool midi_system_start();
// Closes every open device and the backend.
void midi_system_stop();
// Asks the running backend for its devices again (one plugged in late, or gone): every input is
// closed first; the outputs are listed again only while none is open, so an open one keeps its
// index. False when no backend runs.
bool midi_system_relist();
const char* midi_backend_name();  // "alsa", "jack", "loopback" or "none"

// Device names as the backend gives them, at most MIDI_DEVICES_MAX each, by index.
std::vector<std::string> midi_input_names();
std::vector<std::string> midi_output_names();

// Opens input `device`; each message reaches `receive`(device, message). False (logged) when
// the index is out of range or the backend refuses. An open device that goes away (its client
// or port ends) is logged once, "> midi < input N gone: NAME" (outputs alike); it stays open
// and silent until it is closed, listed again and opened.
bool midi_input_open(int32_t device, MidiReceiveFn receive);
// Stops the input: when this returns, `receive` is not running for it and is not called again.
void midi_input_close(int32_t device);
bool midi_output_open(int32_t device);
// Queues one short message for output `device`; false when it is not open or the queue is full.
bool midi_output_send(int32_t device, uint32_t message);
void midi_output_close(int32_t device);

// The number of bytes of a short message with this status (1..3), 0 for a status that is no
// short message (system exclusive and its end, or a data byte).
int midi_short_length(uint8_t status);

// ---- Loopback (tests) ----
// The next midi_system_start takes the loopback backend with these devices, whatever
// VELMORA_MIDI says. midi_loopback_off goes back to the normal choice.
void midi_loopback_use(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs);
void midi_loopback_off();
// Delivers `message` as if input `device` sent it, on the calling thread. False when that
// input is not open.
bool midi_loopback_send(int32_t device, uint32_t message);
// What went out to output `device` since it was opened, oldest first.
std::vector<uint32_t> midi_loopback_sent(int32_t device);
