// The shared posteffect routines in megapixels a second at 1280x720 and 1920x1080, beside a
// plain frame copy measured in the same run (the memory bound of a streaming pass); streaming
// routines report x_bound, their time over the copies their passes amount to.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bandwidth_bound.h"
#include "core/engine.h"
#include "core/picture.h"
#include "core/wide_clones.h"
#include "gfx/tables.h"
#include "kernels/kernels.h"
#include "mixer/mixer.h"
#include "posteffects/posteffects.h"

namespace {
struct Size {
    int32_t w, h;
};
constexpr Size SIZES[] = {{1280, 720}, {1920, 1080}};

std::vector<uint32_t> pattern(const Size& s, uint32_t seed) {
    std::vector<uint32_t> v(size_t(s.w) * size_t(s.h + 1));
    for (auto& p : v) p = seed = seed * 214013u + 2531011u;
    return v;
}

// Screen size, a work frame, a second frame and the four channels' scratch frames.
struct Stage {
    std::vector<uint32_t> work, other, scratch[4];
    std::vector<uint8_t> table = std::vector<uint8_t>(384 * 256);
    uint32_t* frame;
    explicit Stage(Size s) {
        screen_width = s.w, screen_height = s.h;
        work = pattern(s, 1), other = pattern(s, 2);
        for (int c = 0; c < 4; ++c) scratch[c] = pattern(s, 3 + c), frame_scratch[c] = scratch[c].data();
        frame = work.data();
        for (int r = 0; r < 384; ++r)
            for (int c = 0; c < 256; ++c) table[size_t(r) * 256 + c] = uint8_t(c * (r < 128 ? r : 383 - r) / 127);
        blend_table = table.data();
        pe_average_tables_init();
    }
};

void report(benchmark::State& state, Size s) {
    state.counters["MP/s"] =
        benchmark::Counter(double(s.w) * s.h * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// passes: frames of copy traffic the routine's passes move (0: figures only, -1: the copy).
template <typename F>
void run(benchmark::State& state, double passes, F body) {
    const Size s = SIZES[state.range(0)];
    Stage stage(s);
    bandwidth_bound::timed_loop(
        state, int64_t{s.w} * s.h, passes,
        [&] {
            body(stage, s);
            benchmark::ClobberMemory();
        },
        passes < 0);
    report(state, s);
}

void BM_copy(benchmark::State& state) {
    run(state, -1, [](Stage& st, Size s) { std::memcpy(st.other.data(), st.frame, size_t(s.w) * s.h * 4); });
}
void BM_frame_copy_shifted(benchmark::State& state) {
    run(state, 1, [](Stage& st, Size s) { frame_copy_shifted(st.other.data(), st.frame, s.w, s.h, 333, 77); });
}
void BM_row_plane_shift(benchmark::State& state) {  // every row, the three colour planes
    run(state, 1, [](Stage& st, Size s) {
        for (int32_t y = 0; y < s.h; ++y)
            for (int p = 0; p < 3; ++p)
                row_plane_shift(reinterpret_cast<const uint8_t*>(st.frame + size_t(y) * s.w) + p,
                                reinterpret_cast<uint8_t*>(st.other.data() + size_t(y) * s.w) + p, s.w, (y % 64) - 32);
    });
}
void BM_pe_border_fill(benchmark::State& state) {
    run(state, 0, [](Stage& st, Size s) { pe_border_fill(st.frame, s.w, s.h, 4); });
}
void BM_blur_box_hor(benchmark::State& state) {
    run(state, 1, [](Stage& st, Size) { blur_box_hor(&st.frame, 9, 0); });
}
void BM_blur_box_ver(benchmark::State& state) {
    run(state, 1, [](Stage& st, Size) { blur_box_ver(&st.frame, 9, 0); });
}
// Form 0 runs the one picked at load (with AVX2 the 16-bit lane passes), 1 the plain one; the
// label names the form that ran. The third argument is the window.
void BM_blur_box_hv(benchmark::State& state) {
    const bool plain = state.range(1) != 0;
    const auto blur = plain ? blur_box_hv_plain : blur_box_hv;
    const int32_t n = int32_t(state.range(2));
    run(state, 2, [blur, n](Stage& st, Size) { blur(&st.frame, n, 0); });
    state.SetLabel(wide_clones_label(plain));
}
void BM_blur_box_square(benchmark::State& state) {
    run(state, 1, [](Stage& st, Size) { blur_box_square(&st.frame, 0, 4); });
}
void BM_blur_box_square_a40(benchmark::State& state) {  // beyond the tables: division
    run(state, 1, [](Stage& st, Size) { blur_box_square(&st.frame, 0, 40); });
}
void BM_frame_blend_mode(benchmark::State& state) {
    const int32_t mode = int32_t(state.range(1));
    run(state, mode == 7 ? 2.5 : 1.5, [mode](Stage& st, Size) {
        uint32_t* a = st.frame;
        uint32_t* b = st.other.data();
        frame_blend_mode(&a, &b, 100, mode, 0, 0);
    });
}
void BM_pe_tile(benchmark::State& state) {
    const int32_t n = int32_t(state.range(1));
    // Only the bands move: n columns on either side and n rows at top and bottom.
    const Size sz = SIZES[state.range(0)];
    const double band = 2.0 * n * (sz.w + sz.h) / (double(sz.w) * sz.h);
    run(state, band, [n](Stage& st, Size s) { pe_tile(st.frame, s.w, s.h, n); });
}
void BM_pic_rotozoom_tiled(benchmark::State& state) {
    run(state, 0, [](Stage& st, Size s) {
        Picture pic;
        pic.kind = PICTURE_COLOR, pic.width = 512, pic.height = 512;
        pic.pixels = reinterpret_cast<uint8_t*>(st.other.data());
        pic_rotozoom_tiled(st.frame, s.w, s.h, pic, 100, 200, 0.6f, 1.3f);
    });
}
void BM_frame_shuffle_4x4(benchmark::State& state) {
    run(state, 0, [](Stage& st, Size s) { frame_shuffle_4x4(st.other.data(), st.frame, s.w, s.h); });
}
void BM_frame_flip_wave(benchmark::State& state) {
    run(state, 0, [](Stage& st, Size s) { frame_flip_wave(st.scratch[1].data(), st.frame, st.other.data(), s.w, s.h, 300); });
}
void BM_frame_negate(benchmark::State& state) {
    const bool plain = state.range(1) != 0;
    const auto negate = plain ? frame_negate_plain : frame_negate;
    run(state, 1, [negate](Stage& st, Size s) { negate(st.frame, s.w, s.h); });
    state.SetLabel(wide_clones_label(plain));
}
// Form 0 the one pass picked at load, 1 the two plain passes (rows reversed, then swapped).
void BM_frame_turn_half(benchmark::State& state) {
    const bool plain = state.range(1) != 0;
    const auto turn = plain ? frame_turn_half_plain : frame_turn_half;
    run(state, plain ? 2 : 1, [turn](Stage& st, Size s) { turn(st.frame, s.w, s.h); });
    state.SetLabel(plain ? "plain: two passes" : wide_clones_label(false));
}
void BM_luma_grid_draw(benchmark::State& state) {
    run(state, 0, [](Stage& st, Size) {
        LumaGridParams p{};
        p.corner_scale_x = 200, p.corner_scale_y = 200, p.centre_scale_x = -150, p.centre_scale_y = 120;
        p.colour[0] = 255, p.colour[1] = 200, p.opacity = 200;
        luma_grid_draw(st.frame, p);
    });
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(0)->Arg(1);
}
}  // namespace

BENCHMARK(BM_copy)->Apply(sizes);
BENCHMARK(BM_frame_copy_shifted)->Apply(sizes);
BENCHMARK(BM_row_plane_shift)->Apply(sizes);
BENCHMARK(BM_pe_border_fill)->Apply(sizes);
BENCHMARK(BM_blur_box_hor)->Apply(sizes);
BENCHMARK(BM_blur_box_ver)->Apply(sizes);
BENCHMARK(BM_blur_box_hv)->ArgsProduct({{0, 1}, {0, 1}, {3, 9, 16, 31}});
BENCHMARK(BM_blur_box_square)->Apply(sizes);
BENCHMARK(BM_blur_box_square_a40)->Apply(sizes);
BENCHMARK(BM_frame_blend_mode)->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}});
BENCHMARK(BM_pe_tile)->ArgsProduct({{0, 1}, {16, 255}});
BENCHMARK(BM_pic_rotozoom_tiled)->Apply(sizes);
BENCHMARK(BM_frame_shuffle_4x4)->Apply(sizes);
BENCHMARK(BM_frame_flip_wave)->Apply(sizes);
BENCHMARK(BM_frame_negate)->ArgsProduct({{0, 1}, {0, 1}});
BENCHMARK(BM_frame_turn_half)->ArgsProduct({{0, 1}, {0, 1}});
BENCHMARK(BM_luma_grid_draw)->Apply(sizes);
