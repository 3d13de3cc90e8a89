// The real program with a GUI display: the frame sink takes the GUI picture (the GUI size,
// the preview of the output at the preview's place), the same in two runs; with no GUI
// display named the sink keeps taking the output frames.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/binary_run.h"

namespace {
namespace fs = std::filesystem;
const std::string run_folder = velmora_run_folder();

struct Frame {
    int32_t width = 0, height = 0;
    std::string bytes;  // the whole file
    // Blue, green, red of pixel (x, y) counted from the top.
    uint32_t at(int32_t x, int32_t y) const {
        const bool top_down = (uint8_t(bytes[17]) & 0x20) != 0;
        const size_t row = size_t(top_down ? y : height - 1 - y);
        const size_t o = 18 + uint8_t(bytes[0]) + (row * width + x) * 3;
        return uint8_t(bytes[o]) | uint32_t(uint8_t(bytes[o + 1])) << 8 | uint32_t(uint8_t(bytes[o + 2])) << 16;
    }
};

// A run of 8 frames with these configuration lines; its last sink frame.
// With `input`, that scripted input (app/run_input.h).
Frame last_frame(const std::string& ini_lines, const std::string& input = "") {
    char pattern[] = "/tmp/velmora-vjgui-XXXXXX";
    EXPECT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern, sink = dir + "/sink", errors = dir + "/stderr";
    fs::create_directories(sink);
    std::vector<std::string> env = {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=8",  "VELMORA_STEP_MS=40",
                                    "VELMORA_SINK=" + sink, "XDG_RUNTIME_DIR=" + dir, "VELMORA_INI_LINES=" + ini_lines};
    if (!input.empty()) {
        std::ofstream(dir + "/input") << input;
        env.push_back("VELMORA_INPUT=" + dir + "/input");
    }
    const int code = run_velmora_binary({.args = {"1"}, .env = env, .errors = errors, .limit = std::chrono::seconds(120)});
    EXPECT_EQ(code, 0) << read_file_bytes(errors);
    Frame f;
    f.bytes = read_file_bytes(fs::path(sink) / "frame000007.tga");
    if (f.bytes.size() > 18) {
        f.width = uint8_t(f.bytes[12]) | uint8_t(f.bytes[13]) << 8;
        f.height = uint8_t(f.bytes[14]) | uint8_t(f.bytes[15]) << 8;
    }
    fs::remove_all(dir);
    return f;
}

TEST(VjGuiBinaryTest, SinkTakesTheGuiPictureWithThePreviewTheSameInTwoRuns) {
    const std::string gui = "interactive;nosound;display_primary=gui;display_secondary=output";
    const Frame a = last_frame(gui), b = last_frame(gui);
    ASSERT_EQ(a.width, 1920);
    ASSERT_EQ(a.height, 1080);
    EXPECT_TRUE(a.bytes == b.bytes) << "two runs differ";
    // The 1280 x 720 output sits in the 640 x 480 preview between bands of 60 rows.
    EXPECT_EQ(a.at(320, 30), 0u);
    int32_t lit = 0;
    for (int32_t y = 60; y < 420; y += 12)
        for (int32_t x = 0; x < 640; x += 16) lit += a.at(x, y) != 0 ? 1 : 0;
    EXPECT_GT(lit, 100);

    // The frame right of the preview is white in the output's mode; F3 chooses the first mix
    // view, whose frame is orange.
    EXPECT_EQ(a.at(641, 100), 0xFFFFFFu);
    const Frame f3 = last_frame(gui, "3 key F3\n");
    EXPECT_EQ(f3.at(641, 100), 0xC08000u);

    const Frame plain = last_frame("nosound;display_primary=output");
    EXPECT_EQ(plain.width, 1280);
    EXPECT_EQ(plain.height, 720);
}
}  // namespace
