/*
 * Runs the program as a child process and turns what it leaves on disk into values that tests
 * compare. The show and GUI scenarios both describe their settings as environment entries, go
 * through run_velmora_binary, which forks, redirects and polls, and then leave or load the sink's
 * pictures. Frames are decoded from TGA into one top-down layout, so pixel and cell lookups need
 * not know how a file was stored. Files that cannot be read come back as empty strings, and the
 * callers build on that instead of handling errors.
 */
#include "tests/binary_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string_view>
#include <thread>

std::string velmora_run_folder() { return std::string(VELMORA_BINARY_DIR) + "/run"; }

namespace {
// Truncating matters when a file name is used again: a search of the new output must not find text
// from an earlier run.
bool redirect(const std::string& path, int target) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    return fd >= 0 && dup2(fd, target) >= 0;
}

// The test's environment with `added` put over it, as putenv would one after another.
std::vector<std::string> child_environment(const std::vector<std::string>& added) {
    const auto name = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> out;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry = *e;
        // Names are compared only up to the equals sign, so an inherited entry gives way whatever
        // its value was.
        if (std::none_of(added.begin(), added.end(), [&](const std::string& a) { return name(a) == name(entry); }))
            out.emplace_back(entry);
    }
    for (size_t i = 0; i < added.size(); ++i) {
        // Of several added entries with one name only the last is kept: A=1, B=2, A=3 gives B=2,
        // A=3. A scenario can therefore append an override to its defaults.
        const bool later = std::any_of(added.begin() + ptrdiff_t(i) + 1, added.end(),
                                       [&](const std::string& a) { return name(a) == name(added[i]); });
        if (!later) out.push_back(added[i]);
    }
    return out;
}
}  // namespace

int run_velmora_binary(const BinaryRun& run) {
    // Built before the fork, environment too: the child of a test with threads must not
    // allocate, since another thread may hold the allocator's lock at the fork and the
    // sanitizer's allocator does not release it in the child, which then waits for ever.
    const std::string folder = run.folder.empty() ? velmora_run_folder() : run.folder;
    // argv and envp hold bare pointers into run.args and environment, so neither may change or go
    // away before the child has called execve.
    std::vector<char*> argv = {const_cast<char*>("./velmora")};
    for (const std::string& a : run.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment = child_environment(run.env);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // The folder changes before the files are opened, so relative paths in `errors` and
        // `output` are taken from the run folder, not from the test's own. Unlike `output`,
        // `errors` is redirected on every run and must name a file that can be opened.
        if (chdir(folder.c_str()) != 0) _exit(127);
        if (!redirect(run.errors, 2)) _exit(127);
        if (!run.output.empty() && !redirect(run.output, 1)) _exit(127);
        execve("./velmora", argv.data(), envp.data());
        // _exit leaves out the exit handlers and stream flushing that the child inherited from the
        // test process, which would otherwise run twice.
        _exit(127);
    }
    if (pid < 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + run.limit;
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child still runs, so the limit and `kill_when` are
    // looked at once per poll, and an exit is noticed at most about one poll late.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline || (run.kill_when && run.kill_when())) {
            kill(pid, SIGKILL);
            // The killed child still has to be collected, or it would stay as a zombie; this also
            // means it is gone when the caller reads its files.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(run.poll);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string command_output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
        pclose(pipe);
    }
    return out;
}

std::vector<std::string> folder_state(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // symlink_status describes the link itself, so a link replaced by a copy of its target
        // shows as a change.
        const fs::file_status status = fs::symlink_status(entry.path());
        std::string line = entry.path().filename().string() + " " + std::to_string(int(status.type())) + " " +
                           std::to_string(int(status.permissions()));
        if (status.type() == fs::file_type::regular) line += " " + read_file_bytes(entry.path());
        if (status.type() == fs::file_type::symlink) line += " -> " + fs::read_symlink(entry.path()).string();
        out.push_back(line);
    }
    // Directory iteration has no fixed order, so two listings can be compared only once sorted.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> coming_stamps() {
    std::vector<std::string> stamps;
    const std::time_t now = std::time(nullptr);
    // With now = 1000 this covers 999 to 1119, 121 stamps in all.
    for (std::time_t t = now - 1; t < now + 120; ++t) {
        std::tm local{};
        localtime_r(&t, &local);
        char text[32];
        std::strftime(text, sizeof text, "%d%m%y-%H%M%S", &local);
        stamps.push_back(text);
    }
    return stamps;
}

void make_run_stand_in(const std::filesystem::path& path, const std::vector<std::string>& real) {
    namespace fs = std::filesystem;
    const fs::path from = velmora_run_folder();
    const auto is_real = [&](const fs::path& relative) {
        return std::find(real.begin(), real.end(), relative.generic_string()) != real.end();
    };
    // The empty path stands for the top folder and comes first. A nested folder needs its parent
    // in `real` too: with "dat/js" alone, "dat" would become a link and "dat/js" would resolve
    // inside the run folder itself.
    std::vector<fs::path> folders = {""};
    for (const std::string& name : real) folders.emplace_back(name);
    for (const fs::path& folder : folders) {
        fs::create_directories(path / folder);
        std::error_code missing;
        for (const fs::directory_entry& e : fs::directory_iterator(from / folder, missing)) {
            const std::string name = e.path().filename().string();
            const fs::path relative = folder / name;
            // Only the top level leaves these out; an .ini file deeper down is linked like the
            // rest.
            if (folder.empty() && (name == "velmora.log" || name.ends_with(".ini"))) continue;
            if (is_real(relative)) continue;
            fs::create_symlink(e.path(), path / relative);
        }
    }
}

uint32_t SinkFrame::at(int x, int y) const {
    // Stored bytes 10, 20, 30 (hex) are blue, green, red and give 0x302010. Nothing checks the
    // range, so x and y must lie inside the frame.
    const uint8_t* p = &bgr[(size_t(y) * size_t(width) + size_t(x)) * 3];
    return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

// Pixels come row by row: cell (2, 1) covers x 16 to 23 and y 8 to 15. The whole cell must lie
// inside the frame.
std::vector<uint32_t> SinkFrame::cell(int cx, int cy) const {
    std::vector<uint32_t> out;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) out.push_back(at(cx * 8 + x, cy * 8 + y));
    return out;
}

bool SinkFrame::cell_has_colour(int cx, int cy) const {
    const std::vector<uint32_t> c = cell(cx, cy);
    return std::any_of(c.begin(), c.end(), [](uint32_t p) { return p != 0; });
}

SinkFrame read_sink_frame(const std::filesystem::path& path) {
    const std::string bytes = read_file_bytes(path);
    SinkFrame f;
    if (bytes.size() < 18) return f;
    const auto b = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    // Sizes are little-endian: bytes 0x00 0x05 give 5 * 256 = 1280.
    f.width = b(12) | b(13) << 8;
    f.height = b(14) | b(15) << 8;
    const int depth = b(16) / 8;
    const bool top_down = (b(17) & 0x20) != 0;
    // Pixels start after the 18-byte header and the optional identification field, whose length is
    // byte 0.
    const size_t start = 18 + b(0);
    // Checked before any pixel is read, so a file cut off midway gives an empty frame and the loop
    // below stays within the bytes.
    if (depth < 3 || bytes.size() < start + size_t(f.width) * f.height * depth) return SinkFrame{};
    f.bgr.resize(size_t(f.width) * f.height * 3);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            // Without the top-down flag the file begins with the bottom row: at height 720, row 0
            // is read from file row 719.
            const int sy = top_down ? y : f.height - 1 - y;
            const size_t from = start + (size_t(sy) * f.width + x) * depth;
            // Only the first three bytes are copied, which drops the fourth of a 32-bit pixel.
            for (int k = 0; k < 3; ++k) f.bgr[(size_t(y) * f.width + x) * 3 + k] = b(from + k);
        }
    return f;
}

std::filesystem::path sink_frame_path(const std::filesystem::path& sink, int n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%06d.tga", n);
    return sink / name;
}

std::vector<SinkFrame> read_sink_frames(const std::filesystem::path& sink) {
    std::vector<SinkFrame> frames;
    // An undecodable file still adds an empty frame, so index n in the result is always file
    // number n.
    for (int n = 0; std::filesystem::exists(sink_frame_path(sink, n)); ++n) frames.push_back(read_sink_frame(sink_frame_path(sink, n)));
    return frames;
}

namespace {
// What a scenario run depends on: the program with its pack and the run's settings. CTest runs
// each test of a suite in a process of its own, so every test's suite set-up asks for the same
// runs; a run whose key matches the one kept beside its output is not played again.
std::string scenario_key(int32_t step_ms, int32_t frames, int32_t sink_every, const std::string& ini_lines) {
    namespace fs = std::filesystem;
    std::string key = std::to_string(step_ms) + " " + std::to_string(frames) + " " + std::to_string(sink_every) + " " +
                      ini_lines;
    for (const char* name : {"/velmora", "/velmora.dat"}) {
        const fs::path file = velmora_run_folder() + name;
        std::error_code failed;
        const auto size = fs::file_size(file, failed);
        const auto time = fs::last_write_time(file, failed);
        // An empty key means the program or its pack could not be examined; the caller then
        // neither reuses nor records a run.
        if (failed) return {};
        key += " " + std::to_string(size) + ":" + std::to_string(time.time_since_epoch().count());
    }
    return key;
}
}  // namespace

int run_show_scenario(const std::string& dir, int32_t step_ms, int32_t frames, int32_t sink_every,
                      const std::string& ini_lines, std::chrono::seconds limit) {
    namespace fs = std::filesystem;
    const std::string key = scenario_key(step_ms, frames, sink_every, ini_lines);
    const std::string kept = read_file_bytes(dir + "/scenario.key");
    // The first line is the exit code and the rest is the key. Splitting at the first newline lets
    // the key itself contain more of them.
    const size_t newline = kept.find('\n');
    if (!key.empty() && newline != std::string::npos && kept.substr(newline + 1) == key)
        return std::atoi(kept.substr(0, newline).c_str());
    // The old key goes with the old output, so a run broken off midway cannot pass for a finished
    // one.
    fs::remove_all(dir);
    fs::create_directories(dir + "/runtime");
    const std::vector<std::string> env = {
        "VELMORA_HEADLESS=1", "VELMORA_STEP_MS=" + std::to_string(step_ms), "VELMORA_FRAMES=" + std::to_string(frames),
        "VELMORA_SINK=" + dir + "/show.avi", "VELMORA_SINK_EVERY=" + std::to_string(sink_every),
        "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "XDG_RUNTIME_DIR=" + dir + "/runtime",
        "VELMORA_INI_LINES=" + ini_lines};
    const int code = run_velmora_binary({.env = env, .errors = dir + "/stderr.txt", .output = dir + "/stdout.txt",
                                         .limit = limit, .poll = std::chrono::milliseconds(20)});
    // The run's own log lines are its error output: the run folder's log file is shared by runs
    // playing side by side. A run that could not start leaves none; the checks then find it empty.
    std::error_code no_log;
    fs::copy_file(dir + "/stderr.txt", dir + "/velmora.log", fs::copy_options::overwrite_existing, no_log);
    if (!key.empty()) std::ofstream(dir + "/scenario.key", std::ios::binary) << code << "\n" << key;
    return code;
}

GuiScenario run_gui_scenario(const std::string& input, int32_t frames, int32_t sink_every, const std::string& ini_lines) {
    namespace fs = std::filesystem;
    GuiScenario r;
    char pattern[] = "/tmp/velmora-gui-scenario-XXXXXX";
    if (!mkdtemp(pattern)) return r;
    const std::string dir = pattern, sink = dir + "/sink";
    fs::create_directories(sink);
    std::ofstream(dir + "/input") << input;
    const std::vector<std::string> env = {
        "VELMORA_HEADLESS=1", "VELMORA_FRAMES=" + std::to_string(frames), "VELMORA_STEP_MS=40",
        "VELMORA_SINK=" + sink, "VELMORA_SINK_EVERY=" + std::to_string(sink_every), "XDG_RUNTIME_DIR=" + dir,
        "VELMORA_INPUT=" + dir + "/input",
        "VELMORA_INI_LINES=interactive;nosound;display_primary=gui;display_secondary=output;" + ini_lines};
    r.code = run_velmora_binary({.args = {"1"}, .env = env, .errors = dir + "/stderr", .limit = std::chrono::seconds(240)});
    r.errors = read_file_bytes(dir + "/stderr");
    // Frames and errors are loaded into memory first, because the folder is deleted next.
    r.frames = read_sink_frames(sink);
    fs::remove_all(dir);
    return r;
}

XServer::XServer() {
    int number_pipe[2];
    if (pipe(number_pipe) != 0) return;
    const std::string number_fd = std::to_string(number_pipe[1]);
    pid = fork();
    if (pid == 0) {
        close(number_pipe[0]);
        execlp("Xvfb", "Xvfb", "-displayfd", number_fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's write end closed, the read below ends if the server exits without
    // reporting a number, instead of blocking for ever.
    close(number_pipe[1]);
    std::string number;
    // Xvfb picks a free display and writes its number and a newline to the descriptor given by
    // -displayfd. Stopping at the newline avoids waiting for the server to close the pipe.
    for (char c; pid > 0 && read(number_pipe[0], &c, 1) == 1 && c != '\n';) number += c;
    close(number_pipe[0]);
    if (number.empty()) return;
    const std::filesystem::path socket = "/tmp/.X11-unix/X" + number;
    // Waits up to 200 * 50 ms = 10 seconds for the socket. If it never appears `display` stays
    // empty, but pid is kept so that end() still stops the server.
    for (int i = 0; i < 200 && !std::filesystem::exists(socket); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (std::filesystem::exists(socket)) display = ":" + number;
}

void XServer::end() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    // Makes a second call, such as the destructor's after an explicit end(), do nothing rather
    // than signal a process number that may be in use again.
    pid = -1;
}

bool file_shows(const std::filesystem::path& file, const std::string& text, int seconds) {
    // Twenty looks a second, each reading the whole file again. A file not yet created reads as
    // empty, so waiting may begin before the program writes it.
    for (int i = 0; i < seconds * 20; ++i) {
        if (read_file_bytes(file).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool midi_opened(const std::string& log, const std::string& kind, const std::string& name) {
    const std::string start = "> midi < " + kind + " ", open = " open: " + name;
    for (size_t at = log.find(start); at != std::string::npos; at = log.find(start, at + 1)) {
        size_t digits = at + start.size();
        while (digits < log.size() && log[digits] >= '0' && log[digits] <= '9') ++digits;
        // At least one digit is required, and only the length of `open` is compared, so `name` may
        // be just the beginning of the device's name: "Synth" matches "> midi < input 12 open:
        // Synth A".
        if (digits > at + start.size() && log.compare(digits, open.size(), open) == 0) return true;
    }
    return false;
}
