// The geometry, filter and shape effect rows, each alone on one channel through its pe_table
// row (active test, then process function) at 1280x720 and 1920x1080, in frames per second.
// Arguments: the pe_table row, the screen width and height.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "core/engine.h"
#include "core/hooks.h"
#include "core/input.h"
#include "core/slots.h"
#include "gfx/tables.h"
#include "kernels/kernels1.h"
#include "kernels/sphere.h"
#include "kernels/vectorize.h"
#include "posteffects/load.h"
#include "posteffects/module.h"
#include "posteffects/posteffects.h"
#include "tests/posteffects/pe_fixture.h"

namespace {
// A row and the settings that switch it on with a visible amount of work.
struct EffectRow {
    int row;
    void (*set_up)(PosteffectParams& s);
};
const EffectRow effect_rows[] = {
    {0, [](PosteffectParams& s) { s.rotate_90 = 1; }},
    {3, [](PosteffectParams& s) { s.median = 1, s.median_level = 5; }},
    {6, [](PosteffectParams& s) { s.lens_twirl = 1; }},
    {7, [](PosteffectParams& s) { s.flip_hor = s.flip_ver = 1; }},
    {8, [](PosteffectParams& s) { s.mirror_hor = s.mirror_ver = 1; }},
    {9, [](PosteffectParams& s) { s.mirror_hor_cross = s.mirror_ver_cross = 1; }},
    {10, [](PosteffectParams& s) { s.zoom2x = s.zoom2x_target = 1, s.zoom2x_step = 8, s.zoom2x_mouse = 0; }},
    {11, [](PosteffectParams& s) { s.zoom = 1, s.zoom_size = 80; }},
    {12, [](PosteffectParams& s) { s.mosaic = 1, s.mosaic_size = 12; }},
    {13, [](PosteffectParams& s) { s.mosaic816 = 1, s.mosaic816_type = 4; }},
    {14, [](PosteffectParams& s) { s.vectorize = 1; }},
    {15, [](PosteffectParams& s) { s.blur = 1, s.blur_size = 6; }},
    {16, [](PosteffectParams& s) { s.gausian = 1, s.gausian_size = 32, s.gausian_type = 2; }},
    {18, [](PosteffectParams& s) { s.emboss = 1, s.emboss_type = 1, s.emboss_x = 8; }},
    {25, [](PosteffectParams& s) { s.font = 1, s.font_mix = 1; }},
    {27, [](PosteffectParams& s) { s.vertical3d = 1, s.vertical3d_size = 100; }},
    {28, [](PosteffectParams& s) { s.luma_pixel = 1, s.luma_pixel_size = 100; }},
    {29, [](PosteffectParams& s) { s.luma_blur = 1, s.luma_blur_size = 100; }},
    {30, [](PosteffectParams& s) { s.emboss_blur = 1, s.emboss_blur_size = 100; }},
    {31, [](PosteffectParams& s) { s.pixelate_interpol = 1, s.pixelate_interpol_size = 30; }},
    {32, [](PosteffectParams& s) { s.offset = 1, s.offset_level = 128; }},
    {33, [](PosteffectParams& s) { s.tile = 1, s.tile_size = 4; }},
    {34, [](PosteffectParams& s) { s.pos_x = 100, s.pos_y = 50, s.pos_gen = 0; }},
    {39, [](PosteffectParams& s) { s.sphere3d = 1, s.sphere3d_size = 100; }},
    {40, [](PosteffectParams& s) { s.plane3d = 1; }},
    {41, [](PosteffectParams& s) { s.stretch = 1, s.stretch_level = 160; }},
    {43, [](PosteffectParams& s) { s.histodistort = 1, s.histodistort_level = 100; }},
    {46, [](PosteffectParams& s) { s.anaglyph = 1, s.anaglyph_level = 100; }},
    {48, [](PosteffectParams& s) { s.kaleido = 1; }},
    {52, [](PosteffectParams& s) { s.block_swap = 1, s.block_swap_rand = 300; }},
    {53, [](PosteffectParams& s) { s.pixel_sort = 1, s.pixel_sort_type = 2; }},
    {56, [](PosteffectParams& s) { s.sharpen = 1; }},
    {59, [](PosteffectParams& s) { s.hologram = 1; }},
};
static_assert(std::size(effect_rows) == 33);

// An 8x16 font whose glyphs grow darker with their number, for FONT without the data pack.
std::vector<uint8_t> bench_glyphs(256 * 16);
void bench_font() {
    for (size_t i = 0; i < bench_glyphs.size(); ++i) bench_glyphs[i] = uint8_t(0xff00 >> (i / 16 * 9 / 256));
    PeFont& f = pe_fonts[0];
    f = PeFont{};
    f.glyphs = bench_glyphs.data();
    f.size = int32_t(bench_glyphs.size());
    f.width = 8;
    f.height = 16;
    pe_font_brightness_map(f.glyphs, f.size, 16, f.map);
    pe_font_count = 1;
}

// A plain blend table (MIRROR SMOOTH) and one offset map (OFFSET), as the pack would give them.
std::vector<uint8_t> bench_blend(BLEND_TABLE_BYTES);
std::vector<uint8_t> bench_map_x, bench_map_y;
std::vector<uint32_t> bench_map_table;
void bench_blend_and_map(int32_t w, int32_t h) {
    for (int r = 0; r < 128; ++r)
        for (int c = 0; c < 256; ++c) bench_blend[size_t(r) * 256 + size_t(c)] = uint8_t(c * r / 127);
    if (!blend_table) blend_table = bench_blend.data();
    const size_t n = size_t(w) * size_t(h);
    bench_map_x.assign(n, 0), bench_map_y.assign(n, 0), bench_map_table.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        bench_map_x[i] = uint8_t(i % size_t(w) * 255 / size_t(w));
        bench_map_y[i] = uint8_t(i * 7);
    }
    PeOffsetMap& m = pe_offset_map_list[0];
    m = PeOffsetMap{};
    m.x.pixels = bench_map_x.data();
    m.y.pixels = bench_map_y.data();
    m.table = bench_map_table.data();
    pe_offset_table_build(m.x.pixels, m.y.pixels, m.table);
    pe_offset_map_count = 1;
}
// Our map's memory is ours: the next load must not free it.
void forget_blend_and_map() {
    if (blend_table == bench_blend.data()) blend_table = nullptr;
    pe_offset_map_list[0] = PeOffsetMap{};
    pe_offset_map_count = 0;
}

bool start(int32_t w, int32_t h) {
    if (!pe_test_start(w, h)) return false;
    // The tables the load step makes, in case this build's load leaves any to its callers.
    resample_weights_planar_init();
    pe_sat_sub_table_init();
    pe_3dsphere_tables_init();
    vectorize_setup(1000, 0, 0, w - 1, h - 1);
    bench_font();
    bench_blend_and_map(w, h);
    return true;
}

void BM_EffectRow(benchmark::State& state) {
    const EffectRow& row = *std::find_if(std::begin(effect_rows), std::end(effect_rows),
                                         [&](const EffectRow& r) { return r.row == state.range(0); });
    if (!start(int32_t(state.range(1)), int32_t(state.range(2)))) {
        state.SkipWithError("posteffects did not start");
        return;
    }
    state.SetLabel(pe_table[row.row].key);
    PosteffectParams& set = posteffect_set(0);
    set.pos_gen = 0;
    row.set_up(set);
    std::vector<uint32_t> picture(size_t(screen_width) * size_t(screen_height + 1));
    for (size_t i = 0; i < picture.size(); ++i) {
        const uint32_t x = uint32_t(i % size_t(screen_width)), y = uint32_t(i / size_t(screen_width));
        picture[i] = ((x * 3 + y) & 255) << 16 | ((x ^ y) & 255) << 8 | ((x / 40 + y / 40) & 1) * 200;
    }
    // Each call works on the frame as the last one left it (in-place rows on their own result):
    // pausing the clock for a fresh copy would cost more than the cheapest rows themselves.
    std::vector<uint32_t>& frame = picture;
    // LENS/TWIRL and ZOOM2X read the mouse: a point off the centre.
    InputEvent input = input_event;
    input.pointer_x = screen_width / 2 + 37;
    input.pointer_y = screen_height / 2 - 21;
    for (auto _ : state) {
        uint32_t* p = frame.data();
        ModuleCall call;
        call.slot = 0;
        call.state = &set;
        call.frame = &p;
        call.input = &input;
        if (pe_table[row.row].active(set) & 0xff) pe_table[row.row].apply(&call);
        benchmark::DoNotOptimize(p);
        // An exchanged result: the scratch frame is the engine's buffer again for the next call.
        if (p != frame.data()) frame_scratch[0] = p;
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    pe_font_count = 0;
    forget_blend_and_map();
}

void effect_args(benchmark::internal::Benchmark* b) {
    for (const EffectRow& row : effect_rows) {
        b->Args({row.row, 1280, 720});
        b->Args({row.row, 1920, 1080});
    }
}
}  // namespace

BENCHMARK(BM_EffectRow)->Apply(effect_args)->Unit(benchmark::kMillisecond);
