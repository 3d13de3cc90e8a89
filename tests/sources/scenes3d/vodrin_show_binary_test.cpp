// The izocube and vodrin sources in the real program: the record "records\vodrin_show.rec"
// puts izocube in the master slot through fader 3 once the first scene's test card is gone,
// changes its colours, pulse and drift, then shows vodrin from the down slot (the selected
// row, where the mouse goes) and drags its view. Played headless twice in fixed steps; both runs must show the same frames, which
// change across the cues and are never one colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/binary_run.h"
#include "tests/control/show_avi.h"
#include "tests/sources/show_runs.h"

namespace {
namespace fs = std::filesystem;
const std::string out_folder = std::string(VELMORA_BINARY_DIR) + "/vodrin-runs";
constexpr int32_t STEP_MS = 40, SINK_EVERY = 5;
constexpr int32_t FRAME_MS = STEP_MS * SINK_EVERY;  // show time between two kept frames
// The record's times: izocube from 5.5 s (colours at 5.6 s), vodrin from 9 s, the drag's
// positions at 10, 11 and 12 s, the button up at 12.5 s and a last move at 13 s.
constexpr int32_t IZOCUBE_MS = 6000, VODRIN_MS = 9400, DRAG_MS[3] = {10000, 11000, 12000}, END_MS = 14000;

int run_once(const std::string& dir) {
    return run_show_scenario(dir, STEP_MS, END_MS / STEP_MS + 10, SINK_EVERY,
                             "source_izocube;source_vodrin;replay=records\\vodrin_show.rec", std::chrono::seconds(600));
}

class VodrinShow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        play_both_runs([](int run) { return run_once(dir(run).string()); }, codes_);
    }
    static fs::path dir(int run) { return out_folder + "/run" + std::to_string(run); }
    // The kept frame shown at `ms`, one step of margin after a change.
    static int32_t kept_at(int32_t ms) { return (ms + STEP_MS + FRAME_MS - 1) / FRAME_MS; }
    static inline int codes_[2] = {-1, -1};
};

bool one_colour(const std::vector<uint32_t>& f) {
    return std::all_of(f.begin(), f.end(), [&](uint32_t p) { return (p & 0xFFFFFF) == (f[0] & 0xFFFFFF); });
}

TEST_F(VodrinShow, BothRunsLoadTheSourcesAndEndCleanly) {
    for (int run : {1, 2}) {
        SCOPED_TRACE("run " + std::to_string(run));
        EXPECT_EQ(codes_[run - 1], 0) << read_file_bytes(dir(run).string() + "/stderr.txt");
        const std::string log = read_file_bytes(dir(run).string() + "/velmora.log");
        EXPECT_NE(log.find("SOURCE > izocube < loading"), std::string::npos);
        EXPECT_NE(log.find("SOURCE > vodrin < loading"), std::string::npos);
        EXPECT_EQ(log.find("< skipping"), std::string::npos);
        EXPECT_NE(log.find("> REPLAY < records\\vodrin_show.rec"), std::string::npos);
    }
}

TEST_F(VodrinShow, TwoRunsShowTheSameChangingFrames) {
    ShowAvi one(dir(1).string() + "/show.avi"), two(dir(2).string() + "/show.avi");
    ASSERT_TRUE(one.ok() && two.ok());
    const int32_t last = (END_MS - STEP_MS) / FRAME_MS;
    ASSERT_LT(last, one.count());
    int32_t izocube_changes = 0;
    std::vector<uint32_t> previous;
    for (int32_t k = kept_at(IZOCUBE_MS); k <= last; ++k) {
        SCOPED_TRACE("kept frame " + std::to_string(k));
        const std::vector<uint32_t> a = one.frame(k), b = two.frame(k);
        ASSERT_FALSE(a.empty());
        ASSERT_TRUE(a == b) << "the runs differ";
        EXPECT_FALSE(one_colour(a));
        if (k * FRAME_MS < 9000) izocube_changes += !previous.empty() && a != previous;
        previous = a;
    }
    EXPECT_GE(izocube_changes, 8) << "the cubes move every frame";
    // Vodrin stands still between the drag's steps and moves with each of them; the move
    // with the button up changes nothing.
    const auto at = [&](int32_t ms) { return one.frame(kept_at(ms)); };
    EXPECT_EQ(at(VODRIN_MS), at(DRAG_MS[0] - FRAME_MS));
    EXPECT_NE(at(DRAG_MS[0] - FRAME_MS), at(DRAG_MS[0]));
    EXPECT_NE(at(DRAG_MS[0]), at(DRAG_MS[1]));
    EXPECT_NE(at(DRAG_MS[1]), at(DRAG_MS[2]));
    EXPECT_EQ(at(DRAG_MS[2]), at(END_MS - FRAME_MS));
}
}  // namespace
