// The slider and the typer in the real program's VJ GUI, driven by scripted pointer and key
// input: each is picked in the first SOURCE window's list (slot 0, shown in the preview), a
// click on a cell of the slider's key grid shows that bank, and text typed into the typer's
// first line shows in the slot. Headless, in fixed steps, the GUI picture going to the sink.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/binary_run.h"

namespace {
namespace fs = std::filesystem;

constexpr int32_t FRAMES = 180, SINK_EVERY = 10;
// GUI pixels: the list entries "slider" and "typer" (cells (92, 65) and (110, 65)); the page
// below the list starts at cell (81, 72), its key grid at page cell (1, 8) in 36 x 27 cells,
// the typer's first line at page cell (1, 1).
constexpr int32_t SLIDER_X = 8 * 92 + 4, TYPER_X = 8 * 110 + 4, LIST_Y = 8 * 65 + 4;
constexpr int32_t PAGE_X = 8 * 81, PAGE_Y = 8 * 72;
constexpr int32_t GRID_X = PAGE_X + 8, GRID_Y = PAGE_Y + 64;
constexpr int32_t LINE_X = PAGE_X + 8 * 4, LINE_Y = PAGE_Y + 8 + 4;
// The bank's name, right of the preview in the page's second row.
constexpr int32_t LABEL_X = PAGE_X + 8 * 12, LABEL_Y = PAGE_Y + 8;

struct Bank {
    const char* key;
    int32_t column;  // in the grid's first row
    int32_t frame;   // of the click
};
// Banks "1" (screens), "2" (mixed) and "3" (tall), one after another.
const Bank banks[] = {{"1", 0, 40}, {"2", 1, 60}, {"3", 2, 80}};
constexpr int32_t TYPER_PICK = 100, TYPE_AT = 120;

std::string script() {
    std::string s = "2 key F5\n10 click " + std::to_string(SLIDER_X) + " " + std::to_string(LIST_Y) + "\n";
    for (const Bank& b : banks)
        s += std::to_string(b.frame) + " click " + std::to_string(GRID_X + 36 * b.column + 18) + " " +
             std::to_string(GRID_Y + 13) + "\n";
    s += std::to_string(TYPER_PICK) + " click " + std::to_string(TYPER_X) + " " + std::to_string(LIST_Y) + "\n";
    s += std::to_string(TYPE_AT) + " click " + std::to_string(LINE_X) + " " + std::to_string(LINE_Y) + "\n";
    s += std::to_string(TYPE_AT + 2) + " text VELMORA\n" + std::to_string(TYPE_AT + 4) + " key Return\n";
    return s;
}

// Pixels that differ between two frames inside the rectangle.
int64_t differing(const SinkFrame& a, const SinkFrame& b, int32_t x0, int32_t y0, int32_t w, int32_t h) {
    int64_t n = 0;
    for (int32_t y = y0; y < y0 + h; ++y)
        for (int32_t x = x0; x < x0 + w; ++x) n += a.at(x, y) != b.at(x, y);
    return n;
}

// Colours in the preview of slot 0 (the GUI's top left 640 x 480), and its bright pixels.
std::set<uint32_t> preview_colours(const SinkFrame& f) {
    std::set<uint32_t> colours;
    for (int32_t y = 0; y < 480; y += 2)
        for (int32_t x = 0; x < 640; x += 2) colours.insert(f.at(x, y));
    return colours;
}
int64_t preview_bright(const SinkFrame& f) {
    int64_t n = 0;
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x) {
            const uint32_t p = f.at(x, y);
            n += (p >> 16 & 255) > 160 && (p >> 8 & 255) > 160 && (p & 255) > 160;
        }
    return n;
}

TEST(PlainSourcesGuiBinaryTest, KeyGridClicksChangeTheSlidersBankAndTypedTextShowsInTheTypersSlot) {
    char pattern[] = "/tmp/velmora-plaingui-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern, sink = dir + "/sink";
    fs::create_directories(sink);
    std::ofstream(dir + "/input") << script();
    const std::vector<std::string> env = {
        "VELMORA_HEADLESS=1", "VELMORA_FRAMES=" + std::to_string(FRAMES), "VELMORA_STEP_MS=40",
        "VELMORA_SINK=" + sink, "VELMORA_SINK_EVERY=" + std::to_string(SINK_EVERY), "XDG_RUNTIME_DIR=" + dir,
        "VELMORA_INPUT=" + dir + "/input",
        "VELMORA_INI_LINES=interactive;nosound;display_primary=gui;display_secondary=output;source_slider;source_typer"};
    const int code =
        run_velmora_binary({.args = {"1"}, .env = env, .errors = dir + "/stderr", .limit = std::chrono::seconds(240)});
    const std::string errors = read_file_bytes(dir + "/stderr");
    const std::vector<SinkFrame> frames = read_sink_frames(sink);
    fs::remove_all(dir);
    ASSERT_EQ(code, 0) << errors;
    ASSERT_EQ(frames.size(), size_t(FRAMES / SINK_EVERY));
    ASSERT_EQ(frames[0].width, 1920);
    for (const char* name : {"slider", "typer"})
        EXPECT_NE(errors.find(std::string("SOURCE > ") + name + " < loading"), std::string::npos) << name;

    // Kept frame k shows about frame 10 k: the one before a click against the one after it.
    for (const Bank& b : banks) {
        SCOPED_TRACE(std::string("bank ") + b.key);
        const SinkFrame &before = frames[size_t(b.frame / SINK_EVERY - 1)], &after = frames[size_t(b.frame / SINK_EVERY + 1)];
        EXPECT_GT(differing(before, after, 0, 0, 640, 480), 640 * 480 / 4) << "the slot's picture stayed";
        EXPECT_GT(preview_colours(after).size(), 16u);
        EXPECT_GT(differing(before, after, LABEL_X, LABEL_Y, 8 * 10, 8), 8) << "the bank's name stayed";
    }

    // The typer's slot before the text is black; after it, the text is drawn in white.
    const SinkFrame &untyped = frames[size_t(TYPE_AT / SINK_EVERY - 1)], &typed = frames.back();
    EXPECT_EQ(preview_bright(untyped), 0);
    EXPECT_GT(preview_bright(typed), 50);
    EXPECT_GT(differing(untyped, typed, PAGE_X + 8, PAGE_Y + 8, 8 * 43, 8), 8 * 7) << "the line shows no text";
}

}  // namespace
