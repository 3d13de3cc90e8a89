// The model viewer (torus with every pass, dots and merge lines) and the spectrum source in
// modes 0, 1 and 4, at 1280x720 and 1920x1080, in frames per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "data/datapack.h"
#include "data/datapack_writer.h"
#include "gfx/gfxlib_init.h"
#include "gfx/tables.h"
#include "sources/model3d/mk3d.h"
#include "sources/model3d/spectrum.h"
#include "tools-host/modelwriter.h"

namespace {

// Loads both sources once from a pack of the generated shapes, with a blend table and dot
// sprites made here.
void load_once() {
    // Every Screen calls this, and the benchmark library may run each function several times, so
    // the flag lets only the first call do the work.
    static bool done = false;
    if (done) return;
    done = true;
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/velmora-bench-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    const std::string pack_path = std::string(folder) + "/velmora.dat";
    const std::string list = "torus.3d\ncube.3d\n";
    std::vector<uint8_t> pack;
    const std::vector<DatapackInput> entries = {
        {"3dview\\list.txt", std::vector<uint8_t>(list.begin(), list.end()), false},
        {"3dview\\torus.3d", model3d_file_bytes({model_torus(100, 35, 48, 24)}), false},
        {"3dview\\cube.3d", model3d_file_bytes({model_cube(100)}), false},
        {"spectrum\\sphere.3d", model3d_file_bytes({model_sphere(8, 16, 24)}), false},
    };
    if (!datapack_build(entries, pack, nullptr)) std::abort();
    std::ofstream(pack_path, std::ios::binary).write(reinterpret_cast<const char*>(pack.data()), std::streamsize(pack.size()));
    if (datapack_open_paths(nullptr, pack_path.c_str()) != 0) std::abort();
    // Both loads have to run while the pack is open; only then can it be closed and its folder
    // removed.
    ModuleCall call;
    mk3d_source(MSG_LOAD, &call);
    spectrum_source(MSG_LOAD, &call);
    datapack_close();
    std::filesystem::remove_all(folder);
    // 384 rows of 256 levels, each level scaled by its row's weight over 127 and capped at 255.
    // The weight is k up to row 255, then falls from 127 at row 256 to 0 at row 383. Row 64 turns
    // level 100 into 50; row 200 turns level 200 into 314, stored as 255. The vector is static
    // because blend_table keeps pointing into it.
    static std::vector<uint8_t> blend(384 * 256);
    for (int k = 0; k < 384; ++k)
        for (int j = 0; j < 256; ++j) blend[size_t(k) * 256 + j] = uint8_t(std::min(255, j * (k < 256 ? k : 383 - k) / 127));
    blend_table = blend.data();
    static std::vector<uint32_t> colours(32);
    // No channel carries into its neighbour: the last entry, i = 31, is 0x00BB9D7F.
    for (int i = 0; i < 32; ++i) colours[i] = 0x00204060u + uint32_t(i) * 0x00050301u;
    dot_colours.kind = PICTURE_COLOR;
    dot_colours.width = 32;
    dot_colours.height = 1;
    dot_colours.pixels = reinterpret_cast<uint8_t*>(colours.data());
    gfx_dots_build();
    // A fixed pattern from 0 to 0.056 in the first 256 entries, the same in every run: entry 3
    // gets 39 % 29 = 10, so 0.02.
    for (int i = 0; i < SPECTRUM_SIZE; ++i) spectrum_data[i] = i < 256 ? 0.002f * float((i * 13) % 29) : 0.0f;
}

// Sets the global screen size and lends `kept` to slot 1, the slot both benchmarks render in, so a
// Screen must stay alive as long as its renders go on. Both buffers have one row more than the
// height.
struct Screen {
    std::vector<uint32_t> frame, kept;
    Screen(int32_t w, int32_t h) : frame(size_t(w) * (h + 1)), kept(size_t(w) * (h + 1)) {
        load_once();
        screen_width = w, screen_height = h;
        frame_scratch3[1] = kept.data();
    }
};

void report(benchmark::State& state) {
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Mk3dTorusAllPasses(benchmark::State& state) {
    Screen screen(int32_t(state.range(0)), int32_t(state.range(1)));
    Mk3dState s;
    mk3d_defaults(s);
    // Settings go in as text lines through MSG_PARSE, one call a line, before timing starts.
    const char* lines[] = {"pos_z,9000", "rot_x,150", "rot_yadd,4000", "model_flat,1", "model_dots,1",
                           "model_dots_alfa,255", "model2,1", "model2_on,1", "pos_z2,12000", "merge_on,1",
                           "merge_dots,1", "merge_skip,3", "obj_morph,1"};
    for (const char* line : lines) {
        ModuleCall call;
        call.state = &s;
        call.param_line = line;
        mk3d_source(MSG_PARSE, &call);
    }
    int32_t t = 0;
    for (auto _ : state) {
        // The clock moves 40 ahead of each render, so every run starts at 40 and sees the same
        // times.
        time_now.store(t += 40);
        ModuleCall call;
        call.slot = 1;
        call.state = &s;
        uint32_t* target = screen.frame.data();
        call.frame = &target;
        mk3d_source(MSG_RENDER, &call);
        benchmark::DoNotOptimize(screen.frame.data());
    }
    report(state);
}

void BM_SpectrumMode(benchmark::State& state) {
    Screen screen(int32_t(state.range(1)), int32_t(state.range(2)));
    SpectrumState s;
    spectrum_defaults(s);
    // The mode is the first argument here, which moves width and height to arguments 1 and 2.
    s.mode = uint8_t(state.range(0));
    s.clear = 1;
    s.line_styles = 127;
    s.paint_dirs = 3;
    s.shift = 800;
    for (auto _ : state) {
        ModuleCall call;
        call.slot = 1;
        call.state = &s;
        uint32_t* target = screen.frame.data();
        call.frame = &target;
        spectrum_source(MSG_RENDER, &call);
        benchmark::DoNotOptimize(screen.frame.data());
    }
    report(state);
}

}  // namespace

BENCHMARK(BM_Mk3dTorusAllPasses)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpectrumMode)
    ->Args({0, 1280, 720})->Args({0, 1920, 1080})
    ->Args({1, 1280, 720})->Args({1, 1920, 1080})
    ->Args({4, 1280, 720})->Args({4, 1920, 1080})
    ->Unit(benchmark::kMillisecond);
