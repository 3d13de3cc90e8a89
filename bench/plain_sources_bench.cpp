// The plain sources' render at 1280 x 720 and 1920 x 1080, in frames per second: copper bars
// (both directions, shaded), the slider fading two screen pictures, the solid colour with its
// MIDI marks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/picture_sources_bench.h"
#include "core/timing.h"
#include "sources/black.h"
#include "sources/copper.h"
#include "sources/slider.h"

namespace {
// Times rendering alone: run sends MSG_RENDER repeatedly to one module procedure with one state
// block and a clock it steps by hand, and no tick is sent. Each benchmark sets up a PictureBench
// first, because that sets the screen size and blend table, then prepares its state and frame and
// tears the base down after the loop. The state is passed by reference, so whatever a render
// changes in it carries into the next iteration.
struct Size {
    int32_t w, h;
};
constexpr Size sizes[] = {{1280, 720}, {1920, 1080}};

template <typename State>
void run(benchmark::State& bench, int (*proc)(int, ModuleCall*), State& state, uint32_t* frame) {
    ModuleCall call;
    call.state = &state;
    // Address of the local parameter, so a module that re-aims it changes the pointer for later
    // iterations too, but not the caller's.
    call.frame = &frame;
    call.slot = 1;
    int32_t now = 0;
    for (auto _ : bench) {
        time_now.store(now += 20);
        proc(MSG_RENDER, &call);
        benchmark::DoNotOptimize(frame[0]);
    }
    bench.counters["fps"] = benchmark::Counter(static_cast<double>(bench.iterations()), benchmark::Counter::kIsRate);
}

void BM_Copper(benchmark::State& bench) {
    const Size s = sizes[bench.range(0)];
    PictureBench base;
    base.setup(s.w, s.h);
    std::vector<uint32_t> frame(size_t(s.w) * s.h);
    ModuleCall c;
    copper_source(MSG_DEFAULTS, &c);
    // MSG_DEFAULTS goes first so that this copy starts from the defaults; the next line then
    // overrides three fields.
    CopperState state = copper_state;
    state.bar_cnt = 12, state.dir_v = 1, state.shade = 1;
    run(bench, copper_source, state, frame.data());
    base.teardown();
}

void BM_Black(benchmark::State& bench) {
    const Size s = sizes[bench.range(0)];
    PictureBench base;
    base.setup(s.w, s.h);
    std::vector<uint32_t> frame(size_t(s.w) * s.h);
    BlackState state{};
    state.red_level = 255, state.green_level = 128;
    // Marks 16 of the 128 notes: 0, 8, 16 and so on up to 120.
    for (int n = 0; n < 128; n += 8) state.notes[n] = 60;
    run(bench, black_source, state, frame.data());
    base.teardown();
}

void BM_SliderFade(benchmark::State& bench) {
    const Size s = sizes[bench.range(0)];
    PictureBench base;
    base.setup(s.w, s.h);
    std::vector<uint32_t> frame(size_t(s.w) * s.h);
    // Two screen-wide pictures held as the slot's records, half way through the fade.
    slider_reset_for_test();
    slider_banks[1].count = 2, slider_banks[1].used = 1, slider_banks[1].still = 1000, slider_banks[1].fade = 1000;
    std::vector<uint32_t> a(size_t(s.w) * s.h * 2, 0xFF204080u), b(size_t(s.w) * s.h, 0xFF80C020u);
    SliderState state{};
    // Phase counts through the still time and then the fade: 1500 - 1000 leaves 500 of 1000, the
    // half-way point.
    state.bank = 1, state.still = 1000, state.fade = 1000, state.phase = 1500, state.scroll = 1;
    // Both pictures point into the local vectors a and b, which must stay alive and unresized
    // until run returns.
    state.current = Picture{PICTURE_COLOR, s.w, s.h * 2, reinterpret_cast<uint8_t*>(a.data())};
    state.next = Picture{PICTURE_COLOR, s.w, s.h, reinterpret_cast<uint8_t*>(b.data())};
    state.current_index = 0, state.next_index = 1;
    run(bench, slider_source, state, frame.data());
    slider_reset_for_test();
    base.teardown();
}
}  // namespace

BENCHMARK(BM_Copper)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Black)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SliderFade)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
