// The clip player in the real program: the record "records\aviplay_show.rec" puts it in the
// master slot through fader 3 just after the first scene cue and presses its keys there (a bank,
// a clip key, group play, the painter look, a vector recording). Played headless twice in fixed
// steps; both runs must load the source, show the same frames and show the clip moving.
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
#include "tools-host/aviclipwriter.h"

namespace {
namespace fs = std::filesystem;
const std::string run_folder = velmora_run_folder();
const std::string out_folder = std::string(VELMORA_BINARY_DIR) + "/aviplay-runs";
constexpr int32_t STEP_MS = 40, SINK_EVERY = 5;
constexpr int32_t FRAME_MS = STEP_MS * SINK_EVERY;  // show time between two kept frames
// Where the record starts the player after the first scene cue, and how long the checks look.
constexpr int32_t START_AFTER_MS = 500, WINDOW_MS = 11000;
// The first scene's test card covers everything for its first 5 s; the record turns group
// play on 6.5 s after it starts the player.
constexpr int32_t OVERLAY_MS = 5000, GROUP_PLAY_MS = 6500;

const std::vector<ShowCue>& cues() {
    static const std::vector<ShowCue> all = show_cues(run_folder + "/velmora.dat");
    return all;
}
int32_t start_ms() { return cue_ms(cues(), "scene00_noise.crs") + START_AFTER_MS; }

// ./velmora in the run folder, headless, with the record as its replay; the exit code (-1 when
// killed by a signal or after `limit`).
int run_once(const std::string& dir, std::chrono::seconds limit) {
    return run_show_scenario(dir, STEP_MS, (start_ms() + WINDOW_MS) / STEP_MS + 10, SINK_EVERY,
                             "source_aviplay;replay=records\\aviplay_show.rec", limit);
}

class AviplayShow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::vector<fs::path> seen = line_videos();
        for (int run : {1, 2}) {
            codes_[run - 1] = run_once(dir(run).string(), std::chrono::seconds(900));
            for (const fs::path& p : line_videos())
                if (std::find(seen.begin(), seen.end(), p) == seen.end()) {
                    recorded_[run - 1].push_back(p.filename().string());
                    seen.push_back(p);
                }
        }
        // Kept beside each run's frames, out of the run folder that other runs share (the
        // first run's file stays through the second, which records under the next name).
        for (int run : {1, 2})
            for (const std::string& name : recorded_[run - 1]) {
                const fs::path p = fs::path(run_folder) / "dat" / name;
                fs::copy_file(p, dir(run) / name, fs::copy_options::overwrite_existing);
                fs::remove(p);
            }
    }
    static std::vector<fs::path> line_videos() {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(run_folder + "/dat"))
            if (e.path().extension() == ".vcv") found.push_back(e.path());
        return found;
    }
    static fs::path dir(int run) { return out_folder + "/run" + std::to_string(run); }
    // The first kept frame at or after `ms`, with one program step of margin.
    static int32_t kept_at(int32_t ms) { return (ms + STEP_MS + FRAME_MS - 1) / FRAME_MS; }
    static inline int codes_[2] = {-1, -1};
    static inline std::vector<std::string> recorded_[2];
};

TEST_F(AviplayShow, BothRunsLoadTheSourceAndEndCleanly) {
    for (int run : {1, 2}) {
        SCOPED_TRACE("run " + std::to_string(run));
        EXPECT_EQ(codes_[run - 1], 0) << read_file_bytes(dir(run).string() + "/stderr.txt");
        const std::string log = read_file_bytes(dir(run).string() + "/velmora.log");
        EXPECT_NE(log.find("SOURCE > aviplay < loading"), std::string::npos);
        EXPECT_EQ(log.find("< skipping"), std::string::npos);
        EXPECT_NE(log.find("> REPLAY < records\\aviplay_show.rec"), std::string::npos);
        EXPECT_NE(log.find("vector save: 1"), std::string::npos) << "the recording key never reached the slot";
        EXPECT_NE(log.find("vector save: 0"), std::string::npos);
    }
}

TEST_F(AviplayShow, TwoRunsShowTheSameFramesAndTheClipMoves) {
    ShowAvi one(dir(1).string() + "/show.avi"), two(dir(2).string() + "/show.avi");
    ASSERT_TRUE(one.ok() && two.ok());
    const int32_t first = kept_at(start_ms() + 400), last = (start_ms() + WINDOW_MS - STEP_MS) / FRAME_MS;
    ASSERT_LT(last, one.count());
    std::vector<uint32_t> previous;
    int32_t changes = 0;
    for (int32_t k = first; k <= last; ++k) {
        SCOPED_TRACE("kept frame " + std::to_string(k));
        const std::vector<uint32_t> a = one.frame(k), b = two.frame(k);
        ASSERT_FALSE(a.empty());
        ASSERT_TRUE(a == b) << "the runs differ";
        changes += !previous.empty() && a != previous;
        previous = a;
    }
    // The clip plays at its own clock: nearly every kept frame shows a new picture.
    EXPECT_GE(changes, (last - first) * 3 / 4);
}

TEST_F(AviplayShow, BothRunsRecordTheSameLineVideo) {
    // The painter look is on while the record key is: each run writes one line video, the
    // second under another name, with the same bytes.
    ASSERT_EQ(recorded_[0].size(), 1u);
    ASSERT_EQ(recorded_[1].size(), 1u);
    const std::string one = read_file_bytes((dir(1) / recorded_[0][0]).string());
    const std::string two = read_file_bytes((dir(2) / recorded_[1][0]).string());
    EXPECT_GT(one.size(), 40u * (7 + 2 + 30 * 17 * 3)) << "fewer frames than two seconds give";
    EXPECT_NE(recorded_[0][0], recorded_[1][0]);
    EXPECT_TRUE(one == two) << recorded_[0][0] << " and " << recorded_[1][0] << " differ";
    const std::string log = read_file_bytes(dir(1).string() + "/velmora.log");
    EXPECT_NE(log.find("frame 1\n"), std::string::npos);
}

TEST_F(AviplayShow, TheClipShowsItsFramesInOrderAtItsOwnClock) {
    // From the end of the scene's opening overlay to group play the slot shows clip R alone
    // (1920 x 800, 30 frames at 24 a second, looping): each kept frame 200 ms later shows a
    // number 4 or 5 frames on.
    ShowAvi one(dir(1).string() + "/show.avi");
    ASSERT_TRUE(one.ok());
    const int32_t first = kept_at(cue_ms(cues(), "scene00_noise.crs") + OVERLAY_MS);
    const int32_t last = (start_ms() + GROUP_PLAY_MS - 2 * STEP_MS) / FRAME_MS;
    ASSERT_LT(first + 3, last);
    int32_t previous = -1;
    for (int32_t k = first; k <= last; ++k) {
        const std::vector<uint32_t> f = one.frame(k);
        ASSERT_FALSE(f.empty());
        const int32_t number =
            aviclip_read_number(reinterpret_cast<const uint8_t*>(f.data()), one.width(), one.height(), one.width() * 4);
        ASSERT_GE(number, 0) << "kept frame " << k << " shows no clip frame";
        if (previous >= 0) {
            const int32_t step = (number - previous + 30) % 30;
            EXPECT_TRUE(step == 4 || step == 5) << "kept frame " << k << ": " << previous << " then " << number;
        }
        previous = number;
    }
}
}  // namespace
