// The clip player in the real program: the record "records\aviplay_show.rec" puts it in the
// master slot through fader 3 just after the first scene cue and presses its keys there (a bank,
// a clip key, group play, the painter look, a vector recording, then the cross-fade and a clip
// whose next clip ping-pongs). Played headless twice in fixed steps; both runs must load the
// source, show the same frames and show the clips moving, following and fading as keyed.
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
// Where the record starts the player after the first scene cue.
constexpr int32_t START_AFTER_MS = 500;
// The first scene's test card covers everything for its first 5 s; the record turns group
// play on 6.5 s after it starts the player.
constexpr int32_t OVERLAY_MS = 5000, GROUP_PLAY_MS = 6500;
// Record times (after the first scene cue): the cross-fade on and clip Q (50 frames at 25 a
// second, next=W) from 11 s, so W (50 frames at 25, ping-pong) follows 2 s later; the scene's
// flash covers everything from 15.5 s.
constexpr int32_t NEXT_KEY_MS = 11000, CLIP_MS = 2000, FADE_MS = 800, FLASH_MS = 15500;
constexpr int32_t RUN_END_MS = FLASH_MS + 500;
constexpr int32_t CLIP_FRAMES = 50;
constexpr int BARS = 16;  // the numbered clips' bars across their top quarter

// What a kept frame shows of a numbered clip: the number its bars read (-1 unclear), the number
// the red of its lower part holds (red = number * 37, and 37 * 173 = 1 mod 256), and how far
// the greens of the bars' row spread (a picture without bars there has one green).
struct Look {
    int32_t bars, red_number, green_spread;
};
Look look(const std::vector<uint32_t>& f, int32_t w, int32_t h) {
    Look l{};
    l.bars = aviclip_read_number(reinterpret_cast<const uint8_t*>(f.data()), w, h, w * 4);
    l.red_number = static_cast<int32_t>(((f[size_t(h) * 2 / 3 * w + w / 2] >> 16 & 255) * 173) & 255);
    int32_t lo = 255, hi = 0;
    for (int bar = 0; bar < BARS; ++bar) {
        const int32_t green = f[size_t(h / 8) * w + size_t(2 * bar + 1) * w / (2 * BARS)] >> 8 & 255;
        lo = std::min(lo, green), hi = std::max(hi, green);
    }
    l.green_spread = hi - lo;
    return l;
}

const std::vector<ShowCue>& cues() {
    static const std::vector<ShowCue> all = show_cues(run_folder + "/velmora.dat");
    return all;
}
int32_t cue0_ms() { return cue_ms(cues(), "scene00_noise.crs"); }
int32_t start_ms() { return cue0_ms() + START_AFTER_MS; }

// ./velmora in the run folder, headless, with the record as its replay; the exit code (-1 when
// killed by a signal or after `limit`).
int run_once(const std::string& dir, std::chrono::seconds limit) {
    return run_show_scenario(dir, STEP_MS, (cue0_ms() + RUN_END_MS) / STEP_MS + 10, SINK_EVERY,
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
        // A run kept from an earlier test of this suite has its recording beside its frames.
        for (int run : {1, 2})
            if (recorded_[run - 1].empty())
                for (const auto& e : fs::directory_iterator(dir(run)))
                    if (e.path().extension() == ".vcv") recorded_[run - 1].push_back(e.path().filename().string());
    }
    static std::vector<fs::path> line_videos() {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(run_folder + "/dat"))
            if (e.path().extension() == ".vcv") found.push_back(e.path());
        return found;
    }
    static fs::path dir(int run) { return out_folder + "/run" + std::to_string(run); }
    // What the first run's kept frames show from record time `from_ms` to `to_ms`.
    static std::vector<Look> looks(int32_t from_ms, int32_t to_ms) {
        ShowAvi one(dir(1).string() + "/show.avi");
        std::vector<Look> out;
        if (!one.ok()) return out;
        for (int32_t k = kept_at(cue0_ms() + from_ms); k <= (cue0_ms() + to_ms - STEP_MS) / FRAME_MS; ++k) {
            const std::vector<uint32_t> f = one.frame(k);
            if (f.empty()) break;
            out.push_back(look(f, one.width(), one.height()));
        }
        return out;
    }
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
    const int32_t first = kept_at(start_ms() + 400), last = (cue0_ms() + FLASH_MS - STEP_MS) / FRAME_MS;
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
    const int32_t first = kept_at(cue0_ms() + OVERLAY_MS);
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

TEST_F(AviplayShow, TheNextClipFollowsAtTheEndAndPingPongsBackDown) {
    // Q, once its cross-fade is over: a 320 x 240 picture that the scale map shows without its
    // bars, its number (in the red) moving on 4 or 5 frames each kept frame.
    const std::vector<Look> q = looks(NEXT_KEY_MS + FADE_MS, NEXT_KEY_MS + CLIP_MS - 400);
    ASSERT_GE(q.size(), 3u);
    for (size_t i = 0; i < q.size(); ++i) {
        SCOPED_TRACE("Q, kept frame " + std::to_string(i));
        EXPECT_LT(q[i].green_spread, 24) << "bars where Q shows none";
        if (i == 0) continue;
        const int32_t step = q[i].red_number - q[i - 1].red_number;
        EXPECT_TRUE(step == 4 || step == 5) << q[i - 1].red_number << " then " << q[i].red_number;
    }
    // W, its next clip, from its start: its numbers climb to its last frame and come back down.
    const std::vector<Look> w = looks(NEXT_KEY_MS + CLIP_MS + FADE_MS, FLASH_MS);
    ASSERT_GE(w.size(), 6u);
    size_t top = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        ASSERT_GE(w[i].bars, 0) << "W, kept frame " << i << " shows no clean frame";
        if (w[i].bars > w[top].bars) top = i;
    }
    EXPECT_LT(w.front().bars, q.back().red_number) << "W plays from its own start, not on from Q's position";
    EXPECT_GE(w[top].bars, CLIP_FRAMES - 5);
    EXPECT_GE(w.size() - 1 - top, 2u) << "the window ends before W turns back";
    for (size_t i = 1; i < w.size(); ++i) {
        const int32_t step = w[i].bars - w[i - 1].bars;
        if (i <= top)
            EXPECT_TRUE(step >= 1 && step <= 6) << "W climbs: " << w[i - 1].bars << " then " << w[i].bars;
        else
            EXPECT_TRUE(step >= -6 && step <= -1) << "W comes back: " << w[i - 1].bars << " then " << w[i].bars;
    }
}

TEST_F(AviplayShow, TheCrossFadeBlendsTheNextClipIn) {
    // Between Q's last clean frame and W's first one, with the cross-fade on, a kept frame shows
    // both: W's bars half through Q's plain row. A cut would go from one to the other.
    const std::vector<Look> change = looks(NEXT_KEY_MS + CLIP_MS - 400, NEXT_KEY_MS + CLIP_MS + FADE_MS);
    int32_t blended = 0;
    for (const Look& l : change) blended += l.bars == -1 && l.green_spread >= 64;
    EXPECT_GE(blended, 1);
}
}  // namespace
