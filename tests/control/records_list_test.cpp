// The record list, time stamps, defines and replacement pairs.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "control/records/records.h"
#include "control/records/records_local.h"
#include "core/engine.h"
#include "core/log.h"
#include "core/memory.h"
#include "tests/control/records_fixture.h"

namespace {

using List = std::vector<Ev>;

// Checks the record as a list, without playing it: where events go, what cutting, marking and
// pruning leave, and the time stamps, defines and replacement pairs around it. The table cases
// build a record from empty and compare its snapshot with the events expected. The random test
// does the same operations on a plain vector and compares after each step, together with the link
// check. Tests of failure arm the allocator or fill a table and then check that the old state
// still stands.
struct ListCase {
    const char* what;
    std::function<void()> build;
    List expected;
};

// Keeps the table rows short; a null text stands for an event without arguments, which differs
// from an empty text.
void append3(int32_t t, const char* c, const char* a, uint8_t p) { records_append(t, c, a, p); }

TEST_F(Records, ListOperationsLeaveTheEventsInTheirOrder) {
    const std::vector<ListCase> cases = {
        {"first event lands in the first node", [] { append3(5, "a", "x", 0); }, {{5, "a", "x", 0}}},
        {"equal times keep their arrival, between earlier and later",
         [] {
             // The late event comes in before the three at 1000, so these must be placed in front
             // of it, while b still goes behind a and c behind b.
             append3(500, "early", nullptr, 1);
             append3(2000, "late", nullptr, 0);
             append3(1000, "a", nullptr, 0);
             append3(1000, "b", nullptr, 1);
             append3(1000, "c", nullptr, 0);
         },
         {{500, "early", {}, 1}, {1000, "a", {}, 0}, {1000, "b", {}, 1}, {1000, "c", {}, 0}, {2000, "late", {}, 0}}},
        {"an earlier event becomes first; the former first keeps its fields",
         [] {
             // The list starts at the fixed object record_events_first. An event that becomes the
             // first one takes over that node, so the former first must move to another node with
             // its text and its played flag.
             append3(1000, "old", "keep", 1);
             append3(2000, "two", nullptr, 0);
             append3(10, "new", "", 0);
         },
         {{10, "new", "", 0}, {1000, "old", "keep", 1}, {2000, "two", {}, 0}}},
        {"an earlier event before a single event",
         [] {
             append3(1000, "old", nullptr, 0);
             append3(-5, "neg", nullptr, 1);
         },
         {{-5, "neg", {}, 1}, {1000, "old", {}, 0}}},
        {"an unsorted (loaded) list: after the last event from the end at or before the time",
         [] {
             // Loading keeps the file's order 9000, 1000, 5000. For 3000 the walk from the end
             // passes 5000 and stops at 1000; for 7000 it stops at 5000 at once, so the event goes
             // last although 9000 stands at the front.
             records_load_text("00:00:09.000,nine\n00:00:01.000,one\n00:00:05.000,five\n");
             append3(3000, "three", nullptr, 0);
             append3(7000, "seven", nullptr, 0);
         },
         {{9000, "nine", {}, 0}, {1000, "one", {}, 0}, {3000, "three", {}, 0}, {5000, "five", {}, 0},
          {7000, "seven", {}, 0}}},
        {"empty text and no text stay apart", [] {
             append3(1, "e", "", 0);
             append3(1, "n", nullptr, 0);
         },
         {{1, "e", "", 0}, {1, "n", {}, 0}}},
        {"cut: an event at exactly t stays",
         [] {
             for (int32_t t : {100, 200, 200, 300}) append3(t, "x", nullptr, 0);
             records_cut_after(200);
         },
         {{100, "x", {}, 0}, {200, "x", {}, 0}, {200, "x", {}, 0}}},
        {"cut before the first event empties the list",
         [] {
             append3(100, "x", nullptr, 0);
             append3(200, "y", nullptr, 0);
             records_cut_after(99);
         },
         {}},
        {"cut on an empty list", [] { records_cut_after(0); }, {}},
        {"cut on an unsorted list goes by list order",
         [] {
             // The first event later than 5000 is the one at 9000. It goes with what stands behind
             // it, so the event at 2000 is lost although its own time lies before the cut.
             records_load_text("00:00:01.000,a\n00:00:09.000,b\n00:00:02.000,c\n");
             records_cut_after(5000);
         },
         {{1000, "a", {}, 0}}},
        {"mark until t includes t, unmark from t includes t",
         [] {
             // The mark takes 10 and 20 and leaves 30 waiting. The event at 40 is released but
             // stays in the list, because the fixture's scope makes it a scheduled one; a remade
             // event would be deleted here.
             for (int32_t t : {10, 20, 30}) append3(t, "m", nullptr, 0);
             append3(40, "h", nullptr, 1);
             records_mark_played_until(20);
             records_unmark_from(40);
         },
         {{10, "m", {}, 1}, {20, "m", {}, 1}, {30, "m", {}, 0}, {40, "h", {}, 0}}},
        {"clear on an empty list", [] { records_clear(); }, {}},
        {"clear, then append again",
         [] {
             append3(1, "x", nullptr, 0);
             records_clear();
             append3(2, "y", nullptr, 0);
         },
         {{2, "y", {}, 0}}},
        {"prune keeps the first and everything from the first unplayed event",
         [] {
             // Event b is the only one that goes: a is played but holds the first node, c ends the
             // prune as the first unplayed event, and d stands behind it and stays although it is
             // played.
             append3(1, "a", nullptr, 1);
             append3(2, "b", nullptr, 1);
             append3(3, "c", nullptr, 0);
             append3(4, "d", nullptr, 1);
             records_prune_played();
         },
         {{1, "a", {}, 1}, {3, "c", {}, 0}, {4, "d", {}, 1}}},
        {"prune with the first event unplayed changes nothing",
         [] {
             append3(1, "a", nullptr, 0);
             append3(2, "b", nullptr, 1);
             records_prune_played();
         },
         {{1, "a", {}, 0}, {2, "b", {}, 1}}},
        {"prune of an all-played list leaves the first",
         [] {
             append3(1, "a", nullptr, 1);
             append3(2, "b", nullptr, 1);
             records_prune_played();
         },
         {{1, "a", {}, 1}}},
    };
    for (const ListCase& c : cases) {
        // The rows share one test and thus one SetUp, so each must clear away what the row before
        // it left.
        records_reset_for_test();
        c.build();
        EXPECT_EQ(record_snapshot(), c.expected) << c.what;
        EXPECT_EQ(record_links_fault(), "") << c.what;
    }
}

// The plain rule: after the last event, counted from the end, at or before the time.
void model_insert(List& model, const Ev& e) {
    // With times 9, 1, 5 and a new time of 3, the index goes from 3 to 2 because 5 is later, and
    // stops there because 1 is not. An equal time stops the walk too, which puts the new event
    // behind its equals.
    size_t at = model.size();
    while (at > 0 && model[at - 1].time > e.time) --at;
    model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), e);
}

TEST_F(Records, InsertionsGoWhereAWalkFromTheEndPutsThem) {
    // Records read out of order, cut back into order, pruned and played again from the start,
    // with insertions at every distance from the one before: the record holds what the plain
    // rule holds, and its count of falls of time what the list holds.
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        records_reset_for_test();
        std::mt19937 rng(seed);
        List model;
        for (int op = 0; op < 120; ++op) {
            // A hundred possible times for up to 120 operations make equal times common, and the
            // distinct names below show when two equals have changed places.
            const int32_t t = static_cast<int32_t>(rng() % 100);
            const std::string name = "e" + std::to_string(op);
            switch (rng() % 12) {
                case 0: {  // a record file read as it stands
                    char stamp[RECORD_TIMESTAMP_SIZE];
                    std::string text;
                    // Loading replaces the record, so the model starts empty too; a text without
                    // lines leaves both empty.
                    model.clear();
                    // The bound is drawn anew on each round, which gives at most five lines and
                    // favours short files. These draws are part of the seed's sequence, so taking
                    // the bound once would change the runs.
                    for (int i = 0; i < static_cast<int>(rng() % 6); ++i) {
                        const int32_t at = static_cast<int32_t>(rng() % 100);
                        records_format_timestamp(stamp, at);
                        // A file's definitions are read as played: a prune may take them from
                        // between two events whose time goes down.
                        if (rng() % 3 == 0) {
                            text += std::string(stamp) + ",$define,d,1\n";
                            // The first comma after the command ends it; the later one belongs to
                            // the arguments. The model marks the definition as played, the other
                            // lines as waiting.
                            model.push_back({at, "$define", "d,1", 1});
                            continue;
                        }
                        text += std::string(stamp) + "," + name + "-" + std::to_string(i) + "\n";
                        model.push_back({at, name + "-" + std::to_string(i), {}, 0});
                    }
                    records_load_text(text.c_str());
                    break;
                }
                case 1:
                    records_cut_after(t);
                    // The model cuts at the first later event in list order, not at the events
                    // whose own time is later.
                    for (size_t i = 0; i < model.size(); ++i)
                        if (model[i].time > t) {
                            model.resize(i);
                            break;
                        }
                    break;
                case 2:
                    records_prune_played();
                    // The first event stays even when played, so the erased range starts at index
                    // 1 and ends before the first unplayed event. An unplayed first event leaves
                    // the list alone.
                    if (!model.empty() && model[0].played) {
                        size_t end = 1;
                        while (end < model.size() && model[end].played) ++end;
                        model.erase(model.begin() + 1, model.begin() + static_cast<std::ptrdiff_t>(end));
                    }
                    break;
                case 3:  // a seek back to the start: what plays made goes ("r..."), the rest waits again
                    records_unmark_from(0);
                    // From the back to the front, so that an erase does not shift the entries
                    // still to be visited. A remade event in the first place stays and keeps its
                    // played flag.
                    for (size_t i = model.size(); i-- > 0;)
                        if (model[i].command[0] != 'r')
                            model[i].played = 0;
                        else if (i > 0)  // the first node is never released
                            model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
                    break;
                default: {
                    const int played = static_cast<int>(rng() % 2);
                    // About one append in three is made under a remade scope, which stands in for
                    // the fixture's schedule until the end of this block. An Ev has no field for
                    // the origin, so the letter in front of the name carries it to the seek above.
                    const bool remade = rng() % 3 == 0;
                    const std::string made = (remade ? "r" : "") + name;
                    const RecordOriginScope origin(remade ? RECORD_REMADE : RECORD_SCHEDULED);
                    records_append(t, made.c_str(), nullptr, static_cast<uint8_t>(played));
                    model_insert(model, {t, made, {}, played});
                    break;
                }
            }
            // An assert, because after the first difference the later operations would start from
            // two different lists.
            ASSERT_EQ(record_snapshot(), model) << "after operation " << op;
            ASSERT_EQ(record_links_fault(), "") << "after operation " << op;
        }
    }
}

TEST_F(Records, APruneAndASeekBackKeepTheCountOfFallsOfTime) {
    // Two definitions read out of order and an event made behind them: the prune leaves the
    // made event behind the later definition, and the seek back takes it away again.
    records_load_text("00:00:00.050,$define,a,1\n00:00:00.010,$define,b,1\n");
    {
        const RecordOriginScope remade(RECORD_REMADE);
        records_append(20, "made", nullptr, 0);
    }
    // The list is 50, 10, 20 with one fall, from 50 to 10. The prune drops the played definition
    // at 10, and 50 before 20 is still one fall, so the count must not go down with the removed
    // node.
    records_prune_played();
    EXPECT_EQ(record_links_fault(), "");
    // The seek deletes the remade event at 20 and with it the last fall, and sets the definition
    // at 50 back to unplayed.
    records_unmark_from(0);
    EXPECT_EQ(record_snapshot(), (List{{50, "$define", "a,1", 0}}));
    EXPECT_EQ(record_links_fault(), "");
}

TEST_F(Records, ARunOfInsertionsInRisingTimeGoesOnFromTheOneBefore) {
    // A script of many lines scheduled twice at one time: each line of the second walked back
    // over the later lines of the first.
    constexpr int32_t LINES = 4000;
    for (int copy = 0; copy < 2; ++copy)
        for (int32_t i = 0; i < LINES; ++i) records_append(1000 + i, "line", nullptr, 0);
    // Walking from the end for each line of the second copy would pass 3999 events for its first
    // line, 3998 for the next and so on, near 8 million steps. Going on from the insertion before
    // keeps the sum within 16000.
    EXPECT_LE(record_play_state.insert_steps, 4u * LINES);
    const List list = record_snapshot();
    ASSERT_EQ(list.size(), 2u * LINES);
    // The two copies interleave line by line: entries 0 and 1 have time 1000, entries 2 and 3 time
    // 1001.
    for (size_t i = 0; i < list.size(); ++i) ASSERT_EQ(list[i].time, 1000 + static_cast<int32_t>(i / 2));
}

TEST_F(Records, FindTimeTakesTheFrontmostEqualCommand) {
    EXPECT_EQ(records_find_time("start"), -1);
    // The events end up in the order 100, 300, 700, so the later appended one at 300 is found
    // first. The arguments play no part in the match, but the whole command does: neither "starts"
    // nor "star" counts as "start".
    records_append(700, "start", nullptr, 1);
    records_append(300, "start", "x", 1);
    records_append(100, "starts", nullptr, 1);
    EXPECT_EQ(records_find_time("start"), 300);
    EXPECT_EQ(records_find_time("star"), -1);
}

TEST_F(Records, NoRecordOrAFailedAllocationAddsNothingScheduledEventsIncluded) {
    records_append(10, "kept", "k", 0);
    const List before = record_snapshot();

    // The option stops an append even though the fixture's scope marks the event as scheduled.
    engine_options.norecord = 1;
    records_append(20, "cue", "scheduled", 0);
    EXPECT_EQ(record_snapshot(), before);
    engine_options.norecord = 0;

    log_reset_for_test();
    // Makes the allocation for the next event fail. Recording then switches itself off, and the
    // list must be as it was, even though this event would have taken the first node.
    alloc_mem_fail_next(1);
    records_append(5, "insert", "x", 0);  // would have become the first event
    EXPECT_EQ(record_enabled, 0);
    EXPECT_TRUE(log_contains("Record ALLOC ERROR - stopping event recording"));
    EXPECT_EQ(record_snapshot(), before);
    records_append(30, "later", nullptr, 0);  // recording stays off for good
    EXPECT_EQ(record_snapshot(), before);
    EXPECT_EQ(records_load_text("00:00:01.000,loaded\n"), 1);  // the loader does not ask the switch
    EXPECT_EQ(record_snapshot(), (List{{1000, "loaded", {}, 0}}));
}

TEST_F(Records, AnEventWhoseSavedLineWouldPass127CharactersIsRefused) {
    // "00:00:01.000," + command + "," + args + CR LF
    const std::string fits(127 - 13 - 2 - 2, 'a');
    log_reset_for_test();
    records_append(1000, "c", fits.c_str(), 0);
    records_append(1000, "c", (fits + "b").c_str(), 0);
    records_append(1000, (std::string("c") + fits + "bb").c_str(), nullptr, 0);
    ASSERT_EQ(record_snapshot(), (List{{1000, "c", fits, 0}}));
    EXPECT_TRUE(log_contains("Record line too long, event not recorded"));
    // A stamp of 100 hours is a character longer.
    records_append(360000000, "c", fits.c_str(), 0);
    EXPECT_EQ(record_snapshot().size(), 1u);
    // A refused line costs one event; unlike a failed allocation it does not switch recording off.
    EXPECT_EQ(record_enabled, 1);
}

struct StampCase {
    int32_t time;
    const char* text;
};

TEST(RecordTimestamps, FormatParseAndTest) {
    // The sign goes into each part, as division rounds toward zero: -1500 gives -1 second and -500
    // thousandths. The buffer must hold the longest of these, 17 characters and the closing zero.
    const StampCase written[] = {
        {0, "00:00:00.000"},          {45296789, "12:34:56.789"},    {86400000, "24:00:00.000"},
        {359999999, "99:59:59.999"},  {360000000, "100:00:00.000"},  {-1, "00:00:00.-01"},
        {-1500, "00:00:-1.-500"},     {INT32_MIN, "-596:-31:-23.-648"}, {INT32_MAX, "596:31:23.647"},
    };
    for (const StampCase& c : written) {
        char buffer[RECORD_TIMESTAMP_SIZE];
        records_format_timestamp(buffer, c.time);
        EXPECT_STREQ(buffer, c.text) << c.time;
    }
    // Only the shape is tested, not the digits: 99 minutes count as 5940000, and the letter a
    // counts as 97 - 48 = 49 hours. Text behind the stamp does not disturb the test or the parse.
    const StampCase read[] = {
        {45296789, "12:34:56.789"}, {1000, "00:00:01.000,go"}, {5940000, "00:99:00.000"},
        {176400000, "0a:00:00.000"}, {362439999, "99:99:99.999"},
    };
    for (const StampCase& c : read) {
        EXPECT_EQ(records_is_timestamp(c.text), 1) << c.text;
        EXPECT_EQ(records_parse_timestamp(c.text), c.time) << c.text;
    }
    for (const char* text : {"00:00:01.00", "100:00:00.000", "", "00-00:01.000", "00:00:01,000"})
        EXPECT_EQ(records_is_timestamp(text), 0) << text;
    // A text that was not tested first is read up to its zero only (ASan checks the block).
    const std::unique_ptr<char[]> short_text(new char[6]{'0', '1', ':', '0', '2', '\0'});
    // One hour and two minutes are read; each of the five missing digits counts as a zero byte,
    // thus as -48, with the weights 10000, 1000, 100, 10 and 1.
    EXPECT_EQ(records_parse_timestamp(short_text.get()), 3600000 + 2 * 60000 - 48 * (10 * 1000 + 1000 + 111));
    // Wild bytes sum past 32 bits and wrap instead of overflowing.
    (void)records_parse_timestamp("\x7f\x7f:\x7f\x7f:\x7f\x7f.\x7f\x7f\x7f");
    (void)records_parse_timestamp("\x80\x80:\x80\x80:\x80\x80.\x80\x80\x80");
}

struct LookupCase {
    const char* text;
    int32_t value;
};

TEST_F(Records, DefineLookupSetsOneSignAside) {
    EXPECT_EQ(records_define_lookup("-7"), -7);
    EXPECT_EQ(records_define_lookup("+7"), 7);
    // An unknown name gives 0, the same as a define of that value; records_define_exists tells the
    // two apart.
    EXPECT_EQ(records_define_lookup("$speed"), 0);
    EXPECT_EQ(records_define_exists("$speed"), 0);

    records_define_add("speed", 12);
    records_define_add("speed", 20);  // shadowed by the first
    records_define_add("low", INT32_MIN);
    // A name needs its dollar sign, so a bare "speed" reads as a number and gives 0. One sign is
    // taken off, which leaves "-$speed" of the text with two, and that is no define. INT32_MIN has
    // no positive counterpart in 32 bits and stays what it is when negated.
    const LookupCase cases[] = {
        {"$speed", 12}, {"+$speed", 12}, {"-$speed", -12}, {"speed", 0},  {"$speed2", 0},
        {"--$speed", 0}, {"-7", -7},     {"+7", 7},         {"99999999999", INT32_MAX},
        {"-$low", INT32_MIN}, {"$low", INT32_MIN},
    };
    for (const LookupCase& c : cases) EXPECT_EQ(records_define_lookup(c.text), c.value) << c.text;
    EXPECT_EQ(records_define_value_clamped("$speed", 0, 10), 10);
    EXPECT_EQ(records_define_value_clamped("-$speed", 0, 10), 0);
    EXPECT_EQ(records_define_value_clamped("5", 7, 3), 7);  // the lower bound is tested first
    EXPECT_EQ(records_define_exists("$speed"), 1);
    // The test for existence takes the text as it is, without setting a sign aside as the lookup
    // does.
    EXPECT_EQ(records_define_exists("+$speed"), 0);
}

TEST_F(Records, DefineTableDropsTheOverflowAndOverLongNames) {
    log_reset_for_test();
    const std::string longest(RECORD_DEFINE_NAME_MAX, 'n');
    records_define_add(longest.c_str(), 3);
    // A name that is too long is dropped whole and not shortened: a shortened one would equal the
    // entry before it.
    records_define_add((longest + "x").c_str(), 4);
    EXPECT_TRUE(log_contains("Record define name over 62 characters dropped"));
    EXPECT_EQ(record_define_count, 1);
    EXPECT_EQ(records_define_lookup(("$" + longest).c_str()), 3);
    EXPECT_EQ(record_defines[0].name[63], '\0');

    // Fills the table up to its last row, each define holding its own index, so that the lookup of
    // d127 shows that a late row can still be reached.
    for (int i = record_define_count; i < RECORD_DEFINES_MAX; ++i) records_define_add(("d" + std::to_string(i)).c_str(), i);
    records_define_add("extra", 5);
    EXPECT_EQ(record_define_count, RECORD_DEFINES_MAX);
    EXPECT_EQ(records_define_lookup("$extra"), 0);
    EXPECT_EQ(records_define_lookup("$d127"), 127);
}

TEST_F(Records, ReplacementPairsKeepOneRowPerNameAndTheirOldValueOnFailure) {
    log_reset_for_test();
    records_replace("mode", "fast");
    const size_t lines = log_count();
    // A known name has its value exchanged in its row and logs one line. Names are compared with
    // their case, so "Mode" below gets a row of its own.
    records_replace("mode", "slow");
    EXPECT_EQ(log_count(), lines + 1);
    EXPECT_TRUE(log_contains("replac", 1));
    records_replace("Mode", "other");
    EXPECT_EQ(record_replacement_count, 2);
    EXPECT_STREQ(records_replacement("mode"), "slow");
    EXPECT_STREQ(records_replacement("Mode"), "other");
    EXPECT_EQ(records_replacement("MODE"), nullptr);

    // The new text must be allocated before the old one is given up, else this failure would leave
    // the row without a value. For a new name the failure must not leave a half-filled row or
    // raise the count.
    alloc_mem_fail_next(1);
    records_replace("mode", "lost");
    EXPECT_STREQ(records_replacement("mode"), "slow");
    alloc_mem_fail_next(1);
    records_replace("new", "lost");
    EXPECT_EQ(records_replacement("new"), nullptr);
    EXPECT_EQ(record_replacement_count, 2);

    for (int i = record_replacement_count; i < RECORD_REPLACEMENTS_MAX; ++i)
        records_replace(("p" + std::to_string(i)).c_str(), "v");
    records_replace("mode", "full");  // a full table changes nothing at all
    records_replace("p513", "v");
    EXPECT_STREQ(records_replacement("mode"), "slow");
    EXPECT_EQ(records_replacement("p513"), nullptr);
}

}  // namespace
