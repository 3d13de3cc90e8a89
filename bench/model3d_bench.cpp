// The 3D pipeline at 1280x720: the generated torus, loaded from a pack, turned, culled,
// transformed, projected and drawn farthest first with flat-shaded solid faces, in frames
// per second and faces drawn per second; both drawing paths.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/engine.h"
#include "data/datapack.h"
#include "data/datapack_writer.h"
#include "gfx/model3d/render3d.h"
#include "gfx/raster/raster.h"
#include "tools-host/modelwriter.h"

namespace {

constexpr int32_t W = 1280, H = 720;
int64_t faces_drawn = 0;

void shade(uint32_t* frame, int n, Face3D* face) {
    const float facing = -face->normal->tz;
    if (facing <= 0.0f) return;
    const int level = 48 + int(200.0f * facing);
    const uint8_t colour[3] = {uint8_t(level), uint8_t(level * 3 / 4), uint8_t(level / 2)};
    triangle_fill(frame, n, face, colour);
    ++faces_drawn;
}

// The torus as the generator writes it, loaded through a pack in a temporary folder.
struct Scene {
    Model3D model{};
    std::vector<uint32_t> frame = std::vector<uint32_t>(size_t(W) * (H + 1));
    Scene() {
        screen_width = W, screen_height = H;
        char folder[] = "/tmp/velmora-bench-XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        const std::string pack_path = std::string(folder) + "/velmora.dat";
        std::vector<uint8_t> pack;
        const std::vector<uint8_t> torus = model3d_file_bytes({model_torus(100, 35, 48, 24)});
        if (!datapack_build({{"velmora\\models\\torus.3d", torus, false}}, pack, nullptr)) std::abort();
        std::ofstream(pack_path, std::ios::binary).write(reinterpret_cast<const char*>(pack.data()), std::streamsize(pack.size()));
        if (datapack_open_paths(nullptr, pack_path.c_str()) != 0 || model3d_load("velmora\\models\\torus.3d", model) != 1)
            std::abort();
        datapack_close();
        std::filesystem::remove_all(folder);
        soft3d_set_near_clip(0, 100);
        soft3d_set_far_clip(0, 4000);
        object3d_set_filler(0, shade);
    }
    ~Scene() { model3d_free(model); }
    // The torus filling most of the screen, turned a little further every frame.
    void place(Object3D& o, int frame_number) {
        matrix_identity(o.matrix);
        matrix_translate(o.matrix, 0, 0, 900);
        matrix_rotate_y(o.matrix, 0.013f * float(frame_number));
        matrix_rotate_x(o.matrix, 0.7f + 0.007f * float(frame_number));
    }
};

void report(benchmark::State& state, int64_t faces) {
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["faces/s"] = benchmark::Counter(double(faces), benchmark::Counter::kIsRate);
}

// One frame of path A (list-driven, crossing faces clipped) or path B (whole object).
void frame_a(Object3D& o, const Matrix4& camera, uint32_t* frame) {
    object3d_cull_clip(0, o, camera);
    object3d_transform_visible(o, camera);
    object3d_project_visible(o);
    object3d_draw_clipped(frame, 0, o, 0, 0);
}
void frame_b(Object3D& o, const Matrix4& camera, uint32_t* frame) {
    object3d_cull(0, o, camera);
    object3d_transform(o, camera, nullptr);
    object3d_project(o);
    object3d_draw_sorted(frame, 0, o);
}

template <void (*FRAME)(Object3D&, const Matrix4&, uint32_t*)>
void BM_Torus(benchmark::State& state) {
    Scene scene;
    Object3D& torus = scene.model.objects[0];
    Matrix4 camera;
    matrix_identity(camera);
    faces_drawn = 0;
    int n = 0;
    for (auto _ : state) {
        scene.place(torus, n++);
        FRAME(torus, camera, scene.frame.data());
        benchmark::DoNotOptimize(scene.frame.data());
    }
    report(state, faces_drawn);
}
BENCHMARK(BM_Torus<frame_a>)->Name("BM_TorusClippedPath")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Torus<frame_b>)->Name("BM_TorusSortedPath")->Unit(benchmark::kMillisecond);

}  // namespace
