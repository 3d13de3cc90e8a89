// Panel focus: the posteffect layer (stored and loaded around a change), the source pages each
// panel shows, their keys and the lock between the layer and the left page.
#include "gui/panels/panel_focus.h"

#include <array>

#include "core/gui_shared.h"
#include "core/slots.h"
#include "gui/core/grid.h"
#include "gui/core/window.h"
#include "gui/panels/slot_frames.h"
#include "tests/gui/gui_fixture.h"

namespace {

class PanelFocus : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        panel_focus_reset_for_test();
        for (int32_t i = 0; i < 4; ++i) {
            gui_window_init(&layers[i], "LAYER", 40, 2 + i, 1, 1);
            pe_layer_windows[i] = &layers[i];
        }
        for (int32_t p = 0; p < 2; ++p)
            for (int32_t i = 0; i < 5; ++i) {
                gui_window_init(&frames[p][i], "FRAME", 30 + i, 2 + p, 1, 1);
                if (i < 4)
                    source_frame_windows[p][i] = &frames[p][i];
                else
                    tool_frame_windows[p] = &frames[p][i];
            }
        pe_gui_channel = 0;
        source_page_panel = 0;
        source_page_slot[0] = 0;
        source_page_slot[1] = 1;
    }
    void TearDown() override {
        panel_focus_reset_for_test();
        slot_frames_reset_for_test();
        for (GuiWindow& w : layers) gui_window_free_for_test(&w);
        for (auto& row : frames)
            for (GuiWindow& w : row) gui_window_free_for_test(&w);
        pe_gui_channel = 0;
        source_page_panel = 0;
        source_page_slot[0] = source_page_slot[1] = 0;
        GuiTest::TearDown();
    }
    void key(uint8_t scan, bool alt, bool ctrl = false) {
        gui_event_kind = GUI_EVENT_KEY;
        gui_key_scan = scan;
        gui_key_alt = alt;
        gui_key_ctrl = ctrl;
    }
    int32_t shown_layer() const {
        int32_t found = -1;
        for (int32_t i = 0; i < 4; ++i)
            if (layers[i].visible) found = found == -1 ? i : 99;
        return found;
    }
    GuiWindow layers[4];
    GuiWindow frames[2][5];
};

TEST_F(PanelFocus, LayerChangeShowsTheLayersWindowAndColour) {
    pe_gui_select_channel(2);
    EXPECT_EQ(pe_gui_channel, 2);
    EXPECT_EQ(shown_layer(), 2);
    EXPECT_EQ(gui_fg_colours[14], 0xd8d8ffu);
    EXPECT_EQ(source_page_slot[0], 0) << "without the lock the left page stays";
}

TEST_F(PanelFocus, AltKeyOnTheShownLayerDoesNothing) {
    pe_gui_select_channel(5);  // layer 1 from the list itself
    layers[1].visible = 0;      // a change would show it again
    key(64, true);  // Alt+F6: layer 1 again
    pe_gui_channel_keys();
    EXPECT_EQ(layers[1].visible, 0) << "nothing switched";
    layers[1].visible = 1;
    key(66, false);  // F8 without Alt
    pe_gui_channel_keys();
    EXPECT_EQ(pe_gui_channel, 1);
    key(66, true);  // Alt+F8: the master layer
    pe_gui_channel_keys();
    EXPECT_EQ(pe_gui_channel, 3);
    EXPECT_EQ(focus_layer_tabs.head.selected, 3);
    EXPECT_EQ(shown_layer(), 3);
}

TEST_F(PanelFocus, LockLinksTheLayerAndTheLeftPageOnce) {
    gui_focus_lock = 1;
    pe_gui_select_channel(2);
    EXPECT_EQ(source_page_slot[0], 2);
    EXPECT_EQ(focus_page_tabs[0].head.selected, 2) << "the left page list marks it";
    EXPECT_TRUE(frames[0][2].visible);
    EXPECT_EQ(gui_bg_colours[7], 0x0000c0u);

    // The left tool page keeps the layer.
    source_page_select_left(4);
    EXPECT_EQ(source_page_slot[0], 4);
    EXPECT_TRUE(frames[0][4].visible);
    EXPECT_EQ(pe_gui_channel, 2);

    // A page chosen from the left list takes the layer with it, and the layer list marks it.
    source_page_select_left(1);
    EXPECT_EQ(pe_gui_channel, 1);
    EXPECT_EQ(focus_layer_tabs.head.selected, 1);
}

TEST_F(PanelFocus, RightPageFourIsTheRightToolSlot) {
    gui_focus_lock = 1;
    source_page_select_right(4);
    EXPECT_EQ(source_page_panel, 1);
    EXPECT_EQ(source_page_slot[1], 5);
    EXPECT_TRUE(frames[1][4].visible);
    EXPECT_EQ(pe_gui_channel, 0) << "the right page has no lock link";
}

TEST_F(PanelFocus, PageKeysChooseTheLeftOrWithCtrlTheRightPage) {
    struct Case {
        uint8_t scan;
        bool alt, ctrl, two_panels;
        std::array<int32_t, 2> slots;
    } cases[] = {
        {61, true, false, false, {2, 1}},  // Alt+F3: left page 2
        {62, false, false, false, {2, 1}},  // F4 without Alt
        {62, true, true, false, {3, 1}},   // Ctrl without the right panel: the left page
        {59, true, true, true, {3, 0}},    // Ctrl+Alt+F1 with two panels: right page 0
        {63, true, false, false, {3, 0}},  // Alt+F5 is no page key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.scan));
        gui_two_panels = c.two_panels;
        key(c.scan, c.alt, c.ctrl);
        source_page_keys();
        EXPECT_EQ(source_page_slot[0], c.slots[0]);
        EXPECT_EQ(source_page_slot[1], c.slots[1]);
    }
}

}  // namespace
