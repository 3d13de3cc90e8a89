// A fixture for the graphic and numeric widget tests: the GUI of GuiTest, the served widget
// at cell (0, 0), modifiers up, and input events handed straight to a widget's handler.
#pragma once
#include <cstdint>

#include "core/input.h"
#include "guikit/widgets/graphic.h"
#include "guikit/widgets/widgets.h"
#include "tests/gui/gui_fixture.h"

class GraphicWidgetsTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        gui_cell_x = gui_cell_y = 0;
        input_event.lctrl = input_event.lalt = 0;
        gui_width = width;
        gui_height = height;
    }
    void TearDown() override {
        input_event.lctrl = input_event.lalt = 0;
        GuiTest::TearDown();
    }

    struct Event {
        int32_t x, y;       // pixels from the widget's top left
        int32_t left = 0;   // held
        int32_t click = 0;  // press edge
        int32_t wheel = 0;
        int32_t right = 0;
    };
    // One pointer event to one widget, as the routing would serve it.
    static void send(GuiWidgetHandler handler, void* desc, const Event& e) {
        gui_event_kind = GUI_EVENT_POINTER;
        gui_mouse_x = e.x;
        gui_mouse_y = e.y;
        gui_mouse_left = e.left;
        gui_mouse_click = e.click;
        gui_mouse_wheel = e.wheel;
        gui_mouse_right = e.right;
        handler(GUI_MSG_INPUT, desc);
        gui_mouse_click = gui_mouse_wheel = 0;
    }
    static void press(GuiWidgetHandler handler, void* desc, int32_t x, int32_t y) {
        send(handler, desc, {x, y, 1, 1});
    }
    static void modifiers(int ctrl, int alt) {
        input_event.lctrl = uint8_t(ctrl);
        input_event.lalt = uint8_t(alt);
    }
    // Fills the picture with a mark so that a later draw shows where it wrote.
    void mark_target() { picture.assign(picture.size(), MARK); }
    static constexpr uint32_t MARK = 0x123456u;
    static uint8_t grey_at(const Picture& p, int32_t x, int32_t y) { return p.pixels[size_t(y) * size_t(p.width) + size_t(x)]; }
};
