// Panel focus: the posteffect layer (stored and loaded around a change), the source pages each
// panel shows, their keys and the lock between the layer and the left page.
#include "gui/panels/panel_focus.h"

#include <array>

#include "core/gui_shared.h"
#include "core/slots.h"
#include "guikit/core/grid.h"
#include "guikit/core/window.h"
#include "gui/panels/slot_frames.h"
#include "guikit/widgets/widget_types.h"
#include "core/hooks.h"
#include "posteffects/module.h"
#include "posteffects/posteffects.h"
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

namespace {

// The layer windows with the sub-window row that embeds their page, and the five page windows.
class LayerPages : public PanelFocus {
protected:
    void SetUp() override {
        PanelFocus::SetUp();
        start(640, 480);
        for (int32_t i = 0; i < PE_PAGE_COUNT; ++i) {
            gui_window_init(&pages[i], "PAGE", 0, 0, 0, 0);
            pe_page_windows[i] = &pages[i];
        }
        for (int32_t l = 0; l < PE_LAYER_COUNT; ++l) {
            pe_layer_page[l] = &pages[0];
            pe_layer_subwindow[l].window = &pages[0];
            gui_window_add(&layers[l], 0, 1, &pe_layer_subwindow[l]);
            gui_window_register(&layers[l]);
        }
        gui_window_show(&layers[0]);
    }
    void TearDown() override {
        for (GuiWindow& w : pages) gui_window_free_for_test(&w);
        PanelFocus::TearDown();
    }
    GuiWindow pages[PE_PAGE_COUNT];
};

TEST_F(LayerPages, PageKeysActOnTheEditedLayerOnly) {
    struct Case {
        uint8_t scan;
        bool alt;
        int32_t page;  // of layer 1's window afterwards
    } cases[] = {
        {88, true, 4},   // Alt+F12: the combo page
        {88, true, 4},   // again: nothing changes
        {88, false, 4},  // F12 without Alt
        {67, true, 0},   // Alt+F9: SET 1
        {87, true, 2},   // Alt+F11: SET 3
        {66, true, 2},   // Alt+F8 is no page key
    };
    pe_gui_select_channel(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.scan));
        key(c.scan, c.alt);
        pe_gui_page_keys();
        EXPECT_EQ(pe_gui_page[1], c.page);
        EXPECT_EQ(pe_page_tabs[1].head.selected, c.page);
        EXPECT_EQ(pe_layer_page[1], &pages[c.page]);
        EXPECT_TRUE(pages[c.page].visible) << "the new page is drawn in its place";
        EXPECT_EQ(pe_gui_page[0], 0) << "other layers keep their page";
    }
    // The pipeline page has no key: only its tab reaches it.
    pe_gui_page_select1(3);
    EXPECT_EQ(pe_layer_page[1], &pages[3]);
    EXPECT_FALSE(pages[2].visible);
    pe_gui_page_select3(9);  // no such page
    EXPECT_EQ(pe_layer_page[3], &pages[0]);
}

TEST_F(LayerPages, NoLayerBeyondTheMasterHasAWindowOrPage) {
    pe_gui_channel = 4;
    pe_gui_select_channel(-1);  // keeps the layer
    EXPECT_EQ(pe_gui_channel, 4);
    EXPECT_EQ(shown_layer(), -1) << "no layer window";
    key(88, true);
    pe_gui_page_keys();
    for (int32_t l = 0; l < PE_LAYER_COUNT; ++l) EXPECT_EQ(pe_gui_page[l], 0) << l;
    pe_gui_reset();  // nothing to reset
    // The frame is black without an outline.
    pe_gui_frame_draw(0, 0, nullptr);
    EXPECT_EQ(px(0, 8), 0u);
    pe_gui_channel = 3;
    pe_gui_frame_draw(0, 0, nullptr);
    EXPECT_EQ(px(0, 8), 0xc0c0c0u);
    EXPECT_EQ(px(5, 12), 0u);
    EXPECT_EQ(px(5, 7), 0x123456u) << "the box starts 8 rows down";
}

TEST_F(PanelFocus, OutputTargetKeepsTwoBits) {
    for (auto [in, out] : {std::pair{0, 0}, {3, 3}, {5, 1}, {-1, 3}}) {
        pe_plusfx_pos_set(in);
        EXPECT_EQ(pe_plusfx_pos_get(), out) << in;
    }
}

TEST_F(PanelFocus, ResetPutsTheDefaultsIntoTheEditedLayer) {
    posteffects_install_hooks();
    ASSERT_TRUE(posteffects_init());
    pe_gui_select_channel(2);
    pe_edit_block.blur_size = 77;
    posteffect_set(1).blur_size = 55;
    pe_gui_reset();
    EXPECT_EQ(pe_edit_block.blur_size, 1);
    EXPECT_EQ(posteffect_set(2).blur_size, 1);
    EXPECT_EQ(posteffect_set(1).blur_size, 55) << "other layers keep theirs";
    engine_hooks_reset();
}

// The FOCUS row reached with the pointer and the keys, as the GUI input routes them.
class FocusRow : public PanelFocus {
protected:
    void SetUp() override {
        PanelFocus::SetUp();
        start(1408, 768);
        focus_window_build();
    }
    void click(int32_t x, int32_t y) {
        gui_event_kind = GUI_EVENT_POINTER;
        gui_mouse_x = x;
        gui_mouse_y = y;
        gui_mouse_left = gui_mouse_click = 1;
        gui_input();
        gui_mouse_left = gui_mouse_click = 0;
    }
};

TEST_F(FocusRow, TabsAndKeysMoveTheFocus) {
    const int32_t left = 8 * 81, top = 8 * 60;
    EXPECT_TRUE(focus_window.visible);
    click(left + 200, top + 3);  // the third layer tab
    EXPECT_EQ(pe_gui_channel, 2);
    EXPECT_EQ(shown_layer(), 2);
    EXPECT_EQ(source_page_slot[0], 0) << "unlocked";

    click(left + 8 * 41 + 1, top + 1);  // the lock switch
    EXPECT_EQ(gui_focus_lock, 1);
    click(left + 140, top + 8 + 3);  // left page SOURCE 3
    EXPECT_EQ(source_page_slot[0], 2);
    EXPECT_EQ(pe_gui_channel, 2);
    click(left + 70, top + 8 + 3);  // left page SOURCE 2 takes its layer with it
    EXPECT_EQ(source_page_slot[0], 1);
    EXPECT_EQ(pe_gui_channel, 1);
    EXPECT_EQ(focus_layer_tabs.head.selected, 1);
    click(left + 8 * 48 + 260, top + 8 + 3);  // right page TOOL: slot 5
    EXPECT_EQ(source_page_slot[1], 5);
    EXPECT_TRUE(frames[1][4].visible);

    key(65, true);  // Alt+F7 through the row's key widgets: layer 2 and, locked, left page 2
    gui_input();
    EXPECT_EQ(pe_gui_channel, 2);
    EXPECT_EQ(source_page_slot[0], 2);
    EXPECT_EQ(focus_page_tabs[0].head.selected, 2);
}

}  // namespace
