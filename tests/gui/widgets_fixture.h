// A small GUI for the widget tests: a 40 x 12 cell grid over a 320 x 96 target, windows
// that the fixture owns and frees, and input events routed the way the shell routes them.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/gui_shared.h"
#include "core/input.h"
#include "gfx/gui_dirty.h"
#include "gfx/target.h"
#include "guikit/core/gui_core.h"
#include "guikit/widgets/widgets.h"
#include "tests/guikit/core/test_screen.h"

class WidgetsTest : public ::testing::Test {
protected:
    static constexpr int32_t W = 320, H = 96;  // 40 x 12 cells

    void SetUp() override {
        gui_test_screen(W, H, target);
        input_event.lctrl = 0;
    }

    void TearDown() override {
        for (GuiWindow* window : windows) {
            for (GuiWidget* widget = window->widgets; widget;) {
                GuiWidget* next = widget->next;
                std::free(widget->copy);
                std::free(widget);
                widget = next;
            }
            std::free(window->title);
            delete window;
        }
        windows.clear();
        gui_core_reset_for_test();
        tgt_pixels = nullptr;
    }

    // A registered window at cell (x, y), w x h cells.
    GuiWindow* window_at(int32_t x, int32_t y, int32_t w, int32_t h) {
        auto* window = new GuiWindow{};
        windows.push_back(window);
        gui_window_init(window, "test", x, y, w, h);
        gui_window_register(window);
        return window;
    }
    // One widget alone in a shown 40 x 12 window at the grid's origin.
    GuiWindow* show_one(int32_t x, int32_t y, void* descriptor, int32_t type) {
        GuiWindow* window = window_at(0, 0, 40, 12);
        gui_window_add_widget(window, x, y, descriptor, type);
        gui_window_show(window);
        return window;
    }

    // A pointer event at GUI pixel (px, py); click and wheel last for this event only, as the
    // shell clears them after routing.
    static void pointer(int32_t px, int32_t py, int32_t left, int32_t click = 0, int32_t wheel = 0) {
        gui_event_kind = GUI_EVENT_POINTER;
        gui_mouse_x = px, gui_mouse_y = py;
        gui_mouse_left = left;
        gui_mouse_click = click;
        gui_mouse_wheel = wheel;
        gui_input();
        gui_mouse_click = 0;
        gui_mouse_wheel = 0;
    }
    static void click(int32_t px, int32_t py) {
        pointer(px, py, 1, 1);
        pointer(px, py, 0);
    }
    static void wheel(int32_t px, int32_t py, int32_t notches) { pointer(px, py, 0, 0, notches); }
    static void key(uint8_t code) {
        gui_event_kind = GUI_EVENT_KEY;
        gui_key_code = code;
        gui_input();
    }

    // Glyph codes of n cells of row y from column x.
    static std::string cells(int32_t x, int32_t y, int32_t n) {
        std::string s;
        for (int32_t i = 0; i < n; ++i) s += char(gui_grid_chars[y * gui_grid_cols + x + i]);
        return s;
    }
    static uint8_t colour(int32_t x, int32_t y) { return gui_grid_colours[y * gui_grid_cols + x]; }
    uint32_t pixel(int32_t x, int32_t y) const { return target[size_t(y) * W + x]; }

    std::vector<uint32_t> target;
    std::vector<GuiWindow*> windows;
};
