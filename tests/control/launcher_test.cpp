// The launcher's preset banks: adding and replacing presets from state files, notes, the
// marked walk, launching by place, note and name, dropped files, and the pending preset that
// the record pass plays once its time has come.
#include "control/launcher/launcher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "control/commands.h"
#include "control/timeline.h"
#include "core/hooks.h"
#include "core/memory.h"
#include "core/mixer_state.h"
#include "core/timing.h"
#include "data/tga.h"
#include "tests/control/commands_fixture.h"
#include "tests/core/module_fixture.h"

namespace {

// Runs the launcher against real state files in a temporary data folder and then reads back its
// global tables, the log and the record list. A file added with launcher_add_preset becomes an
// entry in launcher_banks. Launching that entry puts its text and a due time into
// launcher_pending, and launcher_pass turns the text into records once time_now reaches that time.
// Banks and pending preset are global, so the fixture clears the launcher before and after each
// test. The tests rely on this when they address entries by fixed index, the first add landing at
// bank 0, entry 0.
class Launcher : public Commands {
protected:
    void SetUp() override {
        Commands::SetUp();
        launcher_clear();
        std::filesystem::create_directories(folder.path() / "dat" / "state");
    }
    void TearDown() override {
        launcher_clear();
        Commands::TearDown();
    }
    // A state file below "dat/" as snapshots write them.
    void state_file(const std::string& name, const std::string& text) {
        // Only the path on disk gets forward slashes. The launcher is still given the backslash
        // name, and the tests compare entry names in that form.
        std::string disk = name;
        for (char& c : disk)
            if (c == '\\') c = '/';
        const std::filesystem::path path = folder.path() / "dat" / disk;
        std::filesystem::create_directories(path.parent_path());
        write_bytes(path.string(), bytes_of(text));
    }
    std::string add(const std::string& name, const std::string& text) {
        state_file(name, text);
        // This has to be EXPECT, because gtest's ASSERT macros return without a value and do not
        // compile in a function that returns a string.
        EXPECT_EQ(launcher_add_preset(name.c_str(), 0), 0);
        return name;
    }
    // The marker keeps "no preset pending" apart from a pending preset whose text is empty.
    static std::string pending() { return launcher_pending.text ? *launcher_pending.text : "<none>"; }
};

TEST_F(Launcher, NotesFromTheStateText) {
    struct Case {
        const char* text;
        uint8_t note;
    };
    // The first line that contains "midi_note" decides, and its third field is the note. In the
    // fifth case the comment line gives 7, so the 60 below it is never reached. 300 does not fit a
    // note and gives 255, the same as a text without any note line.
    const Case cases[] = {
        {"fader,cross\r\n", 255},
        {"value,midi_note,60\r\n", 60},
        {"value,midi_note,300\r\n", 255},
        {"value,midi_note\r\n", 0},                                 // an empty third field reads as 0
        {"# midi_note,x,7\r\nvalue,midi_note,60\r\n", 7},           // a comment counts too
        {"state,down,midi_notes,12\r\nvalue,midi_note,60\r\n", 0},  // its third field is no number
    };
    // Nothing is cleared between cases, so case n fills entry n. The lookup below depends on that:
    // only case 1 ends with note 60.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string name = "state\\n" + std::to_string(n) + ".crs";
        add(name, c.text);
        EXPECT_EQ(launcher_banks[0].entries[n].note, c.note);
        EXPECT_EQ(launcher_banks[0].entries[n].name, name);
        ++n;
    }
    int32_t bank = -1, index = -1;
    EXPECT_EQ(launcher_find_note(60, &bank, &index), 0);
    EXPECT_EQ(index, 1);
    bank = index = -1;
    EXPECT_EQ(launcher_find_note(61, &bank, &index), 1);
    EXPECT_EQ(bank, -1);  // outputs untouched
}

TEST_F(Launcher, AddingReplacingAndThumbnails) {
    struct Thumb {
        const char* preset;
        const char* thumb;  // where the thumbnail is looked for (below dat/)
    };
    // The extension is cut at a dot even when that dot is in the folder part: "my.states\p1"
    // becomes "my" and then "my.tga".
    const Thumb thumbs[] = {{"state\\p1.crs", "state/p1.tga"}, {"my.states\\p1", "my.tga"}};
    const uint32_t pixels[4] = {0x112233, 0x445566, 0x778899, 0xaabbcc};
    // Taken before the first add, so that the later differences count only what the launcher
    // holds.
    const int64_t memory_before = mem_counter;
    int n = 0;
    for (const Thumb& t : thumbs) {
        SCOPED_TRACE(t.preset);
        ASSERT_EQ(tga_save(t.thumb, pixels, 2, 2, 2, 1), 0);
        add(t.preset, "fader,cross\r\n");
        EXPECT_EQ(launcher_entry_thumb(0, n)->width, 2);
        ++n;
    }
    add("state\\nothumb.crs", "x\r\n");
    EXPECT_EQ(launcher_entry_thumb(0, 2)->pixels, nullptr);

    // Replace keeps name and mark; an unknown name adds nothing.
    launcher_entry_set_marked(0, 0, 1);
    state_file("state\\p1.crs", "blur,motion\r\nvalue,midi_note,5\r\n");
    EXPECT_EQ(launcher_add_preset("state\\p1.crs", 1), 0);
    EXPECT_EQ(launcher_banks[0].entries[0].text, "blur,motion\r\nvalue,midi_note,5\r\n");
    EXPECT_EQ(launcher_banks[0].entries[0].note, 5);
    EXPECT_EQ(launcher_entry_marked(0, 0), 1);
    EXPECT_STREQ(launcher_entry_name(0, 0), "state\\p1.crs");
    state_file("state\\other.crs", "x\r\n");
    // With flag 1 a name that is not in the table is refused. Entries 0 to 2 are taken, so 3 is
    // where a mistaken add would show.
    EXPECT_EQ(launcher_add_preset("state\\other.crs", 1), 1);
    EXPECT_EQ(launcher_entry_used(0, 3), 0);

    // Unreadable: logged, nothing changes.
    EXPECT_EQ(launcher_add_preset("state\\missing.crs", 0), 1);
    EXPECT_TRUE(log_has("launcher add preset: error loading state\\missing.crs"));

    // All 512 taken: the next add stores nothing.
    for (int32_t b = 0; b < LAUNCHER_BANKS; ++b)
        for (LauncherEntry& e : launcher_banks[b].entries) e.used = 1;
    // other.crs is on disk since the replace check, so this 1 comes from the full table and not
    // from a failed read.
    EXPECT_EQ(launcher_add_preset("state\\other.crs", 0), 1);
    // The thumbnails' pixels are counted while held and given back with their entries.
    EXPECT_EQ(mem_counter.load(), memory_before + 2 * 16);
    launcher_clear();
    EXPECT_EQ(mem_counter.load(), memory_before);
}

TEST_F(Launcher, PlacesOutsideTheTableReadAsUnused) {
    // One real entry at place 0, 0, so that an index wrongly clamped into the table would show up
    // as a launch or a mark.
    add("state\\a.crs", "x\r\n");
    // The table is 8 banks of 64 entries; each pair is one step past one of its four edges.
    for (auto [bank, index] : {std::pair{-1, 0}, std::pair{8, 0}, std::pair{0, -1}, std::pair{0, 64}}) {
        EXPECT_EQ(launcher_entry_name(bank, index), nullptr);
        EXPECT_EQ(launcher_entry_used(bank, index), 0);
        EXPECT_EQ(launcher_entry_thumb(bank, index), nullptr);
        launcher_entry_set_marked(bank, index, 1);
        launcher_entry_launch(bank, index, 0);
    }
    EXPECT_EQ(pending(), "<none>");
    EXPECT_EQ(launcher_count_marked(), 0);
}

TEST_F(Launcher, MarkedWalk) {
    // Bank 0 holds 64 entries, so the last six land in bank 1, and bank 1, index 3 is entry 64 + 3
    // = 67.
    for (int i = 0; i < 70; ++i) add("state\\m" + std::to_string(i) + ".crs", "x\r\n");
    launcher_entry_set_marked(1, 3, 1);  // entry 67
    launcher_entry_set_marked(0, 10, 1);
    launcher_entry_set_marked(2, 0, 1);  // unused: not counted
    EXPECT_EQ(launcher_count_marked(), 2);
    int32_t bank = -1, index = -1;
    // The walk follows table order, not the order of marking: entry 10 comes first although 67 was
    // marked before it.
    EXPECT_EQ(launcher_nth_marked(0, &bank, &index), 0);
    EXPECT_EQ(bank * 64 + index, 10);
    EXPECT_EQ(launcher_nth_marked(1, &bank, &index), 0);
    EXPECT_EQ(bank * 64 + index, 67);
    EXPECT_EQ(launcher_nth_marked(2, &bank, &index), 1);
    EXPECT_EQ(bank * 64 + index, 67);  // untouched
}

TEST_F(Launcher, LaunchByNameAndThePresetWord) {
    add("state\\intro.crs", "fader,cross,0\r\n");
    add("state\\myloop2.crs", "blur,motion\r\n");
    struct Case {
        const char* text;
        const char* expected;
    };
    // The text may stand anywhere in an entry's name, folder included. "state" is therefore in
    // both names, as is the empty text, and the first entry wins.
    const Case cases[] = {
        {"loop", "blur,motion\r\n"},
        {"nothing", "<none>"},
        {"state", "fader,cross,0\r\n"},  // the first in walk order
        {"", "fader,cross,0\r\n"},
    };
    time_now = 4000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Without this reset, "nothing" would still show the preset launched by the case before
        // it.
        launcher_pending = LauncherPending{};
        run(4000, "preset", c.text);
        EXPECT_EQ(pending(), c.expected);
        if (launcher_pending.text) { EXPECT_EQ(launcher_pending.due, 4000); }
    }
    // Names compare with case.
    launcher_pending = LauncherPending{};
    launcher_find_name("LOOP");
    EXPECT_EQ(pending(), "<none>");
}

TEST_F(Launcher, PendingPresetPlaysOnceWhenDue) {
    // "+500" counts from the due time, not from the launch: due at 1000 + 250 = 1250, the second
    // line lands at 1750.
    add("state\\p.crs", "# a comment\r\nmixer,blur,7\r\n+500,mixer,blur,9\r\n");
    time_now = 1000;
    launcher_entry_launch(0, 0, 250);
    EXPECT_EQ(launcher_pending.due, 1250);
    // An unused entry leaves the pending preset alone.
    launcher_entry_launch(0, 5, 0);
    EXPECT_EQ(launcher_pending.due, 1250);
    // The entry's text replaced meanwhile: the pending copy stays whole.
    launcher_banks[0].entries[0].text = "x";
    time_now = 1200;
    EXPECT_FALSE(launcher_pass());
    EXPECT_TRUE(record_snapshot().empty());
    time_now = 1250;
    EXPECT_TRUE(launcher_pass());
    EXPECT_EQ(record_snapshot(),
              (std::vector<Ev>{{1250, "mixer", "blur,7", 0}, {1750, "mixer", "blur,9", 0}}));
    // Playing uses up the pending preset, so a second pass at the same time adds no records.
    EXPECT_FALSE(launcher_pass());
    EXPECT_EQ(record_snapshot().size(), 2u);
}

TEST_F(Launcher, RecordPassPlaysAPresetLaunchedInIt) {
    start_engine();
    add("state\\p.crs", "mixer,blur,77\r\n");
    time_now = 3000;
    records_append(3000, "preset", "p.crs", 0);
    // One pass does it all: the "preset" record launches the entry, due at once, and the mixer
    // line it holds is played before the call returns.
    engine_hooks.control.records_play(3000);
    EXPECT_EQ(mixer_state.blur, 77);
}

TEST_F(Launcher, DroppedStateScripts) {
    // The capital extension is deliberate: A.CRS must be accepted like b.crs, while a.txt is
    // ignored without a log line.
    const std::string outside = (folder.path() / "A.CRS").string();
    write_bytes(outside, bytes_of("mixer,blur,5\r\n"));
    write_bytes((folder.path() / "b.crs").string(), bytes_of("mixer,blur,6\r\n"));
    write_bytes((folder.path() / "a.txt").string(), bytes_of("mixer,blur,1\r\n"));
    launcher_pending.due = 900;
    launcher_preset_drop((folder.path() / "a.txt").string().c_str());
    launcher_preset_drop(outside.c_str());
    launcher_preset_drop((folder.path() / "missing.crs").string().c_str());
    // One pass works through the waiting drops in order, so the missing file logs its error and
    // the last readable one, b.crs, is what stays pending.
    launcher_preset_drop((folder.path() / "b.crs").string().c_str());
    EXPECT_EQ(pending(), "<none>");  // read by the core thread's pass, not by the drop
    time_now = 0;
    EXPECT_FALSE(launcher_pass());  // due time kept: not yet
    EXPECT_EQ(pending(), "mixer,blur,6\r\n");
    EXPECT_TRUE(log_contains("PRESET DROP /"));
    EXPECT_TRUE(log_contains("FILEREAD ERROR"));
    EXPECT_FALSE(log_contains("a.txt"));
    // A failed read clears what was pending.
    launcher_preset_drop((folder.path() / "missing.crs").string().c_str());
    launcher_pass();
    EXPECT_EQ(pending(), "<none>");
}

TEST_F(Launcher, LaunchByNoteGoesThroughThePresetsLaunch) {
    add("state\\a.crs", "value,midi_note,60\r\n");
    // The hook is a plain function pointer, so its lambda cannot capture; the list must be static
    // to be reachable.
    static std::vector<std::pair<int32_t, int32_t>> launched;
    launched.clear();
    engine_hooks.gui.presets_launch = [](int32_t bank, int32_t index) { launched.emplace_back(bank, index); };
    presets_launch_note(61);
    presets_launch_note(60);
    // Note 61 belongs to no entry and must not reach the hook, so a single call is expected.
    EXPECT_EQ(launched, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}}));
}

TEST_F(Launcher, TimelineEntriesFromTheLauncher) {
    add("state\\a.crs", "x\r\n");
    timeline_cursor = 7000;
    timeline_add_entry(0, 0);
    ASSERT_EQ(timeline_count, 1);
    EXPECT_EQ(timeline_entries[0].time, 7000);
    EXPECT_EQ(timeline_entries[0].active, 1);
    EXPECT_EQ(timeline_entries[0].file, "state\\a.crs");
    // Compares pointers: the timeline entry refers to the launcher's own thumbnail and holds no
    // copy.
    EXPECT_EQ(timeline_entries[0].thumbnail, launcher_entry_thumb(0, 0));
    timeline_add_entry(8, 0);  // outside the launcher: nothing
    timeline_add_entry(0, 64);
    EXPECT_EQ(timeline_count, 1);
    timeline_count = TIMELINE_MAX_ENTRIES;  // full: nothing more
    timeline_add_entry(0, 0);
    EXPECT_EQ(timeline_count, TIMELINE_MAX_ENTRIES);
    // Back to the one real entry, since only the count was raised to fake a full timeline.
    timeline_count = 1;

    add("state\\b.crs", "y\r\n");
    // -1 means that no timeline entry is selected.
    timeline_state.selected = -1;
    timeline_set_launcher_entry(0, 1);  // nothing selected: nothing bound
    EXPECT_EQ(timeline_entries[0].file, "state\\a.crs");
    timeline_state.selected = 0;
    timeline_set_launcher_entry(0, 1);
    EXPECT_EQ(timeline_entries[0].file, "state\\b.crs");
    EXPECT_EQ(timeline_entries[0].launcher_index, 1);
}

}  // namespace
