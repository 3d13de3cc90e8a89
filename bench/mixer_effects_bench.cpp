// The mixer's effects: each blur type (the box blurs and the eight-neighbour blur through the
// types and the crossfade that call them), each crossfade type and each output overlay, in
// megapixels a second at 1280x720 and 1920x1080.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "gfx/gfx.h"
#include "mixer/mixer_local.h"
#include "platform/crt_rand.h"
#include "tests/gfx/blend_stand_in.h"

namespace {

struct Size {
    int32_t w, h;
};
// The benchmark argument is an index into this table, not a width. The larger size stays last
// because pattern() takes its spare row from SIZES[1].
constexpr Size SIZES[] = {{1280, 720}, {1920, 1080}};

// Fills a frame with repeatable noise: each pixel is the next state of a generator that wraps at
// 32 bits, so seed 1 starts with 2745024. The spare row is 1920 pixels at either size, which
// covers a whole row of the narrower screen too.
std::vector<uint32_t> pattern(int64_t pixels, uint32_t seed) {
    std::vector<uint32_t> v(size_t(pixels) + size_t(SIZES[1].w));  // one spare row
    for (auto& p : v) p = seed = seed * 214013u + 2531011u;
    return v;
}

// Screen size, the frames the effects use, a blend table like the pack's, the crossfades'
// grids and a spectrum with some energy.
struct Stage {
    std::vector<uint8_t> table = std::vector<uint8_t>(BLEND_TABLE_BYTES);
    std::vector<uint32_t> work, back, output, scratch, snapshot, xwork, history;
    // Points the engine's global frame pointers into this object's own vectors. The Stage must
    // therefore stay alive and in place while an effect runs, and each benchmark builds its own
    // before its loop.
    explicit Stage(Size s) {
        // Assigned before its address is taken, because the assignment can replace the vector's
        // storage.
        table = blend_table_stand_in();
        blend_table = table.data();
        // Clamps the sum of two bytes without a branch: 200 + 100 looks up entry 300 and gives
        // 255. The largest sum, 510, is still inside the table.
        for (int i = 0; i < 512; ++i) sat_table[i] = uint8_t(std::min(i, 255));
        screen_width = s.w, screen_height = s.h;
        const int64_t n = int64_t{s.w} * s.h;
        work = pattern(n, 1), back = pattern(n, 2), output = pattern(n, 3), scratch = pattern(n, 4);
        snapshot = pattern(n, 5), xwork = pattern(n, 6), history = pattern(n, 7);
        frame_current = work.data(), frame_back = back.data(), frame_output = output.data();
        frame_scratch[0] = scratch.data(), frame_mixer_b = snapshot.data(), frame_mixer_c = xwork.data();
        // Neither builder is passed a size, so both are called after the screen size is set.
        xf_blow_grid_build();
        xf_banner_geometry_build();
        // Capacity and frame list must agree: one frame is allowed and one is supplied.
        xf_motion_capacity = 1;
        xf_motion_frames[0] = history.data();
        // Values run from 0 to 0.02475; bin 1, for example, gets 37 / 4000 = 0.00925.
        for (int i = 0; i < 512; ++i) spectrum_data[i] = float((i * 37) % 100) / 4000.0f;
    }
};

// kIsRate divides the total by the elapsed time. One 1280x720 frame counts 0.9216 megapixels, so
// 100 frames in one second report 92.16.
void report(benchmark::State& state, Size s) {
    state.counters["MP/s"] =
        benchmark::Counter(double(s.w) * s.h * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// row selects the entry in blur_types and amount goes to its kernel unchanged. The frames are not
// refilled between iterations, so a call works on whatever the one before left in them.
void blur_bench(benchmark::State& state, int row, int32_t amount) {
    const Size s = SIZES[state.range(0)];
    Stage stage(s);
    for (auto _ : state) {
        blur_types[row].kernel(amount);
        // The kernel returns nothing and works through global pointers, so this makes the compiler
        // treat its writes as used.
        benchmark::ClobberMemory();
    }
    report(state, s);
}

void BM_blur_motion(benchmark::State& st) {
    blur_bench(st, 0, 64);
}
void BM_blur_lumasatur(benchmark::State& st) {
    blur_bench(st, 1, 64);
}
void BM_blur_luma(benchmark::State& st) {
    blur_bench(st, 2, 64);
}
void BM_blur_horizontal(benchmark::State& st) {
    blur_bench(st, 3, 15);
}
void BM_blur_vertical(benchmark::State& st) {
    blur_bench(st, 4, 15);
}
void BM_blur_gausian(benchmark::State& st) {
    blur_bench(st, 5, 15);
}
// Calls mixer_blur_masked directly instead of through a blur_types row, hence its own loop.
void BM_blur_masked(benchmark::State& st) {
    const Size s = SIZES[st.range(0)];
    Stage stage(s);
    for (auto _ : st) {
        mixer_blur_masked(64);
        benchmark::ClobberMemory();
    }
    report(st, s);
}

// One crossfade frame at half time: the request's init once, then its render.
void crossfade_bench(benchmark::State& state, int row, int32_t param) {
    const Size s = SIZES[state.range(0)];
    Stage stage(s);
    const CrossfadeType& type = crossfade_types[row];
    // Seeded before init, so anything init or render draws from this generator repeats from run to
    // run.
    crt_srand(1);
    if (type.init) type.init(frame_mixer_b);
    time_now = 12345;
    type.render(frame_mixer_c, frame_mixer_b, frame_output, 0, 1000, param);  // the start's frame
    // Counts frames for the render time below, which runs from 250 to 761 of 1000 and then wraps:
    // count 511 gives 761, count 512 gives 250 again.
    int32_t elapsed = 0;
    for (auto _ : state) {
        // Motion records in its first half and plays back in its second: both halves run.
        type.render(frame_mixer_c, frame_mixer_b, frame_output, 250 + (elapsed++ & 511), 1000, param);
        benchmark::ClobberMemory();
    }
    report(state, s);
}

void BM_xf_cross(benchmark::State& st) {
    crossfade_bench(st, 0, 0);
}
void BM_xf_adds(benchmark::State& st) {
    crossfade_bench(st, 1, 0);
}
void BM_xf_blow(benchmark::State& st) {
    crossfade_bench(st, 2, 0);
}
void BM_xf_stripe_shift(benchmark::State& st) {
    crossfade_bench(st, 3, 0);
}
void BM_xf_block_move(benchmark::State& st) {
    crossfade_bench(st, 4, 100);
}
void BM_xf_motion(benchmark::State& st) {
    crossfade_bench(st, 5, 0);
}
void BM_xf_adds_blur(benchmark::State& st) {
    crossfade_bench(st, 6, 0);
}
void BM_xf_banner_slide(benchmark::State& st) {
    crossfade_bench(st, 7, 1);
}
// The same crossfade row as the slide above; only the parameter differs.
void BM_xf_banner_turn(benchmark::State& st) {
    crossfade_bench(st, 7, 4);
}

void overlay_bench(benchmark::State& state, OverlayRender render, int32_t level, int32_t param) {
    const Size s = SIZES[state.range(0)];
    Stage stage(s);
    for (auto _ : state) {
        render(frame_output, nullptr, level, param);
        benchmark::ClobberMemory();
    }
    report(state, s);
}

void BM_overlay_fade(benchmark::State& st) {
    overlay_bench(st, overlay_fade, 1500, 0);
}
void BM_overlay_flash(benchmark::State& st) {
    overlay_bench(st, overlay_flash, 1500, 0);
}
void BM_overlay_rgb_split(benchmark::State& st) {
    overlay_bench(st, overlay_rgb_split, 1500, 0);
}
void BM_overlay_fft_osci(benchmark::State& st) {
    // Three numbers packed in one parameter: 640 fits the low 10 bits, 360 starts at bit 10 and 3
    // at bit 24, so none overlaps another. The result is 50700928, the same at both screen sizes.
    overlay_bench(st, overlay_fft_osci, 1500, 3 << 24 | 360 << 10 | 640);
}
void BM_overlay_fft_hex(benchmark::State& st) {
    overlay_bench(st, overlay_fft_hex, 2047, 0);
}
void BM_overlay_fft_lines(benchmark::State& st) {
    overlay_bench(st, overlay_fft_lines, 1500, 0);
}
void BM_overlay_pic(benchmark::State& st) {
    const Size s = SIZES[st.range(0)];
    Stage stage(s);
    std::vector<uint32_t> pixels = pattern(int64_t{s.w} * s.h, 9);
    Picture pic;
    pic.kind = PICTURE_COLOR, pic.width = s.w, pic.height = s.h,
    pic.pixels = reinterpret_cast<uint8_t*>(pixels.data());
    // The overlay takes its picture from this global, not from an argument. pic and its pixels are
    // local, so the pointer is cleared after the loop.
    overlay_pic_picture = &pic;
    for (auto _ : st) {
        overlay_pic(frame_output, nullptr, 1500, 0);
        benchmark::ClobberMemory();
    }
    overlay_pic_picture = nullptr;
    report(st, s);
}

}  // namespace

// Registers one function twice, with arguments 0 and 1 as indexes into SIZES.
#define SIZED(fn) BENCHMARK(fn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)
SIZED(BM_blur_motion);
SIZED(BM_blur_lumasatur);
SIZED(BM_blur_luma);
SIZED(BM_blur_horizontal);
SIZED(BM_blur_vertical);
SIZED(BM_blur_gausian);
SIZED(BM_blur_masked);
SIZED(BM_xf_cross);
SIZED(BM_xf_adds);
SIZED(BM_xf_blow);
SIZED(BM_xf_stripe_shift);
SIZED(BM_xf_block_move);
SIZED(BM_xf_motion);
SIZED(BM_xf_adds_blur);
SIZED(BM_xf_banner_slide);
SIZED(BM_xf_banner_turn);
SIZED(BM_overlay_fade);
SIZED(BM_overlay_flash);
SIZED(BM_overlay_rgb_split);
SIZED(BM_overlay_fft_osci);
SIZED(BM_overlay_fft_hex);
SIZED(BM_overlay_fft_lines);
SIZED(BM_overlay_pic);
