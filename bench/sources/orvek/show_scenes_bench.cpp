// The show's scenes on the GL renderer at 1280x720: each full-screen scene's render with its
// read-back (frames per second), the particle pass (its figure, no target), and the show
// source's copy into a slot frame and its fader-map feed at 1280x720 and 1920x1080 in
// megapixels per second.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "gfx/gfxlib_init.h"
#include "platform/gl_context.h"
#include "show/scene/scene.h"
#include "sources/orvek/orvek.h"

namespace fs = std::filesystem;

namespace {
// One GL window and one started scene for the program, in a scratch folder that links the
// run folder's shaders and data files.
Part_ParticleShadowForest* bench_scene() {
    static Part_ParticleShadowForest* scene = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        static GlWindow window;
        if (!gl_window_create(window, SHOW_WIDTH, SHOW_HEIGHT)) return static_cast<Part_ParticleShadowForest*>(nullptr);
        gl_publish_window(&window);
        char pattern[] = "/tmp/show_benchXXXXXX";
        const fs::path folder = mkdtemp(pattern);
        const fs::path from = fs::path(VELMORA_BINARY_DIR) / "run" / "shaders";
        fs::create_directories(folder / "shaders");
        for (const auto& entry : fs::directory_iterator(from))
            if (entry.path().extension() != ".sbn")
                fs::create_symlink(entry.path(), folder / "shaders" / entry.path().filename());
        if (chdir(folder.c_str()) != 0) return static_cast<Part_ParticleShadowForest*>(nullptr);
        // Setup prints every build log: kept out of the benchmark's table.
        std::fflush(stdout);
        const int kept = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        create_show_scene();
        std::fflush(stdout);
        dup2(kept, 1);
        close(null);
        close(kept);
        return static_cast<Part_ParticleShadowForest*>(show_player.current_part);
    }();
    return scene;
}

void BM_Scene(benchmark::State& state) {
    Part_ParticleShadowForest* scene = bench_scene();
    if (!scene) {
        state.SkipWithError("no GL window");
        return;
    }
    const float start = static_cast<float>(state.range(0));
    float t = start;
    for (auto _ : state) {
        scene->render_at(0, t, t, 0.25f, 0.5f, 0, 0);
        t += 0.04f;
        if (t > start + 20.0f) t = start;
    }
    state.SetLabel(show_routine_name(scene->last_routine));
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Scene)
    ->Arg(5)->Arg(35)->Arg(65)->Arg(95)->Arg(125)->Arg(155)->Arg(185)->Arg(215)->Arg(245)->Arg(275)->Arg(305)
    ->Arg(365)->Arg(395)->Arg(425)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// The particle pass at 1024 x 1024: split over the shared contexts as the show draws it (2),
// and on the scene's own context in one multi-draw call (1) or one draw call per 256 points (0).
void BM_Particles(benchmark::State& state) {
    Part_ParticleShadowForest* scene = bench_scene();
    if (!scene) {
        state.SkipWithError("no GL window");
        return;
    }
    scene->particle_draw = state.range(0) ? ParticleDraw::multi : ParticleDraw::calls;
    scene->particle_batch = state.range(0) ? PARTICLE_DRAW_BATCH : 256;
    scene->particle_contexts = state.range(0) == 2 ? PARTICLE_SHARE_CONTEXTS : 0;
    float t = 330.0f;
    // Untimed: the first split frame makes the contexts and compiles their shaders.
    scene->render_at(0, t, t, 0, 0, 0, 0);
    t += 0.04f;
    for (auto _ : state) {
        scene->render_at(0, t, t, 0, 0, 0, 0);
        t += 0.04f;
    }
    scene->particle_draw = ParticleDraw::multi;
    scene->particle_batch = PARTICLE_DRAW_BATCH;
    scene->particle_contexts = PARTICLE_SHARE_CONTEXTS;
    constexpr const char* labels[] = {"calls", "multi-draw", "split"};
    state.SetLabel(labels[state.range(0)]);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Particles)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The copy of the held picture into a frame of another slot (scaled at 1920x1080).
void BM_OrvekCopy(benchmark::State& state) {
    screen_width = static_cast<int32_t>(state.range(0));
    screen_height = static_cast<int32_t>(state.range(1));
    gfx_bilinear_weights_build();
    std::vector<uint8_t> held(SHOW_FRAME_BYTES, 0x40);
    struct Held : Prototype_Part {
        void render_at(int32_t, float, float, float, float, float, float) override {}
        void render_step(const double*, void*) override {}
        void init(ShowPlayer&) override {}
    } part;
    part.held_pixels = held;
    Prototype_Part* kept = show_player.current_part;
    show_player.current_part = &part;
    std::vector<uint32_t> frame(size_t(screen_width) * screen_height);
    OrvekState s{};
    ModuleCall call;
    call.slot = 1;
    call.state = &s;
    uint32_t* pointer = frame.data();
    call.frame = &pointer;
    for (auto _ : state) {
        orvek_source(MSG_RENDER, &call);
        benchmark::DoNotOptimize(frame.data());
    }
    show_player.current_part = kept;
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * frame.size() / 1e6,
                                                benchmark::Counter::kIsRate);
    screen_width = 640;
    screen_height = 480;
}
BENCHMARK(BM_OrvekCopy)->Args({1280, 720})->Args({1920, 1080})->UseRealTime();

void BM_OrvekMapFeed(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0)) * state.range(1);
    std::vector<uint32_t> frame(n, 0x00336699u);
    std::vector<uint8_t> map(n);
    for (auto _ : state) {
        orvek_map_feed(frame.data(), static_cast<int32_t>(n), 2, false, map.data());
        benchmark::DoNotOptimize(map.data());
    }
    state.counters["MP/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OrvekMapFeed)->Args({1280, 720})->Args({1920, 1080})->UseRealTime();
}  // namespace
