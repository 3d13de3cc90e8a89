// The particle scene over its whole twenty seconds (a tick and a render every 40 ms, from
// MSG_DEFAULTS to 20.5 s) at 1280 x 720 and 1920 x 1080, in frames per second, with the
// generated pack's pictures (made for the 1280 x 720 canvas, scaled at load at 1920 x 1080).
// Also the render alone at three scene times of one settled scene, and the first frame's quad
// fills beside their plain twin.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/picture_sources_bench.h"
#include "core/timing.h"
#include "data/datapack.h"
#include "data/datapack_writer.h"
#include "sources/datavis/particles/particles.h"

namespace {
namespace fs = std::filesystem;
struct Size {
    int32_t w, h;
};
constexpr Size sizes[] = {{1280, 720}, {1920, 1080}};
constexpr int32_t STEP_MS = 40, SCENE_MS = 20500;

std::vector<uint8_t> read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string pack_path() {
    return (fs::temp_directory_path() / ("velmora_particles_bench_" + std::to_string(getpid()) + ".dat")).string();
}

void load_pictures() {
    const fs::path generated = fs::path(VELMORA_BINARY_DIR) / "generated" / "pack" / "ulmologo";
    std::vector<DatapackInput> inputs;
    for (const char* name : {"colors-pestre.tga", "30years_2x.png", "30years_mask_2x.png", "ulmologo_trans_2x.png"})
        inputs.push_back({std::string("ulmologo\\") + name, read_bytes(generated / name), false});
    std::vector<uint8_t> pack;
    datapack_build(inputs, pack, nullptr);
    std::ofstream(pack_path(), std::ios::binary).write(reinterpret_cast<const char*>(pack.data()), std::streamsize(pack.size()));
    datapack_open_paths(nullptr, pack_path().c_str());
    ModuleCall call;
    particles_source(MSG_LOAD, &call);
    datapack_close();
    fs::remove(pack_path());
}

ModuleCall slot_call(ParticlesState& state, uint32_t*& frame) {
    ModuleCall call;
    call.slot = 1;
    call.state = &state;
    call.frame = &frame;
    return call;
}

void BM_ParticlesWholeScene(benchmark::State& bench) {
    const Size s = sizes[bench.range(0)];
    PictureBench base;
    base.setup(s.w, s.h);
    load_pictures();
    std::vector<uint32_t> pixels(size_t(s.w) * s.h);
    uint32_t* frame = pixels.data();
    ParticlesState state{};
    int64_t frames = 0;
    for (auto _ : bench) {
        time_now.store(0);
        ModuleCall call = slot_call(state, frame);
        particles_source(MSG_DEFAULTS, &call);
        state = particles_state;
        for (int32_t t = STEP_MS; t <= SCENE_MS; t += STEP_MS, ++frames) {
            time_now.store(t);
            call.tick_steps = STEP_MS;
            particles_source(MSG_TICK, &call);
            particles_source(MSG_RENDER, &call);
        }
        benchmark::DoNotOptimize(pixels[0]);
    }
    bench.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    base.teardown();
}

void BM_ParticlesRenderAt(benchmark::State& bench) {
    const Size s = sizes[bench.range(0)];
    const int32_t at = int32_t(bench.range(1));
    PictureBench base;
    base.setup(s.w, s.h);
    load_pictures();
    std::vector<uint32_t> pixels(size_t(s.w) * s.h);
    uint32_t* frame = pixels.data();
    ParticlesState state{};
    time_now.store(0);
    ModuleCall call = slot_call(state, frame);
    particles_source(MSG_DEFAULTS, &call);
    state = particles_state;
    for (int32_t t = 250; t <= at; t += 250) {
        time_now.store(t);
        call.tick_steps = 250;
        particles_source(MSG_TICK, &call);
        if (t % 1000 == 0) particles_source(MSG_RENDER, &call);  // the landings happen here
    }
    for (auto _ : bench) {
        particles_source(MSG_RENDER, &call);
        benchmark::DoNotOptimize(pixels[0]);
    }
    bench.counters["fps"] = benchmark::Counter(static_cast<double>(bench.iterations()), benchmark::Counter::kIsRate);
    base.teardown();
}
// The quads of the scene's first frame (most particles still beside the canvas before their
// emission) through the polygon fill that leaves out shapes beside the canvas, and through its
// plain twin (argument 1).
void BM_ParticlesQuadFills(benchmark::State& bench) {
    const Size s = sizes[0];
    PictureBench base;
    base.setup(s.w, s.h);
    ParticlesSet set;
    ParticlesState state{};
    time_now.store(0);
    particles_setup(set, state, s.w, s.h);
    std::vector<uint32_t> pixels(size_t(2 * s.w) * 2 * s.h, 0x00FFFFFFu);
    const ParticlesCanvas canvas{pixels.data(), 2 * s.w, 2 * s.h};
    std::vector<float> quads;
    for (const Particle& p : set.particle_pool) {
        ParticleCorner c[4];
        particle_quad_corners(0, p.x, p.y, std::clamp(p.z + 10, 1.0f, 40.0f), p.angle_a, p.angle_b, 0, c);
        for (const ParticleCorner& k : c) quads.insert(quads.end(), {k.x, k.y});
    }
    const uint8_t colour[3] = {200, 120, 40};
    const bool plain = bench.range(0) != 0;
    for (auto _ : bench) {
        for (size_t q = 0; q < quads.size(); q += 8) {
            if (plain) particles_polygon_fill_plain(canvas, colour, &quads[q], 4, 255);
            else particles_polygon_fill(canvas, colour, &quads[q], 4, 255);
        }
        benchmark::DoNotOptimize(pixels[0]);
    }
    base.teardown();
}
}  // namespace

BENCHMARK(BM_ParticlesQuadFills)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParticlesWholeScene)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ParticlesRenderAt)
    ->Args({0, 4600})
    ->Args({0, 9000})
    ->Args({0, 14000})
    ->Args({1, 9000})
    ->Unit(benchmark::kMillisecond);
