// The tools in the real program: the record "records\tools_show.rec" puts it in the "down"
// slot, shows that slot alone and drags the pointer across it past the first scene's test
// card. Played headless in fixed steps: the program loads the tool, ends cleanly, and the
// frames show the dabs appear where the pointer pressed and where it was dragged to.
#include <gtest/gtest.h>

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
const std::string out_folder = std::string(VELMORA_BINARY_DIR) + "/tools-runs";
constexpr int32_t STEP_MS = 40, SINK_EVERY = 5;
constexpr int32_t FRAME_MS = STEP_MS * SINK_EVERY;
// Record times after the first scene cue: the press, the drag's end, the end of the checks.
constexpr int32_t PRESS_MS = 6000, DRAG_MS = 7000, END_MS = 8500;
// Where the pointer pressed and where the drag ended, in output pixels.
constexpr int32_t PRESS_X = 320, PRESS_Y = 240, DRAG_X = 960, DRAG_Y = 480;

int32_t start_ms() {
    static const int32_t ms = cue_ms(show_cues(run_folder + "/velmora.dat"), "scene00_noise.crs");
    return ms;
}

class ToolsShow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        code_ = run_show_scenario(dir(), STEP_MS, (start_ms() + END_MS) / STEP_MS + 10, SINK_EVERY,
                                  "source_painter;tool_browser;tool_shaders;replay=records\\tools_show.rec", std::chrono::seconds(900));
    }
    static std::string dir() { return out_folder + "/run"; }
    // The last kept frame before show time `ms` after the cue, and the first one a step after it.
    static int32_t kept_before(int32_t ms) { return (start_ms() + ms) / FRAME_MS - 1; }
    static int32_t kept_after(int32_t ms) { return (start_ms() + ms + 2 * STEP_MS + FRAME_MS - 1) / FRAME_MS; }
    // Sum of red, green and blue over the 9 x 9 pixels around (x, y).
    static int64_t brightness(const std::vector<uint32_t>& frame, int32_t width, int32_t x, int32_t y) {
        int64_t sum = 0;
        for (int32_t dy = -4; dy <= 4; ++dy)
            for (int32_t dx = -4; dx <= 4; ++dx) {
                const uint32_t p = frame[size_t(y + dy) * size_t(width) + size_t(x + dx)];
                sum += (p >> 16 & 255) + (p >> 8 & 255) + (p & 255);
            }
        return sum;
    }
    static inline int code_ = -1;
};

// The browser loads as a tool; the shaders tool refuses without the GL output.
TEST_F(ToolsShow, LoadsTheToolsAndEndsCleanly) {
    EXPECT_EQ(code_, 0) << read_file_bytes(dir() + "/stderr.txt");
    const std::string log = read_file_bytes(dir() + "/velmora.log");
    EXPECT_NE(log.find("> REPLAY < records\\tools_show.rec"), std::string::npos);
    EXPECT_NE(log.find("SOURCE > painter < loading"), std::string::npos);
    EXPECT_EQ(log.find("painter: no brush"), std::string::npos);
    EXPECT_NE(log.find("TOOL > browser < loading"), std::string::npos);
    EXPECT_NE(log.find("glgpu not initialized!"), std::string::npos);
}

TEST_F(ToolsShow, TheDragPaintsADabWhereThePointerPressedAndWhereItEnded) {
    ShowAvi avi(dir() + "/show.avi");
    ASSERT_TRUE(avi.ok());
    ASSERT_LT(kept_after(END_MS - 500), avi.count());
    const int32_t w = avi.width();
    const struct {
        const char* what;
        int32_t before_ms, after_ms, x, y;
    } dabs[] = {
        {"press", PRESS_MS, PRESS_MS, PRESS_X, PRESS_Y},
        {"drag", DRAG_MS, DRAG_MS, DRAG_X, DRAG_Y},
    };
    for (const auto& d : dabs) {
        SCOPED_TRACE(d.what);
        const std::vector<uint32_t> before = avi.frame(kept_before(d.before_ms));
        const std::vector<uint32_t> after = avi.frame(kept_after(d.after_ms));
        ASSERT_FALSE(before.empty());
        ASSERT_FALSE(after.empty());
        // Scaled from the output's size when the sink keeps another one.
        const int32_t x = d.x * w / 1280, y = d.y * avi.height() / 720;
        EXPECT_GT(brightness(after, w, x, y), brightness(before, w, x, y) + 9 * 9 * 30)
            << "no dab at " << x << ", " << y;
    }
}

}  // namespace
