// The memory bound of a streaming kernel: a plain frame copy (read one frame, write one) timed
// earlier in the same run at the same size. A kernel whose passes move `passes` frames' worth
// of such traffic reports "x_bound", its time over passes copies: 1 runs at the bound, the
// goal is at most 2. Benchmarks run in registration order, so register the copy first.
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <map>

namespace bandwidth_bound {
// Seconds a copy took, by pixels a frame; the last (the measured) run of the copy wins.
inline std::map<int64_t, double>& copy_seconds() {
    static std::map<int64_t, double> seconds;
    return seconds;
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
}
}  // namespace bandwidth_bound
