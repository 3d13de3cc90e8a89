// The MIDI backends' table of operations, shared by platform/midi*.cpp only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/midi.h"

// One backend. `start` lists the devices (at most MIDI_DEVICES_MAX each) and logs its own
// failure; the other operations get an index below the listed count.
struct MidiBackend {
    const char* name;
    bool (*start)(std::vector<std::string>& inputs, std::vector<std::string>& outputs);
    void (*stop)();
    // The devices again; `outputs` null keeps the output list (and what the backend holds for it).
    void (*relist)(std::vector<std::string>& inputs, std::vector<std::string>* outputs);
    bool (*input_open)(int32_t device, MidiReceiveFn receive);
    void (*input_close)(int32_t device);
    bool (*output_open)(int32_t device);
    bool (*output_send)(int32_t device, uint32_t message);
    void (*output_close)(int32_t device);
};

extern const MidiBackend midi_backend_alsa;
extern const MidiBackend midi_backend_jack;

// One line to the log sink (cut at 159 characters).
void midi_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The bytes of a short message and their number (0 when `message` holds none).
int midi_message_bytes(uint32_t message, uint8_t bytes[3]);
// A short message from received bytes; 0 when they are not one complete short message.
uint32_t midi_message_pack(const uint8_t* bytes, size_t size);
