// Sample player: 68 slots, each playing one sound file from disk through the audio engine.
// The timeline music plays in slot 7; the launcher's samples in slots 4 and up.
// Core thread only (the audio engine mixes on its own thread under its own lock).
#pragma once
#include <cstdint>

#include "platform/audio.h"

constexpr int SAMPLE_SLOT_COUNT = 68;
constexpr int SAMPLE_SLOT_TIMELINE = 7;

struct SampleSlot {
    int32_t loaded;        // 1 while a file is open in the slot, else 0
    AudioHandle channel;   // the slot's channel in the audio engine, 0 = none
};

struct SampleSlotTable {
    SampleSlot rows[SAMPLE_SLOT_COUNT];
    bool cleared;          // the rows have been cleared once (first open or init)
};

extern SampleSlotTable sample_slots;

// Opens `path` (lower-cased, '\' read as '/', relative to the current folder) in the slot,
// stopped at its start; a file the slot held before is stopped and released first, so slots
// that share a number (the launcher's sample 3 and the timeline music) replace each other.
// 0 on success; 1 on any failure (slot outside 0..67, file missing or not a sound file), the
// slot then left empty. Logs only a refused name (too long or outside the data folders, as
// every file function checks it); other failures the caller logs.
int sample_open(int32_t slot, const char* path);
// Why the last failed sample_open on this thread failed, for the caller's log line (the
// audio engine's reason, which names the file).
const char* sample_open_reason();
// Starts the slot's file where it stands. The second argument is not used (callers pass 0).
void sample_play(int32_t slot, int32_t unused);
// Stops the slot's file where it stands; it stays open and can be played again.
void sample_stop(int32_t slot);
// Moves the slot's play position to `seconds`.
void sample_set_position(int32_t slot, double seconds);
// Stops and releases every open slot.
void sample_release_all();
// Clears the table once.
void sample_slots_init();
// play, stop and set_position do nothing for an empty slot, a slot outside 0..67 or before
// the table was cleared.
