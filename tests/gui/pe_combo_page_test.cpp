// The combo page: its table, the slots its cells address, clicks and marks, deletion that
// leaves nothing pointing at a freed combo, the manual crossfade switch with its fader, the
// auto-change restart and the page change that blanks the grid.
#include "gui/panels/pe_combo_page.h"
#include "gui/panels/panel_focus.h"
#include "gui/panels/pe_combo_save.h"
#include "gui/panels/pe_pipeline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/gui_shared.h"
#include "core/hooks.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/registry.h"
#include "core/slots.h"
#include "gfx/picture.h"
#include "gfx/target.h"
#include "guikit/core/frame.h"
#include "guikit/core/window.h"
#include "posteffects/combos.h"
#include "posteffects/module.h"
#include "posteffects/posteffects.h"
#include "data/picture.h"
#include "tests/gui/gui_fixture.h"

namespace {

class ComboPage : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        start(W, H);
        posteffects_install_hooks();
        ASSERT_TRUE(posteffects_init());
        combos_clear();
        for (int32_t c = 0; c < 4; ++c) combo_autochange_reset(c);
        combo_page_reset_for_test();
        pe_gui_channel = 0;
        gui_redraw_count = 2;
    }
    void TearDown() override {
        combos_clear();
        for (int32_t c = 0; c < 4; ++c) combo_autochange_reset(c);
        combo_page_reset_for_test();
        pe_gui_channel = 0;
        gui_mouse_x = gui_mouse_y = 0;
        engine_hooks_reset();
        GuiTest::TearDown();
    }
    // A combo in slot s whose set has blur_size `blur`, with a w-pixel label and an icon.
    static void add_combo(int32_t s, int32_t blur = 1, int32_t label_w = 20) {
        ComboSlot& c = combo_slots[s];
        ASSERT_TRUE(alloc_mem(&c.params, sizeof(PosteffectParams), true));
        std::memcpy(c.params, &posteffect_set(0), sizeof(PosteffectParams));
        c.params->blur_size = blur;
        ASSERT_TRUE(pic_alloc8(c.label, label_w, 7));
        std::memset(c.label.pixels, 200, size_t(label_w) * 7);
        ASSERT_TRUE(pic_alloc32(c.icon, 64, 24));
        auto* icon = reinterpret_cast<uint32_t*>(c.icon.pixels);
        for (int32_t i = 0; i < 64 * 24; ++i) icon[i] = 0xff00ff00u;
        std::snprintf(c.name, sizeof c.name, "C%d", s);
        c.used = 1;
        ++combo_count;
    }
    static ComboAutochange& layer(int32_t c = 0) { return combo_autochange[c]; }
    uint32_t rgb(int32_t x, int32_t y) { return px(x, y) & 0xffffffu; }
    static void tick(int32_t channel, uint8_t steps) {
        ModuleCall call;
        call.tick_steps = steps;
        pe_send(channel, MSG_TICK, &call);
    }
    static constexpr int32_t W = 640, H = 480;
};

TEST_F(ComboPage, TableHoldsSeventeenRowsBoundToThePageCallbacks) {
    const GuiRow* rows = combo_page_table();
    int32_t n = 0;
    while (rows[n].type != -1) ++n;
    ASSERT_EQ(n, COMBO_PAGE_ROWS);
    const struct {
        int32_t type, x, y;
    } want[COMBO_PAGE_ROWS] = {{GUI_WIDGET_MSG_FN, 0, 0},      {GUI_WIDGET_CANVAS, 0, 0},      {GUI_WIDGET_CANVAS, 1, 1},
                               {GUI_WIDGET_THUMB_GRID, 1, 1},  {GUI_WIDGET_TEXT_FIELD, 1, 47}, {GUI_WIDGET_BUTTON, 21, 47},
                               {GUI_WIDGET_CHOICE, 1, 51},     {GUI_WIDGET_GET_INT, 15, 51},   {GUI_WIDGET_GET_CHOICE, 24, 51},
                               {GUI_WIDGET_CHOICE, 1, 50},     {GUI_WIDGET_GET_INT, 10, 50},   {GUI_WIDGET_FADER, 19, 50},
                               {GUI_WIDGET_CHOICE, 28, 50},    {GUI_WIDGET_CHOICE, 35, 50},    {GUI_WIDGET_BUTTON_ROW, 38, 48},
                               {GUI_WIDGET_GET_CHOICE, 36, 47}, {GUI_WIDGET_BUTTON, 41, 52}};
    for (int32_t r = 0; r < n; ++r) {
        EXPECT_EQ(rows[r].type, want[r].type) << r;
        EXPECT_EQ(rows[r].x, want[r].x) << r;
        EXPECT_EQ(rows[r].y, want[r].y) << r;
        EXPECT_NE(rows[r].descriptor, nullptr) << r;
    }
    const auto& grid = *static_cast<GuiThumbGridDesc*>(rows[3].descriptor);
    EXPECT_EQ(&grid, &combo_grid);
    EXPECT_EQ(grid.columns * grid.rows, COMBO_PAGE);
    EXPECT_EQ(grid.cell_width, 72);
    EXPECT_EQ(grid.cell_height, 36);
    EXPECT_EQ(grid.exists, combo_cell_used);
    EXPECT_EQ(grid.draw, combo_cell_draw);
    EXPECT_EQ(grid.click, combo_cell_click);
    EXPECT_EQ(grid.hit, combo_cell_hit);
    EXPECT_EQ(static_cast<GuiMsgFnDesc*>(rows[0].descriptor)->callback, combo_fade_watch);
    EXPECT_EQ(static_cast<GuiCanvasDesc*>(rows[1].descriptor)->pixel_draw, combo_frame_draw);
    EXPECT_EQ(static_cast<GuiCanvasDesc*>(rows[1].descriptor)->cell_draw, gui_panel_clear_cells);
    EXPECT_EQ(static_cast<GuiCanvasDesc*>(rows[2].descriptor)->pixel_draw, combo_grid_clear_draw);
    EXPECT_EQ(static_cast<GuiCanvasDesc*>(rows[2].descriptor)->cell_draw, combo_grid_clear_cells);
    const auto& name = *static_cast<GuiTextFieldDesc*>(rows[4].descriptor);
    EXPECT_EQ(name.text, combo_name_text);
    EXPECT_EQ(name.max_length, COMBO_NAME_TEXT - 1);
    EXPECT_EQ(static_cast<GuiButtonDesc*>(rows[5].descriptor)->callback, combo_save);
    EXPECT_EQ(static_cast<GuiButtonDesc*>(rows[16].descriptor)->callback, pe_gui_reset);
    // Saving redraws the grid and the name field through the page.
    EXPECT_EQ(combo_grid_redraw_fn, combo_grid_redraw);
    EXPECT_EQ(combo_fields_redraw_fn, combo_fields_redraw);
    combo_fields_redraw();
    EXPECT_EQ(name.changed, 1);
    // The number rows keep their values within 1..255 through their setters.
    for (int32_t r : {7, 10}) {
        const auto& d = *static_cast<GuiGetIntDesc*>(rows[r].descriptor);
        EXPECT_EQ(d.min, 1) << r;
        EXPECT_EQ(d.max, 255) << r;
        for (int32_t v : {0, 1, 255, 300}) {
            d.setter(v);
            EXPECT_EQ(d.getter(), v < 1 ? 1 : v > 255 ? 255 : v) << r << " " << v;
        }
    }
    const auto& fader = *static_cast<GuiFaderDesc*>(rows[11].descriptor);
    EXPECT_EQ(fader.min, 0);
    EXPECT_EQ(fader.max, 255);
    EXPECT_EQ(fader.layout, 129) << "inactive until a manual crossfade runs";
    // Every switch reads back what its setter wrote, on the edited layer only.
    for (int32_t r : {6, 9, 12, 13}) {
        const auto& d = *static_cast<GuiChoiceDesc*>(rows[r].descriptor);
        EXPECT_EQ(d.count, 2) << r;
        d.setter(1);
        EXPECT_EQ(d.getter(), 1) << r;
        pe_gui_channel = 2;
        EXPECT_EQ(d.getter(), 0) << r << ": another layer's record";
        pe_gui_channel = 0;
        d.setter(0);
        EXPECT_EQ(d.getter(), 0) << r;
    }
    const auto& mode = *static_cast<GuiGetChoiceDesc*>(rows[8].descriptor);
    EXPECT_EQ(mode.count, 4);
    mode.setter(3);
    EXPECT_EQ(layer().mode, COMBO_RAND);
    const auto& page = *static_cast<GuiGetChoiceDesc*>(rows[15].descriptor);
    EXPECT_EQ(page.count, 9);
    EXPECT_EQ(page.getter, combo_page_get);
    EXPECT_EQ(page.setter, combo_page_set);
    page.setter(4);
    EXPECT_EQ(page.getter(), 4);
    EXPECT_EQ(layer().page, 4);
}

TEST_F(ComboPage, CellsAddressTheSlotsOfTheShownPage) {
    const struct {
        int32_t page, cell, slot;
    } cases[] = {{3, 7, 157}, {0, 0, 0}, {8, 49, 449}, {1, 0, 50}, {3, 50, -1}, {3, -1, -1}};
    for (const auto& c : cases) {
        layer().page = uint8_t(c.page);
        EXPECT_EQ(combo_cell_slot(c.cell), c.slot) << c.page << " " << c.cell;
    }
    add_combo(157);
    layer().page = 3;
    EXPECT_EQ(combo_cell_used(7), 1);
    EXPECT_EQ(combo_cell_used(8), 0);
    layer(1).page = 0;
    pe_gui_channel = 1;
    EXPECT_EQ(combo_cell_used(7), 0) << "layer 1 shows page 0";
    pe_gui_channel = 4;
    EXPECT_EQ(combo_cell_slot(7), -1) << "no edited layer, no slot";
    EXPECT_EQ(combo_cell_used(7), 0);
}

TEST_F(ComboPage, ClicksApplyOrMarkUsedCellsOnly) {
    add_combo(57, 9);
    layer().page = 1;
    const int32_t blur = posteffect_set(0).blur_size;
    ASSERT_NE(blur, 9);
    // An unused cell (the grid would not ask it; a stray click changes nothing either).
    for (int32_t zone : {1, 2})
        for (int32_t button : {0, 1}) combo_cell_click(8, zone, button);
    EXPECT_EQ(layer().selected[58], 0);
    EXPECT_EQ(layer().delete_mark[58], 0);
    EXPECT_EQ(combo_grid.countdown, 0) << "nothing to redraw";
    EXPECT_EQ(posteffect_set(0).blur_size, blur);
    // A left click on the label does nothing.
    combo_cell_click(7, 2, 0);
    EXPECT_EQ(layer().selected[57] + layer().delete_mark[57], 0);
    EXPECT_EQ(posteffect_set(0).blur_size, blur);
    // Right clicks toggle the selection (icon) and the delete mark (label).
    combo_cell_click(7, 1, 1);
    EXPECT_EQ(layer().selected[57], 1);
    EXPECT_EQ(layer().delete_mark[57], 0);
    EXPECT_EQ(combo_grid.countdown, gui_redraw_count);
    combo_cell_click(7, 2, 1);
    EXPECT_EQ(layer().delete_mark[57], 1);
    combo_cell_click(7, 1, 1);
    EXPECT_EQ(layer().selected[57], 0);
    // A left click on the icon applies the combo to the edited layer and its edit block.
    pe_gui_channel = 2;
    layer(2).page = 1;
    combo_cell_click(7, 1, 0);
    EXPECT_EQ(posteffect_set(2).blur_size, 9);
    EXPECT_EQ(pe_edit_block.blur_size, 9);
    EXPECT_EQ(posteffect_set(0).blur_size, blur);
}

TEST_F(ComboPage, DeletionFreesExactlyTheMarkedSlotsOfThePageAfterStoppingFadesTowardThem) {
    for (int32_t s : {57, 100, 103, 120, 149}) add_combo(s, s % 50 + 2);
    layer().page = 2;
    for (int32_t s : {57, 103, 120, 130}) layer().delete_mark[s] = 1;  // 57 on page 1, 130 unused
    layer(1).selected[103] = 1;
    layer(3).selected[120] = layer(3).selected[100] = 1;
    layer(3).delete_mark[103] = 1;
    // Layer 1 fades toward 120, layer 2 toward 57 (kept), both running.
    for (auto [c, s] : {std::pair{1, 120}, {2, 57}}) {
        layer(c).fade = 1;
        layer(c).fade_time = 50;
        combo_apply(c, s);
        ASSERT_EQ(layer(c).fading, 1);
        tick(c, 20);
        tick(c, 20);  // the level follows the steps of the tick before
    }
    ASSERT_GT(layer(1).level, 0);
    posteffect_set(1).combo_fade_pos = 77;
    const int32_t count = combo_count;

    combo_delete_marked();
    for (int32_t s : {103, 120}) {
        EXPECT_EQ(combo_slots[s].used, 0) << s;
        EXPECT_EQ(combo_slots[s].params, nullptr) << s;
        EXPECT_EQ(combo_slots[s].icon.pixels, nullptr) << s;
        EXPECT_EQ(combo_slots[s].label.pixels, nullptr) << s;
        for (int32_t c = 0; c < 4; ++c) {
            EXPECT_EQ(layer(c).selected[s], 0) << c << " " << s;
            EXPECT_EQ(layer(c).delete_mark[s], 0) << c << " " << s;
        }
    }
    for (int32_t s : {57, 100, 149}) EXPECT_EQ(combo_slots[s].used, 1) << s;
    EXPECT_EQ(layer().delete_mark[57], 1) << "page 1 is not shown";
    EXPECT_EQ(layer(3).selected[100], 1);
    EXPECT_EQ(combo_count, count - 2);
    EXPECT_EQ(layer(1).fading, 0) << "the fade toward a freed combo stops";
    EXPECT_EQ(layer(1).level, 0);
    EXPECT_EQ(posteffect_set(1).combo_fade_pos, 0);
    EXPECT_EQ(layer(2).fading, 1) << "a fade toward a kept combo runs on";
    EXPECT_EQ(combo_grid.hovered, -11);
    EXPECT_EQ(combo_grid.previous, -11);
    EXPECT_EQ(combo_grid.countdown, gui_redraw_count);
    // The layers tick on without the freed copies (a sanitizer build sees any read of them).
    for (int32_t n = 0; n < 3; ++n)
        for (int32_t c = 0; c < 4; ++c) tick(c, 200);
    EXPECT_EQ(layer(2).fading, 0) << "the kept fade ends";
    EXPECT_EQ(posteffect_set(2).blur_size, 57 % 50 + 2);

    // Nothing marked on the page: nothing freed, no redraw.
    combo_grid = {};
    combo_delete_marked();
    EXPECT_EQ(combo_grid.countdown, 0);
    EXPECT_EQ(combo_count, count - 2);
}

TEST_F(ComboPage, ManualSwitchOffStopsAManualCrossfadeAtZero) {
    add_combo(5, 7);
    const GuiRow* rows = combo_page_table();
    const auto& fader = *static_cast<GuiFaderDesc*>(rows[11].descriptor);
    combo_fade_set(1);
    combo_manual_set(1);
    combo_apply(0, 5);
    ASSERT_EQ(layer().fading, 1);
    layer().level = 128;
    combo_fade_watch(1 << GUI_MSG_REFRESH);
    EXPECT_EQ(fader.layout, 1) << "live while the manual crossfade runs";
    EXPECT_EQ(fader.value, &layer().level);
    tick(0, 1);
    EXPECT_EQ(layer().fading, 1) << "a manual crossfade waits for its fader";

    combo_manual_set(0);
    EXPECT_EQ(layer().manual, 0);
    EXPECT_EQ(layer().fading, 0);
    EXPECT_EQ(layer().level, 0);
    combo_fade_watch(1 << GUI_MSG_REFRESH);
    EXPECT_EQ(fader.layout, 129);
    EXPECT_EQ(combo_fade_fader.countdown, gui_redraw_count) << "the fader redraws in its new style";

    // With "man" already off, the switch leaves a timed crossfade running.
    combo_apply(0, 5);
    ASSERT_EQ(layer().fading, 1);
    combo_manual_set(0);
    EXPECT_EQ(layer().fading, 1);
    // Another layer's manual crossfade shows nothing on this layer's fader.
    layer(1).manual = layer(1).fading = 1;
    combo_fade_watch(1 << GUI_MSG_DRAW);
    EXPECT_EQ(fader.layout, 129);
}

TEST_F(ComboPage, AutoChangeRestartsFromItsFirstStep) {
    for (auto [s, blur] : {std::pair{2, 12}, {5, 15}, {9, 19}}) {
        add_combo(s, blur);
        layer().selected[s] = 1;
    }
    combo_autochange_mode_set(COMBO_UPWARD);
    combo_autochange_time_set(1);  // 50 steps a combo
    combo_autochange_set(1);
    tick(0, 10);
    EXPECT_EQ(posteffect_set(0).blur_size, 12);
    tick(0, 50);
    EXPECT_EQ(posteffect_set(0).blur_size, 15);
    tick(0, 50);
    EXPECT_EQ(posteffect_set(0).blur_size, 19);
    combo_autochange_set(0);
    combo_autochange_set(1);
    EXPECT_EQ(layer().time_count, 0);
    EXPECT_EQ(layer().last_index, -1);
    tick(0, 1);
    EXPECT_EQ(posteffect_set(0).blur_size, 12) << "the first selected combo again";
    // Switching it off keeps where it stands.
    tick(0, 60);
    combo_autochange_set(0);
    EXPECT_EQ(layer().last_index, 1);
}

TEST_F(ComboPage, PageChangeBlanksTheGridOverItsRedrawPasses) {
    combo_page_table();
    pe_gui_channel = 1;
    combo_page_set(3);
    EXPECT_EQ(layer(1).page, 3);
    EXPECT_EQ(layer(0).page, 0);
    EXPECT_EQ(combo_page_get(), 3);
    combo_page_set(12);
    EXPECT_EQ(combo_page_get(), 8);
    EXPECT_EQ(combo_grid_clear, 1);
    EXPECT_EQ(combo_grid.hovered, -11);
    EXPECT_EQ(combo_grid.countdown, gui_redraw_count);
    ASSERT_EQ(combo_grid_clear_frame.pixel_countdown, 2);
    // The refreshes: the first pass blanks and keeps the flag, the last clears it.
    px(10, 10) = px(369, 329) = px(370, 330) = 0xffffffu;
    combo_grid_clear_draw(10, 10, &combo_grid_clear_frame);
    EXPECT_EQ(rgb(10, 10), 0u);
    EXPECT_EQ(rgb(369, 329), 0u);
    EXPECT_EQ(rgb(370, 330), 0xffffffu) << "360 x 320 only";
    EXPECT_EQ(combo_grid_clear, 1);
    combo_grid_clear_frame.pixel_countdown = 1;
    combo_grid_clear_draw(10, 10, &combo_grid_clear_frame);
    EXPECT_EQ(combo_grid_clear, 0);
    px(10, 10) = 0xffffffu;
    combo_grid_clear_draw(10, 10, &combo_grid_clear_frame);
    EXPECT_EQ(rgb(10, 10), 0xffffffu) << "no blanking without a page change";
    // One cell's redraw leaves the others alone.
    combo_grid = {};
    combo_grid.hovered = combo_grid.previous = -1;
    combo_grid_redraw(7);
    EXPECT_EQ(combo_grid.previous, 7);
    EXPECT_EQ(combo_grid.countdown, gui_redraw_count);
    combo_grid_redraw(9);
    EXPECT_EQ(combo_grid.previous, -11) << "two pending cells: the whole grid";
}

TEST_F(ComboPage, FrameDrawsInTheLayersColourAndRedrawsTheWholeGrid) {
    pe_gui_channel = 1;
    combo_grid.hovered = combo_grid.previous = -1;
    combo_frame_draw(0, 0, nullptr);
    EXPECT_EQ(rgb(100, 100), 0u) << "black inside";
    EXPECT_EQ(rgb(0, 0), 0x123456u) << "the box starts one pixel in";
    EXPECT_EQ(rgb(101, 371), 0x008000u) << "the dotted separator of layer 1";
    EXPECT_EQ(rgb(102, 371), 0u);
    EXPECT_EQ(rgb(330, 411), 0x008000u) << "the corner line";
    EXPECT_EQ(combo_grid.hovered, -11);
    EXPECT_EQ(combo_grid.previous, -11);
    EXPECT_EQ(combo_grid.countdown, gui_redraw_count);
}

TEST_F(ComboPage, CellDrawShowsMarksSelectionAndIconHover) {
    add_combo(3, 1, 20);
    // Unused: a black box only.
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 80; ++x) px(100 + x, 100 + y) = 0xffffffu;
    combo_cell_draw(4, 0, 100, 100, 0);
    EXPECT_EQ(rgb(100, 100), 0u);
    EXPECT_EQ(rgb(163, 131), 0u);
    EXPECT_EQ(rgb(163, 132), 0xffffffu);
    EXPECT_EQ(rgb(164, 100), 0xffffffu);
    // The first used draw looks for the pictures; missing ones are logged once.
    combo_cell_draw(3, 1, 200, 100, 0);
    combo_cell_draw(3, 1, 200, 100, 0);
    int32_t logged = 0;
    for (const std::string& line : log_recent_text(50))
        logged += line.find("combo page: velmora\\gui\\wpe_combo_sel.tga") != std::string::npos;
    EXPECT_EQ(logged, combo_sel_picture.pixels ? 0 : 1);
    // Arrow tiles of three colours, and a selection overlay keyed on grey 128.
    free_picture(combo_seln_picture);
    free_picture(combo_sel_picture);
    ASSERT_TRUE(pic_alloc32(combo_seln_picture, 9, 7));
    auto* tiles = reinterpret_cast<uint32_t*>(combo_seln_picture.pixels);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 9; ++x) tiles[y * 9 + x] = x < 3 ? 0xffff0000u : x < 6 ? 0xff0000ffu : 0xff808000u;
    ASSERT_TRUE(pic_alloc32(combo_sel_picture, 64, 24));
    auto* sel = reinterpret_cast<uint32_t*>(combo_sel_picture.pixels);
    for (int32_t i = 0; i < 64 * 24; ++i) sel[i] = 0xff808080u;
    sel[5 * 64 + 5] = 0xffffff00u;
    const int32_t x = 0, y = 200, lx = x + 32 - 10;
    combo_cell_draw(3, 1, x, y, 0);
    EXPECT_EQ(rgb(lx - 4, y + 25), 0x808000u) << "no mark: tile 6 both sides";
    EXPECT_EQ(rgb(lx + 20, y + 25), 0x808000u);
    EXPECT_EQ(rgb(lx, y + 25), 200u * 0x010101u) << "the label in grey";
    EXPECT_EQ(rgb(x + 5, y + 5), 0x00ff00u) << "the icon, no selection";
    layer().delete_mark[3] = layer().selected[3] = 1;
    combo_cell_draw(3, 1, x, y, 0);
    EXPECT_EQ(rgb(lx - 4, y + 25), 0xff0000u) << "marked: tile 0 left";
    EXPECT_EQ(rgb(lx + 20, y + 25), 0x0000ffu) << "and tile 3 right";
    EXPECT_EQ(rgb(x + 5, y + 5), 0xffff00u) << "the overlay where it is not grey 128";
    EXPECT_EQ(rgb(x + 6, y + 5), 0x00ff00u) << "the icon through the key colour";
    // Hover on the icon outlines it; hover on the label does not.
    gui_mouse_x = x + 40, gui_mouse_y = y + 10;
    ASSERT_EQ(combo_cell_hit(3, x, y), 1);
    combo_cell_draw(3, 1, x, y, 1);
    EXPECT_EQ(rgb(x, y), 0xffffffu);
    EXPECT_EQ(rgb(x + 1, y + 1), 0u);
    gui_mouse_x = x + 32, gui_mouse_y = y + 28;
    ASSERT_EQ(combo_cell_hit(3, x, y), 2);
    combo_cell_draw(3, 1, x, y, 1);
    EXPECT_EQ(rgb(x, y), 0x00ff00u);
    gui_mouse_x = x + 32 + 11, gui_mouse_y = y + 28;
    EXPECT_EQ(combo_cell_hit(3, x, y), 0) << "beyond the label's width";
}

// The page as a window built from its table serves it: the grid's clicks reach only used
// cells, and the page choice and the delete row work through their widgets.
class ComboWindow : public ComboPage {
protected:
    void SetUp() override {
        ComboPage::SetUp();
        gui_window_init(&window, "POSTEFFECTS COMBO", 0, 0, 47, 54);
        for (const GuiRow* r = combo_page_table(); r->type != -1; ++r)
            gui_window_add(&window, *r);
        gui_window_prepare(&window);
        gui_window_bind(&window);
        gui_window_register(&window);
        gui_window_load_copies(&window);  // shown as a sub-window shows it
        gui_window_show(&window);
        gui_window_save_copies(&window);
    }
    void TearDown() override {
        gui_window_load_copies(&window);  // a bound window keeps its widgets' buffers in its copies
        gui_window_release(&window);
        gui_window_free_for_test(&window);
        ComboPage::TearDown();
    }
    // A press of the left (button 0) or right button at GUI pixel (x, y).
    static void press(int32_t x, int32_t y, int32_t button) {
        gui_event_kind = GUI_EVENT_POINTER;
        gui_mouse_x = x;
        gui_mouse_y = y;
        gui_mouse_left = gui_mouse_click = button == 0;
        gui_mouse_right = gui_mouse_right_click = button == 1;
        gui_input();
        gui_mouse_left = gui_mouse_click = gui_mouse_right = gui_mouse_right_click = 0;
    }
    // Pixel of cell i's icon (the grid sits one cell into the window).
    static int32_t icon_x(int32_t i) { return 8 + i % 5 * 72 + 10; }
    static int32_t icon_y(int32_t i) { return 8 + i / 5 * 36 + 10; }
    GuiWindow window;
};

TEST_F(ComboWindow, GridClicksReachUsedCellsOfTheShownPage) {
    add_combo(157, 33);
    layer().page = 3;
    press(icon_x(8), icon_y(8), 1);  // slot 158: unused
    for (int32_t s = 0; s < COMBO_SLOTS; ++s) ASSERT_EQ(layer().selected[s] + layer().delete_mark[s], 0) << s;
    press(icon_x(7), icon_y(7), 1);
    EXPECT_EQ(layer().selected[157], 1);
    press(icon_x(7) + 22, icon_y(7) + 18, 1);  // on the 20-pixel label, below the icon
    EXPECT_EQ(layer().delete_mark[157], 1);
    press(icon_x(7), icon_y(7), 0);
    EXPECT_EQ(posteffect_set(0).blur_size, 33) << "the input pass stores the applied set back";
    gui_window_refresh(&window);
    gui_window_refresh(&window);
    // "delete" at cell (38, 48) frees the marked combo; the grid then redraws every cell.
    press(38 * 8 + 20, 48 * 8 + 2, 0);
    EXPECT_EQ(combo_slots[157].used, 0);
    EXPECT_EQ(combo_count, 0);
    press(icon_x(7), icon_y(7), 0);
    EXPECT_EQ(layer().selected[157], 0);
    // The page choice's right arrow (after the 6-cell "PAGE n") shows the next page and blanks
    // the grid; the bound window keeps what the choice changed.
    gui_window_refresh(&window);
    gui_window_refresh(&window);
    press(36 * 8 + 6 * 8 + 20, 47 * 8 + 2, 0);
    EXPECT_EQ(layer().page, 4);
    EXPECT_EQ(combo_grid_clear, 1);
    gui_window_refresh(&window);
    gui_window_refresh(&window);
    EXPECT_EQ(combo_grid_clear, 0) << "cleared on the last redraw pass";
}

}  // namespace
