// The real program, headless, with an OSC port: liblo's command-line senders reach it over
// UDP. A flash sent to the engine's address lights the frames after its arrival, a bundle's
// lines arrive in order, another address changes no frame, and the show without the key opens
// no socket.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/free_port.h"

namespace {
namespace fs = std::filesystem;
const std::string run_folder = std::string(VELMORA_BINARY_DIR) + "/run";
constexpr int STEP_MS = 40;
constexpr int FRAMES = 200;
const std::string FLASH = "fx_overlay,500-1000-500,0-100,flash,0";

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct ProgramRun {
    std::string folder;  // lock folder, sink below it
    std::string sink;
    std::string errors;
    std::string record;  // the record file's name in "dat/"
    int code = -1;
};

// ./velmora win from the run folder with `env` added, its stderr in `errors`; the child's pid.
pid_t start_velmora(const std::string& errors, const std::vector<std::string>& env) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(run_folder.c_str()) != 0) _exit(127);
        const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = open("/dev/null", O_WRONLY);
        if (fd < 0 || dup2(fd, 2) < 0 || dup2(null, 1) < 0) _exit(127);
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        char* argv[] = {const_cast<char*>("./velmora"), const_cast<char*>("win"), nullptr};
        execv("./velmora", argv);
        _exit(127);
    }
    return pid;
}

// ./velmora with an OSC port; once it logs that it listens and frame 60 is out, `sends` run. The sends happen
// while the frames go on, so only what they cause after their arrival is compared.
ProgramRun run_with_osc(int port, const std::vector<std::string>& sends, const std::string& tag) {
    ProgramRun run;
    char pattern[] = "/tmp/velmora-osc-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return run;
    run.folder = pattern;
    run.sink = run.folder + "/sink";
    fs::create_directories(run.sink);
    run.errors = run.folder + "/stderr";
    run.record = "oscrun_" + tag + std::to_string(getpid()) + ".rec";
    const std::vector<std::string> env = {
        "VELMORA_HEADLESS=1", "VELMORA_FRAMES=" + std::to_string(FRAMES), "VELMORA_STEP_MS=" + std::to_string(STEP_MS),
        "XDG_RUNTIME_DIR=" + run.folder, "VELMORA_SINK=" + run.sink,
        "VELMORA_INI_LINES=" + (port > 0 ? "osc_port=" + std::to_string(port) + ";" : std::string()) +
            "record=" + run.record};
    const pid_t pid = start_velmora(run.errors, env);
    if (pid < 0) return run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    bool sent = sends.empty();
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return run;
        }
        // Sent once the show's opening overlay is over (frame 60 written), and it listens.
        if (!sent && fs::exists(run.sink + "/frame000060.tga") &&
            read_text(run.errors).find("> osc < listening") != std::string::npos) {
            for (const std::string& command : sends) EXPECT_EQ(std::system(command.c_str()), 0) << command;
            sent = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    EXPECT_TRUE(sent) << "the program never said it listens:\n" << read_text(run.errors);
    return run;
}

// The saved record's lines as "time command,args" with time in ms.
std::vector<std::pair<int, std::string>> record_lines(const ProgramRun& run) {
    std::vector<std::pair<int, std::string>> out;
    const std::string text = read_text(run_folder + "/dat/" + run.record);
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.size() > 13 && line[2] == ':' && line[12] == ',') {
            const int ms = std::stoi(line.substr(0, 2)) * 3600000 + std::stoi(line.substr(3, 2)) * 60000 +
                           std::stoi(line.substr(6, 2)) * 1000 + std::stoi(line.substr(9, 3));
            out.emplace_back(ms, line.substr(13));
        }
        start = end + 2;
    }
    return out;
}

std::optional<int> time_of(const std::vector<std::pair<int, std::string>>& lines, const std::string& text) {
    for (const auto& [ms, line] : lines)
        if (line == text) return ms;
    return std::nullopt;
}

std::string frame(const ProgramRun& run, int k) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame%06d.tga", k);
    return read_text(run.sink + name);
}

double mean(const std::string& tga) {
    if (tga.size() <= 18) return -1;
    double sum = 0;
    for (size_t i = 18; i < tga.size(); ++i) sum += static_cast<unsigned char>(tga[i]);
    return sum / static_cast<double>(tga.size() - 18);
}

void clean(const ProgramRun& run) {
    fs::remove(run_folder + "/dat/" + run.record);
    fs::remove_all(run.folder);
}

bool sender_present() { return std::system("command -v oscsend >/dev/null && command -v oscsendfile >/dev/null") == 0; }
}  // namespace

TEST(OscBinaryTest, DatagramsFromLibloReachTheFramesAndTheRecord) {
    ASSERT_TRUE(sender_present()) << "liblo-tools is missing: run scripts/setup.sh";
    const int port = free_udp_port();
    ASSERT_GT(port, 0) << "no free UDP port for the test (free_udp_port said why on stderr)";
    const std::string to = "127.0.0.1 " + std::to_string(port);
    // Elsewhere: the same flash to another address.
    const ProgramRun elsewhere = run_with_osc(port, {"oscsend " + to + " /elsewhere s \"" + FLASH + "\""}, "a");
    ASSERT_EQ(elsewhere.code, 0) << read_text(elsewhere.errors);
    EXPECT_FALSE(time_of(record_lines(elsewhere), FLASH));

    const std::string bundle_file = fs::path(elsewhere.folder).parent_path() / ("osc_bundle" + std::to_string(getpid()));
    std::ofstream(bundle_file) << "00000000.00000000 /velmora s \"osc_seq_start\"\n"
                                  "00000000.00000000 /Velmora s \"+1000,log,osc_mark_one\"\n"
                                  "00000000.00000000 /velmora s \"+1000,LOG,OSC_MARK_TWO\"\n"
                                  "00000000.00000000 /velmora s \"osc_seq_end\"\n";
    const ProgramRun flash = run_with_osc(port,
                                   {"oscsend " + to + " /velmora s \"" + FLASH + "\"",
                                    "oscsendfile " + to + " " + bundle_file},
                                   "b");
    fs::remove(bundle_file);
    ASSERT_EQ(flash.code, 0) << read_text(flash.errors);
    const auto lines = record_lines(flash);
    const std::optional<int> arrival = time_of(lines, FLASH);
    ASSERT_TRUE(arrival) << read_text(run_folder + "/dat/" + flash.record);
    const std::optional<int> one = time_of(lines, "log,osc_mark_one");
    const std::optional<int> two = time_of(lines, "log,osc_mark_two");
    ASSERT_TRUE(one && two);
    EXPECT_GE(*one, *arrival + 1000);
    EXPECT_EQ(*two, *one + 1000);

    const int first = *arrival / STEP_MS;
    ASSERT_LT(first + 36, FRAMES) << "the flash came too late to be seen";
    // Before anything arrived the two runs show the same frames: the other address changed nothing.
    for (int k = 0; k + 1 < first; ++k) ASSERT_EQ(frame(elsewhere, k), frame(flash, k)) << "frame " << k;
    // Faded in after 500 ms and held for 1000 ms: those frames are clearly lighter.
    for (int k = first + 14; k < first + 36; ++k)
        EXPECT_GT(mean(frame(flash, k)), mean(frame(elsewhere, k)) + 20) << "frame " << k;
    clean(elsewhere);
    clean(flash);
}

TEST(OscBinaryTest, TheShowOpensNoSocket) {
    const ProgramRun show = run_with_osc(0, {}, "c");
    ASSERT_EQ(show.code, 0);
    EXPECT_EQ(read_text(show.errors).find("> osc <"), std::string::npos);
    clean(show);
}

namespace {
// The README's OSC examples as written: each "oscsend 127.0.0.1 7777 ..." between backticks
// or on an indented line, up to its closing quote.
std::vector<std::string> readme_osc_examples() {
    const std::string readme = read_text(std::string(VELMORA_SOURCE_DIR) + "/README.md");
    const std::string start = "oscsend 127.0.0.1 7777 /velmora s \"";
    std::vector<std::string> out;
    for (size_t at = readme.find(start); at != std::string::npos; at = readme.find(start, at + 1)) {
        const size_t close = readme.find('"', at + start.size());
        if (close == std::string::npos) break;
        out.push_back(readme.substr(at, close + 1 - at));
    }
    return out;
}

// What the program receives of an example: the text in the shell's double quotes, with the
// backslash escapes undone and lower-cased as the engine takes it.
std::string received_line(const std::string& example) {
    const size_t open = example.find('"');
    std::string line;
    for (size_t i = open + 1; i + 1 < example.size(); ++i) {
        if (example[i] == '\\' && i + 2 < example.size()) ++i;
        line += static_cast<char>(std::tolower(static_cast<unsigned char>(example[i])));
    }
    return line;
}

bool waited_for(const std::string& path, const std::vector<std::string>& texts, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        const std::string log = read_text(path);
        bool all = true;
        for (const std::string& t : texts) all = all && log.find(t) != std::string::npos;
        if (all) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
}  // namespace

// Every OSC example of the README, sent as written (on a free port) to the program with the
// README's own start line: each reaches the record, the sources and states it names exist,
// an insert's state logs its cue, a snapshot is written, and "end" ends the run at once.
TEST(OscBinaryTest, EveryReadmeExampleWorksAsWritten) {
    ASSERT_TRUE(sender_present()) << "liblo-tools is missing: run scripts/setup.sh";
    const std::vector<std::string> examples = readme_osc_examples();
    ASSERT_GE(examples.size(), 8u) << "the README's OSC examples were not found";
    const int port = free_udp_port();
    ASSERT_GT(port, 0) << "no free UDP port for the test (free_udp_port said why on stderr)";
    char pattern[] = "/tmp/velmora-oscreadme-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern, errors = folder + "/stderr", sink = folder + "/sink";
    fs::create_directories(sink);
    const std::string record = "oscreadme_" + std::to_string(getpid()) + ".rec";
    constexpr int LONG_RUN = 20000;  // frames: only "end" stops it
    const std::vector<std::string> env = {
        "VELMORA_HEADLESS=1", "VELMORA_FRAMES=" + std::to_string(LONG_RUN), "VELMORA_STEP_MS=" + std::to_string(STEP_MS),
        "XDG_RUNTIME_DIR=" + folder, "VELMORA_SINK=" + sink, "VELMORA_SINK_EVERY=1000",
        "VELMORA_INI_LINES=osc_port=" + std::to_string(port) + ";record=" + record};
    const pid_t pid = start_velmora(errors, env);
    ASSERT_GT(pid, 0);
    // What each example must leave in the log besides its line in the record.
    std::vector<std::string> effects;
    std::string end_example;
    bool listening = waited_for(errors, {"> osc < listening"}, 120);
    EXPECT_TRUE(listening) << read_text(errors);
    for (const std::string& example : examples) {
        SCOPED_TRACE(example);
        const std::string line = received_line(example);
        if (line == "end") {
            end_example = example;
            continue;
        }
        std::string command = example;
        command.replace(command.find(" 7777 "), 6, " " + std::to_string(port) + " ");
        if (listening) {
            EXPECT_EQ(std::system(command.c_str()), 0) << command;
        }
        if (line.starts_with("insert,")) {
            // The state's own log lines.
            std::string state = line.substr(7);
            std::replace(state.begin(), state.end(), '\\', '/');
            const std::string text = read_text(std::string(VELMORA_SOURCE_DIR) + "/content/pack/" + state);
            EXPECT_FALSE(text.empty()) << "the README names a state the pack does not hold: " << state;
            for (size_t at = text.find("log,"); at != std::string::npos; at = text.find("log,", at + 1))
                if (at == 0 || text[at - 1] == '\n') effects.push_back(text.substr(at + 4, text.find_first_of("\r\n", at) - at - 4));
        }
        if (line == "screen_snap") effects.push_back("> SNAPSHOT < ");
    }
    EXPECT_TRUE(waited_for(errors, effects, 60)) << read_text(errors);
    ASSERT_FALSE(end_example.empty()) << "the README's end example is gone";
    end_example.replace(end_example.find(" 7777 "), 6, " " + std::to_string(port) + " ");
    if (listening) {
        EXPECT_EQ(std::system(end_example.c_str()), 0);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "\"end\" did not end the run";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_text(errors);
    const std::string log = read_text(errors);
    // Ended by "end", long before its frames ran out.
    EXPECT_EQ(log.find("frames done"), std::string::npos);
    EXPECT_FALSE(fs::exists(sink + "/frame019000.tga"));
    for (const char* refused : {"WARNING (osc)", "Datapack file not found", "can't insert", "can't find source",
                                "no source row"})
        EXPECT_EQ(log.find(refused), std::string::npos) << refused << "\n" << log;
    ProgramRun run;
    run.record = record;
    const auto lines = record_lines(run);
    for (const std::string& example : examples) EXPECT_TRUE(time_of(lines, received_line(example))) << example;
    // The snapshot the example wrote, in the run folder's snapshot folder.
    const size_t snap = log.find("> SNAPSHOT < ");
    if (snap != std::string::npos) {
        std::string name = log.substr(snap + 13, log.find('\n', snap) - snap - 13);
        std::replace(name.begin(), name.end(), '\\', '/');
        EXPECT_TRUE(fs::remove(fs::path(run_folder) / name)) << name;
        std::error_code kept;  // the folder goes too when the test made it
        fs::remove((fs::path(run_folder) / name).parent_path(), kept);
    }
    fs::remove(run_folder + "/dat/" + record);
    fs::remove_all(folder);
}
