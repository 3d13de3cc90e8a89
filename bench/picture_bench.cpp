// Pictures refused from their headers: files of a few bytes that claim hundreds of megapixels,
// loaded by name from a fresh run folder's "dat/" as a picture list or a dropped file would.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/picture.h"
#include "tests/data/gif_fixture.h"
#include "tests/data/png_fixture.h"

namespace {

std::string run_folder;
void remove_run_folder() { std::filesystem::remove_all(run_folder); }

// The run folder, made once: the benchmark's working folder from then on, removed at exit.
void enter_run_folder() {
    static const bool entered = [] {
        std::string folder = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
        if (!mkdtemp(folder.data())) std::abort();
        run_folder = folder;
        std::atexit(remove_run_folder);
        const std::filesystem::path dat = std::filesystem::path(folder) / "dat";
        std::filesystem::create_directories(dat);
        const auto write = [&dat](const char* name, const std::vector<uint8_t>& bytes) {
            std::ofstream(dat / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        };
        write("screen.gif", gif_screen(6727, 65351, 1));
        write("wide.gif", gif_screen(8000, 60000, 0));
        write("grey.png", PngFile().header(8000, 60000, 8, 0).rows({std::vector<uint8_t>(64, 0)}).end());
        std::filesystem::current_path(folder);
        return true;
    }();
    benchmark::DoNotOptimize(entered);
}

void BM_OversizedPictureRefused(benchmark::State& state, const char* name) {
    enter_run_folder();
    for (auto _ : state) {
        Picture p;
        if (load_picture(name, p, -1, -1) != 1) state.SkipWithError("picture not refused");
        benchmark::DoNotOptimize(p.pixels);
    }
}
// Each refusal writes its log lines: a few rounds are enough to show the time.
BENCHMARK_CAPTURE(BM_OversizedPictureRefused, gif_6727x65351, "screen.gif")->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_OversizedPictureRefused, gif_8000x60000, "wide.gif")->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_OversizedPictureRefused, png_8000x60000, "grey.png")->Unit(benchmark::kMicrosecond)->Iterations(20);

}  // namespace
