// The particle scene in the real program: the record "records\particles_show.rec" puts it in the
// master slot through fader 3 half a second after the first scene cue. Played headless twice in
// fixed steps; both runs must load the source and its pictures and show the same frames, the
// particles gathering on the target picture's ring, and from 13 s of scene time the target
// uncovered through its mask until the flash cue.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/binary_run.h"
#include "tests/control/show_avi.h"
#include "tests/control/show_cues.h"
#include "tests/sources/show_runs.h"

namespace {
const std::string run_folder = velmora_run_folder();
const std::string out_folder = std::string(VELMORA_BINARY_DIR) + "/particles-runs";
constexpr int32_t STEP_MS = 40, SINK_EVERY = 10;
constexpr int32_t FRAME_MS = STEP_MS * SINK_EVERY;  // show time between two kept frames
constexpr int32_t START_AFTER_MS = 500;             // the record's source line after the first cue
// Scene times: particles rest from 4 s; the reveal starts at 13 s; the show's flash covers the
// output 15.5 s after the first cue.
constexpr int32_t SETTLED_MS = 8000, REVEAL_MS = 13000, FLASH_MS = 15500;

const std::vector<ShowCue>& cues() {
    static const std::vector<ShowCue> all = show_cues(run_folder + "/velmora.dat");
    return all;
}
int32_t start_ms() { return cue_ms(cues(), "scene00_noise.crs") + START_AFTER_MS; }
int32_t flash_ms() { return cue_ms(cues(), "scene00_noise.crs") + FLASH_MS; }
// The first kept frame at or after show time `ms`, with one program step of margin, and the
// last one before it.
int32_t kept_at(int32_t ms) { return (ms + STEP_MS + FRAME_MS - 1) / FRAME_MS; }
int32_t kept_before(int32_t ms) { return (ms - STEP_MS) / FRAME_MS; }

std::string dir(int run) { return out_folder + "/run" + std::to_string(run); }

// Share of the pixels of a rectangle (every second row and column) that are not white.
double covered(const std::vector<uint32_t>& f, int32_t w, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    int32_t n = 0, total = 0;
    for (int32_t y = y0; y < y1; y += 2)
        for (int32_t x = x0; x < x1; x += 2) {
            ++total;
            n += f[size_t(y) * w + x] != 0xFFFFFFu;
        }
    return total ? double(n) / total : 0;
}

// The target picture (tools-host/particlesgen.cpp) at 1280 x 720: a ring about (640, 320) of
// radii 210 to 280, the left bar at x 545..605 from y 190 to 500; a strip of the right half far
// from all of it lies at x 1000..1200, y 150..400.
struct Areas {
    double bar, ring, away;
};
Areas areas(const std::vector<uint32_t>& f, int32_t w) {
    return {covered(f, w, 550, 600, 220, 480), covered(f, w, 850, 900, 280, 360), covered(f, w, 1000, 1200, 150, 400)};
}

class ParticlesShow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        play_both_runs(
            [](int run) {
                return run_show_scenario(dir(run), STEP_MS, flash_ms() / STEP_MS + 10, SINK_EVERY,
                                         "source_particles;replay=records\\particles_show.rec",
                                         std::chrono::seconds(600));
            },
            codes_);
    }
    static inline int codes_[2] = {-1, -1};
};

TEST_F(ParticlesShow, BothRunsLoadTheSourceAndItsPictures) {
    for (int run : {1, 2}) {
        SCOPED_TRACE("run " + std::to_string(run));
        // The log lines as the run wrote them to its error output (velmora.log lies in the run
        // folder that other runs share).
        const std::string log = read_file_bytes(dir(run) + "/stderr.txt");
        EXPECT_EQ(codes_[run - 1], 0) << log;
        EXPECT_NE(log.find("SOURCE > particles < loading"), std::string::npos);
        EXPECT_EQ(log.find("< skipping"), std::string::npos);
        EXPECT_NE(log.find("> REPLAY < records\\particles_show.rec"), std::string::npos);
        EXPECT_EQ(log.find("particles: a picture or the canvas is missing"), std::string::npos);
        EXPECT_EQ(log.find("Datapack picture not found: ulmologo"), std::string::npos);
    }
}

TEST_F(ParticlesShow, TwoRunsShowTheSameChangingFrames) {
    ShowAvi one(dir(1) + "/show.avi"), two(dir(2) + "/show.avi");
    ASSERT_TRUE(one.ok() && two.ok());
    const int32_t first = kept_at(start_ms() + 400), last = kept_before(flash_ms());
    ASSERT_LT(last, one.count());
    const int32_t changes = walk_same_frames(one, two, kept_range(first, last));
    EXPECT_GE(changes, (last - first) * 3 / 4);
}

TEST_F(ParticlesShow, ParticlesGatherOnTheTargetThenTheRevealFillsIt) {
    ShowAvi one(dir(1) + "/show.avi");
    ASSERT_TRUE(one.ok());
    ASSERT_EQ(one.width(), 1280);
    // Settled: the ring is mostly covered by resting particles, far more than open ground, and
    // the bars still show gaps between them.
    for (int32_t k = kept_at(start_ms() + SETTLED_MS); k <= kept_before(start_ms() + REVEAL_MS); ++k) {
        SCOPED_TRACE("kept frame " + std::to_string(k));
        const std::vector<uint32_t> f = one.frame(k);
        ASSERT_FALSE(f.empty());
        const Areas a = areas(f, one.width());
        EXPECT_GE(a.ring, 0.6);
        EXPECT_GE(a.ring, 2 * a.away);
        EXPECT_LT(a.bar, 0.9);
    }
    // Revealed: the mask uncovers the middle first; 1.5 s in, the bars near it are whole.
    const std::vector<uint32_t> f = one.frame(kept_at(start_ms() + REVEAL_MS + 1500));
    ASSERT_FALSE(f.empty());
    EXPECT_GE(areas(f, one.width()).bar, 0.97);
}
}  // namespace
