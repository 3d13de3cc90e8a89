// The logo show in the real program: the record "records\logoshow_show.rec" puts it in the
// master slot through fader 3 once the first scene's test card is over and makes the slot anew
// 8 s later. Played headless twice in fixed steps; both runs must pack the generated logo and
// show the same frames: white at each start, the cloud flying in, the flat logo still from
// 5120 ms on, and the second start replaying the first.
#include <gtest/gtest.h>

#include <algorithm>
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
const std::string out_folder = std::string(VELMORA_BINARY_DIR) + "/logoshow-runs";
constexpr int32_t STEP_MS = 40, SINK_EVERY = 10;
constexpr int32_t FRAME_MS = STEP_MS * SINK_EVERY;  // show time between two kept frames
// Record times after the first scene cue: the two starts and the end of the window.
constexpr int32_t START1 = 5500, START2 = 13500, END = 15400, SETTLED_MS = 5120;

const std::vector<ShowCue>& cues() {
    static const std::vector<ShowCue> all = show_cues(run_folder + "/velmora.dat");
    return all;
}
int32_t cue0() { return cue_ms(cues(), "scene00_noise.crs"); }

class LogoShow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        run_show_twice(out_folder, STEP_MS, (cue0() + END) / STEP_MS + 2, SINK_EVERY,
                       "source_ulmologo;replay=records\\logoshow_show.rec", codes_);
    }
    static fs::path dir(int run) { return show_run_dir(out_folder, run); }
    // The first kept frame at or after record time `ms`, with one program step of margin.
    static int32_t kept_at(int32_t ms) { return (cue0() + ms + STEP_MS + FRAME_MS - 1) / FRAME_MS; }
    static inline int codes_[2] = {-1, -1};
};

bool white(uint32_t p) { return (p & 0xFFFFFF) == 0xFFFFFF; }
double white_share(const std::vector<uint32_t>& f) {
    return double(std::count_if(f.begin(), f.end(), white)) / double(f.size());
}
// The generated emblem at 1280 x 720: a ring of radius 250..300 about the centre.
double ring_coloured_share(const std::vector<uint32_t>& f, int32_t w, int32_t h) {
    int32_t hits = 0, n = 0;
    for (int32_t a = 0; a < 360; a += 5) {
        const double r = 275, t = a * 3.14159265 / 180;
        const auto x = int32_t(w / 2 + r * std::cos(t)), y = int32_t(h / 2 + r * std::sin(t));
        hits += !white(f[size_t(y) * w + x]), ++n;
    }
    return double(hits) / n;
}
}  // namespace

// One test, so that the two runs are made once.
TEST_F(LogoShow, BothRunsPackTheLogoAndShowItFlyInSettleAndReplay) {
    expect_runs_loaded(out_folder, codes_, {"ulmologo"}, "records\\logoshow_show.rec");
    for (int run : {1, 2}) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string log = show_run_log(out_folder, run);
        EXPECT_EQ(log.find("ulmologo: "), std::string::npos) << "a generated picture or model was refused";
        EXPECT_NE(log.find("num: "), std::string::npos);
        EXPECT_EQ(log.find("num: 0\n"), std::string::npos);
    }
    ShowAvi one(dir(1).string() + "/show.avi"), two(dir(2).string() + "/show.avi");
    ASSERT_TRUE(one.ok() && two.ok());
    const int32_t w = one.width(), h = one.height();
    ASSERT_EQ(w, 1280);
    const int32_t first = kept_at(START1), last = (cue0() + END - STEP_MS) / FRAME_MS;
    ASSERT_LT(last, one.count());
    std::vector<std::vector<uint32_t>> frames;
    walk_same_frames(one, two, kept_range(first, last),
                     [&](const std::vector<uint32_t>& f, int32_t) { frames.push_back(f); });
    ASSERT_EQ(frames.size(), size_t(last - first + 1));
    auto at = [&](int32_t ms) -> const std::vector<uint32_t>& { return frames[size_t(kept_at(ms) - first)]; };
    // The first frames of a start: the cloud still behind the viewer, nearly all white.
    EXPECT_GT(white_share(frames.front()), 0.97);
    // Flying in: the frames change and the cloud covers much of the picture.
    int32_t changes = 0;
    for (int32_t ms = START1 + FRAME_MS; ms < START1 + SETTLED_MS; ms += FRAME_MS)
        changes += at(ms) != at(ms - FRAME_MS);
    EXPECT_GE(changes, SETTLED_MS / FRAME_MS - 2);
    const std::vector<uint32_t>& moving = at(START1 + 3600);
    EXPECT_LT(white_share(moving), 0.9);
    // Settled: the same flat logo in every frame, its ring coloured, the corners white.
    const std::vector<uint32_t>& settled = at(START1 + SETTLED_MS + 100);
    for (int32_t ms = START1 + SETTLED_MS + 100; ms < START2; ms += FRAME_MS) EXPECT_TRUE(at(ms) == settled) << ms;
    EXPECT_GT(ring_coloured_share(settled, w, h), 0.9);
    EXPECT_TRUE(white(settled[0]) && white(settled[size_t(h - 1) * w + w - 1]));
    EXPECT_GT(white_share(settled), 0.6);
    EXPECT_NE(moving, settled);
    // The slot made anew plays the fly-in again from its start, frame for frame.
    for (int32_t ms = START2; ms <= END - FRAME_MS; ms += FRAME_MS)
        EXPECT_TRUE(at(ms) == at(ms - (START2 - START1))) << "replay at " << ms - START2 << " ms";
}
