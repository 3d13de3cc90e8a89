// One channel's posteffect pass with GRAY, LEVELS and SATURATION on, in frames per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/engine.h"
#include "core/hooks.h"
#include "core/slots.h"
#include "posteffects/module.h"
#include "posteffects/posteffects.h"
#include "tests/posteffects/pe_fixture.h"

static void BM_PosteffectPass(benchmark::State& state) {
    if (!pe_test_start(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)))) {
        state.SkipWithError("posteffects did not start");
        return;
    }
    PosteffectParams& set = posteffect_set(0);
    set.saturation = 1;
    set.saturation_level = 100;
    set.red_level = 200;
    set.gray = 1;
    set.pos_gen = 0;  // SHIFT is on by default: off, so only the module's own rows are measured
    std::vector<uint32_t> frame(size_t(screen_width) * size_t(screen_height + 1));
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint32_t(i * 2654435761u);
    for (auto _ : state) {
        uint32_t* p = frame.data();
        ModuleCall call;
        call.frame = &p;
        pe_send(0, MSG_RENDER, &call);
        benchmark::DoNotOptimize(p);
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PosteffectPass)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
