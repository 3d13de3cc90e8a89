// The setup's option tables and the configuration writer: the lines a table becomes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/setup/options.h"
#include "gui/setup/setup.h"

namespace {
// The lines the writer makes of a table.
std::string written(const SetupOption* table) { return setup_table_text(table); }

// Fields without a parameter keep the defaults of SetupOption. With no title argument the title
// stays null, and the writer then puts no banner above the record.
SetupOption record(const char* key, uint8_t kind, uint8_t on = 0, int32_t value = 0,
                   const char* title = nullptr) {
    SetupOption o;
    o.key = key;
    o.kind = kind;
    o.on = on;
    o.value = value;
    o.title = title;
    return o;
}

// The writer sets this rule above and below each title, so a titled record opens with three lines
// before its own.
const std::string BANNER_LINE = "# ----------------------------------\r\n";

// The option tables and the extra device names are globals that a test can change. Resetting them
// before each test makes the result independent of the order in which tests run.
class SetupOptions : public ::testing::Test {
protected:
    void SetUp() override {
        setup_options_reset();
        setup_midi_in_extra = {};
        setup_midi_out_extra = {};
    }
    void TearDown() override { setup_options_reset(); }
};
}  // namespace

TEST_F(SetupOptions, TablesHoldTheirKeyedRecordsAndEndWithoutAKey) {
    struct Table {
        const SetupOption* first;
        size_t size;
        int keyed;
    };
    // The size is that of the whole array, while the count covers only the leading records that
    // have a key. The two differ by more than the end record where a monitor block follows the
    // keys.
    const Table tables[] = {
        {setup_options_main.data(), setup_options_main.size(), SETUP_MAIN_COUNT},
        {setup_options_sources.data(), setup_options_sources.size(), SETUP_SOURCES_COUNT},
        {setup_options_midi_mixer.data(), setup_options_midi_mixer.size(), SETUP_MIDI_MIXER_COUNT},
        {setup_options_midi_misc.data(), setup_options_midi_misc.size(), SETUP_MIDI_MISC_COUNT}};
    for (const Table& t : tables) {
        int keyed = 0;
        while (t.first[keyed].key) ++keyed;
        EXPECT_EQ(keyed, t.keyed);
        // Code that walks a table by pointer has no length to go by, so the last record must have
        // no key to stop it.
        EXPECT_EQ(t.first[t.size - 1].key, nullptr);
    }
    // The monitor block follows the MIDI tables' keys: it starts with its title.
    EXPECT_EQ(setup_options_midi_mixer[SETUP_MIDI_MIXER_COUNT].kind, SETUP_KIND_RESERVED);
    EXPECT_STREQ(setup_options_midi_misc[SETUP_MIDI_MISC_COUNT].title, "Midi Monitor");
}

TEST_F(SetupOptions, MainTableAsTheSetupStartsIt) {
    const std::string text = written(setup_options_main.data());
    const std::string head =
        "###########################\r\n# Velmora config file #\r\n###########################\r\n" +
        BANNER_LINE + "# Startup & Engine\r\n" + BANNER_LINE +
        "resolution=640x480\r\nrender_cores=auto\r\n;master_last\r\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    // A leading semicolon marks an option that is off; its line is still written, with its current
    // value. The line break before "# Misc Options" pins that title to the start of a line.
    for (const char* line : {";loader_priority=3\r\n", "fps_max=60\r\n", "state_dir=states\r\n",
                             ";osc_ip=127.0.0.1\r\n", ";osc_port=7777\r\n", "display_primary=<none>\r\n",
                             "display_secondary=<none>\r\n", ";record_key=\r\n", "\r\n# Misc Options\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // "Audio Options" stands twice, each time with "sound_device" and "music" below it.
    const size_t first = text.find("# Audio Options\r\n");
    // Searching from one past the first hit skips it. If there were no first hit, npos + 1 wraps
    // to 0 and this search fails too, so the assertion on the second hit covers both.
    const size_t second = text.find("# Audio Options\r\n", first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(text.find("# Audio Options\r\n", second + 1), std::string::npos);
    // The first 17 is the length of "# Audio Options" with its CR LF, which moves to the closing
    // rule. The second 17 is the length of ";sound_device=0" with its CR LF.
    EXPECT_EQ(text.compare(first + 17, BANNER_LINE.size() + 17, BANNER_LINE + ";sound_device=0\r\n"), 0);
    EXPECT_EQ(text.compare(second + 17, BANNER_LINE.size() + 17, BANNER_LINE + ";sound_device=0\r\n"), 0);
    EXPECT_NE(text.find(";music=music.mp3\r\n", first), std::string::npos);
    EXPECT_NE(text.find(";music=music.mp3\r\n", second), std::string::npos);
    // No blank line, and every line ends with CR LF.
    EXPECT_EQ(text.find("\r\n\r\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

// For the list kinds the value is an index: resolution 4 gives 1920x1080, while 5 lies past the
// end and leaves the text after the equals sign empty. Cores 0 is "auto" and 3 gives 4.
// Controllers and buttons write the number itself; tool and raw records write only their key and
// ignore the 7.
TEST_F(SetupOptions, ValuesOfTheChoiceKinds) {
    struct Case {
        const char* key;
        uint8_t kind;
        int32_t value;
        const char* line;
    };
    const Case cases[] = {
        {"render_cores", SETUP_KIND_CORES, 3, "render_cores=4"},
        {"render_cores", SETUP_KIND_CORES, 0, "render_cores=auto"},
        {"display_secondary", SETUP_KIND_SECONDARY, 2, "display_secondary=output"},
        {"display_secondary", SETUP_KIND_SECONDARY, 0, "display_secondary=<none>"},
        {"display_primary", SETUP_KIND_PRIMARY, 1, "display_primary=gui"},
        {"gui_mode", SETUP_KIND_GUI_MODE, 18, "gui_mode=2560x1440"},
        {"gui_mode", SETUP_KIND_GUI_MODE, 21, "gui_mode=1536x864"},
        {"gui_mode", SETUP_KIND_GUI_MODE, 22, "gui_mode="},
        {"output_mode", SETUP_KIND_OUTPUT_MODE, 28, "output_mode=3840x2160"},
        {"resolution", SETUP_KIND_RESOLUTION, 4, "resolution=1920x1080"},
        {"resolution", SETUP_KIND_RESOLUTION, 5, "resolution="},
        {"gui_windowed_type", SETUP_KIND_WINDOW_TYPE, 2, "gui_windowed_type=wide"},
        {"bpm_sync", SETUP_KIND_BPM_SYNC, 1, "bpm_sync=ext"},
        {"bpm_sync", SETUP_KIND_BPM_SYNC, 2, "bpm_sync="},
        {"midi_mixer_blur", SETUP_KIND_CONTROLLER, 74, "midi_mixer_blur=74"},
        {"midi_bpm_tap", SETUP_KIND_BUTTON, 255, "midi_bpm_tap=255"},
        {"tool_colors", SETUP_KIND_TOOL, 7, "tool_colors"},
        {"a whole line", SETUP_KIND_RAW, 7, "a whole line"},
    };
    for (const Case& c : cases) {
        // The default record ends the table; without it the writer would read past the array.
        const SetupOption table[] = {record(c.key, c.kind, 1, c.value), SetupOption{}};
        EXPECT_EQ(written(table), std::string(c.line) + "\r\n") << c.key << " " << c.value;
    }
}

// The value selects the hot key: 3 gives f3, and from 11 on ten is taken off behind "cf", so 11
// gives cf1 and 20 gives cf10. Both 0 and 21 give no hot key line. Turning the source off comments
// out its own line but leaves the f3 line active.
TEST_F(SetupOptions, SourceRecordsWriteTheirHotKeyLine) {
    struct Case {
        uint8_t on;
        int32_t hotkey;
        const char* text;
    };
    const Case cases[] = {
        {0, 3, ";source_noise\r\nf3=noise\r\n"},
        {1, 3, "source_noise\r\nf3=noise\r\n"},
        {0, 0, ";source_noise\r\n"},
        {1, 11, "source_noise\r\ncf1=noise\r\n"},
        {1, 20, "source_noise\r\ncf10=noise\r\n"},
        {1, 21, "source_noise\r\n"},
    };
    for (const Case& c : cases) {
        const SetupOption table[] = {record("source_noise", SETUP_KIND_SOURCE, c.on, c.hotkey),
                                     SetupOption{}};
        EXPECT_EQ(written(table), c.text) << c.hotkey;
    }
}

TEST_F(SetupOptions, BannersReservedRecordsAndTheTableEnd) {
    // A reserved record adds neither its line nor its banner, even when it is on and has a title.
    // Its key keeps it from ending the table.
    SetupOption reserved = record("reserved", SETUP_KIND_RESERVED, 1, 0, "Hidden");
    SetupOption titled_off = record("midi_touchpad_on", SETUP_KIND_FLAG, 0, 0, "Touch Pad");
    // An empty title still makes a banner, with nothing after "# "; only a null title leaves it
    // out.
    SetupOption empty_title = record("midi_touchpad_x", SETUP_KIND_CONTROLLER, 0, 5, "");
    // This record is on, so its line would show up if the writer went past the end record.
    SetupOption after_end = record("never", SETUP_KIND_FLAG, 1);
    const SetupOption table[] = {reserved, titled_off, empty_title, SetupOption{}, after_end};
    EXPECT_EQ(written(table), BANNER_LINE + "# Touch Pad\r\n" + BANNER_LINE + ";midi_touchpad_on\r\n" +
                                  BANNER_LINE + "# \r\n" + BANNER_LINE + ";midi_touchpad_x=5\r\n");
    const SetupOption empty[] = {SetupOption{}, after_end};
    EXPECT_EQ(written(empty), "");
}

TEST_F(SetupOptions, MidiDeviceNamesComeFromTheExtraNames) {
    setup_midi_names_reset();
    const SetupOption in[] = {record("midi_control_device", SETUP_KIND_MIDI_IN, 1, 0), SetupOption{}};
    const SetupOption out[] = {record("midi_launch_device_out", SETUP_KIND_MIDI_OUT, 1, 0), SetupOption{}};
    // The reset leaves one name, at index 0, so index 1 is out of range and gives an empty value.
    const SetupOption beyond[] = {record("midi_sync_device", SETUP_KIND_MIDI_IN, 1, 1), SetupOption{}};
    EXPECT_EQ(written(in), "midi_control_device=midi not found\r\n");
    EXPECT_EQ(written(out), "midi_launch_device_out=midi not found\r\n");
    EXPECT_EQ(written(beyond), "midi_sync_device=\r\n");
    // A second reset keeps one name a direction.
    setup_midi_names_reset();
    // A count of 2 here would mean that the reset adds to the old names instead of replacing them.
    EXPECT_EQ(setup_midi_in_extra.count, 1);
    EXPECT_EQ(setup_midi_out_extra.count, 1);
}

TEST_F(SetupOptions, TextRecordsWriteTheirCurrentText) {
    SetupOption text = record("state_dir", SETUP_KIND_TEXT, 1);
    // A text record writes this field and not its number; the space goes out as it is, without
    // quotes.
    text.text = "my states";
    const SetupOption table[] = {text, SetupOption{}};
    EXPECT_EQ(written(table), "state_dir=my states\r\n");
}
