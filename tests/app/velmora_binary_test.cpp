// The built program from its run folder: a bounded headless run that leaves its frames as
// TGA files, a second start while one runs, the graphics library's start-up tables, and the
// test runs' own hooks (added configuration lines, scripted input).
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/small_mount.h"

namespace {
const std::string run_folder = std::string(VELMORA_BINARY_DIR) + "/run";

std::string temp_folder(const char* what) {
    std::string pattern = std::string("/tmp/velmora-") + what + "-XXXXXX";
    const char* made = mkdtemp(pattern.data());
    return made ? made : "";
}

void remove_tree(const std::string& folder) {
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            const std::string path = folder + "/" + name;
            struct stat st {};
            if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                remove_tree(path);
            else
                unlink(path.c_str());
        }
        closedir(dir);
    }
    rmdir(folder.c_str());
}

std::vector<std::string> files_in(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Starts ./velmora in `folder` (the run folder unless given) with `args` and the run hooks in
// `env` added to the environment (the lock file's folder among them); its stderr goes to the
// file `errors` when one is named. A nonzero `address_space` limits the program's address
// space to that many bytes.
pid_t start_velmora(const std::vector<std::string>& args, const std::vector<std::string>& env,
                    const std::string& errors = "", const std::string& folder = run_folder,
                    rlim_t address_space = 0) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (chdir(folder.c_str()) != 0) _exit(127);
    if (address_space != 0) {
        const rlimit limit{address_space, address_space};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
    }
    if (!errors.empty()) {
        const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, 2) < 0) _exit(127);
    }
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv = {const_cast<char*>("./velmora")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv("./velmora", argv.data());
    _exit(127);
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The exit code, or -1 when it did not end in time (then it is killed) or ended by a signal.
int wait_velmora(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Width and height from a TGA header; false when the file is not an uncompressed true-colour TGA
// of the size its header gives.
bool tga_size(const std::string& path, int& width, int& height) {
    std::ifstream in(path, std::ios::binary);
    unsigned char h[18] = {};
    if (!in.read(reinterpret_cast<char*>(h), sizeof h) || h[2] != 2) return false;
    width = h[12] | h[13] << 8;
    height = h[14] | h[15] << 8;
    const int bytes_per_pixel = h[16] / 8;
    in.seekg(0, std::ios::end);
    return static_cast<long>(in.tellg()) >= 18 + h[0] + long(width) * height * bytes_per_pixel;
}

TEST(VelmoraBinaryTest, AHeadlessRunOfThirtyFramesLeavesThirtyFrames) {
    const std::string lock = temp_folder("lock");
    const std::string sink = temp_folder("sink");
    ASSERT_FALSE(lock.empty());
    ASSERT_FALSE(sink.empty());
    const pid_t pid = start_velmora({"win"}, {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=30",
                                              "VELMORA_SINK=" + sink, "XDG_RUNTIME_DIR=" + lock});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(wait_velmora(pid, std::chrono::seconds(120)), 0);

    const std::vector<std::string> frames = files_in(sink);
    ASSERT_EQ(frames.size(), 30u);
    for (size_t i = 0; i < frames.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "frame%06zu.tga", i);
        EXPECT_EQ(frames[i], name);
        int width = 0, height = 0;
        EXPECT_TRUE(tga_size(sink + "/" + frames[i], width, height)) << frames[i];
        EXPECT_EQ(width, 1280);
        EXPECT_EQ(height, 720);
    }
    remove_tree(sink);
    remove_tree(lock);
}

TEST(VelmoraBinaryTest, ASecondStartEndsAtOnceWhileTheFirstRunsOn) {
    const std::string lock = temp_folder("lock");
    const std::string first_sink = temp_folder("sink");
    const std::string second_sink = temp_folder("sink");
    // Only its first frame is written: the sign that it runs.
    const pid_t first = start_velmora({"fs"}, {"VELMORA_HEADLESS=1", "VELMORA_SINK=" + first_sink,
                                               "VELMORA_SINK_EVERY=1000000", "XDG_RUNTIME_DIR=" + lock});
    ASSERT_GT(first, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (files_in(first_sink).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_FALSE(files_in(first_sink).empty());

    const std::string errors = second_sink + ".stderr";
    const pid_t second = start_velmora({"fs"}, {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=5",
                                                "VELMORA_SINK=" + second_sink, "XDG_RUNTIME_DIR=" + lock},
                                       errors);
    ASSERT_GT(second, 0);
    EXPECT_EQ(wait_velmora(second, std::chrono::seconds(30)), 0);
    EXPECT_TRUE(files_in(second_sink).empty());
    EXPECT_EQ(read_text(errors), "velmora: another instance is running, this one ends\n");
    unlink(errors.c_str());

    // An interrupt ends the first run in its normal order.
    kill(first, SIGTERM);
    EXPECT_EQ(wait_velmora(first, std::chrono::seconds(60)), 0);
    remove_tree(first_sink);
    remove_tree(second_sink);
    remove_tree(lock);
}
// Start-up builds the graphics library's tables from the real pack.
TEST(VelmoraBinaryTest, TheRealPackBuildsTheGraphicsTables) {
    const std::string lock = temp_folder("lock");
    const pid_t pid = start_velmora({"win"}, {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=3", "XDG_RUNTIME_DIR=" + lock});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(wait_velmora(pid, std::chrono::seconds(60)), 0);
    EXPECT_NE(read_text(run_folder + "/velmora.log").find("> gfxlib < init"), std::string::npos);
    remove_tree(lock);
}

// A velmora.dat without the blend table ends the start with exit code 1, naming the file.
TEST(VelmoraBinaryTest, APackWithoutTheBlendTableIsFatal) {
    const std::string folder = temp_folder("noblend"), lock = temp_folder("lock");
    ASSERT_FALSE(folder.empty());
    const std::string binary_dir = VELMORA_BINARY_DIR;
    // A pack of the dot colours alone.
    const std::string tree = folder + "/tree";
    ASSERT_EQ(mkdir(tree.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((tree + "/velmora").c_str(), 0700), 0);
    const std::string copy_dots = "cp " + binary_dir + "/generated/pack/velmora/dotcol.tga " + tree + "/velmora/";
    ASSERT_EQ(std::system(copy_dots.c_str()), 0);
    const std::string pack = binary_dir + "/tools-host/velmora_packwriter --exe " + binary_dir +
                             "/app/velmora-unpacked --out-exe " + folder + "/velmora-packed --out-dat " + folder +
                             "/velmora.dat " + tree + " > /dev/null";
    ASSERT_EQ(std::system(pack.c_str()), 0);
    // The program without a pack of its own reads the velmora.dat beside it.
    const std::string copy_program = "cp " + binary_dir + "/app/velmora-unpacked " + folder + "/velmora";
    ASSERT_EQ(std::system(copy_program.c_str()), 0);
    const pid_t pid = start_velmora({"win"}, {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=3", "XDG_RUNTIME_DIR=" + lock},
                                    "", folder);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(wait_velmora(pid, std::chrono::seconds(60)), 1);
    const std::string log = read_text(folder + "/velmora.log");
    EXPECT_NE(log.find("FATAL: blend table velmora\\coltab.dat missing or unreadable"), std::string::npos) << log;
    remove_tree(folder);
    remove_tree(lock);
}

// An interrupt while start-up is still running the timeline script ends the script and the
// program in its normal order. The pack holds the blend table and a timeline that would run
// for many minutes within its step budget (each step copies megabytes).
TEST(VelmoraBinaryTest, AnInterruptReachesAStartStillInTheTimelineScript) {
    const std::string folder = temp_folder("slowtimeline"), lock = temp_folder("lock");
    ASSERT_FALSE(folder.empty());
    const std::string binary_dir = VELMORA_BINARY_DIR;
    const std::string tree = folder + "/tree";
    ASSERT_EQ(mkdir(tree.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((tree + "/velmora").c_str(), 0700), 0);
    const std::string copy_pictures = "cp " + binary_dir + "/generated/pack/velmora/coltab.dat " + binary_dir +
                                      "/generated/pack/velmora/dotcol.tga " + tree + "/velmora/";
    ASSERT_EQ(std::system(copy_pictures.c_str()), 0);
    std::ofstream(tree + "/timeline_demo.js", std::ios::binary)
        << "timeline(0, \"a.crs\");\n"
           "var s = \"0123456789abcdef\"; for (var i = 0; i < 18; i++) s = s + s;\n"
           "for (var a = 0; a < 8000; a++) for (var b = 0; b < 8000; b++) t = s + s;\n";
    const std::string pack = binary_dir + "/tools-host/velmora_packwriter --out-dat " + folder + "/velmora.dat " +
                             tree + " > /dev/null";
    ASSERT_EQ(std::system(pack.c_str()), 0);
    const std::string copy_program = "cp " + binary_dir + "/app/velmora-unpacked " + folder + "/velmora";
    ASSERT_EQ(std::system(copy_program.c_str()), 0);
    const std::string errors = folder + "/stderr";
    const pid_t pid = start_velmora({"win"}, {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=3", "XDG_RUNTIME_DIR=" + lock},
                                    errors, folder);
    ASSERT_GT(pid, 0);
    // The timeline logs its missing music (not in this pack) just before it runs its script.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (read_text(errors).find("> timeline < error init sound file") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(pid, SIGTERM);
    EXPECT_EQ(wait_velmora(pid, std::chrono::seconds(60)), 0);
    const std::string log = read_text(errors);
    const size_t stopped = log.find("ERROR: Error Quit requested at (line: ");
    EXPECT_NE(stopped, std::string::npos) << log;
    EXPECT_NE(log.find("> core < average fps", stopped), std::string::npos) << log;  // the normal shutdown
    remove_tree(folder);
    remove_tree(lock);
}

TEST(VelmoraBinaryTest, ARunWhoseFramesCantBeWrittenEndsNonZeroAfterItsShutdown) {
    // A full disk under the sink folder: the first frame's file finds no room.
    const std::string lock = temp_folder("lock");
    const std::string sink = temp_folder("sink");
    SmallMount full(sink);
    if (!full.ok) GTEST_SKIP() << full.why;
    ASSERT_TRUE(full.fill());
    const std::string errors = sink + ".stderr";
    const pid_t pid = start_velmora({"win"}, {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=5", "VELMORA_SINK=" + sink,
                                              "XDG_RUNTIME_DIR=" + lock},
                                    errors);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(wait_velmora(pid, std::chrono::seconds(120)), 1);
    const std::string log = read_text(errors);
    const size_t failure =
        log.find("frame sink: can't write " + sink + "/frame000000.tga: No space left on device, writing stopped\n");
    EXPECT_NE(failure, std::string::npos) << log;
    EXPECT_NE(log.find("> core < average fps", failure), std::string::npos) << log;  // the normal shutdown
    unlink(errors.c_str());
    ::umount2(sink.c_str(), MNT_DETACH);
    full.ok = false;
    remove_tree(sink);
    remove_tree(lock);
}

// A pack whose timeline cues state scripts that insert themselves or fire their own triggers
// (the shipped pack keeps its own timeline): every frame's replay pass returns, each cycle is
// cut with one log line, and the run ends after its frames with exit 0.
TEST(VelmoraBinaryTest, StatesAndTriggersThatFeedThemselvesLeaveTheFrameLoopRunning) {
    const std::string folder = temp_folder("loops"), lock = temp_folder("lock");
    ASSERT_FALSE(folder.empty());
    const std::string source_dir = VELMORA_SOURCE_DIR, binary_dir = VELMORA_BINARY_DIR;
    const std::string tree = folder + "/tree";
    ASSERT_EQ(std::system(("cp -r " + source_dir + "/content/pack " + tree).c_str()), 0);
    struct Loop {
        const char* file;
        const char* text;
        const char* cut;  // what the cut line names
    };
    const Loop loops[] = {
        {"loop_self.crs", "log,cue loop_self\r\ninsert,state.tesbrak\\loop_self.crs\r\n",
         "insert,state.tesbrak\\loop_self.crs"},
        {"loop_a.crs", "insert,state.tesbrak\\loop_b.crs\r\n", "insert,state.tesbrak\\loop_a.crs"},
        {"loop_b.crs", "log,cue loop_b\r\ninsert,state.tesbrak\\loop_a.crs\r\n", nullptr},
        {"loop_plus.crs", "00:00:00.000,insert+,state.tesbrak\\loop_plus.crs\r\n",
         "insert+,state.tesbrak\\loop_plus.crs"},
        {"loop_cmd.crs", "cmd,log,cue loop_cmd;insert,state.tesbrak\\loop_cmd.crs\r\n",
         "insert,state.tesbrak\\loop_cmd.crs"},
        {"loop_position.crs", "trigger,module_position,1,1,module_position,1,1\r\nmodule_position,1,1\r\n",
         "trigger,module_position,1,1,module_position,1,1"},
        {"loop_instrument.crs", "trigger,module_instrument,3,module_instrument,3,on\r\nmodule_instrument,3,on\r\n",
         "trigger,module_instrument,3,module_instrument,3,on"},
    };
    std::string timeline = "timeline(0, \"scene00_noise.crs\");\n";
    int32_t at = 100;
    for (const Loop& loop : loops) {
        std::ofstream(tree + "/state.tesbrak/" + loop.file, std::ios::binary) << loop.text;
        if (loop.cut) timeline += "timeline(" + std::to_string(at += 100) + ", \"" + loop.file + "\");\n";
    }
    std::ofstream(tree + "/timeline_demo.js", std::ios::binary) << timeline;
    const std::string pack = binary_dir + "/tools-host/velmora_packwriter --out-dat " + folder +
                             "/velmora.dat --raw-list " + source_dir + "/content/pack-raw.txt " + tree + " " +
                             binary_dir + "/generated/pack > /dev/null";
    ASSERT_EQ(std::system(pack.c_str()), 0);
    // The program without a pack of its own reads the velmora.dat beside it.
    ASSERT_EQ(symlink((binary_dir + "/app/velmora-unpacked").c_str(), (folder + "/velmora").c_str()), 0);

    const pid_t pid = start_velmora({"win"}, {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=200", "VELMORA_STEP_MS=20",
                                              "XDG_RUNTIME_DIR=" + lock},
                                    "", folder);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(wait_velmora(pid, std::chrono::seconds(120)), 0);
    const std::string log = read_text(folder + "/velmora.log");
    EXPECT_NE(log.find("cue scene00_noise"), std::string::npos) << log;
    for (const Loop& loop : loops) {
        if (!loop.cut) continue;
        const std::string line =
            std::string("Record chain cut: ") + loop.cut + " comes back to itself at one show time\n";
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
        EXPECT_EQ(log.find(line), log.rfind(line)) << line;
    }
    remove_tree(folder);
    remove_tree(lock);
}

// Ten starts in a row under an address-space limit that leaves no room for the frame buffers:
// each says why and ends with code 1. A software GL renderer short of memory can wait inside
// its teardown for good; the end after a failed start waits for it only so long.
TEST(VelmoraBinaryTest, AStartWithoutRoomForTheFrameBuffersEndsWithCodeOne) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory needs far more address space than the limit leaves";
#endif
    constexpr rlim_t LIMIT = rlim_t{768} << 20;  // the renderer's threads fit, the frame buffers do not
    // Ten runs at once, each with its own runtime folder and error output.
    constexpr int RUNS = 10;
    std::string locks[RUNS], errors[RUNS];
    pid_t pids[RUNS];
    for (int run = 0; run < RUNS; ++run) {
        locks[run] = temp_folder("lock");
        errors[run] = locks[run] + ".stderr";
        pids[run] = start_velmora({"win"}, {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=3", "XDG_RUNTIME_DIR=" + locks[run]},
                                  errors[run], run_folder, LIMIT);
    }
    for (int run = 0; run < RUNS; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        ASSERT_GT(pids[run], 0);
        // A hang guard only: an ended run takes a few seconds at most.
        EXPECT_EQ(wait_velmora(pids[run], std::chrono::seconds(60)), 1) << read_text(errors[run]);
        // Which allocation fails first varies from run to run (the renderer's threads take
        // their memory as they start); most often the frame buffers.
        const std::string log = read_text(errors[run]);
        EXPECT_NE(log.find("FATAL: "), std::string::npos) << log;
        unlink(errors[run].c_str());
        remove_tree(locks[run]);
    }
}

TEST(VelmoraBinaryTest, ADamagedAppendedPackWithoutDataFileRunsWithoutItsPackAndSaysSo) {
    const std::string lock = temp_folder("lock");
    const std::string folder = temp_folder("bare");
    {
        std::ifstream in(run_folder + "/velmora", std::ios::binary);
        std::string program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(program.size(), 100u);
        program.back() = char(program.back() ^ 0xff);  // the end of the pack's trailer banner
        std::ofstream(folder + "/velmora", std::ios::binary) << program;
        ASSERT_EQ(chmod((folder + "/velmora").c_str(), 0755), 0);
    }
    const std::string errors = folder + "/stderr";
    const pid_t pid = start_velmora({"win"}, {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=3", "XDG_RUNTIME_DIR=" + lock},
                                    errors, folder);
    ASSERT_GT(pid, 0);
    // It ends by itself (no crash, no hang); without the pack's blend table its start then fails.
    EXPECT_GE(wait_velmora(pid, std::chrono::seconds(120)), 0);
    const std::string log = read_text(errors);
    const std::string line = "datapack: no readable pack in the program and no velmora.dat: the program runs without its pack\n";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line), log.rfind(line));
    remove_tree(folder);
    remove_tree(lock);
}

// The test runs' configuration lines reach the live engine: a resolution the built-in lines
// leave open is taken, a built-in line ("render_mth=4") keeps its value.
TEST(VelmoraBinaryTest, AddedConfigurationLinesSetTheResolutionButChangeNoBuiltInLine) {
    const std::string lock = temp_folder("lock"), sink = temp_folder("sink");
    ASSERT_FALSE(lock.empty());
    ASSERT_FALSE(sink.empty());
    const std::string errors = sink + ".stderr";
    const pid_t pid = start_velmora({"win"}, {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=3", "VELMORA_STEP_MS=40",
                                              "VELMORA_SINK=" + sink, "XDG_RUNTIME_DIR=" + lock,
                                              "VELMORA_INI_LINES=resolution=800x600;render_mth=0"},
                                    errors);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(wait_velmora(pid, std::chrono::seconds(120)), 0);
    const std::vector<std::string> frames = files_in(sink);
    EXPECT_EQ(frames.size(), 3u);
    for (const std::string& name : frames) {
        int width = 0, height = 0;
        EXPECT_TRUE(tga_size(sink + "/" + name, width, height)) << name;
        EXPECT_EQ(width, 800) << name;
        EXPECT_EQ(height, 600) << name;
    }
    const std::string log = read_text(errors);
    EXPECT_NE(log.find("> core < using 4 render threats\n"), std::string::npos) << log;
    unlink(errors.c_str());
    remove_tree(sink);
    remove_tree(lock);
}

// Scripted keys reach the engine at their frames: Left Ctrl held over Print Screen asks for a
// recording (a log line of its own, so the held Ctrl arrived in order), and Escape at frame 9
// ends the run after that frame, with the "fastquit" the built-in lines give.
TEST(VelmoraBinaryTest, ScriptedKeysReachTheEngineAtTheirFrames) {
    const std::string lock = temp_folder("lock"), sink = temp_folder("sink");
    ASSERT_FALSE(lock.empty());
    ASSERT_FALSE(sink.empty());
    const std::string script = sink + ".input", errors = sink + ".stderr";
    std::ofstream(script) << "9 key Escape\n"
                             "3 down Left Ctrl\n"
                             "4 key PrintScreen\n"
                             "5 up Left Ctrl\n";
    const pid_t pid = start_velmora({"win"}, {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=60", "VELMORA_STEP_MS=40",
                                              "VELMORA_SINK=" + sink, "XDG_RUNTIME_DIR=" + lock,
                                              "VELMORA_INPUT=" + script},
                                    errors);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(wait_velmora(pid, std::chrono::seconds(120)), 0);
    EXPECT_EQ(files_in(sink).size(), 10u);  // frames 0 to 9
    const std::string log = read_text(errors);
    const size_t asked = log.find("AVI recording is not available\n");
    EXPECT_NE(asked, std::string::npos) << log;
    EXPECT_EQ(asked, log.rfind("AVI recording is not available\n"));
    EXPECT_NE(log.find("> core < average fps"), std::string::npos) << log;  // the normal shutdown
    unlink(script.c_str());
    unlink(errors.c_str());
    remove_tree(sink);
    remove_tree(lock);
}

// A script that can't be read ends the run with code 1 before the engine starts, and says
// which line (or that the file itself) could not be read.
TEST(VelmoraBinaryTest, AnUnreadableInputScriptEndsTheRunWithCodeOne) {
    const std::string lock = temp_folder("lock"), sink = temp_folder("sink");
    ASSERT_FALSE(lock.empty());
    ASSERT_FALSE(sink.empty());
    const std::string script = sink + ".input", errors = sink + ".stderr";
    std::ofstream(script) << "0 key A\n\n2 key NoSuchKey\n3 key B\n";
    struct Case {
        std::string path, line;
    };
    const Case cases[] = {
        {script, "run hooks: VELMORA_INPUT \"" + script + "\" line 3 can't be read: \"2 key NoSuchKey\"\n"},
        {sink + "/missing", "run hooks: VELMORA_INPUT file \"" + sink + "/missing\" can't be read\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const pid_t pid = start_velmora({"win"}, {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=5", "VELMORA_SINK=" + sink,
                                                  "XDG_RUNTIME_DIR=" + lock, "VELMORA_INPUT=" + c.path},
                                        errors);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(wait_velmora(pid, std::chrono::seconds(60)), 1);
        const std::string log = read_text(errors);
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_EQ(log.find("> core <"), std::string::npos) << log;  // no engine started
        EXPECT_TRUE(files_in(sink).empty());
    }
    unlink(script.c_str());
    unlink(errors.c_str());
    remove_tree(sink);
    remove_tree(lock);
}
}  // namespace

// The opening of the show: its first scene is on from the first frames, and two runs in fixed
// steps give the same files byte for byte.
TEST(VelmoraBinaryTest, TheShowsOpeningRepeatsByteForByte) {
    const std::string lock = temp_folder("lock");
    ASSERT_FALSE(lock.empty());
    std::vector<std::string> runs[2];
    for (int run = 0; run < 2; ++run) {
        const std::string sink = temp_folder("sink");
        ASSERT_FALSE(sink.empty());
        const pid_t pid = start_velmora({"win"}, {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=8", "VELMORA_STEP_MS=20",
                                                  "VELMORA_SINK=" + sink, "XDG_RUNTIME_DIR=" + lock});
        ASSERT_GT(pid, 0);
        EXPECT_EQ(wait_velmora(pid, std::chrono::seconds(120)), 0);
        const std::vector<std::string> frames = files_in(sink);
        ASSERT_EQ(frames.size(), 8u);
        for (const std::string& name : frames) {
            const std::string bytes = read_text(sink + "/" + name);
            ASSERT_GT(bytes.size(), 18u);
            runs[run].push_back(bytes);
        }
        remove_tree(sink);
    }
    EXPECT_EQ(runs[0], runs[1]);
    ASSERT_FALSE(runs[0].empty());
    const std::string& last = runs[0].back();
    EXPECT_NE(last.find_first_not_of('\0', 18 + static_cast<unsigned char>(last[0])), std::string::npos)
        << "the first scene is not on";
    const std::string log = read_text(run_folder + "/velmora.log");
    EXPECT_NE(log.find("> faders < init"), std::string::npos);
    EXPECT_NE(log.find("> mixer < init"), std::string::npos);
    // The pack holds the fader maps and the mixer's pictures.
    EXPECT_EQ(log.find("faders: "), std::string::npos) << log;
    EXPECT_EQ(log.find("Datapack picture not found"), std::string::npos) << log;
    remove_tree(lock);
}
