// The video sources' costs: the capture conversions of one YUY2 and one I420 frame into 32-bit
// pixels at 640 x 480 and 1280 x 720 (once per delivered frame, on the device's thread).
// The triangle video and line-video renders at 1280x720 on the generated videos (frames per
// second): triangles where the file puts them and sliding onto the model; the colour grid, the
// polylines with the default fill and with every polyline filled.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_pack.h"
#include "data/capture.h"
#include "core/engine.h"
#include "core/timing.h"
#include "sources/video/geoplay.h"
#include "sources/video/vectvid.h"

namespace {
std::vector<uint8_t> pattern(size_t bytes) {
    std::vector<uint8_t> v(bytes);
    uint32_t seed = 2531011u;
    for (uint8_t& b : v) b = uint8_t((seed = seed * 214013u + 2531011u) >> 16);
    return v;
}

void capture_yuy2(benchmark::State& state) {
    const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
    const std::vector<uint8_t> src = pattern(size_t(w) * h * 2);
    std::vector<uint32_t> dst(size_t(w) * h);
    for (auto _ : state) {
        yuv422_to_rgb32(src.data(), dst.data(), w, h, 0);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w) * h * 6);
}

void capture_i420(benchmark::State& state) {
    const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
    const std::vector<uint8_t> src = pattern(size_t(w) * h * 3 / 2);
    std::vector<uint32_t> dst(size_t(w) * h);
    for (auto _ : state) {
        i420_to_rgb32(src.data(), dst.data(), w, h);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w) * h * 11 / 2);
}
}  // namespace

BENCHMARK(capture_yuy2)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);
BENCHMARK(capture_i420)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);

namespace {

void open_pack() {
    static bool done = false;
    if (done) return;
    done = true;
    char folder[] = "/tmp/velmora-bench-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    const std::string pack_path = std::string(folder) + "/velmora.dat";
    std::vector<DatapackInput> entries;
    for (const char* name : {"demos/nadrel/aviplay.vec", "demos/nadrel/aviplay3.vec", "demos/nadrel/lotus.3d",
                             "geoplay/spiral.vcv", "geoplay/waves.vcv", "geoplay/lissajous.vcv"}) {
        std::string pack_name = name;
        for (char& c : pack_name)
            if (c == '/') c = '\\';
        entries.push_back({pack_name, bench_generated(name), false});
    }
    const std::string list = "spiral.vcv\nwaves.vcv\nlissajous.vcv\n";
    entries.push_back({"geoplay\\list.txt", std::vector<uint8_t>(list.begin(), list.end()), false});
    bench_pack_open(entries, pack_path);
    screen_width = 1280, screen_height = 720;
    ModuleCall call;
    vectvid_source(MSG_LOAD, &call);
    geoplay_source(MSG_LOAD, &call);
    std::filesystem::remove_all(folder);
}

void report(benchmark::State& state) {
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// range(0): the video; range(1): ms since the video started.
void BM_VectvidRender(benchmark::State& state) {
    open_pack();
    std::vector<uint32_t> frame(size_t(1280) * 720);
    VectvidState s{};
    s.video = int32_t(state.range(0));
    s.start = 0;
    time_now.store(int32_t(state.range(1)));
    for (auto _ : state) {
        vectvid_render(s, 0, frame.data());
        s.frame = (s.frame + 1) % vectvid_videos[s.video].frame_count;
        benchmark::DoNotOptimize(frame.data());
    }
    report(state);
}
BENCHMARK(BM_VectvidRender)->Args({0, 2000})->Args({0, 14250})->Args({1, 2000})->Args({1, 14250});

// range(0): the video; range(1): display type; range(2): fill_freq.
void BM_GeoplayRender(benchmark::State& state) {
    open_pack();
    std::vector<uint32_t> frame(size_t(1280) * 720);
    ModuleCall defaults;
    geoplay_source(MSG_DEFAULTS, &defaults);
    GeoplayState s = geoplay_block;
    s.video = int32_t(state.range(0));
    s.disp_type = uint8_t(state.range(1));
    s.fill_freq = int32_t(state.range(2));
    for (auto _ : state) {
        geoplay_render(s, 0, frame.data());
        s.frame = (s.frame + 1) % geoplay_videos[size_t(s.video)].frame_count;
        benchmark::DoNotOptimize(frame.data());
    }
    report(state);
}
BENCHMARK(BM_GeoplayRender)->Args({0, 0, 32})->Args({0, 1, 32})->Args({2, 1, 32})->Args({2, 1, 1});

}  // namespace
