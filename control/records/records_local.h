// What the recorder's files share among themselves: the player's position in the record,
// which every operation that links, unlinks or clears a flag keeps valid.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "control/records/records.h"

// One open or closed chain link of the pass; events name it by its place in the table plus 1.
struct RecordChainNode {
    std::string key;
    uint32_t parent;  // the link it was opened under, 0 none
    int32_t depth;    // 1 for a link under none
};

// A cut or stop line already logged, and how often it came again since.
struct RecordCountedLine {
    std::string text;
    uint64_t more;
};
constexpr size_t RECORD_COUNTED_LINES_MAX = 64;     // distinct lines logged; later ones are only counted
constexpr size_t RECORD_CHAIN_LINKS_MAX = 1u << 16;  // links alive at once

struct RecordPlayState {
    // Every event before this node, in list order, is played: the pass starts here.
    RecordEvent* cursor = &record_events_first;
    RecordEvent* current = nullptr;  // the event whose callbacks run; null once it was deleted
    RecordEvent* resume = nullptr;   // where the walk goes on after `current` was deleted
    bool playing = false;            // a pass is under way
    uint8_t origin = RECORD_LIVE;    // origin of the playing event
    uint8_t append_origin = RECORD_LIVE;  // what records_append gives outside a pass
    uint32_t weight = 1;             // repeat weight of the playing event; appends inherit it
    bool repeat_limit_logged = false;  // one "repeat limit" line per pass
    uint32_t chain = 0;         // link of the playing event, or the innermost link open in its play
    int32_t chain_time = 0;     // the playing event's time: appends at it carry `chain`
    uint32_t tagged = 0;        // unplayed events that carry a link
    // The links, kept while a tagged event waits (a pass stopped by its budget), else
    // emptied at the start of a pass.
    std::vector<RecordChainNode> links;
    std::vector<RecordCountedLine> counted;  // survive passes: one log line per text
    uint64_t unlisted = 0;                   // lines beyond RECORD_COUNTED_LINES_MAX, never logged
    uint32_t made = 0;  // events inserted since the pass began (its second budget, with the steps)
    // Events the insertions walked past looking for their places (the pass's budget and tests count them).
    uint64_t insert_steps = 0;
};
extern RecordPlayState record_play_state;

// Copies a text into an allocation of its length plus one; null when memory ran out. With
// `count` the block is counted in mem_counter (the replacement pairs are).
char* records_copy_text(const char* text, bool count = false);
void records_free_text(char* text, bool count = false);

// An event's origin and, for a remade one, its maker's time.
struct RecordMark {
    uint8_t origin;
    int32_t maker_time;
};
// Inserts in time order (or behind the last event with `at_end`), all allocations made
// before the list is touched. false when memory ran out: the list is then unchanged.
bool records_insert(int32_t time, const char* command, const char* args, uint8_t played, uint32_t weight,
                    bool at_end, RecordMark mark);
// One event of a series: its time and argument text.
struct RecordCopy {
    int32_t time;
    std::string args;
};
// Inserts unplayed events of one command whose times never go down, each where records_insert
// (not at the end) would put it after the ones before, with one walk back from the end for
// them all: the cost is the events plus those they pass, never their square. false when memory
// ran out: the events before the refused one stay.
bool records_insert_series(const char* command, const std::vector<RecordCopy>& copies, uint32_t weight,
                           RecordMark mark);
// Neighbouring events whose time goes down, as the record counts them to know it is in time
// order (tests hold the count to the list).
size_t records_order_falls();
// Switches recording off for the rest of the run, with its log line.
void records_stop_recording();
// Replaces the event's argument text; false (text unchanged) when memory ran out.
bool records_replace_args(RecordEvent& event, const char* text);
