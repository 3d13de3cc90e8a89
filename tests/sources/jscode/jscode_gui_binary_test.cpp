// The script drawing source in the real program's VJ GUI: a record puts it in slot 0 (the left
// source page, the preview after F5). Ctrl+C opens the slot's editor on script 0, a typed line
// shows in it, Ctrl+R runs the grid (a red box appears in the preview) and the page's "save"
// writes the script's file into the run folder's "dat/js/".
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/binary_run.h"

namespace {
namespace fs = std::filesystem;
constexpr int32_t FRAMES = 80, SINK_EVERY = 5;
constexpr int32_t OPEN_AT = 40, TYPE_AT = 46, RUN_AT = 55, SAVE_AT = 65;
// The left module page's corner is cell (81, 72); its "save" button at page cell (16, 0).
constexpr int32_t SAVE_X = 8 * (81 + 16) + 10, SAVE_Y = 8 * 72 + 3;
const char* const TYPED = "color(255,0,0);square(0,0,300,200);";

int64_t count(const SinkFrame& f, uint32_t colour, int32_t x0, int32_t y0, int32_t w, int32_t h) {
    int64_t n = 0;
    for (int32_t y = y0; y < y0 + h; ++y)
        for (int32_t x = x0; x < x0 + w; ++x) n += f.at(x, y) == colour;
    return n;
}

TEST(JscodeGui, CtrlCOpensTheEditorTypingShowsCtrlRRunsAndSaveWritesTheFile) {
    const fs::path saved = fs::path(velmora_run_folder()) / "dat" / "js" / "code00.js";
    fs::remove(saved);
    const auto at = [](int32_t frame, const std::string& what) { return std::to_string(frame) + " " + what + "\n"; };
    const std::string input = at(2, "key F5") + at(OPEN_AT, "down Left Ctrl") + at(OPEN_AT + 1, "key C") +
                              at(OPEN_AT + 2, "up Left Ctrl") + at(TYPE_AT, std::string("text ") + TYPED) +
                              at(RUN_AT, "down Left Ctrl") + at(RUN_AT + 1, "key R") + at(RUN_AT + 2, "up Left Ctrl") +
                              at(SAVE_AT - 1, "move " + std::to_string(SAVE_X) + " " + std::to_string(SAVE_Y)) +
                              at(SAVE_AT, "click " + std::to_string(SAVE_X) + " " + std::to_string(SAVE_Y));
    const GuiScenario run = run_gui_scenario(input, FRAMES, SINK_EVERY, "source_jscode;replay=records\\jscode_gui.rec");
    ASSERT_EQ(run.code, 0) << run.errors;
    ASSERT_EQ(run.frames.size(), size_t(FRAMES / SINK_EVERY));
    EXPECT_NE(run.errors.find("SOURCE > jscode < loading"), std::string::npos);
    // Kept frame k is program frame 5 k; the preview is the top left 640 x 480.
    const SinkFrame& closed = run.frames[size_t(OPEN_AT / SINK_EVERY) - 1];
    const SinkFrame& opened = run.frames[size_t(TYPE_AT / SINK_EVERY)];
    const SinkFrame& typed = run.frames[size_t(RUN_AT / SINK_EVERY) - 1];
    const SinkFrame& ran = run.frames[size_t(SAVE_AT / SINK_EVERY) - 1];
    int64_t red_closed = count(closed, 0xFF0000u, 0, 0, 640, 480), red_typed = count(typed, 0xFF0000u, 0, 0, 640, 480),
            red_ran = count(ran, 0xFF0000u, 0, 0, 640, 480);
    EXPECT_EQ(red_closed, 0);
    EXPECT_EQ(red_typed, 0) << "typing alone runs nothing";
    EXPECT_GT(red_ran, 640 * 480 / 40) << "Ctrl+R ran the typed box";
    // The preview shows the slot's 1280 x 720 frame halved, below a 60-pixel band: the editor's
    // green text appears with Ctrl+C, and its first row (28 frame pixels) changes with typing
    // while the rows below stay.
    const auto green = [](const SinkFrame& f, int32_t y0, int32_t h) {
        int64_t n = 0;
        for (int32_t y = y0; y < y0 + h; ++y)
            for (int32_t x = 0; x < 640; ++x) {
                const uint32_t p = f.at(x, y);
                n += (p >> 8 & 0xFF) > 200 && (p >> 16) < 100 && (p & 0xFF) < 100;
            }
        return n;
    };
    EXPECT_EQ(green(closed, 0, 480), 0);
    EXPECT_GT(green(opened, 0, 480), 500) << "Ctrl+C opened the editor on script 0";
    int64_t row0 = 0, row3 = 0;
    for (int32_t y = 60; y < 60 + 14; ++y)
        for (int32_t x = 0; x < 640; ++x) row0 += opened.at(x, y) != typed.at(x, y);
    for (int32_t y = 60 + 28; y < 60 + 42; ++y)
        for (int32_t x = 0; x < 640; ++x) row3 += opened.at(x, y) != typed.at(x, y);
    EXPECT_GT(row0, 100) << "the typed line shows in the first row";
    EXPECT_EQ(row3, 0) << "the third row stays";
    const std::string file = read_file_bytes(saved);
    EXPECT_EQ(file.rfind(TYPED, 0), 0u) << file;
    fs::remove(saved);
}
}  // namespace
