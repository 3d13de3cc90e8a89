// Source pages on one slot's state: the frame switch shows the chosen slot's frame window and
// tints it, and the page callbacks swap the slot's saved state around a message.
#include "gui/panels/slot_frames.h"

#include <array>
#include <cstring>
#include <vector>

#include "control/commands.h"
#include "core/gui_shared.h"
#include "core/registry.h"
#include "core/slots.h"
#include "guikit/core/grid.h"
#include "guikit/core/window.h"
#include "tests/gui/gui_fixture.h"

namespace {

class SlotFrames : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        for (int32_t p = 0; p < 2; ++p) {
            for (int32_t i = 0; i < 5; ++i) {
                // Away from the top left, so hiding keeps the grid as it is.
                gui_window_init(&windows[p][i], "FRAME", 30 + i, 2 + p, 1, 1);
                if (i < 4)
                    source_frame_windows[p][i] = &windows[p][i];
                else
                    tool_frame_windows[p] = &windows[p][i];
            }
        }
        source_page_panel = 0;
        source_page_slot[0] = source_page_slot[1] = 0;
    }
    void TearDown() override {
        slot_frames_reset_for_test();
        for (auto& row : windows)
            for (GuiWindow& w : row) gui_window_free_for_test(&w);
        source_page_panel = 0;
        source_page_slot[0] = source_page_slot[1] = 0;
        GuiTest::TearDown();
    }
    // Which of a page's five frame windows are shown (0-3 the source slots, 4 the tool slot).
    std::array<int32_t, 5> shown(int32_t panel) const {
        std::array<int32_t, 5> v{};
        for (int32_t i = 0; i < 5; ++i) v[size_t(i)] = windows[panel][i].visible;
        return v;
    }
    GuiWindow windows[2][5];
};

TEST_F(SlotFrames, ShowsOnlyTheChosenSlotsFrameAndTintsIt) {
    constexpr uint32_t before = 0x123456;
    struct Case {
        int32_t panel, slot;
        std::array<int32_t, 5> shown;
        uint32_t tint;
    } cases[] = {
        {0, 0, {1, 0, 0, 0, 0}, 0xc00000},
        {0, 1, {0, 1, 0, 0, 0}, 0x008000},
        {1, 2, {0, 0, 1, 0, 0}, 0x0000c0},
        {1, 3, {0, 0, 0, 1, 0}, 0x808080},
        {0, 4, {0, 0, 0, 0, 1}, 0xffa800},
        {1, 5, {0, 0, 0, 0, 1}, 0xffa800},
        // The tool frame of a page answers to its own tool slot only.
        {0, 5, {0, 0, 0, 0, 0}, 0xffa800},
        {1, 4, {0, 0, 0, 0, 0}, 0xffa800},
        // No slot: every frame hidden, the colour kept.
        {0, -1, {0, 0, 0, 0, 0}, before},
        {1, 6, {0, 0, 0, 0, 0}, before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "panel " << c.panel << " slot " << c.slot);
        // Start with every frame of both pages shown, so a missed hide shows.
        for (auto& row : windows)
            for (GuiWindow& w : row) w.visible = 1;
        gui_set_bg_colour(7, before);
        source_page_panel = c.panel;
        source_page_slot[c.panel] = c.slot;
        source_page_slot[1 - c.panel] = 9;
        panel_show_slot_frame();
        EXPECT_EQ(shown(c.panel), c.shown);
        EXPECT_EQ(shown(1 - c.panel), (std::array<int32_t, 5>{1, 1, 1, 1, 1})) << "the other page is left";
        EXPECT_EQ(gui_bg_colours[7], c.tint);
    }
}

class SlotState : public ::testing::Test {
protected:
    static constexpr int32_t kSize = 8;
    void SetUp() override {
        saved_entry = module_registry[kRow];
        saved_max = max_state_size;
        max_state_size = kSize;
        module_registry[kRow].default_block = block.data();
        module_registry[kRow].block_size = kSize;
        for (int32_t s = 0; s < SLOT_COUNT; ++s) {
            saved_modules[size_t(s)] = source_slots[s].module;
            saved_states[size_t(s)] = source_slots[s].state;
            source_slots[s].module = -1;
            source_slots[s].state = nullptr;
        }
        for (int32_t s : {1, 4}) {
            source_slots[s].module = kRow;
            source_slots[s].state = states[size_t(s)].data();
            states[size_t(s)].fill(uint8_t(0x10 * s));
        }
        block.fill(0xee);
        source_page_panel = 0;
    }
    void TearDown() override {
        module_registry[kRow] = saved_entry;
        max_state_size = saved_max;
        for (int32_t s = 0; s < SLOT_COUNT; ++s) {
            source_slots[s].module = saved_modules[size_t(s)];
            source_slots[s].state = saved_states[size_t(s)];
        }
        source_page_panel = 0;
        source_page_slot[0] = source_page_slot[1] = 0;
    }
    // A page message as the window serves it: the pre-callback, the widget's change, the post.
    void message(void (*pre)(), void (*post)(), uint8_t write) {
        pre();
        seen_by_widget = block;
        block[0] = write;
        post();
    }
    static constexpr int32_t kRow = MODULE_ROW_QUIMBO;
    ModuleEntry saved_entry{};
    int32_t saved_max = 0;
    std::array<int32_t, SLOT_COUNT> saved_modules{};
    std::array<uint8_t*, SLOT_COUNT> saved_states{};
    std::array<uint8_t, kSize> block{};
    std::array<uint8_t, kSize> seen_by_widget{};
    std::array<std::array<uint8_t, kSize>, SLOT_COUNT> states{};
};

TEST_F(SlotState, PageMessagesWorkOnTheShownSlotsState) {
    source_page_slot[0] = 4;
    source_page_slot[1] = 1;

    message(panel1_restore_slot, panel1_backup_slot, 0x77);
    EXPECT_EQ(source_page_panel, 1);
    EXPECT_EQ(seen_by_widget[0], 0x10) << "the widget sees slot 1's state";
    EXPECT_EQ(states[1][0], 0x77) << "its change goes back to slot 1";
    EXPECT_EQ(states[4][0], 0x40) << "slot 4 is left";

    message(panel0_restore_slot, panel0_backup_slot, 0x55);
    EXPECT_EQ(source_page_panel, 0);
    EXPECT_EQ(seen_by_widget[0], 0x40);
    EXPECT_EQ(states[4][0], 0x55);
    EXPECT_EQ(states[1][0], 0x77);
}

TEST_F(SlotState, EmptyOrUnknownSlotLeavesTheBlock) {
    for (int32_t slot : {0, 2, -1, 6}) {
        SCOPED_TRACE(slot);
        block.fill(0xee);
        source_page_slot[0] = slot;
        panel0_restore_slot();
        EXPECT_EQ(block[0], 0xee);
        panel0_backup_slot();
        EXPECT_EQ(states[1][0], 0x10);
        EXPECT_EQ(states[4][0], 0x40);
    }
}

}  // namespace
