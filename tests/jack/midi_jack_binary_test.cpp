// The real program over JACK (the CTest fixture's dummy-driver server): a peer of ours sends
// controller 21 = 127 to the device the configuration names, the mapper records the change
// as a "midi" line and moves the first fader, so the frames differ from a run without it; a
// snapshot button's press and release take one snapshot.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/binary_run.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;
const std::string run_folder = velmora_run_folder();

// Starts the JACK test peer with `args` (its program first) and waits until it has written
// `received`, which it does once its ports are up; -1 when it did not start or never wrote it.
pid_t start_peer(std::vector<std::string> args, const fs::path& received) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t peer = -1;
    if (posix_spawn(&peer, JACK_PEER_PATH, nullptr, nullptr, argv.data(), environ) != 0) return -1;
    for (int i = 0; i < 200 && !fs::exists(received); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (fs::exists(received)) return peer;
    kill(peer, SIGTERM);
    waitpid(peer, nullptr, 0);
    return -1;
}

// One headless run of 40 frames, the last frame kept; returns its bytes.
std::string last_frame(const std::string& tag, const std::string& device, const std::string& record,
                       std::string& log) {
    const fs::path base = fs::temp_directory_path() / (tag + std::to_string(getpid()));
    const fs::path sink = base / "sink", lock = base / "lock";
    fs::create_directories(sink);
    fs::create_directories(lock);
    const std::string errors = (base / "stderr.txt").string();
    const int code = run_velmora_binary({.env =
        {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=40", "VELMORA_STEP_MS=40", "VELMORA_MIDI=jack",
         "VELMORA_SINK=" + sink.string(), "VELMORA_SINK_EVERY=39", "XDG_RUNTIME_DIR=" + lock.string(),
         "VELMORA_INI_LINES=interactive;midi_control_device=" + device +
             ";midi_mixer_xfade=21;record=" + record},
        .errors = errors});
    EXPECT_EQ(code, 0);
    log = read_file_bytes(errors);
    std::vector<fs::path> frames;
    for (const auto& e : fs::directory_iterator(sink)) frames.push_back(e.path());
    std::sort(frames.begin(), frames.end());
    const std::string bytes = frames.empty() ? std::string() : read_file_bytes(frames.back());
    fs::remove_all(base);
    return bytes;
}

TEST(MidiJackBinary, APeersControllerMovesTheFaderAndIsRecorded) {
    const std::string peer_name = "velmorapeer" + std::to_string(getpid());
    const fs::path received = fs::temp_directory_path() / (peer_name + ".rx");
    fs::remove(received);
    const pid_t peer = start_peer(
        {JACK_PEER_PATH, peer_name, std::to_string(BinaryRun{}.limit.count()), received.string(), "21", "127"},
        received);
    ASSERT_GT(peer, 0);

    const std::string record = peer_name + ".rec";
    std::string log;
    const std::string moved = last_frame("jackrun", peer_name, record, log);
    kill(peer, SIGTERM);
    int status = 0;
    waitpid(peer, &status, 0);
    EXPECT_TRUE(midi_opened(log, "input", peer_name)) << log;
    const fs::path saved = fs::path(run_folder) / "dat" / record;
    EXPECT_NE(read_file_bytes(saved).find(",midi,midi_mixer_xfade,127\r\n"), std::string::npos) << read_file_bytes(saved);
    fs::remove(saved);

    std::string quiet_log;
    const std::string still = last_frame("jackquiet", peer_name, record, quiet_log);
    EXPECT_NE(quiet_log.find("no input device holds"), std::string::npos) << quiet_log;
    EXPECT_EQ(read_file_bytes(saved).find(",midi,"), std::string::npos);
    fs::remove(saved);
    ASSERT_FALSE(moved.empty());
    ASSERT_EQ(moved.size(), still.size());
    EXPECT_NE(moved, still) << "the fader moved nothing";
    fs::remove(received);
}

// A button bound to "midi_snap_screen" sends 127 when pressed and 0 when let go, the peer
// pacing them by the run's frames (one every third frame, in turn): each press takes one
// screen snapshot, its release none.
TEST(MidiJackBinary, ASnapshotButtonTakesOneSnapshotAPress) {
    const std::string peer_name = "velmorasnap" + std::to_string(getpid());
    char pattern[] = "/tmp/velmora-midisnap-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path base = pattern, sink = base / "sink", stand = base / "run";
    fs::create_directories(sink);
    // The snapshots land in the stand-in's own folder, not in the build's run folder.
    make_run_stand_in(stand, {"snap"});
    const fs::path received = base / "received";
    const BinaryRun run{.env = {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=45", "VELMORA_STEP_MS=40", "VELMORA_MIDI=jack",
                                "VELMORA_SINK=" + sink.string(), "XDG_RUNTIME_DIR=" + base.string(),
                                "VELMORA_INI_LINES=interactive;nosound;midi_control_device=" + peer_name +
                                    ";midi_snap_screen=30"},
                        .errors = (base / "stderr").string(),
                        .folder = stand.string()};
    const pid_t peer = start_peer({JACK_PEER_PATH, "-t", "1", "-f", sink.string(), "3", peer_name,
                                   std::to_string(run.limit.count()), received.string(), "30", "127", "30", "0"},
                                  received);
    ASSERT_GT(peer, 0);
    const int code = run_velmora_binary(run);
    kill(peer, SIGTERM);
    int status = 0;
    waitpid(peer, &status, 0);
    const std::string log = read_file_bytes(base / "stderr");
    ASSERT_EQ(code, 0) << log;
    EXPECT_TRUE(midi_opened(log, "input", peer_name)) << log;
    const auto count = [](const std::string& text, const std::string& part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    };
    const std::string sent = read_file_bytes(received.string() + ".sent");
    const int presses = count(sent, "b0 1e 7f"), releases = count(sent, "b0 1e 00");
    const int snapshots = count(log, "> SNAPSHOT < ");
    ASSERT_GE(presses, 3) << sent;
    ASSERT_GE(releases, 2) << sent;
    // A press the run ended before reading takes none; a release never takes one.
    EXPECT_LE(snapshots, presses) << sent << log;
    EXPECT_GE(snapshots, presses - 1) << sent << log;
    if (!HasFailure()) fs::remove_all(base);
}

}  // namespace
