// Test helpers for the recorder.
#include "tests/control/records_fixture.h"

#include "control/records/records_local.h"
#include "core/engine.h"
#include "core/log.h"
#include "core/memory.h"

// Turns the record's linked list into plain values that a test can compare and print, and checks
// the list's links. The snapshot follows next up to the end node and so needs sound links; the
// check stops at the first fault and returns it as text. The fixture resets the recorder before
// and after a test and runs the check on what the test left behind.
std::ostream& operator<<(std::ostream& out, const Ev& e) {
    return out << "{" << e.time << ", " << e.command << ", " << (e.args ? "\"" + *e.args + "\"" : "none") << ", "
               << e.played << "}";
}

std::vector<Ev> record_snapshot() {
    std::vector<Ev> out;
    for (const RecordEvent* e = &record_events_first; e != record_events_end; e = e->next)
        out.push_back({e->time, e->command ? e->command : "<null>",
                       e->args ? std::optional<std::string>(e->args) : std::nullopt, e->played});
    return out;
}

std::string record_links_fault() {
    const RecordEvent* end = record_events_end;
    if (end == &record_events_first) {
        const RecordEvent& f = record_events_first;
        if (f.time || f.command || f.args || f.played || f.prev || f.next) return "empty list with a filled first node";
        return {};
    }
    if (record_events_first.prev) return "first node has a prev";
    if (end->command || end->args || end->played || end->time) return "end node is not empty";
    const RecordEvent* e = &record_events_first;
    size_t steps = 0;
    size_t falls = 0;
    while (e != end) {
        if (!e->command) return "event without a command";
        if (!e->next || e->next->prev != e) return "next and prev do not mirror";
        // Times 9, 1, 5 hold one fall. The pair with the end node is left out: its time is zero
        // and would count as a fall.
        if (e->next != end && e->time > e->next->time) ++falls;
        e = e->next;
        // A bound, so that a ring of nodes ends in a message and not in an endless loop.
        if (++steps > 100000000) return "the list does not reach its end";
    }
    if (falls != records_order_falls())
        return "the record counts " + std::to_string(records_order_falls()) + " falls of time, the list holds " +
               std::to_string(falls);
    return {};
}

void Records::SetUp() {
    records_reset_for_test();
    engine_options.norecord = 0;
    alloc_mem_fail_next(0);
    schedule.emplace(RECORD_SCHEDULED);
}

void Records::TearDown() {
    schedule.reset();
    EXPECT_EQ(record_links_fault(), "");
    alloc_mem_fail_next(0);
    engine_options.norecord = 0;
    records_reset_for_test();
}
