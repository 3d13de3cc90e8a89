// The built program's setup screen with MIDI over JACK: a peer of ours sends controller
// changes; the launch screen lists the peer's port among the device choices, opens it for the
// monitor, translates the changes, completes a learn from them, and Ctrl+S, Y saves the
// learned controller.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/midi.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {
using Clock = std::chrono::steady_clock;
const std::string program = std::string(VELMORA_BINARY_DIR) + "/run/velmora";
const std::string peer_name = "velmora-setup-peer";

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Peer {
    pid_t pid = -1;
    explicit Peer(std::vector<std::string> changes, const std::string& received) {
        std::vector<std::string> args = {JACK_PEER_PATH, peer_name, "60", received};
        args.insert(args.end(), changes.begin(), changes.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, JACK_PEER_PATH, nullptr, nullptr, argv.data(), environ) != 0) pid = -1;
    }
    ~Peer() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int status;
        waitpid(pid, &status, 0);
    }
};

// True once the server lists the peer's output port.
bool peer_listed() {
    setenv("VELMORA_MIDI", "jack", 1);
    for (auto end = Clock::now() + std::chrono::seconds(10); Clock::now() < end;) {
        const bool up = midi_system_start();
        const std::vector<std::string> names = up ? midi_input_names() : std::vector<std::string>{};
        midi_system_stop();
        if (std::find(names.begin(), names.end(), peer_name + ":out") != names.end()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}
}  // namespace

// Runs the program in `folder` with `env` and no arguments until it ends; its stderr goes to
// stderr.txt there. The exit status, or -1 when it had to be killed.
int run_program(const fs::path& folder, const std::vector<std::string>& env, int seconds) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        const int fd = open((folder / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, 2) < 0) _exit(127);
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        execv(program.c_str(), argv);
        _exit(127);
    }
    if (pid <= 0) return -1;
    int status = 0;
    for (auto end = Clock::now() + std::chrono::seconds(seconds); waitpid(pid, &status, WNOHANG) == 0;) {
        if (Clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Learn on the setup page, save & run: the relaunched program reads the saved file, opens the
// device the learn heard and moves the learned fader from the peer's changes (the "record"
// line of the file writes them down), with no test lines at all.
TEST(SetupJackBinaryTest, ALearnedControllerMovesItsFaderAfterSaveAndRun) {
    const fs::path folder = fs::temp_directory_path() / ("velmora-setup-jack-run-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "dat");
    const std::string record = "setup-learn-" + std::to_string(getpid()) + ".rec";
    Peer peer({"7", "1", "7", "2", "7", "3", "7", "4", "7", "5", "7", "6", "7", "7"}, (folder / "received").string());
    ASSERT_GT(peer.pid, 0);
    ASSERT_TRUE(peer_listed());
    std::ofstream(folder / "velmora.ini", std::ios::binary) << "log\r\ninteractive\r\nrecord=" << record << "\r\n";
    std::ofstream(folder / "input.txt") << "2 down Left Alt\n2 key F3\n3 up Left Alt\n6 click 341 27\n"
                                           "400 down Left Ctrl\n400 key R\n401 up Left Ctrl\n403 key Y\n";
    const int code = run_program(folder,
                                 {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=600", "VELMORA_MIDI=jack",
                                  "VELMORA_INPUT=" + (folder / "input.txt").string(), "XDG_RUNTIME_DIR=" + folder.string()},
                                 150);
    const std::string log = read_file(folder / "stderr.txt");
    ASSERT_EQ(code, 0) << log;
    const std::string saved = read_file(folder / "velmora.ini");
    EXPECT_NE(saved.find("\r\nmidi_mixer_xfade=7\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\nmidi_control_device=" + peer_name + ":out\r\n"), std::string::npos) << saved;
    const size_t engine = log.find("> engine < init");
    ASSERT_NE(engine, std::string::npos) << log;
    EXPECT_NE(log.find("> midi < input", engine), std::string::npos) << log;
    // The records land in the data folder of the working folder.
    const std::string lines = read_file(folder / "dat" / record);
    EXPECT_NE(lines.find(",midi,midi_mixer_xfade,"), std::string::npos) << lines << log;
    if (!HasFailure()) fs::remove_all(folder);
}

TEST(SetupJackBinaryTest, TheMonitorTranslatesALearnCompletesAndTheSaveKeepsIt) {
    const fs::path folder = fs::temp_directory_path() / ("velmora-setup-jack-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "sink");
    // Each sending cycle: controller 21 (assigned to "midi_mixer_blur"), then seven of 7.
    Peer peer({"21", "9", "7", "1", "7", "2", "7", "3", "7", "4", "7", "5", "7", "6", "7", "7"},
              (folder / "received").string());
    ASSERT_GT(peer.pid, 0);
    ASSERT_TRUE(peer_listed());

    // Alt+F3 shows page 2; a click on the learn button of "midi_mixer_xfade" (row 3, its
    // glyphs from cell 40); after a few seconds Ctrl+S and Y save.
    std::ofstream(folder / "input.txt") << "2 down Left Alt\n2 key F3\n3 up Left Alt\n6 click 341 27\n"
                                           "500 down Left Ctrl\n500 key S\n501 up Left Ctrl\n503 key Y\n";
    const std::vector<std::string> env = {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=1500", "VELMORA_MIDI=jack",
                                          "VELMORA_INPUT=" + (folder / "input.txt").string(),
                                          "VELMORA_INI_LINES=midi_mixer_blur=21",
                                          "VELMORA_SINK=" + (folder / "sink").string(), "VELMORA_SINK_EVERY=50",
                                          "XDG_RUNTIME_DIR=" + folder.string()};
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        const int fd = open((folder / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, 2) < 0) _exit(127);
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        execv(program.c_str(), argv);
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    for (auto end = Clock::now() + std::chrono::seconds(120); waitpid(pid, &status, WNOHANG) == 0;) {
        if (Clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "the program did not end";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string log = read_file(folder / "stderr.txt");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;

    // Every input opened, the peer's among them; the device choices name device 0 as listed.
    const std::string open_line = "> gui setup < midi input ";
    const size_t peer_line = log.find("open: " + peer_name + ":out");
    ASSERT_NE(peer_line, std::string::npos) << log;
    const size_t first = log.find(open_line + "0 open: ");
    ASSERT_NE(first, std::string::npos) << log;
    const size_t name_at = first + open_line.size() + 8;
    const std::string device0 = log.substr(name_at, log.find('\n', name_at) - name_at);

    const std::string saved = read_file(folder / "velmora.ini");
    // The learned row is written active, with the device that sent it; the assigned one kept.
    EXPECT_NE(saved.find("\r\nmidi_control_device=" + peer_name + ":out\r\n"), std::string::npos)
        << device0 << "\n" << saved;
    EXPECT_NE(saved.find("\r\nmidi_mixer_xfade=7\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\nmidi_mixer_blur=21\r\n"), std::string::npos);
    // The monitor's translation column shows names (grey text), not only its empty black
    // boxes, before the save.
    const std::string frame = read_file(folder / "sink" / "frame000009.tga");
    ASSERT_GT(frame.size(), 18u);
    const auto b = [&](size_t i) { return static_cast<uint8_t>(frame[i]); };
    const int w = b(12) | b(13) << 8, h = b(14) | b(15) << 8, depth = b(16) / 8;
    const bool top_down = (b(17) & 0x20) != 0;
    int lit = 0;
    for (int y = 93; y < 93 + 7 * 20; ++y)
        for (int x = 808; x < 948; ++x) {
            const int sy = top_down ? y : h - 1 - y;
            const size_t at = 18 + b(0) + (size_t(sy) * size_t(w) + size_t(x)) * size_t(depth);
            lit += (b(at) | b(at + 1) | b(at + 2)) != 0;
        }
    EXPECT_GT(lit, 20);
    fs::remove_all(folder);
}
