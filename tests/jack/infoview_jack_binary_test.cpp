// The info view's MIDI page in the real program on a GUI display, over JACK: a peer of ours
// sends controller changes to the device the configuration names; after a click on the page's
// tab the page lists them, one per line, and with a peer that sends nothing it stays empty.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/binary_run.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;
// How long a run may take; its peer lives as long.
constexpr std::chrono::seconds RUN_LIMIT{300};

struct Peer {
    pid_t pid = -1;
    Peer(const std::string& name, const fs::path& received, std::vector<std::string> changes) {
        std::vector<std::string> args = {JACK_PEER_PATH, name, std::to_string(RUN_LIMIT.count()), received.string()};
        args.insert(args.end(), changes.begin(), changes.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, JACK_PEER_PATH, nullptr, nullptr, argv.data(), environ) != 0) pid = -1;
        // The peer writes its file once its ports are up.
        for (int i = 0; pid > 0 && i < 200 && !fs::exists(received); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~Peer() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int status;
        waitpid(pid, &status, 0);
    }
};

struct GuiRun {
    int code = -1;
    std::string log;
    SinkFrame last;
};

// A GUI run of 120 frames naming the peer as the control device; frame 10 clicks `click`.
GuiRun gui_run(const std::string& tag, const std::vector<std::string>& changes, const std::string& click) {
    const std::string peer_name = tag + std::to_string(getpid());
    const fs::path base = fs::temp_directory_path() / ("velmora-" + peer_name);
    fs::remove_all(base);
    fs::create_directories(base / "sink");
    GuiRun r;
    Peer peer(peer_name, base / "received", changes);
    if (peer.pid <= 0 || !fs::exists(base / "received")) return r;
    std::ofstream(base / "input") << "10 click " << click << "\n";
    r.code = run_velmora_binary(
        {.args = {"1"},
         .env = {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=120", "VELMORA_STEP_MS=40", "VELMORA_MIDI=jack",
                 "VELMORA_SINK=" + (base / "sink").string(), "VELMORA_SINK_EVERY=119",
                 "XDG_RUNTIME_DIR=" + base.string(), "VELMORA_INPUT=" + (base / "input").string(),
                 "VELMORA_INI_LINES=interactive;nosound;display_primary=gui;display_secondary=output;"
                 "midi_control_device=" + peer_name + ";midi_mixer_xfade=21"},
         .errors = (base / "stderr").string(),
         .limit = RUN_LIMIT});
    r.log = read_file_bytes(base / "stderr");
    r.last = read_sink_frame(sink_frame_path(base / "sink", 1));
    fs::remove_all(base);
    return r;
}

// The MIDI page's text at window pixel (489, 724) for the info view at cell (61, 89), the 150
// columns inside the window's frame; its five lines 7 pixels apart, the newest at the bottom,
// values right-aligned in x 0..17 and names from x 24.
constexpr int TEXT_X = 489, TEXT_Y = 724, TEXT_W = 150, LINES = 5;
constexpr int VALUE_END = 18, NAME_X = 24;

// Line `i` (0 the newest) from x `from` to `to`: its pixels, 0 where black.
std::vector<uint32_t> band(const SinkFrame& f, int i, int from, int to) {
    std::vector<uint32_t> out;
    const int y0 = TEXT_Y + 28 - 7 * i;
    for (int y = y0; y < y0 + 7; ++y)
        for (int x = TEXT_X + from; x < TEXT_X + to; ++x) out.push_back(f.at(x, y));
    return out;
}
int lit(const std::vector<uint32_t>& pixels) {
    int n = 0;
    for (uint32_t p : pixels) n += p != 0;
    return n;
}

}  // namespace

TEST(InfoviewJackBinary, TheMidiPageListsThePeersChanges) {
    // The page's tab: the fifth of the strip at the window's top, its pixels 132..151.
    const std::string midi_tab = std::to_string(TEXT_X - 1 + 140) + " 719";
    // The peer sends controller 21 (named by the configuration) = 127 and 22 = 5 in turn.
    const GuiRun busy = gui_run("infoviewbusy", {"21", "127", "22", "5"}, midi_tab);
    const GuiRun quiet = gui_run("infoviewquiet", {}, midi_tab);
    ASSERT_EQ(busy.code, 0) << busy.log;
    ASSERT_EQ(quiet.code, 0) << quiet.log;
    ASSERT_EQ(busy.last.width, 1920);
    ASSERT_EQ(quiet.last.width, 1920);
    for (const GuiRun* r : {&busy, &quiet})
        EXPECT_TRUE(midi_opened(r->log, "input", "infoview")) << r->log;

    // With the device open and nothing received the page is empty (not "NO MIDI PRESENT").
    for (int i = 0; i < LINES; ++i) EXPECT_EQ(lit(band(quiet.last, i, 0, TEXT_W)), 0) << "line " << i;

    // Every line holds a change: a value and a name, and the two controllers alternate.
    for (int i = 0; i < LINES; ++i) {
        EXPECT_GT(lit(band(busy.last, i, 0, VALUE_END)), 0) << "line " << i << " has a value";
        EXPECT_GT(lit(band(busy.last, i, NAME_X, TEXT_W)), 0) << "line " << i << " has a name";
        EXPECT_EQ(lit(band(busy.last, i, VALUE_END, NAME_X)), 0) << "line " << i << ": the columns stay apart";
    }
    for (int i = 0; i + 2 < LINES; ++i) {
        EXPECT_EQ(band(busy.last, i, 0, TEXT_W), band(busy.last, i + 2, 0, TEXT_W)) << "lines " << i << ", " << i + 2;
        EXPECT_NE(band(busy.last, i, 0, VALUE_END), band(busy.last, i + 1, 0, VALUE_END)) << "values " << i;
        EXPECT_NE(band(busy.last, i, NAME_X, TEXT_W), band(busy.last, i + 1, NAME_X, TEXT_W)) << "names " << i;
    }
}
