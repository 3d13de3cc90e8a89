// The record: insertion in time order, cutting, searching, bulk flag changes and emptying.
#include <cassert>
#include <cstring>

#include "control/records/records.h"
#include "control/records/records_local.h"
#include "core/engine.h"
#include "core/log.h"
#include "core/memory.h"

RecordEvent record_events_first{};
RecordEvent* record_events_end = &record_events_first;
uint8_t record_enabled = 1;
RecordPlayState record_play_state;

char* records_copy_text(const char* text, bool count) {
    const size_t size = std::strlen(text) + 1;
    char* copy = nullptr;
    if (!alloc_mem(&copy, size, count)) return nullptr;
    std::memcpy(copy, text, size);
    return copy;
}

void records_free_text(char* text, bool count) {
    if (text) free_mem(text, std::strlen(text) + 1, count);
}

namespace {
RecordPlayState& play = record_play_state;

bool list_empty() { return record_events_end == &record_events_first; }

// Only a record file read as it stands puts an event before an earlier one; every other
// insertion keeps the order of time. While the record is in that order, the place of an event
// is the same found from any event at or before its time: a run of insertions in rising time
// (a script's lines, a block's copies) goes on from the one before, not from the end.
struct RecordOrder {
    size_t falls = 0;               // neighbouring events whose time goes down
    RecordEvent* finger = nullptr;  // the event inserted last, while it stays in the record
};
RecordOrder order;

bool falls(const RecordEvent* a, const RecordEvent* b) {
    return a != record_events_end && b != record_events_end && a->time > b->time;
}

// Releases a node that is being unlinked and moves the player's pointers that stood on it to
// `survivor`, the node that follows the deleted run.
void release_node(RecordEvent* node, RecordEvent* survivor) {
    if (order.finger == node) order.finger = nullptr;
    if (node->chain) --play.tagged;
    if (play.cursor == node) play.cursor = survivor;
    if (play.resume == node) play.resume = survivor;
    if (play.current == node) {
        play.current = nullptr;
        play.resume = survivor;
    }
    records_free_text(node->command);
    records_free_text(node->args);
    free_mem(node, sizeof(RecordEvent), false);
}
}  // namespace

size_t records_order_falls() { return order.falls; }

void records_stop_recording() {
    record_enabled = 0;
    log_line("Record ALLOC ERROR - stopping event recording");
}

namespace {
// Links a new event in before `s`: the end node puts it behind the last event, the first node
// before every event. `cursor_behind` says the cursor stands at or after `s`. Null when memory
// ran out: the list is then unchanged.
RecordEvent* place_before(RecordEvent* s, bool cursor_behind, int32_t time, const char* command, const char* args,
                          uint8_t played, uint32_t weight, RecordMark mark) {
    // Only what plays in this pass at the playing event's own time can close a cycle.
    const uint32_t chain = !played && play.playing && time == play.chain_time ? play.chain : 0;
    char* command_copy = records_copy_text(command);
    char* args_copy = command_copy && args ? records_copy_text(args) : nullptr;
    RecordEvent* node = nullptr;
    if (!command_copy || (args && !args_copy) || !alloc_mem(&node, sizeof(RecordEvent), false)) {
        records_free_text(command_copy);
        records_free_text(args_copy);
        return nullptr;
    }

    RecordEvent* placed;
    if (s == record_events_end) {
        // The end node takes the event and the new node becomes the end.
        s->time = time;
        s->command = command_copy;
        s->args = args_copy;
        s->played = played;
        s->repeat_weight = weight;
        s->chain = chain;
        s->origin = mark.origin;
        s->maker_time = mark.maker_time;
        s->next = node;
        node->prev = s;
        node->next = node;
        record_events_end = node;
        placed = s;
    } else if (s == &record_events_first) {
        // Earlier than every event: the first event moves into the new node.
        *node = record_events_first;
        node->prev = &record_events_first;
        node->next->prev = node;
        record_events_first =
            RecordEvent{time, command_copy, args_copy, played, nullptr, node, weight, chain, mark.origin, mark.maker_time};
        if (play.current == &record_events_first) play.current = node;
        if (play.resume == &record_events_first) play.resume = node;
        placed = &record_events_first;
    } else {
        *node = RecordEvent{time, command_copy, args_copy, played, s->prev, s, weight, chain, mark.origin, mark.maker_time};
        s->prev->next = node;
        s->prev = node;
        placed = node;
    }
    if (cursor_behind && !played) play.cursor = placed;
    if (chain) ++play.tagged;
    if (play.playing) ++play.made;
    return placed;
}
}  // namespace

bool records_insert(int32_t time, const char* command, const char* args, uint8_t played, uint32_t weight,
                    bool at_end, RecordMark mark) {
    RecordEvent* s = record_events_end;
    bool cursor_behind = s == play.cursor;  // the cursor stands at or after the new event
    const bool falling = at_end && !list_empty() && record_events_end->prev->time > time;
    if (!at_end && order.falls == 0 && order.finger && order.finger->time <= time) {
        s = order.finger->next;
        while (s != record_events_end && s->time <= time) {
            s = s->next;
            ++play.insert_steps;
        }
        // In time order every event after the place is later than the new one, every one before not.
        cursor_behind = play.cursor == record_events_end || play.cursor->time > time;
    } else if (!at_end) {
        while (s != &record_events_first && s->prev->time > time) {
            s = s->prev;
            ++play.insert_steps;
            if (s == play.cursor) cursor_behind = true;
        }
    }
    RecordEvent* placed = place_before(s, cursor_behind, time, command, args, played, weight, mark);
    if (!placed) return false;
    if (falling) ++order.falls;
    order.finger = placed;
    return true;
}

bool records_insert_series(const char* command, const std::vector<RecordCopy>& copies, uint32_t weight,
                           RecordMark mark) {
    // Copy i goes after the last event at or before its time, behind the copies before it that
    // went there too: the places come from one walk back from the end, latest copy first, which
    // the copies (never earlier than the one before) only take further back.
    std::vector<RecordEvent*> places(copies.size());  // the event each goes before; null: the end
    RecordEvent* s = record_events_end;
    bool cursor_behind = s == play.cursor;  // at or after the first copy's place
    for (size_t i = copies.size(); i-- > 0;) {
        assert(i + 1 == copies.size() || copies[i].time <= copies[i + 1].time);
        while (s != &record_events_first && s->prev->time > copies[i].time) {
            s = s->prev;
            ++play.insert_steps;
            if (s == play.cursor) cursor_behind = true;
        }
        places[i] = s == record_events_end ? nullptr : s;
    }
    // The cursor, once on the first copy, stands before every later copy's place.
    RecordEvent* placed = nullptr;
    for (size_t i = 0; i < copies.size(); ++i) {
        RecordEvent* before = places[i] ? places[i] : record_events_end;
        // The end node and the first node take an event in place: the next copy for the same
        // place goes directly behind the one before it.
        if (i > 0 && places[i] == places[i - 1]) before = placed->next;
        placed = place_before(before, i == 0 && cursor_behind, copies[i].time, command, copies[i].args.c_str(), 0,
                              weight, mark);
        if (!placed) return false;
        order.finger = placed;
    }
    return true;
}

int records_line_fits(int32_t time, const char* command, const char* args) {
    char stamp[RECORD_TIMESTAMP_SIZE];
    records_format_timestamp(stamp, time);
    size_t length = std::strlen(stamp) + 1 + std::strlen(command) + 2;
    if (args) length += 1 + std::strlen(args);
    return length <= static_cast<size_t>(RECORD_LINE_SIZE - 1) ? 1 : 0;
}

void records_append(int32_t time, const char* command, const char* args, uint8_t played) {
    if (!record_enabled) return;
    if (engine_options.norecord) return;
    if (!records_line_fits(time, command, args)) {
        log_printf("Record line too long, event not recorded: %.60s", command);
        return;
    }
    RecordMark mark{play.append_origin, 0};
    if (play.playing) {
        mark = play.origin == RECORD_LIVE ? RecordMark{RECORD_LIVE, 0} : RecordMark{RECORD_REMADE, play.chain_time};
    }
    if (!records_insert(time, command, args, played ? 1 : 0, play.weight, false, mark)) records_stop_recording();
}

RecordOriginScope::RecordOriginScope(RecordOrigin origin) : saved_(play.append_origin) { play.append_origin = origin; }
RecordOriginScope::~RecordOriginScope() { play.append_origin = saved_; }

void records_cut_after(int32_t time) {
    if (list_empty()) return;
    RecordEvent* e = &record_events_first;
    while (e != record_events_end && e->time <= time) e = e->next;
    if (e == record_events_end) return;
    if (e == &record_events_first) {
        records_clear();
        return;
    }
    RecordEvent* last = e->prev;
    RecordEvent* end = record_events_end;
    if (falls(last, e)) --order.falls;
    while (e != end) {
        RecordEvent* next = e->next;
        if (falls(e, next)) --order.falls;
        release_node(e, end);
        e = next;
    }
    last->next = end;
    end->prev = last;
}

int32_t records_find_time(const char* command) {
    for (RecordEvent* e = &record_events_first; e != record_events_end; e = e->next)
        if (std::strcmp(e->command, command) == 0) return e->time;
    return -1;
}

void records_mark_played_until(int32_t time) {
    for (RecordEvent* e = &record_events_first; e != record_events_end; e = e->next)
        if (!e->played && e->time <= time) {
            e->played = 1;
            if (e->chain) {  // skipped, never played: its link is not waited for
                e->chain = 0;
                --play.tagged;
            }
        }
}

namespace {
bool replays_from(const RecordEvent& e, int32_t time) {
    if (!e.played || e.time < time) return false;
    if (e.origin == RECORD_LIVE) return false;
    return e.origin != RECORD_REMADE || e.maker_time < time;
}

// An event that its maker, played again from `time` on, makes anew: kept, a played one would
// stay behind as one more copy for every seek back over its maker, and one still waiting would
// play twice. What was made at the playing event's time and waits stays: its pass plays it.
bool remade_again(const RecordEvent& e, int32_t time) {
    if (e.origin != RECORD_REMADE || e.maker_time < time) return false;
    return e.played || !play.playing || e.maker_time != play.chain_time;
}
}  // namespace

void records_unmark_from(int32_t time) {
    bool cursor_seen = false;
    for (RecordEvent* e = &record_events_first; e != record_events_end; e = e->next) {
        if (e == play.cursor) cursor_seen = true;
        // The static first node is never released; one there stays, as it always did.
        while (e != &record_events_first && e != record_events_end && remade_again(*e, time)) {
            RecordEvent* next = e->next;
            order.falls -= size_t{falls(e->prev, e)} + size_t{falls(e, next)} - size_t{falls(e->prev, next)};
            e->prev->next = next;
            next->prev = e->prev;
            release_node(e, next);
            e = next;
            if (e == play.cursor) cursor_seen = true;
        }
        if (e == record_events_end) break;
        if (replays_from(*e, time)) {
            e->played = 0;
            if (!cursor_seen) {
                play.cursor = e;
                cursor_seen = true;
            }
        }
    }
}

void records_clear() {
    if (!list_empty()) {
        RecordEvent* e = record_events_first.next;
        RecordEvent* end = record_events_end;
        for (;;) {
            RecordEvent* next = e->next;
            const bool last = e == end;
            release_node(e, &record_events_first);
            if (last) break;
            e = next;
        }
    }
    records_free_text(record_events_first.command);
    records_free_text(record_events_first.args);
    record_events_first = RecordEvent{};
    record_events_end = &record_events_first;
    order = RecordOrder{};
    play.cursor = &record_events_first;
    play.tagged = 0;
    if (play.current) {
        play.current = nullptr;
        play.resume = &record_events_first;
    }
    if (play.resume) play.resume = &record_events_first;
}

void records_prune_played() {
    if (list_empty() || !record_events_first.played) return;
    RecordEvent* e = record_events_first.next;
    RecordEvent* survivor = e;
    while (survivor != record_events_end && survivor->played) survivor = survivor->next;
    if (falls(&record_events_first, e)) --order.falls;
    if (falls(&record_events_first, survivor)) ++order.falls;
    while (e != survivor) {
        RecordEvent* next = e->next;
        if (falls(e, next)) --order.falls;
        release_node(e, survivor);
        e = next;
    }
    record_events_first.next = survivor;
    survivor->prev = &record_events_first;
}

void records_reset_for_test() {
    records_clear();
    const uint8_t append_origin = play.append_origin;  // an open RecordOriginScope stays open
    record_play_state = RecordPlayState{};
    play.append_origin = append_origin;
    record_enabled = 1;
    record_define_count = 0;
    records_undefined_logged_reset();
    for (int32_t i = 0; i < record_replacement_count; ++i) {
        records_free_text(record_replacements[i].name, true);
        records_free_text(record_replacements[i].value, true);
        record_replacements[i] = ReplacePair{};
    }
    record_replacement_count = 0;
    record_pre_handler = nullptr;
    record_executor = nullptr;
}
