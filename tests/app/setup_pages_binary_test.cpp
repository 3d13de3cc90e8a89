// The built program's setup pages on the launch screen, headless, driven by scripted input,
// in a working folder of the test's own: Alt+F1 shows page 0, Alt+F5 the report rising row by
// row, Ctrl+S then Y writes "velmora.ini" (the earlier file kept as ".bak"), and a line added
// through VELMORA_INI_LINES is saved as on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/binary_run.h"
#include "tests/free_port.h"

namespace fs = std::filesystem;

namespace {
const std::string program = std::string(VELMORA_BINARY_DIR) + "/run/velmora";

struct PagesRun {
    fs::path folder, sink, script, errors;
    int exit_code = -1;

    explicit PagesRun(const char* name) {
        folder = fs::temp_directory_path() / ("velmora-pages-" + std::string(name) + "-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "sink");
        sink = folder / "sink";
        script = folder / "input.txt";
        errors = folder / "stderr.txt";
    }
    ~PagesRun() { fs::remove_all(folder); }

    void run(const std::string& input, int frames, const std::string& ini_lines = "", const char* token = nullptr,
             const char* second_token = nullptr) {
        std::ofstream(script) << input;
        std::vector<std::string> env = {"VELMORA_HEADLESS=1",
                                        "VELMORA_FRAMES=" + std::to_string(frames),
                                        "VELMORA_STEP_MS=20",
                                        "VELMORA_SINK=" + sink.string(),
                                        "VELMORA_INPUT=" + script.string(),
                                        "VELMORA_MIDI=none",
                                        "XDG_RUNTIME_DIR=" + folder.string()};
        if (!ini_lines.empty()) env.push_back("VELMORA_INI_LINES=" + ini_lines);
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(folder.c_str()) != 0) _exit(127);
            const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || dup2(fd, 2) < 0) _exit(127);
            for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
            char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(token),
                            const_cast<char*>(token ? second_token : nullptr), nullptr};
            execv(program.c_str(), argv);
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
    std::string log() const { return read_file_bytes(errors); }
};

using Frame = SinkFrame;

Frame read_frame(const fs::path& sink, int n) { return read_sink_frame(sink_frame_path(sink, n)); }

// Rows 0-70 of the report box whose middle cell is filled (the box's colour F7 background).
int box_rows(const Frame& f) {
    int n = 0;
    for (int y = 0; y <= 70; ++y) {
        const std::vector<uint32_t> c = f.cell(60, y);
        if (std::all_of(c.begin(), c.end(), [&](uint32_t p) { return p == c[0]; }) && c[0] != 0) ++n;
    }
    return n;
}
}  // namespace

TEST(SetupPagesBinaryTest, AltF1ShowsPageZeroAndAltF5TheReportRising) {
    PagesRun run("show");
    run.run("2 down Left Alt\n2 key F1\n3 up Left Alt\n10 down Left Alt\n10 key F5\n11 up Left Alt\n", 170);
    ASSERT_EQ(run.exit_code, 0) << run.log();
    const Frame launch = read_frame(run.sink, 1);
    const Frame page0 = read_frame(run.sink, 8);
    ASSERT_EQ(page0.width, launch.width);
    ASSERT_GE(page0.height, 640);
    // The page frame's patterned border and the first option rows cover the launch picture.
    EXPECT_NE(page0.cell(2, 2), launch.cell(2, 2));
    bool border = false;
    for (int y = 300; y < 332; ++y)
        for (int x = 0; x < 4; ++x) border |= page0.at(x, y) != 0;
    EXPECT_TRUE(border);
    EXPECT_NE(page0.cell(0, 40), launch.cell(0, 40));
    // The report rises: more rows of its box 400 ms later, all 70 once 2800 ms have passed.
    const int early = box_rows(read_frame(run.sink, 16));
    const int later = box_rows(read_frame(run.sink, 36));
    const int done = box_rows(read_frame(run.sink, 165));
    EXPECT_GT(early, 0);
    EXPECT_GT(later, early);
    EXPECT_GT(done, later);
    EXPECT_GE(done, 68);
}

// Without a file the pages start from the first-run lines, and saving them writes those lines.
TEST(SetupPagesBinaryTest, CtrlSThenYSavesTheFirstRunLinesAsTheGoldenFile) {
    PagesRun run("save");
    run.run("2 down Left Alt\n2 key F1\n3 up Left Alt\n5 down Left Ctrl\n5 key S\n6 up Left Ctrl\n8 key Y\n", 40);
    ASSERT_EQ(run.exit_code, 0) << run.log();
    const std::string golden = read_file_bytes(fs::path(VELMORA_SOURCE_DIR) / "tests/gui/data/setup_first_run.ini");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(read_file_bytes(run.folder / "velmora.ini"), golden);
    EXPECT_FALSE(fs::exists(run.folder / "velmora.ini.new"));
}

// With a file the pages show its values; the save keeps the old file as ".bak", and a row
// the file does not set (fastquit) is written behind ";".
TEST(SetupPagesBinaryTest, CtrlSThenYSavesTheFilesValuesAndKeepsTheOldOne) {
    PagesRun run("save-file");
    const std::string old = "interactive\r\nbpm=140\r\nsource_slider\r\n";
    std::ofstream(run.folder / "velmora.ini", std::ios::binary) << old;
    run.run("2 down Left Alt\n2 key F1\n3 up Left Alt\n5 down Left Ctrl\n5 key S\n6 up Left Ctrl\n8 key Y\n", 40);
    ASSERT_EQ(run.exit_code, 0) << run.log();
    EXPECT_EQ(read_file_bytes(run.folder / "velmora.ini.bak"), old);
    // The file's own lines keep their places (the first one too), the rows it lacks follow.
    const std::string saved = "\r\n" + read_file_bytes(run.folder / "velmora.ini");
    EXPECT_EQ(saved.rfind(std::string("\r\n") + old, 0), 0u) << saved;
    for (const char* line : {"\r\ninteractive\r\n", "\r\nbpm=140\r\n", "\r\nsource_slider\r\n", "\r\n;fastquit\r\n",
                             "\r\n;source_render\r\n", "\r\n;resolution=640x480\r\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line << saved;
    EXPECT_EQ(saved.find("\r\nfastquit\r\n"), std::string::npos);
}

TEST(SetupPagesBinaryTest, ALineOfTheTestsConfigurationShowsOnItsPageAndIsSavedAsOn) {
    const std::string keys = "2 down Left Alt\n2 key F2\n3 up Left Alt\n5 down Left Ctrl\n5 key S\n6 up Left Ctrl\n8 key Y\n";
    PagesRun base("lines-base");
    base.run(keys, 40);
    PagesRun run("lines");
    run.run(keys, 40, "source_slider;midi_mixer_xfade=7");
    ASSERT_EQ(base.exit_code, 0) << base.log();
    ASSERT_EQ(run.exit_code, 0) << run.log();
    // Page 1 differs in one row only, the slider's, from its label toggle on.
    const Frame off = read_frame(base.sink, 4), on = read_frame(run.sink, 4);
    ASSERT_EQ(off.width, on.width);
    std::vector<int> rows;
    int first_column = 120;
    for (int cy = 0; cy < 79; ++cy)
        for (int cx = 0; cx < 120; ++cx)
            if (off.cell(cx, cy) != on.cell(cx, cy)) {
                if (rows.empty() || rows.back() != cy) rows.push_back(cy);
                first_column = std::min(first_column, cx);
            }
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(first_column % 60, 2);  // the toggle's glyphs open the row of either column
    const std::string saved = read_file_bytes(run.folder / "velmora.ini");
    EXPECT_NE(saved.find("\r\nsource_slider\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\nmidi_mixer_xfade=7\r\n"), std::string::npos);
    EXPECT_EQ(saved.find(";source_slider"), std::string::npos);
}

// The road to the live engine without any hook in the configuration: the pages toggle
// "interactive" and pick the GUI for the primary display, save & run writes the file and the
// relaunched program runs the engine with those lines in force.
TEST(SetupPagesBinaryTest, SaveAndRunStartsTheEngineWithTheSavedLines) {
    PagesRun run("walk");
    std::ofstream(run.folder / "velmora.ini", std::ios::binary) << "log\r\ndisplay_primary=output\r\nsource_noise\r\n";
    run.run("2 down Left Alt\n2 key F1\n3 up Left Alt\n5 click 17 91\n7 click 722 28\n"
            "9 down Left Ctrl\n9 key R\n10 up Left Ctrl\n12 key Y\n",
            40);
    ASSERT_EQ(run.exit_code, 0) << run.log();
    const std::string saved = read_file_bytes(run.folder / "velmora.ini");
    EXPECT_NE(saved.find("\r\ninteractive\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\ndisplay_primary=gui\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\nsource_noise\r\n"), std::string::npos) << saved;
    const std::string log = run.log();
    const size_t init = log.find("> gui setup < init");
    const size_t relaunch = log.find("> gui setup < relaunch", init);
    ASSERT_NE(init, std::string::npos) << log;
    const size_t second = log.find("> gui setup < config saved", init);
    ASSERT_NE(second, std::string::npos) << log;
    EXPECT_NE(log.find("INI: interactive", second), std::string::npos) << log;
    EXPECT_NE(log.find("INI: display_primary gui", second), std::string::npos) << log;
    EXPECT_NE(log.find("> engine < init", second), std::string::npos) << log;
    EXPECT_EQ(log.find("> gui setup < init", init + 1), std::string::npos) << log;
    EXPECT_EQ(relaunch, std::string::npos);  // save & run starts the file, not the WATCH tokens
}

// Broken configuration files named on the command line: a log line naming the fault, and a
// running program (the file's good lines in force) or the setup screen, never a crash.
TEST(SetupPagesBinaryTest, BrokenConfigurationFilesGiveALogLineAndARunningProgram) {
    struct Case {
        const char* name;
        std::string text;  // empty: no file at all
        const char* log_part;
        bool setup_screen;
    } cases[] = {
        {"binary", std::string("log\r\n\0\x01\x7f\xfe", 9), "holds a binary byte", true},
        {"huge", "log\r\n" + std::string(10 << 20, 'x') + "\r\n", "more than", true},
        {"missing", "", "ERROR: can't open config file: broken.ini", true},
        {"outside", "log\r\nstate_dir=../../etc\r\nsource_noise\r\n", "line 2 names a path outside", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PagesRun run(c.name);
        if (!c.text.empty()) std::ofstream(run.folder / "broken.ini", std::ios::binary) << c.text;
        run.run("", 6, "", "broken.ini");
        ASSERT_EQ(run.exit_code, 0) << run.log();
        const std::string log = run.log();
        EXPECT_NE(log.find(c.log_part), std::string::npos) << log;
        EXPECT_EQ(log.find("> gui setup < init") != std::string::npos, c.setup_screen) << log;
        EXPECT_EQ(log.find("> engine < init") != std::string::npos, !c.setup_screen) << log;
    }
}

// The build's live.ini starts the live engine in one step: the GUI on the primary display,
// OSC on 127.0.0.1, the tools that open no device, no timeline script, no "fastquit".
TEST(SetupPagesBinaryTest, TheBuildsLiveIniStartsTheLiveEngine) {
    const fs::path live = fs::path(program).parent_path() / "live.ini";
    const std::string text = read_file_bytes(live);
    ASSERT_FALSE(text.empty()) << live;
    for (const char* line : {"\r\ninteractive\r\n", "\r\ndisplay_primary=gui\r\n", "\r\nosc_ip=127.0.0.1\r\n",
                             "\r\nsource_noise\r\n", "\r\nsource_copper\r\n", "\r\ntool_painter\r\n",
                             "\r\ntool_launchpad\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    for (const char* key : {"fastquit", "timeline_js", "source_capture", "tool_shaders"})
        EXPECT_EQ(text.find(std::string("\n") + key), std::string::npos) << key;
    PagesRun run("live");
    // A port of this run's own: other programs on the machine may hold the file's.
    const std::string copy = with_free_osc_port(text);
    ASSERT_FALSE(copy.empty());
    std::ofstream(run.folder / "live.ini", std::ios::binary) << copy;
    run.run("", 20, "", "live.ini");
    ASSERT_EQ(run.exit_code, 0) << run.log();
    const std::string log = run.log();
    EXPECT_NE(log.find("INI: tool_painter"), std::string::npos) << log;
    EXPECT_NE(log.find("> primary < gui"), std::string::npos) << log;
    EXPECT_NE(log.find("> osc < listening on 127.0.0.1:"), std::string::npos) << log;
    EXPECT_EQ(log.find("> gui setup < init"), std::string::npos) << log;
}

namespace {
// The build's live.ini with an OSC port of this run's own (other programs on the machine may
// hold the file's), written into the run's folder; returns the text written.
std::string live_ini_into(const fs::path& folder) {
    const std::string text = with_free_osc_port(read_file_bytes(fs::path(program).parent_path() / "live.ini"));
    if (text.empty()) return {};
    std::ofstream(folder / "live.ini", std::ios::binary) << text;
    return text;
}
}  // namespace

// "setup" beside a named file opens the launch screen's pages on that file: they show its
// values, save & run writes it (the old one kept as ".bak") and the relaunched program runs
// the engine with it.
TEST(SetupPagesBinaryTest, TheSetupTokenEditsANamedFileAndSaveAndRunStartsIt) {
    PagesRun run("named");
    const std::string old = live_ini_into(run.folder);
    ASSERT_FALSE(old.empty());
    // The click turns "interactive" off: the file has it on.
    run.run("2 down Left Alt\n2 key F1\n3 up Left Alt\n5 click 17 91\n"
            "9 down Left Ctrl\n9 key R\n10 up Left Ctrl\n12 key Y\n",
            40, "", "setup", "live.ini");
    ASSERT_EQ(run.exit_code, 0) << run.log();
    EXPECT_EQ(read_file_bytes(run.folder / "live.ini.bak"), old);
    EXPECT_FALSE(fs::exists(run.folder / "velmora.ini"));
    const std::string saved = read_file_bytes(run.folder / "live.ini");
    EXPECT_NE(saved.find("\r\n;interactive\r\n"), std::string::npos) << saved;
    for (const char* line : {"\r\ndisplay_primary=gui\r\n", "\r\ntool_painter\r\n", "\r\nosc_ip=127.0.0.1\r\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line << saved;
    const std::string log = run.log();
    const size_t init = log.find("> gui setup < init");
    ASSERT_NE(init, std::string::npos) << log;
    const size_t written = log.find("> gui setup < config saved: live.ini", init);
    ASSERT_NE(written, std::string::npos) << log;
    EXPECT_NE(log.find("INI: tool_painter", written), std::string::npos) << log;
    EXPECT_EQ(log.find("INI: interactive", written), std::string::npos) << log;
    EXPECT_NE(log.find("> engine < init", written), std::string::npos) << log;
}

// WATCH from a screen opened for a named file starts the show with that file too.
TEST(SetupPagesBinaryTest, WatchFromANamedFilesScreenRelaunchesWithThatFile) {
    PagesRun run("named-watch");
    ASSERT_FALSE(live_ini_into(run.folder).empty());
    run.run("3 key Return\n", 30, "", "setup", "live.ini");
    ASSERT_EQ(run.exit_code, 0) << run.log();
    const std::string log = run.log();
    const size_t relaunch = log.find("> gui setup < relaunch: live.ini fs hdr fgpu");
    ASSERT_NE(relaunch, std::string::npos) << log;
    EXPECT_NE(log.find("INI: tool_painter", relaunch), std::string::npos) << log;
    EXPECT_NE(log.find("> engine < init", relaunch), std::string::npos) << log;
    EXPECT_EQ(log.find("> gui setup < init", relaunch), std::string::npos) << log;
}

// The first-run lines as the setup saves them name what the pack holds: the replay of
// "welcome.crs" and the painter, copper and render sources.
TEST(SetupPagesBinaryTest, TheFirstRunLinesStartTheirWelcomeSet) {
    PagesRun run("first-run");
    fs::copy_file(fs::path(VELMORA_SOURCE_DIR) / "tests/gui/data/setup_first_run.ini", run.folder / "first.ini");
    run.run("", 30, "", "first.ini");
    ASSERT_EQ(run.exit_code, 0) << run.log();
    const std::string log = run.log();
    EXPECT_NE(log.find("> REPLAY < welcome.crs"), std::string::npos) << log;
    EXPECT_EQ(log.find("not found: welcome.crs"), std::string::npos) << log;
    for (const char* name : {"painter", "copper", "render"})
        EXPECT_NE(log.find(std::string("INI: source_") + name), std::string::npos) << name;
}

namespace {
// A file's lines with their endings, as it holds them.
std::vector<std::string> lines_with_endings(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t from = 0; from < text.size();) {
        const size_t to = text.find('\n', from);
        const size_t end = to == std::string::npos ? text.size() : to + 1;
        lines.push_back(text.substr(from, end - from));
        from = end;
    }
    return lines;
}
}  // namespace

// The pages keep the set: a save of the build's live.ini with lines of the user's own (keys no
// page has a row for, remarks, odd spacing and capitals, a line the reader skips, a line ending
// of another editor) keeps every line in its place byte for byte, but for the row the user
// switched off; the rows with no line in the file follow, each behind ";" as they are off. The
// file keeps its mode.
TEST(SetupPagesBinaryTest, ASaveKeepsEveryLineOfTheFileTheRowsDoNotChange) {
    PagesRun run("keep-lines");
    std::string old = live_ini_into(run.folder);
    ASSERT_FALSE(old.empty());
    old += "# my own notes\r\nsource_plasma\r\nmy_key=Some Value\r\n\r\n  Spaced_Key = Spaced Value  \r\n"
           "lf_only=1\n; a remark\r\nosc_address=/show\r\nsource_noise\r\nf3=noise\r\n";
    std::ofstream(run.folder / "mix.ini", std::ios::binary) << old;
    fs::permissions(run.folder / "mix.ini", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The click turns "interactive" off: the file has it on.
    run.run("2 down Left Alt\n2 key F1\n3 up Left Alt\n5 click 17 91\n"
            "9 down Left Ctrl\n9 key S\n10 up Left Ctrl\n12 key Y\n",
            40, "", "setup", "mix.ini");
    ASSERT_EQ(run.exit_code, 0) << run.log();
    ASSERT_NE(run.log().find("> gui setup < config saved: mix.ini"), std::string::npos) << run.log();
    EXPECT_EQ(read_file_bytes(run.folder / "mix.ini.bak"), old);
    const std::vector<std::string> before = lines_with_endings(old);
    const std::vector<std::string> after = lines_with_endings(read_file_bytes(run.folder / "mix.ini"));
    ASSERT_GT(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i], before[i] == "interactive\r\n" ? ";interactive\r\n" : before[i]) << "line " << i + 1;
    for (size_t i = before.size(); i < after.size(); ++i) {
        EXPECT_TRUE(after[i][0] == ';' || after[i][0] == '#') << "line " << i + 1 << ": " << after[i];
        EXPECT_EQ(after[i].substr(after[i].size() - 2), "\r\n") << "line " << i + 1;
    }
    EXPECT_EQ(fs::status(run.folder / "mix.ini").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// The setup save meets links a user (or someone else) left: one to a pipe, or to a file that is
// no configuration, is refused with a line saying why, and one at the backup's or at a
// temporary name is never written through; in every case the file the link leads to keeps its
// bytes, kind and mode, and nothing new appears beside it.
TEST(SetupPagesBinaryTest, ASaveNeverWritesThroughALinkToAPipeAnotherFileOrItsBackupsName) {
    enum Plant { PIPE, OTHER_TEXT, BACKUP, NEW_NAME };
    const struct {
        const char* name;
        Plant plant;
        const char* logged;  // the refusal's line, or nullptr: the save goes through
    } cases[] = {
        {"a link to a pipe", PIPE, "ERROR: config not saved: set.ini is a pipe, not a plain file"},
        {"a link to another file", OTHER_TEXT, "ERROR: config not saved: set.ini holds no configuration line"},
        {"a link at the backup's name", BACKUP, nullptr},
        {"a link at the new file's name", NEW_NAME, nullptr},
    };
    const std::string keys = "2 down Left Alt\n2 key F1\n3 up Left Alt\n5 down Left Ctrl\n5 key S\n6 up Left Ctrl\n8 key Y\n";
    const std::string old = "log\r\nbpm=140\r\nsource_slider\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PagesRun run(("links-" + std::to_string(int(c.plant))).c_str());
        const fs::path outside = run.folder / "outside", ini = run.folder / "set.ini";
        fs::create_directories(outside);
        std::ofstream(outside / "theirs.txt", std::ios::binary) << "root:x:0:0:root:/root:/bin/bash\n";
        fs::permissions(outside / "theirs.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                                    fs::perms::others_read);
        ASSERT_EQ(mkfifo((outside / "pipe").c_str(), 0644), 0);
        if (c.plant == PIPE) fs::create_symlink(outside / "pipe", ini);
        if (c.plant == OTHER_TEXT) fs::create_symlink(outside / "theirs.txt", ini);
        if (c.plant == BACKUP || c.plant == NEW_NAME) {
            std::ofstream(ini, std::ios::binary) << old;
            fs::create_symlink(outside / "theirs.txt", run.folder / (c.plant == BACKUP ? "set.ini.bak" : "set.ini.new"));
        }
        const std::vector<std::string> before = folder_state(outside);
        run.run(keys, 40, "", "setup", "set.ini");
        const std::string log = run.log();
        EXPECT_EQ(folder_state(outside), before) << log;
        if (c.logged) {
            EXPECT_EQ(run.exit_code, 1) << log;  // a save that wrote nothing fails the headless run
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
            EXPECT_EQ(log.find("config saved"), std::string::npos) << log;
            EXPECT_TRUE(fs::is_symlink(ini));
            EXPECT_FALSE(fs::exists(fs::symlink_status(run.folder / "set.ini.bak")));
        } else {
            EXPECT_EQ(run.exit_code, 0) << log;
            EXPECT_NE(log.find("> gui setup < config saved: set.ini"), std::string::npos) << log;
            EXPECT_EQ(fs::symlink_status(ini).type(), fs::file_type::regular);
            EXPECT_NE(read_file_bytes(ini).find("\r\nbpm=140\r\n"), std::string::npos);
            if (c.plant == BACKUP) {
                EXPECT_EQ(fs::symlink_status(run.folder / "set.ini.bak").type(), fs::file_type::regular);
                EXPECT_EQ(read_file_bytes(run.folder / "set.ini.bak"), old);
            } else {
                EXPECT_TRUE(fs::is_symlink(run.folder / "set.ini.new"));
            }
        }
        // Nothing of the save is left in the folder but the file and its backup.
        for (const auto& entry : fs::directory_iterator(run.folder)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name[0] != '.' || name.find(".tmp") == std::string::npos) << name;
        }
    }
}

// A pipe made under the file's name after the start, which the reader took as a plain file: the
// save's own check refuses it (it would replace the pipe with a file) with its line, and the
// pipe stays. In a window under Xvfb, keys by xdotool, so that the pipe is made before the
// save whatever the machine's pace.
TEST(SetupPagesBinaryTest, APipeMadeAfterTheStartIsRefusedByTheSaveItself) {
    ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0) << "xdotool is missing: run scripts/setup.sh";
    XServer server;
    ASSERT_FALSE(server.display.empty()) << "no X server (Xvfb) came up";
    PagesRun run("pipe-later");
    const fs::path ini = run.folder / "set.ini";
    std::ofstream(ini, std::ios::binary) << "log\r\nbpm=140\r\nsource_slider\r\n";
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(run.folder.c_str()) != 0) _exit(127);
        const int fd = open(run.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, 2) < 0) _exit(127);
        for (const std::string& e : {"DISPLAY=" + server.display, std::string("SDL_VIDEODRIVER=x11"),
                                     std::string("SDL_AUDIODRIVER=dummy"), std::string("VELMORA_MIDI=none"),
                                     "XDG_RUNTIME_DIR=" + run.folder.string()})
            putenv(strdup(e.c_str()));
        execl(program.c_str(), program.c_str(), "setup", "set.ini", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    const bool up = file_shows(run.errors, "> gui setup < init", 90);
    EXPECT_TRUE(up) << run.log();
    const std::string refusal = "ERROR: config not saved: set.ini is a pipe, not a plain file";
    if (up) {
        fs::remove(ini);
        ASSERT_EQ(mkfifo(ini.c_str(), 0644), 0);
        const auto xdotool = [&](const std::string& args) {
            return std::system(("DISPLAY=" + server.display + " xdotool " + args).c_str());
        };
        // Keys reach the window once it is shown; a slow start (a sanitizer build) may still
        // lose the first ones, so the steps are pressed again until the save answers.
        const std::string shown = "DISPLAY=" + server.display + " timeout 60 xdotool search --sync --onlyvisible --pid " +
                                  std::to_string(pid) + " >/dev/null";
        EXPECT_EQ(std::system(shown.c_str()), 0) << "the window never showed";
        bool refused = false;
        for (int attempt = 0; attempt < 5 && !refused; ++attempt) {
            for (const char* what : {"alt+F1", "ctrl+s", "y"}) {
                EXPECT_EQ(xdotool(std::string("key ") + what), 0) << what;
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
            refused = file_shows(run.errors, refusal, 8);
        }
        EXPECT_TRUE(refused) << run.log();
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    const std::string log = run.log();
    EXPECT_EQ(log.find("config saved"), std::string::npos) << log;
    EXPECT_EQ(fs::symlink_status(ini).type(), fs::file_type::fifo);
    EXPECT_FALSE(fs::exists(fs::symlink_status(run.folder / "set.ini.bak")));
}
