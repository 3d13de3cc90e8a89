// The extra 3D source and gridconnect in the real program: the record
// "records\extra3d_show.rec" puts them in the master slot through fader 3, 4 s after the second
// and the third scene cue, and steps through their scenes with "state" lines. Played headless
// twice in fixed steps; both runs must load the sources and show the same, changing frames, and
// types 1 and 4 must show the slot-0 picture (the scene's own) displaced under their heads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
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
#include "tests/sources/show_runs.h"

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
        play_both_runs([](int run) { return run_once(dir(run).string(), std::chrono::seconds(900)); }, codes_);
    }
    static fs::path dir(int run) { return out_folder + "/run" + std::to_string(run); }
    // The first kept frame at or after `ms`, with one program step of margin.
    static int32_t kept_at(int32_t ms) { return (ms + STEP_MS + FRAME_MS - 1) / FRAME_MS; }
    static inline int codes_[2] = {-1, -1};
};

bool one_colour(const std::vector<uint32_t>& f) {
    return std::all_of(f.begin(), f.end(), [&](uint32_t p) { return (p & 0xFFFFFF) == (f[0] & 0xFFFFFF); });
}

// The extra3d scenes draw in greys and white only; colour comes from the slot-0 picture.
bool grey(uint32_t p) {
    const int r = int(p >> 16 & 255), g = int(p >> 8 & 255), b = int(p & 255);
    return std::abs(r - g) <= 8 && std::abs(g - b) <= 8;
}

double coloured_share(const std::vector<uint32_t>& f) {
    return double(std::count_if(f.begin(), f.end(), [](uint32_t p) { return !grey(p); })) / double(f.size());
}

// Coloured 4 x 4 blocks (sampled every 24 pixels, at least four distinct values) of which an
// exact copy stands 8 or more pixels down and right (each axis 0..127, as a displacement reads):
// pieces of one picture moved inside the same frame. A smooth picture shown as it is has none.
int32_t displaced_copies(const std::vector<uint32_t>& f, int32_t w, int32_t h) {
    constexpr int32_t B = 4, REACH = 127;
    auto at = [&](int32_t x, int32_t y) { return f[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF; };
    int32_t copies = 0;
    for (int32_t by = 0; by + B <= h; by += 24)
        for (int32_t bx = 0; bx + B <= w; bx += 24) {
            std::vector<uint32_t> block;
            for (int32_t j = 0; j < B; ++j)
                for (int32_t i = 0; i < B; ++i) block.push_back(at(bx + i, by + j));
            if (std::any_of(block.begin(), block.end(), grey)) continue;
            std::vector<uint32_t> distinct = block;
            std::sort(distinct.begin(), distinct.end());
            if (std::unique(distinct.begin(), distinct.end()) - distinct.begin() < 4) continue;
            bool found = false;
            for (int32_t dy = 0; dy <= REACH && by + dy + B <= h && !found; ++dy)
                for (int32_t dx = dy >= 8 ? 0 : 8 - dy; dx <= REACH && bx + dx + B <= w && !found; ++dx) {
                    bool same = true;
                    for (int32_t k = 0; k < B * B && same; ++k) same = at(bx + dx + k % B, by + dy + k / B) == block[size_t(k)];
                    found = same;
                }
            copies += found;
        }
    return copies;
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
            if (cue != extra3d_cue() || at < FIGURES_FROM_MS || at >= FIGURES_FROM_MS + FIGURES_EMPTY_MS + STEP_MS) {
                EXPECT_FALSE(one_colour(a));
            }
            changes += !previous.empty() && a != previous;
            previous = a;
        }
        EXPECT_GE(changes, (last - first) / 2) << "cue at " << cue;
    }
}

TEST_F(Extra3dShow, TypesOneAndFourShowTheSlotZeroPictureDisplaced) {
    ShowAvi avi(dir(1).string() + "/show.avi");
    ASSERT_TRUE(avi.ok());
    // The scenes' spans after the source starts (the record's "type" lines); kept frames a
    // frame inside each span.
    const int32_t start = extra3d_cue() + START_AFTER_MS;
    const struct {
        int type;
        int32_t from, to;
    } spans[] = {{0, 100, 1000}, {1, 1000, 1800}, {2, 1800, 2600}, {3, 2600, 3400},
                 {4, 3400, 4200}, {5, 4200, 6200}, {6, 6200, 7000}};
    for (const auto& span : spans) {
        const bool over_slot0 = span.type == 1 || span.type == 4;
        for (int32_t k = kept_at(start + span.from + FRAME_MS); k * FRAME_MS <= start + span.to - FRAME_MS; ++k) {
            SCOPED_TRACE("type " + std::to_string(span.type) + ", kept frame " + std::to_string(k));
            const std::vector<uint32_t> f = avi.frame(k);
            ASSERT_FALSE(f.empty());
            if (!over_slot0) {
                EXPECT_LT(coloured_share(f), 0.01);
                continue;
            }
            EXPECT_GT(coloured_share(f), 0.5);
            EXPECT_GE(displaced_copies(f, avi.width(), avi.height()), 10);
        }
    }
    // The scene's own picture just before the source starts has no moved pieces.
    for (int32_t k = kept_at(start - 1000); k * FRAME_MS < start - STEP_MS; ++k)
        EXPECT_LE(displaced_copies(avi.frame(k), avi.width(), avi.height()), 2) << "kept frame " << k;
}
}  // namespace
