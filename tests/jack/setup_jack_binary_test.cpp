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
#include <memory>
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
// How long a run may take; its peer lives as long.
constexpr int RUN_LIMIT_S = 150;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Peer {
    pid_t pid = -1;
    explicit Peer(std::vector<std::string> changes, const std::string& received, const std::string& name = peer_name) {
        std::vector<std::string> args = {JACK_PEER_PATH, name, std::to_string(RUN_LIMIT_S), received};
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
bool peer_listed(const std::string& name = peer_name) {
    setenv("VELMORA_MIDI", "jack", 1);
    for (auto end = Clock::now() + std::chrono::seconds(10); Clock::now() < end;) {
        const bool up = midi_system_start();
        const std::vector<std::string> names = up ? midi_input_names() : std::vector<std::string>{};
        midi_system_stop();
        if (std::find(names.begin(), names.end(), name + ":out") != names.end()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}
}  // namespace

// Starts the program in `folder` with `env` and no arguments; its stderr goes to stderr.txt
// there. Its process id, or -1.
pid_t start_program(const fs::path& folder, const std::vector<std::string>& env) {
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
    return pid > 0 ? pid : -1;
}

// Waits for the program started by start_program; the exit status, or -1 when it had to be
// killed after `seconds`.
int wait_program(pid_t pid, int seconds) {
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

// Runs the program in `folder` with `env` and no arguments until it ends; its stderr goes to
// stderr.txt there. The exit status, or -1 when it had to be killed.
int run_program(const fs::path& folder, const std::vector<std::string>& env, int seconds) {
    return wait_program(start_program(folder, env), seconds);
}

// Waits until `text` shows in the file `path` after position `from`; its position, or npos.
size_t wait_for_text(const fs::path& path, const std::string& text, size_t from, int seconds) {
    for (auto end = Clock::now() + std::chrono::seconds(seconds); Clock::now() < end;) {
        const size_t at = read_file(path).find(text, from);
        if (at != std::string::npos) return at;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::string::npos;
}

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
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
                                 RUN_LIMIT_S);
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
    for (auto end = Clock::now() + std::chrono::seconds(RUN_LIMIT_S); waitpid(pid, &status, WNOHANG) == 0;) {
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

// The launch screen's M lists the devices again. A controller that goes away gets one line,
// and M opens it again once it is back; a client started after the program (the configured
// control device) is opened by M too. The peers come and go while the screen runs: its
// passes take at least 5 ms each, so the M of pass 1500 comes seconds after they are back.
TEST(SetupJackBinaryTest, MOpensDevicesThatCameLateOrCameBack) {
    const fs::path folder = fs::temp_directory_path() / ("velmora-setup-jack-m-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "sink");
    const std::string id = std::to_string(getpid());
    const std::string going = "velmoraGoing" + id, late = "velmoraLateKnob" + id;
    auto going_peer = std::make_unique<Peer>(std::vector<std::string>{}, (folder / "going.rx").string(), going);
    ASSERT_GT(going_peer->pid, 0);
    ASSERT_TRUE(peer_listed(going));
    constexpr int M_PASS = 1500, SINK_EVERY = 10;
    std::ofstream(folder / "input.txt") << "2 down Left Alt\n2 key F3\n3 up Left Alt\n" << M_PASS << " key M\n";
    const fs::path log_path = folder / "stderr.txt";
    const pid_t pid = start_program(
        folder, {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=2100", "VELMORA_MIDI=jack",
                 "VELMORA_INPUT=" + (folder / "input.txt").string(), "VELMORA_INI_LINES=midi_control_device=" + late,
                 "VELMORA_SINK=" + (folder / "sink").string(), "VELMORA_SINK_EVERY=" + std::to_string(SINK_EVERY),
                 "XDG_RUNTIME_DIR=" + folder.string()});
    ASSERT_GT(pid, 0);
    const std::string open_going = "open: " + going + ":out", gone_going = " gone: " + going + ":out";
    const size_t opened = wait_for_text(log_path, open_going, 0, 60);
    std::unique_ptr<Peer> late_peer;
    if (opened != std::string::npos) {
        going_peer.reset();  // the controller goes away
        const size_t gone = wait_for_text(log_path, gone_going, opened, 10);
        EXPECT_NE(gone, std::string::npos) << "no line for the device that went away";
        going_peer = std::make_unique<Peer>(std::vector<std::string>{}, (folder / "going.rx").string(), going);
        late_peer = std::make_unique<Peer>(std::vector<std::string>{}, (folder / "late.rx").string(), late);
        EXPECT_TRUE(peer_listed(going));
        EXPECT_TRUE(peer_listed(late));
        int frames = 0;
        for (const auto& e : fs::directory_iterator(folder / "sink")) frames += e.is_regular_file();
        EXPECT_LT(frames * SINK_EVERY, M_PASS) << "the peers were back only after the M";
    }
    const int code = wait_program(pid, RUN_LIMIT_S);
    const std::string log = read_file(log_path);
    ASSERT_NE(opened, std::string::npos) << log;
    ASSERT_EQ(code, 0) << log;
    EXPECT_EQ(count_of(log, gone_going), 1) << log;
    const size_t gone = log.find(gone_going);
    ASSERT_NE(gone, std::string::npos) << log;
    EXPECT_NE(log.find(open_going, gone), std::string::npos) << "M did not open it again\n" << log;
    EXPECT_NE(log.find("open: " + late + ":out", gone), std::string::npos) << "M did not open the late one\n" << log;
    if (!HasFailure()) fs::remove_all(folder);
}
