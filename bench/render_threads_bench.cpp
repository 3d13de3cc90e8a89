// Whole headless frames at 0, 2 and 4 render threads, in one run so the figures compare: the
// empty frame (no source in any slot, the channels' default posteffects) and a busy frame
// (a picture source rendering in each of the four slots, the three faders at half, the master
// slot with its posteffects, two posteffects on every channel). Counters: frames a second and,
// for each case, its speed against the 0-thread case of the same frame and size measured
// earlier in the run (run the 0-thread case first, as the case order here does). Then the
// kernels the render threads cut into pieces, alone, beside their single-thread form.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "app/frame_loop.h"
#include "core/engine.h"
#include "core/mixer_state.h"
#include "core/registry.h"
#include "core/slots.h"
#include "core/timing.h"
#include "mixer/mixer_local.h"
#include "posteffects/effects.h"
#include "posteffects/module.h"
#include "tests/app/headless_engine_fixture.h"

namespace {

// The four slots' sources of the busy frame.
constexpr int BUSY_ROWS[4] = {MODULE_ROW_NOISE, MODULE_ROW_PICPLASMA, MODULE_ROW_MTADIST, MODULE_ROW_GENETRON};
constexpr const char* BUSY_LINES[4] = {"source_noise", "source_picplasma", "source_mtadist", "source_genetron"};

bool make_busy() {
    for (int slot = 0; slot < 4; ++slot) {
        if (module_registry[BUSY_ROWS[slot]].load_state != LOAD_LOADED) return false;
        slot_assign(slot, BUSY_ROWS[slot]);
        PosteffectParams& set = posteffect_set(slot);
        set.allfx = 1;
        set.pos_gen = 0;  // the default SHIFT off: exactly the two below
        set.pos_x = set.pos_y = 0;
        set.gray = 1;
        set.saturation = 1;
        set.saturation_level = 100;
    }
    mixer_state.cross_fade = mixer_state.cross_fade2 = mixer_state.cross_fade3 = 128;
    return true;
}

// Milliseconds a frame of the 0-thread case, by (busy, width).
std::map<std::tuple<bool, int32_t>, double>& reference_ms() {
    static std::map<std::tuple<bool, int32_t>, double> ms;
    return ms;
}

void BM_RenderThreadsFrame(benchmark::State& state) {
    const bool busy = state.range(0) != 0;
    const auto width = static_cast<int32_t>(state.range(1));
    const auto height = static_cast<int32_t>(state.range(2));
    const auto threads = static_cast<int32_t>(state.range(3));
    const std::vector<std::string> lines = {"master_with_fx", BUSY_LINES[0], BUSY_LINES[1], BUSY_LINES[2],
                                            BUSY_LINES[3]};
    if (!headless_engine_start(width, height, false, threads, lines)) {
        state.SkipWithError("the engine did not start");
        headless_engine_stop();
        return;
    }
    if (busy && !make_busy()) {
        state.SkipWithError("a source of the busy frame did not load");
        headless_engine_stop();
        return;
    }
    for (int warm = 0; warm < 10; ++warm) frame_pass();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) frame_pass();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (busy)
        for (int slot = 0; slot < 4; ++slot) slot_assign(slot, -1);
    headless_engine_stop();
    const double frame_ms = took.count() / double(state.iterations());
    state.counters["fps"] = 1000.0 / frame_ms;
    auto& reference = reference_ms();
    if (threads == 0) reference[{busy, width}] = frame_ms;
    if (const auto it = reference.find({busy, width}); it != reference.end())
        state.counters["speedup"] = it->second / frame_ms;
    state.SetLabel(std::string(busy ? "busy" : "empty") + ", " + std::to_string(threads) + " render threads");
}
void cases(benchmark::internal::Benchmark* b) {
    for (int busy : {0, 1})
        for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{1920, 1080}})
            for (int threads : {0, 2, 4}) b->Args({busy, width, height, threads});
}
BENCHMARK(BM_RenderThreadsFrame)->Apply(cases)->Unit(benchmark::kMillisecond)->UseRealTime();

// The kernels the render threads share in pieces, alone on a frame of noise (the blurs and the
// median, at the top of their sizes as in the frame budget, on its picture source's frame): at 0 threads
// their single-thread form, at 2 and 4 the same kernel cut into pieces. Counter: speed
// against the 0-thread case of the same kernel and size.
enum SlicedStage {
    STAGE_GRAY,
    STAGE_SATURATION,
    STAGE_COLOUR,
    STAGE_EMBOSS_BLUR,
    STAGE_LUMA_BLUR,
    STAGE_MEDIAN,
    STAGE_COUNT
};
constexpr const char* STAGE_NAMES[STAGE_COUNT] = {"GRAY", "SATURATION", "master colour stage", "EMBOSS BLUR 255",
                                                  "LUMA BLUR 255 light_rgb", "MEDIAN 27 vertical"};

void BM_RenderThreadsSlicedKernel(benchmark::State& state) {
    const auto stage = static_cast<int>(state.range(0));
    const auto width = static_cast<int32_t>(state.range(1));
    const auto height = static_cast<int32_t>(state.range(2));
    const auto threads = static_cast<int32_t>(state.range(3));
    const bool on_picture = stage == STAGE_EMBOSS_BLUR || stage == STAGE_LUMA_BLUR || stage == STAGE_MEDIAN;
    if (!headless_engine_start(width, height, false, threads,
                               on_picture ? std::vector<std::string>{"source_picplasma"} : std::vector<std::string>{})) {
        state.SkipWithError("the engine did not start");
        headless_engine_stop();
        return;
    }
    uint32_t seed = 12345;
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
        seed = seed * 1664525u + 1013904223u;
        frame_current[i] = seed;
    }
    if (on_picture) {
        // The blurs' cost follows the picture: the frame budget's picture source, a few frames in.
        if (module_registry[MODULE_ROW_PICPLASMA].load_state != LOAD_LOADED) {
            state.SkipWithError("the picture source did not load");
            headless_engine_stop();
            return;
        }
        slot_assign(0, MODULE_ROW_PICPLASMA);
        int32_t now = 5000;
        for (int i = 0; i < 5; ++i) {
            time_now.store(now += 20);
            ModuleCall tick;
            tick.tick_steps = 20;
            slot_dispatch(0, MSG_TICK, &tick);
            slot_render(0, nullptr);
        }
        slot_assign(0, -1);
    }
    ModuleCall call;
    call.slot = 0;
    call.state = posteffect_sets.set[0];
    call.frame = &frame_current;
    posteffect_set(0).saturation = 1;
    posteffect_set(0).saturation_level = 100;
    posteffect_set(0).emboss_blur_size = 255;
    posteffect_set(0).luma_blur_size = 255, posteffect_set(0).luma_blur_type = 2;
    posteffect_set(0).median_level = 27, posteffect_set(0).median_type = 1;
    mixer_build_colour_tables();
    // The blurs exchange the frame with the scratch frame: each pass starts from the picture.
    const std::vector<uint32_t> picture(frame_current, frame_current + size_t(width) * size_t(height));
    std::chrono::duration<double, std::milli> took{0};
    for (auto _ : state) {
        if (on_picture) {
            state.PauseTiming();
            std::copy(picture.begin(), picture.end(), frame_current);
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        if (stage == STAGE_GRAY) pe_gray_apply(&call);
        else if (stage == STAGE_SATURATION) pe_saturation_apply(&call);
        else if (stage == STAGE_EMBOSS_BLUR) pe_emboss_blur_apply(&call);
        else if (stage == STAGE_LUMA_BLUR) pe_luma_blur_apply(&call);
        else if (stage == STAGE_MEDIAN) pe_median_apply(&call);
        else mixer_apply_colour_tables();
        benchmark::ClobberMemory();
        took += std::chrono::steady_clock::now() - start;
    }
    headless_engine_stop();
    const double ms = took.count() / double(state.iterations());
    static std::map<std::tuple<int, int32_t>, double> reference;
    if (threads == 0) reference[{stage, width}] = ms;
    if (const auto it = reference.find({stage, width}); it != reference.end()) state.counters["speedup"] = it->second / ms;
    state.SetLabel(std::string(STAGE_NAMES[stage]) + ", " + std::to_string(threads) + " render threads");
}
void sliced_cases(benchmark::internal::Benchmark* b) {
    for (int stage = 0; stage < STAGE_COUNT; ++stage)
        for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{1920, 1080}})
            for (int threads : {0, 2, 4}) b->Args({stage, width, height, threads});
}
BENCHMARK(BM_RenderThreadsSlicedKernel)->Apply(sliced_cases)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
