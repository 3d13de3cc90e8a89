// A module page on a source page works on the state of the slot it shows: its callbacks copy
// the slot's state into the module's block and back around every GUI message. With render
// workers, that slot is rendered on another thread in the same frames; the copies must fall
// outside the hand-over, which TSan checks here, and no step of either side may be lost.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/render_workers.h"
#include "core/gui_shared.h"
#include "core/registry.h"
#include "core/slots.h"
#include "gui/panels/slot_frames.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"
#include "tests/app/shell_fixture.h"
#include "tests/guikit/core/test_screen.h"

namespace {
constexpr int ROW = 23;  // the fixture's mock module
ModuleProc mock_proc = nullptr;

// Each render of a slot counts in that slot's own state.
int counting_module(int message, ModuleCall* call) {
    const int result = mock_proc(message, call);
    if (message == MSG_RENDER && call->state) ++*reinterpret_cast<int32_t*>(call->state);
    return result;
}

// The page's widget: every GUI refresh counts in the module's block, which at that moment
// holds the shown slot's state.
void page_refresh(int32_t) { ++*static_cast<int32_t*>(module_registry[ROW].default_block); }

int32_t slot_value(int slot) { return *reinterpret_cast<int32_t*>(source_slots[slot].state); }

TEST(SourcePageStateThreadTest, PageCopiesFallBetweenTheWorkersRenders) {
    ASSERT_TRUE(engine_with_mock_slots(16, 8));
    mock_proc = module_registry[ROW].proc;
    module_registry[ROW].proc = counting_module;
    for (int slot = 0; slot < SOURCE_SLOT_COUNT; ++slot) *reinterpret_cast<int32_t*>(source_slots[slot].state) = 0;
    std::vector<uint32_t> target;
    gui_test_screen(64, 64, target);

    GuiWindow page;
    GuiMsgFnDesc counter{2, page_refresh};  // refresh only
    gui_window_init(&page, "PAGE", 0, 0, 0, 0);
    gui_window_add(&page, 0, 0, &counter);
    gui_window_set_callbacks(&page, panel1_restore_slot, panel1_backup_slot);
    gui_window_register(&page);
    gui_window_show(&page);
    source_page_slot[1] = 2;  // a worker's slot

    render_workers_start(4, true);
    ASSERT_EQ(render_workers_running(), 3);
    constexpr int32_t frames = 40;
    for (int32_t frame = 1; frame <= frames; ++frame) {
        begin_frame();
        render_handover();
        gui_refresh_windows();  // the GUI pass of the frame loop, after the hand-over
    }
    render_workers_stop();

    EXPECT_EQ(slot_value(2), 2 * frames) << "every render and every page message kept";
    EXPECT_EQ(slot_value(1), frames) << "a slot no page shows only renders";
    EXPECT_EQ(source_page_panel, 1);

    module_registry[ROW].proc = mock_proc;
    gui_window_free_for_test(&page);
    gui_windows_reset_for_test();
    source_page_slot[1] = 0;
    source_page_panel = 0;
    shell_test_reset();
}
}  // namespace
