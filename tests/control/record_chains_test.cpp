// Chains at one show time: state scripts, command texts and triggers that feed themselves are
// cut, so every pass returns and the record stays small; what is no cycle plays as before; a
// pass past its event budget leaves the rest for the next frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "control/commands.h"
#include "control/control.h"
#include "control/records/records.h"
#include "control/records/records_local.h"
#include "control/triggers.h"
#include "core/engine.h"
#include "core/hooks.h"
#include "core/log.h"
#include "core/timing.h"
#include "tests/control/commands_fixture.h"

namespace {

constexpr int FRAMES = 200;
constexpr int32_t STEP_MS = 20;
// What one seed may leave in the record: itself, the few lines it runs and the event its cut
// refused. A cycle left to run fills gigabytes instead.
constexpr size_t EVENTS_PER_SEED = 8;
constexpr size_t BYTES_PER_EVENT = 160;  // node and texts of this file's short lines

struct Line {
    const char* word;
    const char* args;
};

struct RecordSize {
    size_t events = 0;
    size_t bytes = 0;
};

RecordSize record_size() {
    RecordSize size;
    for (const RecordEvent* e = &record_events_first; e != record_events_end; e = e->next) {
        ++size.events;
        size.bytes += sizeof(RecordEvent) + std::strlen(e->command) + 1 + (e->args ? std::strlen(e->args) + 1 : 0);
    }
    return size;
}

// The log texts written since `from` (log_count() at that time).
std::vector<std::string> log_since(size_t from) { return log_recent_text(log_count() - from); }

size_t times_logged(const std::vector<std::string>& log, const std::string& line) {
    return static_cast<size_t>(std::count(log.begin(), log.end(), line));
}

class Chains : public Commands {
protected:
    void SetUp() override {
        Commands::SetUp();
        // The engine tick as the frame loop runs it, without a mixer to render and with every
        // engine value already recorded.
        engine_hooks.mixer.mixer_render_frame = [](int32_t) {};
        for (EngineValue* v = engine_values; v->name; ++v) v->last_value = *v->value;
        time_now = 0;
    }

    // One frame of the engine at the next step; `seed` (when given) is appended to run in it.
    void frame(const Line* seed) {
        time_prev = time_now.load();
        time_now = time_now + STEP_MS;
        if (seed) records_append(time_now, seed->word, seed->args, 0);
        engine_tick();
    }
};

TEST_F(Chains, AStateOrTriggerThatFeedsItselfIsCutOnceAFrameAndTheRecordStaysSmall) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<Line> setup;  // run once before the first frame
        Line seed;                // appended in every frame, as cues or the music would
        std::string cut;
    };
    const std::vector<Case> cases = {
        {"a script that inserts itself",
         {{"state\\self.crs", "nop\r\ninsert,state\\self.crs\r\n"}},
         {},
         {"insert", "State\\Self.crs"},  // one script, whatever the case of its name
         "Record chain cut: insert,state\\self.crs comes back to itself at one show time"},
        {"two scripts that insert each other",
         {{"state\\a.crs", "insert,state\\b.crs\r\n"}, {"state\\b.crs", "nop\r\ninsert,state\\a.crs\r\n"}},
         {},
         {"insert", "state\\a.crs"},
         "Record chain cut: insert,state\\a.crs comes back to itself at one show time"},
        {"insert+ of itself",
         {{"state\\plus.crs", "00:00:00.000,insert+,state\\plus.crs\r\n"}},
         {},
         {"insert+", "state\\plus.crs"},
         "Record chain cut: insert+,state\\plus.crs comes back to itself at one show time"},
        {"cmd with an insert of its own script",
         {{"state\\cmd.crs", "cmd,nop;insert,state\\cmd.crs\r\n"}},
         {},
         {"insert", "state\\cmd.crs"},
         "Record chain cut: insert,state\\cmd.crs comes back to itself at one show time"},
        {"cmd that names itself through a replacement pair",
         {},
         {{"set", "str,again,nop;cmd,{str,again}"}},
         {"cmd", "{str,again}"},
         "Record chain cut: cmd,nop;cmd,{str,again} comes back to itself at one show time"},
        {"a position trigger that fires itself",
         {},
         {{"trigger", "module_position,1,1,module_position,1,1"}},
         {"module_position", "1,1"},
         "Record chain cut: trigger,module_position,1,1,module_position,1,1 comes back to itself at one show time"},
        {"an instrument trigger that fires itself",
         {},
         {{"trigger", "module_instrument,3,module_instrument,3,on"}},
         {"module_instrument", "3,on"},
         "Record chain cut: trigger,module_instrument,3,module_instrument,3,on comes back to itself at one show "
         "time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        records_reset_for_test();
        triggers_reset_for_test();
        control_install_hooks();
        pack(c.files);
        time_now = 0;
        const size_t log_start = log_count();
        for (const Line& line : c.setup) run(0, line.word, line.args);

        for (int f = 0; f < FRAMES; ++f) frame(&c.seed);
        const RecordSize seeded = record_size();
        EXPECT_LE(seeded.events, FRAMES * EVENTS_PER_SEED);
        EXPECT_LE(seeded.bytes, FRAMES * EVENTS_PER_SEED * BYTES_PER_EVENT);
        // Nothing feeds itself once the seeds stop.
        for (int f = 0; f < 20; ++f) frame(nullptr);
        EXPECT_EQ(record_size().events, seeded.events);

        EXPECT_EQ(times_logged(log_since(log_start), c.cut), 1u);
        records_chain_report();
        const std::vector<std::string> log = log_since(log_start);
        EXPECT_EQ(times_logged(log, std::to_string(FRAMES - 1) + " more times: " + c.cut), 1u);
        EXPECT_EQ(times_logged(log, c.cut), 1u);
        EXPECT_EQ(log.size(), 2u) << log.front();  // the line and its count, nothing else
        records_chain_report();  // reported counts start again
        EXPECT_EQ(log_since(log_start).size(), 2u);
    }
}

TEST_F(Chains, NestingPlaysInTheSamePassUpToItsDepthLimit) {
    // s0 inserts s1 ... inserts s69, all at one time; each logs its name.
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 70; ++i)
        files.push_back({"state\\s" + std::to_string(i) + ".crs",
                         "log,s" + std::to_string(i) + "\r\ninsert,state\\s" + std::to_string(i + 1) + ".crs\r\n"});
    pack(files);
    const size_t log_start = log_count();
    records_append(STEP_MS, "insert", "state\\s0.crs", 0);
    frame(nullptr);
    const std::vector<std::string> log = log_since(log_start);
    for (int i = 0; i < RECORD_CHAIN_DEPTH_MAX; ++i) EXPECT_EQ(times_logged(log, "s" + std::to_string(i)), 1u) << i;
    EXPECT_EQ(times_logged(log, "s64"), 0u);
    EXPECT_EQ(times_logged(log, "Record chain cut: insert,state\\s64.crs nests over 64 deep at one show time"), 1u);
    for (const Ev& e : record_snapshot()) EXPECT_EQ(e.played, 1) << e.command << "," << e.args.value_or("");
}

TEST_F(Chains, WhatComesBackOnlyLaterOrBesideItselfIsNoCycle) {
    pack({{"state\\twice.crs", "log,twice\r\n"},
          {"state\\both.crs", "insert,state\\twice.crs\r\ninsert,state\\twice.crs\r\n"},
          {"state\\later.crs", "log,later\r\n+20,insert,state\\later.crs\r\n"}});
    const size_t log_start = log_count();
    run(0, "trigger", "module_position,1,1,module_position,2,2");
    run(0, "trigger", "module_position,2,2,log,two");
    records_append(STEP_MS, "insert", "state\\both.crs", 0);  // one script twice, side by side
    records_append(STEP_MS, "insert", "state\\later.crs", 0);  // itself again a frame later
    records_append(STEP_MS, "module_position", "1,1", 0);      // one trigger fires another
    for (int f = 0; f < 5; ++f) frame(nullptr);
    const std::vector<std::string> log = log_since(log_start);
    EXPECT_EQ(times_logged(log, "twice"), 2u);
    EXPECT_EQ(times_logged(log, "later"), 5u);
    EXPECT_EQ(times_logged(log, "two"), 1u);
    for (const std::string& line : log) EXPECT_EQ(line.find("Record chain cut"), std::string::npos) << line;
}

TEST_F(Chains, APassStopsAtItsBudgetAndTheRestKeepsItsChain) {
    pack({{"state\\self.crs", "log,self\r\ninsert,state\\self.crs\r\n"}});
    const size_t log_start = log_count();
    // The budget's last event inserts the script: its lines wait for the next pass.
    for (uint32_t i = 1; i < RECORD_PASS_EVENTS_MAX; ++i) records_append(STEP_MS, "nop", nullptr, 0);
    records_append(STEP_MS, "insert", "state\\self.crs", 0);
    frame(nullptr);
    const std::string stop = "Record pass stopped after 65536 events: the rest plays in the next frame";
    EXPECT_EQ(times_logged(log_since(log_start), stop), 1u);
    EXPECT_EQ(times_logged(log_since(log_start), "self"), 0u);
    const size_t events = record_size().events;
    for (int f = 0; f < 5; ++f) frame(nullptr);
    // The waiting insert still knows it came from the script: cut, not inserted every frame.
    std::vector<std::string> log = log_since(log_start);
    EXPECT_EQ(times_logged(log, "self"), 1u);
    EXPECT_EQ(times_logged(log, "Record chain cut: insert,state\\self.crs comes back to itself at one show time"), 1u);
    EXPECT_EQ(record_size().events, events);
    for (const Ev& e : record_snapshot()) EXPECT_EQ(e.played, 1);

    // A second stop is counted, not logged again.
    for (uint32_t i = 0; i <= RECORD_PASS_EVENTS_MAX; ++i) records_append(time_now + STEP_MS, "nop", nullptr, 0);
    frame(nullptr);
    frame(nullptr);
    records_chain_report();
    log = log_since(log_start);
    EXPECT_EQ(times_logged(log, stop), 1u);
    EXPECT_EQ(times_logged(log, "1 more time: " + stop), 1u);
    for (const Ev& e : record_snapshot()) EXPECT_EQ(e.played, 1);
}

TEST_F(Chains, ChainsLeftByAStoppedPassAreForgottenWhenTheClockWentBack) {
    pack({{"state\\self.crs", "log,self\r\ninsert,state\\self.crs\r\n"}});
    for (uint32_t i = 1; i < RECORD_PASS_EVENTS_MAX; ++i) records_append(STEP_MS, "nop", nullptr, 0);
    records_append(STEP_MS, "insert", "state\\self.crs", 0);
    play(STEP_MS);
    EXPECT_EQ(record_play_state.tagged, 2u);  // the script's two lines wait with their link
    play(0);  // a goto back: they are no longer due, and no link is kept for them
    EXPECT_EQ(record_play_state.tagged, 0u);
    EXPECT_TRUE(record_play_state.links.empty());
    // When their time comes the script inserts itself once more, and that repeat is cut.
    const size_t log_start = log_count();
    play(STEP_MS);
    const std::vector<std::string> log = log_since(log_start);
    EXPECT_EQ(times_logged(log, "self"), 2u);
    EXPECT_EQ(times_logged(log, "Record chain cut: insert,state\\self.crs comes back to itself at one show time"), 1u);
    for (const Ev& e : record_snapshot()) EXPECT_EQ(e.played, 1);
}

}  // namespace
