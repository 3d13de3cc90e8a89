// The timeline windows over the show's own plan: every cue of the run folder's pack is an entry
// at its time, and the selected one, and only it, carries the mark where its time falls on the
// ruler, also when the selection moves by the preset editor's steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "control/timeline.h"
#include "core/ini.h"
#include "data/datapack.h"
#include "data/picture.h"
#include "gui/panels/presets_window.h"
#include "gui/panels/timeline_windows.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"
#include "tests/control/show_cues.h"
#include "tests/guikit/core/test_screen.h"

namespace {

constexpr int32_t W = 1600, H = 900;
constexpr int32_t VIEW_PX = 194 * 8;  // the view's width in pixels

std::string pack_path() { return std::string(VELMORA_BINARY_DIR) + "/run/velmora.dat"; }

struct Mark {
    int32_t x = -1, y = -1, x1 = -1, y1 = -1, pixels = 0;
};

class TimelineShow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (std::filesystem::exists(pack_path())) cues = show_cues(pack_path());
    }
    void SetUp() override {
        ASSERT_FALSE(cues.empty()) << "build the run folder first";
        gui_test_screen(W, H, target_);
        ini_load("velmora.ini", true, false);
        ASSERT_EQ(datapack_open_paths(nullptr, pack_path().c_str()), 0);
        timeline_reset_for_test();
        timeline_load_script();
        gui_timeline_build();
    }
    void TearDown() override {
        gui_window_release(&timeline_window);
        gui_window_release(&timeline_preset_window);
        gui_window_free_for_test(&timeline_window);
        gui_window_free_for_test(&timeline_preset_window);
        gui_windows_reset_for_test();
        timeline_windows_reset_for_test();
        timeline_reset_for_test();
        datapack_close();
        ini_clear_for_test();
    }
    // One GUI frame; returns the frame's pixels.
    std::vector<uint32_t> frame() {
        gui_redraw_count = 2;
        gui_refresh_windows();
        return target_;
    }
    // The pixels that differ between two frames, as one box: the selection mark.
    static Mark diff(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        Mark m;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                if ((a[size_t(y) * W + x] & 0xFFFFFF) != (b[size_t(y) * W + x] & 0xFFFFFF)) {
                    if (m.pixels++ == 0) m.x = x, m.y = y;
                    m.x = std::min(m.x, x);
                    m.x1 = std::max(m.x1, x);
                    m.y1 = std::max(m.y1, y);
                }
        return m;
    }
    static int32_t ruler_x(int32_t time) {
        // The view shows from scroll 0 a span of 194 cells at the zoom's pixels per minute.
        const int64_t per_minute = int64_t{timeline_zoom} * 16384 / 1000;
        const int64_t span = int64_t{194} * 480000 / per_minute;
        return time < span ? static_cast<int32_t>(int64_t{time} * VIEW_PX / span) : -1;
    }
    static std::vector<ShowCue> cues;
    std::vector<uint32_t> target_;
};
std::vector<ShowCue> TimelineShow::cues;

TEST_F(TimelineShow, EveryCueIsAnEntryAtItsTime) {
    ASSERT_EQ(timeline_entry_count(), int32_t(cues.size()));
    // The show's cues carry no thumbnails: they show the presets panel's no-icon picture, so
    // they have an area to see and click.
    ASSERT_EQ(load_picture("velmora\\gui\\pst_noicon.tga", presets_pic_noicon, -1, -1), 0);
    for (int32_t i = 0; i < int32_t(cues.size()); ++i) {
        GuiTimelineItem item{};
        timeline_entry_info(i, &item);
        EXPECT_EQ(item.id, i);
        EXPECT_EQ(item.time, cues[size_t(i)].entry.time) << cues[size_t(i)].entry.file;
        EXPECT_EQ(item.picture, &presets_pic_noicon) << cues[size_t(i)].entry.file;
    }
    free_picture(presets_pic_noicon);
    EXPECT_EQ(timeline_state.selected, -1);
}

TEST_F(TimelineShow, OnlyTheSelectedCueIsMarkedAtItsTime) {
    const std::vector<uint32_t> none = frame();
    ASSERT_TRUE(std::any_of(none.begin(), none.end(), [](uint32_t p) { return (p & 0xFFFFFF) != 0; }))
        << "the window draws";
    // A cue clear of the loop and cursor markers at 0 gives the view's origin. Each mark is a
    // 3 x 3 box whose right column and bottom row fall where the cue's time puts them; ruler
    // ticks and markers may already be white under some of its other pixels.
    int32_t ref = 0;
    while (ref < int32_t(cues.size()) && cues[size_t(ref)].entry.time < 1000) ++ref;
    ASSERT_LT(ref, int32_t(cues.size()));
    timeline_select_entry(ref);
    const Mark first = diff(none, frame());
    ASSERT_GE(first.pixels, 6) << "cue " << ref << " at " << cues[size_t(ref)].entry.time << " ms is marked";
    ASSERT_EQ(first.x1 - first.x, 2);
    const int32_t origin = first.x1 - 2 - ruler_x(cues[size_t(ref)].entry.time);
    timeline_state.selected = -1;
    int32_t shown = 0, hidden = 0;
    for (int32_t i = 0; i < int32_t(cues.size()); ++i) {
        timeline_select_step(true);  // the preset editor's step
        ASSERT_EQ(timeline_state.selected, i);
        const Mark m = diff(none, frame());
        const int32_t time = cues[size_t(i)].entry.time;
        const int32_t want = ruler_x(time);
        if (want < 0) {
            EXPECT_EQ(m.pixels, 0) << "cue " << i << " at " << time << " ms lies past the view";
            ++hidden;
            continue;
        }
        ++shown;
        EXPECT_GT(m.pixels, 0) << "cue " << i << " at " << time << " ms is marked";
        EXPECT_LE(m.pixels, 9) << "cue " << i << ": nothing but its mark changes";
        EXPECT_EQ(m.x1, origin + want + 2) << "cue " << i << " at " << time << " ms";
        EXPECT_EQ(m.y1, first.y1) << "cue " << i;
        EXPECT_EQ(timeline_state.selected_time, time) << "the marked cue's time is the edited one";
    }
    EXPECT_GT(shown, 0);
    EXPECT_GT(hidden, 0) << "the show runs longer than the view at the smallest zoom";
}

}  // namespace
