// A live set's whole frame with the particles source in a slot, at 1280x720: the engine's own
// frame pass (events, hand-over to the render threads, the ticks, the mixer, the master with
// its posteffects, the VJ GUI's preview and panels on a GUI display, the displays' present),
// not the source alone. Each frame advances the clock by 20 ms, a live set's step at 50 frames
// a second: the source's tick moves its particles by as many 1 ms steps as the frame lasted, so
// a frame that costs less than 20 ms at that step holds 50 fps, and one that costs more gets
// longer steps and grows. Counters: frames a second, and the frame against the 0-thread case of
// the same slot and GUI (run first, as the case order here does).
//
// The scene is first played on 200 ms steps to the scene time asked (the particles born and
// flying, or after the scene, where a live set stays with the particles that never land still
// moving); then the timed frames run on 20 ms steps.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "app/app.h"
#include "app/display.h"
#include "app/frame_loop.h"
#include "app/render_workers.h"
#include "app/run_hooks.h"
#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/ini.h"
#include "core/mixer_state.h"
#include "core/registry.h"
#include "core/slots.h"
#include "core/timing.h"
#include "data/datapack.h"
#include "gui/panels/vj_gui.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "tests/app/headless_engine_fixture.h"

namespace {
constexpr int32_t STEP_MS = 20, PLAY_STEP_MS = 200;

// The engine as the core thread starts it for live_code.ini's roles: the GUI on the primary
// display (when `gui`), the output on the secondary, `threads` render threads.
bool live_start(int32_t threads, bool gui) {
    std::filesystem::current_path(std::string(VELMORA_BINARY_DIR) + "/run");
    if (datapack_open_paths(nullptr, "velmora.dat") != 0 || datapack_tables.entry_count == 0) return false;
    shell_reset();
    core_reset_for_test();
    app_install_hooks();
    for (const char* line : {"nosound", "noloader", "interactive", "master_with_fx", "source_particles"})
        ini_add_line(line);
    ini_add_line(("render_mth=" + std::to_string(threads)).c_str());
    ini_add_line(gui ? "display_primary=gui" : "display_primary=output");
    if (gui) ini_add_line("display_secondary=output");
    screen_width = 1280;
    screen_height = 720;
    run_hooks = RunHooks{};
    run_hooks.headless = true;
    run_hooks.step_ms = STEP_MS;
    clock_use_fixed(0, STEP_MS);
    display_set_backend(display_backend_headless());
    frame_loop_reset();
    if (!engine_init() || !sources_load() || !posteffects_init()) return false;
    if (gui && !gui_vj_start()) return false;
    display_window = 1;  // the headless backend takes any window
    displays_init();
    render_workers_start(engine_options.render_thread_count, true);
    frame_loop_on = 1;
    return module_registry[MODULE_ROW_PARTICLES].load_state == LOAD_LOADED;
}

void live_stop() {
    gui_vj_stop();
    headless_engine_stop();
}

std::map<std::tuple<int, bool, int>, double>& reference_ms() {
    static std::map<std::tuple<int, bool, int>, double> ms;
    return ms;
}

void BM_LiveSetParticles(benchmark::State& state) {
    const auto slot = static_cast<int>(state.range(0));
    const bool gui = state.range(1) != 0;
    const auto scene_ms = static_cast<int32_t>(state.range(2));
    const auto threads = static_cast<int32_t>(state.range(3));
    if (!live_start(threads, gui)) {
        state.SkipWithError("the engine or the particles source did not start");
        live_stop();
        return;
    }
    slot_assign(slot, MODULE_ROW_PARTICLES);
    if (slot == 1) mixer_state.cross_fade = 255;  // fader 1 over to slot 1: it is what shows
    screen_mode = static_cast<uint8_t>(slot + 1);  // the preview shows the slot, as a performer watches it
    clock_use_fixed(clock_ms(), PLAY_STEP_MS);
    for (int32_t played = 0; played < scene_ms; played += PLAY_STEP_MS) frame_pass();
    clock_use_fixed(clock_ms(), STEP_MS);
    for (int warm = 0; warm < 5; ++warm) frame_pass();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) frame_pass();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    slot_assign(slot, -1);
    live_stop();
    const double frame_ms = took.count() / double(state.iterations());
    state.counters["fps"] = 1000.0 / frame_ms;
    auto& reference = reference_ms();
    const std::tuple<int, bool, int> key{slot, gui, scene_ms};
    if (threads == 0) reference[key] = frame_ms;
    if (const auto it = reference.find(key); it != reference.end()) state.counters["speedup"] = it->second / frame_ms;
    state.SetLabel("slot " + std::to_string(slot) + (gui ? ", GUI" : ", no GUI") + ", scene at " +
                   std::to_string(scene_ms / 1000) + " s, " + std::to_string(threads) + " render threads");
}
void cases(benchmark::internal::Benchmark* b) {
    // Slot 0 renders on the core thread, slot 1 on a render thread; without the GUI the
    // frame is the headless engine's alone.
    for (const auto& [slot, gui, scene_ms] : {std::tuple{0, 1, 8000}, std::tuple{0, 1, 25000},
                                               std::tuple{0, 0, 8000}, std::tuple{1, 1, 8000}})
        for (int threads : {0, 4}) b->Args({slot, gui, scene_ms, threads});
}
BENCHMARK(BM_LiveSetParticles)->Apply(cases)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace
