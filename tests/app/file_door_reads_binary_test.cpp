// The built program and what stands at the names it reads and at its log: a link or a pipe at
// "velmora.log", a pipe at a data file read at start, and an interrupt while the run is stuck.
// What the links lead to is a folder of the test's own, compared before and after.
#include <fcntl.h>
#include <glob.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/binary_run.h"

namespace {
namespace fs = std::filesystem;

std::string temp_folder(const char* what) {
    std::string pattern = std::string("/tmp/velmora-") + what + "-XXXXXX";
    const char* made = mkdtemp(pattern.data());
    return made ? made : "";
}

std::vector<std::string> lines_starting(const std::string& text, const std::string& start) {
    std::vector<std::string> found;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (text.compare(at, start.size(), start) == 0) found.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return found;
}

// A run folder of the test's own: the data folder copied (the run may write in it), everything
// else a link into the build's run folder.
std::string own_run_folder() {
    const std::string folder = temp_folder("doorrun");
    if (folder.empty()) return folder;
    for (const auto& entry : fs::directory_iterator(velmora_run_folder())) {
        const std::string name = entry.path().filename().string();
        if (name == "velmora.log") continue;
        if (name == "dat")
            fs::copy(entry.path(), folder + "/dat", fs::copy_options::recursive);
        else
            fs::create_symlink(entry.path(), folder + "/" + name);
    }
    return folder;
}

// Removes what a test planted, also when an assertion ends it early.
struct Removed {
    std::vector<std::string> paths;
    ~Removed() {
        std::error_code ignored;
        for (const std::string& path : paths) fs::remove_all(path, ignored);
    }
};

// The log's name holds a link (to a file outside, or to nothing), a pipe or a folder: the run
// goes on without a log file, says so in one line on stderr, ends by itself, and what stands
// outside is as it was, with nothing made there.
TEST(FileDoorReadsBinaryTest, ALinkOrAPipeAtTheLogsNameIsNeverWrittenThrough) {
    struct Case {
        const char* what;
        const char* words;  // in the stderr line
    };
    const Case cases[] = {
        {"link to a file outside", "is a link, not followed"},
        {"link to nothing", "is a link to nothing, not followed"},
        {"pipe", "is a pipe, not a plain file"},
        {"pipe outside, through a link", "is a link, not followed"},
        {"folder", "is a folder, not a plain file"},
    };
    const std::string log = velmora_run_folder() + "/velmora.log";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string outside = temp_folder("dooroutside"), lock = temp_folder("lock");
        const Removed planted{{log, outside, lock}};
        ASSERT_FALSE(outside.empty());
        { std::ofstream(outside + "/kept.txt", std::ios::binary) << "outside bytes\n"; }
        ASSERT_EQ(::mkfifo((outside + "/pipe").c_str(), 0644), 0);
        std::error_code ignored;
        fs::remove_all(log, ignored);
        const std::string what = c.what;
        if (what == "link to a file outside") fs::create_symlink(outside + "/kept.txt", log);
        if (what == "link to nothing") fs::create_symlink(outside + "/none.txt", log);
        if (what == "pipe") {
            ASSERT_EQ(::mkfifo(log.c_str(), 0644), 0);
        }
        if (what == "pipe outside, through a link") fs::create_symlink(outside + "/pipe", log);
        if (what == "folder") fs::create_directory(log);
        const auto outside_before = folder_state(outside);
        const auto kind_before = fs::symlink_status(log).type();

        BinaryRun run;
        run.env = {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=3", "XDG_RUNTIME_DIR=" + lock};
        run.errors = lock + "/stderr";
        run.limit = std::chrono::seconds(60);
        EXPECT_EQ(run_velmora_binary(run), 0);
        const std::string errors = read_file_bytes(run.errors);
        const auto said = lines_starting(errors, "log:");
        ASSERT_EQ(said.size(), 1u) << errors;
        EXPECT_NE(said[0].find("velmora.log"), std::string::npos) << said[0];
        EXPECT_NE(said[0].find(c.words), std::string::npos) << said[0];
        EXPECT_NE(said[0].find("the run goes on without a log file"), std::string::npos) << said[0];
        EXPECT_NE(errors.find("> core < average fps"), std::string::npos) << errors;  // the normal end
        EXPECT_EQ(folder_state(outside), outside_before);
        EXPECT_EQ(fs::symlink_status(log).type(), kind_before);
    }
}

// A pipe at a data file the start reads (a clip's thumbnail, with no thumbnail cache): the
// start goes on past the clip player's loading with one line naming the file.
TEST(FileDoorReadsBinaryTest, APipeAtADataFileReadAtStartGetsALineAndTheStartGoesOn) {
    const std::string folder = own_run_folder(), lock = temp_folder("lock");
    const Removed made{{folder, lock}};
    ASSERT_FALSE(folder.empty());
    const std::string pipe = folder + "/dat/aviplay/clip320.tga";
    // The thumbnails and their caches that earlier runs in the build's run folder left.
    std::vector<fs::path> caches;
    for (const auto& entry : fs::recursive_directory_iterator(folder + "/dat"))
        if (entry.path().extension() == ".thumbcache") caches.push_back(entry.path());
    for (const auto& cache : caches) fs::remove(cache);
    fs::remove(pipe);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    BinaryRun run;
    run.args = {"live.ini"};
    run.folder = folder;
    run.env = {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=3", "XDG_RUNTIME_DIR=" + lock};
    run.errors = lock + "/stderr";
    run.limit = std::chrono::seconds(90);
    const int code = run_velmora_binary(run);
    const std::string errors = read_file_bytes(run.errors);
    // The run ends by itself: 0, or 1 when a save of the run (the clip's new thumbnail at that
    // name) was refused, as a headless run reports a refused save.
    EXPECT_TRUE(code == 0 || code == 1) << code << "\n" << errors;
    const size_t loading = errors.find("SOURCE > aviplay < loading");
    ASSERT_NE(loading, std::string::npos) << errors;
    // Each read of the name (the thumbnail, then the cache of thumbnails) says it.
    const auto said = lines_starting(errors, "dat/aviplay/clip320.tga is a pipe");
    ASSERT_FALSE(said.empty()) << errors;
    for (const auto& line : said) EXPECT_EQ(line, "dat/aviplay/clip320.tga is a pipe, not a plain file: not read");
    EXPECT_NE(errors.find("> VELMORA < inner loop start", loading), std::string::npos) << errors;
    EXPECT_NE(errors.find("> core < average fps", loading), std::string::npos) << errors;
}

// True while a thread of `pid` waits in a write to its error output.
bool writing_to_stderr(pid_t pid) {
    glob_t found{};
    bool writing = false;
    const std::string pattern = "/proc/" + std::to_string(pid) + "/task/*/syscall";
    if (glob(pattern.c_str(), 0, nullptr, &found) == 0)
        for (size_t i = 0; i < found.gl_pathc && !writing; ++i)
            writing = read_file_bytes(found.gl_pathv[i]).rfind("1 0x2 ", 0) == 0;  // write(2, ...)
    globfree(&found);
    return writing;
}

// The run's error output is a pipe nobody reads any more, full: the next log line waits in its
// write for good, holding the log. An interrupt still ends the run, with its shutdown line in
// the log file and the exit code of an interrupted run.
TEST(FileDoorReadsBinaryTest, AnInterruptEndsARunStuckInAWriteWithItsShutdownLine) {
    const std::string lock = temp_folder("lock");
    const Removed made{{lock}};
    const std::string log = velmora_run_folder() + "/velmora.log";
    std::error_code ignored;
    fs::remove(log, ignored);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    (void)::fcntl(ends[1], F_SETPIPE_SZ, 4096);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(velmora_run_folder().c_str()) != 0 || dup2(ends[1], 2) < 0) _exit(127);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 1);
        ::close(ends[0]);
        for (const std::string e : {"VELMORA_HEADLESS=1", "VELMORA_STEP_MS=40"}) putenv(strdup(e.c_str()));
        putenv(strdup(("XDG_RUNTIME_DIR=" + lock).c_str()));
        execl("./velmora", "./velmora", "win", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // Never left running by an assertion that ends the test early.
    struct Ended {
        pid_t pid;
        ~Ended() {
            if (waitpid(pid, nullptr, WNOHANG) == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } ended_anyway{pid};
    // Read while it starts, until its frames run.
    (void)::fcntl(ends[0], F_SETFL, O_NONBLOCK);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    char drain[4096];
    while (read_file_bytes(log).find("> VELMORA < inner loop start") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        while (::read(ends[0], drain, sizeof drain) > 0) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Filled through a description of its own, so that the program's stays blocking.
    const int filler = ::open(("/proc/self/fd/" + std::to_string(ends[1])).c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(filler, 0);
    while (::write(filler, "x", 1) == 1) {
    }
    ::close(filler);
    ::close(ends[1]);
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!writing_to_stderr(pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(writing_to_stderr(pid));

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    pid_t ended = 0;
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the interrupted run did not end";
    }
    ::close(ends[0]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string text = read_file_bytes(log);
    const size_t why = text.find("> core < the run did not end within 5000 ms of the interrupt: ending at once");
    EXPECT_NE(why, std::string::npos) << text;
    EXPECT_NE(text.find("> core < average fps", why), std::string::npos) << text;
}
}  // namespace
