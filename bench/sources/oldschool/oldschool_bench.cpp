// The K77 title (whole and breaking up), the curves, the random-line noise and the plasma,
// ticked and rendered at 1280 x 720 and 1920 x 1080 in frames per second, and one build of a
// plasma table (the frame that serves a "gen" request pays it).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/picture_sources_bench.h"
#include "core/timing.h"
#include "sources/oldschool/curves.h"
#include "sources/oldschool/k77intro.h"
#include "sources/oldschool/plasma.h"
#include "sources/oldschool/trombel.h"

namespace {
struct Size {
    int32_t w, h;
};
constexpr Size sizes[] = {{1280, 720}, {1920, 1080}};

// MSG_DEFAULTS into the module's block, then ticks and renders of a copy; `now` runs from
// `start` in 20 ms steps (a start below 0 keeps the clock still).
template <typename Block>
void run(benchmark::State& bench, int (*proc)(int, ModuleCall*), Block& block, int32_t start = 0) {
    const Size s = sizes[bench.range(0)];
    PictureBench base;
    base.setup(s.w, s.h);
    ModuleCall c;
    proc(MSG_LOAD, &c);
    time_now.store(0);
    proc(MSG_DEFAULTS, &c);
    std::vector<uint64_t> state((sizeof block + 7) / 8);
    std::memcpy(state.data(), &block, sizeof block);
    std::vector<uint32_t> frame(size_t(s.w) * s.h);
    uint32_t* target = frame.data();
    ModuleCall call;
    call.state = state.data();
    call.frame = &target;
    call.slot = 1;
    call.tick_steps = 20;
    int32_t now = start < 0 ? -start : start;
    for (auto _ : bench) {
        if (start >= 0) now += 20;
        time_now.store(now);
        proc(MSG_TICK, &call);
        proc(MSG_RENDER, &call);
        benchmark::DoNotOptimize(frame[0]);
    }
    bench.counters["fps"] = benchmark::Counter(static_cast<double>(bench.iterations()), benchmark::Counter::kIsRate);
    base.teardown();
}

void BM_K77IntroWhole(benchmark::State& bench) { run(bench, k77intro_source, k77intro_start, -1500); }
void BM_K77IntroBreakUp(benchmark::State& bench) { run(bench, k77intro_source, k77intro_start, -2400); }
void BM_Curves(benchmark::State& bench) { run(bench, curves_source, curve_paths); }
void BM_Trombel(benchmark::State& bench) { run(bench, trombel_source, trombel_state); }
void BM_Plasma(benchmark::State& bench) {
    run(bench, plasma_source, plasma_state);
    plasma_tables_free();
}

void BM_PlasmaTableBuild(benchmark::State& bench) {
    std::vector<uint8_t> cells(size_t(PLASMA_TABLE_SIDE) * PLASMA_TABLE_SIDE);
    for (auto _ : bench) {
        plasma_table_build(cells.data(), PLASMA_TABLE_SIDE, 1.5707964f, 3.1415927f, 0.7853982f, 4.712389f, 0.016f,
                           0.01f, 0.0013f, 0.015f);
        benchmark::DoNotOptimize(cells[12345]);
    }
}
}  // namespace

BENCHMARK(BM_K77IntroWhole)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_K77IntroBreakUp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Curves)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Trombel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plasma)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlasmaTableBuild)->Unit(benchmark::kMillisecond);
