// The posteffects windows over a running posteffects module: a GUI large enough for the layer
// windows (cells 81-128, rows 5-59), the module started on a screen of its own, and the panel's
// windows released after each test.
#pragma once
#include <cstdint>

#include "core/engine.h"
#include "core/hooks.h"
#include "core/input.h"
#include "gui/panels/pe_windows.h"
#include "guikit/core/window.h"
#include "posteffects/module.h"
#include "tests/gui/gui_fixture.h"
#include "tests/guikit/core/test_screen.h"
#include "tests/posteffects/pe_fixture.h"

class PeWindowsTest : public GuiTest {
protected:
    static constexpr int32_t WINDOW_X = 81, WINDOW_Y = 5;
    // The shown layer window's page (one row below the window's top) and its page tabs.
    static constexpr int32_t PAGE_X = 8 * WINDOW_X, PAGE_Y = 8 * (WINDOW_Y + 1);
    static constexpr int32_t TAB_X = 8 * (WINDOW_X + 16) + 4, TAB_Y = 8 * WINDOW_Y + 3;

    // The module on a screen of width x height (with a GUI display when `gui`), then the GUI.
    void start_panel(int32_t width, int32_t height, bool gui, int32_t layer) {
        ASSERT_TRUE(pe_test_start(width, height, gui));
        start(1040, 480);
        gui_preview_column = 0;
        pe_gui_channel = layer;
        gui_redraw_count = 2;
    }
    void TearDown() override {
        pe_windows_reset_for_test();
        pe_gui_channel = 0;
        gui_mouse_x = gui_mouse_y = 0;
        engine_options.gui_present = 0;
        engine_hooks_reset();
        GuiTest::TearDown();
    }
    static void click(int32_t x, int32_t y) { gui_test_click(x, y); }
};
