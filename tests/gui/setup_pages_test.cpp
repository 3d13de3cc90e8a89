// The setup pages in process: the built-in configuration through the page build and the
// writer (golden file, read back), the error report and its box, the option rows' labels,
// MIDI learn and translation over the loopback MIDI devices, the device list texts, and the
// CPU name table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "control/midi/midi_input.h"
#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/log.h"
#include "core/timing.h"
#include "gui/setup/cpu.h"
#include "gui/setup/options.h"
#include "gui/setup/pages.h"
#include "gui/setup/setup.h"
#include "platform/midi.h"
#include "tests/gui/gui_fixture.h"

namespace fs = std::filesystem;

namespace {
// A file that can't be opened gives an empty string and no error, so a missing golden file shows
// up as a text difference. Binary mode keeps the CR LF pairs, which the comparison with the
// written text depends on.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The four tables as the save writes them.
std::string written_tables() { return setup_config_text(nullptr); }

// The state of every keyed row that a configuration file carries.
struct RowState {
    // The key is copied into a string, so a snapshot compares by content and stays valid while the
    // option tables are reset and filled again.
    std::string key;
    int on;
    int32_t value;
    std::string text;
    // The defaulted comparison covers the four members, which lets two whole snapshots be compared
    // as vectors, order of rows included.
    bool operator==(const RowState&) const = default;
};
// Walks the four tables in a fixed order, each up to the entry whose key is null. The text is
// taken from text rows alone; other kinds get an empty string, so for them on and value decide the
// comparison.
std::vector<RowState> row_states() {
    std::vector<RowState> states;
    for (const SetupOption* t : {setup_options_main.data(), setup_options_sources.data(),
                                 setup_options_midi_mixer.data(), setup_options_midi_misc.data()})
        for (const SetupOption* o = t; o->key; ++o)
            states.push_back({o->key, o->on, o->value, o->kind == SETUP_KIND_TEXT ? setup_option_text(*o) : ""});
    return states;
}

class SetupPages : public GuiTest {
protected:
    // The options, the ini lines and the MIDI state live in globals that outlast a test, so they
    // are reset here as well as in TearDown. The base set-up and the screen start come first; the
    // tests then find the clock at 0 and a redraw count of 2, which they compare with the
    // countdowns in the descriptors.
    void SetUp() override {
        GuiTest::SetUp();
        start(SETUP_GUI_W, SETUP_GUI_H);
        setup_reset_for_test();
        setup_options_reset();
        ini_clear_for_test();
        midi_in_reset_for_test();
        engine_options.interactive_mode = 1;
        gui_redraw_count = 2;
        time_now = 0;
    }
    // Undoes SetUp from the outside in: MIDI is stopped while the loopback devices are still in
    // place, then the loopback goes, then the state is reset. The base class comes last because it
    // owns the screen the others were set up on.
    void TearDown() override {
        setup_midi_stop();
        midi_loopback_off();
        midi_in_reset_for_test();
        setup_reset_for_test();
        setup_options_reset();
        ini_clear_for_test();
        engine_options.interactive_mode = 0;
        GuiTest::TearDown();
    }
    // The text of cells (x .. x + n - 1, y).
    std::string cells(int32_t x, int32_t y, int32_t n) const {
        std::string s;
        for (int32_t i = 0; i < n; ++i) s += static_cast<char>(ch(x + i, y));
        return s;
    }
    // Loopback inputs, opened as the setup screen opens them.
    static void midi_inputs(const std::vector<std::string>& names) {
        // The device list has to be in place before the reopen, which is what picks the devices
        // up. The name texts are reset after that, so a list item asked for later belongs to the
        // new devices.
        midi_loopback_use(names, {});
        setup_midi_reopen();
        setup_midi_names_reset();
    }
    // One controller change of input 0 at engine time `t`.
    static void controller(uint8_t number, uint8_t value, int32_t t) {
        // The clock is set before the message goes out, because the learn and the translation
        // judge a change by the engine time at which it came in.
        time_now = t;
        // A short MIDI message packed low byte first: status 0xB0 (control change, first channel),
        // then the controller number, then the value. Controller 21 with value 5 gives 0x0515B0.
        midi_loopback_send(0, 0xB0u | uint32_t{number} << 8 | uint32_t{value} << 16);
        midi_in_clear();
    }
};
}  // namespace

// A round trip in two halves: the built-in lines go through the page build to the written text,
// then that text goes through a second page build. The golden file pins the format, and the row
// comparison shows that the text carries the full state of the keyed rows.
TEST_F(SetupPages, BuiltInLinesGiveTheGoldenFileAndReadBackToTheSameRows) {
    ini_load("velmora.ini", false, false, nullptr);
    setup_pages_build();
    const std::string written = written_tables();
    const fs::path golden = fs::path(VELMORA_SOURCE_DIR) / "tests/gui/data/setup_builtin.ini";
    const std::string expected = read_file(golden);
    if (written != expected) {
        // Leaves the actual text in the build folder so it can be compared with the golden file or
        // copied over it after an intended change. The failure is added without ending the test,
        // so the checks below still run.
        std::ofstream(fs::path(VELMORA_BINARY_DIR) / "setup_builtin.ini", std::ios::binary) << written;
        ADD_FAILURE() << "written file differs from " << golden << " (written copy in the build folder)";
    }
    // Every line ends with CR LF.
    for (size_t i = 0; (i = written.find('\n', i)) != std::string::npos; ++i) ASSERT_EQ(written[i - 1], '\r') << i;
    // The built-in lines chosen: hot keys none, sources on, "bpm" on with its number, and the
    // size the engine runs at ("res_x" and "res_y") as the resolution entry.
    EXPECT_NE(written.find("\r\nsource_noise\r\n"), std::string::npos);
    // The CR LF on both sides makes this a whole-line match: neither a longer key ending in "bpm"
    // nor a number such as 1234 would satisfy it.
    EXPECT_NE(written.find("\r\nbpm=123\r\n"), std::string::npos);
    EXPECT_NE(written.find("\r\nresolution=1280x720\r\n"), std::string::npos);

    // The snapshot must be taken before the resets, which wipe the rows it records. After them the
    // written text is the sole source of the configuration, so a row the writer left out would
    // come back different.
    const std::vector<RowState> before = row_states();
    setup_reset_for_test();
    setup_options_reset();
    ini_clear_for_test();
    size_t start = 0;
    // Cuts the text at each CR LF and moves on past both characters, so the lines go in without
    // their endings. Text after the last CR LF would be dropped.
    for (size_t end; (end = written.find("\r\n", start)) != std::string::npos; start = end + 2)
        ini_add_line(written.substr(start, end - start).c_str());
    setup_pages_build();
    EXPECT_EQ(row_states(), before);
}

// A hot key line and the on state are separate things: "cf10=render" gives source_render the value
// 20 but leaves it off, while the bare "source_noise" line turns that row on and "f3=noise" gives
// it 3.
TEST_F(SetupPages, HotKeysAndListValuesReadBackFromTheirLines) {
    for (const char* line : {"f3=noise", "cf10=render", "source_noise", "render_cores=4", "gui_mode=1536x864",
                             "display_secondary=output", "bpm_sync=ext", "fps_max=500", "midi_mixer_xfade=300"})
        ini_add_line(line);
    setup_options_load_config();
    struct Case {
        const char* key;
        int on;
        int32_t value;
    };
    // Values are what the row stores, not the text of the line: render_cores=4 is stored as 3 and
    // bpm_sync=ext as 1. The crossfade's 300 ends at 255, not at the 44 that keeping its low eight
    // bits would give.
    const Case cases[] = {
        {"source_noise", 1, 3},      {"source_render", 0, 20},      {"render_cores", 1, 3},
        {"gui_mode", 1, 21},         {"display_secondary", 1, 2},   {"bpm_sync", 1, 1},
        {"fps_max", 1, 99},  // clamped to the record's bounds
        {"midi_mixer_xfade", 1, 255},
    };
    for (const Case& c : cases) {
        // The caller doesn't know which table holds a key, so three tables are tried in turn; a
        // null result means "not in this one". A key from the fourth table would stop at the
        // assertion.
        SetupOption* o = setup_option_find_in(setup_options_main.data(), c.key);
        if (!o) o = setup_option_find_in(setup_options_sources.data(), c.key);
        if (!o) o = setup_option_find_in(setup_options_midi_mixer.data(), c.key);
        ASSERT_NE(o, nullptr) << c.key;
        EXPECT_EQ(o->on, c.on) << c.key;
        EXPECT_EQ(o->value, c.value) << c.key;
    }
}

TEST_F(SetupPages, TheReportListsFailedChecksOfOptionsThatAreOn) {
    setup_shell.config_file_name = "velmora.ini";
    // The process id keeps test programs running at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("velmora_report_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The option values below are relative paths, so the checks depend on the working folder. The
    // old one is kept to go back to at the end.
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    fs::create_directory("snap");
    std::ofstream("avi_file");  // a file passes the folder check too
    // State saves go below the data folder: a state folder there passes, in whatever case the
    // page shows its name; one in the working folder only does not.
    fs::create_directories("dat/state.tesbrak");
    fs::create_directory("work_states");
    const std::string header = "*** CONFIG #F1#VELMORA.INI#F7# ERROR REPORT ***\n \n";
    struct Case {
        const char* key;
        std::string value;
        std::string report;
        int errors;
    };
    // Long enough to force the cut of a report line: the message before the value takes 68
    // characters, so of these 120 just 41 fit into the 109 that follow the "* ".
    const std::string long_value(120, 'x');
    const Case cases[] = {
        {nullptr, "", header + "\n#F3#NO ERRORS FOUND\n", 0},
        {"avi_dir", "avi", header + "* INVALID OUTPUT DIRECTORY for saving AVI video files: avi\n\n#FD#[! ^O1^O ERROR FOUND !]\n", 1},
        {"avi_dir", "avi_file", header + "\n#F3#NO ERRORS FOUND\n", 0},
        {"snap_dir", "snap", header + "\n#F3#NO ERRORS FOUND\n", 0},
        // The first snapshot makes a missing folder whose parent is there; no parent, no folder.
        {"snap_dir", "shots\\", header + "\n#F3#NO ERRORS FOUND\n", 0},
        {"snap_dir", "snap\\shots", header + "\n#F3#NO ERRORS FOUND\n", 0},
        {"snap_dir", "nowhere\\shots",
         header + "* INVALID OUTPUT DIRECTORY for saving TGA image snapshots: nowhere\\shots\n\n#FD#[! ^O1^O ERROR FOUND !]\n",
         1},
        {"state_dir", long_value,
         header + "* " + ("INVALID OUTPUT DIRECTORY for saving CRS files (velmora's presents): " + long_value).substr(0, 109) +
             "\n\n#FD#[! ^O1^O ERROR FOUND !]\n",
         1},
        {"state_dir", "state.tesbrak\\", header + "\n#F3#NO ERRORS FOUND\n", 0},
        {"state_dir", "STATE.TESBRAK", header + "\n#F3#NO ERRORS FOUND\n", 0},
        {"state_dir", "work_states",
         header + "* INVALID OUTPUT DIRECTORY for saving CRS files (velmora's presents): work_states\n\n#FD#[! ^O1^O ERROR FOUND !]\n",
         1},
        {"replay", "nothing.ctl", header + "* MISSING REPLAY FILE for CTL timeline script recordings: dat\\nothing.ctl\n\n#FD#[! ^O1^O ERROR FOUND !]\n", 1},
    };
    // Options are reset and switched off in both tables first, so that the case's one option alone
    // can add a line. The case with a null key leaves everything off and expects the plain "no
    // errors" report.
    for (const Case& c : cases) {
        setup_options_reset();
        for (SetupOption* t : {setup_options_main.data(), setup_options_sources.data()})
            for (SetupOption* o = t; o->key; ++o) o->on = 0;
        if (c.key) {
            SetupOption* o = setup_option_find_in(setup_options_main.data(), c.key);
            o->on = 1;
            o->text = c.value;
        }
        setup_config_report();
        EXPECT_EQ(setup_report_text, c.report) << (c.key ? c.key : "all off");
        EXPECT_EQ(setup_report_errors, c.errors);
        // Building the report also sets the box back to one row, from which it rises again.
        EXPECT_EQ(setup_report_rows, 1);
    }
    // Three failures: the plural and the count in digit glyphs.
    setup_options_reset();
    for (SetupOption* o = setup_options_main.data(); o->key; ++o) o->on = 0;
    for (const char* key : {"avi_dir", "replay", "gui_wallpaper"}) {
        SetupOption* o = setup_option_find_in(setup_options_main.data(), key);
        o->on = 1;
        o->text = "missing";
    }
    setup_config_report();
    EXPECT_EQ(setup_report_errors, 3);
    EXPECT_NE(setup_report_text.find("\n\n#FD#[! ^O3^O ERRORS FOUND !]\n"), std::string::npos);
    // The working folder is changed back before the removal, so the process isn't left standing in
    // a folder that no longer exists and later tests find their relative paths.
    fs::current_path(old);
    fs::remove_all(dir);
}

TEST_F(SetupPages, TheReportRisesRowByRowInItsBox) {
    setup_pages_build();
    for (SetupOption* o = setup_options_main.data(); o->key; ++o) o->on = 0;
    // The clock at the moment page 4 opens becomes the report's start time; the later row counts
    // are measured from this 5000.
    time_now = 5000;
    setup_show_page(4);
    EXPECT_EQ(setup_page, 4);
    EXPECT_EQ(setup_report_rows, 1);
    EXPECT_TRUE(setup_page_windows[4].visible);
    // Right after the build (rows 1) no line is printed; at rows 4 the header stands at row 69.
    gui_cell_x = gui_cell_y = 0;
    // The grid is emptied so that whatever stands in it afterwards comes from the print call. With
    // one row the line count passed is 1 - 3 = -2, which must print nothing; with four rows it is
    // 1, the header line.
    gui_grid_clear_rect(0, 0, 120, 80);
    setup_report_print(4, 2, int32_t{setup_report_rows} - 3);
    for (int32_t y = 0; y < 80; ++y) EXPECT_EQ(ch(5, y), GUI_CELL_EMPTY) << y;
    setup_report_rows = 4;
    setup_report_print(4, 2, int32_t{setup_report_rows} - 3);
    // Thirteen cells hold a blank, "*** CONFIG" and the first letter of the name: the colour code
    // #F1# in the report text takes up no cell.
    EXPECT_EQ(cells(4, 69, 13), " *** CONFIG V");
    // Rows grow by one every 40 ms: 1000 ms after the build the box is 26 rows high.
    time_now = 6000;
    // At 6000 the box is 1000 ms old: 1 + 1000 / 40 = 26 rows.
    setup_page_frame_refresh(0, 0, &setup_frame_desc);
    setup_page_frame_refresh(0, 0, &setup_frame_desc);
    EXPECT_EQ(setup_report_rows, 26);
    EXPECT_EQ(setup_frame_desc.cell_countdown, gui_redraw_count);
    // Opening page 4 again builds nothing new and does not restart the rise.
    time_now = 6100;
    setup_show_page(4);
    EXPECT_EQ(setup_report_rows, 26);
    EXPECT_EQ(setup_report_time, 5000);
    // An option page clears the shown flag.
    setup_show_page(0);
    setup_page_frame_refresh(0, 0, &setup_frame_desc);
    EXPECT_EQ(setup_report_shown, 0);
    EXPECT_FALSE(setup_page_windows[4].visible);
    EXPECT_TRUE(setup_page_windows[0].visible);
}

TEST_F(SetupPages, LabelsCarryTheLeaderAndLongLabelsAreCut) {
    // The first entry of the label widths is overwritten for each case below, as the length of the
    // leader depends on it.
    SetupPageLayout layout{{57, 57, 0}, {30, 30, 0}, 0};
    struct Case {
        const char* key;
        uint8_t kind;
        uint8_t label_width;
        std::string off;
    };
    // The leader fills what the label leaves of its width: "abc" in 5 gets two filler glyphs,
    // "abcd" in 4 none. A flag row has no leader even at width 30, and "midi_xfade" loses its
    // "midi_" prefix before it is measured.
    const Case cases[] = {
        {"log", SETUP_KIND_FLAG, 30, "#05#~200~~201~~166~log"},
        {"abcd", SETUP_KIND_INTEGER, 4, "#05#~200~~201~~166~abcd#02#~170~~212~"},
        {"abc", SETUP_KIND_INTEGER, 5, "#05#~200~~201~~166~abc#02#~170~~167~~167~~212~"},
        {"midi_xfade", SETUP_KIND_CONTROLLER, 5, "#05#~200~~201~~166~xfade#02#~170~~212~"},
    };
    for (const Case& c : cases) {
        SetupOption o;
        o.key = c.key;
        o.kind = c.kind;
        o.default_text = "%02d,1,99,60";
        layout.label_width[0] = c.label_width;
        setup_option_widgets(o, layout);
        const auto* toggle = static_cast<const GuiToggleDesc*>(o.label_desc);
        ASSERT_NE(toggle, nullptr);
        EXPECT_EQ(std::string(toggle->off_text), c.off) << c.key;
        EXPECT_EQ(o.learn_desc != nullptr, c.kind == SETUP_KIND_CONTROLLER) << c.key;
        // The 60 is the last field of the default text set above, behind the number format and two
        // other numbers.
        if (c.kind == SETUP_KIND_INTEGER) {  // an option that is off takes the default
            EXPECT_EQ(o.value, 60);
        }
    }
    // The limit of 256 counts the whole label text, colour and glyph codes included. Those take 19
    // characters here, which leaves 237 of the 300 letters. The string has to outlive the option,
    // whose key points into it.
    const std::string long_key(300, 'k');
    SetupOption o;
    o.key = long_key.c_str();
    o.kind = SETUP_KIND_FLAG;
    setup_option_widgets(o, layout);
    EXPECT_EQ(std::strlen(static_cast<const GuiToggleDesc*>(o.label_desc)->off_text), 256u);
}

TEST_F(SetupPages, SevenChangesOfOneControllerCompleteALearn) {
    struct Case {
        std::vector<uint8_t> controllers;
        int32_t first_time;  // of the first change; the others follow 20 ms apart
        bool learned;
    };
    // Changes come 20 ms apart and the learn begins at 1000. Starting at 990, the second is at
    // 1010 and the learn completes; starting at 970, the second is at 990, still too early. One
    // different controller, first or last, is enough to prevent it.
    const Case cases[] = {
        {{7, 7, 7, 7, 7, 7, 7}, 1010, true},
        {{7, 7, 7, 7, 7, 7, 8}, 1010, false},
        {{9, 7, 7, 7, 7, 7, 7}, 1010, false},
        // The first of the seven may come before the learn began, the other six not.
        {{7, 7, 7, 7, 7, 7, 7}, 990, true},
        {{7, 7, 7, 7, 7, 7, 7}, 970, false},
    };
    for (const Case& c : cases) {
        setup_reset_for_test();
        setup_options_reset();
        midi_in_reset_for_test();
        midi_inputs({"loop in"});
        ASSERT_EQ(setup_midi_available(), 1);
        SetupOption* xfade = setup_option_find_in(setup_options_midi_mixer.data(), "midi_mixer_xfade");
        // Zero is none of the controller numbers sent, so a learned 7 can be told from a value
        // left untouched.
        xfade->value = 0;
        time_now = 1000;
        // The click handler reads the mouse from these globals, so button and position have to be
        // set before it is called.
        gui_mouse_left = 1;
        gui_mouse_x = 20;
        gui_mouse_y = 3;
        setup_learn_click(*xfade);
        ASSERT_EQ(setup_learn_state, 1);
        for (size_t i = 0; i < c.controllers.size(); ++i)
            controller(c.controllers[i], static_cast<uint8_t>(10 + i), c.first_time + 20 * static_cast<int32_t>(i));
        // Sending the changes doesn't finish the learn; the monitor looks at what has come in and
        // moves the state from 1 (waiting) to 2 (learned).
        setup_midi_monitor(728, 72);
        EXPECT_EQ(setup_learn_state, c.learned ? 2 : 1) << c.first_time;
        EXPECT_EQ(xfade->value, c.learned ? 7 : 0) << c.first_time;
        setup_midi_stop();
    }
}

TEST_F(SetupPages, ALearnEndsAfter4000MsWaitingOr7000MsLearned) {
    midi_inputs({"loop in"});
    SetupOption* o = setup_option_find_in(setup_options_midi_mixer.data(), "midi_mixer_xfade2");
    struct Case {
        uint8_t state;
        int32_t elapsed;
        bool still;
    };
    // Both limits belong to the time allowed: 4000 ms waiting still holds and 4001 ends it,
    // likewise 7000 and 7001 once learned. The third case shows that the shorter limit doesn't
    // apply in state 2.
    const Case cases[] = {{1, 4000, true}, {1, 4001, false}, {2, 4001, true}, {2, 7000, true}, {2, 7001, false}};
    for (const Case& c : cases) {
        // The learn is set up by hand, without a click, to reach an exact age. The option's learn
        // mark is set again in each pass because an expired learn clears it. The expiry happens
        // inside the label call, so a learn ends when its button is drawn.
        setup_learn_state = c.state;
        setup_learn_option = o;
        setup_learn_start = 1000;
        o->learn = 1;
        time_now = 1000 + c.elapsed;
        uint8_t redraw = 0;
        setup_learn_label(*o, &redraw);
        EXPECT_EQ(o->learn == 1, c.still) << int(c.state) << " " << c.elapsed;
        EXPECT_EQ(setup_learn_state == c.state, c.still);
    }
    // Without MIDI input the button is blank and a click starts nothing.
    setup_midi_close();
    setup_learn_state = 0;
    EXPECT_STREQ(setup_learn_label(*o, nullptr), "    ^+^0#07#~221~");
    gui_mouse_left = 1;
    gui_mouse_x = 20;
    setup_learn_click(*o);
    EXPECT_EQ(setup_learn_state, 0);
}

TEST_F(SetupPages, TheTranslationNamesTheLastMatchAndFlashesBothRows) {
    midi_inputs({"loop in"});
    SetupOption* mixer = setup_option_find_in(setup_options_midi_mixer.data(), "midi_mixer_blur");
    SetupOption* misc = setup_option_find_in(setup_options_midi_misc.data(), "midi_bpm_tap");
    SetupOption* off = setup_option_find_in(setup_options_midi_mixer.data(), "midi_mixer_contrast");
    // Three rows share controller 21 but just two are on, so the third shows that an option that
    // is off doesn't match. Both matching rows flash, while the name comes from the misc row,
    // without its "midi_" prefix.
    mixer->on = misc->on = 1;
    mixer->value = misc->value = off->value = 21;
    controller(21, 5, 300);
    // None of the three rows set up here has controller 22, so it should bring no second name.
    controller(22, 6, 320);
    time_now = 400;
    setup_midi_translate(0);
    EXPECT_EQ(setup_midi_translation(0), "bpm_tap");
    EXPECT_EQ(setup_midi_translation(1), "");
    EXPECT_EQ(mixer->flash, 1);
    EXPECT_EQ(misc->flash, 1);
    EXPECT_EQ(off->flash, 0);
    EXPECT_EQ(setup_monitor_desc.pixel_countdown, gui_redraw_count);
    // The flash lasts 250 ms from the step that matched.
    setup_learn_label(*mixer, nullptr);
    EXPECT_EQ(mixer->flash, 1);
    // 651 is 251 ms after the translation at 400, the first millisecond past the limit. The flash
    // is cleared by the label call, not by the passing of time alone.
    time_now = 651;
    setup_learn_label(*mixer, nullptr);
    EXPECT_EQ(mixer->flash, 0);
}

TEST_F(SetupPages, DeviceNamesAreShownIn25Cells) {
    // One name longer than the field and one shorter: 30 characters are cut to 25, and 10 are
    // padded with 15 blanks. An index past the last device gives 25 blanks.
    const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123", ten = "short name";
    midi_inputs({thirty, ten});
    EXPECT_EQ(std::string(setup_midi_in_item(0)), thirty.substr(0, 25));
    EXPECT_EQ(std::string(setup_midi_in_item(1)), ten + std::string(15, ' '));
    EXPECT_EQ(std::string(setup_midi_in_item(2)), std::string(25, ' '));
    // No output device: the list's one entry is the setup's "midi not found".
    EXPECT_EQ(std::string(setup_midi_out_item(0)), "midi not found" + std::string(11, ' '));
}

TEST_F(SetupPages, CpuNamesFromVendorAndSignature) {
    struct Case {
        const char* vendor;
        uint32_t family, model, family_ex, model_ex;
        const char* name;
    };
    const Case cases[] = {
        {"GenuineIntel", 6, 15, 0, 0, "INTEL Core 2 Duo"},
        {"GenuineIntel", 6, 4, 0, 0, "INTEL unknown fam=6"},
        {"GenuineIntel", 4, 6, 0, 0, "INTEL 486 Unknown"},
        {"GenuineIntel", 8, 0, 0, 0, "unknown"},
        {"GenuineIntel", 15, 14, 0, 3, "INTEL Pentium IV (0.18 um)"},  // model below 15: no extended model
        {"GenuineIntel", 15, 15, 0, 2, "INTEL Pentium IV (0.13 um)"},
        {"GenuineIntel", 15, 2, 1, 0, "INTEL Itanium 2 (IA-64)"},
        {"AuthenticAMD", 15, 12, 0, 0, "AMD Athlon 64"},
        {"AuthenticAMD", 15, 5, 0, 0, "unknown"},
        {"AuthenticAMD", 15, 15, 0, 5, "AMD Athlon 64FX Operon"},
        {"AuthenticAMD", 15, 2, 1, 0, "unknown"},
        {"CyrixInstead", 9, 9, 0, 0, "Cyrix"},
        {"SomeoneElse!", 6, 15, 0, 0, "unknown"},
    };
    for (const Case& c : cases) {
        // The layout of the cpuid signature: stepping in the low four bits (0 here), model from
        // bit 4, family from bit 8, extended model from bit 16, extended family from bit 20.
        // Family 6, model 15 gives 0x6F0.
        const uint32_t signature = c.family << 8 | c.model << 4 | c.family_ex << 20 | c.model_ex << 16;
        EXPECT_STREQ(cpu_name_for(c.vendor, signature), c.name) << c.vendor << " " << c.family << " " << c.model;
    }
    // Through an injected cpuid.
    static const CpuSource source = {[](char vendor[13], uint32_t* signature) {
        // Thirteen bytes are the twelve letters of the vendor and the terminating zero.
        std::memcpy(vendor, "GenuineIntel", 13);
        *signature = 6u << 8 | 15u << 4;
        return true;
    }};
    cpu_set_source(&source);
    EXPECT_EQ(cpuid_supported(), 1);
    EXPECT_STREQ(cpu_identify(), "INTEL Core 2 Duo");
    // The injected source is taken out again, since the setting is global and would reach later
    // tests.
    cpu_set_source(nullptr);
}

TEST_F(SetupPages, TheClockEstimateCountsTimeStampTicksOverOneSecond) {
    // Static, because lambdas without captures can't reach ordinary locals. They keep their values
    // when the test is repeated in one process, hence the reset to 0 before use.
    static uint64_t reference = 0, stamp = 0;
    static const CpuCounters counters = {
        [] { return uint64_t{1000}; },
        [] { return reference += 100; },  // ten reads make the second
        [] { return stamp += uint64_t{1} << 30; },
    };
    reference = 0;
    stamp = 0;
    cpu_set_counters(&counters);
    // The reference runs at 1000 ticks a second and gains 100 per read. The result is in units of
    // 2^20 ticks: 2^30 / 2^20 = 1024.
    EXPECT_EQ(cpu_clock_estimate(), 1024u);  // 2^30 ticks in the second
    cpu_set_counters(nullptr);
}

TEST_F(SetupPages, TextsAreCutToTheFieldAndKeepNoBlankTheFileWouldLose) {
    // Page 0's text fields are 57 - 23 - 11 = 23 cells wide.
    struct Case {
        const char* line;
        const char* key;
        std::string shown;
    };
    // The first value keeps 23 of its 26 letters. The second is cut to 21 letters and two blanks,
    // and then loses the blanks at its end. The blank inside "a b" stays.
    const Case cases[] = {
        {"avi_dir=abcdefghijklmnopqrstuvwxyz", "avi_dir", "abcdefghijklmnopqrstuvw"},
        {"snap_dir=abcdefghijklmnopqrstu  xyz", "snap_dir", "abcdefghijklmnopqrstu"},
        {"state_dir=a b", "state_dir", "a b"},
    };
    for (const Case& c : cases) ini_add_line(c.line);
    setup_pages_build();
    for (const Case& c : cases) {
        const SetupOption* o = setup_option_find_in(setup_options_main.data(), c.key);
        EXPECT_EQ(std::string(setup_option_text(*o)), c.shown) << c.line;
        EXPECT_EQ(o->text, c.shown);
    }
    // An option that is off shows its whole default.
    const SetupOption* wallpaper = setup_option_find_in(setup_options_main.data(), "gui_wallpaper");
    EXPECT_EQ(wallpaper->on, 0);
    EXPECT_STREQ(setup_option_text(*wallpaper), "velmora\\wallpaper.tga");
}

TEST_F(SetupPages, TheReconnectClosesTheInputsAndOpensWhatIsListedThen) {
    midi_inputs({"first"});
    // The page build gives the device row its list widget; the entry count checked at the end is
    // read from that widget's descriptor.
    setup_pages_build();
    ASSERT_EQ(setup_midi_available(), 1);
    time_now = 100;
    // The reconnect's step is set by hand to skip the pause: the tick at 5 closes the inputs, the
    // tick at 6 opens them.
    setup_midi_reconnect = 5;
    setup_midi_reconnect_tick(2);
    EXPECT_EQ(setup_midi_available(), 0);
    // A device plugged in during the pause is found when the inputs open again.
    midi_loopback_use({"first", "second"}, {});
    setup_midi_stop();  // the loopback's new device list is read by a new start
    setup_midi_reconnect = 6;
    setup_midi_reconnect_tick(2);
    EXPECT_EQ(setup_midi_available(), 1);
    EXPECT_EQ(std::string(setup_midi_in_item(1)).substr(0, 6), "second");
    const SetupOption* device = setup_option_find_in(setup_options_main.data(), "midi_control_device");
    EXPECT_EQ(static_cast<const GuiFnChoiceDesc*>(device->value_widget.descriptor)->count, 2);
}

TEST_F(SetupPages, LearnButtonTexts) {
    midi_inputs({"loop in"});
    SetupOption* o = setup_option_find_in(setup_options_midi_mixer.data(), "midi_mixer_blur");
    struct Case {
        uint8_t on, flash;
        uint32_t flash_time;
        int32_t now;
        const char* text;
    };
    // The two flashes are 20 ms and 100 ms old, one on each side of the 50 ms change of glyph. The
    // end of the text depends on the on state: three glyphs when on, one when off.
    const Case cases[] = {
        {1, 0, 0, 500, "#0F#~147~ #09#^0~213~~214~~215~"},
        {0, 0, 0, 500, "#0F#~147~   ^+^0#07#~221~"},
        // A flash: glyph 128 for 50 ms, then 147, colours 01, 04, 09 by 20 ms.
        {1, 1, 480, 500, "#04#~128~#0F# #09#^0~213~~214~~215~"},
        {1, 1, 400, 500, "#09#~147~#0F# #09#^0~213~~214~~215~"},
        {0, 1, 400, 500, "#09#~147~#0F#   ^+^0#07#~221~"},
    };
    for (const Case& c : cases) {
        o->on = c.on;
        o->flash = c.flash;
        o->flash_time = c.flash_time;
        time_now = c.now;
        EXPECT_STREQ(setup_learn_label(*o, nullptr), c.text) << int(c.on) << " " << c.flash_time;
    }
    // A learned controller shows on an option that is off too.
    o->on = 0;
    o->flash = 0;
    // The learned text needs the mark on the option, the global pointer to it and state 2
    // together. At 100 ms the learn is well inside its 7000, and the label asks for a redraw
    // through its second argument.
    o->learn = 1;
    setup_learn_option = o;
    setup_learn_state = 2;
    setup_learn_start = 0;
    time_now = 100;
    uint8_t redraw = 0;
    EXPECT_STREQ(setup_learn_label(*o, &redraw), "#01#~144~#0F# #0d#^0^+~213~~214~~215~");
    EXPECT_EQ(redraw, 1);
}

TEST_F(SetupPages, TheButtonRowStartsAPromptOnlyWhenNoneIsActive) {
    struct Case {
        uint8_t active;
        int32_t index;
        uint8_t prompt;
    };
    // With no prompt active, buttons 0 to 2 start prompts 1 to 3. Button 3 starts none, yet the
    // time and the answer are still set afresh. With prompt 2 active a click changes nothing.
    const Case cases[] = {{0, 0, 1}, {0, 1, 2}, {0, 2, 3}, {0, 3, 0}, {2, 0, 2}};
    for (const Case& c : cases) {
        setup_prompt = c.active;
        // The answer starts at 1 and the time at 0, values a new prompt overwrites with 0 and 777,
        // so a click that was ignored can be told from one that took effect.
        setup_prompt_answer = 1;
        setup_prompt_time = 0;
        time_now = 777;
        setup_prompt_button(c.index);
        EXPECT_EQ(setup_prompt, c.prompt) << c.index;
        EXPECT_EQ(setup_prompt_time, c.active ? 0 : 777);
        EXPECT_EQ(setup_prompt_answer, c.active ? 1 : 0);
    }
}
