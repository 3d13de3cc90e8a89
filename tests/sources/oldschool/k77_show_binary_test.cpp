// The K77 source in the real program: the record "records\k77_show.rec" puts it in the master
// slot through fader 3 once the first scene's test card has faded; its event file drives the
// layers, then letter keys trigger them by hand. Played headless twice in fixed steps: both
// runs load the source, log the missing music, show the same frames, and the frames move and
// show the layers' colours.
#include <gtest/gtest.h>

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
const std::string out_folder = std::string(VELMORA_BINARY_DIR) + "/k77-runs";
constexpr int32_t STEP_MS = 40, SINK_EVERY = 10;
constexpr int32_t START_AFTER_MS = 5500, KEYS_AFTER_MS = 9000, RUN_AFTER_MS = 11000;  // after the first cue

int32_t cue0_ms() {
    static const int32_t ms = cue_ms(show_cues(run_folder + "/velmora.dat"), "scene00_noise.crs");
    return ms;
}
int32_t kept_at(int32_t after_ms) { return (cue0_ms() + after_ms) / STEP_MS / SINK_EVERY + 1; }

// Whether a pixel is near one of the layers' colours (the line and ring routines blend, so
// the strongest pixels carry the colour at full coverage).
bool near(uint32_t p, uint32_t c) {
    for (int s = 0; s < 24; s += 8) {
        const int a = p >> s & 255, b = c >> s & 255;
        if (a - b > 24 || b - a > 24) return false;
    }
    return true;
}

class K77Show : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        play_both_runs(
            [](int run) {
                return run_show_scenario(out_folder + "/run" + std::to_string(run), STEP_MS,
                                         (cue0_ms() + RUN_AFTER_MS) / STEP_MS, SINK_EVERY,
                                         "source_k77;replay=records\\k77_show.rec", std::chrono::seconds(300));
            },
            codes_);
    }
    static std::string avi(int run) { return out_folder + "/run" + std::to_string(run) + "/show.avi"; }
    static inline int codes_[2] = {-1, -1};
};

TEST_F(K77Show, TwoRunsShowTheSameMovingLayers) {
    for (int run : {1, 2}) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string log = read_file_bytes(out_folder + "/run" + std::to_string(run) + "/stderr.txt");
        ASSERT_EQ(codes_[run - 1], 0) << log;
        EXPECT_NE(log.find("SOURCE > k77 < loading"), std::string::npos);
        EXPECT_EQ(log.find("< skipping"), std::string::npos);
        EXPECT_NE(log.find("K77 MUSIC ERROR"), std::string::npos);
        EXPECT_EQ(log.find("K77 event file"), std::string::npos) << "the whole event file is in the pack";
    }
    ShowAvi one(avi(1)), two(avi(2));
    ASSERT_TRUE(one.ok() && two.ok());
    const int kept = one.count();
    ASSERT_EQ(two.count(), kept);
    ASSERT_GE(kept, kept_at(RUN_AFTER_MS) - 1);
    for (int k = 0; k < kept; ++k) ASSERT_TRUE(one.frame(k) == two.frame(k)) << "kept frame " << k << " differs between the runs";
    // Each layer's colour shows in some frame of the source, and no two kept frames of it match.
    const uint32_t colours[] = {0xFF0084, 0xFFFF00, 0x0068D0, 0x80FF00, 0xFFC000, 0xFFFFFF};
    bool seen[std::size(colours)] = {};
    std::vector<uint32_t> previous;
    for (int k = kept_at(START_AFTER_MS) + 1; k < kept; ++k) {
        const std::vector<uint32_t> f = one.frame(k);
        EXPECT_NE(f, previous) << "kept frame " << k << " stands still";
        previous = f;
        for (const uint32_t p : f)
            for (size_t c = 0; c < std::size(colours); ++c) seen[c] = seen[c] || near(p, colours[c]);
    }
    for (size_t c = 0; c < std::size(colours); ++c) EXPECT_TRUE(seen[c]) << std::hex << colours[c];
}
}  // namespace
