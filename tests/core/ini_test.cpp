// Configuration table: line syntax, first-key-wins look-ups and the getters' answers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/ini.h"
#include "core/log.h"

namespace {

class IniTest : public ::testing::Test {
protected:
    void SetUp() override { ini_clear_for_test(); }
    void TearDown() override { ini_clear_for_test(); }
};

TEST_F(IniTest, BuiltInLinesAndTheirGetters) {
    ASSERT_EQ(ini_load("velmora.ini", false, false), 0);
    EXPECT_EQ(ini_row_count(), 33);
    EXPECT_EQ(ini_get_int_clamped("fps_max", 1, 99), 99);         // built-in 120
    EXPECT_EQ(ini_get_int_clamped("no_such_key", 1, 99), -1);     // missing: not clamped
    EXPECT_EQ(ini_get_int("no_such_key"), -1);
    EXPECT_EQ(ini_get_int("bpm"), 123);
    EXPECT_STREQ(ini_get_str("timeline_music"), "pellorind.mp3"); // stored lower case
    EXPECT_STREQ(ini_get_str("state_dir"), "state.tesbrak\\");
    EXPECT_STREQ(ini_get_str("no_such_key"), "");
    EXPECT_EQ(ini_has("FPS_MAX"), 0);                              // keys asked with capitals never match
    // A bare flag: present, no value, reads as 0.
    EXPECT_EQ(ini_has("log"), 1);
    EXPECT_EQ(ini_has_value("log"), 0);
    EXPECT_EQ(ini_get_int("log"), 0);
    EXPECT_EQ(ini_get_int_clamped("log", 5, 9), 5);
    EXPECT_STREQ(ini_get_str("display_primary"), "output");
    EXPECT_EQ(ini_has("gui_windowed"), 0);
}

TEST_F(IniTest, DisplayLinesFollowTheStartFlags) {
    struct Case { bool windowed, second; int rows; const char* primary; const char* secondary; bool gui; } cases[] = {
        {true, false, 34, "output", "", true},
        {true, true, 34, "output", "", true},  // a windowed start wins
        {false, true, 33, "", "output", false},
        {false, false, 33, "output", "", false},
    };
    for (auto& c : cases) {
        ini_clear_for_test();
        ini_load("velmora.ini", c.windowed, c.second);
        EXPECT_EQ(ini_row_count(), c.rows);
        EXPECT_STREQ(ini_get_str("display_primary"), c.primary);
        EXPECT_STREQ(ini_get_str("display_secondary"), c.secondary);
        EXPECT_EQ(ini_has("gui_windowed"), c.gui ? 1 : 0);
    }
}

// A test run's added lines sit between the built-in and the display lines: they add keys and
// display roles and change no built-in line; none at all changes nothing.
TEST_F(IniTest, AddedLinesFollowTheBuiltInsAndPrecedeTheDisplayLines) {
    struct Case {
        const char* added;
        bool windowed;
        int rows;
        const char* key;
        const char* value;
    } cases[] = {
        {nullptr, false, 33, "resolution", ""},
        {"", false, 33, "resolution", ""},
        {"resolution=800x600;render_mth=0", false, 35, "resolution", "800x600"},
        {"resolution=800x600;render_mth=0", false, 35, "render_mth", "4"},  // the built-in line holds
        {";;resolution=1024x768;", false, 34, "resolution", "1024x768"},  // empty lines are nothing
        {" bpm = 90 ;#note;interactive", false, 35, "bpm", "123"},
        {" bpm = 90 ;#note;interactive", false, 35, "interactive", ""},
        {"display_primary=gui", true, 35, "display_primary", "gui"},  // before the windowed start's "output"
        {"display_secondary=gui", false, 34, "display_secondary", "gui"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.added ? c.added : "(null)") + " " + c.key);
        ini_clear_for_test();
        ASSERT_EQ(ini_load("velmora.ini", c.windowed, false, c.added), 0);
        EXPECT_EQ(ini_row_count(), c.rows);
        EXPECT_STREQ(ini_get_str(c.key), c.value);
        if (c.key == std::string("interactive")) {
            EXPECT_EQ(ini_has("interactive"), 1);
        }
        // The display line is still there behind any added one.
        EXPECT_EQ(ini_has("display_primary"), 1);
    }
}

TEST_F(IniTest, FirstRowWinsAndRemovalPassesOverOneRow) {
    ini_load("velmora.ini", false, false);
    // "fastquit" stands twice: one removal leaves the second copy.
    ini_remove("fastquit");
    EXPECT_EQ(ini_has("fastquit"), 1);
    ini_remove("fastquit");
    EXPECT_EQ(ini_has("fastquit"), 0);
    EXPECT_EQ(ini_has(""), 1);  // the emptied rows read as the empty key
    // A removed key reads as missing to every getter.
    ini_remove("glgpu");
    EXPECT_EQ(ini_has("glgpu"), 0);
    ini_remove("bpm");
    EXPECT_EQ(ini_get_int("bpm"), -1);
    EXPECT_EQ(ini_get_int_clamped("bpm", 1, 999), -1);
    EXPECT_STREQ(ini_get_str("bpm"), "");
    EXPECT_EQ(ini_value_is("bpm", "123"), 0);
    EXPECT_EQ(ini_value_is_number("bpm"), 0);
    ini_remove("not_there");  // changes nothing
    EXPECT_EQ(ini_row_count(), 33);

    // A later line with the same key is shadowed until the first one goes.
    ini_add_line("res_x=640");
    EXPECT_EQ(ini_get_int("res_x"), 1280);
    ini_remove("res_x");
    EXPECT_EQ(ini_get_int("res_x"), 640);
}

TEST_F(IniTest, LineSyntax) {
    struct Case { const char* line; const char* key; const char* value; bool stored; } cases[] = {
        {"; comment", nullptr, nullptr, false},
        {"# comment", nullptr, nullptr, false},
        {"", nullptr, nullptr, false},
        {"   ", nullptr, nullptr, false},  // blanks only are nothing, as in a file
        {" ;Starts With Blank", ";starts with blank", "", true},  // only the first character marks a comment
        {"  Render_Cores  =  AUTO ", "render_cores", "auto", true},
        {"flag_Only", "flag_only", "", true},
        {"a=b=c", "a", "b=c", true},
        {"=value", "", "value", true},
        {"tab\t=x", "tab\t", "x", true},  // tabs are not blanks
    };
    for (auto& c : cases) {
        ini_clear_for_test();
        ini_add_line(c.line);
        ASSERT_EQ(ini_row_count(), c.stored ? 1 : 0) << '"' << c.line << '"';
        if (!c.stored) continue;
        EXPECT_EQ(ini_has(c.key), 1) << c.line;
        EXPECT_STREQ(ini_get_str(c.key), c.value) << c.line;
    }
    ini_clear_for_test();
    ini_add_line("Render_Cores=AUTO");
    EXPECT_EQ(ini_value_is("render_cores", "auto"), 1);
    EXPECT_EQ(ini_value_is("render_cores", "AUTO"), 0);
    EXPECT_EQ(ini_value_is("render_cores", "aut"), 0);
}

TEST_F(IniTest, NumbersAndValueTests) {
    for (const char* line : {"n=42", "neg= -7x", "word=abc", "empty=", "digits=007", "sign=+5"}) ini_add_line(line);
    struct Case { const char* key; int32_t value; int is_number; int has_value; } cases[] = {
        {"n", 42, 1, 1}, {"neg", -7, 0, 1}, {"word", 0, 0, 1}, {"empty", 0, 1, 0},
        {"digits", 7, 1, 1}, {"sign", 5, 0, 1}, {"missing", -1, 0, 0},
    };
    for (auto& c : cases) {
        EXPECT_EQ(ini_get_int(c.key), c.value) << c.key;
        EXPECT_EQ(ini_value_is_number(c.key), c.is_number) << c.key;
        EXPECT_EQ(ini_has_value(c.key), c.has_value) << c.key;
    }
    EXPECT_EQ(ini_get_int_clamped("n", 0, 10), 10);
    EXPECT_EQ(ini_get_int_clamped("neg", 0, 10), 0);
    EXPECT_EQ(ini_get_int_clamped("word", 1, 10), 1);  // no digits reads 0, then clamped
}

TEST_F(IniTest, LinesThatDoNotFitAreRefusedWithALogLine) {
    const std::string long_key(64, 'k');
    const std::string long_value = "v=" + std::string(64, 'x');
    const std::string fits = std::string(63, 'k') + "=" + std::string(63, 'v');
    ini_add_line(long_key.c_str());
    ini_add_line(long_value.c_str());
    EXPECT_EQ(ini_row_count(), 0);
    EXPECT_NE(log_recent_text(1).at(0).find("ignored"), std::string::npos);
    ini_add_line(fits.c_str());
    EXPECT_EQ(ini_row_count(), 1);
    EXPECT_STREQ(ini_get_str(std::string(63, 'k').c_str()), std::string(63, 'v').c_str());

    ini_clear_for_test();
    for (int i = 0; i < INI_TABLE_ROWS; ++i) ini_add_line(("row" + std::to_string(i) + "=" + std::to_string(i)).c_str());
    EXPECT_EQ(ini_row_count(), INI_TABLE_ROWS);
    ini_add_line("one_more=1");
    EXPECT_EQ(ini_row_count(), INI_TABLE_ROWS);
    EXPECT_EQ(ini_has("one_more"), 0);
    EXPECT_EQ(ini_get_int("row259"), 259);
}

TEST_F(IniTest, FirstRunLinesAndDump) {
    ini_setup_defaults();
    EXPECT_EQ(ini_row_count(), 14);
    EXPECT_STREQ(ini_get_str("resolution"), "800x600");
    EXPECT_STREQ(ini_get_str("replay"), "welcome.crs");
    EXPECT_EQ(ini_has("tool_painter"), 1);

    ini_clear_for_test();
    ini_add_line("a=1");
    ini_add_line("flag");
    log_reset_for_test();
    ini_dump();
    const auto texts = log_recent_text(2);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "INI: a 1");
    EXPECT_EQ(texts[1], "INI: flag ");
}

}  // namespace

// ---- the configuration file ----
namespace {
std::string write_config(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
}

bool logged(const char* part, size_t last = 16) {
    for (const std::string& t : log_recent_text(last))
        if (t.find(part) != std::string::npos) return true;
    return false;
}
}  // namespace

// A file's lines are the whole configuration, in file order, then the test and display lines;
// nothing of the show's built-in lines is mixed in.
TEST_F(IniTest, AFileIsTheConfigurationWithoutTheBuiltInLines) {
    const std::string path = write_config("ini_file.ini", "interactive\r\n; a comment\r\nRES_X = 800\r\n"
                                                          "res_y=600\nsource_noise\ndisplay_primary=gui");
    ASSERT_EQ(ini_load(path.c_str(), false, false, "extra_flag;res_x=1"), 0);
    EXPECT_EQ(ini_from_file(), 1);
    EXPECT_EQ(ini_row_count(), 8);
    EXPECT_EQ(ini_get_int("res_x"), 800);  // the file's line comes first and wins
    EXPECT_EQ(ini_has("interactive"), 1);
    EXPECT_EQ(ini_has("extra_flag"), 1);
    EXPECT_STREQ(ini_get_str("display_primary"), "gui");
    EXPECT_EQ(ini_has("fastquit"), 0);
    EXPECT_EQ(ini_has("timeline_js"), 0);
    EXPECT_EQ(ini_has("source_render"), 0);
}

// Without a file: the show's lines, the first-run lines, or a refusal, as the caller asks.
TEST_F(IniTest, AMissingFileGivesTheLinesTheCallerNames) {
    const std::string path = ::testing::TempDir() + "ini_no_such_file.ini";
    ASSERT_EQ(ini_load(path.c_str(), false, false), 0);
    EXPECT_EQ(ini_from_file(), 0);
    EXPECT_EQ(ini_row_count(), 33);
    EXPECT_STREQ(ini_get_str("timeline_js"), "timeline_demo.js");
    ini_clear_for_test();
    ASSERT_EQ(ini_load(path.c_str(), false, false, nullptr, IniMissing::first_run), 0);
    EXPECT_STREQ(ini_get_str("replay"), "welcome.crs");
    EXPECT_STREQ(ini_get_str("display_primary"), "gui");
    EXPECT_EQ(ini_has("fastquit"), 0);
    ini_clear_for_test();
    EXPECT_EQ(ini_load(path.c_str(), false, false, nullptr, IniMissing::refuse), 1);
    EXPECT_EQ(ini_row_count(), 0);
}

// Broken files: a refused file installs nothing and says why; a line that does not read is
// skipped with its number and the rest of the file still counts.
TEST_F(IniTest, BrokenFilesAndLinesAreRefusedWithALogLine) {
    std::string many;
    for (int i = 0; i < 100000; ++i) many += "k" + std::to_string(i) + "\n";  // 789 kB
    struct Case {
        const char* name;
        std::string text;
        int result;
        int rows;  // rows of the table after the load (display line included)
        const char* log_part;
    } cases[] = {
        {"binary", std::string("log\nres_x=1\0\x01\x02\xff", 13), 1, 0, "binary byte"},
        {"ten_mb_line", "log\n" + std::string(10 << 20, 'a') + "\n", 1, 0, "more than"},
        {"many_lines", many, 0, INI_TABLE_ROWS, "rows are full"},
        {"long_line", "log\n" + std::string(64, 'k') + "=1\nbpm=99\n", 0, 3, "line 2 is longer"},
        {"no_key", "log\n = 5\nbpm=99\n", 0, 3, "line 2 has no key"},
        {"absolute_path", "log\nstate_dir=/etc/\nbpm=99\n", 0, 3, "line 2 names a path outside"},
        {"parent_path", "log\nbpm=99\nreplay=..\\..\\x.crs\n", 0, 3, "line 3 names a path outside"},
        {"drive_path", "log\nbpm=99\ntimeline_js=C:\\x.js\n", 0, 3, "line 3 names a path outside"},
        {"inside_path", "log\nstate_dir=state.tesbrak\\\nreplay=sets/..x.crs\n", 0, 4, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ini_clear_for_test();
        log_reset_for_test();
        const std::string path = write_config(std::string("ini_broken_") + c.name + ".ini", c.text);
        EXPECT_EQ(ini_load(path.c_str(), false, false), c.result);
        EXPECT_EQ(ini_row_count(), c.rows);
        if (c.log_part) {
            EXPECT_TRUE(logged(c.log_part)) << c.log_part;
        }
        if (c.result == 0) {
            EXPECT_EQ(ini_has("log"), c.text.rfind("log", 0) == 0 ? 1 : 0);
        }
        std::remove(path.c_str());
    }
    // A folder where the file should be is refused, not read.
    ini_clear_for_test();
    EXPECT_EQ(ini_load(::testing::TempDir().c_str(), false, false), 1);
}

// What a file's line must be depends on what its key names: numbers for the number keys, a
// place inside the data folders for the keys that name files and folders, anything for the
// rest (an OSC address starts with "/"). A line that does not read names its key and value.
TEST_F(IniTest, FileLinesAreCheckedByWhatTheirKeyNames) {
    struct Case {
        const char* line;
        const char* key;    // the key looked up afterwards
        const char* value;  // its value then; null: the line was skipped and the key is missing
        const char* log_part;
    } cases[] = {
        {"osc_address=/show", "osc_address", "/show", nullptr},
        {"osc_address=/Show/Deck", "osc_address", "/show/deck", nullptr},
        {"midi_control_device=/dev/snd/x", "midi_control_device", "/dev/snd/x", nullptr},
        {"osc_port=7777", "osc_port", "7777", nullptr},
        {"osc_port=0", "osc_port", "0", nullptr},  // a number: the receiver says what it makes of it
        {"res_y=-5", "res_y", "-5", nullptr},
        {"res_x = +800", "res_x", "+800", nullptr},
        {"osc_port=abc", "osc_port", nullptr, "line 2 is not a number (osc_port=abc): skipped"},
        {"osc_port=7777x", "osc_port", nullptr, "line 2 is not a number (osc_port=7777x): skipped"},
        {"osc_port=", "osc_port", nullptr, "line 2 is not a number (osc_port=): skipped"},
        {"fps_max", "fps_max", nullptr, "line 2 is not a number (fps_max=): skipped"},
        {"res_x=1e3", "res_x", nullptr, "line 2 is not a number (res_x=1e3): skipped"},
        {"FPS_Video=-", "fps_video", nullptr, "line 2 is not a number (fps_video=-): skipped"},
        {"state_dir=/etc/", "state_dir", nullptr,
         "line 2 names a path outside the data folders (state_dir=/etc/): skipped"},
        {"replay=sets/../../x.crs", "replay", nullptr,
         "line 2 names a path outside the data folders (replay=sets/../../x.crs): skipped"},
        {"root:x:0:0:root:/root:/bin/bash", "root:x:0:0:root:/root:/bin/bash", nullptr,
         "line 2 is not a configuration line: skipped"},
        {"two words", "two words", nullptr, "line 2 is not a configuration line: skipped"},
        {"capture_16:9", "capture_16:9", "", nullptr},
        {"source_mk-3d", "source_mk-3d", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ini_clear_for_test();
        log_reset_for_test();
        const std::string path = write_config("ini_kinds.ini", std::string("log\n") + c.line + "\nbpm=99\n");
        ASSERT_EQ(ini_load(path.c_str(), false, false), 0);
        EXPECT_EQ(ini_has("log"), 1);
        if (c.value) {
            EXPECT_EQ(ini_has(c.key), 1);
            EXPECT_STREQ(ini_get_str(c.key), c.value);
        } else {
            EXPECT_EQ(ini_has(c.key), 0);
        }
        EXPECT_EQ(ini_get_int("bpm"), 99);
        if (c.log_part) {
            EXPECT_TRUE(logged(c.log_part)) << c.log_part;
        } else {
            EXPECT_FALSE(logged("ini: "));
        }
        std::remove(path.c_str());
    }
}

// A file of some other kind under the name (a link to the password table, say) is no
// configuration: refused whole with one line that quotes none of it, so the "INI:" dump has
// nothing of it either. A file of which some lines read keeps those, and the dump shows only
// them; past 20 lines that do not read, the rest are counted.
TEST_F(IniTest, AFileOfAnotherKindIsRefusedAndTheDumpShowsOnlyKeptRows) {
    const std::string other = "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n"
                              "message of the day\n";
    std::string path = write_config("ini_other_kind.ini", other);
    log_reset_for_test();
    EXPECT_EQ(ini_load(path.c_str(), false, false), 1);
    EXPECT_EQ(ini_row_count(), 0);
    EXPECT_TRUE(logged("holds no configuration line (3 lines that do not read): not read"));
    for (const std::string& t : log_recent_text(16)) EXPECT_EQ(t.find("root"), std::string::npos) << t;
    std::remove(path.c_str());

    std::string mixed = "log\nbpm=99\n";
    for (int i = 0; i < 25; ++i) mixed += "user" + std::to_string(i) + ":x:/home/user\n";
    path = write_config("ini_mixed.ini", mixed);
    ini_clear_for_test();
    log_reset_for_test();
    ASSERT_EQ(ini_load(path.c_str(), false, false), 0);
    EXPECT_EQ(ini_row_count(), 3);  // log, bpm and the display line
    EXPECT_TRUE(logged("line 22 is not a configuration line: skipped", 64));
    EXPECT_FALSE(logged("line 23 ", 64));
    EXPECT_TRUE(logged("ini_mixed.ini: 5 more lines skipped"));
    log_reset_for_test();
    ini_dump();
    const std::vector<std::string> dump = log_recent_text(16);
    EXPECT_EQ(dump, (std::vector<std::string>{"INI: log ", "INI: bpm 99", "INI: display_primary output"}));
    std::remove(path.c_str());
}

// What lies under the name must be a plain file before a byte is read: a link is followed to
// one, anything else is refused with a line saying what it is. A pipe with no writer must not
// hold the reader: a writer opens it after three seconds (so that a reader stuck in its open
// ends), and the refusal must come well before that.
TEST_F(IniTest, OnlyAPlainFileOrALinkToOneIsRead) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(::testing::TempDir()) / ("ini_special_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "folder");
    {
        FILE* f = std::fopen((dir / "plain.ini").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("log\nbpm=99\n", f);
        std::fclose(f);
    }
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink(dir / "plain.ini", dir / "to_plain.ini");
    fs::create_symlink(dir / "folder", dir / "to_folder.ini");
    fs::create_symlink(dir / "pipe", dir / "to_pipe.ini");
    fs::create_symlink(dir / "gone.ini", dir / "to_nothing.ini");
    fs::create_symlink("/dev/null", dir / "to_device.ini");
    struct Case {
        const char* name;
        int result;
        const char* log_part;
    } cases[] = {
        {"plain.ini", 0, nullptr},
        {"to_plain.ini", 0, nullptr},
        {"folder", 1, "is a folder, not a plain file: not read"},
        {"to_folder.ini", 1, "is a folder, not a plain file: not read"},
        {"pipe", 1, "is a pipe, not a plain file: not read"},
        {"to_pipe.ini", 1, "is a pipe, not a plain file: not read"},
        {"to_device.ini", 1, "is a device, not a plain file: not read"},
        {"to_nothing.ini", 1, "is a link to nothing: not read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ini_clear_for_test();
        log_reset_for_test();
        const std::string path = (dir / c.name).string();
        std::atomic<bool> done{false};
        std::thread unblock([&] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (!done && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (done) return;
            const int fd = ::open((dir / "pipe").c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ini_load(path.c_str(), false, false, nullptr, IniMissing::refuse), c.result);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        done = true;
        unblock.join();
        if (c.result == 0) {
            EXPECT_EQ(ini_get_int("bpm"), 99);
            EXPECT_EQ(ini_from_file(), 1);
        } else {
            EXPECT_EQ(ini_row_count(), 0);
            EXPECT_TRUE(logged(c.log_part)) << c.log_part;
        }
    }
    fs::remove_all(dir);
}
