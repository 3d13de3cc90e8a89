// What the recorder's files share among themselves: the player's position in the record,
// which every operation that links, unlinks or clears a flag keeps valid.
#pragma once
#include <cstdint>

#include "control/records.h"

struct RecordPlayState {
    // Every event before this node, in list order, is played: the pass starts here.
    RecordEvent* cursor = &record_events_first;
    RecordEvent* current = nullptr;  // the event whose callbacks run; null once it was deleted
    RecordEvent* resume = nullptr;   // where the walk goes on after `current` was deleted
    bool playing = false;            // a pass is under way
    uint32_t weight = 1;             // repeat weight of the playing event; appends inherit it
    bool repeat_limit_logged = false;  // one "repeat limit" line per pass
};
extern RecordPlayState record_play_state;

// Copies a text into an allocation of its length plus one; null when memory ran out. With
// `count` the block is counted in mem_counter (the replacement pairs are).
char* records_copy_text(const char* text, bool count = false);
void records_free_text(char* text, bool count = false);

// Inserts in time order (or behind the last event with `at_end`), all allocations made
// before the list is touched. false when memory ran out: the list is then unchanged.
bool records_insert(int32_t time, const char* command, const char* args, uint8_t played, uint32_t weight,
                    bool at_end);
// Switches recording off for the rest of the run, with its log line.
void records_stop_recording();
// Replaces the event's argument text; false (text unchanged) when memory ran out.
bool records_replace_args(RecordEvent& event, const char* text);
