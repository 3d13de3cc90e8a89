// The timeline windows: the state right after the build, selecting a cue shows the preset
// editor and deleting the only cue hides it, the item fetch falls back to the default
// thumbnail, and the selected cue's mark copies its time.
#include "gui/panels/timeline_windows.h"

#include <gtest/gtest.h>

#include <vector>

#include "control/timeline.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"
#include "tests/guikit/core/test_screen.h"

namespace {

// Each test begins with freshly built windows and no cues, drawn into target_, a 1600-pixel-wide
// picture that the tests read pixels back from.
class TimelineWindows : public ::testing::Test {
protected:
    void SetUp() override {
        gui_test_screen(1600, 900, target_);
        timeline_reset_for_test();
        // The selection and the zoom get values the build must replace: the first test expects 3
        // to become -1 and 500 to become 16, so a build that leaves either alone fails.
        timeline_state.selected = 3;
        timeline_zoom = 500;
        gui_timeline_build();
    }
    void TearDown() override {
        // The windows and the timeline are globals that outlive the fixture, so they are put back
        // here or the next test would start with this one's cues and selection.
        gui_window_release(&timeline_window);
        gui_window_release(&timeline_preset_window);
        gui_window_free_for_test(&timeline_window);
        gui_window_free_for_test(&timeline_preset_window);
        gui_windows_reset_for_test();
        timeline_windows_reset_for_test();
        timeline_reset_for_test();
    }
    // Adds an active cue whose other fields are zero, so it has no thumbnail. A failed ASSERT
    // leaves only this helper, and the calling test goes on.
    static void add(int32_t time) {
        TimelineEntry e{};
        e.time = time;
        e.active = 1;
        ASSERT_TRUE(timeline_entry_add(e));
    }
    std::vector<uint32_t> target_;
};

TEST_F(TimelineWindows, BuildSetsLengthZoomLoopAndNoSelection) {
    EXPECT_EQ(timeline_duration, 300000);
    EXPECT_EQ(timeline_zoom, 16);
    EXPECT_EQ(timeline_state.loop_start, 0);
    EXPECT_EQ(timeline_state.loop_end, 60000);
    EXPECT_EQ(timeline_state.selected, -1);
    EXPECT_TRUE(timeline_window.visible);
    EXPECT_FALSE(timeline_preset_shown());
    EXPECT_EQ(timeline_preset_window_ptr, &timeline_preset_window);
}

TEST_F(TimelineWindows, SelectingShowsThePresetEditorAndDeletingTheOnlyCueHidesIt) {
    add(4000);
    GuiTimelineItem item{};
    timeline_entry_info(0, &item);
    EXPECT_EQ(item.id, 0);
    EXPECT_EQ(item.time, 4000);
    ASSERT_NE(item.picture, nullptr) << "a cue without a thumbnail gets the default one";
    timeline_entry_select(&item);
    EXPECT_EQ(timeline_state.selected, 0);
    EXPECT_TRUE(timeline_preset_shown());

    // The selected cue's mark copies its time into the edited time; another cue's does not.
    timeline_state.selected_time = 0;
    // Id 1 differs from the selected id 0, so neither its time of 9000 nor a white pixel may
    // appear.
    GuiTimelineItem other{1, 9000, nullptr};
    timeline_mark_selected(&other, 30, 30);
    EXPECT_EQ(timeline_state.selected_time, 0);
    EXPECT_EQ(target_[30 * 1600 + 30], 0u) << "only the selected cue is marked";
    timeline_mark_selected(&item, 10, 10);
    EXPECT_EQ(timeline_state.selected_time, 4000);
    // Pixels are indexed as y * 1600 + x. The mask leaves the top byte out of the comparison.
    EXPECT_EQ(target_[10 * 1600 + 10] & 0xFFFFFF, 0xFFFFFFu);

    // The delete takes no argument: it acts on the cue selected above.
    timeline_entry_delete();
    EXPECT_EQ(timeline_entry_count(), 0);
    EXPECT_EQ(timeline_state.selected, -1);
    EXPECT_FALSE(timeline_preset_shown());
}

TEST_F(TimelineWindows, DeletingOneOfSeveralCuesAlsoLeavesNoSelection) {
    add(1000);
    add(2000);
    GuiTimelineItem item{};
    timeline_entry_info(1, &item);
    timeline_entry_select(&item);
    timeline_entry_delete();
    EXPECT_EQ(timeline_entry_count(), 1);
    // One cue remains, yet the selection does not pass on to it, so the editor hides here too.
    EXPECT_EQ(timeline_state.selected, -1);
    EXPECT_FALSE(timeline_preset_shown());
}
}  // namespace
