// The isometric sources at 1280x720 and 1920x1080 (frames per second): izocube with 999 cubes,
// the vodrin drawing of the shipped scene and of a scene filling a 64-cube region; and the
// vodrin scene file's save and load times.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "sources/scenes3d/izocube.h"
#include "sources/scenes3d/vodrin/vodrin.h"

namespace {

void report(benchmark::State& state) {
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

std::string shipped_scene() {
    std::ifstream in(VELMORA_BINARY_DIR "/generated/dat/izoload.dat", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The grid and the module state for one drawing case: 0 the shipped scene, 1 a filled region
// of 64 x 64 x 64 cells in view.
VodrinState scene(int which) {
    ModuleCall call;
    vodrin_source(MSG_DEFAULTS, &call);
    VodrinState s = vodrin_state;
    vodrin_grid.clear();
    if (which == 0) {
        const std::string text = shipped_scene();
        if (text.empty()) std::abort();
        vodrin_read_scene_text(s, text.data(), static_cast<int32_t>(text.size()));
    } else {
        for (int32_t z = 0; z < 64; ++z)
            for (int32_t y = 160; y < 224; ++y)
                for (int32_t x = 8; x < 72; ++x) {
                    VodrinCell* c = vodrin_grid.write(vodrin_index(x, y, z));
                    if (!c) std::abort();
                    c->size_x = c->size_y = c->size_z = 1;
                    c->object = 1;
                    c->colour = (x + y + z) & 31;
                    c->shade = z % 13;
                }
        s.view_y = 400;
    }
    return s;
}

void BM_Izocube(benchmark::State& state) {
    screen_width = int32_t(state.range(0));
    screen_height = int32_t(state.range(1));
    std::vector<uint32_t> frame(size_t(screen_width) * (screen_height + 1));
    ModuleCall call;
    izocube_source(MSG_DEFAULTS, &call);
    IzocubeState s = izocube_state;
    s.col1[0] = s.col2[1] = s.col3[2] = 200;
    int32_t t = 0;
    for (auto _ : state) {
        time_now.store(t += 40);
        izocube_render(s, frame.data());
        benchmark::DoNotOptimize(frame.data());
    }
    report(state);
}
BENCHMARK(BM_Izocube)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

void BM_VodrinDraw(benchmark::State& state) {
    screen_width = int32_t(state.range(1));
    screen_height = int32_t(state.range(2));
    std::vector<uint32_t> frame(size_t(screen_width) * (screen_height + 1));
    VodrinState s = scene(int(state.range(0)));
    for (auto _ : state) {
        vodrin_draw_scene(s, frame.data());
        benchmark::DoNotOptimize(frame.data());
    }
    report(state);
    vodrin_grid.clear();
}
BENCHMARK(BM_VodrinDraw)
    ->ArgNames({"region", "w", "h"})
    ->Args({0, 1280, 720})
    ->Args({0, 1920, 1080})
    ->Args({1, 1280, 720})
    ->Args({1, 1920, 1080})
    ->Unit(benchmark::kMillisecond);

// Save and load in a folder of their own; the saved file is loaded back as "izoload.dat".
void BM_VodrinFile(benchmark::State& state) {
    const std::filesystem::path previous = std::filesystem::current_path();
    char folder[] = "/tmp/velmora-bench-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    std::filesystem::current_path(folder);
    std::filesystem::create_directory("dat");
    VodrinState s = scene(int(state.range(1)));
    const bool save = state.range(0) == 0;
    if (!save) {
        vodrin_save_scene(s);
        std::filesystem::rename("dat/izosave.dat", "dat/izoload.dat");
    }
    for (auto _ : state) {
        if (save) {
            vodrin_save_scene(s);
            state.PauseTiming();
            std::filesystem::remove("dat/izosave.dat");
            state.ResumeTiming();
        } else {
            vodrin_load_scene(s);
        }
    }
    vodrin_grid.clear();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_VodrinFile)->ArgNames({"load", "region"})->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMillisecond);

}  // namespace
