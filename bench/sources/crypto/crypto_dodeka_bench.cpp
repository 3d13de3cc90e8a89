// The crypto source's dodecahedron: the view with the whole walk at 1280x720, and the export
// of its five mesh files (written into a scratch folder).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_pack.h"
#include "core/engine.h"
#include "sources/crypto/crypto_dodeka.h"

namespace {
// The working folder is a scratch one while the export runs.
struct Scratch {
    std::filesystem::path before = std::filesystem::current_path(), folder;
    Scratch() {
        char name[] = "/tmp/velmora-dodeka-XXXXXX";
        folder = mkdtemp(name);
        std::filesystem::current_path(folder);
        crypto_settings_parse(bench_shipped_text("crypto/settings.txt"), crypto_settings);
    }
    ~Scratch() {
        std::filesystem::current_path(before);
        std::filesystem::remove_all(folder);
    }
};

void BM_DodekaExport(benchmark::State& state) {
    Scratch scratch;
    for (auto _ : state) {
        dodeka_export();
        benchmark::DoNotOptimize(dodeka_object);
    }
    dodeka_release();
}
BENCHMARK(BM_DodekaExport)->Unit(benchmark::kMicrosecond);

void BM_DodekaView(benchmark::State& state) {
    Scratch scratch;
    dodeka_export();
    screen_width = 1280, screen_height = 720;
    std::vector<uint32_t> frame(size_t(screen_width) * screen_height);
    auto s = std::make_unique<CryptoState>();
    s->reveal_step = 255;
    s->dodeka_rot_x = 100, s->dodeka_rot_y = 300;
    for (auto _ : state) {
        crypto_draw_dodeka_view(frame.data(), 1, *s);
        benchmark::DoNotOptimize(frame.data());
    }
    dodeka_release();
}
BENCHMARK(BM_DodekaView)->Unit(benchmark::kMicrosecond);
}  // namespace
