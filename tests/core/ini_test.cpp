// Configuration table: line syntax, first-key-wins look-ups and the getters' answers.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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
