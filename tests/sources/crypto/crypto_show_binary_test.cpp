// The crypto puzzle source in the real program: the record "records\crypto_show.rec" puts it in
// the master slot through fader 3 once the first scene's test card is gone, sets its colour
// levels by state lines and presses space six times. Played headless twice in fixed steps: both
// runs load the source and show the same frames, the key grid on white (black figures, red
// dump texts, the logo in the middle), which stays put while the walk's positions go on.
#include <gtest/gtest.h>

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
const std::string out_folder = std::string(VELMORA_BINARY_DIR) + "/crypto-runs";
constexpr int32_t STEP_MS = 40, SINK_EVERY = 10;
constexpr int32_t FRAME_MS = STEP_MS * SINK_EVERY;
// The record's times (ms): the source arrives, the first and last space press, the run's end.
constexpr int32_t START = 5760, FIRST_SPACE = 6000, LAST_SPACE = 7000, END = 7600;

const std::vector<ShowCue>& cues() {
    static const std::vector<ShowCue> all = show_cues(run_folder + "/velmora.dat");
    return all;
}

class CryptoShow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        run_show_twice(out_folder, STEP_MS, END / STEP_MS, SINK_EVERY,
                       "source_crypto;replay=records\\crypto_show.rec", codes_);
    }
    static fs::path dir(int run) { return show_run_dir(out_folder, run); }
    static int32_t kept_at(int32_t ms) { return (ms + STEP_MS + FRAME_MS - 1) / FRAME_MS; }
    static int32_t kept_before(int32_t ms) { return (ms - 2 * STEP_MS) / FRAME_MS; }
    static inline int codes_[2] = {-1, -1};
};

struct Look {
    int64_t white = 0, black = 0, red = 0, other = 0;
};
Look look(const std::vector<uint32_t>& f) {
    Look l;
    for (uint32_t p : f) {
        p &= 0xFFFFFF;
        if (p == 0xFFFFFF)
            ++l.white;
        else if (p == 0)
            ++l.black;
        else if (p == 0xFF0000)
            ++l.red;
        else
            ++l.other;
    }
    return l;
}

TEST_F(CryptoShow, BothRunsLoadTheSourceAndLogTheWalkPositions) {
    EXPECT_LT(cue_ms(cues(), "scene00_noise.crs") + 5000, START) << "the test card still covers the picture";
    expect_runs_loaded(out_folder, codes_, {"crypto"}, "records\\crypto_show.rec");
    for (int run : {1, 2}) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string log = show_run_log(out_folder, run);
        size_t at = 0;
        for (int p = 1; p <= 6; ++p) {
            const size_t found = log.find("pos: " + std::to_string(p) + "\n", at);
            ASSERT_NE(found, std::string::npos) << p;
            at = found;
        }
        EXPECT_EQ(log.find("pos: 7"), std::string::npos);
        EXPECT_EQ(log.find("does not read"), std::string::npos) << "the shipped settings read cleanly";
        EXPECT_EQ(log.find("error loading dict"), std::string::npos);
        EXPECT_EQ(log.find("crypto\\"), log.find("crypto\\settings.txt")) << "every picture was found";
    }
}

TEST_F(CryptoShow, TwoRunsShowTheSameKeyGridThroughTheSpacePresses) {
    ShowAvi one((dir(1) / "show.avi").string()), two((dir(2) / "show.avi").string());
    ASSERT_TRUE(one.ok() && two.ok());
    const int32_t first = kept_at(START + 2 * STEP_MS), last = kept_before(END);
    ASSERT_LT(last, one.count());
    ASSERT_GT(last, first + 2);
    const int32_t w = one.width(), h = one.height();
    std::vector<uint32_t> grid;
    walk_same_frames(one, two, kept_range(first, last), [&](const std::vector<uint32_t>& f, int32_t) {
        const Look l = look(f);
        EXPECT_GT(l.white, int64_t(w) * h / 2) << "a white page";
        EXPECT_GT(l.black, int64_t(w) * h / 200) << "black figures";
        EXPECT_GT(l.red, int64_t(w) * h / 1000) << "red dump texts";
        EXPECT_GT(l.other, int64_t(w) * h / 20) << "the logo";
        EXPECT_GE(sampled_colours(f), 3u);
        if (grid.empty()) grid = f;
        EXPECT_TRUE(f == grid) << "the grid stays while the settings and reveal step do";
    });
    (void)FIRST_SPACE, (void)LAST_SPACE;
}
}  // namespace
