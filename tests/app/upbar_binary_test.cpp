// The top bar in the real program on a GUI display: one click on its quit icon ends the run
// through the normal shutdown (the built-in lines carry "fastquit"); a click beside it does not;
// the structure icon shows the routing diagram and closes MENU, so the next setup click opens
// MENU again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/binary_run.h"

namespace {
namespace fs = std::filesystem;

struct GuiRun {
    int code = -1;
    std::string errors;
    size_t frames = 0;  // sink frames written
    SinkFrame last;     // the last one
};

constexpr int32_t BAR_X = 8 * 81;  // the bar's first pixel column (no third fader column)


// A 1920 x 1080 GUI run of up to `frames` frames (every 20th kept) with the scripted input.
GuiRun run_with_input(const std::string& input, int32_t frames) {
    char pattern[] = "/tmp/velmora-upbar-XXXXXX";
    GuiRun r;
    if (!mkdtemp(pattern)) return r;
    const std::string dir = pattern, sink = dir + "/sink";
    fs::create_directories(sink);
    std::ofstream(dir + "/input") << input;
    const std::vector<std::string> env = {
        "VELMORA_HEADLESS=1",   "VELMORA_FRAMES=" + std::to_string(frames),      "VELMORA_STEP_MS=40",
        "VELMORA_SINK=" + sink, "VELMORA_SINK_EVERY=20", "XDG_RUNTIME_DIR=" + dir,
        "VELMORA_INPUT=" + dir + "/input",
        "VELMORA_INI_LINES=interactive;nosound;display_primary=gui;display_secondary=output"};
    r.code = run_velmora_binary({.args = {"1"}, .env = env, .errors = dir + "/stderr", .limit = std::chrono::seconds(300)});
    r.errors = read_file_bytes(dir + "/stderr");
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(sink)) ++r.frames;
    if (r.frames > 0) r.last = read_sink_frame(sink_frame_path(sink, int(r.frames) - 1));
    fs::remove_all(dir);
    return r;
}

// One click at window pixel (x, y) at frame 10 in a run of up to 200 frames.
GuiRun run_with_click(int32_t x, int32_t y) {
    return run_with_input("10 click " + std::to_string(x) + " " + std::to_string(y) + "\n", 200);
}

TEST(UpbarBinaryTest, OneClickOnTheQuitIconEndsTheRunThroughTheNormalShutdown) {
    // The bar starts at cell 81; the quit icon is its cell 44.
    const int32_t quit_x = BAR_X + 8 * 44 + 6, quit_y = 6;
    const GuiRun quit = run_with_click(quit_x, quit_y);
    EXPECT_EQ(quit.code, 0) << quit.errors;
    EXPECT_NE(quit.errors.find("> core < average fps"), std::string::npos) << quit.errors;
    EXPECT_EQ(quit.frames, 1u) << "frames 0 to 10 keep one";

    // Beside the bar nothing ends the run early: it runs its 200 frames.
    const GuiRun beside = run_with_click(8 * 80 - 20, 300);
    EXPECT_EQ(beside.code, 0) << beside.errors;
    EXPECT_EQ(beside.frames, 10u);
}
TEST(UpbarBinaryTest, TheStructureIconShowsTheRoutingDiagramAndClosesMenu) {
    // The diagram's first box (Source 4) has its top edge at pixels 48..99 of row 160.
    auto edge_lit = [](const SinkFrame& f) {
        int32_t lit = 0;
        for (int32_t x = 48; x < 100; ++x) lit += f.at(x, 160) == 0xFFFFFFu;
        return lit;
    };
    // MENU's shaded area reaches two rows below the diagram page's: cells 5..74 of rows 45 and
    // 46 (both pages sit at the top left) are MENU's alone.
    auto menu_only = [](const SinkFrame& f) {
        std::vector<uint32_t> pixels;
        for (int32_t cy = 45; cy <= 46; ++cy)
            for (int32_t cx = 5; cx < 75; ++cx) {
                const std::vector<uint32_t> c = f.cell(cx, cy);
                pixels.insert(pixels.end(), c.begin(), c.end());
            }
        return pixels;
    };
    const std::string setup_click = "10 click " + std::to_string(BAR_X + 8 * 34 + 4) + " 4\n";
    const std::string structure_click = "20 click " + std::to_string(BAR_X + 8 * 37 + 4) + " 4\n";
    const std::string setup_again = "30 click " + std::to_string(BAR_X + 8 * 34 + 4) + " 4\n";
    const GuiRun setup_only = run_with_input(setup_click, 41);
    const GuiRun structure = run_with_input(setup_click + structure_click, 41);
    ASSERT_EQ(setup_only.code, 0) << setup_only.errors;
    ASSERT_EQ(structure.code, 0) << structure.errors;
    ASSERT_EQ(structure.last.width, 1920);
    ASSERT_EQ(setup_only.last.width, 1920);
    EXPECT_EQ(edge_lit(structure.last), 52);
    EXPECT_LT(edge_lit(setup_only.last), 52);
    const std::vector<uint32_t> menu = menu_only(setup_only.last);
    EXPECT_NE(menu_only(structure.last), menu) << "MENU still shows beside the diagram";

    // The diagram page clears MENU's cells either way; the setup icon tells whether MENU was
    // closed: a third click opens it again, where a MENU left open would only be hidden.
    const GuiRun reopened = run_with_input(setup_click + structure_click + setup_again, 41);
    ASSERT_EQ(reopened.code, 0) << reopened.errors;
    EXPECT_EQ(menu_only(reopened.last), menu) << "the setup click after the diagram did not open MENU";
    EXPECT_LT(edge_lit(reopened.last), 52);
}
}  // namespace
