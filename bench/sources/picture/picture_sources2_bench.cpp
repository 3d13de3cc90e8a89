// Frames per second of the picture sources II at 1280 x 720 and 1920 x 1080, each in the state
// its demo state script gives it (frames = iterations; see items_per_second). The pictures the
// scripts name are generated at the screen size and put into the image cache under those names.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/text.h"
#include "core/timing.h"
#include "gfx/gfxlib_init.h"
#include "gfx/image_cache.h"
#include "gfx/resample.h"
#include "gfx/tables.h"
#include "sources/picture/alfapic.h"
#include "sources/picture/genetron.h"
#include "sources/picture/lumatron.h"
#include "sources/picture/render.h"
#include "sources/picture/source.h"
#include "tests/gfx/blend_stand_in.h"

namespace {
std::vector<uint8_t> blend_rows(BLEND_TABLE_BYTES);
std::vector<std::vector<uint32_t>> pixels(3);
Picture pictures[3];
std::vector<uint8_t> state(1 << 16);

// The benchmark library may call a benchmark function several times while it looks for an
// iteration count, so this must work on top of an earlier run. The old cache is therefore dropped
// before the pixel vectors it refers to are refilled.
void setup(int32_t width, int32_t height) {
    core_reset_for_test();
    img_cache_reset_for_test();
    // Neither allocation call takes a size, so the screen size has to be in the globals before the
    // buffers are made.
    screen_width = width, screen_height = height;
    frame_buffers_alloc();
    for (uint32_t*& frame : channel_buffers) frame_buffer_alloc(&frame);
    blend_rows = blend_table_stand_in();
    // The pointer is taken after the assignment, because assigning to the vector can move its
    // storage.
    blend_table = blend_rows.data();
    gfx_bilinear_weights_build();
    resample_weights_init();
    const char* names[3] = {"alfapic\\glow.tga", "alfapic\\veil.tga", "alfapic\\sprite.tga"};
    for (int k = 0; k < 3; ++k) {
        // The first two pictures cover the screen, while the third is a 320 x 320 sprite at both
        // resolutions.
        const int32_t w = k == 2 ? 320 : width, h = k == 2 ? 320 : height;
        pixels[k].assign(size_t(w) * h, 0);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                pixels[k][size_t(y) * w + x] = uint32_t((x + y * (k + 1)) & 255) << 24 | uint32_t((x * 7) ^ y) << 16 |
                                               uint32_t(x + y * k) << 8 | uint32_t(x * y);
        pictures[k] = Picture{};
        pictures[k].kind = PICTURE_COLOR, pictures[k].width = w, pictures[k].height = h;
        // The picture only borrows the pixels, so the vector must not be resized while the cache
        // still lists the picture.
        pictures[k].pixels = reinterpret_cast<uint8_t*>(pixels[k].data());
        img_cache_add(&pictures[k], names[k], "bench");
    }
    // The live channels that source and lumatron show.
    for (int k = 0; k < 4; ++k)
        for (int64_t i = 0, n = int64_t{width} * height; i < n; ++i)
            channel_buffers[4 + k][i] = uint32_t(i * (k + 3)) & (k == 1 ? 0x00FF00FFu : 0x00FFFFFFu);
}

// The parameter lines the demo script gives the slot that takes `name`.
std::vector<std::string> script_lines(const char* script, const char* name) {
    // A script that cannot be opened gives no lines, and run then measures the plain defaults.
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/content/pack/state.tesbrak/" + script);
    std::vector<std::string> out;
    std::string line, slot;
    while (std::getline(in, line)) {
        const std::string command = csv_first_field(line);
        // A script can load several sources, so the slot is learned from the line that names this
        // one, and state lines for other slots, or ahead of that line, are skipped. After
        // "source,down,render", the line "state,down,scale,128" gives "scale,128", the text behind
        // the second comma.
        if (command == "source" && csv_field(line, 2, ',', true) == name) slot = csv_second_field(line);
        if (command == "state" && !slot.empty() && csv_second_field(line) == slot)
            out.push_back(line.substr(line.find(',', line.find(',') + 1) + 1));
    }
    return out;
}

void run(benchmark::State& bench, ModuleProc proc, const char* script, const char* name) {
    const int32_t width = int32_t(bench.range(0)), height = int32_t(bench.range(1));
    setup(width, height);
    // The three lists are cleared whichever proc runs, so a picture held from the previous
    // benchmark cannot carry over.
    genetron_pictures.reset_for_test();
    lumatron_pictures.reset_for_test();
    alfapic_pictures.reset_for_test();
    ModuleCall load;
    load.module_name = name;
    proc(MSG_POSTLOAD, &load);
    ModuleCall defaults;
    proc(MSG_DEFAULTS, &defaults);
    // The defaults are copied so that parsing and ticking work on this buffer. It has 65536 bytes,
    // and state_size must not exceed that.
    std::copy_n(static_cast<const uint8_t*>(defaults.state_block), defaults.state_size, state.begin());
    for (const std::string& line : script_lines(script, name)) {
        ModuleCall c;
        c.state = state.data();
        c.param_line = line.c_str();
        proc(MSG_PARSE, &c);
    }
    int32_t t = 0;
    for (auto _ : bench) {
        // The clock moves a fixed 40 a frame and the tick a fixed 2 steps, so the animation does
        // not depend on how fast the machine renders.
        time_now.store(t += 40);
        ModuleCall c;
        c.state = state.data();
        c.tick_steps = 2;
        proc(MSG_TICK, &c);
        uint32_t* target = channel_buffers[0];
        c.frame = &target;
        proc(MSG_RENDER, &c);
        // Render may hand back a different buffer through c.frame. Swapping target with
        // frame_scratch[0] undoes an exchange between those two, so the next frame can start from
        // channel_buffers[0] again without two pointers sharing one buffer.
        if (target != channel_buffers[0]) swap_frame_buffers(&target, &frame_scratch[0]);
        benchmark::DoNotOptimize(channel_buffers[0]);
    }
    bench.SetItemsProcessed(bench.iterations());
    ModuleCall close;
    proc(MSG_CLOSE, &close);
    genetron_pictures.reset_for_test();
    lumatron_pictures.reset_for_test();
    alfapic_pictures.reset_for_test();
    img_cache_reset_for_test();
    // The table's memory stays in blend_rows, but the engine's global must not keep pointing at it
    // after the run.
    blend_table = nullptr;
}

// The name does two jobs in run: it is the module name of the post-load call and the key that
// picks the slot in the script.
#define PICTURE_SOURCE2_BENCH(bench_name, proc, script, name)                                           \
    void bench_name(benchmark::State& bench) { run(bench, proc, script, name); }                         \
    BENCHMARK(bench_name)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

// Genetron appears three times because the scripts of render and source load it too, and its name
// selects just its own lines there.
PICTURE_SOURCE2_BENCH(Source, source_source, "src2_source.crs", "source")
PICTURE_SOURCE2_BENCH(Render, render_source, "src2_render.crs", "render")
PICTURE_SOURCE2_BENCH(GenetronGrid, genetron_source, "src2_genetron.crs", "genetron")
PICTURE_SOURCE2_BENCH(GenetronLines, genetron_source, "src2_render.crs", "genetron")
PICTURE_SOURCE2_BENCH(GenetronDrift, genetron_source, "src2_source.crs", "genetron")
PICTURE_SOURCE2_BENCH(Lumatron, lumatron_source, "src2_lumatron.crs", "lumatron")
PICTURE_SOURCE2_BENCH(Alfapic, alfapic_source, "src2_alfapic.crs", "alfapic")
}  // namespace
