// Show times from record files, command lines (OSC's among them) and "goto": sums held within
// the show clock's range, time stamps with fields that name no time refused with a log line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "control/commands.h"
#include "control/osc/osc.h"
#include "control/records/records.h"
#include "control/triggers.h"
#include "core/log.h"
#include "core/timing.h"
#include "tests/control/commands_fixture.h"

namespace {
// How many of the lines logged since `before` hold `text`.
size_t logged(size_t before, const std::string& text) {
    // Taking the difference of two log counts limits the search to lines written after `before`
    // was read. A caller must therefore read log_count() once its setup is done, or the setup's
    // own lines count too.
    const std::vector<std::string> lines = log_recent_text(log_count() - before);
    // Counts lines, not occurrences: a line that holds the text twice adds one.
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

// Finds an event by command and arguments and gives the time of the first match. No match gives
// nullopt, which the callers compare with a case's expected time, so one comparison covers both
// "recorded at t" and "not recorded at all".
std::optional<int32_t> time_of(const std::string& command, const std::optional<std::string>& args) {
    for (const Ev& e : record_snapshot())
        if (e.command == command && e.args == args) return e.time;
    return std::nullopt;
}

// A line's time, or none with the log's reason, where OSC, typed lines and scripts meet them
// and where a record file meets them.
struct TimeCase {
    const char* line;
    std::optional<int32_t> time;  // at a running time of 1000
    const char* reason;           // logged when refused
};
// The reasons for odd characters fit plain digit arithmetic, where 'a' - '0' is 49 and ' ' - '0'
// is -16. "5a" comes to 5 * 10 + 49 = 99 minutes, "0 " to -16 seconds and "a0" to 490 hours. "0a"
// comes to 49 hours, which is within range, so it needs the separate check for digits.
const TimeCase time_cases[] = {
    {"+2147483647,log,far", SHOW_TIME_MAX, nullptr},
    {"+250,log,near", 1250, nullptr},
    {"99:59:59.999,log,last", SHOW_TIME_MAX, nullptr},
    {"99:99:99.999,log,bad", std::nullopt, "minutes over 59"},
    {"00:60:00.000,log,bad", std::nullopt, "minutes over 59"},
    {"00:00:60.000,log,bad", std::nullopt, "seconds over 59"},
    {"00:5a:00.000,log,bad", std::nullopt, "minutes over 59"},
    {"00:00:0 .000,log,bad", std::nullopt, "a field below 0"},
    {"a0:00:00.000,log,bad", std::nullopt, "outside the show clock's range"},
    {"0a:00:00.000,log,odd", std::nullopt, "a field that is not digits"},
};
}  // namespace

// Runs the shared cases through the parser for typed lines, then sends four offsets through one
// cursor to check that the limits hold when sums follow each other.
TEST_F(Commands, CommandLineTimesStayInTheShowClocksRange) {
    for (const TimeCase& c : time_cases) {
        records_reset_for_test();
        const size_t before = log_count();
        int32_t cursor = 1000;
        std::string line = c.line;
        records_parse_line(&cursor, line, false);
        // The text after the last comma is the event's argument ("near" for "+250,log,near"), and
        // time_of looks the event up by it.
        const std::string args = std::string(c.line).substr(std::string(c.line).rfind(',') + 1);
        EXPECT_EQ(time_of("log", args), c.time) << c.line;
        if (c.reason) {
            // Exactly one line: a refusal that is silent fails, and so does one that is said
            // twice.
            EXPECT_EQ(logged(before, c.reason), 1u) << c.line;
        }
    }
    // A cursor that a huge offset took to the end stays there, and one taken back stops at 0.
    records_reset_for_test();
    // The cursor runs on from line to line. 1000 + 2000000000 is held at SHOW_TIME_MAX
    // (99:59:59.999, or 359999999 ms). Adding 2000000000 again would pass the int32_t limit, so it
    // has to stay there. Taking off 2147483647 stops at 0, and so does taking off 5 more.
    int32_t cursor = 1000;
    for (const char* text : {"+2000000000,log,a", "+2000000000,log,b", "+-2147483647,log,c", "+-5,log,d"}) {
        std::string line = text;
        records_parse_line(&cursor, line, false);
    }
    // Typed lines are kept in order of time, not of entry: c and d at 0 come before a and b,
    // though they were typed later. Events at the same time keep the order they were typed in.
    EXPECT_EQ(record_snapshot(), (std::vector<Ev>{{0, "log", "c", 0}, {0, "log", "d", 0},
                                                  {SHOW_TIME_MAX, "log", "a", 0}, {SHOW_TIME_MAX, "log", "b", 0}}));
}

TEST_F(Commands, RecordFileTimesStayInTheShowClocksRange) {
    for (const TimeCase& c : time_cases) {
        const size_t before = log_count();
        // The nop at one second brings the running time to 1000, the same start the typed lines
        // get from their cursor, so both tests can share one table.
        const std::string text = std::string("00:00:01.000,nop\r\n") + c.line + "\r\nEOF";
        // The load returns 1 for the refused cases too: a line with a bad time is skipped and the
        // rest of the file still loads.
        ASSERT_EQ(records_load_text(text.c_str()), 1) << c.line;
        const std::string args = std::string(c.line).substr(std::string(c.line).rfind(',') + 1);
        EXPECT_EQ(time_of("log", args), c.time) << c.line;
        if (c.reason) {
            EXPECT_EQ(logged(before, c.reason), 1u) << c.line;
        }
    }
}

// A signed offset that leaves the range is held at its nearer end, while a plain number outside it
// is refused: "+2147483000" goes to SHOW_TIME_MAX, but "400000000" moves nothing.
TEST_F(Commands, GotoAndTimelineDeleteUpTakeOnlyTimesOfTheShowClock) {
    struct Case {
        const char* args;
        int32_t at;                 // the event's time
        std::optional<int32_t> to;  // the show time after it; none: refused, the clock stays
    } cases[] = {
        {"-2147483000", 1000, 0},
        {"+2147483000", 1000, SHOW_TIME_MAX},
        {"-500", 1000, 500},
        {"400000000", 1000, std::nullopt},
        {"-7", 0, 0},
        {"99:99:99.999", 1000, std::nullopt},
        {"00:00:02.000", 1000, 2000},
    };
    for (const Case& c : cases) {
        // 4321 is no case's target, so a clock that still shows it was not moved. It also differs
        // from the event times, which shows what an offset counts from: "-500" at 1000 must give
        // 500, not 3821.
        time_seek(4321);
        const size_t before = log_count();
        run(c.at, "goto", c.args);
        EXPECT_EQ(time_now.load(), c.to.value_or(4321)) << c.args;
        if (!c.to) {
            EXPECT_EQ(logged(before, "refused"), 1u) << c.args;
        }
    }
    // A refused cut cuts nothing.
    records_reset_for_test();
    for (int32_t t : {1000, 5000}) records_append(t, "nop", nullptr, 0);
    run(0, "timeline_delete_up", "00:99:00.000");
    EXPECT_EQ(record_snapshot().size(), 2u);
    // The same two events now go, since the offset is held at 0 and both lie after it. This shows
    // that the command does cut, so their survival above is due to the refusal.
    run(0, "timeline_delete_up", "-2147483000");
    EXPECT_TRUE(record_snapshot().empty());
}

// Every command that takes a time reads its text whole as one of its forms or refuses it with
// its line: nothing moves, nothing is scheduled, nothing is cut, no trigger fires.
TEST_F(Commands, ATimeArgumentIsATimeOrItIsRefused) {
    // The ways a time text can come in. Each has its own branch in the switch below, and the
    // checks after the switch are shared by all of them.
    enum Where { GOTO, DELETE_UP, LINE, RECORD, TRIGGER, OSC };
    struct Case {
        Where where;
        const char* text;  // the argument, or the line's time field
        const char* said;  // the refusal's line
    } cases[] = {
        {GOTO, "abc", "goto with a bad time (it takes a time stamp, +n, -n or a number) refused: abc"},
        {GOTO, "12abc", "goto with a bad time (it takes a time stamp, +n, -n or a number) refused: 12abc"},
        {GOTO, "1e9", "goto with a bad time (it takes a time stamp, +n, -n or a number) refused: 1e9"},
        {GOTO, "100:00:00.000", "goto with a bad time (it takes a time stamp, +n, -n or a number) refused: 100:00:00.000"},
        {GOTO, "1:00:00.000", "goto with a bad time (it takes a time stamp, +n, -n or a number) refused: 1:00:00.000"},
        {GOTO, "00:00:02.000x", "goto with a bad time (it takes a time stamp, +n, -n or a number) refused: 00:00:02.000x"},
        {GOTO, "0a:00:00.000", "goto with a bad time (a field that is not digits) refused: 0a:00:00.000"},
        {GOTO, "+abc", "goto with a bad time (it takes a time stamp, +n, -n or a number) refused: +abc"},
        {GOTO, "+12abc", "goto with a bad time (it takes a time stamp, +n, -n or a number) refused: +12abc"},
        {GOTO, "-1e3", "goto with a bad time (it takes a time stamp, +n, -n or a number) refused: -1e3"},
        {GOTO, "+", "goto with a bad time (it takes a time stamp, +n, -n or a number) refused: +"},
        {GOTO, "+$", "goto with a bad time (it takes a time stamp, +n, -n or a number) refused: +$"},
        {GOTO, "5 000", "goto with a bad time (it takes a time stamp, +n, -n or a number) refused: 5 000"},
        {DELETE_UP, "abc", "timeline_delete_up with a bad time (it takes a time stamp, +n, -n or a number) refused: abc"},
        {DELETE_UP, "12abc", "timeline_delete_up with a bad time (it takes a time stamp, +n, -n or a number) refused: 12abc"},
        {DELETE_UP, "100:00:00.000",
         "timeline_delete_up with a bad time (it takes a time stamp, +n, -n or a number) refused: 100:00:00.000"},
        {DELETE_UP, "-2x", "timeline_delete_up with a bad time (it takes a time stamp, +n, -n or a number) refused: -2x"},
        {LINE, "+abc", "Command line with a bad time (an offset that is not +n) skipped: +abc,log,t"},
        {LINE, "+12abc", "Command line with a bad time (an offset that is not +n) skipped: +12abc,log,t"},
        {LINE, "+1e9", "Command line with a bad time (an offset that is not +n) skipped: +1e9,log,t"},
        {LINE, "100:00:00.000", "Command line with a bad time (hours over 99) skipped: 100:00:00.000,log,t"},
        {LINE, "1:00:00.000", "Command line with a bad time (not hh:mm:ss.mmm) skipped: 1:00:00.000,log,t"},
        {LINE, "00:00:02.000x", "Command line with a bad time (not hh:mm:ss.mmm) skipped: 00:00:02.000x,log,t"},
        {RECORD, "+abc", "Record line with a bad time (an offset that is not +n) skipped: +abc,log,t"},
        {RECORD, "+12abc", "Record line with a bad time (an offset that is not +n) skipped: +12abc,log,t"},
        {RECORD, "100:00:00.000", "Record line with a bad time (hours over 99) skipped: 100:00:00.000,log,t"},
        {RECORD, "12:3:00.000", "Record line with a bad time (not hh:mm:ss.mmm) skipped: 12:3:00.000,log,t"},
        {TRIGGER, "abc", "time trigger with a bad time refused: it takes a time stamp or a number: abc"},
        {TRIGGER, "12abc", "time trigger with a bad time refused: it takes a time stamp or a number: 12abc"},
        {TRIGGER, "00:99:00.000", "time trigger with a bad time refused: it takes a time stamp or a number: 00:99:00.000"},
        // Past the show clock's end, as goto refuses it: it would never fire.
        {TRIGGER, "99999999999", "time trigger with a bad time refused: it takes a time stamp or a number: 99999999999"},
        {GOTO, "99999999999", "goto with a time outside the show clock's range refused: 99999999999"},
        // An OSC line's bad time is said as a typed line's, not taken for an unknown word.
        {OSC, "100:00:00.000", "Command line with a bad time (hours over 99) skipped: 100:00:00.000,log,t"},
        {OSC, "00:00:01.5", "Command line with a bad time (not hh:mm:ss.mmm) skipped: 00:00:01.5,log,t"},
        {OSC, "+abc", "Command line with a bad time (an offset that is not +n) skipped: +abc,log,t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        records_reset_for_test();
        triggers_reset_for_test();
        time_seek(4321);
        // These two events match the two nop lines in the RECORD branch's text. Loading a file
        // replaces the events, so keep both places alike or the shared snapshot comparison fails
        // for RECORD.
        for (int32_t t : {1000, 5000}) records_append(t, "nop", nullptr, 0);
        const std::vector<Ev> before_events = record_snapshot();
        const size_t before = log_count();
        const std::string line = std::string(c.text) + ",log,t";
        switch (c.where) {
        case GOTO: run(3000, "goto", c.text); break;
        case DELETE_UP: run(0, "timeline_delete_up", c.text); break;
        case LINE: {
            int32_t cursor = 3000;
            std::string typed = line;
            records_parse_line(&cursor, typed, false);
            // A skipped line must leave the cursor alone, or the offsets of the lines after it
            // would count from a wrong time.
            EXPECT_EQ(cursor, 3000);
            break;
        }
        case RECORD: {
            // The bad line comes last before EOF, so the two good events before it must load and
            // it must add none.
            const std::string text = "00:00:01.000,nop\r\n00:00:05.000,nop\r\n" + line + "\r\nEOF";
            ASSERT_EQ(records_load_text(text.c_str()), 1);
            break;
        }
        case TRIGGER:
            // The time is the trigger's second field, and the command to fire follows it, as in
            // "time,abc,log,fired".
            run(0, "trigger", (std::string("time,") + c.text + ",log,fired").c_str());
            triggers_fire(TRIGGER_TIME);
            triggers_fire(TRIGGER_TIME);  // spent: refused once
            ASSERT_EQ(trigger_list.size(), 1u);
            // The refused trigger stays in the list but is marked done, so the second
            // triggers_fire does not repeat the refusal. The count of one after the switch depends
            // on this.
            EXPECT_EQ(trigger_list[0].done, 1);
            break;
        case OSC: {
            // The engine's address is set to the one the message carries, so that the line is
            // taken as meant for this engine.
            std::snprintf(osc_engine_address, sizeof osc_engine_address, "/velmora");
            std::string address = "/velmora", typed = line;
            osc_handle_message(address.data(), typed.data(), 3000);
            EXPECT_EQ(logged(before, "an unknown command word"), 0u);
            break;
        }
        }
        EXPECT_EQ(time_now.load(), 4321);
        EXPECT_EQ(record_snapshot(), before_events);
        // `said` holds the whole line with its reason, so a refusal for another reason fails here
        // even though nothing moved.
        EXPECT_EQ(logged(before, c.said), 1u) << c.said;
    }
    triggers_reset_for_test();

    // The same refusal again is counted, not logged again.
    const size_t before = log_count();
    // The first "abc" is logged and the next two are only counted. The different line from "xyz"
    // ends the run and brings out the count of 2, so without it the summary checked below would
    // not be due yet.
    for (int k = 0; k < 3; ++k) run(3000, "goto", "abc");
    run(3000, "goto", "xyz");
    EXPECT_EQ(logged(before, "refused: abc"), 1u);
    EXPECT_EQ(logged(before, "(last line repeated 2 times)"), 1u);
}

// The good forms read as they always did, blanks around them aside.
TEST_F(Commands, EveryFormOfATimeStillReads) {
    records_reset_for_test();
    records_define_add("d", 250);
    // Signs combine with the value's own: "--100" is 3000 - (-100) = 3100, and "+-$d" is 3000 +
    // (-250) = 2750. An undefined name counts as 0, so "+$none" stays at 3000.
    struct Case {
        const char* args;
        int32_t to;  // after a goto at 3000
    } gotos[] = {
        {"5000", 5000},        {" 5000 ", 5000},   {"+500", 3500},       {"-500", 2500},  {"+$d", 3250},
        {"-$d", 2750},         {"+-$d", 2750},     {"00:00:02.000", 2000}, {"+-100", 2900}, {"--100", 3100},
        {" 00:01:00.000", 60000}, {"+0", 3000},     {"0", 0},             {"+$none", 3000},
        {"-$none", 3000},
    };
    const size_t before = log_count();
    for (const Case& c : gotos) {
        time_seek(4321);
        run(3000, "goto", c.args);
        EXPECT_EQ(time_now.load(), c.to) << c.args;
    }
    // An undefined name still reads as 0, and is named once.
    EXPECT_EQ(logged(before, "Record define $none is not defined: it reads as 0"), 1u);
    // This wider text also counts messages about other names. One match in total means that $none,
    // used by two cases, was reported once and that $d was found.
    EXPECT_EQ(logged(before, "is not defined"), 1u);
    struct Line {
        const char* line;
        int32_t time;  // from a cursor (or running time) of 3000
    } lines[] = {
        {"+500,log,a", 3500}, {"+$d,log,a", 3250}, {"+-$d,log,a", 2750}, {"+-100,log,a", 2900},
        {"00:00:02.000,log,a", 2000}, {"log,a", 3000}, {"+ 7,log,a", 3007},
    };
    for (const Line& l : lines) {
        records_reset_for_test();
        // The define is added again after the reset, so a case does not depend on whether the
        // reset keeps it.
        records_define_add("d", 250);
        int32_t cursor = 3000;
        std::string typed = l.line;
        records_parse_line(&cursor, typed, false);
        EXPECT_EQ(record_snapshot(), (std::vector<Ev>{{l.time, "log", "a", 0}})) << l.line;
        const std::string text = std::string("00:00:03.000,nop\r\n") + l.line + "\r\nEOF";
        ASSERT_EQ(records_load_text(text.c_str()), 1);
        // The typed event is gone, as the load replaces what was there. Events from a file keep
        // the file's order, unlike typed ones: for "+-$d" the log at 2750 is expected after the
        // nop at 3000.
        EXPECT_EQ(record_snapshot(), (std::vector<Ev>{{3000, "nop", std::nullopt, 0}, {l.time, "log", "a", 0}}))
            << "record: " << l.line;
    }
}
