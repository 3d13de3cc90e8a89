// Seeks against what the record holds: a record file's lines and the timeline's cues replay
// after a seek back, lines that came in live over OSC never run twice, and what a cue's state
// script scheduled is made anew by the cue instead of piling up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/commands.h"
#include "control/control.h"
#include "control/osc/osc.h"
#include "control/records/records.h"
#include "core/log.h"
#include "core/timing.h"
#include "tests/control/commands_fixture.h"

namespace {
constexpr int32_t FRAME_MS = 100;

struct Arrival {
    int32_t time;      // show time of the frame it arrives in
    const char* line;  // sent to "/velmora"
};

size_t log_count_of(const std::string& text) {
    size_t n = 0;
    for (const std::string& line : log_recent_text(4096)) n += line == text;
    return n;
}

class SeekReplay : public Commands {
protected:
    // Frames of FRAME_MS from show time 0: the OSC lines of each frame arrive before its pass.
    void run_frames(int frames, const std::vector<Arrival>& arrivals) {
        time_seek(0);
        int sent = 0;
        for (int frame = 1; frame <= frames; ++frame) {
            time_now = time_now + FRAME_MS;
            ++frame_count;
            for (const Arrival& a : arrivals) {
                if (a.time != frame * FRAME_MS) continue;
                std::string address = "/velmora", line = a.line;
                osc_handle_message(address.data(), line.data(), time_now);
                ++sent;
            }
            play(time_now);
        }
        EXPECT_EQ(sent, static_cast<int>(arrivals.size())) << "an arrival lies past the frames";
    }
    int frame_count = 0;
};

TEST_F(SeekReplay, LiveLinesRunOnceAndRecordedLinesReplay) {
    struct Case {
        const char* name;
        const char* record;  // a record file's text, read as a replay reads it; "" none
        std::vector<Arrival> arrivals;
        std::vector<std::pair<std::string, size_t>> counts;  // log line and how often it comes
        bool scope_open = false;  // a schedule's origin scope stays open while the lines arrive
    } cases[] = {
        {"a live goto back runs no live line again, itself included",
         "",
         {{200, "log,live_mark"}, {500, "goto,0"}},
         {{"live_mark", 1}}},
        {"a live state script's lines play once however often live gotos pass them",
         "",
         {{200, "insert,state\\flash.crs"}, {500, "goto,0"}, {800, "goto,0"}, {1100, "goto,0"}},
         {{"flash_line", 1}, {"flash_later", 1}}},
        {"a recorded pass with a goto back replays its lines on every loop",
         "00:00:00.200,log,file_mark\r\n00:00:00.500,goto,0\r\n",
         {},
         {{"file_mark", 6}}},
        {"a recorded cue plays its script once for every pass of the clock over it",
         "00:00:00.200,insert,state\\flash.crs\r\n",
         {{500, "goto,0"}, {800, "goto,0"}, {1100, "goto,0"}},
         {{"flash_line", 4}, {"flash_later", 4}}},
        {"OSC lines that arrive inside an open schedule's scope are live all the same",
         "",
         {{200, "log,live_mark"}, {500, "goto,0"}, {700, "insert,state\\flash.crs"}, {900, "goto,0"}},
         {{"live_mark", 1}, {"flash_line", 1}, {"flash_later", 1}},
         true},
        {"the lines of a frame behind a forward goto are skipped, those ahead of it play",
         "",
         {{500, "log,ahead_forward"}, {500, "goto,00:20:00.000"}, {500, "log,behind_forward"}},
         {{"ahead_forward", 1}, {"behind_forward", 0}}},
        {"the lines of a frame behind a backward goto play",
         "",
         {{500, "log,ahead_back"}, {500, "goto,0"}, {500, "log,behind_back"}},
         {{"ahead_back", 1}, {"behind_back", 1}}},
        {"a live goto without a time is refused: the clock runs on",
         "00:00:00.200,log,file_mark\r\n",
         {{500, "goto"}, {600, "goto,  "}},
         {{"file_mark", 1}, {"goto without a time refused: it takes a time stamp, +n, -n or a number", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        records_reset_for_test();
        control_install_hooks();
        log_reset_for_test();
        pack({{"state\\flash.crs", "log,flash_line\r\n+100,log,flash_later\r\n"}});
        if (*c.record) {
            ASSERT_EQ(records_load_text(c.record), 1);
        }
        if (!c.scope_open) schedule.reset();  // from here on only the record file's lines are a schedule
        run_frames(30, c.arrivals);
        for (const auto& [line, count] : c.counts) EXPECT_EQ(log_count_of(line), count) << line;
        schedule.emplace(RECORD_SCHEDULED);
    }
    // The refused gotos left the clock running: 30 frames from 0.
    EXPECT_EQ(time_now.load(), 30 * FRAME_MS);
}

// However often a live client seeks back over a cue, the record grows by what it sent and
// holds one copy of the cue's lines, and every pass plays the same lines.
TEST_F(SeekReplay, TheRecordStaysBoundedUnderLiveSeeks) {
    pack({{"state\\flash.crs", "log,flash_line\r\n+100,log,flash_later\r\n"}});
    ASSERT_EQ(records_load_text("00:00:00.200,insert,state\\flash.crs\r\n"), 1);
    schedule.reset();
    std::vector<Arrival> arrivals;
    constexpr int GOTOS = 40;
    for (int k = 0; k < GOTOS; ++k) arrivals.push_back({500 + 300 * k, "goto,0"});
    run_frames(5 + 3 * GOTOS, arrivals);
    EXPECT_EQ(log_count_of("flash_line"), static_cast<size_t>(GOTOS + 1));
    // The cue and its insert's two lines, whatever the number of passes, and the gotos sent.
    size_t kept = 0;
    for (const Ev& e : record_snapshot()) kept += e.command != "goto";
    EXPECT_EQ(kept, 3u);
    EXPECT_EQ(record_snapshot().size(), static_cast<size_t>(3 + GOTOS));
}

// A seek back between a cue and its script's later line: the cue makes that line anew, so the
// line still waiting from the first pass goes and the line plays once.
TEST_F(SeekReplay, ASeekBackBeforeACuesLaterLinePlaysThatLineOnce) {
    pack({{"state\\flash.crs", "log,flash_line\r\n+100,log,flash_later\r\n"}});
    log_reset_for_test();
    ASSERT_EQ(records_load_text("00:00:00.200,insert,state\\flash.crs\r\n"), 1);
    schedule.reset();
    auto frame = [this](int32_t t) {
        time_now = t;
        play(t);
    };
    frame(100);
    frame(200);  // the cue: its later line waits for 300
    time_now = 250;
    std::string address = "/velmora", line = "goto,0";
    osc_handle_message(address.data(), line.data(), time_now);
    play(250);
    EXPECT_EQ(time_now.load(), 0);
    for (const int32_t t : {100, 200, 300, 400}) frame(t);
    EXPECT_EQ(log_count_of("flash_line"), 2u);
    EXPECT_EQ(log_count_of("flash_later"), 1u);
    EXPECT_EQ(record_snapshot().size(), 4u);  // the cue, its two lines and the goto
}
}  // namespace
