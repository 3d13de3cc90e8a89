// The render source's page on a running headless engine: one frame pass plus one GUI refresh
// with the page shown, whose thumbnail renders the shown slot again on every refresh; and one
// whole VJ GUI frame with that page below its SOURCE window.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/frame_loop.h"
#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/registry.h"
#include "core/slots.h"
#include "gfx/target.h"
#include "guikit/core/gui_core.h"
#include "guikit/core/grid.h"
#include "guikit/core/window.h"
#include "gui/panels/slot_frames.h"
#include "gui/panels/source_pages.h"
#include "gui/panels/source_windows.h"
#include "gui/panels/vj_gui.h"
#include "sources/picture/render.h"
#include "tests/app/headless_engine_fixture.h"

namespace {

void BM_RenderPageFrame(benchmark::State& state) {
    if (!headless_engine_start(1280, 720, false, 0)) {
        state.SkipWithError("the engine did not start");
        headless_engine_stop();
        return;
    }
    slot_assign(1, MODULE_ROW_RENDER);
    static uint8_t font[2048];
    gui_font_use(font);
    gui_font_init(640, 256);
    std::vector<uint32_t> target(size_t(640) * 256);
    tgt_pixels = target.data();
    tgt_pitch = 640 * 4;
    tgt_clip_left = tgt_clip_top = 0;
    tgt_clip_right = 639;
    tgt_clip_bottom = 255;
    gui_width = 640;
    gui_height = 256;
    ModuleCall call;
    render_source(MSG_GUI, &call);
    GuiWindow* page = call.gui_page;
    page->w = 45;
    page->h = 22;
    gui_window_register(page);
    gui_window_show(page);
    source_page_panel = 0;
    source_page_slot[0] = 1;
    for (int warm = 0; warm < 10; ++warm) frame_pass(), gui_refresh_windows();
    for (auto _ : state) {
        frame_pass();
        gui_refresh_windows();
    }
    gui_window_hide(page);
    gui_windows_reset_for_test();
    tgt_pixels = nullptr;
    slot_assign(1, -1);
    headless_engine_stop();
}

// The whole VJ GUI frame (preview, view bar, every window's refresh and draw) with the render
// source in slot 1 and the first panel serving that slot, so its page hangs below the SOURCE
// window and renders the slot into its thumbnail on each refresh.
void BM_VjGuiFrameWithRenderPage(benchmark::State& state) {
    if (!headless_engine_start(1280, 720, false, 0)) {
        state.SkipWithError("the engine did not start");
        headless_engine_stop();
        return;
    }
    slot_assign(1, MODULE_ROW_RENDER);
    static uint8_t font[2048];
    gui_font_use(font);
    ini_add_line("display_secondary=gui");
    // The headless start loads only what its lines name; the render source counts as loaded
    // here, so that the start makes its pages and the panel shows them as for any loaded module.
    module_registry[MODULE_ROW_RENDER].load_state = LOAD_LOADED;
    engine_options.gui_present = 1;
    engine_options.gui_windowed_mode = 0;
    if (!gui_vj_start()) {
        state.SkipWithError("the VJ GUI did not start");
    } else {
        source_page_panel = 0;
        source_page_slot[0] = 1;
        panel_show_slot_frame();
        for (int warm = 0; warm < 10; ++warm) frame_pass(), gui_vj_frame();
        const GuiWindow* page = module_registry[MODULE_ROW_RENDER].gui_page;
        if (!page || !page->visible || source_subpage[0] != page) {
            state.SkipWithError("the render page is not shown");
        } else {
            for (auto _ : state) {
                frame_pass();
                gui_vj_frame();
            }
        }
    }
    gui_vj_stop();
    source_pages_reset_for_test();
    source_windows_reset_for_test();
    slot_frames_reset_for_test();
    gui_windows_reset_for_test();
    tgt_pixels = nullptr;
    slot_assign(1, -1);
    module_registry[MODULE_ROW_RENDER].load_state = LOAD_OFF;
    headless_engine_stop();
}
// The VJ GUI's panels are built once a process, as in the program: its frame runs first, and a
// fixed count runs the function once.
BENCHMARK(BM_VjGuiFrameWithRenderPage)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(400);
BENCHMARK(BM_RenderPageFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
