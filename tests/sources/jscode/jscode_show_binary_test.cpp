// The script drawing source in the real program: the record "records\jscode_show.rec" puts it
// in the master slot through fader 3 half a second after the first scene cue, walks the pack's
// scripts with "slot" lines, and opens the editor over the failing script with Ctrl+C. Played
// headless twice in fixed steps: both runs load the source and show the same frames, which
// change across the cues, with the failing script's red error line at the bottom.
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
const std::string out_folder = std::string(VELMORA_BINARY_DIR) + "/jscode-runs";
constexpr int32_t STEP_MS = 40, SINK_EVERY = 10;
constexpr int32_t FRAME_MS = STEP_MS * SINK_EVERY;
constexpr int32_t START_AFTER_MS = 500;
// Record times: the failing script from 5.6 s, the editor open from 6.6 s to 8.6 s, the lines
// again from 9 s.
constexpr int32_t FAILING_MS = 5600, EDITOR_MS = 6600, CLOSED_MS = 8600, END_MS = 9600;

int32_t cue0_ms() {
    static const int32_t ms = cue_ms(show_cues(run_folder + "/velmora.dat"), "scene00_noise.crs");
    return ms;
}
// The first kept frame well after record time `ms`, and the last well before it.
int32_t kept_after(int32_t ms) { return (cue0_ms() + ms + 2 * STEP_MS + FRAME_MS - 1) / FRAME_MS; }
int32_t kept_before(int32_t ms) { return (cue0_ms() + ms - 2 * STEP_MS) / FRAME_MS - 1; }

// Pixels of the error line's pure red in the bottom 64 rows, where the line goes.
int32_t red_bottom(const std::vector<uint32_t>& f, int32_t w, int32_t h) {
    int32_t n = 0;
    for (int32_t y = h - 64; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) n += f[size_t(y) * w + x] == 0xFF0000u;
    return n;
}

class JscodeShow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        run_show_twice(out_folder, STEP_MS, (cue0_ms() + START_AFTER_MS + END_MS) / STEP_MS, SINK_EVERY,
                       "source_jscode;replay=records\\jscode_show.rec", codes_);
    }
    static inline int codes_[2] = {-1, -1};
};

TEST_F(JscodeShow, TwoRunsShowTheSameChangingFramesAndTheFailingScriptsRedLine) {
    expect_runs_loaded(out_folder, codes_, {"jscode"}, "records\\jscode_show.rec");
    ShowAvi one(show_run_dir(out_folder, 1).string() + "/show.avi");
    ShowAvi two(show_run_dir(out_folder, 2).string() + "/show.avi");
    ASSERT_TRUE(one.ok());
    ASSERT_TRUE(two.ok());
    const int32_t w = one.width(), h = one.height();
    const int32_t first = kept_after(START_AFTER_MS + 100), last = one.count() - 1;
    ASSERT_GT(last, first);
    const int32_t start = START_AFTER_MS;
    const int32_t changes = walk_same_frames(one, two, kept_range(first, last), [&](const std::vector<uint32_t>& f,
                                                                                    int32_t k) {
        const int32_t at = k * FRAME_MS - cue0_ms() - start;  // record time of the kept frame
        if (k >= kept_after(start + FAILING_MS) && k <= kept_before(start + CLOSED_MS)) {
            EXPECT_GT(red_bottom(f, w, h), 50) << "the failing script's error at " << at;
        }
        if (k <= kept_before(start + FAILING_MS) || k >= kept_after(start + END_MS - 600)) {
            EXPECT_EQ(red_bottom(f, w, h), 0) << "no error line at " << at;
        }
        EXPECT_GT(sampled_colours(f), 1u) << "a script draws at " << at;
    });
    EXPECT_GT(changes, (last - first) / 2);
    // The editor over the failing script: its green text in the top rows.
    const std::vector<uint32_t> open = one.frame(kept_after(start + EDITOR_MS)),
                                shut = one.frame(kept_before(start + EDITOR_MS));
    auto green_top = [&](const std::vector<uint32_t>& f) {
        int32_t n = 0;
        for (int32_t y = 0; y < 28 * 4; ++y)
            for (int32_t x = 0; x < w; ++x) n += f[size_t(y) * w + x] == 0x30FF30u;
        return n;
    };
    EXPECT_GT(green_top(open), 100);
    EXPECT_EQ(green_top(shut), 0);
}
}  // namespace
