// The shipped live sets in the real program, headless, one run per set: the start logs no
// error and nothing skipped or left unlisted, and every source the set loads is in the first
// SOURCE window's list: a click on each item in turn puts that source into slot 0 (the record
// names it, the window's selected-source line changes) and the preview, switched to SOURCE 1,
// changes to its picture unless that picture is black at the source's defaults.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/binary_run.h"
#include "tests/free_port.h"

namespace {
namespace fs = std::filesystem;

// A SOURCE window's list: 20 items, five to a row, 9 cells apart, from cell (83, 63).
constexpr int32_t LIST_MAX = 20;
constexpr int32_t item_x(int32_t k) { return 8 * (83 + 9 * (k % 5)) + 4; }
constexpr int32_t item_y(int32_t k) { return 8 * (63 + k / 5) + 4; }
// The viewbar's SOURCE 1 tab under the preview (its tabs on cell row 60, this one at x 215..279).
constexpr int32_t SOURCE1_TAB_X = 247, SOURCE1_TAB_Y = 8 * 60 + 4;
// The preview of what the viewbar shows; the window's selected-source line (cell row 70).
constexpr int32_t PREVIEW_W = 640, PREVIEW_H = 480;
constexpr int32_t TITLE_CX = 82, TITLE_CY = 70, TITLE_CELLS = 12;

// One kept frame every STEP frames; item k is clicked one frame after kept frame 3 + k and
// looked at in kept frame 4 + k.
constexpr int32_t STEP = 8;
constexpr int32_t click_frame(int32_t k) { return STEP * (3 + k) + 1; }
constexpr int32_t kept_after(int32_t k) { return 4 + k; }

// Sources whose picture is black at their defaults, until a key, a text, another slot's
// picture or a colour gives them one.
const std::set<std::string> DARK_AT_DEFAULTS = {
    "black",     // its picture is black
    "painter",   // an empty canvas
    "aviplay",   // no clip plays until its key
    "typer",     // no text typed
    "banner",    // a banner shows on its key
    "slider",    // a bank shows on its key
    "poemviz",   // a poem shows on its key
    "render",    // the mixer's own result, black with nothing on the faders
    "shifter",   // another slot's picture, shifted: the other slots are empty
    "source",    // another slot's picture
    "izocube",   // its colours start black
    "mk-3d",     // black at its defaults
    "lumatron",  // black at its defaults
    "jscode",    // black at its defaults
};

// Lines that no shipped set may log while it starts.
const char* const BAD_AT_START[] = {"error", "skip",    "not found", "can't",      "cannot",
                                    "does not exist", "corrupt", "fail", "missing", "not listed",
                                    "not loaded",     "no gl window", "unknown"};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The pixels of a rectangle of a kept frame, row by row.
std::vector<uint32_t> area(const SinkFrame& f, int32_t x0, int32_t y0, int32_t w, int32_t h) {
    std::vector<uint32_t> pixels;
    for (int32_t y = y0; y < y0 + h; ++y)
        for (int32_t x = x0; x < x0 + w; ++x) pixels.push_back(f.at(x, y));
    return pixels;
}

class LiveSet : public ::testing::TestWithParam<const char*> {};

TEST_P(LiveSet, StartsCleanAndEverySourceOfItsListTakesTheSlot) {
    const std::string set = GetParam();
    const fs::path run = velmora_run_folder();
    const std::string shipped = read_file_bytes(run / (set + ".ini"));
    ASSERT_FALSE(shipped.empty()) << set;

    // The set as shipped, with an OSC port (other programs may hold the shipped one) and a
    // record file of this run's own.
    const std::string tag = "sets_" + set + "_" + std::to_string(getpid());
    const std::string own_port = with_free_osc_port(shipped);
    ASSERT_FALSE(own_port.empty()) << set << " has no osc_port line, or no free UDP port was had (said on stderr)";
    const std::string text = own_port + "record=" + tag + ".rec\r\n";
    std::vector<std::string> sources;
    for (const std::string& line : lines_of(shipped))
        if (line.rfind("source_", 0) == 0) sources.push_back(line.substr(7));
    ASSERT_LE(int32_t(sources.size()), LIST_MAX) << set;
    const fs::path ini = run / (tag + ".ini");
    std::ofstream(ini, std::ios::binary) << text;

    const fs::path dir = fs::path(VELMORA_BINARY_DIR) / ("live-sets-" + set);
    fs::remove_all(dir);
    fs::create_directories(dir / "sink");
    fs::create_directories(dir / "xdg");
    std::string input = "10 click " + std::to_string(SOURCE1_TAB_X) + " " + std::to_string(SOURCE1_TAB_Y) + "\n";
    const int32_t count = int32_t(sources.size());
    for (int32_t k = 0; k < count; ++k)
        input += std::to_string(click_frame(k)) + " click " + std::to_string(item_x(k)) + " " +
                 std::to_string(item_y(k)) + "\n";
    std::ofstream(dir / "input.txt") << input;
    const int code = run_velmora_binary({.args = {tag + ".ini"},
                                         .env = {"VELMORA_HEADLESS=1",
                                                 "VELMORA_FRAMES=" + std::to_string(STEP * kept_after(count) + 1),
                                                 "VELMORA_STEP_MS=40", "VELMORA_SINK=" + (dir / "sink").string(),
                                                 "VELMORA_SINK_EVERY=" + std::to_string(STEP),
                                                 "VELMORA_INPUT=" + (dir / "input.txt").string(),
                                                 "VELMORA_MIDI=none", "XDG_RUNTIME_DIR=" + (dir / "xdg").string()},
                                         .errors = (dir / "stderr.txt").string(),
                                         .output = (dir / "stdout.txt").string(),
                                         .limit = std::chrono::seconds(240)});
    fs::remove(ini);
    const std::string log = read_file_bytes(dir / "stderr.txt");
    ASSERT_EQ(code, 0) << log;

    // The start: every line up to the frame loop, and the list order (the registry's) from the
    // loading lines.
    std::vector<std::string> listed;
    bool looping = false;
    for (const std::string& line : lines_of(log)) {
        if (line.find("> VELMORA < inner loop start") != std::string::npos) {
            looping = true;
            break;
        }
        if (line.rfind("INI: ", 0) == 0) continue;  // the configuration's own lines
        const std::string l = lower(line);
        for (const char* bad : BAD_AT_START) EXPECT_EQ(l.find(bad), std::string::npos) << set << ": " << line;
        const std::string loading = "SOURCE > ";
        if (line.rfind(loading, 0) == 0 && line.find(" < loading") != std::string::npos)
            listed.push_back(line.substr(loading.size(), line.find(" < loading") - loading.size()));
    }
    ASSERT_TRUE(looping) << log;
    std::vector<std::string> expected = sources;
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> loaded = listed;
    std::sort(loaded.begin(), loaded.end());
    ASSERT_EQ(loaded, expected) << log;

    // The record names every pick in list order: each click reached an item of the list.
    std::vector<std::string> picked;
    const fs::path record = run / "dat" / (tag + ".rec");
    for (const std::string& line : lines_of(read_file_bytes(record))) {
        const size_t at = line.find(",source,down,");
        if (at != std::string::npos) picked.push_back(line.substr(at + 13));
    }
    fs::remove(record);
    EXPECT_EQ(picked, listed) << set;
    EXPECT_EQ(int32_t(picked.size()), count) << set;

    SinkFrame before = read_sink_frame(sink_frame_path(dir / "sink", kept_after(-1)));
    ASSERT_EQ(before.width, 1920) << log;
    for (int32_t k = 0; k < count && k < int32_t(listed.size()); ++k) {
        SCOPED_TRACE(set + ": item " + std::to_string(k) + " " + listed[size_t(k)]);
        const SinkFrame after = read_sink_frame(sink_frame_path(dir / "sink", kept_after(k)));
        ASSERT_EQ(after.width, 1920);
        EXPECT_TRUE(area(after, 8 * TITLE_CX, 8 * TITLE_CY, 8 * TITLE_CELLS, 8) !=
                    area(before, 8 * TITLE_CX, 8 * TITLE_CY, 8 * TITLE_CELLS, 8))
            << "the selected-source line names the picked source";
        const std::vector<uint32_t> shown = area(after, 0, 0, PREVIEW_W, PREVIEW_H);
        if (DARK_AT_DEFAULTS.count(listed[size_t(k)]) == 0) {
            EXPECT_TRUE(shown != area(before, 0, 0, PREVIEW_W, PREVIEW_H)) << "the preview shows the picked source";
            EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](uint32_t p) { return p != 0; })) << "not black";
        }
        before = after;
    }
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Shipped, LiveSet, ::testing::Values("live", "live_3d", "live_code"));

// The first set started as a performer starts it, in a window (not headless, where sound is
// always the null device), on a machine whose sound device cannot be opened: it starts, plays
// and ends with exit 0, with one line naming the device and the reason. A device that opens
// says nothing.
TEST(LiveSetSound, WithoutASoundDeviceTheSetPlaysSilentAndEndsWithExitZero) {
    struct Case {
        const char* what;
        const char* driver;     // SDL_AUDIODRIVER
        const char* extra;      // a line added to the set
        const char* warning;    // the start of the one "sound:" line, or null for none
    };
    const Case cases[] = {
        {"a device that opens", "dummy", "", nullptr},
        {"no such audio driver", "nosuchdriver", "",
         "sound: the default sound device can't be opened (audio: can't start SDL audio: Audio target "
         "'nosuchdriver' not available): playing without sound"},
        {"the set's device missing", "dummy", "sound_device=57\r\n",
         "sound: sound device 57 can't be opened (audio: no output device 57): playing without sound"},
    };
    const fs::path run = velmora_run_folder();
    const std::string shipped = with_free_osc_port(read_file_bytes(run / "live.ini"));
    ASSERT_FALSE(shipped.empty());
    const fs::path dir = fs::path(VELMORA_BINARY_DIR) / "live-sets-sound";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir / "xdg");
        const std::string name = "sets_sound_" + std::to_string(getpid()) + ".ini";
        std::ofstream(run / name, std::ios::binary) << shipped << c.extra;
        const int code = run_velmora_binary({.args = {name},
                                             .env = {"SDL_VIDEODRIVER=offscreen", std::string("SDL_AUDIODRIVER=") + c.driver,
                                                     "VELMORA_FRAMES=40", "VELMORA_STEP_MS=40", "VELMORA_MIDI=none",
                                                     "XDG_RUNTIME_DIR=" + (dir / "xdg").string()},
                                             .errors = (dir / "stderr.txt").string(),
                                             .output = (dir / "stdout.txt").string(),
                                             .limit = std::chrono::seconds(240)});
        fs::remove(run / name);
        const std::string log = read_file_bytes(dir / "stderr.txt");
        EXPECT_EQ(code, 0) << log;
        std::vector<std::string> said;
        for (const std::string& line : lines_of(log))
            if (line.rfind("sound: ", 0) == 0) said.push_back(line);
        EXPECT_EQ(said, c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{}) << log;
        EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
        EXPECT_NE(log.find("> VELMORA < inner loop start"), std::string::npos) << log;
        EXPECT_NE(log.find("> core < average fps"), std::string::npos) << log;
    }
    fs::remove_all(dir);
}
}  // namespace
