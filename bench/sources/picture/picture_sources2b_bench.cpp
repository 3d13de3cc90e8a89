// Frames per second of mtadist, mk-schm, rotozoom, shifter and twister at 1280 x 720 and
// 1920 x 1080 (frames = iterations; see items_per_second). Each loads from the run folder's
// pack, takes one generated picture from the cache and plays its demo state's lines; twister,
// which has no state script, plays its defaults.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/picture_sources_bench.h"
#include "core/timing.h"
#include "data/datapack.h"
#include "sources/picture/mkschm.h"
#include "sources/picture/mtadist.h"
#include "sources/picture/rotozoom.h"
#include "sources/picture/shifter.h"
#include "sources/picture/twister.h"

namespace {
// Times mtadist, mkschm, rotozoom, shifter and twister through one shared run. It sets up the
// bench world and opens the data pack, sends load, post-load and defaults, parses the lines
// state_lines returns, and then times tick plus render on a single engine frame buffer. Teardown
// goes the other way: picture list, pack, bench world.
PictureBench bench_world;
std::vector<uint8_t> state(1 << 16);

// The "state,down,<line>" lines of a demo state script.
std::vector<std::string> state_lines(const char* script) {
    std::vector<std::string> lines;
    // Twister passes no script; the empty result leaves its defaults untouched.
    if (!script) return lines;
    const std::filesystem::path path =
        std::filesystem::path(__FILE__).parent_path().parent_path() / "content/pack/state.tesbrak" / script;
    std::ifstream in(path);
    // The slot is fixed to "down" here. The prefix "state,down," is 11 characters long, so
    // "state,down,scale,128" becomes "scale,128"; other lines are ignored.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("state,down,", 0) == 0) lines.push_back(line.substr(11));
    return lines;
}

// The list may be null, as it is for shifter, so both resets are guarded.
void run(benchmark::State& bench, ModuleProc proc, PictureList* list, const char* script) {
    const int32_t width = int32_t(bench.range(0)), height = int32_t(bench.range(1));
    bench_world.setup(width, height);
    // The pack has to be open before MSG_LOAD, since the sources load from it.
    datapack_open_paths(nullptr, VELMORA_BINARY_DIR "/run/velmora.dat");
    if (list) list->reset_for_test();
    ModuleCall load;
    load.module_name = "bench-source";
    proc(MSG_LOAD, &load);
    proc(MSG_POSTLOAD, &load);
    ModuleCall defaults;
    proc(MSG_DEFAULTS, &defaults);
    // The buffer is shared by the benchmarks in turn; the copy replaces the first state_size
    // bytes, which must fit in its 65536.
    std::copy_n(static_cast<const uint8_t*>(defaults.state_block), defaults.state_size, state.begin());
    for (const std::string& line : state_lines(script)) {
        ModuleCall c;
        c.state = state.data();
        c.param_line = line.c_str();
        proc(MSG_PARSE, &c);
    }
    uint32_t* frame = nullptr;  // an engine buffer: rotozoom and shifter exchange it
    frame_buffer_alloc(&frame);
    int32_t t = 0;
    for (auto _ : bench) {
        time_now.store(t += 40);
        ModuleCall c;
        c.state = state.data();
        c.tick_steps = 2;
        proc(MSG_TICK, &c);
        // The address of the local pointer is passed, so when a source exchanges the buffer, frame
        // holds the new one and the next iteration carries on with it. A plain vector would not do
        // here, because its memory could end up owned by the engine.
        c.frame = &frame;
        proc(MSG_RENDER, &c);
        benchmark::DoNotOptimize(frame);
    }
    bench.SetItemsProcessed(bench.iterations());
    // The pictures are released while the pack and the bench world still exist.
    if (list) list->reset_for_test();
    datapack_close();
    bench_world.teardown();
}

#define PICTURE_SOURCE_BENCH(name, proc, list, script)                                          \
    void name(benchmark::State& bench) { run(bench, proc, list, script); }                      \
    BENCHMARK(name)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

// The four mkschm entries share proc and picture list and differ only in their script, so each one
// relies on run clearing the list.
PICTURE_SOURCE_BENCH(Mtadist, mtadist_source, &mtadist_pictures, "src2_mtadist.crs")
PICTURE_SOURCE_BENCH(MkschmScroll, mkschm_source, &mkschm_pictures, "src2_mkschm_scroll.crs")
PICTURE_SOURCE_BENCH(MkschmWindow, mkschm_source, &mkschm_pictures, "src2_mkschm_window.crs")
PICTURE_SOURCE_BENCH(MkschmZoom, mkschm_source, &mkschm_pictures, "src2_mkschm_zoom.crs")
PICTURE_SOURCE_BENCH(MkschmTiles, mkschm_source, &mkschm_pictures, "src2_mkschm_tiles.crs")
PICTURE_SOURCE_BENCH(Rotozoom, rotozoom_source, &rotozoom_pictures, "src2_rotozoom.crs")
PICTURE_SOURCE_BENCH(Shifter, shifter_source, nullptr, "src2_shifter.crs")
PICTURE_SOURCE_BENCH(Twister, twister_source, &twister_pictures, nullptr)
}  // namespace
