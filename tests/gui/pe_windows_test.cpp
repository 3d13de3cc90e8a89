// The posteffects windows: the four layer windows over the five shared page windows, the edited
// layer's window the only one shown, the page tabs cut from their layer's rows of the sheet, and
// a click in a page reaching the edited layer's set through the panel's load and store.
#include "gui/panels/pe_windows.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/gui_shared.h"
#include "core/hooks.h"
#include "core/input.h"
#include "core/slots.h"
#include "core/engine.h"
#include "gfx/image_cache.h"
#include "gfx/picture.h"
#include "gui/gui.h"
#include "gfx/target.h"
#include "guikit/core/grid.h"
#include "guikit/core/window.h"
#include "gui/panels/panel_focus.h"
#include "gui/panels/pe_set1.h"
#include "gui/panels/pe_set3.h"
#include "posteffects/combos.h"
#include "posteffects/module.h"
#include "posteffects/posteffects.h"
#include "tests/gui/pe_windows_fixture.h"
#include "tests/posteffects/pe_fixture.h"

namespace {

class PeWindows : public PeWindowsTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        start_panel(640, 480, false, 0);
    }
    static int32_t widget_count(const GuiWindow* w) {
        int32_t n = 0;
        for (const GuiWidget* g = w->widgets; g; g = g->next) ++n;
        return n;
    }
    // Pixel (x, y) of the page tab strip of the shown layer window.
    static int32_t tab_x(int32_t x) { return TAB_X + x; }
    static int32_t tab_y() { return TAB_Y; }
};

TEST_F(PeWindows, TheEditedLayersWindowAloneShowsAndEveryLayerStartsOnSetOne) {
    pe_gui_channel = 3;
    pe_windows_build();
    static const char* const titles[4] = {"POSTEFFECTS 1", "POSTEFFECTS 2", "POSTEFFECTS 3", "MASTER POSTEFFECTS"};
    for (int32_t l = 0; l < PE_LAYER_COUNT; ++l) {
        const GuiWindow* w = gui_window_find(titles[l]);
        ASSERT_NE(w, nullptr) << titles[l];
        EXPECT_EQ(w, pe_layer_windows[l]);
        EXPECT_EQ(w->visible != 0, l == 3) << titles[l];
        EXPECT_EQ(w->x, WINDOW_X);
        EXPECT_EQ(w->y, WINDOW_Y);
        EXPECT_EQ(w->w, 47);
        EXPECT_EQ(w->h, 54);
        EXPECT_STREQ(pe_layer_page[l]->title, "POSTEFFECTS SET 1");
        EXPECT_EQ(pe_gui_page[l], 0);
        // Keys, tabs, frame, page: one row each, in that order.
        const GuiWidget* g = w->widgets;
        for (int32_t type : {GUI_WIDGET_INPUT_FN, GUI_WIDGET_PIC_TABS, GUI_WIDGET_CANVAS, GUI_WIDGET_SUBWINDOW}) {
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->type, type);
            g = g->next;
        }
        EXPECT_EQ(g, nullptr);
    }
    EXPECT_EQ(gui_fg_colours[14] & 0xffffffu, 0xc8c8c8u) << "grey 200 for the master";
    // The page windows are embedded only: no rectangle, not registered.
    static const char* const pages[5] = {"POSTEFFECTS SET 1", "POSTEFFECTS SET 2", "POSTEFFECTS SET 3",
                                         "POSTEFFECTS PIPELINE", "POSTEFFECTS COMBO"};
    const int32_t rows[5] = {134, 147, 149, 4, 17};
    for (int32_t p = 0; p < PE_PAGE_COUNT; ++p) {
        ASSERT_NE(pe_page_windows[p], nullptr);
        EXPECT_STREQ(pe_page_windows[p]->title, pages[p]);
        EXPECT_EQ(widget_count(pe_page_windows[p]), rows[p]) << pages[p];
        EXPECT_EQ(gui_window_find(pages[p]), nullptr) << pages[p];
    }
    // A second build changes nothing.
    pe_windows_build();
    EXPECT_EQ(gui_window_find("POSTEFFECTS 1", 1), nullptr);
}

// Each layer's tabs come from its own 16 rows of the sheet: the chosen tab from the first 8,
// the others from the 8 below; a click on a tab selects its page, one in a gap nothing.
TEST_F(PeWindows, PageTabsReadTheirLayersRowsAndOnlyATabClickSelects) {
    pe_gui_channel = 2;
    pe_windows_build();
    ASSERT_TRUE(pe_layer_windows[2]->visible);
    pic_release(pe_page_tab_sheet);
    ASSERT_TRUE(pic_alloc32(pe_page_tab_sheet, 240, 64));
    auto* sheet = reinterpret_cast<uint32_t*>(pe_page_tab_sheet.pixels);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 240; ++x) sheet[y * 240 + x] = 0xFF000000u | uint32_t(y) << 8 | uint32_t(x);
    for (int32_t pass = 0; pass < 2; ++pass) gui_refresh_windows();
    auto shown = [&](int32_t x) { return px(tab_x(x), 8 * WINDOW_Y + 1) & 0xffffffu; };
    EXPECT_EQ(shown(10), (32u + 1) << 8 | 10u) << "SET 1 chosen: layer 2's row 33";
    EXPECT_EQ(shown(100), (40u + 1) << 8 | 100u) << "SET 3 not chosen: 8 rows lower";

    click(tab_x(100), tab_y());
    EXPECT_EQ(pe_gui_page[2], 2);
    EXPECT_STREQ(pe_layer_page[2]->title, "POSTEFFECTS SET 3");
    EXPECT_EQ(pe_gui_page[0], 0) << "the other layers keep their pages";
    for (int32_t gap : {40, 43, 84, 87, 192, 195}) {
        click(tab_x(gap), tab_y());
        EXPECT_EQ(pe_gui_page[2], 2) << "gap pixel " << gap;
    }
    click(tab_x(200), tab_y());
    EXPECT_STREQ(pe_layer_page[2]->title, "POSTEFFECTS COMBO");
}

// A switch of page SET 1 clicked in layer 2's window lands in that layer's set, nowhere else;
// the screen-dependent bounds follow the screen the build sees.
TEST_F(PeWindows, AClickInAPageEditsTheEditedLayersSet) {
    screen_width = 1280, screen_height = 720;
    pe_gui_select_channel(1);
    pe_windows_build();
    for (int32_t pass = 0; pass < 2; ++pass) gui_refresh_windows();
    // The first switch of the page bound to a byte of the edit block.
    const GuiRow* hit = nullptr;
    for (const GuiRow* r = pe_set1_table(); r->type != -1; ++r) {
        if (r->type != GUI_WIDGET_TOGGLE) continue;
        const auto* d = static_cast<const GuiToggleDesc*>(r->descriptor);
        const auto* b = reinterpret_cast<const uint8_t*>(&pe_edit_block);
        if (d->flag >= b && d->flag < b + sizeof(PosteffectParams)) {
            hit = r;
            break;
        }
    }
    ASSERT_NE(hit, nullptr);
    const size_t offset = static_cast<const GuiToggleDesc*>(hit->descriptor)->flag -
                          reinterpret_cast<const uint8_t*>(&pe_edit_block);
    const auto byte = [&](int channel) { return reinterpret_cast<const uint8_t*>(&posteffect_set(channel))[offset]; };
    const uint8_t before1 = byte(1), before0 = byte(0);
    click(PAGE_X + 8 * hit->x + 2, PAGE_Y + 8 * hit->y + 3);
    EXPECT_NE(byte(1), before1) << "the edited layer's set took the switch";
    EXPECT_EQ(byte(0), before0);
    EXPECT_NE(pe_test_save(1), pe_test_save(0)) << "the layer's saved lines carry the switch";

    // The position pad follows the screen the build saw.
    for (const GuiRow* r = pe_set1_table(); r->type != -1; ++r)
        if (r->type == GUI_WIDGET_XY_PAD && r->x == 17 && r->y == 19) {
            const auto* pad = static_cast<const GuiXyPadDesc*>(r->descriptor);
            EXPECT_EQ(pad->x_max, 1279);
            EXPECT_EQ(pad->y_max, 719);
        }
}

// A picture the browser adds to the image cache reaches the overlay number's bound through the
// picture list's refresh, with a GUI display only.
TEST_F(PeWindows, APictureAddedToTheCacheRaisesTheOverlayBound) {
    gui_install_hooks();
    pe_windows_build();
    const GuiIntDesc* overlay = nullptr;
    for (const GuiRow* r = pe_set3_table(); r->type != -1; ++r)
        if (r->type == GUI_WIDGET_INT && r->x == 38 && r->y == 3) overlay = static_cast<const GuiIntDesc*>(r->descriptor);
    ASSERT_NE(overlay, nullptr);
    const int32_t before = overlay->max;
    Picture a{}, b{};
    ASSERT_TRUE(pic_alloc8(a, 4, 4));
    ASSERT_TRUE(pic_alloc8(b, 4, 4));
    const uint8_t saved_gui = engine_options.gui_present;
    engine_options.gui_present = 0;
    img_cache_add(&a, "test\\a.tga", "test");
    pe_picture_list_refresh();
    EXPECT_EQ(overlay->max, before) << "no GUI display: the bound stays";
    engine_options.gui_present = 1;
    img_cache_add(&b, "test\\b.tga", "test");
    pe_picture_list_refresh();
    EXPECT_EQ(overlay->max, overlay_picture_count - 1);
    EXPECT_GT(overlay->max, before);
    engine_options.gui_present = saved_gui;
    img_cache_reset_for_test();
    pic_release(a);
    pic_release(b);
}

}  // namespace
