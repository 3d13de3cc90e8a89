// The module pages in the real program on a GUI display: four sources the built-in lines leave
// off are loaded, each is chosen in the first SOURCE window's list (its page then hangs below
// it, over slot 0) and one fader of that page is dragged. The preview shows slot 0. Each run
// drags one source's fader; a run without drags is the reference: frames before a drag match
// it, frames after differ, in the preview and in the page where the fader's bar moved.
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

constexpr int32_t FRAMES = 260, SINK_EVERY = 10;
// The first SOURCE window's list starts at cell (83, 63), five names of 9 cells to a row; the
// page below it starts at cell (81, 72). Pixels of a cell's middle.
constexpr int32_t cell_x(int32_t cx) { return 8 * cx + 4; }
constexpr int32_t PAGE_X = 8 * 81, PAGE_Y = 8 * 72;

struct Source {
    const char* name;
    int32_t list_x, list_y;        // its cell in the list
    int32_t fader_x;               // the dragged fader's pixel column
    int32_t from_y, to_y;          // the drag, in pixels
    std::vector<std::string> setup;  // lines after the pick (frame offsets from it), drags or not
};

// Picked 60 frames apart from frame 20; the drag starts 20 frames after the pick.
const std::vector<Source> sources = {
    {"rotozoom: first zoom", 83, 63, PAGE_X + 8 * 26 + 12, PAGE_Y + 60, PAGE_Y + 2, {}},
    {"shifter: fade", 110, 63, PAGE_X + 8 * 1 + 8, PAGE_Y + 2, PAGE_Y + 60, {}},
    {"picslicer: size", 119, 64, PAGE_X + 8 * 1 + 16, PAGE_Y + 60, PAGE_Y + 2, {}},
    // Lumatron shows nothing without pictures: both of its choices go to the second channel's
    // live frame (two notches down on each number) before its first layer's top is dragged up.
    {"lumatron: first layer's top", 83, 66, PAGE_X + 8 * 4 + 8, PAGE_Y + 32 + 60, PAGE_Y + 32 + 2,
     {"10 move 896 660", "11 wheel -2", "12 move 896 668", "13 wheel -2"}},
};

constexpr int32_t pick_frame(size_t k) { return 20 + 60 * int32_t(k); }

// The script: the preview on slot 0 (F5), every source picked in turn, and the drag of
// source `dragged` (none when it is past the list).
std::string script(size_t dragged) {
    std::string s = "2 key F5\n";
    auto line = [&s](int32_t frame, const std::string& rest) { s += std::to_string(frame) + " " + rest + "\n"; };
    for (size_t k = 0; k < sources.size(); ++k) {
        const Source& src = sources[k];
        const int32_t b = pick_frame(k);
        line(b, "click " + std::to_string(cell_x(src.list_x)) + " " + std::to_string(8 * src.list_y + 4));
        for (const std::string& l : src.setup) {
            const size_t blank = l.find(' ');
            line(b + std::stoi(l.substr(0, blank)), l.substr(blank + 1));
        }
        if (k != dragged) continue;
        // Held across frames, so that every step reaches the fader with the button down.
        const std::string x = std::to_string(src.fader_x);
        line(b + 20, "press " + x + " " + std::to_string(src.from_y));
        line(b + 22, "move " + x + " " + std::to_string((src.from_y + src.to_y) / 2));
        line(b + 24, "move " + x + " " + std::to_string(src.to_y));
        line(b + 26, "release " + x + " " + std::to_string(src.to_y));
    }
    return s;
}

struct PagesRun {
    int code = -1;
    std::string errors;
    std::vector<SinkFrame> frames;  // every kept frame
};

PagesRun run_script(const std::string& input) {
    char pattern[] = "/tmp/velmora-pages-XXXXXX";
    PagesRun r;
    if (!mkdtemp(pattern)) return r;
    const std::string dir = pattern, sink = dir + "/sink";
    fs::create_directories(sink);
    std::ofstream(dir + "/input") << input;
    const std::vector<std::string> env = {
        "VELMORA_HEADLESS=1", "VELMORA_FRAMES=" + std::to_string(FRAMES), "VELMORA_STEP_MS=40",
        "VELMORA_SINK=" + sink, "VELMORA_SINK_EVERY=" + std::to_string(SINK_EVERY), "XDG_RUNTIME_DIR=" + dir,
        "VELMORA_INPUT=" + dir + "/input",
        "VELMORA_INI_LINES=interactive;nosound;display_primary=gui;display_secondary=output;"
        "source_picslicer;source_lumatron;source_rotozoom;source_shifter"};
    r.code = run_velmora_binary({.args = {"1"}, .env = env, .errors = dir + "/stderr", .limit = std::chrono::seconds(300)});
    r.errors = read_file_bytes(dir + "/stderr");
    r.frames = read_sink_frames(sink);
    fs::remove_all(dir);
    return r;
}

// Pixels that differ between two frames inside the rectangle.
int64_t differing(const SinkFrame& a, const SinkFrame& b, int32_t x0, int32_t y0, int32_t w, int32_t h) {
    int64_t n = 0;
    for (int32_t y = y0; y < y0 + h; ++y)
        for (int32_t x = x0; x < x0 + w; ++x) n += a.at(x, y) != b.at(x, y);
    return n;
}

TEST(ModulePagesBinaryTest, EachSourcesPageShowsBelowItsSourcePageAndADragOnItsFaderChangesItsFrames) {
    // Every run is a program of its own in its own folder: they all play at once.
    std::vector<std::future<PagesRun>> runs;
    for (size_t k = 0; k <= sources.size(); ++k)
        runs.push_back(std::async(std::launch::async, [k] { return run_script(script(k)); }));
    const PagesRun reference = runs[sources.size()].get();
    ASSERT_EQ(reference.code, 0) << reference.errors;
    ASSERT_EQ(reference.frames.size(), size_t(FRAMES / SINK_EVERY));
    for (const char* name : {"picslicer", "lumatron", "rotozoom", "shifter"})
        EXPECT_NE(reference.errors.find(std::string("SOURCE > ") + name + " < loading"), std::string::npos) << name;
    const int32_t width = reference.frames[0].width;
    ASSERT_EQ(width, 1920);

    for (size_t k = 0; k < sources.size(); ++k) {
        const Source& src = sources[k];
        SCOPED_TRACE(src.name);
        const int32_t b = pick_frame(k);
        // The picked source's page replaces the one shown before its pick.
        const SinkFrame& before_pick = reference.frames[size_t(b / SINK_EVERY - 1)];
        const SinkFrame& picked = reference.frames[size_t(b / SINK_EVERY + 1)];
        EXPECT_GT(differing(before_pick, picked, PAGE_X, PAGE_Y, 8 * 46, 8 * 22), 1000) << "no page below the list";

        const PagesRun dragged = runs[k].get();
        ASSERT_EQ(dragged.code, 0) << dragged.errors;
        ASSERT_EQ(dragged.frames.size(), reference.frames.size());
        const size_t before = size_t(b / SINK_EVERY + 1), after = size_t(b / SINK_EVERY + 4);
        // Same input up to the drag, same frames; after it the preview of slot 0 and the
        // fader's column in the page both show the change.
        EXPECT_EQ(differing(dragged.frames[before], reference.frames[before], 0, 0, 640, 480), 0);
        EXPECT_GT(differing(dragged.frames[after], reference.frames[after], 0, 0, 640, 480), 640 * 480 / 20);
        EXPECT_GT(differing(dragged.frames[after], reference.frames[after], src.fader_x - 4, PAGE_Y, 8, 8 * 12), 16)
            << "the fader's bar did not move";
    }
}

}  // namespace
