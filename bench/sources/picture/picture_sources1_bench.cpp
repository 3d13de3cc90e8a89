// Frames per second of the picture sources at 1280 x 720 and 1920 x 1080, each from its
// default state over one generated picture (frames = iterations; see items_per_second).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "bench/picture_sources_bench.h"
#include "core/timing.h"
#include "sources/picture/noise.h"
#include "sources/picture/picblock.h"
#include "sources/picture/picblur.h"
#include "sources/picture/picliner.h"
#include "sources/picture/picmaze.h"
#include "sources/picture/picplasma.h"
#include "sources/picture/picslicer.h"
#include "sources/picture/picwave.h"

namespace {
PictureBench bench_world;
std::vector<uint8_t> state(1 << 16);

void run(benchmark::State& bench, ModuleProc proc, PictureList& list, int32_t width, int32_t height,
         std::initializer_list<const char*> lines = {}) {
    bench_world.setup(width, height);
    list.reset_for_test();
    ModuleCall load;
    load.module_name = "bench-source";
    proc(MSG_LOAD, &load);
    proc(MSG_POSTLOAD, &load);
    ModuleCall defaults;
    proc(MSG_DEFAULTS, &defaults);
    std::copy_n(static_cast<const uint8_t*>(defaults.state_block), defaults.state_size, state.begin());
    for (const char* line : lines) {
        ModuleCall c;
        c.state = state.data();
        c.param_line = line;
        proc(MSG_PARSE, &c);
    }
    std::vector<uint32_t> frame(size_t(width) * (height + 1), 0);
    int32_t t = 0;
    for (auto _ : bench) {
        time_now.store(t += 40);
        ModuleCall c;
        c.state = state.data();
        c.tick_steps = 2;
        proc(MSG_TICK, &c);
        uint32_t* target = frame.data();
        c.frame = &target;
        proc(MSG_RENDER, &c);
        benchmark::DoNotOptimize(frame.data());
    }
    bench.SetItemsProcessed(bench.iterations());
    list.reset_for_test();
    bench_world.teardown();
}

#define PICTURE_SOURCE_BENCH(name, proc, list)                                                        \
    void name(benchmark::State& bench) { run(bench, proc, list, int32_t(bench.range(0)), int32_t(bench.range(1))); } \
    BENCHMARK(name)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

PICTURE_SOURCE_BENCH(Noise, noise_source, noise_pictures)
PICTURE_SOURCE_BENCH(Picliner, picliner_source, picliner_pictures)
// The parser's top line count, columns and bands: the frame's own size bounds the lines drawn.
void PiclinerTopCount(benchmark::State& bench) {
    run(bench, picliner_source, picliner_pictures, 1280, 720,
        {"v1,100000", bench.range(0) ? "hor,1" : "hor,0", bench.range(1) ? "ver,1" : "ver,0"});
}
BENCHMARK(PiclinerTopCount)->ArgNames({"hor", "ver"})->Args({1, 0})->Args({0, 1})->Args({1, 1})
    ->Unit(benchmark::kMillisecond);
// One-pixel strips with the widest shade edges: the edges' budget bounds the lines drawn.
void PicslicerWidestShade(benchmark::State& bench) {
    run(bench, picslicer_source, picslicer_pictures, 1280, 720,
        {"v1,1", "v9,100000", "shade,1", bench.range(0) ? "dir_h,1" : "dir_h,0"});
}
BENCHMARK(PicslicerWidestShade)->ArgName("dir_h")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
PICTURE_SOURCE_BENCH(Picblock, picblock_source, picblock_pictures)
PICTURE_SOURCE_BENCH(Picmaze, picmaze_source, picmaze_pictures)
// Every walker with the rings between the near ones: their count grows as the square of the walkers.
void PicmazeAllRings(benchmark::State& bench) {
    run(bench, picmaze_source, picmaze_pictures, int32_t(bench.range(0)), int32_t(bench.range(1)),
        {"type,0", "overlay,1", "slides,255"});
}
BENCHMARK(PicmazeAllRings)->Args({320, 200})->Args({1280, 720})->Unit(benchmark::kMillisecond);
PICTURE_SOURCE_BENCH(Picwave, picwave_source, picwave_pictures)
PICTURE_SOURCE_BENCH(Picplasma, picplasma_source, picplasma_pictures)
PICTURE_SOURCE_BENCH(Picslicer, picslicer_source, picslicer_pictures)

// Picblur takes the picture as the image cache announces it, with its demo state's lines
// (cover-scaled at half zoom, orbit, fire, blur, cut).
void Picblur(benchmark::State& bench) {
    const int32_t width = int32_t(bench.range(0)), height = int32_t(bench.range(1));
    bench_world.setup(width, height);
    ModuleCall load;
    load.module_name = "picblur";
    picblur_source(MSG_LOAD, &load);
    ModuleCall added;
    added.picture = &bench_world.picture;
    picblur_source(MSG_PICTURE_ADDED, &added);
    ModuleCall defaults;
    picblur_source(MSG_DEFAULTS, &defaults);
    PicblurState s = picblur_block;
    for (const char* line : {"scale,128", "rot_size,60", "rot_speed,900", "blur,100", "fire", "color_cut,5"}) {
        ModuleCall c;
        c.state = &s;
        c.param_line = line;
        picblur_source(MSG_PARSE, &c);
    }
    std::vector<uint32_t> frame(size_t(width) * (height + 1), 0);
    int32_t t = 0;
    for (auto _ : bench) {
        time_now.store(t += 40);
        ModuleCall c;
        c.state = &s;
        c.tick_steps = 2;
        picblur_source(MSG_TICK, &c);
        uint32_t* target = frame.data();
        c.frame = &target;
        picblur_source(MSG_RENDER, &c);
        benchmark::DoNotOptimize(frame.data());
    }
    bench.SetItemsProcessed(bench.iterations());
    picblur_reset_for_test();
    bench_world.teardown();
}
BENCHMARK(Picblur)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
}  // namespace
