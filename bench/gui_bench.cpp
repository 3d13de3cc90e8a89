// The text grid's render at 1280 x 720 (160 x 90 cells), in microseconds a render: an
// unchanged screen (one comparison pass over the planes) and one with every cell changed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/gui_shared.h"
#include "guikit/core/grid.h"

namespace {

constexpr int32_t W = 1280, H = 720;

// Static storage keeps the pointer given to gui_font_use valid after start() returns. 37 is odd,
// so each run of 256 bytes holds every value from 0 to 255 once.
uint8_t* bench_font() {
    static uint8_t font[2048];
    for (int i = 0; i < 2048; ++i) font[i] = uint8_t(i * 37);
    return font;
}

void start() {
    gui_grid_reset_for_test();
    gui_font_use(bench_font());
    gui_font_init(W, H);
    gui_redraw_count = 2;
}

void GuiGridRenderUnchanged(benchmark::State& bench) {
    start();
    std::vector<uint32_t> picture(size_t(W) * H);
    for (int32_t y = 0; y < gui_grid_rows; ++y) gui_printf(0, y, "#%02x#%0160d", y & 0xFF, y);
    // Both renders stay outside the timing, so the loop starts on a screen that is already drawn.
    gui_grid_render(picture.data(), W * 4);
    gui_grid_render(picture.data(), W * 4);
    for (auto _ : bench) {
        gui_grid_render(picture.data(), W * 4);
        benchmark::DoNotOptimize(picture.data());
    }
}
BENCHMARK(GuiGridRenderUnchanged)->Unit(benchmark::kMicrosecond);

void GuiGridRenderAllChanged(benchmark::State& bench) {
    start();
    std::vector<uint32_t> picture(size_t(W) * H);
    uint8_t flip = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        flip ^= 1;
        // flip alternates between 1 and 0, so each cell changes from one iteration to the next:
        // cell 5 gets 6, then 5, and cell 127 wraps to 0, then gets 127.
        for (int32_t i = 0; i < gui_grid_cells; ++i) gui_grid_chars[i] = uint8_t((i + flip) & 0x7F);
        bench.ResumeTiming();
        gui_grid_render(picture.data(), W * 4);
        benchmark::DoNotOptimize(picture.data());
    }
}
BENCHMARK(GuiGridRenderAllChanged)->Unit(benchmark::kMicrosecond);

}  // namespace
