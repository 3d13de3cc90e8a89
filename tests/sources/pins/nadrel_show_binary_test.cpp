// The pin-field source in the real program: the record "records\nadrel_show.rec" puts it in
// the master slot through fader 3, 4 s after the second scene cue, and walks its five scenes
// with a crash flash and both scene-2 types, scenes 2 and 3 on a slot made anew. Played headless
// twice in fixed steps; both runs must load the source with its mask and show the same, changing
// frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/binary_run.h"
#include "tests/control/show_avi.h"
#include "tests/control/show_cues.h"
#include "tests/sources/show_runs.h"

namespace {
namespace fs = std::filesystem;
const std::string run_folder = velmora_run_folder();
const std::string out_folder = std::string(VELMORA_BINARY_DIR) + "/nadrel-runs";
constexpr int32_t STEP_MS = 40, SINK_EVERY = 5;
constexpr int32_t FRAME_MS = STEP_MS * SINK_EVERY;  // show time between two kept frames
// The record's show times (ms): the source, the crash, the scene lines, and the type and fade
// time lines that start scene 2's expansion.
constexpr int32_t START = 34000, CRASH = 35500, SCENE1 = 36500, SCENE2 = 38500, FADE = 39900, SCENE3 = 40500,
                  SCENE4 = 42500, END = 45500;

const std::vector<ShowCue>& cues() {
    static const std::vector<ShowCue> all = show_cues(run_folder + "/velmora.dat");
    return all;
}

int run_once(const std::string& dir, std::chrono::seconds limit) {
    return run_show_scenario(dir, STEP_MS, END / STEP_MS + 10, SINK_EVERY, "source_nadrel;replay=records\\nadrel_show.rec",
                             limit);
}

class NadrelShow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        play_both_runs([](int run) { return run_once(dir(run).string(), std::chrono::seconds(900)); }, codes_);
    }
    static fs::path dir(int run) { return out_folder + "/run" + std::to_string(run); }
    static int32_t kept_at(int32_t ms) { return (ms + STEP_MS + FRAME_MS - 1) / FRAME_MS; }
    static inline int codes_[2] = {-1, -1};
};

int64_t brightness(const std::vector<uint32_t>& f) {
    int64_t sum = 0;
    for (uint32_t p : f) sum += ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255);
    return sum;
}

int64_t lit(const std::vector<uint32_t>& f) {
    return std::count_if(f.begin(), f.end(), [](uint32_t p) { return (p & 0xFFFFFF) != 0; });
}

// The first row with a lit pixel; the frame's height when there is none.
int32_t top_lit_row(const std::vector<uint32_t>& f, int32_t w) {
    const auto at = std::find_if(f.begin(), f.end(), [](uint32_t p) { return (p & 0xFFFFFF) != 0; });
    return static_cast<int32_t>((at - f.begin()) / w);
}

// Pixels whose three channels differ: the source paints in greys only, slot 1's picture does not.
int64_t coloured(const std::vector<uint32_t>& f) {
    int64_t n = 0;
    for (uint32_t p : f) n += ((p >> 16) & 255) != (p & 255) || ((p >> 8) & 255) != (p & 255);
    return n;
}

TEST_F(NadrelShow, BothRunsLoadTheSourceWithItsMask) {
    ASSERT_EQ(cue_ms(cues(), "scene01_picliner.crs") + 4000, START) << "the record's times follow the show's cues";
    for (int run : {1, 2}) {
        SCOPED_TRACE("run " + std::to_string(run));
        EXPECT_EQ(codes_[run - 1], 0) << read_file_bytes(dir(run).string() + "/stderr.txt");
        const std::string log = read_file_bytes(dir(run).string() + "/velmora.log");
        EXPECT_NE(log.find("SOURCE > nadrel < loading"), std::string::npos);
        EXPECT_EQ(log.find("< skipping"), std::string::npos);
        EXPECT_EQ(log.find("nadrel: mask"), std::string::npos) << "the generated mask was not used";
        EXPECT_NE(log.find("> REPLAY < records\\nadrel_show.rec"), std::string::npos);
    }
}

TEST_F(NadrelShow, TwoRunsShowTheSameChangingFramesThroughEveryScene) {
    ShowAvi one(dir(1).string() + "/show.avi"), two(dir(2).string() + "/show.avi");
    ASSERT_TRUE(one.ok() && two.ok());
    const int32_t bounds[] = {START + 400, SCENE1, SCENE2, SCENE3, SCENE4, END - STEP_MS};
    for (int scene = 0; scene < 5; ++scene) {
        SCOPED_TRACE("scene " + std::to_string(scene));
        const int32_t first = kept_at(bounds[scene] + (scene ? 200 : 0)), last = (bounds[scene + 1] - STEP_MS) / FRAME_MS;
        ASSERT_LT(last, one.count());
        std::vector<uint32_t> previous;
        int32_t changes = 0;
        for (int32_t k = first; k <= last; ++k) {
            SCOPED_TRACE("kept frame " + std::to_string(k));
            const std::vector<uint32_t> a = one.frame(k), b = two.frame(k);
            ASSERT_FALSE(a.empty());
            ASSERT_TRUE(a == b) << "the runs differ";
            EXPECT_GT(brightness(a), 0);
            changes += !previous.empty() && a != previous;
            previous = a;
        }
        EXPECT_GE(changes, (last - first) / 2);
    }
}

// Scene 2 on a slot made anew, tilted by scene 0's preset (the flat camera would leave its field,
// which lies along the border of a 1920 x 1080 area, off the picture): the field's far corners
// show, lit lines on black. With type 0 the field shrinks in from 1.3 times its size over the
// first 600 ms of the scene time, holds still, and widens from the fade time on, so its far edge
// first sinks to its rest and then climbs toward the horizon.
TEST_F(NadrelShow, SceneTwoShrinksInRestsAndWidens) {
    ShowAvi one(dir(1).string() + "/show.avi");
    ASSERT_TRUE(one.ok());
    const int32_t w = one.width();
    // Kept frame k shows the show time k * FRAME_MS - STEP_MS.
    const int32_t first = kept_at(SCENE2 + 200), last = (SCENE3 - STEP_MS) / FRAME_MS;
    const int32_t shrink_last = (SCENE2 + 500) / FRAME_MS, rest_first = kept_at(SCENE2 + 700);
    const int32_t rest_last = (FADE - STEP_MS) / FRAME_MS;
    ASSERT_GE(shrink_last, first);
    ASSERT_GE(rest_last - rest_first, 2);
    ASSERT_GE(last - rest_last, 2);
    const std::vector<uint32_t> rest = one.frame(rest_first);
    ASSERT_FALSE(rest.empty());
    const int32_t rest_top = top_lit_row(rest, w);
    std::vector<uint32_t> previous;
    for (int32_t k = first; k <= last; ++k) {
        SCOPED_TRACE("kept frame " + std::to_string(k));
        const std::vector<uint32_t> f = one.frame(k);
        ASSERT_FALSE(f.empty());
        const int64_t n = lit(f);
        EXPECT_GT(n, int64_t(f.size()) / 1000) << "the field is on the picture";
        EXPECT_LT(n, int64_t(f.size()) / 2) << "lines, not one colour";
        const int32_t top = top_lit_row(f, w);
        if (k <= shrink_last) {
            EXPECT_LT(top, rest_top) << "still shrinking";
        } else if (k >= rest_first && k <= rest_last) {
            EXPECT_TRUE(f == rest) << "the field rests until the fade time";
        } else if (k > rest_last) {
            EXPECT_LT(top, top_lit_row(previous, w)) << "widening";
        }
        previous = f;
    }
}

// Pixels of the source's solid lines: near white with a near-white neighbour. The backdrop's
// dotted lines light single pixels and its ticks are half grey, so they do not count.
bool solid_line(const std::vector<uint32_t>& f, int32_t w, int32_t h, int32_t x, int32_t y) {
    auto bright = [&](int32_t u, int32_t v) { return u >= 0 && v >= 0 && u < w && v < h && (f[size_t(v) * w + u] & 255) >= 0xF0; };
    if (!bright(x, y)) return false;
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
            if ((dx || dy) && bright(x + dx, y + dy)) return true;
    return false;
}

// Distance from the picture's centre to the nearest solid line: the edge of the mask's middle
// disc, where the field has no points.
double hole_radius(const std::vector<uint32_t>& f, int32_t w, int32_t h) {
    int64_t best = -1;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (solid_line(f, w, h, x, y)) {
                const int64_t d = int64_t(x - w / 2) * (x - w / 2) + int64_t(y - h / 2) * (y - h / 2);
                if (best < 0 || d < best) best = d;
            }
    return best < 0 ? -1 : std::sqrt(double(best));
}

// The show is silent, so scene 3's points rest flat on their field places while its camera comes
// nearer by 0.11 a ms from 1024: each kept frame differs from the one before, and the field's
// empty middle widens exactly as the camera distance shrinks (radius times distance stays put).
TEST_F(NadrelShow, SceneThreeRestsInSilenceWhileItsCameraClimbs) {
    ShowAvi one(dir(1).string() + "/show.avi");
    ASSERT_TRUE(one.ok());
    const int32_t first = kept_at(SCENE3 + 200), last = (SCENE4 - STEP_MS) / FRAME_MS;
    ASSERT_GE(last - first, 5);
    auto distance = [](int32_t k) { return 1024 - 0.11 * (k * FRAME_MS - STEP_MS - SCENE3); };
    std::vector<uint32_t> previous;
    double product = 0;
    for (int32_t k = first; k <= last; ++k) {
        SCOPED_TRACE("kept frame " + std::to_string(k));
        const std::vector<uint32_t> f = one.frame(k);
        ASSERT_FALSE(f.empty());
        if (!previous.empty()) {
            EXPECT_TRUE(f != previous) << "the camera moves";
        }
        const double r = hole_radius(f, one.width(), one.height());
        ASSERT_GT(r, 40.0) << "the middle of the field is empty";
        if (k == first) product = r * distance(k);
        EXPECT_NEAR(r * distance(k) / product, 1.0, 0.03);
        previous = f;
    }
    EXPECT_GT(hole_radius(one.frame(last), one.width(), one.height()),
              hole_radius(one.frame(first), one.width(), one.height()) * 1.15);
}

TEST_F(NadrelShow, CrashFlashesAndSceneFourBlendsSlotOne) {
    ShowAvi one(dir(1).string() + "/show.avi");
    ASSERT_TRUE(one.ok());
    // The shards are black but for the flash: the kept frame right after the crash line is lit
    // far above the one before it.
    const int64_t before = brightness(one.frame(CRASH / FRAME_MS - 1)), during = brightness(one.frame(kept_at(CRASH)));
    EXPECT_GT(during, before * 3 / 2);
    // Scene 4 adds slot 1's coloured picture from its tenth frame; scene 3 shows greys.
    const int64_t grey_scene = coloured(one.frame((SCENE4 - STEP_MS) / FRAME_MS));
    const int64_t blended = coloured(one.frame(kept_at(SCENE4 + 1000)));
    EXPECT_GT(blended, grey_scene + int64_t(one.frame(0).size()) / 20);
}
}  // namespace
