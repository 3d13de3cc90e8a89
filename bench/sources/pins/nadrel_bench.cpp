// The pin-field source: MSG_LOAD's five scene columns (placement, neighbours, facets), and the
// tick plus render of each scene at 1280x720 and 1920x1080. Built without a mask: every pixel
// of the scene-3 field counts as free.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "sources/pins/nadrel/nadrel.h"

namespace {

void load_once() {
    static bool done = false;
    if (done) return;
    done = true;
    ModuleCall call;
    nadrel_source(MSG_LOAD, &call);
}

void BM_NadrelLoad(benchmark::State& st) {
    for (auto _ : st) {
        ModuleCall call;
        nadrel_source(MSG_LOAD, &call);
    }
}
BENCHMARK(BM_NadrelLoad)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_NadrelScene(benchmark::State& st) {
    load_once();
    const int32_t w = int32_t(st.range(1)), h = w * 9 / 16;
    screen_width = w, screen_height = h;
    std::vector<uint32_t> frame(size_t(w) * (h + 1)), channel(frame.size(), 0x406080);
    channel_buffers[5] = channel.data();
    for (int i = 0; i < SPECTRUM_SIZE; ++i) spectrum_data[i] = 0.01f + 0.0002f * float(i);
    time_now = 0;
    ModuleCall defaults;
    nadrel_source(MSG_DEFAULTS, &defaults);
    auto state = std::make_unique<NadrelState>(nadrel_state);
    const std::string line = "scene," + std::to_string(st.range(0));
    ModuleCall call;
    call.slot = 1;
    call.state = state.get();
    call.param_line = line.c_str();
    nadrel_source(MSG_PARSE, &call);
    uint32_t* target = frame.data();
    call.frame = &target;
    int32_t now = 5000;
    for (auto _ : st) {
        time_now = now += 40;
        call.tick_steps = 40;
        nadrel_source(MSG_TICK, &call);
        nadrel_source(MSG_RENDER, &call);
    }
    time_now = 0;
}
BENCHMARK(BM_NadrelScene)->ArgsProduct({{0, 1, 2, 3, 4}, {1280, 1920}})->Unit(benchmark::kMillisecond);

}  // namespace
