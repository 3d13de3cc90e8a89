// Show times from record files, command lines (OSC's among them) and "goto": sums held within
// the show clock's range, time stamps with fields that name no time refused with a log line.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "control/commands.h"
#include "control/records/records.h"
#include "core/log.h"
#include "core/timing.h"
#include "tests/control/commands_fixture.h"

namespace {
// How many of the lines logged since `before` hold `text`.
size_t logged(size_t before, const std::string& text) {
    const std::vector<std::string> lines = log_recent_text(log_count() - before);
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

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
    {"0a:00:00.000,log,odd", 176400000, nullptr},  // any byte counts as a digit, as it always did
};
}  // namespace

TEST_F(Commands, CommandLineTimesStayInTheShowClocksRange) {
    for (const TimeCase& c : time_cases) {
        records_reset_for_test();
        const size_t before = log_count();
        int32_t cursor = 1000;
        std::string line = c.line;
        records_parse_line(&cursor, line, false);
        const std::string args = std::string(c.line).substr(std::string(c.line).rfind(',') + 1);
        EXPECT_EQ(time_of("log", args), c.time) << c.line;
        if (c.reason) {
            EXPECT_EQ(logged(before, c.reason), 1u) << c.line;
        }
    }
    // A cursor that a huge offset took to the end stays there, and one taken back stops at 0.
    records_reset_for_test();
    int32_t cursor = 1000;
    for (const char* text : {"+2000000000,log,a", "+2000000000,log,b", "+-2147483647,log,c", "+-5,log,d"}) {
        std::string line = text;
        records_parse_line(&cursor, line, false);
    }
    EXPECT_EQ(record_snapshot(), (std::vector<Ev>{{0, "log", "c", 0}, {0, "log", "d", 0},
                                                  {SHOW_TIME_MAX, "log", "a", 0}, {SHOW_TIME_MAX, "log", "b", 0}}));
}

TEST_F(Commands, RecordFileTimesStayInTheShowClocksRange) {
    for (const TimeCase& c : time_cases) {
        const size_t before = log_count();
        const std::string text = std::string("00:00:01.000,nop\r\n") + c.line + "\r\nEOF";
        ASSERT_EQ(records_load_text(text.c_str()), 1) << c.line;
        const std::string args = std::string(c.line).substr(std::string(c.line).rfind(',') + 1);
        EXPECT_EQ(time_of("log", args), c.time) << c.line;
        if (c.reason) {
            EXPECT_EQ(logged(before, c.reason), 1u) << c.line;
        }
    }
}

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
    run(0, "timeline_delete_up", "-2147483000");
    EXPECT_TRUE(record_snapshot().empty());
}
