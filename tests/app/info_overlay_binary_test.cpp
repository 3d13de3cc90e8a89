// The information overlay in the real program: a headless show run in fixed steps where right
// Ctrl+I (in a fader row) switches the overlay into the shown frames and out again, compared
// with a run without it; with "info_show" it is there from the first frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "tests/binary_run.h"

namespace {
namespace fs = std::filesystem;
constexpr int32_t FRAMES = 120, SINK_EVERY = 10;
constexpr int32_t KEPT = FRAMES / SINK_EVERY;
// Left chooses fader row 5 at frame 40; right Ctrl+I at 50 and again at 85.
const char* const TOGGLE_INPUT =
    "40 key Left\n"
    "50 down Right Ctrl\n50 key I\n50 up Right Ctrl\n"
    "85 down Right Ctrl\n85 key I\n85 up Right Ctrl\n";

struct OverlayRun {
    int code = -1;
    std::string errors;
    std::vector<SinkFrame> frames;  // kept frame k is presented frame k * SINK_EVERY
};

OverlayRun run(const std::string& ini_lines, const std::string& input) {
    char pattern[] = "/tmp/velmora-overlay-XXXXXX";
    OverlayRun r;
    if (!mkdtemp(pattern)) return r;
    const std::string dir = pattern, sink = dir + "/sink";
    fs::create_directories(sink);
    std::vector<std::string> env = {"VELMORA_HEADLESS=1",
                                    "VELMORA_FRAMES=" + std::to_string(FRAMES),
                                    "VELMORA_STEP_MS=40",
                                    "VELMORA_SINK=" + sink,
                                    "VELMORA_SINK_EVERY=" + std::to_string(SINK_EVERY),
                                    "SDL_VIDEODRIVER=offscreen",
                                    "SDL_AUDIODRIVER=dummy",
                                    "XDG_RUNTIME_DIR=" + dir,
                                    "VELMORA_INI_LINES=" + ini_lines};
    if (!input.empty()) {
        std::ofstream(dir + "/input") << input;
        env.push_back("VELMORA_INPUT=" + dir + "/input");
    }
    r.code = run_velmora_binary({.env = env, .errors = dir + "/stderr", .limit = std::chrono::seconds(300)});
    r.errors = read_file_bytes(dir + "/stderr");
    for (int32_t k = 0; k < KEPT; ++k) r.frames.push_back(read_sink_frame(sink_frame_path(sink, k)));
    fs::remove_all(dir);
    return r;
}

// Pixels of a box that differ between two frames.
int32_t differences(const SinkFrame& a, const SinkFrame& b, int32_t x, int32_t y, int32_t w, int32_t h) {
    int32_t n = 0;
    for (int32_t j = y; j < y + h; ++j)
        for (int32_t i = x; i < x + w; ++i) n += a.at(i, j) != b.at(i, j);
    return n;
}
// Pixels outside the overlay's 640 x 480 area that differ.
int32_t differences_outside(const SinkFrame& a, const SinkFrame& b) {
    return differences(a, b, 640, 0, a.width - 640, a.height) + differences(a, b, 0, 480, 640, a.height - 480);
}
// The show clock's text box.
int32_t clock_changes(const SinkFrame& a, const SinkFrame& b) { return differences(a, b, 588, 473, 52, 6); }

class InfoOverlayRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Four programs of their own, each in its own folder: they play at once.
        auto plain = std::async(std::launch::async, [] { return run("interactive", ""); });
        auto toggled = std::async(std::launch::async, [] { return run("interactive", TOGGLE_INPUT); });
        auto again = std::async(std::launch::async, [] { return run("interactive", TOGGLE_INPUT); });
        auto shown = std::async(std::launch::async, [] { return run("interactive;info_show", ""); });
        plain_ = plain.get();
        toggled_ = toggled.get();
        again_ = again.get();
        shown_ = shown.get();
    }
    static inline OverlayRun plain_, toggled_, again_, shown_;
};

TEST_F(InfoOverlayRun, RightCtrlISwitchesTheOverlayIntoTheShownFramesAndOut) {
    for (const OverlayRun* r : {&plain_, &toggled_}) {
        ASSERT_EQ(r->code, 0) << r->errors;
        for (const SinkFrame& f : r->frames) ASSERT_GE(f.width, 640) << "a kept frame is missing";
    }
    for (int32_t k = 0; k < KEPT; ++k) {
        SCOPED_TRACE("kept frame " + std::to_string(k));
        const SinkFrame &on = toggled_.frames[k], &off = plain_.frames[k];
        const bool shown = k * SINK_EVERY >= 50 && k * SINK_EVERY < 85;
        EXPECT_EQ(clock_changes(on, off) > 0, shown);
        EXPECT_EQ(differences_outside(on, off), 0);
        if (!shown) {
            EXPECT_EQ(differences(on, off, 0, 0, 640, 480), 0);
        }
    }
}

TEST_F(InfoOverlayRun, InfoShowShowsItFromTheFirstFrame) {
    ASSERT_EQ(shown_.code, 0) << shown_.errors;
    for (int32_t k = 0; k < KEPT; ++k) {
        SCOPED_TRACE("kept frame " + std::to_string(k));
        ASSERT_GE(shown_.frames[k].width, 640);
        EXPECT_GT(clock_changes(shown_.frames[k], plain_.frames[k]), 0);
        EXPECT_EQ(differences_outside(shown_.frames[k], plain_.frames[k]), 0);
    }
}

TEST_F(InfoOverlayRun, TwoRunsShowTheSameFrames) {
    ASSERT_EQ(again_.code, 0) << again_.errors;
    for (int32_t k = 0; k < KEPT; ++k) {
        SCOPED_TRACE("kept frame " + std::to_string(k));
        const SinkFrame &a = toggled_.frames[k], &b = again_.frames[k];
        ASSERT_EQ(a.width, b.width);
        EXPECT_TRUE(a.bgr == b.bgr);
    }
}
}  // namespace
