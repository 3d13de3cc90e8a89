// The 3D framework on the GL renderer at 1280x720: one dancer drawn with the figure mesh in
// each of the body's styles, with a finish per frame (frames per second), and the wire scenes
// with the most work (the 9261-instance lattice, the two rows of dancers) with their read-back.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/gl.h"
#include "platform/gl_context.h"
// GLU after the loader's GL header.
#include <GL/glu.h>

#include "show/body.h"
#include "show/text_mesh.h"
#include "show/wire_scenes.h"

namespace {
constexpr int W = 1280, H = 720;

bool bench_window() {
    static const bool made = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        static GlWindow window;
        if (!gl_window_create(window, W, H)) return false;
        gl_publish_window(&window);
        std::filesystem::current_path(std::filesystem::path(VELMORA_BINARY_DIR) / "run");
        return true;
    }();
    return made;
}

// The readers' progress lines go to standard output: kept out of the table.
template <class F>
void quietly(F&& f) {
    std::fflush(stdout);
    const int kept = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    f();
    std::fflush(stdout);
    dup2(kept, 1);
    close(null);
    close(kept);
}

void BM_BodyDraw(benchmark::State& state) {
    if (!bench_window()) {
        state.SkipWithError("no GL window");
        return;
    }
    std::unique_ptr<body> dancer;
    TextMesh mesh;
    quietly([&] {
        dancer = std::make_unique<body>("dancers/dancer_a.bvh");
        mesh.mesh_load("meshes/figure.objt", false);
    });
    dancer->style = static_cast<int32_t>(state.range(0));
    glViewport(0, 0, W, H);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, double(W) / H, 1.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 25, 70, 0, 25, 0, 0, 1, 0);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        dancer->body_draw(&mesh, 1.0, 1.0, 1.0);
        dancer->body_advance_frame();
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BodyDraw)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WireScene(benchmark::State& state) {
    if (!bench_window()) {
        state.SkipWithError("no GL window");
        return;
    }
    static Part_WireScenes* part = nullptr;
    if (!part)
        quietly([&] {
            part = new Part_WireScenes();
            ShowPlayer player;
            player.width = W, player.height = H;
            part->init(player);
        });
    const int scene = static_cast<int>(state.range(0));
    float T = 5.0f;
    for (auto _ : state) {
        part->wire_scenes_render_at(scene, T, T, 0.5f, 0.5f, 0.0f, 0.0f);
        T += 0.02f;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WireScene)->Arg(9)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
