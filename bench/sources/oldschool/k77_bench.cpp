// The K77 source with every layer on, ticked and rendered at 1280 x 720 and 1920 x 1080 in
// frames per second: the letter keys retrigger every layer each 16th frame, so the bursts,
// rings, trees and webs keep running beside the layers that stay on.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/picture_sources_bench.h"
#include "core/input.h"
#include "core/timing.h"
#include "sources/oldschool/k77/k77.h"

namespace {
struct Size {
    int32_t w, h;
};
constexpr Size sizes[] = {{1280, 720}, {1920, 1080}};

void BM_K77AllLayers(benchmark::State& bench) {
    const Size s = sizes[bench.range(0)];
    PictureBench base;
    base.setup(s.w, s.h);
    ModuleCall c;
    time_now.store(0);
    k77_source(MSG_DEFAULTS, &c);
    static K77State state;
    state = k77_state;
    std::vector<uint32_t> frame(size_t(s.w) * s.h);
    uint32_t* target = frame.data();
    ModuleCall call;
    call.state = &state;
    call.frame = &target;
    call.slot = 1;
    call.tick_steps = 1;
    InputEvent key{};
    key.event_type = INPUT_KEY_DOWN;
    call.input = &key;
    int32_t now = 0, n = 0;
    for (auto _ : bench) {
        if (n++ % 16 == 0)
            for (const char k : {'B', 'C', 'D', 'F', 'G', 'H', 'I', 'J', 'K', 'M', 'N'}) {
                key.key = static_cast<uint8_t>(k);
                k77_source(MSG_INPUT, &call);
            }
        now += 40;
        time_now.store(now);
        k77_source(MSG_TICK, &call);
        k77_source(MSG_RENDER, &call);
        benchmark::DoNotOptimize(frame[0]);
    }
    bench.counters["fps"] = benchmark::Counter(static_cast<double>(bench.iterations()), benchmark::Counter::kIsRate);
    base.teardown();
}
}  // namespace

BENCHMARK(BM_K77AllLayers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
