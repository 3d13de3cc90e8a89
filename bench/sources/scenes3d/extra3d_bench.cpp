// The extra 3D source's eight scenes and gridconnect's two types at 1280x720 and 1920x1080
// (frames per second), the walk curves of scene 5 beside their plain twin, and the model set's
// load time (walk tables included).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "data/datapack.h"
#include "data/datapack_writer.h"
#include "platform/crt_rand.h"
#include "sources/scenes3d/extra3d.h"
#include "sources/scenes3d/gridconnect.h"
#include "tools-host/modelwriter.h"

namespace {

// Builds a temporary data pack once per process, then times two 3D sources by sending them module
// messages and calling some of their drawing and loading functions directly. Constructing a Screen
// opens the pack, loads both sources and points the shared screen globals at its own buffers, so
// it comes before the defaults, parse and render messages. The model loading case needs no Screen
// and opens the pack itself. Setup failures abort, so the done flag is never left set over a
// half-built pack.
void open_pack() {
    static bool done = false;
    if (done) return;
    done = true;
    char folder[] = "/tmp/velmora-bench-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    const std::string pack_path = std::string(folder) + "/velmora.dat";
    std::vector<DatapackInput> entries;
    for (const auto& [name, mesh] : extra3d_model_set()) entries.push_back({name, model3ds_file_bytes({mesh}), true});
    entries.push_back({"gridconnect\\grid.3d", model3d_file_bytes({model_grid(200, 10)}), false});
    std::vector<uint8_t> pack;
    if (!datapack_build(entries, pack, nullptr)) std::abort();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the next line opens it.
    std::ofstream(pack_path, std::ios::binary).write(reinterpret_cast<const char*>(pack.data()), std::streamsize(pack.size()));
    if (datapack_open_paths(nullptr, pack_path.c_str()) != 0) std::abort();
    ModuleCall call;
    extra3d_source(MSG_LOAD, &call);
    gridconnect_source(MSG_LOAD, &call);
}

struct Screen {
    std::vector<uint32_t> frame, scratch, scratch2, channel;
    // The buffers have one row more than the screen: 1280 x 720 gives 1280 * 721 = 923040 pixels.
    // Members initialise in declaration order, so frame must stay first because the others take
    // its size.
    Screen(int32_t w, int32_t h)
        : frame(size_t(w) * (h + 1)), scratch(frame.size()), scratch2(frame.size()), channel(frame.size(), 0x406080) {
        open_pack();
        screen_width = w, screen_height = h;
        // The globals keep bare pointers into these vectors, so the Screen has to outlive every
        // render that uses them. Index 1 matches the call.slot = 1 set in the benchmarks.
        frame_scratch[1] = scratch.data();
        frame_scratch2[1] = scratch2.data();
        channel_buffers[4] = channel.data();
    }
};

void report(benchmark::State& state) {
    // kIsRate divides the count by the measured time, so 120 passes in 2 seconds show as 60.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Extra3dType(benchmark::State& state) {
    Screen screen(int32_t(state.range(1)), int32_t(state.range(2)));
    time_now.store(1000);
    ModuleCall call;
    extra3d_source(MSG_DEFAULTS, &call);
    Extra3dState s = extra3d_defaults;
    const std::string line = "type," + std::to_string(state.range(0));
    call.state = &s;
    call.slot = 1;
    // Only a pointer is stored, so line has to live until the parse message has returned.
    call.param_line = line.c_str();
    extra3d_source(MSG_PARSE, &call);
    int32_t t = 1000;
    for (auto _ : state) {
        // The clock and tick_steps advance by the same 40, so the first pass ticks at 1040 and the
        // second at 1080.
        time_now.store(t += 40);
        call.tick_steps = 40;
        extra3d_source(MSG_TICK, &call);
        uint32_t* target = screen.frame.data();
        // Render receives the address of the pointer and could change it, so target is set afresh
        // for each pass.
        call.frame = &target;
        extra3d_source(MSG_RENDER, &call);
        benchmark::DoNotOptimize(screen.frame.data());
    }
    report(state);
}

// The walk curves of scene 5 (the head's three 16-entry walks of every face, as placed by one
// render of the scene), the batched form against its plain twin (argument 1).
void BM_Extra3dPathCurves(benchmark::State& state) {
    Screen screen(int32_t(state.range(1)), int32_t(state.range(2)));
    time_now.store(1000);
    ModuleCall call;
    extra3d_source(MSG_DEFAULTS, &call);
    Extra3dState s = extra3d_defaults;
    call.state = &s;
    call.slot = 1;
    call.param_line = "type,5";
    extra3d_source(MSG_PARSE, &call);
    uint32_t* target = screen.frame.data();
    call.frame = &target;
    extra3d_source(MSG_RENDER, &call);
    const Object3D* head = extra3d_object(1, 0);
    if (!head || !extra3d_paths[0]) {
        state.SkipWithError("no head model");
        return;
    }
    const bool plain = state.range(0) != 0;
    for (auto _ : state) {
        for (int32_t f = 0; f < head->face_count; ++f)
            for (int k = 0; k < 3; ++k) {
                // Walks lie in one flat array, grouped by face: walk 1 of face 2 starts at 2 *
                // EXTRA3D_FACE_PATHS + EXTRA3D_WALK.
                const int32_t* walk = extra3d_paths[0] + size_t(f) * EXTRA3D_FACE_PATHS + k * EXTRA3D_WALK;
                if (plain) extra3d_path_curve_plain(target, *head, walk, 16, 192, 1.0f);
                else extra3d_path_curve(target, *head, walk, 16, 192, 1.0f);
            }
        benchmark::DoNotOptimize(screen.frame.data());
    }
}

void BM_GridconnectType(benchmark::State& state) {
    Screen screen(int32_t(state.range(1)), int32_t(state.range(2)));
    ModuleCall call;
    gridconnect_source(MSG_DEFAULTS, &call);
    GridconnectState s = gridconnect_state;
    s.type = int32_t(state.range(0));
    call.state = &s;
    call.slot = 1;
    int32_t t = 0;
    for (auto _ : state) {
        // No tick message is sent here; the clock is the only input this loop changes between
        // frames.
        time_now.store(t += 40);
        uint32_t* target = screen.frame.data();
        call.frame = &target;
        gridconnect_source(MSG_RENDER, &call);
        benchmark::DoNotOptimize(screen.frame.data());
    }
    report(state);
}

void BM_Extra3dLoadModels(benchmark::State& state) {
    open_pack();
    for (auto _ : state) {
        // Unloading first makes each pass load again, and its cost is part of the measured time.
        extra3d_unload_models();
        // The same seed before each load gives any random draws the same sequence, so passes stay
        // comparable.
        crt_srand(1);
        extra3d_load_models();
    }
}

}  // namespace

// Two products keep width and height paired, giving 8 types at 2 sizes, 16 cases. One product over
// both widths and heights would add mixed sizes such as 1280 x 1080.
BENCHMARK(BM_Extra3dType)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {1280}, {720}})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {1920}, {1080}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Extra3dPathCurves)->ArgsProduct({{0, 1}, {1280}, {720}})->ArgsProduct({{0, 1}, {1920}, {1080}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridconnectType)->Args({0, 1280, 720})->Args({1, 1280, 720})->Args({0, 1920, 1080})->Args({1, 1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Extra3dLoadModels)->Unit(benchmark::kMillisecond);
