// Frames per second of the picture sources at 1280 x 720 and 1920 x 1080, each from its
// default state over one generated picture (frames = iterations; see items_per_second).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "gfx/gfxlib_init.h"
#include "gfx/image_cache.h"
#include "gfx/resample.h"
#include "gfx/tables.h"
#include "sources/noise.h"
#include "sources/picblock.h"
#include "sources/picblur.h"
#include "sources/picliner.h"
#include "sources/picmaze.h"
#include "sources/picplasma.h"
#include "sources/picslicer.h"
#include "sources/picwave.h"

namespace {
// Drives picture modules through their message procedures and times one tick and one render per
// iteration. Each benchmark first calls setup, which fills the buffers below, points the engine's
// globals at them and puts the picture in the image cache; the loading messages and defaults
// follow, then the timed loop. Sources with a PictureList share run, while Picblur has its own
// loop because it is sent the picture in a message and needs parameter lines. These buffers are
// shared, so benchmarks must run one after another, and each ends by resetting the cache and
// clearing blend_table.
std::vector<uint8_t> blend_rows(BLEND_TABLE_BYTES);
std::vector<uint32_t> picture_pixels;
Picture picture;
std::vector<uint8_t> state(1 << 16);

void setup(int32_t width, int32_t height) {
    core_reset_for_test();
    img_cache_reset_for_test();
    // The size goes into the globals before frame_buffers_alloc, which is passed no size of its
    // own.
    screen_width = width, screen_height = height;
    frame_buffers_alloc();
    // Row k scales x by k/127, so row 127 leaves values unchanged; above it the result is capped,
    // as in row 254, where 200 would give 400 and becomes 255.
    for (int k = 0; k < 256; ++k)
        for (int x = 0; x < 256; ++x) blend_rows[k * 256 + x] = static_cast<uint8_t>(std::min(255, x * k / 127));
    // Rows 256 to 383 mirror rows 127 to 0: row 256 repeats the unchanged values and row 383 is
    // all zero.
    for (int j = 0; j < 128; ++j)
        for (int x = 0; x < 256; ++x) blend_rows[(256 + j) * 256 + x] = blend_rows[(127 - j) * 256 + x];
    blend_table = blend_rows.data();
    gfx_bilinear_weights_build();
    resample_weights_init();
    const int32_t pw = width + 64, ph = height * 2;
    picture_pixels.assign(size_t(pw) * ph, 0);
    // Unmasked terms may spill into higher channels, but alpha is already full and OR cannot lower
    // it. At x = 1, y = 2 the terms are 5, 3 and 2, giving 0xFF050302.
    for (int32_t y = 0; y < ph; ++y)
        for (int32_t x = 0; x < pw; ++x)
            picture_pixels[size_t(y) * pw + x] = 0xFF000000u | uint32_t((x * 7) ^ y) << 16 | uint32_t(x + y) << 8 | uint32_t(x * y);
    picture = Picture{};
    picture.kind = PICTURE_COLOR, picture.width = pw, picture.height = ph;
    // Taken after assign, which may move the storage when the size grows.
    picture.pixels = reinterpret_cast<uint8_t*>(picture_pixels.data());
    img_cache_add(&picture, "bench\\picture", "bench");
}

void run(benchmark::State& bench, ModuleProc proc, PictureList& list, int32_t width, int32_t height) {
    setup(width, height);
    list.reset_for_test();
    ModuleCall load;
    load.module_name = "bench-source";
    proc(MSG_LOAD, &load);
    proc(MSG_POSTLOAD, &load);
    ModuleCall defaults;
    proc(MSG_DEFAULTS, &defaults);
    // The defaults must fit the 65536 bytes of state; bytes past state_size keep what an earlier
    // benchmark left there.
    std::copy_n(static_cast<const uint8_t*>(defaults.state_block), defaults.state_size, state.begin());
    std::vector<uint32_t> frame(size_t(width) * (height + 1), 0);
    int32_t t = 0;
    for (auto _ : bench) {
        // The clock is stepped by hand (40, 80, 120...), so the animation advances equally per
        // frame however fast the machine is.
        time_now.store(t += 40);
        ModuleCall c;
        c.state = state.data();
        c.tick_steps = 2;
        proc(MSG_TICK, &c);
        // The module receives the address of this pointer and could re-aim it; a new one per
        // iteration starts each render at frame again.
        uint32_t* target = frame.data();
        c.frame = &target;
        proc(MSG_RENDER, &c);
        benchmark::DoNotOptimize(frame.data());
    }
    bench.SetItemsProcessed(bench.iterations());
    list.reset_for_test();
    img_cache_reset_for_test();
    blend_table = nullptr;
}

#define PICTURE_SOURCE_BENCH(name, proc, list)                                                        \
    void name(benchmark::State& bench) { run(bench, proc, list, int32_t(bench.range(0)), int32_t(bench.range(1))); } \
    BENCHMARK(name)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

PICTURE_SOURCE_BENCH(Noise, noise_source, noise_pictures)
PICTURE_SOURCE_BENCH(Picliner, picliner_source, picliner_pictures)
PICTURE_SOURCE_BENCH(Picblock, picblock_source, picblock_pictures)
PICTURE_SOURCE_BENCH(Picmaze, picmaze_source, picmaze_pictures)
PICTURE_SOURCE_BENCH(Picwave, picwave_source, picwave_pictures)
PICTURE_SOURCE_BENCH(Picplasma, picplasma_source, picplasma_pictures)
PICTURE_SOURCE_BENCH(Picslicer, picslicer_source, picslicer_pictures)

// Picblur takes the picture as the image cache announces it, with its demo state's lines
// (cover-scaled at half zoom, orbit, fire, blur, cut).
void Picblur(benchmark::State& bench) {
    const int32_t width = int32_t(bench.range(0)), height = int32_t(bench.range(1));
    setup(width, height);
    ModuleCall load;
    load.module_name = "picblur";
    picblur_source(MSG_LOAD, &load);
    ModuleCall added;
    added.picture = &picture;
    picblur_source(MSG_PICTURE_ADDED, &added);
    ModuleCall defaults;
    picblur_source(MSG_DEFAULTS, &defaults);
    // Copied after MSG_DEFAULTS and before parsing, so the lines below are applied to s on top of
    // the defaults.
    PicblurState s = picblur_block;
    for (const char* line : {"scale,128", "rot_size,60", "rot_speed,900", "blur,100", "fire", "color_cut,5"}) {
        ModuleCall c;
        c.state = &s;
        c.param_line = line;
        picblur_source(MSG_PARSE, &c);
    }
    std::vector<uint32_t> frame(size_t(width) * (height + 1), 0);
    int32_t t = 0;
    for (auto _ : bench) {
        time_now.store(t += 40);
        ModuleCall c;
        c.state = &s;
        c.tick_steps = 2;
        picblur_source(MSG_TICK, &c);
        uint32_t* target = frame.data();
        c.frame = &target;
        picblur_source(MSG_RENDER, &c);
        benchmark::DoNotOptimize(frame.data());
    }
    bench.SetItemsProcessed(bench.iterations());
    picblur_reset_for_test();
    img_cache_reset_for_test();
    blend_table = nullptr;
}
BENCHMARK(Picblur)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
}  // namespace
