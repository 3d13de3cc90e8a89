// The real program over JACK with the solid colour source in the lower slot: a peer of ours
// sends a controller change and a note to the control device; against a run whose peer sends
// nothing, the output shows the controller's bar (one frame each time it arrives) and the note's
// square over the colour, and nothing else differs.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/binary_run.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

constexpr int32_t FRAMES = 60;
// How long a run may take; its peer lives as long, so that a slow run keeps its controller.
constexpr std::chrono::seconds RUN_LIMIT{180};

// Sum of red, green and blue.
int32_t brightness(uint32_t p) { return int32_t(p >> 16 & 255) + int32_t(p >> 8 & 255) + int32_t(p & 255); }

// The runs' frames go to sink/ in a fresh folder of their own.
fs::path fresh_folder(const std::string& tag) {
    const fs::path base = fs::temp_directory_path() / (tag + std::to_string(getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "sink");
    fs::create_directories(base / "lock");
    return base;
}

struct Peer {
    pid_t pid = -1;
    fs::path received;
    // A peer sending `messages` (controller, value pairs; "nN" for a note) in turn, the next each
    // time the run has shown two more frames (its sink's frames 0, 2, 4 ...): a controller change
    // comes every fourth frame however slow or fast the frames, and still several times while
    // the solid colour plays.
    Peer(const std::string& name, const fs::path& sink, const std::vector<std::string>& messages) {
        received = fs::temp_directory_path() / (name + ".rx");
        fs::remove(received);
        fs::remove(sent_file());
        std::vector<std::string> args = {JACK_PEER_PATH, "-t", "1", "-f", sink.string(), "2", name,
                                         std::to_string(RUN_LIMIT.count()), received.string()};
        args.insert(args.end(), messages.begin(), messages.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, JACK_PEER_PATH, nullptr, nullptr, argv.data(), environ) != 0) pid = -1;
        // The peer writes its file once its ports are up.
        for (int i = 0; i < 200 && pid > 0 && !fs::exists(received); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~Peer() {
        stop();
        fs::remove(received);
        fs::remove(sent_file());
    }
    fs::path sent_file() const { return received.string() + ".sent"; }
    // Ends the peer; the messages it sent, one "b0 0a 64" line each.
    std::string stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
            pid = -1;
        }
        return read_file_bytes(sent_file());
    }
};

struct BlackRun {
    fs::path base;
    int code = -1;
    std::string log;
    BlackRun(const fs::path& folder, const std::string& device) : base(folder) {
        code = run_velmora_binary(
            {.args = {"1"},
             .env = {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=" + std::to_string(FRAMES), "VELMORA_STEP_MS=40",
                     "VELMORA_MIDI=jack", "VELMORA_SINK=" + (base / "sink").string(),
                     "XDG_RUNTIME_DIR=" + (base / "lock").string(),
                     "VELMORA_INI_LINES=interactive;nosound;midi_control_device=" + device +
                         ";source_black;replay=records\\black_midi.rec"},
             .errors = (base / "stderr").string(), .limit = RUN_LIMIT});
        log = read_file_bytes(base / "stderr");
    }
    ~BlackRun() { fs::remove_all(base); }
    SinkFrame frame(int n) const { return read_sink_frame(sink_frame_path(base / "sink", n)); }
};

// How many of the text's lines are `line`.
int32_t count_lines(const std::string& text, const std::string& line) {
    int32_t n = 0;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) n += l == line;
    return n;
}

// The show fades the lower slot in over the first seconds, so the colour and what is drawn
// over it show against a run whose peer sends nothing: the runs are the same frame for frame
// but for the controller's bar and the note's square.
TEST(BlackMidiJackBinary, APeersControllerAndNoteDrawOverTheSolidColour) {
    const std::string name = "velmorablack" + std::to_string(getpid());
    std::vector<SinkFrame> quiet, loud;
    std::string loud_log, sent;
    {
        const fs::path folder = fresh_folder("blackmidiquiet");
        Peer peer(name, folder / "sink", {});
        ASSERT_GT(peer.pid, 0);
        ASSERT_TRUE(fs::exists(peer.received));
        const BlackRun run(folder, name);
        ASSERT_EQ(run.code, 0) << run.log;
        EXPECT_EQ(peer.stop(), "");
        for (int32_t n = 0; n < FRAMES; ++n) quiet.push_back(run.frame(n));
    }
    {
        // Controller 10 at 100: a bar at x 320, 300 rows high, centred. Note 20 at 50: the
        // square from (160, 200) to (240, 280).
        const fs::path folder = fresh_folder("blackmidiloud");
        Peer peer(name, folder / "sink", {"10", "100", "n20", "50"});
        ASSERT_GT(peer.pid, 0);
        ASSERT_TRUE(fs::exists(peer.received));
        const BlackRun run(folder, name);
        ASSERT_EQ(run.code, 0) << run.log;
        sent = peer.stop();
        loud_log = run.log;
        for (int32_t n = 0; n < FRAMES; ++n) loud.push_back(run.frame(n));
    }
    EXPECT_TRUE(midi_opened(loud_log, "input", name)) << loud_log;
    EXPECT_NE(loud_log.find("cue plain_black"), std::string::npos) << loud_log;

    int32_t first_square = -1, bar_frames = 0;
    for (int32_t n = 0; n < FRAMES; ++n) {
        SCOPED_TRACE("frame " + std::to_string(n));
        const SinkFrame &q = quiet[size_t(n)], &l = loud[size_t(n)];
        ASSERT_EQ(q.width, 1280);
        ASSERT_EQ(l.width, 1280);
        auto brighter = [&](int32_t x, int32_t y) { return brightness(l.at(x, y)) > brightness(q.at(x, y)); };
        // Beside the bar and the square nothing differs.
        for (const auto& [x, y] : {std::pair{330, 360}, {250, 240}, {150, 240}, {900, 600}, {320, 180}})
            EXPECT_EQ(l.at(x, y), q.at(x, y)) << x << ", " << y;
        const bool square = brighter(200, 240) && brighter(165, 205) && brighter(235, 275);
        if (square && first_square < 0) first_square = n;
        // The note stays on once it came (the peer never sends its note off).
        if (first_square >= 0) { EXPECT_TRUE(square); }
        bar_frames += brighter(320, 220) && brighter(320, 360) && brighter(320, 500);
    }
    ASSERT_GE(first_square, 0) << "no note square";
    EXPECT_LT(first_square, FRAMES - 20);
    EXPECT_GT(bar_frames, 0) << "no controller bar";
    // A bar lasts the frame after its change, and the peer's changes come four frames apart: a
    // bar that stayed would fill every frame, a change drawn more than once would outnumber them.
    const int32_t changes = count_lines(sent, "b0 0a 64");
    EXPECT_LE(bar_frames, changes) << sent;
    EXPECT_LT(bar_frames, (FRAMES - first_square) * 3 / 4) << sent;
}

}  // namespace
