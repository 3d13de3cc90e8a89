// The video sources in the real program: the record "records\video_sources.rec" puts one
// source after another in the master slot through fader 3, one block (cue window) each, with
// the live capture fed by a lavfi test graph (VELMORA_CAPTURE). Played headless twice in fixed
// steps: each cue window's frames differ from what came before it, both runs give the same
// frames outside the live windows, and a live window's frames keep changing and are never one
// colour. A source added to the record adds its row to `windows` and its load to `SOURCES`.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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
const std::string out_folder = std::string(VELMORA_BINARY_DIR) + "/video-sources-runs";
constexpr int32_t STEP_MS = 40, SINK_EVERY = 10;
constexpr int32_t FRAME_MS = STEP_MS * SINK_EVERY;  // show time between two kept frames
// The sources the record uses, as configuration lines.
constexpr const char* SOURCES = "source_capture;source_strings;source_vectvid;source_geoplay";
// 320 x 240 YUY2 frames at 25 a second: the capture's own format, shown through the scale table.
constexpr const char* CAPTURE_GRAPH = "testsrc2=size=320x240:rate=25,format=yuyv422";

// One block of the record: record times (after the first scene cue) from the source's start
// to the end of its block; `live` frames come from a device and differ between runs.
struct CueWindow {
    const char* source;
    int32_t from_ms, to_ms;
    bool live;
};
constexpr CueWindow windows[] = {
    {"capture", 500, 8000, true},
    {"vectvid", 8000, 16000, false},
    {"geoplay", 16000, 24000, false},
    {"strings", 24000, 32000, false},
};
constexpr int32_t RUN_END_MS = [] {
    int32_t end = 0;
    for (const CueWindow& w : windows) end = std::max(end, w.to_ms);
    return end + 1000;
}();
// The capture block's keys: letterbox from 7 s.
constexpr int32_t LETTERBOX_MS = 7000;

const std::vector<ShowCue>& cues() {
    static const std::vector<ShowCue> all = show_cues(run_folder + "/velmora.dat");
    return all;
}
int32_t cue0_ms() { return cue_ms(cues(), "scene00_noise.crs"); }

class VideoSources : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("VELMORA_CAPTURE", CAPTURE_GRAPH, 1);
        run_show_twice(out_folder, STEP_MS, (cue0_ms() + RUN_END_MS) / STEP_MS + 10, SINK_EVERY,
                       std::string(SOURCES) + ";replay=records\\video_sources.rec", codes_, std::chrono::seconds(900));
        unsetenv("VELMORA_CAPTURE");
    }
    static fs::path dir(int run) { return show_run_dir(out_folder, run); }
    // Kept frames that show record time `ms` or later (one step of margin), and the last one
    // before it.
    static int32_t first_kept(int32_t ms) { return (cue0_ms() + ms + STEP_MS + FRAME_MS - 1) / FRAME_MS; }
    static int32_t last_kept(int32_t ms) { return (cue0_ms() + ms - STEP_MS) / FRAME_MS; }
    static bool in_live_window(int32_t k) {
        for (const CueWindow& w : windows)
            if (w.live && k >= last_kept(w.from_ms) && k <= first_kept(w.to_ms)) return true;
        return false;
    }
    static inline int codes_[2] = {-1, -1};
};

TEST_F(VideoSources, BothRunsLoadTheSourcesAndEndCleanly) {
    std::vector<std::string> sources;
    for (const CueWindow& w : windows) sources.push_back(w.source);
    expect_runs_loaded(out_folder, codes_, sources, "records\\video_sources.rec");
    for (int run : {1, 2})
        EXPECT_NE(show_run_log(out_folder, run).find("capture format YUY2 (16 bits)"), std::string::npos) << run;
}

TEST_F(VideoSources, EachCueWindowChangesThePicture) {
    ShowAvi one(dir(1).string() + "/show.avi");
    ASSERT_TRUE(one.ok());
    for (const CueWindow& w : windows) {
        SCOPED_TRACE(w.source);
        const std::vector<uint32_t> before = one.frame(last_kept(w.from_ms));
        const std::vector<uint32_t> inside = one.frame((first_kept(w.from_ms) + last_kept(w.to_ms)) / 2);
        ASSERT_FALSE(before.empty());
        ASSERT_FALSE(inside.empty());
        EXPECT_NE(before, inside);
    }
}

TEST_F(VideoSources, TwoRunsGiveTheSameFramesOutsideTheLiveWindows) {
    ShowAvi one(dir(1).string() + "/show.avi"), two(dir(2).string() + "/show.avi");
    ASSERT_TRUE(one.ok() && two.ok());
    const int32_t last = last_kept(RUN_END_MS - 200);
    ASSERT_LT(last, one.count());
    int32_t compared = 0;
    for (int32_t k = 0; k <= last; ++k) {
        if (in_live_window(k)) continue;
        const std::vector<uint32_t> a = one.frame(k), b = two.frame(k);
        ASSERT_FALSE(a.empty()) << "kept frame " << k;
        EXPECT_TRUE(a == b) << "the runs differ at kept frame " << k;
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

TEST_F(VideoSources, LiveWindowsKeepChangingAndAreNeverOneColour) {
    ShowAvi one(dir(1).string() + "/show.avi");
    ASSERT_TRUE(one.ok());
    for (const CueWindow& w : windows) {
        if (!w.live) continue;
        SCOPED_TRACE(w.source);
        std::vector<uint32_t> previous;
        int32_t changes = 0, count = 0;
        for (int32_t k = first_kept(w.from_ms); k <= last_kept(w.to_ms); ++k, ++count) {
            const std::vector<uint32_t> f = one.frame(k);
            ASSERT_FALSE(f.empty()) << "kept frame " << k;
            EXPECT_GT(sampled_colours(f), 8u) << "kept frame " << k << " is nearly one colour";
            changes += !previous.empty() && f != previous;
            previous = f;
        }
        ASSERT_GE(count, 4);
        EXPECT_GE(changes, (count - 1) * 3 / 4);
    }
}

TEST_F(VideoSources, TheLetterboxedCaptureHasBlackBands) {
    ShowAvi one(dir(1).string() + "/show.avi");
    ASSERT_TRUE(one.ok());
    const int32_t W = one.width(), H = one.height(), band = H / 8;
    int32_t checked = 0;
    for (int32_t k = first_kept(LETTERBOX_MS); k <= last_kept(8000); ++k, ++checked) {
        const std::vector<uint32_t> f = one.frame(k);
        ASSERT_FALSE(f.empty());
        uint32_t brightest_band = 0, brightest_middle = 0;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; x += 7) {
                const uint32_t p = f[size_t(y) * W + x];
                const uint32_t level = std::max({p >> 16 & 255, p >> 8 & 255, p & 255});
                uint32_t& into = y < band - 2 || y >= H - band + 2 ? brightest_band : brightest_middle;
                into = std::max(into, level);
            }
        EXPECT_LT(brightest_band, 24u) << "kept frame " << k;
        EXPECT_GT(brightest_middle, 200u) << "kept frame " << k;
    }
    EXPECT_GE(checked, 1);
}
}  // namespace
