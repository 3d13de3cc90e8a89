// The replay player with a fake command layer: due tests, order, the pre-handler, brace
// macros, repeat series, changes to the record during a pass, and the pass's start cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "control/records/records.h"
#include "control/records/records_local.h"
#include "core/engine.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/text.h"
#include "platform/crt_rand.h"
#include "tests/control/records_fixture.h"

namespace {

using List = std::vector<Ev>;

// Drives the replay player with a fake pre-handler and a fake executor in place of the command
// layer. A pass hands a due event to the pre-handler, expands it if it was not taken, and gives it
// to the executor, which notes it in a shared list. Two hooks let a test change the record in the
// middle of a pass; Player clears them and the list before a test. Repeat series and the pass's
// cursor are also compared with slow, plain models that run on the same seeded records.
struct Executed {
    int32_t time;
    std::string command;
    std::optional<std::string> args;
    bool operator==(const Executed&) const = default;
};
// An event without arguments prints as none, one with an empty text prints nothing there.
std::ostream& operator<<(std::ostream& out, const Executed& r) {
    return out << "{" << r.time << ", " << r.command << ", " << (r.args ? *r.args : "none") << "}";
}

// Shared by the fake handlers and the tests. The player takes plain handlers, so what they note
// and the hooks they call live outside of them.
std::vector<Executed> executed;
int pre_calls = 0;
std::function<void(RecordEvent&)> on_execute;
std::function<void(RecordEvent&)> on_pre;

// The command layer's pre-handler as the engine has it: "set" stores a replacement pair,
// "trigger" and "trigger_remove" are taken and nothing else.
int fake_pre(RecordEvent& e) {
    ++pre_calls;
    const std::string command = e.command;
    int taken = command == "trigger" || command == "trigger_remove" ? 1 : 0;
    if (command == "set") {
        const std::string args = e.args ? e.args : "";
        // For "str,Mode,{rnd,1,3}, Fast" the value is what follows the second comma, with its own
        // commas, braces and spaces. With fewer than two commas nothing is stored, but the event
        // still counts as taken.
        const size_t first = args.find(',');
        const size_t second = first == std::string::npos ? first : args.find(',', first + 1);
        if (second != std::string::npos && csv_first_field(args) == "str")
            records_replace(csv_second_field(args).c_str(), args.c_str() + second + 1);
        taken = 1;
    }
    if (on_pre) on_pre(e);  // last: it may delete the event
    return taken;
}

void fake_exec(RecordEvent& e) {
    // Noted before the hook runs, because the hook may delete the event; the entry holds copies of
    // its texts.
    executed.push_back({e.time, e.command, e.args ? std::optional<std::string>(e.args) : std::nullopt});
    if (on_execute) on_execute(e);
}

void play(int32_t time) { records_play(time, fake_pre, fake_exec); }

std::vector<std::string> executed_args() {
    std::vector<std::string> out;
    for (const Executed& r : executed) out.push_back(r.args.value_or("<none>"));
    return out;
}

class Player : public Records {
protected:
    void SetUp() override {
        Records::SetUp();
        executed.clear();
        pre_calls = 0;
        on_execute = nullptr;
        on_pre = nullptr;
        // A fixed seed makes the random blocks draw the same numbers on each run of a test.
        crt_srand(7);
    }
    void TearDown() override {
        // A hook may hold references to a test's local variables, which are gone by now.
        on_execute = nullptr;
        on_pre = nullptr;
        Records::TearDown();
    }
};

TEST_F(Player, PlaysDueEventsOnceInListOrder) {
    play(1000);
    EXPECT_EQ(pre_calls, 0);

    // The list is not in time order. A pass to 1000 must go past "nine" and not stop there, and a
    // pass to 9000 plays "nine" before "later", since the order is that of the list.
    records_load_text("00:00:09.000,nine\n00:00:01.000,one\n00:00:01.000,one-b\n00:00:01.001,later\n");
    // Time 0 lies before the other events, so this played one goes to the front, where the passes
    // have to step over it.
    records_append(0, "history", nullptr, 1);
    play(999);
    EXPECT_TRUE(executed.empty());
    play(1000);
    EXPECT_EQ(executed, (std::vector<Executed>{{1000, "one", {}}, {1000, "one-b", {}}}));
    play(1000);  // played events do not play again
    EXPECT_EQ(executed.size(), 2u);
    play(9000);
    EXPECT_EQ(executed, (std::vector<Executed>{{1000, "one", {}}, {1000, "one-b", {}}, {9000, "nine", {}}, {1001, "later", {}}}));
    EXPECT_EQ(pre_calls, 4);  // history is passed over
}

TEST_F(Player, ThePreHandlerTakesSetAndTriggersUnexpanded) {
    // The four events share one time and play in the order of arrival, so the pair is stored
    // before "run" asks for it. The name is found as MODE although it was given as Mode: the field
    // functions and the expansion bring both to lower case. The stored value holds a block itself,
    // which is put in as text and not expanded again.
    records_append(10, "set", "str,Mode,{rnd,1,3}, Fast", 0);
    records_append(10, "trigger", "{rnd,1,3}", 0);
    records_append(10, "trigger_remove", nullptr, 0);
    records_append(10, "run", "x{str,MODE}y", 0);
    // The played flag is set before the handlers are called, so an unmark made inside one of them
    // is not overwritten afterwards.
    on_pre = [](RecordEvent& e) { EXPECT_EQ(e.played, 1); };
    play(10);
    EXPECT_EQ(pre_calls, 4);
    EXPECT_EQ(executed, (std::vector<Executed>{{10, "run", "x{rnd,1,3}, Fasty"}}));
    EXPECT_EQ(record_snapshot()[1].args, "{rnd,1,3}");  // a consumed event keeps its block
}

struct MacroCase {
    const char* args;  // null: no argument text
    const char* runs;  // what the executor gets and the event keeps
};

TEST_F(Player, BraceMacrosExpandTheFirstBlockOrLeaveTheTextAlone) {
    records_define_add("x", 10);
    records_replace("mode", "fast");
    records_replace("a", "{rnd,1,3}");
    records_replace("", "empty-name");
    const std::string long_value(80, 'v');
    records_replace("long", long_value.c_str());
    const std::string long_field = "{rnd,5," + std::string(32, '5') + "}";
    // A semicolon leaves the whole text alone, as does a closing brace before the first opening
    // one. Missing numbers count as 0: "{rnd}" draws between 0 and 0, while "{rnd,1}" has its
    // bounds reversed and stays. Bounds are clamped to -512 and 512 first, so 600 to 700 gives
    // 512. An unknown name in a str block gives no text.
    const MacroCase cases[] = {
        {nullptr, nullptr},
        {"", ""},
        {"a;{rnd,1,3}", "a;{rnd,1,3}"},
        {"x}{rnd,1,3}", "x}{rnd,1,3}"},
        {"{rnd,1,3", "{rnd,1,3"},
        {"a}b", "a}b"},
        {"a}b{rnd,1,2}", "a}b{rnd,1,2}"},
        {"{rnd,5,5}", "5"},
        {"{rnd}", "0"},
        {"{rnd,1}", "{rnd,1}"},
        {"{rnd,9,3}", "{rnd,9,3}"},
        {"{rnd,600,700}", "512"},
        {"{rnd,-900,-600}", "-512"},
        {"{rnd,$X,$x}", "10"},
        {"{rnd,5,5,9}", "5"},
        {"x{str,Mode}y", "xfasty"},
        {"x{str,none}y", "xy"},
        {"{str}", "empty-name"},
        {"x{str,a}", "x{rnd,1,3}"},
        {"{foo,1}", "{foo,1}"},
        {"{}", "{}"},
        {"{ { , 1}", "{ { , 1}"},
        {"a{str,long}", "a{str,long}"},  // 81 characters would pass the expanded text
        {long_field.c_str(), long_field.c_str()},
    };
    for (const MacroCase& c : cases) {
        // The reset also empties the defines and replacement pairs, so they are entered again for
        // each case.
        records_reset_for_test();
        records_define_add("x", 10);
        records_replace("mode", "fast");
        records_replace("a", "{rnd,1,3}");
        records_replace("", "empty-name");
        records_replace("long", long_value.c_str());
        executed.clear();
        records_append(0, "go", c.args, 0);
        play(0);
        ASSERT_EQ(executed.size(), 1u) << (c.args ? c.args : "none");
        const std::optional<std::string> runs = c.runs ? std::optional<std::string>(c.runs) : std::nullopt;
        EXPECT_EQ(executed[0].args, runs) << (c.args ? c.args : "none");
        // The expanded text replaces the event's own, so the record must show what the executor
        // got.
        EXPECT_EQ(record_snapshot()[0].args, runs);
        EXPECT_EQ(record_snapshot()[0].played, 1);
    }
}

TEST_F(Player, ATextBeyondTheWorkingCopyIsLeftAsItIs) {
    // 8 characters, 119 spaces and the closing brace. The next length down, 127, is the longest
    // that expands.
    std::string long_args = "{rnd,5,5" + std::string(119, ' ') + "}";  // 128 characters
    RecordEvent event{0, nullptr, long_args.data(), 1, nullptr, nullptr, 1};
    records_expand_event(event);  // an expansion would release the text, which is not its own
    EXPECT_EQ(event.args, long_args.data());
    long_args.erase(8, 1);
    records_append(0, "go", nullptr, 0);
    // Put in place directly, since records_append would refuse it: 127 characters of arguments and
    // a stamp make a longer line than a saved one may be.
    ASSERT_TRUE(records_replace_args(record_events_first, long_args.c_str()));
    records_expand_event(record_events_first);
    EXPECT_STREQ(record_events_first.args, "5");
}

TEST_F(Player, RandomBlocksDrawInTheirClampedRange) {
    records_define_add("x", 10);
    struct Range {
        const char* args;
        const char* prefix;
        const char* suffix;
        int low;
        int high;
    };
    // The keyword may be in capitals with spaces around the fields, bounds beyond 512 are clamped,
    // and a define may carry a minus sign.
    const Range ranges[] = {
        {"x{rnd,1,3}y", "x", "y", 1, 3},
        {"a{ RND , 1 , 3 }b", "a", "b", 1, 3},
        {"{rnd,-2000,2000}", "", "", -512, 512},
        {"{rnd,-$x,$x}", "", "", -10, 10},
    };
    for (const Range& r : ranges) {
        std::set<int> seen;
        for (int i = 0; i < 400; ++i) {
            // Clears the events but not the defines, which the last range needs.
            records_clear();
            executed.clear();
            records_append(0, "go", r.args, 0);
            play(0);
            std::string text = *executed.at(0).args;
            // A search that starts at position 0 going backward can match there and nowhere else,
            // so this tests the start of the text.
            ASSERT_EQ(text.rfind(r.prefix, 0), 0u) << text;
            ASSERT_GE(text.size(), std::strlen(r.suffix));
            ASSERT_EQ(text.substr(text.size() - std::strlen(r.suffix)), r.suffix) << text;
            text = text.substr(std::strlen(r.prefix), text.size() - std::strlen(r.prefix) - std::strlen(r.suffix));
            const int value = std::stoi(text);
            EXPECT_GE(value, r.low);
            EXPECT_LE(value, r.high);
            seen.insert(value);
        }
        // 400 draws are enough to see the 3 or 21 values of the narrow ranges, but cannot cover
        // the 1025 values from -512 to 512.
        if (r.high - r.low < 30) {
            EXPECT_EQ(seen.size(), static_cast<size_t>(r.high - r.low + 1)) << r.args;
        }
    }
}

TEST_F(Player, OneBlockPerPlayAndAReplayKeepsTheExpandedText) {
    records_append(0, "go", "{rnd,1,3}{rnd,4,6}", 0);
    play(0);
    const std::string first = *executed.at(0).args;
    // One digit and the nine characters of the second block, which this play left alone.
    ASSERT_EQ(first.size(), 10u);
    EXPECT_EQ(first.substr(1), "{rnd,4,6}");
    // The event is released but keeps its expanded text, so the next play finds the second block
    // as the first one left. After that there is no block and the text stays the same.
    records_unmark_from(0);
    play(0);
    const std::string second = *executed.at(1).args;
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0], first[0]);
    EXPECT_TRUE(second[1] >= '4' && second[1] <= '6');
    records_unmark_from(0);
    play(0);
    EXPECT_EQ(*executed.at(2).args, second);
}

// One block, the text its own event then runs with, and the copies it leaves, as offsets from the
// event's time.
struct RepeatCase {
    const char* block;
    const char* runs;
    std::vector<std::pair<int32_t, std::string>> copies;  // offset, text
};

TEST_F(Player, RepeatSeriesMatchTheWorkedTable) {
    // A value v stands at (v - start) * duration / (end - start), rounded down: 3 of 10 over 1000
    // gives 300, 1 of 3 gives 333. The end value gets a copy at the full duration even if the step
    // jumps over it, as from 9 to 10. With start and end equal the event keeps its block and the
    // one copy carries the value. Numbers are clamped: 20000 becomes 10240 and 100000 becomes
    // 65536.
    const RepeatCase cases[] = {
        {"<{for,0,10,3,1000}>", "<0>", {{300, "<3>"}, {600, "<6>"}, {900, "<9>"}, {1000, "<10>"}}},
        {"<{for,10,0,3,1000}>", "<10>", {{300, "<7>"}, {600, "<4>"}, {900, "<1>"}, {1000, "<0>"}}},
        {"<{for,0,3,1,1000}>", "<0>", {{333, "<1>"}, {666, "<2>"}, {1000, "<3>"}}},
        {"<{for,3,0,1,1000}>", "<3>", {{333, "<2>"}, {666, "<1>"}, {1000, "<0>"}}},
        {"<{for,0,10,20,1000}>", "<0>", {{1000, "<10>"}}},
        {"<{for,5,5,1,1000}>", "<{for,5,5,1,1000}>", {{1000, "<5>"}}},
        {"{FOR , 20000, 10239, 600, 100000}", "10240", {{65536, "10239"}}},
        {"{for,0,5,0,1000}", "0", {{1000, "5"}}},  // a step of 0 ends after the first repetition
        {"{for,0,5,-3,1000}", "0", {{1000, "5"}}},
        {"{for}", "{for}", {{0, "0"}}},
        {"{for,0,2,1,10,99}{rnd,1,1}", "0{rnd,1,1}", {{5, "1{rnd,1,1}"}, {10, "2{rnd,1,1}"}}},
    };
    for (const RepeatCase& c : cases) {
        records_reset_for_test();
        executed.clear();
        records_append(5000, "go", c.block, 0);
        // Far behind the longest series, which ends at 5000 + 65536, so the copies have to be
        // placed in front of an event that is already there.
        records_append(2000000, "far", nullptr, 0);
        play(5000);
        // "{for}" has a duration of 0, so its copy is due at once and plays in the same pass.
        ASSERT_EQ(executed.size(), std::string(c.block) == "{for}" ? 2u : 1u) << c.block;
        EXPECT_EQ(executed[0].args, c.runs) << c.block;
        const List list = record_snapshot();
        std::vector<std::pair<int32_t, std::string>> copies;
        // Starts behind the event itself and keeps the copies alone.
        for (size_t i = 1; i < list.size(); ++i)
            if (list[i].command == "go") copies.push_back({list[i].time - 5000, *list[i].args});
        EXPECT_EQ(copies, c.copies) << c.block;
        EXPECT_EQ(record_snapshot().back().command, "far") << c.block;
    }
}

TEST_F(Player, CopiesDueNowPlayInTheSamePassAfterEventsOfTheirTime) {
    // With a duration of 0 the copies have the event's own time. They arrive after "other" and go
    // behind it, and the pass, which is still on its way there, reaches them.
    records_append(5000, "go", "{for,0,4,1,0}", 0);
    records_append(5000, "other", nullptr, 0);
    play(5000);
    EXPECT_EQ(executed_args(), (std::vector<std::string>{"0", "<none>", "1", "2", "3", "4"}));
    EXPECT_EQ(executed[1].command, "other");
}

TEST_F(Player, F0rDrawsBelowEachValueAndEndsOnTheEndValue) {
    std::set<int> first_seen;
    for (int round = 0; round < 200; ++round) {
        records_clear();
        executed.clear();
        // The values are 10, 15 and 20. The first draws from 0 to 9, the second from 0 to 14 at
        // the offset 5 * 1000 / 10 = 500, and the last is written as it is, without a draw.
        records_append(0, "go", "{f0r,10,20,5,1000}", 0);
        play(0);
        const int first = std::stoi(*executed.at(0).args);
        EXPECT_GE(first, 0);
        EXPECT_LE(first, 9);
        first_seen.insert(first);
        const List list = record_snapshot();
        ASSERT_EQ(list.size(), 3u);
        EXPECT_EQ(list[1].time, 500);
        EXPECT_GE(std::stoi(*list[1].args), 0);
        EXPECT_LE(std::stoi(*list[1].args), 14);
        EXPECT_EQ(list[2].time, 1000);
        EXPECT_EQ(*list[2].args, "20");
    }
    // Ten distinct results from 0 to 9 mean that both ends of the range are reached.
    EXPECT_EQ(first_seen.size(), 10u);
    // Negative values draw 0 up to one less than their magnitude; 0 gives 0 without a draw.
    records_clear();
    executed.clear();
    // The values are -3, -2, -1 and 0, and the duration of 0 makes the four play in one pass.
    records_append(0, "go", "{f0r,-3,0,1,0}", 0);
    play(0);
    ASSERT_EQ(executed.size(), 4u);
    EXPECT_LE(std::stoi(*executed[0].args), 2);
    EXPECT_GE(std::stoi(*executed[1].args), 0);
    EXPECT_LE(std::stoi(*executed[2].args), 0);
    EXPECT_EQ(*executed[3].args, "0");
}

TEST_F(Player, WithoutRecordingTheEventStillTakesItsFirstNumber) {
    engine_options.norecord = 1;
    // A line without a stamp is read as time 0. The loader works with recording off, but the
    // copies of the block are refused, so one event remains.
    records_load_text("go,{for,0,4,1,0}\n");
    play(0);
    EXPECT_EQ(executed_args(), (std::vector<std::string>{"0"}));
    EXPECT_EQ(record_snapshot().size(), 1u);
    engine_options.norecord = 0;

    // A failed copy switches recording off, leaves the record as it was and the event runs.
    records_load_text("go,{for,5,5,1,0}\n");
    executed.clear();
    log_reset_for_test();
    // Armed this late so that the failure hits the copy. With equal start and end the event's own
    // text is not rewritten, so the copy's allocation comes next.
    on_pre = [](RecordEvent&) { alloc_mem_fail_next(1); };
    play(0);
    EXPECT_EQ(record_enabled, 0);
    EXPECT_TRUE(log_contains("Record ALLOC ERROR - stopping event recording"));
    EXPECT_EQ(record_snapshot(), (List{{0, "go", "{for,5,5,1,0}", 1}}));
    EXPECT_EQ(executed_args(), (std::vector<std::string>{"{for,5,5,1,0}"}));
}

TEST_F(Player, NestedRepeatsShareOneBudget) {
    // Small nests run whole: 1 event, 2 outer copies, 2 inner copies of each.
    records_append(0, "go", "{for,0,2,1,0}{for,0,2,1,0}", 0);
    // One block is expanded per play. The outer one gives the event and two copies, 3 in all, each
    // with an inner block; for the event this waits for another play, while the two copies expand
    // theirs and add 2 each: 3 + 2 * 2 = 7.
    play(0);
    EXPECT_EQ(executed.size(), 7u);

    // A nest that would make 20480 times 20480 copies ends: the inner blocks stay unexpanded.
    records_reset_for_test();
    executed.clear();
    log_reset_for_test();
    records_append(0, "go", "{for,-10240,10240,1,0}{for,-10240,10240,1,0}", 0);
    play(0);
    // The values from -10240 to 10240 are 20481: one for the event and 20480 copies, which use up
    // the whole budget.
    EXPECT_EQ(executed.size(), 20481u);
    EXPECT_EQ(*executed.back().args, "10240{for,-10240,10240,1,0}");
    EXPECT_TRUE(log_contains("Record repeat over 20480 copies left unexpanded"));
    executed.clear();
    // The blocks left unexpanded belong to events that have played, so a later pass does not try
    // them again.
    play(0);
    EXPECT_TRUE(executed.empty());
}

TEST_F(Player, EachRepeatBlockWalksTheRecordAtMostOnce) {
    // Blocks whose copies interleave: one by one, every copy walked back over the later copies
    // of the blocks before it, and eight such lines of 10240 copies held the frame for seconds.
    constexpr int LINES = 8;
    std::string text;
    // Stamps from 110 to 117 thousandths and steps of about 29 make the series overlap, so a copy
    // of one line falls between those of the others.
    for (int i = 0; i < LINES; ++i) text += "00:00:00.1" + std::to_string(10 + i) + ",log,{for,0,2048,1,60000}\n";
    records_load_text(text.c_str());
    // Set to zero so that the bound below counts the steps of the plays and not those of earlier
    // insertions.
    record_play_state.insert_steps = 0;
    // A pass that made no events has no blocks left over, which ends the loop.
    do play(200);  // over as many frames as the passes' budget takes
    while (record_play_state.made != 0);
    const size_t events = record_snapshot().size();
    EXPECT_EQ(events, LINES * 2049u);
    // One walk over the finished record for each of the 8 lines is the upper limit.
    EXPECT_LE(record_play_state.insert_steps, LINES * events);
    EXPECT_EQ(record_links_fault(), "");
}

TEST_F(Player, CopiesBeyondWhatAPassMakesGoOnInTheNextFrame) {
    // Eight blocks of 10240 copies, each interleaving with the copies of the blocks before it:
    // a pass makes what its budget holds, the events it walks past to place them counted, and
    // one block more at most; the others follow in the next frames, and nothing is lost.
    std::string text;
    for (int i = 0; i < 8; ++i) text += "00:00:00.1" + std::to_string(10 + i) + ",log,{for,0,10240,1,60000}\n";
    records_load_text(text.c_str());
    log_reset_for_test();
    // Counts the events that still hold an opening brace, which are the lines whose block has yet
    // to be expanded.
    const auto blocks = [] {
        size_t n = 0;
        for (const Ev& e : record_snapshot()) n += e.args && e.args->find('{') != std::string::npos;
        return n;
    };
    // The first pass gets two blocks done: the first one's 10240 copies leave room in the budget,
    // and the second one's copies with the events walked past go over it. After that a single
    // block and its walk fill a pass.
    for (size_t left : {6u, 5u, 4u, 3u, 2u, 1u, 0u}) {
        SCOPED_TRACE("blocks left " + std::to_string(left));
        // The step count runs on from pass to pass, so the difference is taken; the count of
        // events made starts anew with each pass.
        const uint64_t steps = record_play_state.insert_steps;
        play(200);
        EXPECT_EQ(blocks(), left);
        // Up to the budget, then one block: its copies and at most one walk over the record.
        EXPECT_LE(record_play_state.made + (record_play_state.insert_steps - steps),
                  RECORD_PASS_MADE_MAX + record_snapshot().size());
    }
    EXPECT_TRUE(log_contains("Record pass stopped after its events made over 20480 more, counting the events passed "
                             "to place them: the rest plays in the next frame"));
    // Eight events with 10240 copies each: none lost at a change of frame and none made twice.
    EXPECT_EQ(record_snapshot().size(), 8u * 10241u);
    EXPECT_EQ(record_links_fault(), "");
}

// One block of the form "{for,A,B,S,D}" inserted copy by copy with records_insert, the plain
// rule the repeat series must match.
int plain_repeat(RecordEvent& e) {
    int a = 0, b = 0, step = 0, duration = 0;
    // An event without a full block is not taken and goes on to the normal expansion, which has
    // nothing to do there.
    if (!e.args || std::sscanf(e.args, "{for,%d,%d,%d,%d}", &a, &b, &step, &duration) != 4) return 0;
    // The number of copies, rounded up: from 0 to 10 in steps of 3 it is (10 + 2) / 3 = 4. Equal
    // ends or a step of 0 leave the end value alone.
    const uint32_t copies = a == b || step == 0 ? 1u : static_cast<uint32_t>((std::abs(b - a) + step - 1) / step);
    const RecordMark mark{e.origin, e.maker_time};
    // Mark, command and time are read before the insertions start, so the loop does not depend on
    // the event while the list changes.
    const std::string command = e.command;
    const int32_t time = e.time;
    // With equal ends the event keeps its block, as it does in the series.
    if (a != b) {
        records_replace_args(e, std::to_string(a).c_str());
        // Stops short of the end value, which is inserted below at the full duration: 3, 6, 9 here
        // and then 10. A downward series has both differences negative, so the offsets stay
        // positive.
        for (int v = a + (b > a ? step : -step); step != 0 && (b > a ? v < b : v > b); v += b > a ? step : -step)
            records_insert(time + (v - a) * duration / (b - a), command.c_str(), std::to_string(v).c_str(), 0,
                           copies, false, mark);
    }
    records_insert(time + duration, command.c_str(), std::to_string(b).c_str(), 0, copies, false, mark);
    // Reports the event as taken, so the player does not expand it a second time.
    return 1;
}

// A position in place of a pointer, because the two runs build different nodes. The cursor must
// stand in the list, where the end node counts as a place too.
int cursor_index() {
    int i = 0;
    for (RecordEvent* e = &record_events_first; e != record_play_state.cursor; e = e->next) ++i;
    return i;
}

TEST_F(Player, RepeatCopiesStandWhereOneByOneInsertionPutsThem) {
    // Unsorted records with equal times everywhere and blocks of every direction and step:
    // the series walk places each copy, and the cursor, as the copy-by-copy rule does.
    for (uint32_t seed = 1; seed <= 80; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::vector<Ev> lists[2];
        int cursors[2] = {};
        for (int mode = 0; mode < 2; ++mode) {
            records_reset_for_test();
            // The same seed in both modes gives the same record and the same passes; the way the
            // copies are inserted is what differs.
            std::mt19937 rng(seed);
            std::string text;
            const int count = 1 + static_cast<int>(rng() % 30);
            for (int i = 0; i < count; ++i) {
                char stamp[RECORD_TIMESTAMP_SIZE];
                records_format_timestamp(stamp, static_cast<int32_t>(rng() % 60));
                text += std::string(stamp) + ",e" + std::to_string(i);
                if (rng() % 3 == 0)
                    text += ",{for," + std::to_string(rng() % 6) + "," + std::to_string(rng() % 10) + "," +
                            std::to_string(rng() % 4) + "," + std::to_string(rng() % 50) + "}";
                text += "\n";
            }
            records_load_text(text.c_str());
            for (int i = 0; i < 8; ++i) records_append(static_cast<int32_t>(rng() % 60), "h", nullptr, rng() % 2);
            // The first pass ends somewhere among the events and leaves some blocks for later. The
            // second takes the rest: no copy lies beyond 59 + 49 = 108.
            const int32_t passes[2] = {static_cast<int32_t>(rng() % 40), 200};
            for (const int32_t pass : passes) {
                // The hooks are empty here, so the executor does not change the record, and the
                // other mode can do without one.
                if (mode == 0) play(pass);
                else records_play(pass, plain_repeat, nullptr);
            }
            lists[mode] = record_snapshot();
            cursors[mode] = cursor_index();
            ASSERT_EQ(record_links_fault(), "");
        }
        EXPECT_EQ(lists[0], lists[1]);
        EXPECT_EQ(cursors[0], cursors[1]);
    }
}

TEST_F(Player, ChangesDuringThePassFollowTheListAsItStands) {
    // "cmd": items appended at the pass time play later in the same pass, each expanded.
    on_execute = [](RecordEvent& e) {
        if (std::strcmp(e.command, "cmd") != 0) return;
        // A copy, since the appends below change the list that the event belongs to.
        std::string items = e.args;
        for (size_t start = 0;;) {
            const size_t semi = items.find(';', start);
            // For the last item there is no semicolon, and the huge length that results makes
            // substr take the rest of the text.
            const std::string item = items.substr(start, semi - start);
            const size_t comma = item.find(',');
            records_append(1000, item.substr(0, comma).c_str(),
                           comma == std::string::npos ? nullptr : item.c_str() + comma + 1, 0);
            if (semi == std::string::npos) break;
            start = semi + 1;
        }
    };
    records_append(1000, "cmd", "a,{rnd,5,5};b,{for,0,1,1,0}", 0);
    records_append(900, "early", nullptr, 1);
    // The semicolon keeps the text of "cmd" whole, so its items reach the record with their
    // blocks. They go behind the running event at the same time and expand when the pass gets to
    // them; the copy made by b plays last.
    play(1000);
    EXPECT_EQ(executed, (std::vector<Executed>{{1000, "cmd", "a,{rnd,5,5};b,{for,0,1,1,0}"}, {1000, "a", "5"},
                                          {1000, "b", "0"}, {1000, "b", "1"}}));

    // A backward goto unmarks the running event: it plays again only in a later pass.
    records_reset_for_test();
    executed.clear();
    static bool jumped;
    // One jump only: without the flag the second pass would unmark the events again.
    jumped = false;
    on_execute = [](RecordEvent& e) {
        if (std::strcmp(e.command, "goto") == 0 && !jumped) {
            jumped = true;
            records_unmark_from(0);
        }
    };
    records_append(0, "a", nullptr, 0);
    records_append(100, "goto", nullptr, 0);
    records_append(200, "b", nullptr, 0);
    // The jump sets "a" and "goto" back to waiting, but the pass goes on forward to "b". "b" is
    // played after the jump and so stays played, which is why the second pass ends with "goto".
    play(1000);
    play(1000);
    EXPECT_EQ(executed, (std::vector<Executed>{{0, "a", {}}, {100, "goto", {}}, {200, "b", {}}, {0, "a", {}}, {100, "goto", {}}}));

    // A forward mark skips what the pass has not reached; an event inserted before the
    // running one waits for the next pass.
    records_reset_for_test();
    executed.clear();
    on_execute = [](RecordEvent& e) {
        if (std::strcmp(e.command, "skip") == 0) records_mark_played_until(250);
        if (std::strcmp(e.command, "back") == 0) records_append(0, "inserted", nullptr, 0);
    };
    records_append(100, "skip", nullptr, 0);
    records_append(200, "skipped", nullptr, 0);
    records_append(300, "back", nullptr, 0);
    records_append(400, "c", nullptr, 0);
    // The event at 200 is marked before the pass comes to it. The one inserted at 0 lies behind
    // the pass, and the next pass has to start early enough to find it.
    play(1000);
    EXPECT_EQ(executed, (std::vector<Executed>{{100, "skip", {}}, {300, "back", {}}, {400, "c", {}}}));
    executed.clear();
    play(1000);
    EXPECT_EQ(executed, (std::vector<Executed>{{0, "inserted", {}}}));
}

TEST_F(Player, AnEventThatDeletesItselfEndsItsPlayCleanly) {
    // An action taken while "del" runs, what plays after it in that pass, and how many events
    // remain for the two places "del" may have in the list.
    struct DeleteCase {
        const char* what;
        std::function<void(RecordEvent&)> action;
        std::vector<std::string> executed_after;  // commands executed after "del" in the same pass
        size_t left[2];                           // events left: "del" second in the list, "del" first
    };
    // The record is "before" at 10, "del" and "after" at 100 and "later" at 500. A cut after 99
    // leaves "before" alone, or nothing if "del" was first. Events appended after the deletion
    // play if they stand at or behind the place where the walk goes on, so "one" plays and "two"
    // waits. In the last case the event in front takes over the first node, and the pass has to
    // follow a running event that was moved.
    const std::vector<DeleteCase> cases = {
        {"cut before its own time", [](RecordEvent& e) { records_cut_after(e.time - 1); }, {}, {1, 0}},
        {"cut at the first event", [](RecordEvent&) { records_cut_after(-1); }, {}, {0, 0}},
        {"clear", [](RecordEvent&) { records_clear(); }, {}, {0, 0}},
        {"cut, then append a due event",
         [](RecordEvent& e) {
             const int32_t time = e.time;  // the event is gone after the cut
             records_cut_after(time - 1);
             records_append(time, "fresh", nullptr, 0);
         },
         {"fresh"}, {2, 1}},
        {"clear, then append a later and an earlier event",
         [](RecordEvent&) {
             records_clear();
             records_append(50, "one", nullptr, 0);
             records_append(10, "two", nullptr, 0);  // in front of where the walk goes on
         },
         {"one"}, {2, 2}},
        {"cut twice",
         [](RecordEvent& e) {
             const int32_t time = e.time;
             records_cut_after(time - 1);
             records_append(time, "fresh", nullptr, 0);
             records_cut_after(time - 1);
         },
         {}, {1, 0}},
        {"load a record", [](RecordEvent&) { records_load_text("x\ny\n"); }, {"x", "y"}, {2, 2}},
        {"an earlier event moves the running first event",
         [](RecordEvent& e) { records_append(e.time - 200, "front", nullptr, 0); }, {"after"}, {5, 4}},
    };
    for (const DeleteCase& c : cases) {
        for (int del_first = 0; del_first < 2; ++del_first) {
            records_reset_for_test();
            executed.clear();
            if (!del_first) records_append(10, "before", nullptr, 0);
            records_append(100, "del", nullptr, 0);
            records_append(100, "after", nullptr, 0);
            records_append(500, "later", nullptr, 0);
            on_execute = [&c](RecordEvent& e) {
                if (std::strcmp(e.command, "del") == 0) c.action(e);
            };
            play(100);
            std::vector<std::string> after;
            bool seen = false;
            for (const Executed& r : executed) {
                if (seen) after.push_back(r.command);
                if (r.command == "del") seen = true;
            }
            EXPECT_TRUE(seen) << c.what;
            EXPECT_EQ(after, c.executed_after) << c.what << ", del first " << del_first;
            EXPECT_EQ(record_snapshot().size(), c.left[del_first]) << c.what << ", del first " << del_first;
            EXPECT_EQ(record_links_fault(), "") << c.what;
            // Without this the next pass could run an action again, and the hook refers to this
            // round's case.
            on_execute = nullptr;
            play(1000);  // the next pass starts from a sound position
        }
    }
    // The pre-handler may delete the event too: it then reaches neither expansion nor executor.
    records_reset_for_test();
    executed.clear();
    on_pre = [](RecordEvent& e) {
        if (std::strcmp(e.command, "gone") == 0) records_cut_after(e.time - 1);
    };
    records_append(0, "keep", nullptr, 0);
    // The fake pre-handler does not report the event as taken, so the player has to notice by
    // itself that it is gone. The block would show an expansion that came too late.
    records_append(5, "gone", "{for,0,9,1,0}", 0);
    play(10);
    EXPECT_EQ(executed, (std::vector<Executed>{{0, "keep", {}}}));
}

// A plain walk from the first event on every pass, as the pass behaves without its cursor;
// what an event's play appends takes its origin from it, and a seek that deletes the playing
// event leaves the walk where it leaves the pass, as in a pass.
void reference_play(int32_t pass_time) {
    RecordPlayState& state = record_play_state;
    for (RecordEvent* e = &record_events_first; e != record_events_end;) {
        // An event that is not due is stepped over and does not end the walk, as later ones in the
        // list may be due.
        if (e->played || e->time > pass_time) {
            e = e->next;
            continue;
        }
        e->played = 1;
        // The record's own functions work with this state: it tells them under which event an
        // insertion is made, and a deletion of the playing event clears current and leaves the
        // place to go on in resume.
        state.playing = true;
        state.origin = e->origin;
        state.chain_time = e->time;
        state.current = e;
        state.resume = nullptr;
        // Tested again after each call, since each may delete the event. The calls use current and
        // not e, because an insertion at the front can move the playing event to another node.
        if (!fake_pre(*e) && state.current) {
            records_expand_event(*state.current);
            if (state.current) fake_exec(*state.current);
        }
        state.playing = false;
        // The next event is read after the play, so that what was inserted directly behind the
        // event is reached in this walk.
        e = state.current ? state.current->next : state.resume;
        state.current = nullptr;
        state.resume = nullptr;
    }
}

// Random lists and commands that unmark, mark and insert while passes run: the passes with
// the cursor play exactly what plain walks play.
TEST_F(Player, TheCursorPlaysWhatAWalkFromTheFirstEventPlays) {
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        std::vector<Executed> runs[2];
        for (int mode = 0; mode < 2; ++mode) {
            records_reset_for_test();
            executed.clear();
            crt_srand(seed);
            std::mt19937 rng(seed);
            // A generator of its own for the hook, which draws once or more per executed event. If
            // the two modes play differently, the draws for records and passes still stay the
            // same.
            std::mt19937 actions(seed * 7919u);
            const int count = 1 + static_cast<int>(rng() % 40);
            std::vector<int32_t> times;
            for (int i = 0; i < count; ++i) times.push_back(static_cast<int32_t>(rng() % 3000));
            // Half of the seeds have a sorted record, the other half one out of order.
            if (seed % 2 == 0) std::sort(times.begin(), times.end());  // a record in time order
            std::string text;
            for (int i = 0; i < count; ++i) {
                char stamp[RECORD_TIMESTAMP_SIZE];
                records_format_timestamp(stamp, times[static_cast<size_t>(i)]);
                text += std::string(stamp) + ",e" + std::to_string(i) + (rng() % 5 == 0 ? ",{for,0,3,1,200}" : "") + "\n";
            }
            records_load_text(text.c_str());
            for (int i = 0; i < 10; ++i) records_append(static_cast<int32_t>(rng() % 3000), "h", nullptr, rng() % 2);
            int32_t now = 0;
            // Three of the eight results do nothing. An event appended at the time of the pass may
            // play at once and draw again, but the chance of one in eight lets such chains die
            // out.
            on_execute = [&actions, &now](RecordEvent&) {
                switch (actions() % 8) {
                    case 0: records_unmark_from(static_cast<int32_t>(actions() % 3000)); break;
                    case 1: records_mark_played_until(static_cast<int32_t>(actions() % 3000)); break;
                    case 2: records_append(static_cast<int32_t>(actions() % 3000), "ins", nullptr, 0); break;
                    case 3: records_append(now, "now", nullptr, 0); break;
                    case 4: records_append(static_cast<int32_t>(actions() % 3000), "hist", nullptr, 1); break;
                    default: break;
                }
            };
            // Time goes on by 0 to 149 per pass, so some passes repeat the time of the one before.
            // The seeks and appends between passes test that the cursor goes back when an earlier
            // event is waiting.
            for (int pass = 0; pass < 40; ++pass) {
                now += static_cast<int32_t>(rng() % 150);
                if (rng() % 10 == 0) records_unmark_from(static_cast<int32_t>(rng() % 3000));
                if (rng() % 10 == 0) records_mark_played_until(static_cast<int32_t>(rng() % 3000));
                if (rng() % 5 == 0) records_append(static_cast<int32_t>(rng() % 3000), "outside", nullptr, 0);
                // A marker between passes, so that an event played one pass too early or too late
                // shows up even when the order is the same.
                executed.push_back({-1, "pass", std::to_string(pass)});
                if (mode == 0) play(now);
                else reference_play(now);
            }
            runs[mode] = executed;
            // The hook refers to variables that end with this round.
            on_execute = nullptr;
        }
        ASSERT_EQ(runs[0], runs[1]) << "seed " << seed;
    }
}

}  // namespace
