// Sound output and sound recording of the core thread: start-up, the recording procedure
// that writes recorded blocks to a file in the data folder, and shutdown.
#pragma once
#include <atomic>
#include <cstdint>

#include "core/atomic_file.h"
#include "platform/audio.h"

// Write recorded blocks to the file named by "sound_record": 0 at start; the core thread
// clears it at start-up without "sound_record"; the recording procedure clears it when the
// file cannot be created.
extern std::atomic<uint8_t> sound_record_to_file;
// The recording file, written whole or not at all: its temporary file (fd -1 until the first
// block) takes the configured name, or the next numbered one, at sound_record_finish.
// Recording thread (creates and writes); core thread finishes it after recording is freed.
extern AtomicFile sound_record_file;
// The recording channel, 0 when recording did not start.
extern AudioHandle sound_record_channel;

// The recording procedure: with sound_record_to_file on, appends each block to the
// recording file (created at the first block); true goes on recording, false stops it.
// Runs on the recording thread.
bool sound_record_callback(AudioHandle channel, const void* block, uint32_t length, void* user);

// Start-up of sound output and recording, unless "nosound": output on "sound_device" (else
// the default device); recording on "sound_record_device" (else 0) when "sound_record_on"
// is present. With `require_device` false an output device that cannot be opened gives way
// to the null device, with one line naming the device and the reason: the run goes on
// without sound. False when sound output could not be started (logged); the caller decides
// how to end.
bool sound_init(bool require_device);

// The recording file takes its name; a file that could not be written whole is dropped, its
// reason logged. Nothing happens while none is open.
void sound_record_finish();

// Shutdown, unless "nosound": stops and frees recording, frees sound output; then finishes
// the recording file. Safe to call twice.
void sound_shutdown();
