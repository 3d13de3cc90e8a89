// The posteffects panel over a layer that a render worker applies at the same time: switches
// clicked on the SET 1 page, page changes and pipeline drags go into the layer's set only
// through the panel's locked load and store, so the worker always applies a whole set.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/hooks.h"
#include "core/input.h"
#include "core/slots.h"
#include "gui/panels/panel_focus.h"
#include "gui/panels/pe_set1.h"
#include "gui/panels/pe_windows.h"
#include "guikit/core/window.h"
#include "posteffects/module.h"
#include "tests/gui/pe_windows_fixture.h"
#include "tests/posteffects/pe_fixture.h"

namespace {

class PeWindowsThread : public PeWindowsTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        start_panel(64, 48, true, 1);
    }
};

TEST_F(PeWindowsThread, PageEditsWhileAWorkerAppliesTheLayer) {
    pe_windows_build();
    ASSERT_TRUE(pe_layer_windows[1]->visible);
    std::atomic<bool> stop{false};
    std::atomic<int32_t> renders{0};
    // The worker's road: the slot (no source in it here) and then its layer's posteffects, on
    // the slot's own buffer, which effects may exchange with the channel's scratch frames.
    std::thread worker([&] {
        while (!stop.load(std::memory_order_acquire)) {
            slot_render(1, &channel_buffers[1]);
            renders.fetch_add(1, std::memory_order_relaxed);
        }
    });
    // Every switch of the page in turn, twice over (on, then off again), with the page redrawn
    // between the clicks; then the pipeline page and a drag of effect 0's box.
    std::vector<const GuiRow*> switches;
    for (const GuiRow* r = pe_set1_table(); r->type != -1; ++r)
        if (r->type == GUI_WIDGET_TOGGLE) switches.push_back(r);
    ASSERT_FALSE(switches.empty());
    for (int32_t round = 0; round < 2; ++round)
        for (const GuiRow* r : switches) {
            click(PAGE_X + 8 * r->x + 2, PAGE_Y + 8 * r->y + 3);
            gui_refresh_windows();
        }
    click(TAB_X + 150, TAB_Y);
    for (int32_t step = 0; step < 20; ++step) {
        gui_event_kind = GUI_EVENT_POINTER;
        gui_mouse_x = PAGE_X + 8 + 178, gui_mouse_y = PAGE_Y + 31 + 4 + 5 * step;
        gui_mouse_left = 1;
        gui_mouse_click = step == 0;
        gui_input();
        gui_refresh_windows();
    }
    gui_mouse_left = gui_mouse_click = 0;
    gui_input();
    while (renders.load(std::memory_order_relaxed) < 50) std::this_thread::yield();
    stop.store(true, std::memory_order_release);
    worker.join();
    // Each switch went on and off again: the layer is back where it started but for the drag.
    EXPECT_GT(posteffect_set(1).pipeline[0].y, 0);
    EXPECT_EQ(std::memcmp(&posteffect_set(1).pipeline[0], &pe_edit_block.pipeline[0], sizeof pe_edit_block.pipeline[0]), 0);
}

}  // namespace
