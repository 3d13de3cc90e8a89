// The real program, headless, with the plain sources loaded and a record inserting one state
// of each into the lower slot: the copper, slider and banner states change the picture, the
// solid colour state shows its colour.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/binary_run.h"

namespace {
namespace fs = std::filesystem;
const std::string run_folder = velmora_run_folder();

// The sink's 24-bit TGA as 0xRRGGBB words (row order does not matter here).
std::vector<uint32_t> frame(const fs::path& folder, int index) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%06d.tga", index);
    std::ifstream in(folder / name, std::ios::binary);
    const std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), {});
    std::vector<uint32_t> out;
    if (d.size() < 18) return out;
    const size_t bytes = d[16] / 8, start = 18 + d[0];
    for (size_t i = start; i + bytes <= d.size(); i += bytes) out.push_back(uint32_t(d[i + 2]) << 16 | uint32_t(d[i + 1]) << 8 | d[i]);
    return out;
}

TEST(PlainSourcesBinaryTest, RecordedStatesOfThePlainSourcesShowInTheOutput) {
    char lock_pattern[] = "/tmp/velmora-lock-XXXXXX";
    ASSERT_NE(mkdtemp(lock_pattern), nullptr);
    const std::string lock = lock_pattern;
    const fs::path sink = fs::path(lock) / "frames";
    fs::create_directories(sink);
    const std::string errors = lock + ".stderr";
    // One frame a second is written (200 ms steps, every 5th): frame k shows about k s.
    const int code = run_velmora_binary({.env = {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=80", "VELMORA_STEP_MS=200",
                                  "VELMORA_SINK=" + sink.string(), "VELMORA_SINK_EVERY=5", "XDG_RUNTIME_DIR=" + lock,
                                  "VELMORA_INI_LINES=source_copper;source_slider;source_banner;source_typer;"
                                  "source_black;replay=records\\plain_sources.rec"},
                                 .errors = errors, .limit = std::chrono::seconds(240)});
    EXPECT_EQ(code, 0);
    std::ifstream in(errors);
    const std::string log((std::istreambuf_iterator<char>(in)), {});
    for (const char* cue : {"cue plain_copper", "cue plain_slider", "cue plain_banner", "cue plain_black"})
        EXPECT_NE(log.find(cue), std::string::npos) << cue << "\n" << log;

    // Each state 2 s after its insert against the frame before it.
    struct Case {
        const char* what;
        int before, after;
    } cases[] = {{"copper at 1 s", 0, 2}, {"slider at 5 s", 4, 6}, {"banner at 9 s", 8, 10}};
    for (const Case& c : cases) {
        const std::vector<uint32_t> a = frame(sink, c.before), b = frame(sink, c.after);
        ASSERT_FALSE(b.empty()) << c.what;
        EXPECT_NE(a, b) << c.what;
        EXPECT_GT(std::set<uint32_t>(b.begin(), b.end()).size(), 1u) << c.what;
    }
    // The solid colour (255, 128, 0) covers most of the frame between the show's stripes.
    const std::vector<uint32_t> colour = frame(sink, 14);
    ASSERT_FALSE(colour.empty());
    size_t near = 0;
    for (uint32_t p : colour) {
        const int r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
        near += r > 200 && g > 90 && g < 170 && b < 70;
    }
    EXPECT_GT(near * 3, colour.size()) << near << " of " << colour.size();

    fs::remove(errors);
    fs::remove_all(lock);
}
}  // namespace
