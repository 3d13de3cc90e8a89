// The extra 3D source and gridconnect in the real program: the record
// "records\extra3d_show.rec" puts them in the master slot through fader 3, 4 s after the second
// and the third scene cue, and steps through their scenes with "state" lines. Played headless
// twice in fixed steps; both runs must load the sources and show the same, changing frames.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/binary_run.h"
#include "tests/control/show_avi.h"
#include "tests/control/show_cues.h"

namespace {
namespace fs = std::filesystem;
const std::string run_folder = velmora_run_folder();
const std::string out_folder = std::string(VELMORA_BINARY_DIR) + "/extra3d-runs";
constexpr int32_t STEP_MS = 40, SINK_EVERY = 5;
constexpr int32_t FRAME_MS = STEP_MS * SINK_EVERY;  // show time between two kept frames
// The record starts each source 4 s after its scene cue (the crossfade into the scene is over),
// half a second after the first one, and the checks look up to 11 s after the cue. The first
// scene's test card covers everything for its first 5 s.
constexpr int32_t START_AFTER_MS = 4000, FIRST_START_AFTER_MS = 500, OVERLAY_MS = 5000, WINDOW_MS = 11000;
// Scene 2's figures start behind the eye: for about a second after its "type" line the slot
// shows no figure yet.
constexpr int32_t FIGURES_FROM_MS = 5800, FIGURES_EMPTY_MS = 1000;

const std::vector<ShowCue>& cues() {
    static const std::vector<ShowCue> all = show_cues(run_folder + "/velmora.dat");
    return all;
}
int32_t titles_cue() { return cue_ms(cues(), "scene00_noise.crs"); }
int32_t extra3d_cue() { return cue_ms(cues(), "scene01_picliner.crs"); }
int32_t grid_cue() { return cue_ms(cues(), "scene02_picblur.crs"); }

// ./velmora in the run folder, headless, with the record as its replay; the exit code (-1 when
// killed by a signal or after `limit`).
int run_once(const std::string& dir, std::chrono::seconds limit) {
    return run_show_scenario(dir, STEP_MS, (grid_cue() + WINDOW_MS) / STEP_MS + 10, SINK_EVERY,
                             "source_extra3d;source_gridconnect;replay=records\\extra3d_show.rec", limit);
}

class Extra3dShow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (int run : {1, 2}) codes_[run - 1] = run_once(dir(run).string(), std::chrono::seconds(900));
    }
    static fs::path dir(int run) { return out_folder + "/run" + std::to_string(run); }
    // The first kept frame at or after `ms`, with one program step of margin.
    static int32_t kept_at(int32_t ms) { return (ms + STEP_MS + FRAME_MS - 1) / FRAME_MS; }
    static inline int codes_[2] = {-1, -1};
};

bool one_colour(const std::vector<uint32_t>& f) {
    return std::all_of(f.begin(), f.end(), [&](uint32_t p) { return (p & 0xFFFFFF) == (f[0] & 0xFFFFFF); });
}

TEST_F(Extra3dShow, BothRunsLoadTheSourcesAndEndCleanly) {
    ASSERT_EQ(titles_cue(), 0);
    ASSERT_GT(extra3d_cue(), 0);
    ASSERT_GT(grid_cue(), extra3d_cue());
    for (int run : {1, 2}) {
        SCOPED_TRACE("run " + std::to_string(run));
        EXPECT_EQ(codes_[run - 1], 0) << read_file_bytes(dir(run).string() + "/stderr.txt");
        const std::string log = read_file_bytes(dir(run).string() + "/velmora.log");
        EXPECT_NE(log.find("SOURCE > extra3d < loading"), std::string::npos);
        EXPECT_NE(log.find("SOURCE > gridconnect < loading"), std::string::npos);
        EXPECT_EQ(log.find("< skipping"), std::string::npos);
        EXPECT_EQ(log.find("has no object"), std::string::npos);
        EXPECT_NE(log.find("> REPLAY < records\\extra3d_show.rec"), std::string::npos);
    }
}

TEST_F(Extra3dShow, TwoRunsShowTheSameChangingFrames) {
    ShowAvi one(dir(1).string() + "/show.avi"), two(dir(2).string() + "/show.avi");
    ASSERT_TRUE(one.ok() && two.ok());
    for (const int32_t cue : {titles_cue(), extra3d_cue(), grid_cue()}) {
        const int32_t from = cue == titles_cue() ? std::max(FIRST_START_AFTER_MS, OVERLAY_MS) : START_AFTER_MS;
        const int32_t first = kept_at(cue + from + 400), last = (cue + WINDOW_MS - STEP_MS) / FRAME_MS;
        ASSERT_LT(last, one.count());
        std::vector<uint32_t> previous;
        int32_t changes = 0;
        for (int32_t k = first; k <= last; ++k) {
            SCOPED_TRACE("kept frame " + std::to_string(k));
            const std::vector<uint32_t> a = one.frame(k), b = two.frame(k);
            ASSERT_FALSE(a.empty());
            ASSERT_TRUE(a == b) << "the runs differ";
            const int32_t at = k * FRAME_MS - cue;
            if (cue != extra3d_cue() || at < FIGURES_FROM_MS || at >= FIGURES_FROM_MS + FIGURES_EMPTY_MS + STEP_MS)
                EXPECT_FALSE(one_colour(a));
            changes += !previous.empty() && a != previous;
            previous = a;
        }
        EXPECT_GE(changes, (last - first) / 2) << "cue at " << cue;
    }
}
}  // namespace
