// The timeline: cues from its script and its list file become record events in the right
// order, a second start does not copy them, the toggle stops and restarts; triggers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "control/commands.h"
#include "control/timeline.h"
#include "control/triggers.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/log.h"
#include "core/timing.h"
#include "data/datapack.h"
#include "tests/control/commands_fixture.h"

namespace {

size_t log_count_of(const std::string& text) {
    size_t n = 0;
    for (const std::string& line : log_recent_text(4096)) n += line == text;
    return n;
}

class Timeline : public Commands {
protected:
    void SetUp() override {
        Commands::SetUp();
        ini_clear_for_test();
        ini_add_line("state_dir=state\\");
    }
    void TearDown() override {
        ini_clear_for_test();
        Commands::TearDown();
    }
    void script(const std::string& text) {
        pack({{"show.js", text}});
        ini_add_line("timeline_js=show.js");
        timeline_init();
    }
};

TEST_F(Timeline, ScriptCuesBecomeEventsInTheirOrder) {
    script(
        "timelineXF(10000, \"m.crs\", 3001, 5, 10);\n"
        "timelineXF(10000, \"c.crs\", 2000, 0, 300);\n"  // the parameter keeps its low byte
        "timeline(20000, \"cut.crs\");\n"
        "cmd(10000, \"posteffect,master,combo,2\");\n"
        "cmd(20000, \"quimbo,\");\n"
        "cmd(20000, \" insert , x\");\n"
        "cmd(20000, \"nop\");\n"
        "timelineXF(30000, \"odd.crs\", 100, 9, 0);\n");
    EXPECT_EQ(timeline_count, 4);
    timeline_start();
    const std::vector<Ev> events = {
        {8500, "fx_scene_fade", "3001,motion,10", 0},  // a motion cue fades half its time early
        {10000, "posteffect", "master,combo,2", 0},    // commands came first, while the script ran
        {10000, "insert", "state\\m.crs", 0},
        {10000, "insert", "state\\c.crs", 0},
        {10000, "fx_scene_fade", "2000,cross,44", 0},
        {20000, "quimbo", "", 0},
        {20000, "insert", " x", 0},
        {20000, "nop", std::nullopt, 0},
        {20000, "insert", "state\\cut.crs", 0},
        {30000, "insert", "state\\odd.crs", 0},
        {30000, "fx_scene_fade", "100,,0", 0},  // no such type: the command will do nothing
    };
    EXPECT_EQ(record_snapshot(), events);
    EXPECT_EQ(timeline_state.running, 1);

    timeline_start();  // again while running: no second copy
    EXPECT_EQ(record_snapshot(), events);

    timeline_toggle();  // stop: everything goes, the clock back to 0
    EXPECT_TRUE(record_snapshot().empty());
    EXPECT_EQ(time_now.load(), 0);
    EXPECT_EQ(timeline_state.running, 0);
    timeline_toggle();  // the cues again, the script's commands not
    EXPECT_EQ(record_snapshot().size(), 7u);
}

// The cues are the show's schedule: a restart and a live goto back play them again. The
// fixture's schedule scope is closed, so only the timeline's own can make them one.
TEST_F(Timeline, ARestartAndAGotoBackPlayTheCuesAgain) {
    schedule.reset();
    log_reset_for_test();
    pack({{"show.js", "timeline(200, \"flash.crs\");\ntimeline(600, \"flash.crs\");\n"
                      "cmd(400, \"log,cue_line\");\n"},
          {"state\\flash.crs", "log,flash_line\r\n"}});
    ini_add_line("timeline_js=show.js");
    timeline_init();
    auto frames_to = [](int32_t end) {
        for (int32_t t = time_now.load() + 100; t <= end; t += 100) {
            time_now = t;
            play(t);
        }
    };
    timeline_start();
    frames_to(1000);
    EXPECT_EQ(log_count_of("flash_line"), 2u);
    EXPECT_EQ(log_count_of("cue_line"), 1u);
    timeline_start();  // the MIDI start while running: from the top again
    frames_to(1000);
    EXPECT_EQ(log_count_of("flash_line"), 4u);
    EXPECT_EQ(log_count_of("cue_line"), 2u);
    run(time_now.load(), "goto", "300");  // live: the goto itself is no cue
    frames_to(1000);
    EXPECT_EQ(log_count_of("flash_line"), 5u);
    EXPECT_EQ(log_count_of("cue_line"), 3u);
}

TEST_F(Timeline, ScriptErrorsKeepTheCuesBeforeThem) {
    script("var u;\ntimeline(1000, u);\ntimeline(2000, \"b.crs\");\ntimeline(2500);\ntimeline(3000, \"c.crs\");\n");
    ASSERT_EQ(timeline_count, 2);
    EXPECT_EQ(timeline_entries[0].file, "undefined");
    EXPECT_TRUE(log_contains("ERROR: "));  // the call without its file name stops the script
}

// Three nested loops of 8,000 rounds would run for hours: the step budget ends the script with
// one error line, and the cues made before the loops stay.
TEST_F(Timeline, ARunawayScriptEndsAtTheStepBudgetKeepingItsEarlierCues) {
    script(
        "timeline(1000, \"a.crs\");\ntimelineXF(2000, \"b.crs\", 500, 0, 0);\n"
        "for (var a = 0; a < 8000; a++) for (var b = 0; b < 8000; b++)\n"
        "  for (var c = 0; c < 8000; c++) x = 1;\n"
        "timeline(3000, \"never.crs\");\n");
    ASSERT_EQ(timeline_count, 2);
    EXPECT_EQ(timeline_entries[1].file, "b.crs");
    EXPECT_TRUE(log_contains("ERROR: Error Step budget of " + std::to_string(TIMELINE_STEP_BUDGET) +
                             " exceeded at (line: 4, col: "));
}

// A quit (a signal, Esc while loading) ends the script, so start-up goes on to the shutdown.
TEST_F(Timeline, AQuitEndsTheScript) {
    app_state = 2;
    script("for (var a = 0; a < 8000; a++) for (var b = 0; b < 8000; b++) timeline(a, \"x.crs\");\n");
    app_state = 0;
    EXPECT_EQ(timeline_count, 0);
    EXPECT_TRUE(log_contains("ERROR: Error Quit requested at (line: 1, col: 1)"));
    script("timeline(1000, \"a.crs\");\n");  // the next load runs as before
    EXPECT_EQ(timeline_count, 1);
}

// Centring a motion crossfade on its cue cannot run past the show clock's range.
TEST_F(Timeline, ExtremeCueTimesAreClampedToTheShowClock) {
    struct Case {
        const char* call;
        int32_t cue, fade;
    };
    const Case cases[] = {
        {"timelineXF(-2147483648, \"x.crs\", 2147483647, 5, 0)", -2147483647, INT32_MIN},  // the literal saturates
        {"timelineXF(-2147483647 - 1, \"x.crs\", 2147483647, 5, 0)", INT32_MIN, INT32_MIN},
        {"timelineXF(2147483647, \"x.crs\", -2147483647 - 1, 5, 0)", INT32_MAX, INT32_MAX},
        {"timelineXF(-2147483647 - 1, \"x.crs\", 2147483647, 0, 0)", INT32_MIN, INT32_MIN},  // no centring
        {"timelineXF(-2147483000, \"x.crs\", 2000, 5, 0)", -2147483000, -2147483648},
        {"timelineXF(-2147483000, \"x.crs\", 1000, 5, 0)", -2147483000, -2147483500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        records_reset_for_test();
        timeline_reset_for_test();
        script(std::string(c.call) + ";\n");
        ASSERT_EQ(timeline_count, 1);
        timeline_start();
        std::vector<std::pair<std::string, int32_t>> times;
        for (const Ev& e : record_snapshot()) times.emplace_back(e.command, e.time);
        std::sort(times.begin(), times.end());
        EXPECT_EQ(times, (std::vector<std::pair<std::string, int32_t>>{{"fx_scene_fade", c.fade}, {"insert", c.cue}}));
    }
}

// A timeline script missing from the pack or damaged in it: one line names it and says that
// the show has no cues.
TEST_F(Timeline, AnUnreadableScriptIsSaidWithItsName) {
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "missing");
        pack({{damaged ? "show.js" : "other.js", "timeline(1000, \"a.crs\");\n"}});
        if (damaged) {
            std::vector<uint8_t> bytes = read_bytes(folder.file("velmora.dat"));
            bytes[DATAPACK_BANNER_SIZE] ^= 0x01;  // the entry's unpacked size
            datapack_close();
            write_bytes(folder.file("velmora.dat"), bytes);
            ASSERT_EQ(datapack_open_paths(nullptr, "velmora.dat"), 0);
        }
        timeline_entries[0].file = "stale.crs";
        timeline_count = 1;
        ini_add_line("timeline_js=show.js");
        timeline_init();
        EXPECT_EQ(timeline_count, 0);
        EXPECT_TRUE(log_contains("> timeline < can't read show.js: the show has no cues", 1));
    }
}

TEST_F(Timeline, StartTimeLoopAndDisabledCues) {
    ini_add_line("timeline_time=90500");
    script("timeline(1000, \"a.crs\");\ntimeline(70000, \"b.crs\");\n");
    timeline_entries[1].active = 0;
    timeline_start();
    EXPECT_EQ(time_now.load(), 90500);
    EXPECT_EQ(record_snapshot(), (std::vector<Ev>{{1000, "insert", "state\\a.crs", 0}}));

    timeline_toggle();
    timeline_entries[1].active = 1;
    timeline_state.loop = 1;
    timeline_state.loop_start = 60000;
    timeline_toggle();
    EXPECT_EQ(time_now.load(), 60000);
    EXPECT_EQ(record_snapshot(),
              (std::vector<Ev>{{1000, "insert", "state\\a.crs", 1}, {70000, "insert", "state\\b.crs", 0}}));
}

TEST_F(Timeline, TheTableStopsAtItsSize) {
    script("for (var i = 0; i < 1100; i++) timeline(i, \"x.crs\");\n");
    EXPECT_EQ(timeline_count, TIMELINE_MAX_ENTRIES);
    EXPECT_TRUE(log_contains("> timeline < more than 1024 cues: the rest are ignored"));
}

TEST_F(Timeline, ListFileCarriesValuesAndReadsZeroOnlyFromADigit) {
    pack({{"timeline.ctd",
           "a.crs 1000 1 500 banner 1 64\r\n"
           "b.crs 2000 1 600 motion 1 x\r\n"  // param keeps 64
           "\r\n"                              // repeats the entry before
           "c.crs 3000 0 0 2 1 0\r\n"          // '0' read; the type by number
           "d.crs 4000 1 700 nosuch 0 256\r\n" // unknown word keeps the type; 256 refused
           "e.crs 12ab\r\n"                    // reads 12, the rest carries
           "# the end\r\n"
           "f.crs 6000 1 1 cross 1 1\r\n"}});
    timeline_init();
    struct Row {
        std::string file;
        int32_t time;
        int xfade, xfade_time, type, active, param;
    };
    const std::vector<Row> expected = {
        {"a.crs", 1000, 1, 500, 7, 1, 64},  {"b.crs", 2000, 1, 600, 5, 1, 64}, {"b.crs", 2000, 1, 600, 5, 1, 64},
        {"c.crs", 3000, 0, 0, 2, 1, 0},     {"d.crs", 4000, 1, 700, 2, 0, 0},  {"e.crs", 12, 1, 700, 2, 0, 0},
    };
    ASSERT_EQ(timeline_count, static_cast<int32_t>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const TimelineEntry& e = timeline_entries[i];
        const Row& r = expected[i];
        EXPECT_EQ(e.file, r.file) << i;
        EXPECT_EQ(e.time, r.time) << i;
        EXPECT_EQ(e.xfade, r.xfade) << i;
        EXPECT_EQ(e.xfade_time, r.xfade_time) << i;
        EXPECT_EQ(e.xfade_type, r.type) << i;
        EXPECT_EQ(e.active, r.active) << i;
        EXPECT_EQ(e.param, r.param) << i;
    }
}

TEST_F(Timeline, TimeTriggersFireOnceWhenTheirTimeHasCome) {
    run(2000, "trigger", "time,00:00:05.000,insert,b.crs");
    run(2000, "trigger", "time,5000,music_stop");
    run(2000, "trigger", "time,,x");
    run(2000, "trigger", "time,5000");
    time_now = 4999;
    triggers_fire(TRIGGER_TIME);
    EXPECT_TRUE(log_contains("bad trigger data"));
    EXPECT_TRUE(record_snapshot().empty());
    time_now = 5040;
    triggers_fire(TRIGGER_TIME);
    triggers_fire(TRIGGER_TIME);
    EXPECT_EQ(record_snapshot(), (std::vector<Ev>{{5040, "insert", "b.crs", 0}, {5040, "music_stop", std::nullopt, 0}}));
    EXPECT_EQ(trigger_list[0].done, 1);
    EXPECT_EQ(trigger_list[2].done, 1);
    EXPECT_EQ(trigger_list[3].done, 0);  // no command: never spent
}

TEST_F(Timeline, KeyTriggersMatchTheLowerCasedKey) {
    run(0, "trigger", "key_down,q,quimbo");
    run(0, "trigger", "key_down,A,nop");  // a capital key never matches
    run(0, "trigger", "joy_button_down,40,log,b32");
    time_now = 100;
    input_event.key = 'Q';
    triggers_fire(TRIGGER_KEY_DOWN);
    triggers_fire(TRIGGER_KEY_DOWN);  // stays: fires at every matching key
    input_event.key = 'A';
    triggers_fire(TRIGGER_KEY_DOWN);
    joystick_button_states[31] = 1;
    triggers_fire(TRIGGER_JOY_BUTTON_DOWN);
    EXPECT_EQ(record_snapshot(), (std::vector<Ev>{{100, "quimbo", std::nullopt, 0},
                                                  {100, "quimbo", std::nullopt, 0},
                                                  {100, "log", "b32", 0}}));
    run(0, "trigger_remove", "key_down,Q");
    run(0, "trigger_remove", "time,5000");
    ASSERT_EQ(trigger_list.size(), 2u);
    EXPECT_EQ(trigger_list[0].data, "A,nop");
    run(0, "trigger_remove", "key_down");
    EXPECT_TRUE(log_contains("!! error trigger remove"));
}

TEST_F(Timeline, RemovingKeyTriggersFromTheFrontSkipsTheOneMovedUp) {
    for (const char* data : {"a,x", "a,y", "a,z", "b,w"}) run(0, "trigger", (std::string("key_down,") + data).c_str());
    run(0, "trigger_remove", "key_down,a");
    // The first goes, the second takes its place untested, the third ends the scan.
    std::vector<std::string> left;
    for (const Trigger& t : trigger_list) left.push_back(t.data);
    EXPECT_EQ(left, (std::vector<std::string>{"a,y", "b,w"}));
}

}  // namespace

namespace {
TEST_F(Timeline, EditingOperationsStayInsideTheTable) {
    script("timeline(1000, \"a.crs\");\ntimelineXF(5000, \"b.crs\", 800, 6, 9);\ntimeline(9000, \"c.crs\");\n");
    EXPECT_EQ(timeline_time_to_x(5000, 0, 10000, 1000), 500);
    EXPECT_EQ(timeline_time_to_x(10000, 0, 10000, 1000), -1);
    EXPECT_EQ(timeline_x_to_time(250, 0, 10000, 1000), 2500);

    timeline_state.selected = 2;
    timeline_select_step(true);  // from the last: the first
    EXPECT_EQ(timeline_state.selected, 0);
    timeline_select_step(false);
    EXPECT_EQ(timeline_state.selected, 2);
    EXPECT_EQ(timeline_state.selected_time, 9000);

    // Saved and read back, the list gives the same cues.
    timeline_save_list();
    const std::vector<uint8_t> saved = read_bytes(folder.file("dat/timeline.ctd"));
    EXPECT_EQ(std::string(saved.begin(), saved.end()).substr(0, 58),
              "a.crs 1000 0 0 cross 1 0\r\nb.crs 5000 1 800 adds_blur 1 9\r\n");
    timeline_select_entry(1);
    timeline_delete_selected();
    EXPECT_EQ(timeline_count, 2);
    EXPECT_EQ(timeline_entries[1].file, "c.crs");
    EXPECT_EQ(timeline_state.selected, -1);
    timeline_set_selected_active(0);  // nothing selected: nothing changes
    EXPECT_EQ(timeline_selected_active(), 0);
    EXPECT_EQ(timeline_entries[0].active, 1);

    pack({{"timeline.ctd", std::string(saved.begin(), saved.end())}});
    ini_remove("timeline_js");
    timeline_init();
    ASSERT_EQ(timeline_count, 3);
    EXPECT_EQ(timeline_entries[1].file, "b.crs");
    EXPECT_EQ(timeline_entries[1].xfade_type, 6);
    EXPECT_EQ(timeline_entries[1].param, 9);

    timeline_cursor = 100;
    timeline_state.loop_start = 400;
    EXPECT_EQ(timeline_button(3), 400);  // the cursor before the loop start
    EXPECT_FALSE(timeline_button_lit(0));
    timeline_button(0);
    EXPECT_TRUE(timeline_button_lit(0));
}
}  // namespace
