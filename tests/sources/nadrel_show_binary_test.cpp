// The pin-field source in the real program: the record "records\nadrel_show.rec" puts it in
// the master slot through fader 3, 4 s after the second scene cue, and walks its five scenes
// with a crash flash and both scene-2 types. Played headless twice in fixed steps; both runs
// must load the source with its mask and show the same, changing frames.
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

namespace {
namespace fs = std::filesystem;
const std::string run_folder = velmora_run_folder();
const std::string out_folder = std::string(VELMORA_BINARY_DIR) + "/nadrel-runs";
constexpr int32_t STEP_MS = 40, SINK_EVERY = 5;
constexpr int32_t FRAME_MS = STEP_MS * SINK_EVERY;  // show time between two kept frames
// The record's show times (ms): the source, the crash, and the scene lines.
constexpr int32_t START = 34000, CRASH = 35500, SCENE1 = 36500, SCENE2 = 38500, SCENE3 = 40500, SCENE4 = 42500,
                  END = 45500;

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
        for (int run : {1, 2}) codes_[run - 1] = run_once(dir(run).string(), std::chrono::seconds(900));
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
            // Scene 2 follows scene 1 in the same slot, and its preset keeps the camera that scene 1
            // climbed and turned (camera_y near -16000, angle_y near 1.4): its flat field lies far
            // below the picture at any size, so the cleared frame shows nothing of scene 1 either.
            if (scene != 2) {
                EXPECT_GT(brightness(a), 0);
            } else {
                EXPECT_EQ(brightness(a), 0);
            }
            changes += !previous.empty() && a != previous;
            previous = a;
        }
        if (scene != 2) {
            EXPECT_GE(changes, (last - first) / 2);
        }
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
