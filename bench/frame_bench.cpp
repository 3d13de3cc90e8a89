// Whole headless frames with nothing rendering: the frame loop's fixed cost at 1280x720 and
// 1920x1080, full screen (the output display) and windowed (the GUI picture), with four
// render threads or none (every slot then renders on the core thread), fixed steps. Counters: frames a second, and the frame's time as a count of
// whole-frame memory passes (one frame read and written on one core, measured in the same
// run), which puts the figure against the memory bound of DESIGN.md section 6.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/frame_loop.h"
#include "tests/app/headless_engine_fixture.h"

namespace {

// Milliseconds of one whole-frame pass (read a frame, write a frame) on this core, through
// more frames than the caches hold, as the engine's buffers are.
double pass_ms(int32_t width, int32_t height) {
    const size_t bytes = size_t(width) * size_t(height) * 4;
    const size_t count = std::max<size_t>(3, (size_t{128} << 20) / bytes);
    std::vector<std::vector<uint8_t>> frames(count, std::vector<uint8_t>(bytes, 1));
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i + 1 < count; ++i) std::memcpy(frames[i + 1].data(), frames[i].data(), bytes);
        benchmark::ClobberMemory();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() / double(count - 1));
    }
    return best;
}

void BM_HeadlessFrame(benchmark::State& state) {
    const auto width = static_cast<int32_t>(state.range(0));
    const auto height = static_cast<int32_t>(state.range(1));
    const bool windowed = state.range(2) != 0;
    const auto render_threads = static_cast<int32_t>(state.range(3));
    const double pass = pass_ms(width, height);
    if (!headless_engine_start(width, height, windowed, render_threads)) {
        state.SkipWithError("the engine did not start");
        headless_engine_stop();
        return;
    }
    for (int warm = 0; warm < 10; ++warm) frame_pass();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) frame_pass();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    headless_engine_stop();
    const double frame_ms = took.count() / double(state.iterations());
    state.counters["fps"] = 1000.0 / frame_ms;
    state.counters["pass_ms"] = pass;
    state.counters["passes"] = frame_ms / pass;  // the frame's cost in whole-frame passes
    state.SetLabel(std::string(windowed ? "windowed" : "full screen") + ", " + std::to_string(render_threads) +
                   " render threads");
}
void frame_cases(benchmark::internal::Benchmark* b) {
    for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{1920, 1080}})
        for (int windowed : {0, 1})
            for (int threads : {4, 0}) b->Args({width, height, windowed, threads});
}
BENCHMARK(BM_HeadlessFrame)->Apply(frame_cases)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
