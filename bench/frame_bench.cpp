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
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/display.h"
#include "app/frame_loop.h"
#include "app/frame_sink.h"
#include "app/gui_window.h"
#include "app/output.h"
#include "app/render_workers.h"
#include "app/run_hooks.h"
#include "core/engine.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/registry.h"
#include "core/slots.h"
#include "data/datapack.h"
#include "platform/clock.h"
#include "platform/display.h"

namespace {

constexpr int32_t STEP_MS = 20;

// The engine as the core thread leaves it at the frame loop's start, on this thread, in the
// run folder with its pack (start-up reads the graphics library's tables from it).
bool engine_start(int32_t width, int32_t height, bool windowed, int32_t render_threads) {
    std::filesystem::current_path(std::string(VELMORA_BINARY_DIR) + "/run");
    if (datapack_open_paths(nullptr, "velmora.dat") != 0 || datapack_tables.entry_count == 0) return false;
    shell_reset();
    core_reset_for_test();
    app_install_hooks();
    for (const char* line : {"nosound", "noloader"}) ini_add_line(line);
    ini_add_line(("render_mth=" + std::to_string(render_threads)).c_str());
    ini_add_line(windowed ? "gui_windowed" : "display_primary=output");
    screen_width = width;
    screen_height = height;
    run_hooks = RunHooks{};
    run_hooks.headless = true;
    run_hooks.step_ms = STEP_MS;
    clock_use_fixed(0, STEP_MS);
    display_set_backend(display_backend_headless());
    frame_loop_reset();
    if (!engine_init() || !sources_load() || !posteffects_init()) return false;
    if (engine_options.gui_windowed_mode && !gui_window_create(0)) return false;
    display_window = 1;  // the headless backend takes any window
    displays_init();
    render_workers_start(engine_options.render_thread_count, true);
    frame_loop_on = 1;
    return true;
}

void engine_stop() {
    app_state = 2;
    render_workers_stop();
    display_release_all(display_list);
    gui_window_destroy();
    display_window = 0;
    frame_sink_reset_for_test();
    displays_reset_for_test();
    output_reset_for_test();
    core_reset_for_test();
    shell_reset();
    run_hooks = RunHooks{};
    datapack_close();
}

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
    if (!engine_start(width, height, windowed, render_threads)) {
        state.SkipWithError("the engine did not start");
        engine_stop();
        return;
    }
    for (int warm = 0; warm < 10; ++warm) frame_pass();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) frame_pass();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    engine_stop();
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
