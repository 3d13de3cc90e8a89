// 2D library: the blitters, the frame blend (the mixer's "cross", the GL mix), the saturating
// add and the bilinear scaler (load_picture's resize, the output scaler), in megapixels a
// second at 1280x720 and 1920x1080. The add and the scaler are built twice (AVX2 and the
// baseline, picked at load): their form argument runs the picked one (0) or the baseline one
// (1), and the label names the form that ran.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/engine.h"
#include "core/wide_clones.h"
#include "gfx/gfx.h"
#include "tests/gfx/blend_stand_in.h"

namespace {

struct Size {
    int32_t w, h;
};
constexpr Size SIZES[] = {{1280, 720}, {1920, 1080}};

// Screen size of the run, a blend table like the pack's and the weights.
struct Setup {
    std::vector<uint8_t> table = std::vector<uint8_t>(BLEND_TABLE_BYTES);
    Setup() {
        table = blend_table_stand_in();
        blend_table = table.data();
        gfx_bilinear_weights_build();
    }
};

std::vector<uint32_t> pattern(int64_t pixels, uint32_t seed) {
    std::vector<uint32_t> v(size_t(pixels) + 1);
    for (auto& p : v) p = seed = seed * 214013u + 2531011u;
    return v;
}

// A screen-size picture over a screen-size frame, per blitter.
template <class Blit>
void blit_bench(benchmark::State& state, Blit blit, bool grey) {
    static Setup setup;
    const Size s = SIZES[state.range(0)];
    screen_width = s.w, screen_height = s.h;
    const int64_t pixels = int64_t{s.w} * s.h;
    std::vector<uint32_t> frame = pattern(pixels, 1), source = pattern(pixels, 2);
    Picture pic{grey ? PICTURE_GREY : PICTURE_COLOR, s.w, s.h, reinterpret_cast<uint8_t*>(source.data())};
    for (auto _ : state) {
        blit(frame.data(), pic);
        benchmark::ClobberMemory();
    }
    state.counters["MP/s"] = benchmark::Counter(double(pixels) * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void BM_blit(benchmark::State& st) {
    blit_bench(st, [](uint32_t* f, const Picture& p) { gfx_blit(f, 0, 0, -1, -1, p, 0, 0); }, false);
}
void BM_blit_add(benchmark::State& st) {
    blit_bench(st, [](uint32_t* f, const Picture& p) { gfx_blit_add(f, 0, 0, -1, -1, p, 0, 0); }, false);
}
void BM_blit_add_level(benchmark::State& st) {
    blit_bench(st, [](uint32_t* f, const Picture& p) { gfx_blit_add_level(f, 0, 0, -1, -1, p, 0, 0, 200); }, false);
}
void BM_blit_mul(benchmark::State& st) {
    blit_bench(st, [](uint32_t* f, const Picture& p) { gfx_blit_mul(f, 0, 0, -1, -1, p, 0, 0); }, false);
}
void BM_blit_key(benchmark::State& st) {
    blit_bench(st, [](uint32_t* f, const Picture& p) { gfx_blit_key(f, 0, 0, -1, -1, p, 0, 0, 0x123456); }, false);
}
void BM_blit_grey_alpha(benchmark::State& st) {
    blit_bench(st, [](uint32_t* f, const Picture& p) { gfx_blit_grey_alpha(f, 0, 0, -1, -1, p, 0, 0, 100); }, true);
}
void BM_blit_grey_add(benchmark::State& st) {
    static const uint8_t rgb[3] = {255, 128, 0};
    blit_bench(st, [](uint32_t* f, const Picture& p) { gfx_blit_grey_add(f, 0, 0, -1, -1, p, 0, 0, 200, rgb); }, true);
}
void BM_blit_alpha_level(benchmark::State& st) {
    blit_bench(st, [](uint32_t* f, const Picture& p) { gfx_blit_alpha(f, 0, 0, -1, -1, p, 0, 0, 0, 0, 128); }, false);
}
// Arg 1: 0 the accumulating blit with the weights computed (the stand-in table's rows are exact),
// 1 its looked-up twin.
void BM_blit_alpha_accum(benchmark::State& st) {
    if (st.range(1))
        blit_bench(st, [](uint32_t* f, const Picture& p) { gfx_blit_alpha_accum(f, 0, 0, -1, -1, p, 0, 0, 1, 0, 200); },
                   false);
    else
        blit_bench(st, [](uint32_t* f, const Picture& p) { gfx_blit_alpha_accum(f, 0, 0, -1, -1, p, 0, 0, 1, 0, 200, true); },
                   false);
    st.SetLabel(st.range(1) ? "looked up" : "computed");
}
void BM_blit_alpha_pixel(benchmark::State& st) {
    blit_bench(st, [](uint32_t* f, const Picture& p) { gfx_blit_alpha(f, 0, 0, -1, -1, p, 0, 0, 1, 0, 255); }, false);
}

void BM_frame_blend(benchmark::State& state) {
    const Size s = SIZES[state.range(0)];
    screen_width = s.w, screen_height = s.h;
    const int64_t pixels = int64_t{s.w} * s.h;
    std::vector<uint32_t> dst = pattern(pixels, 3), src = pattern(pixels, 4);
    for (auto _ : state) {
        gfx_frame_blend(dst.data(), src.data(), 100, -1);
        benchmark::ClobberMemory();
    }
    state.counters["MP/s"] = benchmark::Counter(double(pixels) * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void BM_frame_add(benchmark::State& state) {
    const Size s = SIZES[state.range(0)];
    const bool plain = state.range(1) != 0;
    screen_width = s.w, screen_height = s.h;
    const int64_t pixels = int64_t{s.w} * s.h;
    std::vector<uint32_t> dst = pattern(pixels, 3), src = pattern(pixels, 4);
    const auto add = plain ? gfx_frame_add_plain : gfx_frame_add;
    for (auto _ : state) {
        add(dst.data(), src.data());
        benchmark::ClobberMemory();
    }
    state.counters["MP/s"] = benchmark::Counter(double(pixels) * state.iterations() / 1e6, benchmark::Counter::kIsRate);
    state.SetLabel(wide_clones_label(plain));
}

// The output scaler's case: a frame to a display of another size (here 0.5, 0.75, 1.5 and 2 times),
// counted in destination pixels.
void BM_scale_bilinear(benchmark::State& state) {
    static Setup setup;
    const Size s = SIZES[state.range(0)];
    const int32_t dw = s.w * state.range(1) / 4, dh = s.h * state.range(1) / 4;
    const bool plain = state.range(2) != 0;
    std::vector<uint32_t> src = pattern(int64_t{s.w} * s.h, 5), dst(size_t(dw) * dh);
    const auto scale = plain ? gfx_scale_bilinear_plain : gfx_scale_bilinear;
    for (auto _ : state) {
        scale(dst.data(), dw, dh, src.data(), s.w, s.h, 0, 0);
        benchmark::ClobberMemory();
    }
    state.counters["MP/s"] = benchmark::Counter(double(dw) * dh * state.iterations() / 1e6, benchmark::Counter::kIsRate);
    state.SetLabel(wide_clones_label(plain));
}

}  // namespace

BENCHMARK(BM_blit)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_blit_add)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_blit_add_level)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_blit_mul)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_blit_key)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_blit_grey_alpha)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_blit_grey_add)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_blit_alpha_level)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_blit_alpha_pixel)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_blit_alpha_accum)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_frame_blend)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_frame_add)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_scale_bilinear)->ArgsProduct({{0, 1}, {2, 3, 6, 8}, {0, 1}})->Unit(benchmark::kMillisecond);
