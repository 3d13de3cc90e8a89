// The real program over JACK with a launch pad: a peer of ours is both the pad's input and
// output. Its press of the top-left pad on page 0 puts the list's source state into the lower
// slot, so the frames differ from a run without the press, and the peer receives the start-up
// lights and the pressed pad's light, and at shutdown every light switched off. With JACK's own
// MIDI monitor as the pad's output, page switches and a press light the pad as they happen.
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

// With `repeats` the peer sends its messages in turn, each in that many sending cycles.
Peer start_peer(const std::string& name, const std::vector<std::string>& sends, int repeats = 0) {
    Peer peer;
    peer.received = fs::temp_directory_path() / (name + ".rx");
    fs::remove(peer.received);
    std::vector<std::string> args = {JACK_PEER_PATH, name, std::to_string(BinaryRun{}.limit.count()),
                                     peer.received.string()};
    if (repeats > 0) args.insert(args.begin() + 1, {"-t", std::to_string(repeats)});
    args.insert(args.end(), sends.begin(), sends.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&peer.pid, JACK_PEER_PATH, nullptr, nullptr, argv.data(), environ), 0);
    for (int i = 0; i < 200 && !fs::exists(peer.received); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(fs::exists(peer.received));
    return peer;
}

void stop_peer(Peer& peer) {
    if (peer.pid <= 0) return;
    kill(peer.pid, SIGTERM);
    int status = 0;
    waitpid(peer.pid, &status, 0);
}

// JACK's MIDI monitor as a client `name` with the input port "input", its lines in a file:
// "   TIME: b0 6c 0f control change ...".
struct Monitor {
    pid_t pid = -1;
    fs::path printed, errors;
};

bool port_listed(const std::string& port) {
    FILE* list = popen("jack_lsp 2>/dev/null", "r");
    if (!list) return false;
    bool found = false;
    for (char line[256]; std::fgets(line, sizeof line, list);) found |= std::string(line) == port + "\n";
    pclose(list);
    return found;
}

Monitor start_monitor(const std::string& name) {
    Monitor m;
    m.printed = fs::temp_directory_path() / (name + ".txt");
    m.errors = fs::temp_directory_path() / (name + ".err");
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, m.printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, m.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = {"jack_midi_dump", "-a", name};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawnp(&m.pid, "jack_midi_dump", &files, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&files);
    bool up = false;
    for (int i = 0; i < 200 && m.pid > 0 && !(up = port_listed(name + ":input")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(up) << "the monitor's port is not listed";
    return m;
}

// Stops the monitor (it prints what it holds first) and gives its messages as "b0 6c 0f".
std::vector<std::string> stop_monitor(Monitor& m) {
    if (m.pid > 0) {
        kill(m.pid, SIGTERM);
        int status = 0;
        waitpid(m.pid, &status, 0);
    }
    std::vector<std::string> out;
    std::istringstream in(read_file_bytes(m.printed));
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(": ");
        if (at != std::string::npos && line.size() >= at + 10) out.push_back(line.substr(at + 2, 8));
    }
    fs::remove(m.printed);
    fs::remove(m.errors);
    return out;
}

// The lights of a page as the program sends them on a switch: the eight top buttons (the
// page's lit), the eight side buttons (selector 0 lit), then the pads, row by row, the first
// `filled` of row 0 in `filled_colour`.
std::vector<std::string> page_lights(int page, int top, int side, int filled, int filled_colour) {
    std::vector<std::string> out;
    char line[16];
    for (int k = 0; k < 8; ++k)
        out.push_back(
            (std::snprintf(line, sizeof line, "b0 %02x %02x", 104 + k, k == page ? top : 0x0c), line));
    for (int r = 0; r < 8; ++r)
        out.push_back(
            (std::snprintf(line, sizeof line, "90 %02x %02x", r * 16 + 8, r == 0 ? side : 0x0c), line));
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            out.push_back((std::snprintf(line, sizeof line, "90 %02x %02x", r * 16 + c,
                                         r == 0 && c < filled ? filled_colour : 0x0c),
                           line));
    return out;
}

// `frame_count` frames (40 by default) with the peer as launch pad, its lights going to `out` (the
// peer itself when empty); the last frame's bytes and the log.
std::string last_frame(const std::string& tag, const std::string& device, std::string& log,
                       const std::string& out = "", int frame_count = 40) {
    const fs::path base = fs::temp_directory_path() / (tag + std::to_string(getpid()));
    const fs::path sink = base / "sink", lock = base / "lock";
    fs::create_directories(sink);
    fs::create_directories(lock);
    const std::string errors = (base / "stderr.txt").string();
    const int code = run_velmora_binary(
        {.env = {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=" + std::to_string(frame_count), "VELMORA_STEP_MS=40",
                 "VELMORA_MIDI=jack", "VELMORA_SINK=" + sink.string(),
                 "VELMORA_SINK_EVERY=" + std::to_string(frame_count - 1), "XDG_RUNTIME_DIR=" + lock.string(),
                 "VELMORA_INI_LINES=interactive;midi_launch_device=" + device +
                     ";midi_launch_device_out=" + (out.empty() ? device : out)},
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
        for (int c = 0; c <= 8; ++c)
            out.push_back((std::snprintf(line, sizeof line, "90 %02x 00", r * 16 + c), line));
    for (int k = 0; k < 8; ++k)
        out.push_back((std::snprintf(line, sizeof line, "b0 %02x 00", 104 + k), line));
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
    // The peer writes what it holds when it stops.
    stop_peer(peer);
    EXPECT_NE(log.find("> midi < launch pad init"), std::string::npos) << log;
    EXPECT_NE(log.find("launch pad source noise"), std::string::npos) << log;
    const std::vector<std::string> lights = lines_of(read_file_bytes(peer.received));
    const auto has = [&](const std::string& m) {
        return std::find(lights.begin(), lights.end(), m) != lights.end();
    };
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
        << "the last messages are not the switch-off (row 7's last pad is 90 77 00, the last top button b0 "
           "6f 00)";
    EXPECT_NE(std::find(lights.begin(), lights.end(), "90 77 00"), lights.end());
    EXPECT_EQ(lights.back(), "b0 6f 00");
}

TEST(LaunchpadJackBinary, PageSwitchesAndAPressLightThePadInTheirOrder) {
    const std::string id = std::to_string(getpid());
    const std::string pressing = "velmoraturns" + id, monitor_name = "velmoramonitor" + id;
    Monitor monitor = start_monitor(monitor_name);
    // Page 4's switch, page 0's, then the top-left pad, round after round, each in two sending
    // cycles of its own, so that the lights of one come before the next. The run lasts several
    // rounds.
    constexpr int FRAMES = 250;
    Peer peer = start_peer(pressing, {"108", "127", "104", "127", "n0", "127"}, 2);
    std::string log;
    const std::string pressed = last_frame("padturns", pressing, log, monitor_name, FRAMES);
    stop_peer(peer);
    const std::vector<std::string> lights = stop_monitor(monitor);
    fs::remove(peer.received);
    EXPECT_TRUE(midi_opened(log, "output", monitor_name + ":input")) << log;
    EXPECT_NE(log.find("launch pad source noise"), std::string::npos) << log;

    // Page 4 shows the list's three records, page 0 its four sources (the top-left one selected
    // once pressed); the press turns the pad selected. The monitor drops what passes its buffer
    // in one cycle (the start-up's lights), so the pages are looked for after them, each after
    // the one before.
    const std::vector<std::string> page4 = page_lights(4, 0x0f, 0x1f, 3, 0x1d);
    std::vector<std::string> page0 = page_lights(0, 0x1f, 0x0f, 4, 0x0d), page0_pressed = page0;
    page0_pressed[16] = "90 00 0f";
    const auto four = std::search(lights.begin(), lights.end(), page4.begin(), page4.end());
    ASSERT_NE(four, lights.end()) << "no switch to page 4 (b0 6c 0f, records 90 00 1d..90 02 1d)";
    auto zero = std::search(four + 80, lights.end(), page0.begin(), page0.end());
    zero = std::min(zero, std::search(four + 80, lights.end(), page0_pressed.begin(), page0_pressed.end()));
    ASSERT_NE(zero, lights.end()) << "no switch back to page 0 after page 4";
    // Until the press only page 0's lights again (its switch comes twice); the press relights
    // the pad idle, when it was the selected one, and then selected.
    auto it = zero + 80;
    if (std::distance(it, lights.end()) >= 80 && (std::equal(page0.begin(), page0.end(), it) ||
                                                  std::equal(page0_pressed.begin(), page0_pressed.end(), it)))
        it += 80;
    if (it != lights.end() && *it == "90 00 0d") ++it;
    ASSERT_NE(it, lights.end()) << "nothing after the switch back";
    EXPECT_EQ(*it, "90 00 0f") << "the press's light does not follow the switch";
    EXPECT_EQ(lights.back(), "b0 6f 00") << "the switch-off ends the run";

    // The same length of run without messages keeps the slot's picture.
    const std::string quiet = "velmoraturnsquiet" + id;
    Peer still_peer = start_peer(quiet, {});
    std::string quiet_log;
    const std::string still = last_frame("padturnsquiet", quiet, quiet_log, "", FRAMES);
    stop_peer(still_peer);
    fs::remove(still_peer.received);
    EXPECT_EQ(quiet_log.find("launch pad source"), std::string::npos);
    ASSERT_FALSE(pressed.empty());
    ASSERT_EQ(pressed.size(), still.size());
    EXPECT_NE(pressed, still) << "the pad's source state changed nothing";
}

// Pad messages that come together, in one JACK cycle, all reach the pad in their order: a
// chord launches each of its pads, a press with its release launches, and a burst beyond the
// pad's queue of 32 keeps the first and logs what it dropped. Page 0's row 0 holds the list's
// sources noise, picplasma, picwave and genetron; pad 5 is empty.
TEST(LaunchpadJackBinary, MessagesOfOneCycleAllReachThePad) {
    struct Case {
        const char* what;
        std::vector<std::string> sends;  // one sending cycle's, repeated through the run
        std::vector<std::string> logged;
    };
    std::vector<std::string> burst;
    for (int i = 0; i < 64; ++i) burst.insert(burst.end(), {"n5", "127"});
    const Case cases[] = {
        {"two pads pressed together", {"n0", "127", "n1", "127"},
         {"launch pad source noise", "launch pad source picplasma"}},
        {"a press and its release", {"n2", "127", "n2", "0"}, {"launch pad source picwave"}},
        {"64 presses at once", burst, {"> midi < launch pad queue full (32 waiting): "}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "velmorachord" + std::to_string(n++) + "x" + std::to_string(getpid());
        Peer peer = start_peer(name, c.sends);
        std::string log;
        last_frame("padchord", name, log);
        stop_peer(peer);
        fs::remove(peer.received);
        EXPECT_TRUE(midi_opened(log, "input", name)) << log;
        for (const std::string& line : c.logged) EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
}
