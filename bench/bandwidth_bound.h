// The bound of a streaming kernel, two ways, both from plain frame copies (read one frame,
// write one) timed in the same run at the same size:
//  - "x_bound": over the copy benchmark, one frame copied again and again. Both frame sizes
//    fit in a large last-level cache, so this is the cache's bandwidth, far stricter than
//    memory's. Benchmarks run in registration order, so register the copy first.
//  - "x_mem": over a copy that walks a ring of frames larger than any cache, so every frame
//    comes from and goes to memory: the memory-bandwidth bound. In the program a frame pass
//    meets that case, as the frame loop's channel, scratch and history frames together
//    outgrow the cache.
// A kernel whose passes move `passes` frames' worth of such traffic reports its time over
// passes copies: 1 runs at the bound, the goal is at most 2 on memory's.
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace bandwidth_bound {
// Seconds a copy took, by pixels a frame; the last (the measured) run of the copy wins.
inline std::map<int64_t, double>& copy_seconds() {
    static std::map<int64_t, double> seconds;
    return seconds;
}

// Seconds one frame copy takes when neither frame is cached, by pixels a frame: the best of a
// few walks through a 256 MiB ring, measured once a size.
inline double memory_copy_seconds(int64_t pixels) {
    static std::map<int64_t, double> seconds;
    const auto found = seconds.find(pixels);
    if (found != seconds.end()) return found->second;
    const size_t frame_bytes = size_t(pixels) * 4;
    const size_t frames = std::max<size_t>(4, (size_t{256} << 20) / frame_bytes);
    std::vector<uint8_t> ring(frames * frame_bytes, 1);
    double best = 0;
    for (int walk = 0; walk < 3; ++walk) {
        const auto start = std::chrono::steady_clock::now();
        for (size_t f = 0; f + 1 < frames; f += 2)
            std::memcpy(ring.data() + (f + 1) * frame_bytes, ring.data() + f * frame_bytes, frame_bytes);
        benchmark::ClobberMemory();
        const double each =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(frames / 2);
        if (walk == 0 || each < best) best = each;
    }
    seconds[pixels] = best;
    return best;
}

// Times the benchmark loop of `body` and reports x_bound for `passes` > 0 (0: figures only).
// The copy itself calls it with `is_copy` to leave its time for the rest.
template <typename F>
void timed_loop(benchmark::State& state, int64_t pixels, double passes, F&& body, bool is_copy = false) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) body();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() == 0) return;
    const double each = seconds / double(state.iterations());
    if (is_copy) {
        copy_seconds()[pixels] = each;
        return;
    }
    const auto copy = copy_seconds().find(pixels);
    if (passes > 0 && copy != copy_seconds().end() && copy->second > 0)
        state.counters["x_bound"] = each / (passes * copy->second);
    if (passes > 0) state.counters["x_mem"] = each / (passes * memory_copy_seconds(pixels));
}
}  // namespace bandwidth_bound
