// The launch screen in process: the window's widgets by date, the release title's colours,
// the keys that relaunch and prompt, the status line and the configuration save.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "core/gui_shared.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/log.h"
#include "core/timing.h"
#include "gfx/gui_dirty.h"
#include "gui/gui.h"
#include "gui/setup/options.h"
#include "gui/setup/setup.h"
#include "guikit/core/gui_core.h"
#include "guikit/widgets/widget_types.h"

namespace fs = std::filesystem;

namespace {
constexpr uint8_t SCAN_ESC = 1, SCAN_SPACE = 57, SCAN_ENTER = 28, SCAN_F3 = 61;
constexpr uint8_t VK_Y = 89, VK_N = 78, VK_S = 83, VK_M = 77, VK_F3 = 0x72;

struct Relaunch {
    std::string path;
    std::vector<std::string> words;
};
std::vector<Relaunch> relaunches;
void record_exec(const std::string& path, const std::vector<std::string>& words) {
    relaunches.push_back({path, words});
}

// 2026-12-<day> at hh:mm UTC, seconds since 1970.
std::time_t utc(int day, int hour, int minute) {
    return 1796083200 + (day - 1) * 86400 + hour * 3600 + minute * 60;  // 1796083200 = 2026-12-01
}
std::time_t clock_value = 0;
std::time_t fixed_clock() {
    return clock_value;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SetupLaunch : public ::testing::Test {
protected:
    void SetUp() override {
        gui_core_reset_for_test();
        restart();
        setup_options_reset();
        gui_install_hooks();
        gui_dirty_clear();
        relaunches.clear();
        app_state = 0;
        time_now = 0;
        gui_width = 960;
        gui_height = 296;
        clock_value = utc(20, 12, 0);
    }
    // A launch screen not built yet, with the recorded relaunch and the test's clock.
    static void restart() {
        setup_reset_for_test();
        gui_core_reset_for_test();
        setup_shell.exec = record_exec;
        setup_shell.exe_path = "/opt/velmora";
        setup_clock = fixed_clock;
    }
    void TearDown() override {
        setup_reset_for_test();
        gui_core_reset_for_test();
        engine_hooks_reset();
        app_state = 0;
        time_now = 0;
    }

    static int widget_count() {
        int n = 0;
        for (const GuiWidget* w = setup_main_window.widgets; w; w = w->next) ++n;
        return n;
    }
    static std::vector<int32_t> widget_types() {
        std::vector<int32_t> types;
        for (const GuiWidget* w = setup_main_window.widgets; w; w = w->next) types.push_back(w->type);
        return types;
    }
    static void key(uint8_t vk, uint8_t scan, uint8_t modifiers = 0) {
        engine_hooks.gui.gui_key(vk, scan, modifiers, true);
        engine_hooks.gui.gui_key(vk, scan, modifiers, false);
    }
    // A left click at GUI pixel (x, y): press, then release.
    static void click(int32_t x, int32_t y) {
        const uint8_t down[3] = {1, 0, 0}, up[3] = {0, 0, 0};
        engine_hooks.gui.gui_mouse(x, y, down, down, 0);
        engine_hooks.gui.gui_mouse(x, y, up, up, 0);
    }
    static void refresh() { gui_refresh_windows(); }
};
}  // namespace

TEST_F(SetupLaunch, TheReleaseTitleJoinsTheWindowFrom23To27DecemberInUtc) {
    struct Case {
        std::time_t when;
        bool title;
    };
    const Case cases[] = {
        {utc(22, 12, 0), false},
        {utc(23, 0, 0), true},
        {utc(25, 18, 0), true},
        {utc(27, 23, 59), true},
        {utc(28, 0, 0), false},
        // 00:30 on the 23rd one hour east of UTC is still the 22nd; on the 28th still the 27th.
        {utc(22, 23, 30), false},
        {utc(27, 23, 30), true},
    };
    for (const Case& c : cases) {
        restart();
        clock_value = c.when;
        gui_setup_init();
        // The last is the place of Esc's question.
        const std::vector<int32_t> with = {GUI_WIDGET_PICTURE, GUI_WIDGET_INPUT_FN, GUI_WIDGET_TEXT_FN,
                                           GUI_WIDGET_TOGGLE, GUI_WIDGET_BUTTON, GUI_WIDGET_TEXT_FN};
        const std::vector<int32_t> without = {GUI_WIDGET_PICTURE, GUI_WIDGET_INPUT_FN, GUI_WIDGET_TOGGLE,
                                              GUI_WIDGET_BUTTON, GUI_WIDGET_TEXT_FN};
        EXPECT_EQ(widget_types(), c.title ? with : without) << c.when;
        EXPECT_EQ(widget_count(), c.title ? 6 : 5);
    }
}

TEST_F(SetupLaunch, TheStartResetsTheGuiToTheWindowsSize) {
    gui_capture = 1;
    gui_redraw_count = 7;
    gui_width = 1283;
    gui_height = 720;
    gui_setup_init();
    EXPECT_EQ(gui_area_w, 160);
    EXPECT_EQ(gui_area_h, 90);
    EXPECT_EQ(gui_capture, 0);
    EXPECT_EQ(gui_redraw_count, 2);
    EXPECT_EQ(gui_pointer_x, 512);
    EXPECT_EQ(gui_pointer_y, 384);
    EXPECT_EQ(tgt_dirty_on.load(), 1);
    EXPECT_STREQ(setup_main_window.title, "SETUP MAIN");
    EXPECT_EQ(setup_main_window.visible, 1);
    EXPECT_EQ(setup_main_window.w, 100);
    // The toggle and the button are printed at once; the toggle shows the flag (on).
    const auto cell = [](int32_t x, int32_t y) { return gui_grid_chars[y * gui_grid_cols + x]; };
    EXPECT_EQ(cell(1, 35), 'f');
    EXPECT_EQ(cell(12, 35), 162);
    EXPECT_EQ(cell(13, 35), 163);
    EXPECT_EQ(cell(57, 35), 133);
    EXPECT_EQ(cell(58, 35), 'W');
    EXPECT_EQ(cell(63, 35), 134);
}

TEST_F(SetupLaunch, TheTitleColoursRunWithTheEngineTime) {
    struct Case {
        int32_t time;
        std::vector<std::string> first;  // the colour codes of the first characters
    };
    const Case cases[] = {
        {0, {"#08#Q", "#0a#U", "#0c#I"}},
        {13, {"#07#Q", "#04#U", "#0f#I", "#08#M"}},
        {-13, {"#07#Q", "#04#U", "#0f#I", "#08#M"}},
        {INT32_MIN, {"#08#Q", "#0a#U"}},
    };
    for (const Case& c : cases) {
        time_now = c.time;
        const std::string text = setup_title_text(0, nullptr);
        EXPECT_EQ(text.size(), 220u);
        for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(text.substr(5 * i, 5), c.first[i]) << c.time;
    }
    time_now = 0;
    EXPECT_EQ(std::string(setup_title_text(0, nullptr)).substr(5 * 8, 5), "#08#r");  // presents' r
}

TEST_F(SetupLaunch, EnterSpaceAndAltSpaceRelaunchWithTheLaunchOptions) {
    struct Case {
        uint8_t vk, scan, modifiers;
    };
    const Case cases[] = {
        {VK_RETURN, SCAN_ENTER, 0}, {VK_SPACE, SCAN_SPACE, 0}, {VK_SPACE, SCAN_SPACE, MOD_ALT}};
    for (const Case& c : cases) {
        relaunches.clear();
        app_state = 0;
        restart();
        gui_setup_init();
        key(c.vk, c.scan, c.modifiers);
        ASSERT_EQ(relaunches.size(), 1u) << int(c.vk);
        EXPECT_EQ(relaunches[0].path, "/opt/velmora");
        EXPECT_EQ(relaunches[0].words, (std::vector<std::string>{"fs", "hdr", "fgpu"}));
        EXPECT_EQ(app_state.load(), 2);
        EXPECT_EQ(setup_prompt, 3);
        EXPECT_EQ(setup_prompt_answer, 0);
    }
    // A click on the toggle turns full screen off; the next refresh prints the off mark.
    relaunches.clear();
    app_state = 0;
    restart();
    gui_setup_init();
    click(8 * 3, 8 * 35 + 3);
    EXPECT_EQ(setup_opt_fullscreen, 0);
    refresh();
    EXPECT_EQ(gui_grid_chars[35 * gui_grid_cols + 12], 160);
    key(VK_RETURN, SCAN_ENTER);
    ASSERT_EQ(relaunches.size(), 1u);
    EXPECT_EQ(relaunches[0].words, (std::vector<std::string>{"win", "hdr", "fgpu"}));
}

TEST_F(SetupLaunch, TheWatchButtonRelaunchesAndAClickOutsideTheWindowReachesNothing) {
    gui_width = 1280;
    gui_height = 720;
    gui_setup_init();
    click(850, 8 * 35 + 3);  // beyond the window's 100 cells
    EXPECT_TRUE(relaunches.empty());
    EXPECT_EQ(setup_opt_fullscreen, 1);
    click(8 * 60, 8 * 35 + 3);  // on "WATCH"
    ASSERT_EQ(relaunches.size(), 1u);
    EXPECT_EQ(relaunches[0].words, (std::vector<std::string>{"fs", "hdr", "fgpu"}));
}

// Opened for a named file, the screen starts the show with that file, so the new program
// reads the same configuration.
TEST_F(SetupLaunch, WatchFromANamedFilesScreenRelaunchesWithItsName) {
    gui_width = 1280;
    gui_height = 720;
    setup_shell.config_file_name = "live.ini";
    gui_setup_init();
    click(8 * 60, 8 * 35 + 3);
    ASSERT_EQ(relaunches.size(), 1u);
    EXPECT_EQ(relaunches[0].words, (std::vector<std::string>{"live.ini", "fs", "hdr", "fgpu"}));
}

TEST_F(SetupLaunch, AProgramThatCantBeStartedIsLoggedAndMarksTheRunFailed) {
    setup_shell.exec = nullptr;  // the real start, of a program that is not there
    setup_shell.exe_path = (fs::temp_directory_path() / "velmora-no-such-program" / "velmora").string();
    gui_setup_init();
    key(VK_RETURN, SCAN_ENTER);
    EXPECT_EQ(setup_relaunch_failed, 1);
    EXPECT_EQ(app_state.load(), 2);
    const std::vector<std::string> last = log_recent_text(1);
    EXPECT_NE(last[0].find("ERROR: can't start"), std::string::npos) << last[0];
}

TEST_F(SetupLaunch, PromptKeys) {
    gui_setup_init();
    // Y and M do nothing without a prompt... M starts the reconnect only with none waiting.
    key(VK_Y, 21);
    EXPECT_EQ(setup_prompt_answer, 0);
    // Esc with no prompt starts prompt 3.
    time_now = 500;
    key(VK_ESCAPE, SCAN_ESC);
    EXPECT_EQ(setup_prompt, 3);
    EXPECT_EQ(setup_prompt_time, 500);
    key(VK_M, 50);
    EXPECT_EQ(setup_midi_reconnect, 0);
    // Ctrl+S over prompt 3 gives prompt 1 and restarts its time.
    time_now = 900;
    key(VK_S, 31, MOD_CTRL);
    EXPECT_EQ(setup_prompt, 1);
    EXPECT_EQ(setup_prompt_time, 900);
    // Y with Ctrl held does nothing; with Shift it answers yes.
    key(VK_Y, 21, MOD_CTRL);
    EXPECT_EQ(setup_prompt_answer, 0);
    key(VK_Y, 21, MOD_SHIFT);
    EXPECT_EQ(setup_prompt_answer, 1);
    // A new prompt clears the answer; N and Esc answer no.
    key(VK_S, 31, MOD_CTRL);
    EXPECT_EQ(setup_prompt_answer, 0);
    key(VK_N, 49);
    EXPECT_EQ(setup_prompt_answer, 2);
    key('R', 19, MOD_CTRL);
    EXPECT_EQ(setup_prompt, 2);
    key(VK_ESCAPE, SCAN_ESC);
    EXPECT_EQ(setup_prompt_answer, 2);
    EXPECT_EQ(setup_prompt, 2);
    // Alt+F3 only remembers the page (no page windows in this build).
    key(VK_F3, SCAN_F3, MOD_ALT);
    EXPECT_EQ(setup_page, 2);
    EXPECT_TRUE(relaunches.empty());
    EXPECT_EQ(app_state.load(), 0);
}

TEST_F(SetupLaunch, TheStatusLineShowsThePromptWithItsAnimation) {
    // Colour codes, then the five animation cells as character codes.
    struct Case {
        int32_t time;
        const char* head;       // the first five cells of prompt 1
        const char* animation;  // the animation's characters
    };
    const Case cases[] = {
        {0, "#08# #0a# #0c# #0f# #01#S", "(  Y)"},
        {200, "#08# #0a# #0c# #0f# #01#S", "( Y/)"},
        {13, "#07# #04# #0f# #08# #0a#S", "(  Y)"},
        {2800, "#08# #0a# #0c# #0f# #01#S", "(  Y)"},
    };
    for (const Case& c : cases) {
        setup_prompt = 1;
        setup_prompt_answer = 0;
        setup_prompt_time = c.time;
        time_now = c.time;
        const std::string text = setup_save_config(0, nullptr);
        EXPECT_EQ(text.substr(0, 25), c.head) << c.time;
        std::string animation;
        for (size_t at = 24 * 5; at < text.size();) {
            const size_t open = text.find('~', at), close = text.find('~', open + 1);
            animation += static_cast<char>(std::atoi(text.substr(open + 1, close - open - 1).c_str()));
            at = close + 1;
        }
        EXPECT_EQ(animation, c.animation) << c.time;
    }
    // No prompt: 29 blanks.
    setup_prompt = 0;
    EXPECT_EQ(std::string(setup_save_config(0, nullptr)), std::string(29, ' '));
}

TEST_F(SetupLaunch, APromptLapsesAfterTenSeconds) {
    setup_prompt = 2;
    setup_prompt_time = 1000;
    time_now = 11000;
    setup_save_config(0, nullptr);
    EXPECT_EQ(setup_prompt, 2);
    time_now = 11001;
    setup_save_config(0, nullptr);
    EXPECT_EQ(setup_prompt, 0);
    // The shell's quit request becomes prompt 3.
    app_state = 1;
    setup_save_config(0, nullptr);
    EXPECT_EQ(setup_prompt, 3);
    EXPECT_EQ(setup_prompt_time, 11001);
}

class SetupSave : public SetupLaunch {
protected:
    void SetUp() override {
        SetupLaunch::SetUp();
        folder = fs::temp_directory_path() / ("velmora-setup-save-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        config = folder / "velmora.ini";
        std::ofstream(config, std::ios::binary) << "old lines\r\n";
    }
    void TearDown() override {
        fs::remove_all(folder);
        SetupLaunch::TearDown();
    }
    void answer(uint8_t prompt) {
        setup_prompt = prompt;
        setup_prompt_answer = 1;
        setup_prompt_time = 0;
        time_now = 10;
        setup_save_config(0, nullptr);
    }
    fs::path folder, config;
};

TEST_F(SetupSave, YesToPromptOneSavesAndKeepsTheOldFileAsBackup) {
    std::ofstream(folder / "velmora.ini.bak") << "older";
    fs::permissions(folder / "velmora.ini.bak", fs::perms::owner_read);
    setup_shell.config_file_name = config.string();
    // The new file keeps the old one's mode.
    fs::permissions(config, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    answer(1);
    EXPECT_EQ(app_state.load(), 2);
    EXPECT_EQ(setup_prompt, 0);
    EXPECT_EQ(read_file(folder / "velmora.ini.bak"), "old lines\r\n");
    const std::string saved = read_file(config);
    EXPECT_EQ(saved.rfind("###########################\r\n# Velmora config file #\r\n", 0), 0u);
    const std::string last = "\r\n;midi_relative_master=0\r\n";  // the last table's last line
    EXPECT_EQ(saved.substr(saved.size() - last.size()), last);
    EXPECT_EQ(fs::status(config).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_FALSE(fs::exists(folder / "velmora.ini.new"));
    EXPECT_TRUE(relaunches.empty());
    // A file saved where there was none is the owner's alone.
    fs::remove(config);
    answer(1);
    EXPECT_EQ(fs::status(config).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// A configuration that is a link to a file elsewhere: the file it names is saved (its backup
// beside it) and the link stays.
TEST_F(SetupSave, ALinkedConfigurationSavesTheFileItNames) {
    fs::create_directories(folder / "sets");
    fs::rename(config, folder / "sets" / "real.ini");
    fs::create_symlink(fs::path("sets") / "real.ini", config);
    setup_shell.config_file_name = config.string();
    answer(1);
    EXPECT_TRUE(fs::is_symlink(config));
    EXPECT_EQ(read_file(folder / "sets" / "real.ini.bak"), "old lines\r\n");
    EXPECT_NE(read_file(folder / "sets" / "real.ini").find("# Startup & Engine"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "velmora.ini.bak"));
    EXPECT_FALSE(fs::exists(folder / "sets" / "real.ini.new"));
}

// The writer's new file, as a folder we may not write gives it, or as a full disk takes it.
int refused_open(int, const char*, int, mode_t) {
    errno = EACCES;
    return -1;
}
int full_disk_open(int dir, const char* name, int flags, mode_t mode) {
    if (flags & O_DIRECTORY) return ::openat(dir, name, flags, mode);
    return ::open("/dev/full", O_WRONLY | O_CLOEXEC);
}

// Where the file system gives the old file no second name (a hard link), the backup is a copy
// of the old bytes with the old mode; where the copy fails too, nothing is saved: the old file
// stays as it was, and the log says why.
int no_link(int, const char*, int, const char*) {
    errno = EPERM;
    return -1;
}
int backup_refused_open(int dir, const char* path, int flags, mode_t mode) {
    if (std::strstr(path, ".ini.bak")) {
        errno = EACCES;
        return -1;
    }
    return ::openat(dir, path, flags, mode);
}

TEST_F(SetupSave, WithoutAHardLinkTheBackupIsACopyOfTheOldFile) {
    const struct {
        const char* name;
        int (*open)(int, const char*, int, mode_t);
        bool backup;
    } cases[] = {{"the copy", atomic_file_real_calls.openat, true},
                 {"the copy refused too", backup_refused_open, false}};
    setup_shell.config_file_name = config.string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(folder / "velmora.ini.bak");
        std::ofstream(config, std::ios::binary | std::ios::trunc) << "old lines\r\n";
        fs::permissions(config, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        struct stat old_file {};
        ASSERT_EQ(::stat(config.c_str(), &old_file), 0);
        atomic_file_calls.linkat = no_link;
        atomic_file_calls.openat = c.open;
        const size_t logged = log_count();
        answer(1);
        atomic_file_calls = atomic_file_real_calls;
        std::string said;
        for (const std::string& line : log_recent_text(log_count() - logged)) said += line + "\n";
        if (c.backup) {
            EXPECT_EQ(app_state.load(), 2);
            EXPECT_NE(read_file(config).find("# Startup & Engine"), std::string::npos);
            EXPECT_NE(said.find("config saved"), std::string::npos) << said;
            struct stat backup {};
            ASSERT_EQ(::lstat((folder / "velmora.ini.bak").c_str(), &backup), 0);
            EXPECT_TRUE(S_ISREG(backup.st_mode));
            EXPECT_NE(backup.st_ino, old_file.st_ino) << "the backup is the old file's own second name";
            EXPECT_EQ(backup.st_mode & 0777, 0640u);
            EXPECT_EQ(read_file(folder / "velmora.ini.bak"), "old lines\r\n");
            EXPECT_EQ(said.find("can't keep the backup"), std::string::npos) << said;
        } else {
            EXPECT_EQ(app_state.load(), 0);  // the pages stay open
            EXPECT_EQ(read_file(config), "old lines\r\n");
            EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "velmora.ini.bak")));
            EXPECT_NE(said.find("config not saved: can't keep the backup"), std::string::npos) << said;
            EXPECT_EQ(said.find("config saved"), std::string::npos) << said;
        }
        // Nothing else is left beside the file and its backup.
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "velmora.ini" || name == "velmora.ini.bak") << name;
        }
        app_state = 0;
    }
}

TEST_F(SetupSave, AFileThatCantBeWrittenKeepsTheOldOneAndSaysSo) {
    const struct {
        const char* name;
        int (*open)(int, const char*, int, mode_t);
        const char* logged;
    } cases[] = {
        {"can't be created", refused_open, "ERROR: can't create config file"},
        {"disk full", full_disk_open, "ERROR: can't write config file"},
    };
    setup_shell.config_file_name = config.string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        atomic_file_calls.openat = c.open;
        const size_t logged = log_count();
        answer(1);
        atomic_file_calls = atomic_file_real_calls;
        EXPECT_EQ(read_file(config), "old lines\r\n");
        EXPECT_FALSE(fs::exists(folder / "velmora.ini.bak"));
        ASSERT_GT(log_count(), logged);
        const std::vector<std::string> last = log_recent_text(1);
        EXPECT_NE(last[0].find(c.logged), std::string::npos) << last[0];
        // The screen stays, saying so, for another try or Esc.
        EXPECT_EQ(app_state.load(), 0);
        EXPECT_NE(std::string(setup_save_config(0, nullptr)).find("NOT SAVED: CAN'T WRITE"), std::string::npos);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}), 1);  // no new file left
    }
}

// What the save must not replace stays as it is, the status line saying why: a pipe or a folder
// under the name, or a file the reader refused at the start.
TEST_F(SetupSave, APipeAFolderOrAFileTheReaderRefusedIsLeftAsItIsAndTheStatusLineSaysWhy) {
    enum Plant { PIPE, FOLDER, REFUSED };
    const std::string theirs = "root:x:0:0:root:/root:/bin/bash\n";
    const struct {
        const char* name;
        Plant plant;
        const char* status;
    } cases[] = {{"pipe.ini", PIPE, "NOT SAVED: A PIPE"},
                 {"folder.ini", FOLDER, "NOT SAVED: A FOLDER"},
                 {"refused.ini", REFUSED, "NOT SAVED: NOT CONFIG TEXT"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path named = folder / c.name;
        switch (c.plant) {
            case PIPE: ASSERT_EQ(mkfifo(named.c_str(), 0644), 0); break;
            case FOLDER: fs::create_directories(named); break;
            case REFUSED:
                std::ofstream(named, std::ios::binary) << theirs;
                ASSERT_EQ(ini_load(named.c_str(), false, false), 1);
                break;
        }
        const fs::file_type type = fs::symlink_status(named).type();
        setup_shell.config_file_name = named.string();
        answer(1);
        EXPECT_EQ(app_state.load(), 0);
        EXPECT_NE(std::string(setup_save_config(0, nullptr)).find(c.status), std::string::npos);
        EXPECT_EQ(fs::symlink_status(named).type(), type);
        EXPECT_EQ(c.plant == REFUSED ? read_file(named) : theirs, theirs);
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder / (std::string(c.name) + ".bak"))));
        // The line goes when it lapses.
        time_now = 10 + 10001;
        EXPECT_EQ(std::string(setup_save_config(0, nullptr)).find("NOT SAVED"), std::string::npos);
    }
}

TEST_F(SetupSave, YesToPromptTwoSavesVelmoraIniHereAndRelaunchesWithItsName) {
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    answer(2);
    fs::current_path(before);
    EXPECT_EQ(app_state.load(), 2);
    EXPECT_EQ(read_file(folder / "velmora.ini.bak"), "old lines\r\n");
    EXPECT_NE(read_file(config).find("# Startup & Engine"), std::string::npos);
    ASSERT_EQ(relaunches.size(), 1u);
    EXPECT_EQ(relaunches[0].words, std::vector<std::string>{"velmora.ini"});
}

TEST_F(SetupSave, NoOrALapsedPromptSavesNothing) {
    setup_shell.config_file_name = config.string();
    setup_prompt = 1;
    setup_prompt_answer = 2;
    time_now = 10;
    setup_save_config(0, nullptr);
    EXPECT_EQ(setup_prompt, 0);
    EXPECT_EQ(app_state.load(), 0);
    EXPECT_EQ(read_file(config), "old lines\r\n");
}

TEST_F(SetupLaunch, TheReconnectsPausesHoldItsStepWhileTheScreenRuns) {
    gui_setup_init();
    key(VK_M, 50);
    ASSERT_EQ(setup_midi_reconnect, 1);
    time_now = 0;
    std::string text;
    for (int i = 0; i < 4; ++i) text = setup_save_config(0, nullptr);  // steps 2..5
    EXPECT_EQ(setup_midi_reconnect, 5);
    EXPECT_EQ(text, "#08#>RECONNECTING MIDI DEVICE(S)<");
    setup_midi_reconnect_tick(2);
    // Held for 1000 ms: refreshes go on, the step stays.
    time_now = 999;
    setup_save_config(0, nullptr);
    setup_midi_reconnect_tick(2);
    EXPECT_EQ(setup_midi_reconnect, 5);
    time_now = 1000;
    for (int i = 0; i < 10; ++i) {
        text = setup_save_config(0, nullptr);
        setup_midi_reconnect_tick(2);
    }
    EXPECT_EQ(setup_midi_reconnect, 15);
    EXPECT_EQ(text, "#04# !! NO MIDI DEVICE FOUND !!  ");
    time_now = 2999;
    setup_save_config(0, nullptr);
    EXPECT_EQ(setup_midi_reconnect, 15);
    time_now = 3000;
    for (int i = 0; i < 5; ++i) {
        setup_save_config(0, nullptr);
        setup_midi_reconnect_tick(2);
    }
    EXPECT_EQ(setup_midi_reconnect, 0);
}
