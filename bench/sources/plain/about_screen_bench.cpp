// Frames per second of the about screen at 1280 x 720 and 1920 x 1080 with the generated
// logo, texture, font and engine logo (frames = iterations; see items_per_second).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/engine.h"
#include "data/datapack.h"
#include "data/datapack_writer.h"
#include "gfx/gfxlib_init.h"
#include "gfx/pixel_ops.h"
#include "gfx/resample.h"
#include "platform/crt_rand.h"
#include "sources/plain/quimbo.h"

namespace {
// The generated assets as a pack in a temporary file; false when they are not there.
bool open_assets(const std::string& path) {
    // The files are gathered completely before anything is written, so a missing one returns false
    // without leaving a pack behind.
    std::vector<DatapackInput> inputs;
    for (const char* name : {"txt3.tga", "quimbo.3d", "fontterminal12.tga", "velm_logo.tga"}) {
        std::ifstream in(std::string(VELMORA_BINARY_DIR) + "/generated/pack/velmora/quimbo/" + name, std::ios::binary);
        if (!in) return false;
        // The pack name uses backslashes, unlike the path on disk.
        inputs.push_back({std::string("velmora\\quimbo\\") + name,
                          {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}, false});
    }
    std::vector<uint8_t> pack;
    std::string error;
    if (!datapack_build(inputs, pack, &error)) return false;
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before the next line opens it as a pack.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(pack.data()), std::streamsize(pack.size()));
    return datapack_open_paths(nullptr, path.c_str()) == 0;
}

void AboutScreen(benchmark::State& bench) {
    core_reset_for_test();
    screen_width = int32_t(bench.range(0)), screen_height = int32_t(bench.range(1));
    frame_buffers_alloc();
    gfx_bilinear_weights_build();
    resample_weights_init();
    const std::string path = "about_screen_bench.dat";
    if (!open_assets(path)) {
        bench.SkipWithError("the generated about screen assets are missing: build velmora_contentgen_run, velmora_modelgen_run");
        return;
    }
    // A fixed seed gives each run the same random sequence, so timings compare like with like.
    crt_srand(7);
    ModuleCall c;
    // The call points at the global itself, so a buffer exchanged by render lands in frame_output,
    // and that is what the loop reads afterwards.
    c.frame = &frame_output;
    // Load comes after the pack is open and the weight tables are built; defaults then prepare the
    // state that the ticks advance.
    quimbo_source(MSG_LOAD, &c);
    quimbo_source(MSG_DEFAULTS, &c);
    for (auto _ : bench) {
        c.tick_steps = 20;
        quimbo_source(MSG_TICK, &c);
        quimbo_source(MSG_RENDER, &c);
        benchmark::DoNotOptimize(frame_output);
    }
    bench.SetItemsProcessed(bench.iterations());
    quimbo_reset_for_test();
    // The pack is closed before its file is removed.
    datapack_close();
    std::remove(path.c_str());
}
BENCHMARK(AboutScreen)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

// The background's start in one pass (twin 0) against the copy and the two adds it stands for
// (twin 1), on noise frames.
void AboutScreenBackgroundAdds(benchmark::State& bench) {
    // The add functions take no pixel count, so the vectors below must match the size set in these
    // globals: 1280 x 720 is 921600 pixels.
    screen_width = int32_t(bench.range(0)), screen_height = int32_t(bench.range(1));
    const size_t n = size_t(screen_width) * size_t(screen_height);
    std::vector<uint32_t> base(n), a(n), out(n);
    uint32_t seed = 5;
    // One generator runs on through both frames, so they differ from each other but are the same
    // in each run. From seed 5 the first pixel is 5 * 1103515245 + 12345 modulo 2^32, which is
    // 1222621274.
    for (auto* v : {&base, &a})
        for (uint32_t& p : *v) p = seed = seed * 1103515245u + 12345u;
    const bool twin = bench.range(2) != 0;
    for (auto _ : bench) {
        if (twin) {
            // The adds work in place, so out has to be restored from base in each iteration, or
            // the sums would pile up. The copy belongs to the measured cost, because the one-pass
            // version reads base directly.
            std::memcpy(out.data(), base.data(), n * 4);
            gfx_frame_xfade_add2(out.data(), a.data(), 128, -1);
            gfx_frame_xfade_add2(out.data(), a.data(), 128, -1);
        } else {
            // The same frame is passed for both adds, matching the two calls in the other branch.
            quimbo_add2_twice(out.data(), base.data(), a.data(), a.data());
        }
        benchmark::DoNotOptimize(out[0]);
    }
    bench.SetLabel(twin ? "copy and two adds" : "one pass");
}
// Each ArgsProduct call adds one screen size with both twins, four runs in all. A single product
// over the widths and heights would also create mixed sizes such as 1280 x 1080.
BENCHMARK(AboutScreenBackgroundAdds)->ArgsProduct({{1280}, {720}, {0, 1}})->ArgsProduct({{1920}, {1080}, {0, 1}})->Unit(benchmark::kMillisecond);
}  // namespace
