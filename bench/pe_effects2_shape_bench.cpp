// The shape effects, one row at a time through one channel's posteffect pass, in frames per
// second at 1280x720 and 1920x1080 (single-threaded, the channel's own thread).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "core/engine.h"
#include "core/hooks.h"
#include "core/slots.h"
#include "posteffects/module.h"
#include "posteffects/posteffects.h"
#include "tests/posteffects/pe_fixture.h"
#include "tests/posteffects/effects_rows.h"
#include "tests/posteffects/effects_shape_cases.h"

static void BM_ShapeEffect(benchmark::State& state) {
    const ShapeCase& c = shape_cases[state.range(2)];
    state.SetLabel(c.name);
    if (!pe_test_start(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)))) {
        state.SkipWithError("posteffects did not start");
        return;
    }
    PosteffectParams& set = posteffect_set(0);
    effects_all_off(set);
    c.on(set);
    const std::vector<uint32_t> picture = effects_picture();
    std::vector<uint32_t> frame = picture;
    uint32_t* const own = frame.data();
    uint32_t* p = own;  // follows the exchanges, as the channel's frame pointer does
    for (auto _ : state) {
        // A fresh picture every frame, as a source renders one: PIXEL SORT would otherwise
        // sort sorted rows.
        state.PauseTiming();
        std::copy(picture.begin(), picture.end(), p);
        state.ResumeTiming();
        ModuleCall call;
        call.frame = &p;
        pe_send(0, MSG_RENDER, &call);
        benchmark::DoNotOptimize(p);
    }
    // The engine's buffers back to the engine before `frame` goes.
    for (uint32_t** pool : {frame_scratch, frame_scratch2, frame_scratch3})
        if (pool[0] == own) pool[0] = p;
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

static void shape_args(benchmark::internal::Benchmark* b) {
    for (int k = 0; k < SHAPE_CASES; ++k) {
        b->Args({1280, 720, k});
        b->Args({1920, 1080, k});
    }
}
BENCHMARK(BM_ShapeEffect)->Apply(shape_args)->Unit(benchmark::kMillisecond);
