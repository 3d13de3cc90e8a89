// The presets panel's launching: the fade type's delay, the scene-fade event, the last
// launch and what the panel does with it (timeline binding, update snapshot), grid clicks.
#include "gui/panels/presets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "control/commands.h"
#include "control/launcher/launcher.h"
#include "control/timeline.h"
#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/hooks.h"
#include "core/mixer_state.h"
#include "core/timing.h"
#include "gui/gui.h"
#include "mixer/mixer.h"
#include "tests/control/commands_fixture.h"
#include "tests/core/module_fixture.h"

namespace {

class Presets : public Commands {
protected:
    void SetUp() override {
        Commands::SetUp();
        launcher_clear();
        presets_state_defaults();
        presets_bank = 0;
        presets_last = PresetsLast{nullptr, 0, 0};
        std::filesystem::create_directories(folder.path() / "dat" / "state");
    }
    void TearDown() override {
        launcher_clear();
        presets_state_defaults();
        Commands::TearDown();
    }
    // A preset in (bank, index): the banks before it filled with others.
    void preset_at(int32_t bank, int32_t index, const std::string& name, const std::string& text) {
        write_bytes((folder.path() / "dat" / "state" / name).string(), bytes_of(text));
        const std::string path = "state\\" + name;
        while (!(launcher_entry_used(bank, index))) ASSERT_EQ(launcher_add_preset(path.c_str(), 0), 0);
    }
    static std::vector<Ev> fades() {
        std::vector<Ev> out;
        for (const Ev& e : record_snapshot())
            if (e.command == "fx_scene_fade") out.push_back(e);
        return out;
    }
};

TEST_F(Presets, FadeTypeDelayAndSceneFadeEvent) {
    preset_at(0, 0, "a.crs", "mixer,blur,3\r\n");
    struct Case {
        uint8_t fade_on, fade_type;
        int32_t fade_time;
        int32_t due;        // time_now 2000
        const char* event;  // null: none appended
    };
    const Case cases[] = {
        {0, 5, 1000, 2500, nullptr},  // motion delays even with fading off
        {0, 5, 15, 2007, nullptr},          {0, 0, 1000, 2000, nullptr}, {1, 5, 1000, 2500, "1000,motion,10"},
        {1, 7, 300, 2000, "300,banner,10"},
    };
    time_now = 2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fade_time);
        records_reset_for_test();
        presets_state.fade_on = c.fade_on;
        presets_state.fade_type = c.fade_type;
        presets_state.fade_time = c.fade_time;
        presets_launch(0, 0);
        EXPECT_EQ(launcher_pending.due, c.due);
        const std::vector<Ev> events = fades();
        if (c.event)
            EXPECT_EQ(events, (std::vector<Ev>{{2000, "fx_scene_fade", c.event, 0}}));
        else
            EXPECT_TRUE(events.empty());
    }
}

TEST_F(Presets, LastLaunchAndItsUses) {
    preset_at(2, 5, "deep.crs", "mixer,blur,3\r\n");
    preset_at(0, 0, "first.crs", "x\r\n");
    presets_bank = 0;      // the panel shows bank 0
    presets_launch(2, 5);  // a launch pad page of bank 2
    EXPECT_STREQ(presets_last.name, "state\\deep.crs");
    EXPECT_EQ(presets_last.bank, 2);
    EXPECT_EQ(presets_last.index, 5);
    TimelineEntry e{};
    e.file = "old";
    ASSERT_TRUE(timeline_entry_add(e));
    timeline_state.selected = 0;
    presets_replace_last();
    EXPECT_EQ(timeline_entries[0].launcher_bank, 2);
    EXPECT_EQ(timeline_entries[0].launcher_index, 5);
    EXPECT_EQ(timeline_entries[0].file, "state\\deep.crs");
    presets_update_last();
    EXPECT_EQ(snap_state_name, "state\\deep.crs");
    // An emptied launcher (an engine restart) leaves no name behind: a new snapshot.
    launcher_clear();
    presets_update_last();
    EXPECT_EQ(snap_state_name, "");
    snap_state_request = 0;

    // An empty entry: nothing pending, no name.
    launcher_pending = LauncherPending{};
    presets_launch(3, 3);
    EXPECT_EQ(presets_last.name, nullptr);
    EXPECT_FALSE(launcher_pending.text.has_value());
}

TEST_F(Presets, GridClicks) {
    preset_at(1, 2, "c.crs", "x\r\n");
    presets_bank = 1;
    presets_state.timeline_mode = 1;
    timeline_cursor = 12000;
    presets_cell_click(2, 0);
    ASSERT_EQ(timeline_count, 1);
    EXPECT_EQ(timeline_entries[0].time, 12000);
    EXPECT_EQ(timeline_entries[0].launcher_bank, 1);
    EXPECT_TRUE(launcher_pending.text.has_value());
    presets_state.timeline_mode = 0;
    presets_cell_click(2, 0);
    EXPECT_EQ(timeline_count, 1);
    for (uint8_t expected : {1, 0}) {
        presets_cell_click(2, 1);
        EXPECT_EQ(launcher_entry_marked(1, 2), expected);
    }
    presets_cell_click(2, 2);  // other buttons do nothing
    EXPECT_EQ(launcher_entry_marked(1, 2), 0);
}

TEST_F(Presets, InfoLineShowsTheNameAsText) {
    preset_at(0, 0, "100%.crs", "x\r\n");
    ASSERT_NE(presets_state.info_pic.pixels, nullptr);
    std::vector<uint8_t> before(presets_state.info_pic.pixels, presets_state.info_pic.pixels + 246 * 8);
    presets_launch(0, 0);
    std::vector<uint8_t> after(presets_state.info_pic.pixels, presets_state.info_pic.pixels + 246 * 8);
    EXPECT_NE(before, after);
    presets_launch(0, 9);  // empty: the line is cleared
    EXPECT_EQ(std::count(presets_state.info_pic.pixels, presets_state.info_pic.pixels + 246 * 8, 0), 246 * 8);
}

TEST_F(Presets, UpdateLastRewritesItsEntryInPlace) {
    start_engine();
    mixer_reset();
    gui_install_hooks();
    engine_options.gui_present = 0;
    // A new snapshot, taken at the end of a tick, enters the launcher.
    snap_state_request = 1;
    engine_tick();
    ASSERT_TRUE(log_contains("> STATE SAVE <"));
    ASSERT_TRUE(launcher_entry_used(0, 0));
    const std::string name = launcher_entry_name(0, 0);
    const std::string first_text = launcher_banks[0].entries[0].text;
    EXPECT_NE(first_text.find("source,down,"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "dat" / "state"));

    presets_launch(0, 0);
    mixer_state.blur = 99;
    engine_tick();  // the launched preset plays: its state comes back
    EXPECT_EQ(mixer_state.blur, 0);
    mixer_state.blur = 99;
    presets_update_last();
    engine_tick();
    EXPECT_TRUE(log_has("> STATE UPDATE < " + name));
    EXPECT_EQ(launcher_entry_used(0, 1), 0);  // replaced, not added
    EXPECT_STREQ(launcher_entry_name(0, 0), name.c_str());
    EXPECT_NE(launcher_banks[0].entries[0].text.find("value,blur,99"), std::string::npos)
        << launcher_banks[0].entries[0].text;
    EXPECT_EQ(snap_state_name, "");
    EXPECT_EQ(snap_state_request.load(), 0);

    // Without a request nothing is written.
    engine_tick();
    EXPECT_EQ(launcher_entry_used(0, 1), 0);
}

}  // namespace
