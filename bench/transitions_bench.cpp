// Each fader transition's render at 1280x720 and 1920x1080, half way, over two busy pictures
// and a ramp map: megapixels per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/engine.h"
#include "core/mixer_state.h"
#include "gfx/tables.h"
#include "mixer/mixer.h"

namespace {
// Runs each transition kernel over the same prepared inputs and reports its throughput. The start
// function builds the buffers, blend table, two noise pictures and ramp map for a screen size; a
// benchmark then selects its transition once and renders it repeatedly. Both picture getters read
// globals at call time, so they follow the buffers when a new size reallocates them.
uint32_t* input_a() { return frame_current; }
uint32_t* input_b() { return channel_buffers[1]; }

// Kept at file scope because blend_table goes on pointing here after start returns.
std::vector<uint8_t> table(BLEND_TABLE_BYTES);

void start(int32_t w, int32_t h) {
    static int32_t made_w = 0, made_h = 0;
    // The library may call a benchmark function several times for one case while settling the
    // iteration count; an unchanged size skips the setup.
    if (made_w == w && made_h == h) return;
    engine_reset_for_test();
    screen_width = w;
    screen_height = h;
    frame_buffers_alloc();
    frame_current = frame_main;
    faders_init();
    mixer_reset();
    // Row k scales x by k / 127, rounded down: k = 64 and x = 200 give 100. Rows 128 to 255 repeat
    // the first 128.
    for (int k = 0; k < 256; ++k)
        for (int x = 0; x < 256; ++x) table[size_t(k) * 256 + size_t(x)] = uint8_t(x * (k & 127) / 127);
    blend_table = table.data();
    uint32_t seed = 1;
    for (uint32_t* frame : {frame_current, channel_buffers[1]})
        for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i) frame[i] = seed = seed * 1664525u + 1013904223u;
    uint8_t* map = fader_maps[0].map.pixels;
    // A diagonal ramp from 0 at the top left; at 1280 x 720 the last pixel gets 1998 * 255 / 2000
    // = 254.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) map[size_t(y) * size_t(w) + size_t(x)] = uint8_t((x + y) * 255 / (w + h));
    made_w = w, made_h = h;
}

void BM_Transition(benchmark::State& state) {
    const int row = static_cast<int>(state.range(0));
    const int32_t w = static_cast<int32_t>(state.range(1)), h = static_cast<int32_t>(state.range(2));
    start(w, h);
    const FaderTransition& t = fader_transitions[row];
    state.SetLabel(t.name);
    mixer_state.fader_map = 0;
    mixer_state.fader_key_level = 32;
    mixer_state.fader_outline = 1;
    FaderState select{};
    t.kernel(FADER_OP_SELECT, &select);
    for (auto _ : state) {
        fader_fetch_a = input_a;
        fader_fetch_b = input_b;
        FaderState s{};
        s.value = 128;
        // Each pass starts from a fresh state with the parameters the select call left, so nothing
        // carries over in it from the previous render.
        std::memcpy(s.param, select.param, sizeof s.param);
        s.fader = 1;
        t.kernel(FADER_OP_RENDER, &s);
        benchmark::DoNotOptimize(frame_current[0]);
    }
    state.counters["megapixels/s"] =
        benchmark::Counter(double(state.iterations()) * double(w) * double(h) / 1e6, benchmark::Counter::kIsRate);
}

void rows_and_sizes(benchmark::internal::Benchmark* b) {
    for (int row = 0; row < FADER_TRANSITION_COUNT; ++row)
        for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) b->Args({row, w, h});
}

BENCHMARK(BM_Transition)->Apply(rows_and_sizes)->Unit(benchmark::kMillisecond);
}  // namespace
