// The posteffects panel: a whole redraw of the edited layer's window showing page SET 2 (the
// draw pass and one refresh pass, as a full GUI redraw does), and one pipeline editor drawing.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/gui_shared.h"
#include "core/input.h"
#include "gui/panels/panel_focus.h"
#include "gui/panels/pe_pipeline.h"
#include "gui/panels/pe_windows.h"
#include "guikit/core/window.h"
#include "tests/guikit/core/test_screen.h"
#include "tests/posteffects/pe_fixture.h"

namespace {

std::vector<uint32_t> target;

bool panel_ready() {
    static const bool ready = [] {
        if (!pe_test_start(1280, 720, true)) return false;
        gui_test_screen(1040, 480, target);
        gui_preview_column = 0;
        pe_gui_channel = 0;
        pe_windows_build();
        pe_gui_page_select(1);
        return pe_layer_windows[0] != nullptr;
    }();
    return ready;
}

void BM_LayerWindowRedrawSet2(benchmark::State& state) {
    if (!panel_ready()) {
        state.SkipWithError("posteffects module did not start");
        return;
    }
    GuiWindow* window = pe_layer_windows[0];
    for (auto _ : state) {
        gui_window_show(window);
        gui_window_refresh(window);
        benchmark::DoNotOptimize(target.data());
    }
}
BENCHMARK(BM_LayerWindowRedrawSet2)->Unit(benchmark::kMicrosecond);

void BM_PipelineEditorDraw(benchmark::State& state) {
    if (!panel_ready()) {
        state.SkipWithError("posteffects module did not start");
        return;
    }
    GuiCanvasDesc& frame = pe_pipeline_editor_frame();
    for (auto _ : state) {
        pe_pipeline_draw(8 * 81, 8 * 6, &frame);
        benchmark::DoNotOptimize(target.data());
    }
}
BENCHMARK(BM_PipelineEditorDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
