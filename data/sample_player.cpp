// Sample player over the audio engine's file channels.
#include "data/sample_player.h"

#include <string>

#include "data/files.h"
#include "platform/paths.h"

// Keeps one shared table of slots, each owning at most one audio channel, and turns play, stop and
// seek requests into calls on that channel. Opening clears the table on first use, empties the
// slot and only then tries the new file. Play, stop and seek look their row up through loaded_slot
// and do nothing when it gives none. A failed open leaves its reason in a per-thread string for
// the caller to log.
SampleSlotTable sample_slots = {};

namespace {

thread_local std::string open_reason;  // why the last failed open failed

// The slot's row when the table is cleared and the slot holds a file, else null.
SampleSlot* loaded_slot(int32_t slot) {
    if (!sample_slots.cleared || slot < 0 || slot >= SAMPLE_SLOT_COUNT) return nullptr;
    SampleSlot* row = &sample_slots.rows[slot];
    return row->loaded ? row : nullptr;
}

void release_slot(SampleSlot& row) {
    if (row.channel) audio_stream_free(row.channel);
    // Forgetting the handle along with the free keeps a later open or release from freeing the
    // same channel twice.
    row = SampleSlot{};
}

}  // namespace

void sample_slots_init() {
    if (sample_slots.cleared) return;
    for (SampleSlot& row : sample_slots.rows) row = SampleSlot{};
    sample_slots.cleared = true;
}

// The pointer looks into this thread's string, so use it before the next failed open here; a
// successful open leaves the old text standing.
const char* sample_open_reason() { return open_reason.c_str(); }

int sample_open(int32_t slot, const char* path) {
    if (slot < 0 || slot >= SAMPLE_SLOT_COUNT || !path) {
        open_reason = "sample slot " + std::to_string(slot) + " does not exist";
        return 1;
    }
    sample_slots_init();
    // Comes before the name check, so a refused name also leaves the slot empty.
    release_slot(sample_slots.rows[slot]);
    if (!data_name_allowed(path)) {
        open_reason = std::string("the name ") + path + " is outside the data folders or too long";
        return 1;
    }
    const std::string disk_name = path_to_disk(path);
    const AudioHandle channel = audio_stream_create_file(disk_name.c_str());
    if (!channel) {
        open_reason = audio_last_error();
        return 1;
    }
    sample_slots.rows[slot].channel = channel;
    sample_slots.rows[slot].loaded = 1;
    return 0;
}

void sample_play(int32_t slot, int32_t) {
    SampleSlot* row = loaded_slot(slot);
    if (!row) return;
    audio_ensure_audible();
    audio_channel_play(row->channel, false);
}

void sample_stop(int32_t slot) {
    if (SampleSlot* row = loaded_slot(slot)) audio_channel_stop(row->channel);
}

void sample_set_position(int32_t slot, double seconds) {
    if (SampleSlot* row = loaded_slot(slot)) audio_channel_set_seconds(row->channel, seconds);
}

void sample_release_all() {
    if (!sample_slots.cleared) return;
    for (SampleSlot& row : sample_slots.rows) {
        if (row.loaded) release_slot(row);
    }
}
