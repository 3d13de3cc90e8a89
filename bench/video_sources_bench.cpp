// The video sources' costs: the capture conversions of one YUY2 and one I420 frame into 32-bit
// pixels at 640 x 480 and 1280 x 720 (once per delivered frame, on the device's thread).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "data/capture.h"

namespace {
// Times two capture conversions on pseudo-random source bytes, with buffers allocated once outside
// the loop so that only the conversion is measured. The fixed seed gives the same input on every
// run, and taking bits 16 to 23 of it avoids the short cycles in the generator's low bits.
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
    // Six bytes per pixel: 2 read and 4 written, so 640 x 480 counts 1843200 per frame.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w) * h * 6);
}

void capture_i420(benchmark::State& state) {
    const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
    // Multiplying before dividing keeps the half byte: 640 * 480 * 3 / 2 = 460800.
    const std::vector<uint8_t> src = pattern(size_t(w) * h * 3 / 2);
    std::vector<uint32_t> dst(size_t(w) * h);
    for (auto _ : state) {
        i420_to_rgb32(src.data(), dst.data(), w, h);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    // 11 / 2 stands for 1.5 bytes read plus 4 written per pixel.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w) * h * 11 / 2);
}
}  // namespace

BENCHMARK(capture_yuy2)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);
BENCHMARK(capture_i420)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);
