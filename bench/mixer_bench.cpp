// The mixer's full frame at 1280x720 and 1920x1080: three "cross" faders at half over four
// pictures the render threads left, the master stage and the output tail; and the same with
// the time distortion on. Frames per second and megapixels per second.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "core/engine.h"
#include "core/mixer_state.h"
#include "mixer/mixer.h"

namespace {

void start(int32_t w, int32_t h) {
    static int32_t made_w = 0, made_h = 0;
    if (made_w == w && made_h == h) return;
    engine_reset_for_test();
    screen_width = w;
    screen_height = h;
    frame_buffers_alloc();
    frame_current = frame_main;
    faders_init();
    mixer_init();
    made_w = w, made_h = h;
}

void compose(benchmark::State& state, bool trail) {
    const int32_t w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
    start(w, h);
    mixer_reset();
    engine_options.render_thread_count = 4;
    for (int slot = 0; slot < 4; ++slot)
        std::fill_n(slot ? channel_buffers[slot] : frame_current, size_t(w) * size_t(h), 0x00102030u * uint32_t(slot + 1));
    for (int32_t& f : mixer_frame.fader_effective) f = 128;
    mixer_state.time_distort_type = trail ? 1 : 0;
    mixer_state.time_distort = trail ? 100 : 0;
    for (auto _ : state) {
        for (auto& done : mixer_frame.slot_done_flags) done.store(1);
        mixer_render_frame(20);
        benchmark::DoNotOptimize(frame_output[0]);
    }
    const double pixels = double(w) * double(h);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["megapixels/s"] =
        benchmark::Counter(double(state.iterations()) * pixels / 1e6, benchmark::Counter::kIsRate);
}

void BM_MixerFrame(benchmark::State& state) { compose(state, false); }
void BM_MixerFrameWithTimeDistortion(benchmark::State& state) { compose(state, true); }

BENCHMARK(BM_MixerFrame)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixerFrameWithTimeDistortion)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

}  // namespace
