// The first families of posteffect kernels at 1280x720 and 1920x1080, single-threaded, in
// megapixels a second (items are pixels); a frame copy in the same run shows the memory bound,
// and the streaming kernels report x_bound, their time over the copies their passes amount to.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "bandwidth_bound.h"
#include "core/engine.h"
#include "core/picture.h"
#include "core/wide_clones.h"
#include "gfx/tables.h"
#include "posteffects/kernels/kernels1.h"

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
PE_STREAM(difference, 2, pe_difference(reinterpret_cast<uint8_t*>(b.history.data()), 0, reinterpret_cast<uint8_t*>(b.frame)));
PE_STREAM(difference_mono, 2, pe_difference_mono(b.history.data(), 1, b.frame));
PE_BENCH(gpf_paint, pe_gpf_paint(b.history.data(), 0, b.frame, 96, 16, 4, 255, 1, 8, 16, 0, 360, 360, 10, 0, 0, nullptr));
PE_BENCH(zoom, given(b, [](uint32_t* d, uint32_t* s, int32_t n, int32_t) { pe_zoom(d, s, n); }, 100, 0));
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
    for (const int64_t n : {1, 2, 3, 4, 8, 11, 12, 15, 16, 23, 24, 32, 48, 64, 96, 127})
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
PE_STREAM(luma_pixel_luma, 1, pe_luma_pixel_luma(&b.frame, 0, 0, 100));
PE_STREAM(luma_pixel_rgb, 1, pe_luma_pixel_rgb(&b.frame, 0, 0, 100));
PE_STREAM(luma_blur_luma, 1, pe_luma_blur_luma(&b.frame, 0, 0, 100));
PE_STREAM(luma_blur_rgb, 1, pe_luma_blur_rgb(&b.frame, 0, 0, 100));
PE_BENCH(pixelate_interpol, pe_pixelate_interpol(reinterpret_cast<uint8_t*>(b.frame), 40));
PE_BENCH(pixelate_interpol_plain, pe_pixelate_interpol_plain(reinterpret_cast<uint8_t*>(b.frame), 40));
}  // namespace
