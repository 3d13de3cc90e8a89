// The second set of posteffect kernels in megapixels a second at 1280x720 and 1920x1080,
// single-threaded, beside a plain frame copy measured in the same run (the memory bound of a
// streaming pass); streaming kernels report x_bound, their time over the copies their passes
// amount to.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bandwidth_bound.h"
#include "core/engine.h"
#include "core/picture.h"
#include "gfx/tables.h"
#include "kernels/sphere.h"
#include "kernels/streaming.h"
#include "kernels/textured.h"
#include "kernels/vectorize.h"
#include "platform/crt_rand.h"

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

// Screen size, a work frame, its copy and channel 0's scratch frames.
struct Stage {
    std::vector<uint32_t> work, other, scratch, aux;
    std::vector<uint8_t> table = std::vector<uint8_t>(384 * 256);
    uint32_t* frame;
    explicit Stage(Size s) {
        screen_width = s.w, screen_height = s.h;
        work = pattern(s, 1), other = pattern(s, 2), scratch = pattern(s, 3), aux = pattern(s, 4);
        frame_scratch[0] = scratch.data(), frame_scratch2[0] = aux.data();
        frame = work.data();
        for (int r = 0; r < 384; ++r)
            for (int c = 0; c < 256; ++c) table[size_t(r) * 256 + c] = uint8_t(c * (r < 128 ? r : 383 - r) / 127);
        blend_table = table.data();
    }
    Picture picture() {
        Picture pic;
        pic.kind = PICTURE_COLOR, pic.width = screen_width, pic.height = screen_height;
        pic.pixels = reinterpret_cast<uint8_t*>(other.data());
        return pic;
    }
};

// passes: frames of copy traffic the kernel's passes move (0: figures only, -1: the copy).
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
    state.counters["MP/s"] =
        benchmark::Counter(double(s.w) * s.h * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_copy(benchmark::State& state) {
    run(state, -1, [](Stage& st, Size s) { std::memcpy(st.other.data(), st.frame, size_t(s.w) * s.h * 4); });
}
// Passes: the histogram's read, then every row rotated into the scratch frame.
void BM_histo_dist(benchmark::State& state) {
    PeHistogram hist{};
    run(state, 1.5, [&](Stage& st, Size) { pe_histo_dist(&st.frame, 0, 200, hist); });
}
void BM_modulo(benchmark::State& state) {
    run(state, 1, [](Stage& st, Size) { pe_modulo(st.frame, 1); });
}
// The contour at its finest and coarsest steps (15 thresholds at 16, one at 128); its passes:
// the cleared scratch frame, the marks, and the marks added into the frame.
void BM_countour_luma(benchmark::State& state) {
    const uint8_t level = uint8_t(state.range(1));
    run(state, 3, [level](Stage& st, Size) { pe_countour_luma(&st.frame, 0, level, 1); });
}
void BM_countour_rgb(benchmark::State& state) {
    const uint8_t level = uint8_t(state.range(1));
    run(state, 3, [level](Stage& st, Size) { pe_countour_rgb(&st.frame, 0, level, 1); });
}
// Passes: the grey plane, the cleared scratch frame and the smear into it.
void BM_anaglyph(benchmark::State& state) {
    const int32_t level = int32_t(state.range(1));
    run(state, 2.5, [level](Stage& st, Size) { pe_anaglyph(&st.frame, 0, level); });
}
void BM_font16x16_rgb(benchmark::State& state) {
    std::vector<uint8_t> bits(32 * 256), map(256);
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = uint8_t(i * 37);
    for (int k = 0; k < 256; ++k) map[size_t(k)] = uint8_t(k);
    run(state, 1, [&](Stage& st, Size) { pe_font16x16_rgb(st.frame, bits.data(), map.data()); });
}
void BM_font8x8_luma(benchmark::State& state) {
    std::vector<uint8_t> bits(8 * 256), map(256);
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = uint8_t(i * 37);
    for (int k = 0; k < 256; ++k) map[size_t(k)] = uint8_t(k);
    run(state, 1, [&](Stage& st, Size) { pe_font8x8_luma(st.frame, bits.data(), map.data()); });
}
void BM_hue(benchmark::State& state) {
    run(state, 1, [](Stage& st, Size) { pe_hue(st.frame, 200, -1); });
}
void BM_3dplane(benchmark::State& state) {
    run(state, 0, [](Stage& st, Size) {
        const Picture pic = st.picture();
        pe_3dplane(st.frame, 0, &pic, 0.3f, -0.4f, 0.2f, 1.2f, 0, 0);
    });
}
void BM_kaleido_v1(benchmark::State& state) {
    const int32_t size = int32_t(state.range(1));
    run(state, 0, [size](Stage& st, Size) {
        const Picture pic = st.picture();
        pe_kaleido_v1(st.frame, 0, &pic, size, 10, -10, 0);
    });
}
void BM_kaleido_v2(benchmark::State& state) {
    const int32_t size = int32_t(state.range(1));
    run(state, 0, [size](Stage& st, Size) {
        const Picture pic = st.picture();
        pe_kaleido_v2(st.frame, 0, &pic, size, 10, -10, 0);
    });
}
// Arg 1: 0 the ray walk, 1 its plain twin (a search per pixel).
void BM_3dsphere(benchmark::State& state) {
    const Size s = SIZES[state.range(0)];
    screen_width = s.w, screen_height = s.h;
    pe_3dsphere_tables_init();
    if (state.range(1)) run(state, 0, [](Stage& st, Size) { pe_3dsphere_plain(&st.frame, 0, 255, 0, false); });
    else run(state, 0, [](Stage& st, Size) { pe_3dsphere(&st.frame, 0, 255, 0, false); });
    state.SetLabel(state.range(1) ? "plain" : "ray walk");
    pe_3dsphere_tables_free();
}
void BM_vectorize(benchmark::State& state) {
    const Size s = SIZES[state.range(0)];
    crt_srand(1);
    vectorize_setup(1000, 0, 0, s.w - 1, s.h - 1);
    run(state, 0, [](Stage& st, Size sz) {
        VectorizeTriangle* t;
        VectorizePoint* p;
        int32_t tc, pc;
        vectorize_triangulate(st.frame, sz.w, &t, &tc, &p, &pc, 1000, 0);
        benchmark::DoNotOptimize(tc);
    });
    vectorize_free();
}

void sizes(benchmark::internal::Benchmark* b) { b->Arg(0)->Arg(1); }
}  // namespace

BENCHMARK(BM_copy)->Apply(sizes);
BENCHMARK(BM_histo_dist)->Apply(sizes);
BENCHMARK(BM_modulo)->Apply(sizes);
BENCHMARK(BM_countour_luma)->ArgsProduct({{0, 1}, {16, 128}});
BENCHMARK(BM_countour_rgb)->ArgsProduct({{0, 1}, {16, 128}});
BENCHMARK(BM_anaglyph)->ArgsProduct({{0, 1}, {40, 320}});
BENCHMARK(BM_font16x16_rgb)->Apply(sizes);
BENCHMARK(BM_font8x8_luma)->Apply(sizes);
BENCHMARK(BM_hue)->Apply(sizes);
BENCHMARK(BM_3dplane)->Apply(sizes);
BENCHMARK(BM_kaleido_v1)->ArgsProduct({{0, 1}, {32, 256}});
BENCHMARK(BM_kaleido_v2)->ArgsProduct({{0, 1}, {32, 256}});
BENCHMARK(BM_3dsphere)->ArgsProduct({{0, 1}, {0, 1}});
BENCHMARK(BM_vectorize)->Apply(sizes);
