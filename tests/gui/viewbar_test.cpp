// The view bar: tabs and F-keys choose the preview's screen mode, F12 flips the spare toggle,
// and the frame lines take the mode's colour (two dotted colours in the four-way mode).
#include "gui/panels/viewbar.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/engine.h"
#include "core/gui_shared.h"

namespace {

class Viewbar : public ::testing::Test {
protected:
    void SetUp() override {
        screen_mode = 0;
        viewbar_tab = 0;
        view_mode_changed = 0;
        gui_spare_toggle = 0;
    }
    void TearDown() override { SetUp(); }
};

TEST_F(Viewbar, KeysChooseTabsAndModes) {
    struct Case {
        uint8_t scan;
        int32_t tab;
        uint8_t mode;
        uint8_t changed;
    } cases[] = {
        {61, 2, 5, 1},  // F3
        {61, 2, 5, 0},  // F3 again: already selected, nothing changes
        {59, 0, 0, 1},  // F1
        {60, 1, 7, 1},  // F2: the four-way view
        {66, 7, 4, 1},  // F8: slot 3
        {67, 7, 4, 0},  // F9: no view key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.scan));
        view_mode_changed = 0;
        viewbar_key(c.scan);
        EXPECT_EQ(viewbar_tab, c.tab);
        EXPECT_EQ(screen_mode, c.mode);
        EXPECT_EQ(view_mode_changed, c.changed);
    }
}

TEST_F(Viewbar, TabClicksFollowTheTableAndIgnoreOutsideIndices) {
    const uint8_t modes[VIEWBAR_TABS] = {0, 7, 5, 6, 1, 2, 3, 4, 8};
    for (int32_t tab = 0; tab < VIEWBAR_TABS; ++tab) {
        viewbar_select(tab);
        EXPECT_EQ(screen_mode, modes[tab]) << tab;
    }
    view_mode_changed = 0;
    viewbar_select(9);
    viewbar_select(-1);
    EXPECT_EQ(screen_mode, 8);
    EXPECT_EQ(view_mode_changed, 0);
}

TEST_F(Viewbar, F12FlipsTheSpareToggleAndItsClearingAsksAFullRedraw) {
    const uint8_t saved_rebuild = gui_rebuild;
    const int32_t saved_count = gui_redraw_count;
    gui_rebuild = 0;
    gui_redraw_count = 2;
    viewbar_key(88);
    EXPECT_EQ(gui_spare_toggle, 1);
    EXPECT_EQ(gui_rebuild, 0);
    viewbar_key(88);
    EXPECT_EQ(gui_spare_toggle, 0);
    EXPECT_EQ(gui_rebuild, 2);
    gui_rebuild = saved_rebuild;
    gui_redraw_count = saved_count;
}

TEST_F(Viewbar, FrameLinesTakeTheModeColourAndModeSevenIsDotted) {
    constexpr int32_t W = 700, H = 490, X = 20, Y = 3;
    struct Case {
        uint8_t mode;
        // Colours at the first two pixels of: column x + 641, column x + 642, row y + 481, row y + 482.
        uint32_t lines[4][2];
    } cases[] = {
        {0, {{0xFFFFFF, 0xFFFFFF}, {0xFFFFFF, 0xFFFFFF}, {0xFFFFFF, 0xFFFFFF}, {0xFFFFFF, 0xFFFFFF}}},
        {3, {{0x0000C0, 0x0000C0}, {0x0000C0, 0x0000C0}, {0x0000C0, 0x0000C0}, {0x0000C0, 0x0000C0}}},
        {8, {{0xFFA800, 0xFFA800}, {0xFFA800, 0xFFA800}, {0xFFA800, 0xFFA800}, {0xFFA800, 0xFFA800}}},
        {9, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {7, {{0x008000, 0xC00000}, {0x0000C0, 0xFFFFFF}, {0x008000, 0x0000C0}, {0xC00000, 0xFFFFFF}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        std::vector<uint32_t> pic(size_t(W) * H, 0x123456);
        screen_mode = c.mode;
        view_mode_changed = 1;
        viewbar_frame_draw(pic.data(), W * 4, X, Y);
        EXPECT_EQ(view_mode_changed, 0);
        auto at = [&](int32_t x, int32_t y) { return pic[size_t(y) * W + x]; };
        EXPECT_EQ(at(X + 641, Y), c.lines[0][0]);
        EXPECT_EQ(at(X + 641, Y + 1), c.lines[0][1]);
        EXPECT_EQ(at(X + 642, Y), c.lines[1][0]);
        EXPECT_EQ(at(X + 642, Y + 1), c.lines[1][1]);
        EXPECT_EQ(at(X, Y + 481), c.lines[2][0]);
        EXPECT_EQ(at(X + 1, Y + 481), c.lines[2][1]);
        EXPECT_EQ(at(X, Y + 482), c.lines[3][0]);
        EXPECT_EQ(at(X + 1, Y + 482), c.lines[3][1]);
        // The ends: the columns reach row y + 481, the rows x + 640 and x + 642; nothing past them.
        EXPECT_NE(at(X + 641, Y + 481), 0x123456u);
        EXPECT_EQ(at(X + 641, Y + 482), c.mode == 7 ? 0xFFFFFFu : c.lines[3][0]);  // row y + 482 covers it
        EXPECT_NE(at(X + 640, Y + 481), 0x123456u);
        EXPECT_EQ(at(X + 643, Y + 482), 0x123456u);
        EXPECT_EQ(at(X + 641, Y + 483), 0x123456u);
        EXPECT_EQ(at(X + 640, Y + 480), 0x123456u);  // the preview itself is left alone
        EXPECT_EQ(at(X - 1, Y + 481), 0x123456u);
    }
}

}  // namespace
