// The two pages of one source, shown side by side for two slots that both hold it: each window
// keeps the values of its own slot, and a drag in one edits only that window's slot.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/ini.h"
#include "core/registry.h"
#include "core/slots.h"
#include "gui/panels/source_pages.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"
#include "sources/picture/rotozoom.h"
#include "tests/core/module_fixture.h"
#include "tests/guikit/core/test_screen.h"

namespace {

constexpr int32_t PAGE_ROWS = 22;  // cells of one page; the second page sits below the first

class SourcePageTwins : public ::testing::Test {
protected:
    void SetUp() override {
        engine_test_reset(1280, 720);
        gui_test_screen(640, 8 * 2 * PAGE_ROWS, target);
        module_registry_set_proc(MODULE_ROW_ROTOZOOM, rotozoom_source);
        ini_add_line("source_rotozoom");
        ASSERT_TRUE(engine_init());
        ASSERT_TRUE(sources_load());
        modules_build_gui_pages();
        const ModuleEntry& entry = module_registry[MODULE_ROW_ROTOZOOM];
        pages[0] = entry.gui_page;
        pages[1] = entry.gui_page2;
        ASSERT_NE(pages[0], nullptr);
        ASSERT_NE(pages[1], nullptr);
        ASSERT_NE(pages[0], pages[1]);
        for (int p = 0; p < 2; ++p) {
            ASSERT_EQ(pages[p]->bound, 1);
            pages[p]->x = 0;
            pages[p]->y = PAGE_ROWS * p;
            pages[p]->w = 46;
            pages[p]->h = PAGE_ROWS;
            gui_window_register(pages[p]);
            gui_window_show(pages[p]);
        }
    }
    void TearDown() override {
        for (GuiWindow* page : pages)
            if (page) gui_window_hide(page);
        gui_windows_reset_for_test();
        tgt_pixels = nullptr;
        engine_test_reset();
    }
    static RotozoomState& slot_block(int32_t slot) { return *reinterpret_cast<RotozoomState*>(source_slots[slot].state); }
    static std::vector<uint8_t> slot_bytes(int32_t slot) {
        const uint8_t* state = source_slots[slot].state;
        return std::vector<uint8_t>(state, state + sizeof(RotozoomState));
    }
    // The value the first layer's "rot" fader of a window last showed, from that window's own
    // copy of the record.
    static int32_t rot_shown(const GuiWindow& page) {
        for (const GuiWidget* w = page.widgets; w; w = w->next) {
            if (w->type != GUI_WIDGET_FADER) continue;
            const auto* record = static_cast<const GuiFaderDesc*>(w->descriptor);
            if (record->value != &rotozoom_block.ans1) continue;
            EXPECT_NE(w->copy, nullptr);
            return w->copy ? static_cast<const GuiFaderDesc*>(w->copy)->shown : -2;
        }
        ADD_FAILURE() << "no rot fader";
        return -2;
    }
    std::vector<uint32_t> target;
    GuiWindow* pages[2] = {};
};

TEST_F(SourcePageTwins, EachWindowKeepsAndEditsOnlyItsSlot) {
    for (int32_t s = 0; s < 4; ++s) slot_assign(s, -1);
    slot_assign(1, MODULE_ROW_ROTOZOOM);
    slot_assign(2, MODULE_ROW_ROTOZOOM);
    // The first page serves the first panel's slot, the second the second panel's.
    source_page_slot[0] = 1;
    source_page_slot[1] = 2;
    slot_block(1).ans1 = 40;
    slot_block(2).ans1 = 220;
    gui_refresh_windows();
    EXPECT_EQ(rot_shown(*pages[0]), 40);
    EXPECT_EQ(rot_shown(*pages[1]), 220);

    struct Case {
        const char* what;
        int32_t panel;      // whose page the drag lands on
        int32_t to_row;     // pixel row within the page the drag ends on
        bool raises;        // the fader's value goes up (top) or down (bottom)
    } cases[] = {
        {"up on the first page", 0, 8 * 1, true},
        {"down on the second page", 1, 8 * 7 + 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t edited = source_page_slot[c.panel], other = source_page_slot[1 - c.panel];
        const int32_t before = slot_block(edited).ans1;
        const std::vector<uint8_t> other_before = slot_bytes(other);
        const int32_t other_shown = rot_shown(*pages[1 - c.panel]);

        // The "rot" fader of the first layer: cells 14..16, rows 0..7 of its page.
        const int32_t top = 8 * PAGE_ROWS * c.panel;
        gui_test_drag(8 * 15 + 3, top + 8 * 4, top + c.to_row);
        gui_refresh_windows();

        const int32_t after = slot_block(edited).ans1;
        if (c.raises)
            EXPECT_GT(after, before + 64) << "the drag did not reach the fader";
        else
            EXPECT_LT(after, before - 64) << "the drag did not reach the fader";
        EXPECT_EQ(rot_shown(*pages[c.panel]), after);
        EXPECT_EQ(slot_bytes(other), other_before) << "the other slot keeps its state";
        EXPECT_EQ(rot_shown(*pages[1 - c.panel]), other_shown) << "the other window keeps its value";
    }
    EXPECT_EQ(rot_shown(*pages[0]), slot_block(1).ans1);
    EXPECT_EQ(rot_shown(*pages[1]), slot_block(2).ans1);
    EXPECT_NE(slot_block(1).ans1, slot_block(2).ans1);
}

}  // namespace
