// The memory, blend and colour effect rows, each driven alone through its pe_table row on
// channel 0, in frames per second at 1280x720 and 1920x1080.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/engine.h"
#include "core/hooks.h"
#include "core/slots.h"
#include "data/picture.h"
#include "gfx/image_cache.h"
#include "gfx/picture.h"
#include "gfx/tables.h"
#include "kernels/kernels1.h"
#include "mixer/mixer.h"
#include "posteffects/combos.h"
#include "posteffects/module.h"
#include "posteffects/posteffects.h"
#include "tests/posteffects/pe_fixture.h"

namespace {
// row is the index in pe_table, not the position in rows: benchmark argument 3 picks the fourth
// entry, which drives pe_table row 5. The lambdas capture nothing, so they convert to the plain
// function pointer.
struct Row {
    int row;
    void (*on)(PosteffectParams& s);
};
// Each row switched on with settings that make it work on every pixel.
const Row rows[] = {
    {1, [](PosteffectParams& s) { s.screenshot_request = 1; }},
    {2, [](PosteffectParams& s) { s.merge = 1, s.merge_level = 128; }},
    {4, [](PosteffectParams& s) { s.feedback = 1, s.feedback_level = 128; }},
    {5, [](PosteffectParams& s) { s.raster = 1, s.raster_type = 7; }},
    {19, [](PosteffectParams& s) { s.nega = 1; }},
    {20, [](PosteffectParams& s) { s.strobo = 1, s.strobo_xfd = 1, s.strobo_fade_dir = 1; }},
    {21, [](PosteffectParams& s) { s.merge_swap = 1; }},
    {22, [](PosteffectParams& s) { s.trashhold = 1; }},
    {23, [](PosteffectParams& s) { s.posterize = 1, s.posterize_level = 40; }},
    {24, [](PosteffectParams& s) { s.dither = 1, s.dither_type = 4, s.dither_level = 20; }},
    {26, [](PosteffectParams& s) { s.modulo = 1; }},
    {35, [](PosteffectParams& s) { s.difference = 1, s.difference_type = 1; }},
    {36, [](PosteffectParams& s) { s.hue = 1, s.hue_level = 200; }},
    {42, [](PosteffectParams& s) { s.countour = 1, s.countour_type = 4; }},
    {44, [](PosteffectParams& s) { s.feedback = 1, s.feedback_level = 128; }},
    {45, [](PosteffectParams& s) { s.gapper = 1; }},
    {47, [](PosteffectParams& s) { s.gamma = 1, s.gamma_level = 60; }},
    {49, [](PosteffectParams& s) { s.copper = 1, s.copper_level = 200, s.copper_type = 5, s.copper_shade = 1; }},
    {50, [](PosteffectParams& s) { s.crt = 1, s.crt_type = 2; }},
    {51, [](PosteffectParams& s) { s.rgb_split = 1, s.rgb_split_level_type = 2, s.rgb_split_rx = 30, s.rgb_split_by = 20; }},
    {54, [](PosteffectParams& s) { s.merge = 1, s.merge_level = 128; }},
    {55, [](PosteffectParams& s) { s.fader_snap = 1; }},
    {57, [](PosteffectParams& s) { s.grad_map = 1, s.grad_map_level = 200, s.grad_interval_type = 2; }},
    {58, [](PosteffectParams& s) { s.overlay = 1, s.overlay_level = 200; }},
};
// Adding or removing an entry stops the build until this count is changed too.
static_assert(sizeof rows / sizeof rows[0] == 24);

void BM_EffectRow(benchmark::State& state) {
    const Row& r = rows[state.range(0)];
    // Nothing has been replaced or allocated yet at this point, so a failed start can return
    // without the clean-up at the end.
    if (!pe_test_start(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)))) {
        state.SkipWithError("posteffects did not start");
        return;
    }
    // A stand-in blend table for the kernels that mix through it (HUE, DIFFERENCE's grey form).
    std::vector<uint8_t> blend(BLEND_TABLE_BYTES);
    // The low 8 bits of the index are a value and the next 7 a weight from 0 to 127. Value 200 at
    // weight 64 gives 200 * 64 / 127 = 100, and weight 127 returns the value unchanged.
    for (size_t i = 0; i < blend.size(); ++i) blend[i] = uint8_t((i & 255) * (i >> 8 & 127) / 127);
    uint8_t* saved_blend = blend_table;
    blend_table = blend.data();
    pe_sat_sub_table_init();
    // GRAP MAP's fader map and a screen-size overlay picture.
    FaderMap& map = fader_maps[0];
    pic_alloc8(map.map, screen_width, screen_height);
    // The product and the shift are taken before the exclusive or: pixel 1024 is 7168 ^ 2 = 7170,
    // stored as its low byte, 2.
    for (int64_t i = 0; i < int64_t(screen_width) * screen_height; ++i) map.map.pixels[i] = uint8_t(i * 7 ^ i >> 9);
    fader_map_count = 1;
    Picture overlay;
    pic_alloc32(overlay, screen_width, screen_height);
    for (int64_t i = 0; i < int64_t(screen_width) * screen_height * 4; ++i) overlay.pixels[i] = uint8_t(i * 13);
    img_cache_add(&overlay, "bench\\overlay.tga", "bench");
    // Refreshed after the overlay enters the cache, so that the list is rebuilt with it present.
    pe_picture_list_refresh();
    PosteffectParams& set = posteffect_set(0);
    r.on(set);
    std::vector<uint32_t> frame(size_t(screen_width) * size_t(screen_height + 1));
    // The cast keeps the low 32 bits. The multiplier is odd, so no two pixels of the frame are
    // equal; pixel 2 becomes 1013904226.
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint32_t(i * 2654435761u);
    // The effect receives the address of p and may put another buffer there. p lives outside the
    // loop, so the next iteration continues with the buffer the last one left.
    uint32_t* p = frame.data();
    for (auto _ : state) {
        ModuleCall call;
        call.slot = 0;
        call.state = &set;
        call.frame = &p;
        // Calls the row's function directly, so no other row's cost enters the figure.
        pe_table[r.row].apply(&call);
        benchmark::DoNotOptimize(p);
    }
    // The rows that exchange frames leave the vector as one of the channel's buffers: hand back
    // the engine's buffer before the vector goes.
    for (uint32_t** pool : {frame_scratch, frame_scratch2, pe_feedback_frames, pe_merge_frames})
        if (pool[0] == frame.data()) pool[0] = p;
    // The cache is emptied and the list rebuilt before the overlay's pixels are freed, since the
    // cache was given the address of this local picture.
    img_cache_reset_for_test();
    pe_picture_list_refresh();
    free_picture(overlay);
    free_picture(map.map);
    fader_map_count = 0;
    // Must come before the function returns, because blend_table still points into the local
    // vector.
    blend_table = saved_blend;
    state.SetLabel(pe_table[r.row].key);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Makes 48 cases, the 24 entries at two sizes each. The three arguments are the position in rows,
// the width and the height, in the order BM_EffectRow reads them.
void sizes(benchmark::internal::Benchmark* b) {
    for (int64_t i = 0; i < int64_t(sizeof rows / sizeof rows[0]); ++i) {
        b->Args({i, 1280, 720});
        b->Args({i, 1920, 1080});
    }
}
}  // namespace

BENCHMARK(BM_EffectRow)->Apply(sizes)->Unit(benchmark::kMillisecond);
