// The information overlay into one frame at the usual output sizes (with 32 log lines and 32
// due record events), and one refresh of the top bar's frame-rate graph, in microseconds.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "control/records/records.h"
#include "core/engine.h"
#include "core/log.h"
#include "core/timing.h"
#include "gfx/picture.h"
#include "gfx/raster/raster.h"
#include "gui/panels/info_overlay.h"
#include "gui/panels/upbar.h"
#include "guikit/widgets/widget_types.h"

namespace {

void BM_InfoOverlayDraw(benchmark::State& state) {
    // The size and frame_current are engine globals shared with whatever runs next in this
    // process, so they are saved here and put back after the loop.
    const int32_t saved_w = screen_width, saved_h = screen_height;
    screen_width = int32_t(state.range(0));
    screen_height = int32_t(state.range(1));
    raster_row_table_init();
    std::vector<uint32_t> frame(size_t(screen_width) * (screen_height + 1), 0);
    uint32_t* const saved_current = frame_current;
    frame_current = frame.data();
    records_clear();
    // The events are stamped 0, 100 and so on up to 3900, all before the time_now of 10000 set
    // below, so they are in the past when the overlay draws.
    for (int i = 0; i < 40; ++i) {
        records_append(100 * i, "fader", "cut", 1);
        log_printf("bench line %d", i);
    }
    time_now = 10000;
    engine_options.fps_current = 60.0f;
    for (auto _ : state) {
        info_overlay_draw(frame.data());
        benchmark::DoNotOptimize(frame.data());
    }
    records_clear();
    // frame is local: the global must stop pointing into it before the function returns.
    frame_current = saved_current;
    screen_width = saved_w;
    screen_height = saved_h;
}
BENCHMARK(BM_InfoOverlayDraw)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

void BM_UpbarGraphRefresh(benchmark::State& state) {
    // The picture is shared and needs its pixels before the first refresh, since the loop reads
    // the pixels pointer after each one.
    pic_alloc32(upbar_graph_picture, 80, 31);
    engine_options.fps_current = 59.5f;
    GuiPictureDesc desc{};
    for (auto _ : state) {
        upbar_graph_refresh(&desc);
        benchmark::DoNotOptimize(upbar_graph_picture.pixels);
    }
    upbar_reset_for_test();
}
BENCHMARK(BM_UpbarGraphRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace
