// The source pages' windows over a registry of fake modules: which window serves a page's
// slot, clicks on the lists and buttons, and the page embedded below for each kind of module.
#include "gui/panels/source_windows.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "control/records/records.h"
#include "core/gui_shared.h"
#include "core/registry.h"
#include "core/slots.h"
#include "gui/panels/slot_frames.h"
#include "gui/panels/source_pages.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"
#include "tests/gui/gui_fixture.h"

namespace {

// These outlive a single test, so SetUp initialises them and TearDown frees what they gathered.
GuiWindow module_page[2];  // the fake source's pages for page 0 and page 1

// Hands out pointers to the two static windows. The question comes from modules_build_gui_pages at
// the end of SetUp, when both have been initialised.
int with_pages(int message, ModuleCall* call) {
    if (message == MSG_GUI) {
        call->gui_page = &module_page[0];
        call->gui_page2 = &module_page[1];
    }
    return 0;
}
// Leaves the call block alone, so the row keeps the null pages from set_row and the panel falls
// back to its nogui window.
int without_pages(int, ModuleCall*) { return 0; }

std::vector<std::string> recorded() {
    std::vector<std::string> lines;
    for (RecordEvent* e = &record_events_first; e && e != record_events_end && e->command; e = e->next)
        lines.push_back(std::string(e->command) + " " + (e->args ? e->args : ""));
    return lines;
}

// Runs the real windows and input path over three fake rows. Unlike a test of the model alone, it
// acts through clicks at screen cells, so the expected positions depend on the window layout and
// on the order of the lists.
class SourceWindows : public GuiTest {
protected:
    // Rows: 0 a source with pages, 1 a source without, 2 a tool.
    static constexpr std::array<int32_t, 3> kRows = {MODULE_ROW_BLACK, MODULE_ROW_ROTOZOOM, MODULE_ROW_QUIMBO};
    // The order matters: the rows come first, then the lists made from them, then the windows that
    // show the lists. The module pages are initialised before modules_build_gui_pages reaches
    // them.
    void SetUp() override {
        GuiTest::SetUp();
        start(1408, 768);
        for (size_t i = 0; i < saved.size(); ++i) saved[i] = module_registry[i];
        for (ModuleEntry& e : module_registry) e.load_state = LOAD_OFF;
        set_row(0, "paged", "paged", MODULE_SOURCE, with_pages);
        set_row(1, "plain", "plainsourcex", MODULE_SOURCE, without_pages);
        set_row(2, "helper", "helper", MODULE_TOOL, without_pages);
        source_slots_reset_for_test();
        records_reset_for_test();
        source_pages_reset_for_test();
        source_windows_reset_for_test();
        source_page_panel = 0;
        source_page_slot[0] = 0;
        source_page_slot[1] = 5;
        gui_window_init(&module_page[0], "PAGED", 0, 0, 0, 0);
        gui_window_init(&module_page[1], "PAGED", 0, 0, 0, 0);
        source_lists_build();
        source_windows_build(0);
        source_windows_build(1);
        modules_build_gui_pages();
    }
    // Slots are emptied and the windows released while the fake rows are still in place. The base
    // fixture, started first in SetUp, is taken down last.
    void TearDown() override {
        for (int32_t s = 0; s < SLOT_COUNT; ++s) source_slots[s].module = -1;
        source_windows_reset_for_test();
        slot_frames_reset_for_test();
        for (GuiWindow& w : module_page) gui_window_free_for_test(&w);
        for (size_t i = 0; i < saved.size(); ++i) module_registry[i] = saved[i];
        source_slots_reset_for_test();
        records_reset_for_test();
        source_pages_reset_for_test();
        source_page_panel = 0;
        source_page_slot[0] = source_page_slot[1] = 0;
        GuiTest::TearDown();
    }
    // Each row is loaded, and its proc alone decides whether it has pages. The name and the short
    // name differ for "plain", which lets the tests tell which one is recorded and which is
    // listed.
    void set_row(size_t i, const char* name, const char* short_name, uint8_t kind, ModuleProc proc) {
        ModuleEntry& e = module_registry[size_t(kRows[i])];
        e.proc = proc;
        e.name = name;
        e.short_name = short_name;
        e.kind = kind;
        e.load_state = LOAD_LOADED;
        e.gui_page = e.gui_page2 = nullptr;
        e.default_block = nullptr;
        e.block_size = 0;
    }
    // A left click on cell (x, y) of the screen, then two refreshes of every window (the
    // first embeds a new module's page, the next shows its none/init buttons).
    void click_cell(int32_t x, int32_t y) {
        // Two pixels into the cell keeps the pointer clear of its edge: cell 92 covers pixels 736
        // to 743 and the click lands on 738.
        gui_event_kind = GUI_EVENT_POINTER;
        gui_mouse_x = 8 * x + 2;
        gui_mouse_y = 8 * y + 2;
        gui_mouse_left = gui_mouse_click = 1;
        gui_input();
        // The button is released before the refreshes, so the windows do not see it as still held
        // and the next click starts fresh.
        gui_mouse_left = gui_mouse_click = 0;
        gui_refresh_windows();
        gui_refresh_windows();
    }
    bool buttons_enabled(GuiWindow& w) {
        // The none/init row is the sixth widget of every SOURCE and TOOL window.
        GuiWidget* widget = w.widgets;
        // Five steps lead from the first widget to the sixth. If the list ends early or another
        // type stands there, the answer is false, so a change in the widget order shows up where
        // the tests expect true.
        for (int i = 0; i < 5 && widget; ++i) widget = widget->next;
        return widget && widget->type == GUI_WIDGET_BUTTON_ROW && widget->enabled;
    }
    std::string cells(int32_t x, int32_t y, int32_t n) {
        std::string text;
        for (int32_t i = 0; i < n; ++i) text += char(ch(x + i, y));
        return text;
    }
    std::array<ModuleEntry, MODULE_COUNT + 1> saved{};
};

// Page 0 is on slot 0 and page 1 on slot 5, so of the eight source windows only the first one of
// page 0 may be visible.
TEST_F(SourceWindows, EachPageShowsTheWindowOfItsSlot) {
    for (int32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(source_windows[0][k].visible, k == 0) << k;
        EXPECT_EQ(source_windows[1][k].visible, 0) << k;
        EXPECT_EQ(source_frame_windows[1][k], &source_windows[1][k]);
    }
    // Page 1's TOOL window serves slot 5, page 0's slot 4.
    EXPECT_TRUE(tool_windows[1].visible);
    EXPECT_FALSE(tool_windows[0].visible);
    // Each page has one tool slot: 4 belongs to page 0 and 5 to page 1. Page 1 pointed at slot 4
    // therefore finds no window, while page 0 finds its own tool window.
    EXPECT_EQ(source_window_for(1), &tool_windows[1]);
    source_page_slot[1] = 4;
    EXPECT_EQ(source_window_for(1), nullptr);
    source_page_slot[0] = 4;
    EXPECT_EQ(source_window_for(0), &tool_windows[0]);
    EXPECT_EQ(std::string(tool_windows[1].title), "TOOL");
    // The fourth source window is titled with M instead of a number.
    EXPECT_EQ(std::string(source_windows[0][3].title), "SOURCE M");
    EXPECT_EQ(source_windows[0][0].x, 81);
    EXPECT_EQ(tool_windows[1].x, 129);
    EXPECT_EQ(tool_windows[1].pre, panel1_restore_slot);
    EXPECT_EQ(tool_windows[1].post, nullptr);
    EXPECT_FALSE(buttons_enabled(source_windows[0][0])) << "no module yet: none and init are hidden";
    EXPECT_EQ(source_subpage[0], &none_windows[0]);
    // The lists show short names cut to 8 characters, five to a row.
    EXPECT_EQ(cells(83, 63, 5), "paged");
    // "plainsourcex" is cut to eight characters. The second entry starts nine cells after the
    // first, at 92 instead of 83, so one cell stays free between full-length names.
    EXPECT_EQ(cells(92, 63, 8), "plainsou");
}

// Goes from a module without pages to one with pages and then to an empty slot. After each click
// the slot, the embedded window and gui_panel_module must agree.
TEST_F(SourceWindows, ClicksPutModulesInAndThePageFollowsTheirKind) {
    click_cell(92, 63);  // the source without pages
    EXPECT_EQ(source_slots[0].module.load(), kRows[1]);
    EXPECT_EQ(source_subpage[0], &nogui_windows[0]);
    EXPECT_EQ(gui_panel_module[0].load(), kRows[1]);
    EXPECT_TRUE(buttons_enabled(source_windows[0][0]));

    click_cell(83, 63);  // the source with pages: page 0 embeds its first page
    EXPECT_EQ(source_slots[0].module.load(), kRows[0]);
    EXPECT_EQ(source_subpage[0], &module_page[0]);
    EXPECT_TRUE(module_page[0].visible);
    // The record uses the module's name "plain", although the list shows the shortened "plainsou".
    // Both choices are recorded in the order of the clicks.
    EXPECT_EQ(recorded(), (std::vector<std::string>{"source down,plain", "source down,paged"}));

    click_cell(81 + 12, 62 + 6);  // "none"
    EXPECT_EQ(source_slots[0].module.load(), -1);
    EXPECT_EQ(source_subpage[0], &none_windows[0]);
    // Emptying the slot must also hide the page that was embedded, not only replace the pointer to
    // it.
    EXPECT_FALSE(module_page[0].visible);
    EXPECT_EQ(gui_panel_module[0].load(), -1);
    EXPECT_FALSE(buttons_enabled(source_windows[0][0]));
}

// The click lies two cells inside the window's left edge, as 83 does for the source window at 81,
// and so hits the first tool in the list. Slot 4 is checked too, because it is the tool slot of
// the other page.
TEST_F(SourceWindows, RightToolWindowPutsToolsIntoSlotFive) {
    click_cell(129 + 2, 63);
    EXPECT_EQ(source_slots[5].module.load(), kRows[2]);
    EXPECT_EQ(source_slots[4].module.load(), -1);
    EXPECT_TRUE(recorded().empty()) << "tools are not recorded";
    EXPECT_EQ(source_subpage[1], &nogui_windows[1]);
    EXPECT_EQ(gui_panel_module[1].load(), kRows[2]);
}

// Both choices start on the first slot, so the first click on copy asks for s1 to s1 and is
// refused. The arrow moves only the target, from 0 to 1, and the same button then queues the copy.
TEST_F(SourceWindows, CopyButtonQueuesOnlyBetweenDifferentSlots) {
    click_cell(81 + 26, 62 + 6);  // copy s1 to s1
    EXPECT_EQ(slot_op_request[0].op, SLOT_OP_NONE);
    click_cell(81 + 33 + 4, 62 + 8);  // the "to" choice's right arrow: s2
    EXPECT_EQ(slot_op_to[0], 1);
    click_cell(81 + 26, 62 + 6);
    EXPECT_EQ(slot_op_request[0].op, SLOT_OP_COPY);
    EXPECT_EQ(slot_op_request[0].to, 1);
}

}  // namespace

namespace {

TEST_F(SourceWindows, BackdropsTakeTheColourOfThePagesSlot) {
    gui_refresh_windows();
    // Pixel origin of page 0's window: cells 81 and 62 give 648 and 496. The far corner at +375
    // and +263 is inclusive, so the outline spans 376 by 264 pixels, or 47 by 33 cells.
    const int32_t x = 8 * 81, y = 8 * 62;  // page 0: slot 0, red
    struct Case {
        const char* what;
        int32_t x, y;
        uint32_t colour;
    } cases[] = {
        {"outline corner", x, y, 0xc00000},
        {"outline far corner", x + 375, y + 263, 0xc00000},
        {"inside is black", x + 30, y + 30, 0},
        {"dotted rule under the list", x + 2, y + 43, 0xc00000},
        {"its gap", x + 3, y + 43, 0},
        {"dotted column", x + 80 + 72, y + 4, 0xc00000},
        {"its gap", x + 80 + 72, y + 6, 0},
        {"empty slot: the NONE page's diagonal", x, y + 80 - 3, 0xc00000},
        {"right page, slot 5: orange outline", 8 * 129, y, 0xffa800},
        {"and its NONE page", 8 * 129, y + 80 - 3, 0xffa800},
    };
    // The mask drops the top byte, so only red, green and blue are compared.
    for (const Case& c : cases) EXPECT_EQ(px(c.x, c.y) & 0xffffff, c.colour) << c.what;

    // A module without pages: solid white diagonals instead.
    click_cell(92, 63);
    gui_refresh_windows();
    // The embedded page starts 80 pixels, ten cells, below the window's top. The first point is 16
    // pixels in from the page's left and top, the second 16 in from the right, as 376 - 16 = 360,
    // so each tests one of the two diagonals.
    EXPECT_EQ(px(x + 16, y + 80 + 16) & 0xffffff, 0xffffffu);
    EXPECT_EQ(px(x + 360, y + 80 + 16) & 0xffffff, 0xffffffu);
}

}  // namespace
