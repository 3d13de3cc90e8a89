// The pin-field source in the real program: the record "records\nadrel_show.rec" puts it in
// the master slot through fader 3, 4 s after the second scene cue, and walks its five scenes
// with a crash flash and both scene-2 types. Played headless twice in fixed steps; both runs
// must load the source with its mask and show the same, changing frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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
            // Scene 2's field lies on the border of a 1920 x 1080 area: at 1280 x 720 it is off the picture.
            if (scene != 2) EXPECT_GT(brightness(a), 0);
            changes += !previous.empty() && a != previous;
            previous = a;
        }
        if (scene != 2) EXPECT_GE(changes, (last - first) / 2);
    }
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
