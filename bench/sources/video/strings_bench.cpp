// The spectrum strings' render at 1280x720 (frames per second): five strings, and one string
// over its mesh with the spikes swept in and growing, on a moving spectrum.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "gfx/shaders/glshaders.h"
#include "sources/video/strings.h"

namespace {

void render_strings(benchmark::State& state) {
    screen_width = 1280, screen_height = 720;
    std::vector<uint32_t> frame(size_t(1280) * 721);
    ModuleCall defaults;
    time_now = 1000;
    strings_source(MSG_DEFAULTS, &defaults);
    StringsState s = strings_defaults;
    s.type = int32_t(state.range(0));
    s.fade = int32_t(state.range(1));
    int32_t n = 0;
    for (auto _ : state) {
        for (int k = 0; k < 20; ++k) spectrum_data[k] = 0.5f * std::fabs(std::sin(0.37f * float(k + n)));
        time_now = 1000 + 40 * n++;
        uint32_t* target = frame.data();
        ModuleCall call;
        call.slot = 1;
        call.state = &s;
        call.frame = &target;
        strings_source(MSG_RENDER, &call);
        benchmark::DoNotOptimize(frame.data());
    }
    glshaders_apply_request();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
}  // namespace

BENCHMARK(render_strings)->ArgNames({"type", "fade"})->Args({0, 0})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);
