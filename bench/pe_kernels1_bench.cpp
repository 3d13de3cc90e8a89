// The first families of posteffect kernels at 1280x720 and 1920x1080, single-threaded, in
// megapixels a second (items are pixels); a frame copy in the same run shows the memory bound,
// and the streaming kernels report x_bound, their time over the copies their passes amount to.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "bandwidth_bound.h"
#include "core/engine.h"
#include "core/picture.h"
#include "core/wide_clones.h"
#include "gfx/tables.h"
#include "kernels/kernels1.h"

namespace {
struct Bench {
    std::vector<uint32_t> a, b, history, blocks;
    std::vector<uint8_t> blend, light, emboss;
    uint32_t* frame = nullptr;
    Bench(int32_t w, int32_t h) {
        screen_width = w, screen_height = h;
        const size_t n = size_t(w) * size_t(h + 1);
        a.resize(n), b.resize(n), history.resize(n), blocks.resize(n);
        uint32_t s = 99;
        for (auto& p : a) p = s = s * 1103515245u + 12345u;
        frame = a.data();
        frame_scratch[0] = b.data();
        blend.assign(BLEND_TABLE_BYTES, 0);
        for (int r = 0; r < 256; ++r)
            for (int c = 0; c < 256; ++c) blend[size_t(r) * 256 + size_t(c)] = uint8_t(r < 128 ? c * r / 127 : c);
        blend_table = blend.data();
        light.assign(65536, 0);
        for (size_t i = 0; i < light.size(); ++i) light[i] = uint8_t(i ^ (i >> 8));
        emboss_light_picture.kind = PICTURE_GREY;
        emboss_light_picture.width = emboss_light_picture.height = 256;
        emboss_light_picture.pixels = light.data();
        emboss.assign(512 * 512, 0);
        pe_emboss_curve_build(emboss.data(), 0, 0, 100);
        pe_sat_sub_table_init();
        resample_weights_planar_init();
    }
};

using Kernel = std::function<void(Bench&)>;

// passes: frames of copy traffic the kernel's passes move (0: figures only, -1: the copy).
void run(benchmark::State& state, double passes, const Kernel& kernel) {
    Bench bench(int32_t(state.range(0)), int32_t(state.range(1)));
    bandwidth_bound::timed_loop(
        state, state.range(0) * state.range(1), passes,
        [&] {
            kernel(bench);
            benchmark::DoNotOptimize(bench.frame[0]);
        },
        passes < 0);
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0) * state.range(1));
}

void given(Bench& b, void (*k)(uint32_t*, uint32_t*, int32_t, int32_t), int32_t n, int32_t d) {
    k(frame_scratch[0], b.frame, n, d);
    swap_frame_buffers(&b.frame, &frame_scratch[0]);
}

#define PE_BENCH_PASSES(name, passes, body)                                                   \
    void BM_##name(benchmark::State& state) { run(state, passes, [](Bench& b) { body; }); }      \
    BENCHMARK(BM_##name)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond)
// Figures only, and the streaming kernels with their passes.
#define PE_BENCH(name, body) PE_BENCH_PASSES(name, 0, body)
#define PE_STREAM(name, passes, body) PE_BENCH_PASSES(name, passes, body)

PE_STREAM(copy, -1, std::memcpy(frame_scratch[0], b.frame, size_t(screen_width) * size_t(screen_height) * 4);
         swap_frame_buffers(&b.frame, &frame_scratch[0]));
PE_STREAM(blur_size1, 1, pe_blur_size1(&b.frame, 0));
PE_STREAM(blur_size2, 1, pe_blur_size2(&b.frame, 0));
PE_STREAM(blur_size6, 1, pe_blur_size6(&b.frame, 0));
PE_BENCH(vertical3d_line_luma, pe_vertical3d_line_luma(&b.frame, 0, 60));
PE_BENCH(vertical3d_wire_rgb, pe_vertical3d_wire_rgb(&b.frame, 0, 60));
PE_BENCH(vertical3d_alfa_luma, pe_vertical3d_alfa_luma(&b.frame, 0, 60));
PE_BENCH(vertical3d_alfa_luma_plain, pe_vertical3d_alfa_luma_plain(&b.frame, 0, 60));
PE_BENCH(vertical3d_alfa_luma_255, pe_vertical3d_alfa_luma(&b.frame, 0, 255));
PE_BENCH(vertical3d_alfa_luma_255_plain, pe_vertical3d_alfa_luma_plain(&b.frame, 0, 255));
// No byte over 126, so no bar of 128 rows or more: every bar fades and no blend is overwritten
// by a copy (the mask's pass is in the figure).
void darken(Bench& b) {
    for (size_t i = 0; i < size_t(screen_width) * size_t(screen_height); ++i) b.frame[i] &= 0xFF7E7E7Eu;
}
PE_BENCH(vertical3d_alfa_luma_255_dark, darken(b); pe_vertical3d_alfa_luma(&b.frame, 0, 255));
PE_BENCH(vertical3d_alfa_luma_255_dark_plain, darken(b); pe_vertical3d_alfa_luma_plain(&b.frame, 0, 255));
PE_STREAM(difference, 2, pe_difference(reinterpret_cast<uint8_t*>(b.history.data()), 0, reinterpret_cast<uint8_t*>(b.frame)));
PE_STREAM(difference_mono, 2, pe_difference_mono(b.history.data(), 1, b.frame));
PE_BENCH(gpf_paint, pe_gpf_paint(b.history.data(), 0, b.frame, 96, 16, 4, 255, 1, 8, 16, 0, 360, 360, 10, 0, 0, nullptr));
PE_BENCH(zoom, given(b, [](uint32_t* d, uint32_t* s, int32_t n, int32_t) { pe_zoom(d, s, n); }, 100, 0));
// The plain twin beside it, and both at the budget's margin of 640 (at 1280x720 held to a
// rectangle 10 pixels wide).
void zoom_given(Bench& b, void (*zoom)(uint32_t*, const uint32_t*, int32_t), int32_t n) {
    zoom(frame_scratch[0], b.frame, n);
    swap_frame_buffers(&b.frame, &frame_scratch[0]);
}
PE_BENCH(zoom_plain, zoom_given(b, pe_zoom_plain, 100));
PE_BENCH(zoom_640, zoom_given(b, pe_zoom, 640));
PE_BENCH(zoom_640_plain, zoom_given(b, pe_zoom_plain, 640));
// The line median, along rows (0) and down columns (1), at the lengths of the sorting networks
// and beyond them (the pair networks, then the byte lanes' running histograms); the plain
// twin beside.
void BM_median(benchmark::State& state) {
    const int32_t n = int32_t(state.range(2)), direction = int32_t(state.range(3));
    run(state, 1, [n, direction](Bench& b) { given(b, pe_median, n, direction); });
    state.SetLabel(wide_clones_label(false));
}
void BM_median_plain(benchmark::State& state) {
    const int32_t n = int32_t(state.range(2)), direction = int32_t(state.range(3));
    run(state, 1, [n, direction](Bench& b) { given(b, pe_median_plain, n, direction); });
}
void median_cases(benchmark::internal::Benchmark* b) {
    for (const int64_t n : {1, 2, 3, 4, 8, 11, 12, 15, 16, 23, 24, 26, 27, 32, 48, 64, 96, 127})
        for (const int64_t direction : {0, 1})
            for (const auto& size : {std::pair<int64_t, int64_t>{1280, 720}, {1920, 1080}})
                b->Args({size.first, size.second, n, direction});
}
BENCHMARK(BM_median)->Apply(median_cases)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_median_plain)->Apply(median_cases)->Unit(benchmark::kMillisecond);
PE_BENCH(pixel_sort_rgb, pe_pixel_sort(b.frame, 0));
PE_BENCH(pixel_sort_gray, pe_pixel_sort(b.frame, 2));
PE_BENCH(block_swap, pe_block_swap(frame_scratch[0], b.frame, b.blocks.data(), 0, 16, 256, 0, 7);
         swap_frame_buffers(&b.frame, &frame_scratch[0]));
PE_STREAM(mosaic_sqr, 1, pe_mosaic(&b.frame, 0, 13));
PE_STREAM(mosaic16, 1, pe_mosaic16(&b.frame));
PE_STREAM(mosaic8_interpol, 1, pe_mosaic8_interpol(&b.frame, 0));
PE_STREAM(mosaic16_smooth, 1, pe_mosaic16_smooth(&b.frame, 0));
PE_BENCH(emboss, pe_emboss(&b.frame, 0, b.emboss.data(), 0, 100));
PE_BENCH(emboss_plain, pe_emboss_plain(&b.frame, 0, b.emboss.data(), 0, 100));
PE_BENCH(emboss_blur, pe_emboss_blur(&b.frame, 0, 128));
PE_BENCH(emboss_blur_plain, pe_emboss_blur_plain(&b.frame, 0, 128));
PE_BENCH(emboss_blur_255, pe_emboss_blur(&b.frame, 0, 255));
PE_BENCH(emboss_blur_255_plain, pe_emboss_blur_plain(&b.frame, 0, 255));
// The rows above blur their own output, smoother each call; here a fresh frame of noise every
// call (edges at full contrast, the widest rings), its copy in the figure.
void emboss_blur_fresh(Bench& b, void (*blur)(uint32_t**, int32_t, int32_t)) {
    static std::vector<uint32_t> noise;
    const size_t n = size_t(screen_width) * size_t(screen_height);
    if (noise.size() != n) {
        noise.resize(n);
        uint32_t s = 7;
        for (auto& p : noise) p = s = s * 1103515245u + 12345u;
    }
    std::memcpy(b.frame, noise.data(), n * 4);
    blur(&b.frame, 0, 255);
}
PE_BENCH(emboss_blur_255_fresh, emboss_blur_fresh(b, pe_emboss_blur));
PE_BENCH(emboss_blur_255_fresh_plain, emboss_blur_fresh(b, pe_emboss_blur_plain));
PE_STREAM(luma_pixel_luma, 1, pe_luma_pixel_luma(&b.frame, 0, 0, 100));
PE_STREAM(luma_pixel_rgb, 1, pe_luma_pixel_rgb(&b.frame, 0, 0, 100));
PE_STREAM(luma_blur_luma, 1, pe_luma_blur_luma(&b.frame, 0, 0, 100));
PE_STREAM(luma_blur_rgb, 1, pe_luma_blur_rgb(&b.frame, 0, 0, 100));
// The brightness blur at its largest size on the same picture every frame (the blur's own
// output would even out the radii frame by frame): a plasma whose bytes change by up to about
// 20 from pixel to pixel, so that neighbours seldom share a radius (logo 0), or that plasma on a black frame but for a logo-sized patch
// (logo 1), as the about screen's logo gives it; per byte (rgb 1) or per pixel (rgb 0); the
// picked form (plain 0) and its plain twin (plain 1).
void BM_luma_blur_255(benchmark::State& state) {
    const bool rgb = state.range(2) != 0, logo = state.range(3) != 0, plain = state.range(4) != 0;
    Bench b(int32_t(state.range(0)), int32_t(state.range(1)));
    const int32_t w = screen_width, h = screen_height;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint32_t p = 0;
            for (int k = 0; k < 3; ++k) {
                const double v = 128 + 60 * std::sin(x * 0.011 * (k + 1) + y * 0.017) + 60 * std::sin(x * 0.37 + y * 0.23 * (k + 1));
                p |= uint32_t(v) << (8 * k);
            }
            const bool lit = x > w / 3 && x < w / 2 && y > h / 3 && y < h / 2;
            b.a[size_t(y) * size_t(w) + size_t(x)] = logo && !lit ? 0 : p;
        }
    const std::vector<uint32_t> input(b.a);
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(input.begin(), input.end(), b.a.begin());
        b.frame = b.a.data(), frame_scratch[0] = b.b.data();
        state.ResumeTiming();
        (rgb ? (plain ? pe_luma_blur_rgb_plain : pe_luma_blur_rgb) : (plain ? pe_luma_blur_luma_plain : pe_luma_blur_luma))(&b.frame, 0, 0, 255);
        benchmark::DoNotOptimize(b.frame[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0) * state.range(1));
}
BENCHMARK(BM_luma_blur_255)
    ->ArgNames({"w", "h", "rgb", "logo", "plain"})
    ->ArgsProduct({{1280}, {720}, {0, 1}, {0, 1}, {0, 1}})
    ->ArgsProduct({{1920}, {1080}, {0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
PE_BENCH(pixelate_interpol, pe_pixelate_interpol(reinterpret_cast<uint8_t*>(b.frame), 40));
PE_BENCH(pixelate_interpol_plain, pe_pixelate_interpol_plain(reinterpret_cast<uint8_t*>(b.frame), 40));
}  // namespace
