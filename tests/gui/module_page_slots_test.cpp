// A module's page edits a slot only through the panel's restore and backup around each event:
// shown for a slot that holds another kind of module, or none, a drag on its fader leaves every
// slot's state as it was, and the page's module, put into a slot later, starts from its defaults.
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
#include "sources/picture/lumatron.h"
#include "sources/picture/rotozoom.h"
#include "tests/core/module_fixture.h"
#include "tests/guikit/core/test_screen.h"

namespace {

class ModulePageSlots : public ::testing::Test {
protected:
    void SetUp() override {
        engine_test_reset(1280, 720);
        gui_test_screen(640, 256, target);
        module_registry_set_proc(MODULE_ROW_ROTOZOOM, rotozoom_source);
        module_registry_set_proc(MODULE_ROW_LUMATRON, lumatron_source);
        for (const char* line : {"source_rotozoom", "source_lumatron"}) ini_add_line(line);
        ASSERT_TRUE(engine_init());
        ASSERT_TRUE(sources_load());
        modules_build_gui_pages();
        page = module_registry[MODULE_ROW_ROTOZOOM].gui_page;
        ASSERT_NE(page, nullptr);
        page->x = 0;
        page->y = 0;
        page->w = 46;
        page->h = 22;
        gui_window_register(page);
        gui_window_show(page);
    }
    void TearDown() override {
        if (page) gui_window_hide(page);
        gui_windows_reset_for_test();
        tgt_pixels = nullptr;
        engine_test_reset();
    }
    std::vector<std::vector<uint8_t>> slot_states() const {
        std::vector<std::vector<uint8_t>> states;
        for (int32_t s = 0; s < SLOT_COUNT; ++s) {
            const uint8_t* state = source_slots[s].state;
            states.emplace_back(state, state + (state ? max_state_size : 0));
        }
        return states;
    }
    std::vector<uint32_t> target;
    GuiWindow* page = nullptr;
};

TEST_F(ModulePageSlots, APageOnASlotWithoutItsModuleEditsNoSlot) {
    struct Case {
        const char* what;
        int32_t slot;
        int32_t module;  // what that slot holds, -1 none
    } cases[] = {
        {"another kind of source", 0, MODULE_ROW_LUMATRON},
        {"an empty slot", 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int32_t s = 0; s < 4; ++s) slot_assign(s, -1);
        slot_assign(0, MODULE_ROW_LUMATRON);
        slot_assign(2, MODULE_ROW_ROTOZOOM);  // the page's own kind, served by no page here
        source_page_panel = 0;
        source_page_slot[0] = c.slot;
        ASSERT_EQ(source_slots[c.slot].module.load(), c.module);
        const auto before = slot_states();
        const ModuleEntry& lumatron = module_registry[MODULE_ROW_LUMATRON];
        const auto* lumatron_bytes = static_cast<const uint8_t*>(lumatron.default_block);
        const std::vector<uint8_t> lumatron_block(lumatron_bytes, lumatron_bytes + lumatron.block_size);

        // The "rot" fader of the first layer: cells 14..16, rows 0..7. The drag reaches it.
        gui_test_drag(8 * 15 + 3, 8 * 6, 8 * 1);
        ASSERT_GT(rotozoom_block.ans1, 128) << "the drag did not reach the fader";

        EXPECT_EQ(slot_states(), before) << "no slot's state changes";
        EXPECT_EQ(std::vector<uint8_t>(lumatron_bytes, lumatron_bytes + lumatron.block_size), lumatron_block)
            << "the slot's own module keeps its block";

        // Put into a slot afterwards, the page's module starts from its defaults.
        slot_assign(3, MODULE_ROW_ROTOZOOM);
        const int32_t size = module_registry[MODULE_ROW_ROTOZOOM].block_size;
        EXPECT_EQ(std::memcmp(source_slots[3].state, before[2].data(), size_t(size)), 0);
    }
}

}  // namespace
