// Preview scalers in megapixels of output per second: the fixed scalers at their sizes and
// the general one that serves the GUI preview at other screen sizes.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/engine.h"
#include "gui/panels/preview_scalers.h"

namespace {

void run_fixed(benchmark::State& state, PreviewScaler fn, int32_t sw, int32_t sh, int32_t ow, int32_t oh) {
    std::vector<uint32_t> src(size_t(sw) * (sh + 1), 0x80402010u), dst(size_t(ow) * oh);
    for (auto _ : state) {
        fn(src.data(), dst.data(), ow * 4);
        benchmark::DoNotOptimize(dst.data());
    }
    state.counters["Mpix/s"] = benchmark::Counter(double(ow) * oh * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Pick320From1920(benchmark::State& s) { run_fixed(s, preview_320_from_1920x1080, 1920, 1080, 320, 240); }
void BM_Smooth320From800(benchmark::State& s) { run_fixed(s, preview_320_from_800x600_smooth, 800, 600, 320, 240); }
void BM_Smooth640From1280(benchmark::State& s) { run_fixed(s, preview_640_from_1280x720_smooth, 1280, 720, 640, 480); }
void BM_Smooth640From1920(benchmark::State& s) { run_fixed(s, preview_640_from_1920x1080_smooth, 1920, 1080, 640, 480); }

void BM_Screen640From1024x768(benchmark::State& s) {
    screen_width = 1024, screen_height = 768;
    run_fixed(s, preview_640_from_screen, 1024, 768, 640, 480);
}

}  // namespace

BENCHMARK(BM_Pick320From1920);
BENCHMARK(BM_Smooth320From800);
BENCHMARK(BM_Smooth640From1280);
BENCHMARK(BM_Smooth640From1920);
BENCHMARK(BM_Screen640From1024x768);
