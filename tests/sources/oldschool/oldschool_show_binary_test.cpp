// The old-school sources in the real program: the record "records\oldschool_show.rec" puts the
// K77 title, the curves, the random-line noise and the plasma one after another in the master
// slot through fader 3, from 5.5 s after the first scene cue, with their "state" lines. Played
// headless twice in fixed steps; both runs must load the four sources and show the same,
// changing frames, each source drawn in its own colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/binary_run.h"
#include "tests/control/show_avi.h"
#include "tests/control/show_cues.h"
#include "tests/sources/show_runs.h"

namespace {
const std::string run_folder = velmora_run_folder();
const std::string out_folder = std::string(VELMORA_BINARY_DIR) + "/oldschool-runs";
constexpr int32_t STEP_MS = 40, SINK_EVERY = 5;
constexpr int32_t FRAME_MS = STEP_MS * SINK_EVERY;  // show time between two kept frames
// The record's cues after the first scene cue.
constexpr int32_t INTRO_MS = 5500, CURVES_MS = 9400, TROMBEL_MS = 11000, PLASMA_MS = 13000, END_MS = 15400;

const std::vector<ShowCue>& cues() {
    static const std::vector<ShowCue> all = show_cues(run_folder + "/velmora.dat");
    return all;
}
int32_t at(int32_t ms) { return cue_ms(cues(), "scene00_noise.crs") + ms; }
// The first kept frame at or after show time `ms`, with one program step of margin, and the
// last one before it.
int32_t kept_at(int32_t ms) { return (ms + STEP_MS + FRAME_MS - 1) / FRAME_MS; }
int32_t kept_before(int32_t ms) { return (ms - STEP_MS) / FRAME_MS; }
std::string dir(int run) { return out_folder + "/run" + std::to_string(run); }

int32_t r_of(uint32_t p) { return int32_t(p >> 16 & 255); }
int32_t g_of(uint32_t p) { return int32_t(p >> 8 & 255); }
int32_t b_of(uint32_t p) { return int32_t(p & 255); }
double share(const std::vector<uint32_t>& f, const std::function<bool(uint32_t)>& test) {
    return double(std::count_if(f.begin(), f.end(), test)) / double(f.size());
}
bool black(uint32_t p) { return (p & 0xFFFFFF) == 0; }

class OldschoolShow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        play_both_runs(
            [](int run) {
                return run_show_scenario(
                    dir(run), STEP_MS, at(END_MS) / STEP_MS, SINK_EVERY,
                    "source_k77intro;source_curves;source_trombel;source_plasma;replay=records\\oldschool_show.rec",
                    std::chrono::seconds(600));
            },
            codes_);
    }
    static inline int codes_[2] = {-1, -1};
};

TEST_F(OldschoolShow, BothRunsLoadTheFourSources) {
    for (int run : {1, 2}) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string log = read_file_bytes(dir(run) + "/stderr.txt");
        EXPECT_EQ(codes_[run - 1], 0) << log;
        for (const char* name : {"k77intro", "curves", "trombel", "plasma"})
            EXPECT_NE(log.find(std::string("SOURCE > ") + name + " < loading"), std::string::npos) << name;
        EXPECT_EQ(log.find("< skipping"), std::string::npos);
        EXPECT_EQ(log.find("plasma: no memory"), std::string::npos);
        EXPECT_NE(log.find("> REPLAY < records\\oldschool_show.rec"), std::string::npos);
    }
}

TEST_F(OldschoolShow, TwoRunsShowTheSameChangingFrames) {
    ShowAvi one(dir(1) + "/show.avi"), two(dir(2) + "/show.avi");
    ASSERT_TRUE(one.ok() && two.ok());
    const int32_t first = kept_at(at(INTRO_MS)), last = kept_before(at(END_MS));
    ASSERT_LT(last, one.count());
    const int32_t changes = walk_same_frames(one, two, kept_range(first, last));
    // Only the title's black tail stands still.
    EXPECT_GE(changes, (last - first) * 3 / 4);
}

TEST_F(OldschoolShow, EachSourceInItsOwnColours) {
    ShowAvi one(dir(1) + "/show.avi");
    ASSERT_TRUE(one.ok());
    ASSERT_EQ(one.width(), 1280);
    auto frames = [&](int32_t from, int32_t to) {
        std::vector<std::vector<uint32_t>> out;
        for (int32_t k = kept_at(at(from)); k <= kept_before(at(to)); ++k) out.push_back(one.frame(k));
        return out;
    };
    // The title: green strokes on black while whole (1.6 s), black from 3.2 s.
    for (const auto& f : frames(INTRO_MS + 300, INTRO_MS + 1500)) {
        ASSERT_FALSE(f.empty());
        EXPECT_GT(share(f, [](uint32_t p) { return !black(p); }), 0.001);
        EXPECT_EQ(share(f, [](uint32_t p) { return r_of(p) > 8 || b_of(p) > 8; }), 0.0) << "green only";
    }
    const auto whole = frames(INTRO_MS + 1000, INTRO_MS + 1500);
    const auto broken = frames(INTRO_MS + 2400, INTRO_MS + 3000);
    ASSERT_FALSE(whole.empty() || broken.empty());
    EXPECT_LT(share(broken.back(), [](uint32_t p) { return !black(p); }),
              share(whole.back(), [](uint32_t p) { return !black(p); }));
    const auto tail = frames(INTRO_MS + 3300, CURVES_MS);
    ASSERT_FALSE(tail.empty());
    for (const auto& f : tail) EXPECT_EQ(share(f, [](uint32_t p) { return !black(p); }), 0.0);
    // The curves: cyan strokes on black.
    for (const auto& f : frames(CURVES_MS + 200, TROMBEL_MS)) {
        EXPECT_GT(share(f, [](uint32_t p) { return !black(p); }), 0.001);
        EXPECT_EQ(share(f, [](uint32_t p) { return r_of(p) > 8 || std::abs(g_of(p) - b_of(p)) > 8; }), 0.0);
    }
    // The noise: grey lines over mostly black.
    for (const auto& f : frames(TROMBEL_MS + 200, PLASMA_MS)) {
        const double lit = share(f, [](uint32_t p) { return !black(p); });
        EXPECT_TRUE(lit > 0.005 && lit < 0.3) << lit;
        EXPECT_EQ(share(f, [](uint32_t p) { return std::abs(r_of(p) - g_of(p)) > 8 || std::abs(g_of(p) - b_of(p)) > 8; }),
                  0.0);
    }
    // The plasma fills the frame with the black-to-white ramp.
    for (const auto& f : frames(PLASMA_MS + 200, END_MS)) {
        EXPECT_GT(share(f, [](uint32_t p) { return g_of(p) > 24; }), 0.95);
        const auto [lo, hi] = std::minmax_element(f.begin(), f.end(), [](uint32_t a, uint32_t b) { return g_of(a) < g_of(b); });
        EXPECT_GT(g_of(*hi) - g_of(*lo), 100);
    }
}
}  // namespace
