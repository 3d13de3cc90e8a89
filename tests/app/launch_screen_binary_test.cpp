// The built program started without words: the launch screen, headless, driven by scripted
// input. Its frames show the picture, the toggle and "WATCH"; a click on the toggle changes
// it; Return starts the program again in show mode; Esc asks on the screen, and Y ends it.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/binary_run.h"

namespace fs = std::filesystem;

namespace {
const std::string run_folder = std::string(VELMORA_BINARY_DIR) + "/run";

// One run of ./velmora from the run folder, without words, its stderr in a file.
struct LaunchRun {
    fs::path folder;  // lock folder, sink, script and log
    fs::path sink, script, errors;
    int exit_code = -1;

    explicit LaunchRun(const char* name) {
        folder = fs::temp_directory_path() /
                 ("velmora-launch-" + std::string(name) + "-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "sink");
        sink = folder / "sink";
        script = folder / "input.txt";
        errors = folder / "stderr.txt";
    }
    ~LaunchRun() { fs::remove_all(folder); }

    void run(const std::string& input, int frames) {
        std::ofstream(script) << input;
        const std::vector<std::string> env = {"VELMORA_HEADLESS=1",
                                              "VELMORA_FRAMES=" + std::to_string(frames),
                                              "VELMORA_STEP_MS=20",
                                              "VELMORA_SINK=" + sink.string(),
                                              "VELMORA_INPUT=" + script.string(),
                                              "XDG_RUNTIME_DIR=" + folder.string()};
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(run_folder.c_str()) != 0) _exit(127);
            const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || dup2(fd, 2) < 0) _exit(127);
            for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
            char* argv[] = {const_cast<char*>("./velmora"), nullptr};
            execv("./velmora", argv);
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string log() const {
        std::ifstream in(errors, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    size_t frame_count() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(sink), fs::directory_iterator{}));
    }
};

using Frame = SinkFrame;

Frame read_frame(const fs::path& path) { return read_sink_frame(path); }
fs::path frame_path(const fs::path& sink, int n) { return sink_frame_path(sink, n); }
}  // namespace

TEST(LaunchScreenBinaryTest, FramesShowThePictureToggleAndWatchAndAClickTurnsTheToggle) {
    LaunchRun run("click");
    run.run("3 click 20 283\n", 6);
    EXPECT_EQ(run.exit_code, 0) << run.log();
    ASSERT_EQ(run.frame_count(), 6u);
    const Frame before = read_frame(frame_path(run.sink, 2));
    const Frame after = read_frame(frame_path(run.sink, 5));
    ASSERT_EQ(before.width, 1280);
    ASSERT_EQ(after.width, 1280);
    // The picture: the name's letters in the middle of the window, over a blue field.
    EXPECT_NE(before.at(480, 118), 0u);
    EXPECT_GT(before.at(40, 40) & 0xff, before.at(40, 40) >> 16);
    // The toggle (row 35 from column 1) and "WATCH" (columns 57-63) are drawn.
    for (int cx : {1, 2, 12, 13, 57, 58, 63}) EXPECT_TRUE(before.cell_has_colour(cx, 35)) << cx;
    // The click turns the toggle's mark from on to off; its label stays.
    EXPECT_NE(before.cell(12, 35), after.cell(12, 35));
    EXPECT_NE(before.cell(13, 35), after.cell(13, 35));
    EXPECT_EQ(before.cell(1, 35), after.cell(1, 35));
    const std::string log = run.log();
    EXPECT_NE(log.find("> gui setup < init"), std::string::npos) << log;
    EXPECT_EQ(log.find("relaunch"), std::string::npos) << log;
}

TEST(LaunchScreenBinaryTest, ReturnStartsTheProgramAgainWithTheChosenWords) {
    LaunchRun run("return");
    run.run("1 click 20 283\n3 key Return\n", 4);
    EXPECT_EQ(run.exit_code, 0) << run.log();
    const std::string log = run.log();
    const size_t init = log.find("> gui setup < init");
    const size_t relaunch = log.find("> gui setup < relaunch: win hdr fgpu");
    const size_t engine = log.find("> engine < init");
    ASSERT_NE(init, std::string::npos) << log;
    ASSERT_NE(relaunch, std::string::npos) << log;
    ASSERT_NE(engine, std::string::npos) << log;
    EXPECT_LT(init, relaunch);
    EXPECT_LT(relaunch, engine);
    // The started program shows no launch screen again, and its script was not handed on.
    EXPECT_EQ(log.find("> gui setup < init", init + 1), std::string::npos);
    EXPECT_NE(log.find("> core < average fps"), std::string::npos) << log;
}

TEST(LaunchScreenBinaryTest, EscEndsTheScreenWithoutARelaunch) {
    LaunchRun run("esc");
    // Without "fastquit" (the first-run lines) Esc asks first; Y ends the screen.
    run.run("2 key Escape\n4 key Y\n", 50);
    EXPECT_EQ(run.exit_code, 0) << run.log();
    EXPECT_GE(run.frame_count(), 5u);
    EXPECT_LE(run.frame_count(), 8u);
    const std::string log = run.log();
    EXPECT_EQ(log.find("relaunch"), std::string::npos) << log;
    EXPECT_EQ(log.find("> engine < init"), std::string::npos) << log;
}

// Esc asks on the screen itself, in the VJ GUI's words, between the toggle and "WATCH": N takes
// the question away and the screen goes on; Esc asks again and Y ends it.
TEST(LaunchScreenBinaryTest, EscShowsTheQuitQuestionThatNTakesAwayAndYAnswers) {
    LaunchRun run("question");
    run.run("2 key Escape\n6 key N\n10 key Escape\n12 key Y\n", 50);
    EXPECT_EQ(run.exit_code, 0) << run.log();
    EXPECT_GE(run.frame_count(), 13u);
    EXPECT_LE(run.frame_count(), 16u);
    // "QUIT?" from cell 26 of row 35 in the GUI's colour 4, " Y quits, N goes on" after it.
    constexpr int ROW = 35, FIRST = 26, CELLS = 24;
    constexpr uint32_t QUIT_COLOUR = 0xCFE477;
    const auto question_shown = [&](const Frame& f) {
        const std::vector<uint32_t> q = f.cell(FIRST, ROW);
        return std::find(q.begin(), q.end(), QUIT_COLOUR) != q.end() && f.cell_has_colour(FIRST + 4, ROW) &&
               !f.cell_has_colour(FIRST + 5, ROW) && f.cell_has_colour(FIRST + 6, ROW) &&
               f.cell_has_colour(FIRST + CELLS - 1, ROW);
    };
    const auto row_empty = [&](const Frame& f) {
        for (int cx = FIRST; cx < FIRST + CELLS; ++cx)
            if (f.cell_has_colour(cx, ROW)) return false;
        return true;
    };
    const struct {
        int frame;
        bool asked;
    } frames[] = {{1, false}, {4, true}, {5, true}, {8, false}, {9, false}, {12, true}};
    for (const auto& c : frames) {
        SCOPED_TRACE("frame " + std::to_string(c.frame));
        const Frame f = read_frame(frame_path(run.sink, c.frame));
        ASSERT_EQ(f.width, 1280);
        EXPECT_EQ(question_shown(f), c.asked);
        EXPECT_EQ(row_empty(f), !c.asked);
        // The toggle and "WATCH" stay where they are.
        EXPECT_TRUE(f.cell_has_colour(1, ROW));
        EXPECT_TRUE(f.cell_has_colour(58, ROW));
    }
    const std::string log = run.log();
    EXPECT_EQ(log.find("relaunch"), std::string::npos) << log;
}
