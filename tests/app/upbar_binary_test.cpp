// The top bar in the real program on a GUI display: one click on its quit icon ends the run
// through the normal shutdown (the built-in lines carry "fastquit"); a click beside it does not.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/binary_run.h"

namespace {
namespace fs = std::filesystem;

struct GuiRun {
    int code = -1;
    std::string errors;
    size_t frames = 0;  // sink frames written
};

// A 1920 x 1080 GUI run of up to 200 frames (every 20th kept) with one click at window pixel
// (x, y) at frame 10.
GuiRun run_with_click(int32_t x, int32_t y) {
    char pattern[] = "/tmp/velmora-upbar-XXXXXX";
    GuiRun r;
    if (!mkdtemp(pattern)) return r;
    const std::string dir = pattern, sink = dir + "/sink";
    fs::create_directories(sink);
    std::ofstream(dir + "/input") << "10 click " << x << " " << y << "\n";
    const std::vector<std::string> env = {
        "VELMORA_HEADLESS=1",   "VELMORA_FRAMES=200",      "VELMORA_STEP_MS=40",
        "VELMORA_SINK=" + sink, "VELMORA_SINK_EVERY=20", "XDG_RUNTIME_DIR=" + dir,
        "VELMORA_INPUT=" + dir + "/input",
        "VELMORA_INI_LINES=interactive;nosound;display_primary=gui;display_secondary=output"};
    r.code = run_velmora_binary({.args = {"1"}, .env = env, .errors = dir + "/stderr", .limit = std::chrono::seconds(300)});
    r.errors = read_file_bytes(dir + "/stderr");
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(sink)) ++r.frames;
    fs::remove_all(dir);
    return r;
}

TEST(UpbarBinaryTest, OneClickOnTheQuitIconEndsTheRunThroughTheNormalShutdown) {
    // The bar starts at cell 81; the quit icon is its cell 44.
    const int32_t quit_x = 8 * (81 + 44) + 6, quit_y = 6;
    const GuiRun quit = run_with_click(quit_x, quit_y);
    EXPECT_EQ(quit.code, 0) << quit.errors;
    EXPECT_NE(quit.errors.find("> core < average fps"), std::string::npos) << quit.errors;
    EXPECT_EQ(quit.frames, 1u) << "frames 0 to 10 keep one";

    // Beside the bar nothing ends the run early: it runs its 200 frames.
    const GuiRun beside = run_with_click(8 * 80 - 20, 300);
    EXPECT_EQ(beside.code, 0) << beside.errors;
    EXPECT_EQ(beside.frames, 10u);
}
}  // namespace
