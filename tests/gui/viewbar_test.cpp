// The view bar window: tabs and F-keys choose the preview's screen mode, F12 flips the spare
// toggle, the frame lines take the mode's colour (two dotted colours in the four-way mode),
// the views' mouse marks land where the views point, and the preview holds a pressed pointer.
#include "gui/panels/viewbar.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/hooks.h"
#include "core/input.h"
#include "gui/gui.h"
#include "guikit/core/frame.h"
#include "tests/gui/gui_fixture.h"

namespace {

constexpr uint32_t BACKDROP = 0x123456;

class Viewbar : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        saved_w = screen_width, saved_h = screen_height;
        use(1280, 720);
    }
    void TearDown() override {
        viewbar_reset_for_test();
        screen_mode = 0;
        gui_preview_column = 0;
        mouse_area = 0;
        mouse_capture_view = -1;
        input_event = InputEvent{};
        screen_width = saved_w, screen_height = saved_h;
        GuiTest::TearDown();
    }
    // A GUI picture of w x h with the bar built at the current preview column.
    void use(int32_t w, int32_t h) {
        viewbar_reset_for_test();
        GuiTest::TearDown();
        GuiTest::SetUp();
        start(w, h);
        gui_width = w, gui_height = h;
        tgt_clip_left = tgt_clip_top = 0;
        tgt_clip_right = w - 1, tgt_clip_bottom = h - 1;
        viewbar_build();
    }
    void key(uint8_t scan, uint8_t alt = 0) {
        gui_event_kind = GUI_EVENT_KEY;
        gui_key_scan = scan;
        gui_key_alt = alt;
        gui_input();
        gui_key_alt = 0;
    }
    void pointer(int32_t x, int32_t y, int32_t left, int32_t click) {
        gui_event_kind = GUI_EVENT_POINTER;
        gui_mouse_x = x, gui_mouse_y = y;
        gui_mouse_left = left;
        gui_mouse_click = click;
        gui_input();
        gui_mouse_click = 0;
    }
    int32_t saved_w = 0, saved_h = 0;
};

TEST_F(Viewbar, KeysAndTabClicksChooseTabsAndModes) {
    struct Case {
        const char* what;
        uint8_t scan;           // a key press, or 0 for a click at (x, y)
        int32_t x, y;
        int32_t tab;
        uint8_t mode;
        uint8_t changed;
    } cases[] = {
        {"F3", 61, 0, 0, 2, 5, 1},
        {"F3 again: already selected", 61, 0, 0, 2, 5, 0},
        {"F1", 59, 0, 0, 0, 0, 1},
        {"F2: the four-way view", 60, 0, 0, 1, 7, 1},
        {"F8: slot 3", 66, 0, 0, 7, 4, 1},
        {"F9: no view key", 67, 0, 0, 7, 4, 0},
        {"click on the last tab", 0, 3 + 490, 480 + 3 + 4, 8, 8, 1},
        {"click between two tabs", 0, 3 + 53, 480 + 3 + 4, 8, 8, 0},
        {"click on tab 4", 0, 3 + 215, 480 + 3, 4, 1, 1},
        {"click below the tabs", 0, 3 + 300, 480 + 3 + 9, 4, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view_mode_changed = 0;
        viewbar_frame.pixel_countdown = 0;
        if (c.scan)
            key(c.scan);
        else
            pointer(c.x, c.y, 1, 1);
        EXPECT_EQ(viewbar_tabs.head.selected, c.tab);
        EXPECT_EQ(screen_mode, c.mode);
        EXPECT_EQ(view_mode_changed, c.changed);
        // A change redraws the frame in the new colour on every frame buffer.
        EXPECT_EQ(viewbar_frame.pixel_countdown, c.changed ? gui_redraw_count : 0);
    }
}

TEST_F(Viewbar, F12FlipsTheSpareToggleAndItsClearingAsksAFullRedraw) {
    gui_rebuild = 0;
    key(88);
    EXPECT_EQ(gui_spare_toggle, 1);
    EXPECT_EQ(gui_rebuild, 0);
    key(88);
    EXPECT_EQ(gui_spare_toggle, 0);
    EXPECT_EQ(gui_rebuild, gui_redraw_count);
    gui_rebuild = 0;
}

// With Alt held the F-keys choose the posteffects layer (F5..F8) and its page (F9..F12): the
// view keys leave the preview and the spare toggle alone.
TEST_F(Viewbar, AltFKeysAreNotViewKeys) {
    for (uint8_t scan = 59; scan <= 66; ++scan) {
        key(scan, 1);
        EXPECT_EQ(viewbar_tabs.head.selected, 0) << int(scan);
        EXPECT_EQ(view_mode_changed, 0) << int(scan);
    }
    key(88, 1);
    EXPECT_EQ(gui_spare_toggle, 0);
    key(63);  // F5 without Alt still switches
    EXPECT_EQ(viewbar_tabs.head.selected, 4);
}

TEST_F(Viewbar, FrameLinesTakeTheModeColourAndModeSevenIsDotted) {
    constexpr int32_t X = 20, Y = 3;
    struct Case {
        uint8_t mode;
        // Colours at the first two pixels of: column x + 641, column x + 642, row y + 481, row y + 482.
        uint32_t lines[4][2];
    } cases[] = {
        {0, {{0xFFFFFF, 0xFFFFFF}, {0xFFFFFF, 0xFFFFFF}, {0xFFFFFF, 0xFFFFFF}, {0xFFFFFF, 0xFFFFFF}}},
        {7, {{0x008000, 0xC00000}, {0x0000C0, 0xFFFFFF}, {0x008000, 0x0000C0}, {0xC00000, 0xFFFFFF}}},
        {3, {{0x0000C0, 0x0000C0}, {0x0000C0, 0x0000C0}, {0x0000C0, 0x0000C0}, {0x0000C0, 0x0000C0}}},  // solid again
        {8, {{0xFFA800, 0xFFA800}, {0xFFA800, 0xFFA800}, {0xFFA800, 0xFFA800}, {0xFFA800, 0xFFA800}}},
        {9, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        std::fill(picture.begin(), picture.end(), BACKDROP);
        screen_mode = c.mode;
        view_mode_changed = 1;
        viewbar_frame_draw(X, Y, &viewbar_frame);
        EXPECT_EQ(view_mode_changed, 0);
        EXPECT_EQ(px(X + 641, Y), c.lines[0][0]);
        EXPECT_EQ(px(X + 641, Y + 1), c.lines[0][1]);
        EXPECT_EQ(px(X + 642, Y), c.lines[1][0]);
        EXPECT_EQ(px(X + 642, Y + 1), c.lines[1][1]);
        EXPECT_EQ(px(X, Y + 481), c.lines[2][0]);
        EXPECT_EQ(px(X + 1, Y + 481), c.lines[2][1]);
        EXPECT_EQ(px(X, Y + 482), c.lines[3][0]);
        EXPECT_EQ(px(X + 1, Y + 482), c.lines[3][1]);
        // The ends: the columns reach row y + 481, the rows x + 640 and x + 642; nothing past them.
        EXPECT_NE(px(X + 641, Y + 481), BACKDROP);
        EXPECT_EQ(px(X + 641, Y + 482), c.mode == 7 ? 0xFFFFFFu : c.lines[3][0]);  // row y + 482 covers it
        EXPECT_NE(px(X + 640, Y + 481), BACKDROP);
        EXPECT_EQ(px(X + 643, Y + 482), BACKDROP);
        EXPECT_EQ(px(X + 641, Y + 483), BACKDROP);
        EXPECT_EQ(px(X + 640, Y + 480), BACKDROP);  // the preview itself is left alone
        EXPECT_EQ(px(X - 1, Y + 481), BACKDROP);
        // The strip below waits for the frame after a change.
        EXPECT_EQ(px(5, Y + 493), BACKDROP);
    }
    viewbar_frame_draw(X, Y, &viewbar_frame);
    EXPECT_NE(px(5, Y + 493), BACKDROP);
    EXPECT_EQ(px(5, Y + 489), BACKDROP);  // clear above the band, where the tabs lie
}

TEST_F(Viewbar, MarksLandWhereTheViewsPointInsideThePreview) {
    // The mark's picture is a cross: its centre column and row are lit, its corners clear.
    struct Case {
        const char* what;
        int32_t column;  // gui_preview_column
        uint8_t mode;
        int32_t area;    // mouse_area
        int32_t view, vx, vy;
        int32_t left, top;  // expected top-left of the mark; -1: none drawn
    } cases[] = {
        {"centred mouse, 16:9", 0, 0, 1, 0, 640, 360, 315, 235},
        {"one column to the right", 1, 0, 1, 0, 640, 360, 160 + 315, 235},
        {"slot 2's view", 0, 3, 1, 5, 1270, 0, 630, 55},
        {"four-way, view 4 in the top left quarter", 0, 7, 1, 4, 640, 360, 155, 115},
        {"four-way, view 0 in the bottom right", 0, 7, 1, 0, 0, 0, 315, 265},
        {"mouse outside the previews", 0, 0, 0, 0, 640, 360, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gui_preview_column = c.column;
        use(1280, 720);
        screen_width = 1280, screen_height = 720;
        std::fill(picture.begin(), picture.end(), BACKDROP);
        screen_mode = c.mode;
        mouse_area = c.area;
        input_event.view_x[c.view] = c.vx;
        input_event.view_y[c.view] = c.vy;
        viewbar_preview.pixel_countdown = 0;
        preview_marks_draw(160 * c.column, 0, &viewbar_preview);
        if (c.left < 0) {
            for (uint32_t p : picture) ASSERT_EQ(p, BACKDROP);
            continue;
        }
        EXPECT_NE(px(c.left + 5, c.top), BACKDROP);       // top of the upright
        EXPECT_NE(px(c.left, c.top + 5), BACKDROP);       // left end of the bar
        EXPECT_EQ(px(c.left, c.top), BACKDROP);           // a clear corner
        EXPECT_EQ(px(c.left - 1, c.top + 5), BACKDROP);   // nothing left of it
        EXPECT_EQ(px(c.left + 5, c.top + 11), BACKDROP);  // nor below it
        EXPECT_EQ(viewbar_preview.pixel_countdown, gui_redraw_count);  // drawn again next frame
        EXPECT_EQ(tgt_clip_right, 1279);                  // the clip is the whole picture again
    }
}

TEST_F(Viewbar, MarksAreClippedToThePreviewAndTheScreenShapeIsTakenOnce) {
    gui_preview_column = 1;
    use(1280, 720);
    screen_width = 640, screen_height = 480;  // 4:3 first: the picture fills the preview's height
    mouse_area = 1;
    input_event.view_x[0] = 0;
    input_event.view_y[0] = 480;
    preview_marks_draw(160, 0, &viewbar_preview);
    // The mark at (155, 475): only its part inside (160..799, 0..479) is drawn.
    EXPECT_EQ(px(159, 480), BACKDROP);
    EXPECT_NE(px(160, 480 - 5), BACKDROP);
    for (int32_t y = 0; y < 720; ++y) ASSERT_EQ(px(155 + 5, y) == BACKDROP || y <= 479, true) << y;
    // A 16:9 screen later keeps the first shape (k 480, m 0).
    std::fill(picture.begin(), picture.end(), BACKDROP);
    screen_width = 1280, screen_height = 720;
    input_event.view_x[0] = 640;
    input_event.view_y[0] = 0;
    preview_marks_draw(160, 0, &viewbar_preview);
    EXPECT_NE(px(160 + 320, 0), BACKDROP);  // bar on row 0 (m 0); with m 60 it would lie on row 60
    EXPECT_EQ(px(160 + 320 - 5, 60), BACKDROP);
}

TEST_F(Viewbar, APressOnThePreviewHoldsThePointerUntilTheButtonsAreUp) {
    struct Step {
        const char* what;
        int32_t x, y, left, click;
        uint8_t capture;
    } steps[] = {
        {"hover", 300, 200, 0, 0, 0},
        {"press", 300, 200, 1, 1, 1},
        {"drag out of the preview, held", 900, 600, 1, 0, 1},
        {"released outside", 900, 600, 0, 0, 0},
        {"press below the preview", 300, 484, 1, 1, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        pointer(s.x, s.y, s.left, s.click);
        EXPECT_EQ(gui_capture, s.capture);
    }
    // The preview's hold keeps the views under it reachable; another widget's hold does not.
    gui_install_hooks();
    pointer(300, 200, 1, 1);
    ASSERT_EQ(gui_capture, 1);
    EXPECT_FALSE(engine_hooks.gui.gui_mouse_held());
    GuiCanvasDesc other{};
    gui_capture_widget.descriptor = &other;
    EXPECT_TRUE(engine_hooks.gui.gui_mouse_held());
    gui_capture = 0;
    // With a popup open the preview lets the pointer go.
    gui_popup_open[1] = 1;
    pointer(300, 200, 1, 1);
    EXPECT_EQ(gui_capture, 0);
    gui_popup_open[1] = 0;
}

}  // namespace
