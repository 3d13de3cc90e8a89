// Real source pages over slots that render workers draw: the render source's page renders its
// slot into its thumbnail on every GUI refresh, and picblur's page renders its slot into the
// preview and steps the slot's picture with the wheel over it. Both slots belong to workers;
// the thumbnails and the step must fall outside the hand-over, which TSan checks here.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "app/render_workers.h"
#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/ini.h"
#include "core/registry.h"
#include "core/slots.h"
#include "gui/panels/source_pages.h"
#include "guikit/core/window.h"
#include "sources/picture/picblur.h"
#include "sources/picture/render.h"
#include "tests/app/headless_engine_fixture.h"
#include "tests/guikit/core/test_screen.h"

namespace {
constexpr int32_t RENDER_SLOT = 2, PICBLUR_SLOT = 3;  // both rendered by workers
constexpr int32_t PICBLUR_PAGE_ROW = 24;              // picblur's page below render's
constexpr uint32_t UNDRAWN = 0xDEADBEEFu;

bool thumb_drawn(const Picture& thumb) {
    const auto* p = reinterpret_cast<const uint32_t*>(thumb.pixels);
    if (!p) return false;
    for (int32_t i = 0; i < 80 * 60; ++i)
        if (p[i] == UNDRAWN) return false;
    return true;
}

void mark_undrawn(Picture& thumb) {
    auto* p = reinterpret_cast<uint32_t*>(thumb.pixels);
    if (p)
        for (int32_t i = 0; i < 80 * 60; ++i) p[i] = UNDRAWN;
}

GuiWindow* show_page(GuiWindow* page, int32_t row) {
    if (!page) return nullptr;
    page->x = 0;
    page->y = row;
    page->w = 46;
    page->h = 22;
    gui_window_register(page);
    gui_window_show(page);
    return page;
}

TEST(PicturePagesThreadTest, ThumbnailsAndTheWheelFallBetweenTheWorkersRenders) {
    ASSERT_TRUE(headless_engine_start(640, 480, false, 4));
    ASSERT_EQ(render_workers_running(), 3);
    // The fixture names no source: these load now, as a configuration naming them would.
    for (const char* line : {"source_render", "source_picblur"}) ini_add_line(line);
    ASSERT_TRUE(sources_load());
    ASSERT_GT(picblur_entry_count.load(), 1) << "picblur has nothing to step through";
    std::vector<uint32_t> target;
    gui_test_screen(640, 400, target);
    modules_build_gui_pages();
    slot_assign(RENDER_SLOT, MODULE_ROW_RENDER);
    slot_assign(PICBLUR_SLOT, MODULE_ROW_PICBLUR);

    // Render's first page serves the left panel's slot, picblur's second page the right's.
    GuiWindow* render_page = show_page(module_registry[MODULE_ROW_RENDER].gui_page, 0);
    GuiWindow* picblur_page = show_page(module_registry[MODULE_ROW_PICBLUR].gui_page2, PICBLUR_PAGE_ROW);
    ASSERT_NE(render_page, nullptr);
    ASSERT_NE(picblur_page, nullptr);
    source_page_slot[0] = RENDER_SLOT;
    source_page_slot[1] = PICBLUR_SLOT;

    constexpr int32_t frames = 40;
    int32_t render_thumbs_drawn = 0, picblur_thumbs_drawn = 0, steps = 0;
    for (int32_t frame = 1; frame <= frames; ++frame) {
        frame_pass();  // the workers render slots 1-3 inside it
        // The GUI pass of the frame loop, after the hand-over: a wheel notch over picblur's
        // preview (forward, then back, so that every notch stays in the first bank), then the
        // refresh that renders both thumbnails.
        const int32_t pic = reinterpret_cast<const PicblurState*>(source_slots[PICBLUR_SLOT].state)->pic;
        gui_event_kind = GUI_EVENT_POINTER;
        gui_mouse_x = 8 + 40;
        gui_mouse_y = 8 * PICBLUR_PAGE_ROW + 30;
        gui_mouse_left = gui_mouse_click = 0;
        gui_mouse_wheel = frame % 2 ? 1 : -1;
        gui_input();
        gui_mouse_wheel = 0;
        steps += reinterpret_cast<const PicblurState*>(source_slots[PICBLUR_SLOT].state)->pic != pic;
        mark_undrawn(render_thumbs[RENDER_SLOT]);
        mark_undrawn(picblur_thumbs[PICBLUR_SLOT]);
        gui_refresh_windows();
        render_thumbs_drawn += thumb_drawn(render_thumbs[RENDER_SLOT]);
        picblur_thumbs_drawn += thumb_drawn(picblur_thumbs[PICBLUR_SLOT]);
    }
    EXPECT_EQ(render_thumbs_drawn, frames) << "render's thumbnail is rendered on every refresh";
    EXPECT_EQ(picblur_thumbs_drawn, frames) << "picblur's preview is rendered on every refresh";
    EXPECT_EQ(steps, frames) << "every notch steps the shown slot's picture";
    EXPECT_EQ(source_page_panel, 1) << "the last page served was picblur's, on the right panel";

    gui_window_hide(render_page);
    gui_window_hide(picblur_page);
    for (int32_t slot : {RENDER_SLOT, PICBLUR_SLOT}) slot_assign(slot, -1);
    gui_windows_reset_for_test();
    source_page_slot[0] = source_page_slot[1] = 0;
    source_page_panel = 0;
    tgt_pixels = nullptr;
    headless_engine_stop();
}
}  // namespace
