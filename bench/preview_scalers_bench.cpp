// Preview scalers in megapixels of output per second: the fixed scalers at their sizes and
// the general one that serves the GUI preview at other screen sizes.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/engine.h"
#include "gui/panels/preview_scalers.h"

namespace {

// Times each scaler over one uniformly coloured source and reports output pixels, so the figures
// compare by what is produced, not by what is read. Scalers that take just source, target and
// pitch go through this function, and those that are also told the output size go through
// run_general. Those that scale from the screen need the screen globals set to match the source
// buffer before they are called. Benchmarks are registered in two ways: by macro at the end, and
// from the more_fixed table while the program starts.
void run_fixed(benchmark::State& state, PreviewScaler fn, int32_t sw, int32_t sh, int32_t ow, int32_t oh) {
    std::vector<uint32_t> src(size_t(sw) * (sh + 1), 0x80402010u), dst(size_t(ow) * oh);
    for (auto _ : state) {
        // The pitch is in bytes, four per pixel: 1280 for a 320-pixel row.
        fn(src.data(), dst.data(), ow * 4);
        benchmark::DoNotOptimize(dst.data());
    }
    // This counter kind multiplies by the iteration count itself, so the value is for one call:
    // 0.0768 for 320 x 240.
    state.counters["Mpix/s"] = benchmark::Counter(double(ow) * oh * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Pick320From1920(benchmark::State& s) { run_fixed(s, preview_320_from_1920x1080, 1920, 1080, 320, 240); }
void BM_Smooth320From800(benchmark::State& s) { run_fixed(s, preview_320_from_800x600_smooth, 800, 600, 320, 240); }
void BM_Smooth640From1280(benchmark::State& s) { run_fixed(s, preview_640_from_1280x720_smooth, 1280, 720, 640, 480); }
void BM_Smooth640From1920(benchmark::State& s) { run_fixed(s, preview_640_from_1920x1080_smooth, 1920, 1080, 640, 480); }

void BM_Screen640From1024x768(benchmark::State& s) {
    // The scaler is not passed a source size, so the globals must agree with the buffer that
    // run_fixed allocates from the arguments below.
    screen_width = 1024, screen_height = 768;
    run_fixed(s, preview_640_from_screen, 1024, 768, 640, 480);
}

// The fixed scalers not named above, one benchmark each, and the general ones at a 1024 x 768
// screen.
struct Fixed {
    const char* name;
    PreviewScaler fn;
    int32_t sw, sh, ow, oh;
};
// The sizes allocate the buffers, so they must match what the scaler reads and writes; a smaller
// entry would let it run past the end.
const Fixed more_fixed[] = {
    {"Pick320From640", preview_320_from_640x480, 640, 480, 320, 240},
    {"Pick320From800", preview_320_from_800x600, 800, 600, 320, 240},
    {"Pick320From1280", preview_320_from_1280x720, 1280, 720, 320, 240},
    {"Smooth320From640", preview_320_from_640x480_smooth, 640, 480, 320, 240},
    {"Smooth320From1280", preview_320_from_1280x720_smooth, 1280, 720, 320, 240},
    {"Smooth320From1920", preview_320_from_1920x1080_smooth, 1920, 1080, 320, 240},
    {"Smooth160From640", preview_160_from_640x480_smooth, 640, 480, 160, 120},
    {"Smooth160From800", preview_160_from_800x600_smooth, 800, 600, 160, 120},
    {"Smooth160From1280", preview_160_from_1280x720_smooth, 1280, 720, 160, 120},
    {"Smooth160From1920", preview_160_from_1920x1080_smooth, 1920, 1080, 160, 120},
};

void run_general(benchmark::State& state, int32_t ow, int32_t oh,
                 void (*fn)(const uint32_t*, uint32_t*, int32_t, int32_t, int32_t)) {
    screen_width = 1024, screen_height = 768;
    // One row more than the 768 of the screen, as in run_fixed.
    std::vector<uint32_t> src(size_t(1024) * 769, 0x80402010u), dst(size_t(ow) * oh);
    for (auto _ : state) {
        fn(src.data(), dst.data(), ow * 4, ow, oh);
        benchmark::DoNotOptimize(dst.data());
    }
    state.counters["Mpix/s"] = benchmark::Counter(double(ow) * oh * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Screen1024Box(benchmark::State& s) {
    // Adapts a three-argument scaler to the five-argument pointer; the lambda captures nothing,
    // which is what lets it convert.
    run_general(s, 1024, 768, [](const uint32_t* src, uint32_t* dst, int32_t pitch, int32_t, int32_t) {
        preview_1024_from_screen(src, dst, pitch);
    });
}
void BM_ScreenFit320x240(benchmark::State& s) { run_general(s, 320, 240, preview_fit_from_screen); }
void BM_Fit43From1024(benchmark::State& s) { run_general(s, 320, 240, preview_fit43_from_1024); }
void BM_ScreenBand320x120(benchmark::State& s) {
    run_general(s, 320, 120, [](const uint32_t* src, uint32_t* dst, int32_t pitch, int32_t w, int32_t h) {
        preview_band_from_screen(src, dst, pitch, w, h, 0, 383);
    });
}

// The initialiser runs for its side effect, before main starts the benchmarks. It must stay below
// more_fixed, since objects in one source file are initialised in order.
const bool registered = [] {
    // The closure copies f, so each benchmark keeps its own entry after the loop moves on.
    for (const Fixed& f : more_fixed)
        benchmark::RegisterBenchmark(f.name, [f](benchmark::State& s) { run_fixed(s, f.fn, f.sw, f.sh, f.ow, f.oh); });
    return true;
}();

}  // namespace

BENCHMARK(BM_Screen1024Box);
BENCHMARK(BM_ScreenFit320x240);
BENCHMARK(BM_Fit43From1024);
BENCHMARK(BM_ScreenBand320x120);
BENCHMARK(BM_Pick320From1920);
BENCHMARK(BM_Smooth320From800);
BENCHMARK(BM_Smooth640From1280);
BENCHMARK(BM_Smooth640From1920);
BENCHMARK(BM_Screen640From1024x768);
