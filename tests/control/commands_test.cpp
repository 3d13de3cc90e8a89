// The dispatcher, the pre-handler, state scripts and the scheduling commands, the slot and
// input commands and the show-control words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/commands.h"
#include "control/records/records.h"
#include "control/triggers.h"
#include "core/engine.h"
#include "core/input.h"
#include "core/log.h"
#include "core/slots.h"
#include "core/timing.h"
#include "gfx/shaders/glshaders.h"
#include "tests/control/commands_fixture.h"
#include "tests/core/module_fixture.h"

namespace {

// Shows the ways a line gets its time: no stamp keeps the cursor, "+1000" moves the cursor on, and
// a full stamp sets it outright. Lines end in CRLF, as the reader has to accept.
const char* const demo_script =
    "fader,cross,0\r\n"
    "+1000,fader,strobo,0\r\n"
    "state,down,zoom,4\r\n"
    "00:00:10.000,blur,motion\r\n";

TEST_F(Commands, InsertSchedulesAStateScriptAtItsCursor) {
    pack({{"state\\demo.crs", demo_script}});
    run(5000, "insert", "state\\demo.crs");
    // Inserted at 5000: the plain line stays at 5000, "+1000" gives 6000, and the full stamp is a
    // show time under plain "insert", so it gives 10000 and not 15000.
    const std::vector<Ev> scheduled = {
        {5000, "fader", "cross,0", 0},
        {6000, "fader", "strobo,0", 0},
        {6000, "state", "down,zoom,4", 0},  // inherits the cursor of the offset line
        {10000, "blur", "motion", 0},
    };
    EXPECT_EQ(record_snapshot(), scheduled);

    // "insert+" counts time stamps from its own event.
    records_reset_for_test();
    // Here the stamp of 10 s is added to the event's own 5000, giving 15000. The base must be back
    // at -1 afterwards, or it would still be set when the next script is read.
    run(5000, "insert+", "state\\demo.crs");
    EXPECT_EQ(record_snapshot().back(), (Ev{15000, "blur", "motion", 0}));
    EXPECT_EQ(insert_time_base, -1);
}

TEST_F(Commands, AnInsertedScriptRunsItsFirstLinesInTheSamePass) {
    // The order of the first two lines matters: both are read before the define runs, so "+$gap"
    // adds 0 and the line lands on 1000, not 1250.
    pack({{"s.crs", "$define,$gap,250\r\n+$gap,log,later\r\nlog,first\r\n"}});
    records_append(1000, "insert", "s.crs", 0);
    // Lines scheduled at the time being played are picked up by the same pass, which is why all
    // four events end with the played flag at 1.
    play(1000);
    // The define line ran in the pass; the offset line read the define as it stood then (0).
    EXPECT_EQ(record_snapshot(), (std::vector<Ev>{{1000, "insert", "s.crs", 1},
                                                  {1000, "$define", "$gap,250", 1},
                                                  {1000, "log", "later", 1},
                                                  {1000, "log", "first", 1}}));
    EXPECT_EQ(records_define_lookup("$gap"), 250);
}

TEST_F(Commands, ScriptLinesAreTrimmedLowerCasedAndEndAtEof) {
    // Blanks at both ends go, the word and its fields are lower-cased, and "#", ";" and empty
    // lines schedule nothing. A word without a comma has no arguments at all (nullopt), not an
    // empty string.
    pack({{"a.crs", "  Value,Blur,10  \r\n# note\r\n;note\r\n\r\nnop\r\nEOF\r\nlog,never\r\n"},
          {"first.crs", "EOF\r\nlog,never\r\n"}});
    run(0, "insert", "a.crs");
    EXPECT_EQ(record_snapshot(), (std::vector<Ev>{{0, "value", "blur,10", 0}, {0, "nop", std::nullopt, 0}}));

    records_reset_for_test();
    glshader_state.glshader_on = 1;
    run(0, "insert+", "first.crs");
    EXPECT_EQ(glshader_state.glshader_on, 1);  // "insert+" leaves the output shader alone
    // Plain "insert" switches the output shader off even when the script schedules nothing, as
    // here, where EOF is the first line.
    run(0, "insert", "first.crs");
    EXPECT_EQ(glshader_state.glshader_on, 0);
    EXPECT_TRUE(record_snapshot().empty());

    run(0, "insert", "missing.crs");
    EXPECT_TRUE(log_contains("script > can't insert missing.crs"));
}

TEST_F(Commands, CmdSchedulesItsLinesAtTheShowTime) {
    struct Case {
        const char* args;
        std::vector<Ev> scheduled;
    };
    // A leading "#" drops the whole argument, not just the piece up to the first ";". An empty
    // piece or "eof" ends the reading, so what follows is not scheduled. With offsets, 700 + 100 =
    // 800 is kept by the next piece, and a full stamp replaces it.
    const Case cases[] = {
        {"fader,cross,0;state,down,zoom,4", {{700, "fader", "cross,0", 0}, {700, "state", "down,zoom,4", 0}}},
        {"#fader,cross,0;state,down,zoom,4", {}},
        {"fader,cross,0;;state,down,zoom,4", {{700, "fader", "cross,0", 0}}},
        {"log,a;eof;log,b", {{700, "log", "a", 0}}},
        {"+100,log,a;log,b;00:00:02.000,log,c", {{800, "log", "a", 0}, {800, "log", "b", 0}, {2000, "log", "c", 0}}},
    };
    // Deliberately different from the event's time of 300 below: the pieces must take the clock's
    // 700.
    time_now = 700;
    for (const Case& c : cases) {
        records_reset_for_test();
        run(300, "cmd", c.args);
        EXPECT_EQ(record_snapshot(), c.scheduled) << c.args;
    }
}

TEST_F(Commands, GotoSeeksAndReArmsTheRecord) {
    records_append(9000, "nop", nullptr, 1);
    records_append(11000, "nop", nullptr, 0);
    records_append(12500, "nop", nullptr, 0);
    // An offset counts from the event: 10000 + 2000 = 12000. Events before the target are marked
    // as played, so 11000 is skipped rather than run late, while 12500 stays due.
    run(10000, "goto", "+2000");
    EXPECT_EQ(time_now.load(), 12000);
    EXPECT_EQ(time_base.load(), 12000);
    EXPECT_EQ(record_snapshot(),
              (std::vector<Ev>{{9000, "nop", std::nullopt, 1}, {11000, "nop", std::nullopt, 1}, {12500, "nop", std::nullopt, 0}}));
    run(12000, "goto", "00:00:08.500");  // earlier: what was played from there plays again
    EXPECT_EQ(time_now.load(), 8500);
    for (const Ev& e : record_snapshot()) EXPECT_EQ(e.played, 0) << e.time;
}

TEST_F(Commands, TimelineDeleteUpCutsLaterEvents) {
    // 30000 and 30001 stand on either side of the cut: an event exactly at the cut stays, one a
    // millisecond later goes.
    for (int32_t t : {10000, 30000, 30001, 90000}) records_append(t, "nop", nullptr, 0);
    run(30000, "timeline_delete_up", nullptr);
    EXPECT_EQ(record_snapshot().size(), 2u);
    // With an argument the cut is worked out from the event's time, 0 + 10000, so the event at
    // 30000 goes too.
    run(0, "timeline_delete_up", "+10000");
    EXPECT_EQ(record_snapshot(), (std::vector<Ev>{{10000, "nop", std::nullopt, 0}}));
}

TEST_F(Commands, ThePreHandlerKeepsItsWordsFromTheDispatcher) {
    RecordEvent e{};
    char set[] = "set", pair[] = "str,name,some,value", other[] = "x,y";
    e.command = set;
    e.args = pair;
    // A return of 1 means the word was consumed and must not reach the dispatcher. The value is
    // everything after the second comma, so commas inside it survive.
    EXPECT_EQ(records_pre_handler(e), 1);
    ASSERT_NE(records_replacement("name"), nullptr);
    EXPECT_STREQ(records_replacement("name"), "some,value");
    e.args = other;
    EXPECT_EQ(records_pre_handler(e), 1);  // consumed whatever its first field

    run(2000, "trigger", "time");  // no data
    EXPECT_TRUE(log_contains("!! error insert trigger"));
    EXPECT_TRUE(trigger_list.empty());
    run(2000, "trigger", "bogus,1,x");
    EXPECT_TRUE(log_contains("trigger: unknown type 'bogus'"));
    run(2000, "trigger", "time,00:00:05.000,log,b");
    // A size of 1 also shows that the two bad lines before left nothing in the list. The trigger
    // keeps the event's time and the rest of its line uncut after the type.
    ASSERT_EQ(trigger_list.size(), 1u);
    EXPECT_EQ(trigger_list[0].created, 2000);
    EXPECT_EQ(trigger_list[0].data, "00:00:05.000,log,b");
}

TEST_F(Commands, WordsAreComparedExactly) {
    start_engine();
    slot_assign(0, MOCK_A);
    mock_clear_events();
    // Neither capitals nor blanks are folded at this point; script lines are trimmed and
    // lower-cased earlier, when they are read. The slot therefore keeps the value it got on
    // assignment, MOCK_A.
    for (const char* word : {"State", "state ", " state", "STATE"}) run(0, word, "down,value,9");
    EXPECT_EQ(*reinterpret_cast<int32_t*>(source_slots[0].state), MOCK_A);
    run(0, "state", "down,value,9");
    EXPECT_EQ(*reinterpret_cast<int32_t*>(source_slots[0].state), 9);
    // Indices below the count give a word and the count itself gives null, so a caller can walk
    // the table until null.
    for (int i = 0; i < COMMAND_WORD_COUNT; ++i) EXPECT_NE(command_word(i), nullptr);
    EXPECT_EQ(command_word(COMMAND_WORD_COUNT), nullptr);
}

TEST_F(Commands, StateGoesToTheSlotsItsWordNames) {
    start_engine();
    const int rows[4] = {MOCK_A, MOCK_B, MOCK_C, MOCK_D};
    for (int s = 0; s < 4; ++s) slot_assign(s, rows[s]);
    // Reads the first int32 of each slot's state, which is where the mock modules' "value"
    // parameter lands.
    auto values = [] {
        std::vector<int32_t> v;
        for (int s = 0; s < 4; ++s) v.push_back(*reinterpret_cast<int32_t*>(source_slots[s].state));
        return v;
    };
    run(0, "state", "all,value,4");
    EXPECT_EQ(values(), (std::vector<int32_t>{4, 4, 4, 4}));
    // Unknown row words and a line without a parameter must leave all four slots at 4.
    run(0, "state", "downup,value,5");
    run(0, "state", "nowhere,value,5");
    run(0, "state", "s3");  // no parameter line
    EXPECT_EQ(values(), (std::vector<int32_t>{4, 4, 4, 4}));
    // The "s" names count from one, so "s3" is slot index 2; "master" is index 3.
    run(0, "state", "s3,value,6");
    run(0, "state", "master,value,7");
    EXPECT_EQ(values(), (std::vector<int32_t>{4, 4, 6, 7}));
}

TEST_F(Commands, SourcePutsLoadedModulesIntoSlots) {
    start_engine();
    run(0, "source", "right,picwave");
    EXPECT_EQ(source_slots[2].module.load(), MOCK_C);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(source_slots[2].state), MOCK_C);  // defaults sent
    // An unknown source name does not keep the old module: the slot that held MOCK_C is emptied to
    // -1.
    run(0, "source", "right,nosuch");
    EXPECT_EQ(source_slots[2].module.load(), -1);
    EXPECT_TRUE(log_contains("Records: can't find source nosuch"));
    run(0, "source", "s2,shifter");
    EXPECT_EQ(source_slots[1].module.load(), MOCK_A);
    run(0, "source", "downup,<none>");
    run(0, "source", "tool,<none>");
    EXPECT_EQ(source_slots[1].module.load(), MOCK_A);
    // A row no slot has is what the line gets wrong, not the source.
    run(0, "source", "bogus,picwave");
    EXPECT_TRUE(log_contains("Records: no source row bogus: source picwave not placed"));
    EXPECT_FALSE(log_contains("can't find source picwave"));
    run(0, "source", "s2,<none>");
    EXPECT_EQ(source_slots[1].module.load(), -1);
    run(0, "source", "down,black");  // a row that is not loaded by name
    EXPECT_EQ(source_slots[0].module.load(), -1);
}

TEST_F(Commands, ReplayedKeysLeaveNoModifiersBehind) {
    start_engine();
    slot_assign(2, MOCK_C);
    slot_assign(0, MOCK_A);
    selected_row = 1;
    // The operator is holding Right Ctrl while a key is replayed. The replay needs its own
    // modifiers for one event and then has to restore these.
    input_event.rctrl = 1;
    input_event.ctrl = 1;
    mock_clear_events();
    // The module sees Left Ctrl and the common ctrl flag with the letter in upper case. Afterwards
    // the row is 1 again, lctrl is cleared, and ctrl stays 1 because Right Ctrl is still down.
    run(0, "key_down", "right,lctrl-x");
    std::vector<MockEvent> got = mock_events(MOCK_C);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, MSG_INPUT);
    EXPECT_EQ(got[0].key, 'X');
    EXPECT_EQ(got[0].lctrl, 1);
    EXPECT_EQ(got[0].ctrl, 1);
    EXPECT_EQ(selected_row, 1);
    EXPECT_EQ(input_event.lctrl, 0);
    EXPECT_EQ(input_event.rctrl, 1);
    EXPECT_EQ(input_event.ctrl, 1);

    mock_clear_events();
    run(0, "key_down", "down,lctrl-enter");
    got = mock_events(MOCK_A);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].key, VK_RETURN);
    // The count stays at the one event from the Enter key, and the selected row is restored even
    // when nothing could be delivered.
    run(0, "key_down", "all,x");  // row 32 has no route
    EXPECT_EQ(mock_events(MOCK_A).size(), 1u);
    EXPECT_EQ(selected_row, 1);
}

TEST_F(Commands, MouseCommandsGiveTheirValuesWhateverTheMouseDoes) {
    start_engine();
    slot_assign(1, MOCK_B);
    selected_row = 1;
    mock_clear_events();
    // The command names no row, so the event goes to the selected one, slot 1.
    run(0, "mouse_position", "100,50");
    const std::vector<MockEvent> got = mock_events(MOCK_B);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].pointer_x, 100);
    EXPECT_EQ(input_event.pointer_y, 50);
}

TEST_F(Commands, ModuleEventsStayInsideTheInstrumentTable) {
    // Two triggers wait on the same instrument, to show that one hit is used once: the first match
    // clears it and the second finds nothing.
    run(0, "trigger", "module_instrument,3,log,hit one");
    run(0, "trigger", "module_instrument,3,log,hit two");
    // Setting a note is no hit: the on flag stays 0 and neither trigger fires.
    run(0, "module_instrument", "3,note,60");
    EXPECT_EQ(module_instruments[3].note, 60);
    EXPECT_EQ(module_instruments[3].on, 0);
    // A fired trigger schedules its command at the clock's time, so the event appears at 40
    // although the command came at 0.
    time_now = 40;
    run(0, "module_instrument", "3,on");
    EXPECT_EQ(record_snapshot(), (std::vector<Ev>{{40, "log", "hit one", 0}}));  // the first takes the hit
    EXPECT_EQ(module_instruments[3].hit, 0);
    // Numbers below and above the table, up to the largest int32, must be dropped before they are
    // used as an index. The record still holds just the one hit.
    for (const char* args : {"32,on", "-1,on", "99999,volume,5", "2147483647,note,1"}) run(0, "module_instrument", args);
    EXPECT_EQ(record_snapshot().size(), 1u);

    run(0, "trigger", "module_position,4,16,log,pos");
    // Both numbers have to match: position 4 with 15 does not fire the trigger set for 16.
    run(0, "module_position", "4,15");
    EXPECT_EQ(record_snapshot().size(), 1u);
    run(0, "module_position", "4,16");
    EXPECT_EQ(record_snapshot().back(), (Ev{40, "log", "pos", 0}));
}

TEST_F(Commands, ShowControlWords) {
    run(0, "record", nullptr);
    EXPECT_EQ(saveavi_on.load(), 0);  // the clock keeps its own steps
    EXPECT_TRUE(log_contains("AVI recording is not available"));
    // These words raise a request flag that can be read back after the command has returned.
    run(0, "state_snap", nullptr);
    EXPECT_EQ(snap_state_request.load(), 1);
    run(0, "screenshot", nullptr);
    EXPECT_EQ(snap_screen_request.load(), 1);
    // Passed straight to the command, so the capitals stay; the same text in a script would be
    // lower-cased when its line is read.
    run(0, "log", "Hello, World");
    EXPECT_EQ(log_recent_text(1).front(), "Hello, World");
    app_state = 0;
    run(0, "end", nullptr);
    EXPECT_EQ(app_state.load(), 2);
    // app_state is global and outlives this test, so the end state must not be left for the next
    // one.
    app_state = 0;
}

// A script's "log" text reaches stderr and velmora.log with its control bytes written out, so
// a state file cannot drive the operator's terminal.
TEST_F(Commands, LogTextFromAScriptIsWrittenPrintable) {
    struct Case {
        const char* line;
        const char* logged;
    };
    // Each control byte or byte above 127 becomes four printable characters, such as 0x1b to a
    // backslash and "x1b". Commas after the first belong to the text.
    const Case cases[] = {
        {"log,\x1b[31mx", "\\x1b[31mx"},
        {"log,bell\x07 and \xff\xfe", "bell\\x07 and \\xff\\xfe"},
        {"log,plain text, with commas", "plain text, with commas"},
    };
    int32_t time = 0;
    for (const Case& c : cases) {
        pack({{"s.crs", std::string(c.line) + "\r\n"}});
        // Each round gets a later time, so its insert is newly due while those of earlier rounds
        // are already played.
        time += 1000;
        records_append(time, "insert", "s.crs", 0);
        play(time);
        const std::vector<std::string> last = log_recent_text(1);
        ASSERT_EQ(last.size(), 1u) << c.line;
        EXPECT_EQ(last.front(), c.logged) << c.line;
    }
}

TEST_F(Commands, MusicFromScriptsStaysInTheDataFolders) {
    // An absolute path, a step to the parent folder and a drive letter are each refused with an
    // error naming the file, and no music kind is set.
    for (const char* name : {"/etc/passwd", "../x.mp3", "c:\\x.mp3"}) {
        run(0, "music", name);
        EXPECT_EQ(log_recent_text(1).front(), std::string("> MUSIC < error replay ") + name);
    }
    EXPECT_EQ(music_kind, -1);
}

}  // namespace

namespace {
TEST_F(Commands, GotoBackwardsReplaysInLaterPassesNotInItsOwn) {
    records_append(600, "log", "again", 0);
    records_append(1000, "goto", "500", 0);
    time_now = 1000;
    play(1000);  // would never end if the pass went back to the events it re-armed
    EXPECT_EQ(time_now.load(), 500);
    // The goto at 1000 lies after its own target, so it is re-armed as well and would jump again
    // when the clock gets there.
    EXPECT_EQ(record_snapshot(), (std::vector<Ev>{{600, "log", "again", 0}, {1000, "goto", "500", 0}}));
    // 640 is past the log event at 600 but short of the goto, so this pass replays the log line
    // without another jump.
    play(640);
    EXPECT_EQ(log_recent_text(1).front(), "again");
}
}  // namespace
