// The real program over JACK with a launch pad: a peer of ours is both the pad's input and
// output. Its press of the top-left pad on page 0 puts the list's source state into the lower
// slot, so the frames differ from a run without the press, and the peer receives the start-up
// lights and the pressed pad's light, and at shutdown every light switched off.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/binary_run.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;
const std::string run_folder = velmora_run_folder();

struct Peer {
    pid_t pid = -1;
    fs::path received;
};

Peer start_peer(const std::string& name, const std::vector<std::string>& sends) {
    Peer peer;
    peer.received = fs::temp_directory_path() / (name + ".rx");
    fs::remove(peer.received);
    std::vector<std::string> args = {JACK_PEER_PATH, name, "60", peer.received.string()};
    args.insert(args.end(), sends.begin(), sends.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&peer.pid, JACK_PEER_PATH, nullptr, nullptr, argv.data(), environ), 0);
    for (int i = 0; i < 200 && !fs::exists(peer.received); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(fs::exists(peer.received));
    return peer;
}

void stop_peer(Peer& peer) {
    if (peer.pid <= 0) return;
    kill(peer.pid, SIGTERM);
    int status = 0;
    waitpid(peer.pid, &status, 0);
}

// 40 frames with the peer as launch pad; the last frame's bytes and the log.
std::string last_frame(const std::string& tag, const std::string& device, std::string& log) {
    const fs::path base = fs::temp_directory_path() / (tag + std::to_string(getpid()));
    const fs::path sink = base / "sink", lock = base / "lock";
    fs::create_directories(sink);
    fs::create_directories(lock);
    const std::string errors = (base / "stderr.txt").string();
    const int code = run_velmora_binary({.env = {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=40", "VELMORA_STEP_MS=40",
                                  "VELMORA_MIDI=jack", "VELMORA_SINK=" + sink.string(), "VELMORA_SINK_EVERY=39",
                                  "XDG_RUNTIME_DIR=" + lock.string(),
                                  "VELMORA_INI_LINES=interactive;midi_launch_device=" + device +
                                      ";midi_launch_device_out=" + device},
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

// What the pad receives last when the program ends: every pad and side button dark, then the
// eight top buttons.
std::vector<std::string> switch_off_lines() {
    std::vector<std::string> out;
    char line[16];
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c <= 8; ++c) out.push_back((std::snprintf(line, sizeof line, "90 %02x 00", r * 16 + c), line));
    for (int k = 0; k < 8; ++k) out.push_back((std::snprintf(line, sizeof line, "b0 %02x 00", 104 + k), line));
    return out;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}
}  // namespace

TEST(LaunchpadJackBinary, APadPressLoadsItsSourceStateAndLightsThePad) {
    const std::string pressing = "velmorapad" + std::to_string(getpid());
    Peer peer = start_peer(pressing, {"n0", "127"});  // note 0: row 0, column 0
    std::string log;
    const std::string pressed = last_frame("padrun", pressing, log);
    // Let the last messages reach the peer's file before it stops.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop_peer(peer);
    EXPECT_NE(log.find("> midi < launch pad init"), std::string::npos) << log;
    EXPECT_NE(log.find("launch pad source noise"), std::string::npos) << log;
    const std::vector<std::string> lights = lines_of(read_file_bytes(peer.received));
    const auto has = [&](const std::string& m) { return std::find(lights.begin(), lights.end(), m) != lights.end(); };
    EXPECT_TRUE(has("b0 68 1f")) << "page 0's top button";
    EXPECT_TRUE(has("90 08 0f")) << "selector 0's button";
    EXPECT_TRUE(has("90 00 0d")) << "the filled pad, idle";
    EXPECT_TRUE(has("90 00 0f")) << "the pressed pad, selected";
    fs::remove(peer.received);

    // The same peer without a press: the slot keeps its picture.
    const std::string quiet = "velmoraquiet" + std::to_string(getpid());
    Peer still_peer = start_peer(quiet, {});
    std::string quiet_log;
    const std::string still = last_frame("padquiet", quiet, quiet_log);
    stop_peer(still_peer);
    EXPECT_EQ(quiet_log.find("launch pad source"), std::string::npos);
    fs::remove(still_peer.received);
    ASSERT_FALSE(pressed.empty());
    ASSERT_EQ(pressed.size(), still.size());
    EXPECT_NE(pressed, still) << "the pad's source state changed nothing";
}

TEST(LaunchpadJackBinary, ShutdownSwitchesEveryLightOff) {
    const std::string name = "velmoradark" + std::to_string(getpid());
    Peer peer = start_peer(name, {});
    std::string log;
    last_frame("padoff", name, log);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop_peer(peer);
    EXPECT_NE(log.find("> midi < launch pad init"), std::string::npos) << log;
    const std::vector<std::string> lights = lines_of(read_file_bytes(peer.received));
    fs::remove(peer.received);
    // The peer keeps at most 1024 messages: below that, its file's end is the run's end.
    ASSERT_LT(lights.size(), 1024u);
    const std::vector<std::string> dark = switch_off_lines();
    ASSERT_EQ(dark.size(), 80u);
    ASSERT_GE(lights.size(), dark.size());
    EXPECT_EQ(std::vector<std::string>(lights.end() - 80, lights.end()), dark)
        << "the last messages are not the switch-off (row 7's last pad is 90 77 00, the last top button b0 6f 00)";
    EXPECT_NE(std::find(lights.begin(), lights.end(), "90 77 00"), lights.end());
    EXPECT_EQ(lights.back(), "b0 6f 00");
}
