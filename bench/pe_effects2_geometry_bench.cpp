// The geometry posteffects, each alone on one channel's pass, in frames per second at the
// show's sizes.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/engine.h"
#include "core/hooks.h"
#include "core/input.h"
#include "core/slots.h"
#include "gfx/tables.h"
#include "posteffects/kernels/sphere.h"
#include "posteffects/load.h"
#include "posteffects/module.h"
#include "posteffects/posteffects.h"

namespace {
// The label shown for a run, and a function that writes just the fields its effect needs. The
// lambdas capture nothing, so they convert to plain function pointers.
struct Row {
    const char* name;
    void (*setup)(PosteffectParams& s);
};
const Row rows[] = {
    {"rotate_90", [](PosteffectParams& s) { s.rotate_90 = 1; }},
    {"rotate_90_zoom", [](PosteffectParams& s) { s.rotate_90 = s.rotate_90_zoom = 1; }},
    {"lens", [](PosteffectParams& s) { s.lens_twirl = 1; }},
    {"twirl", [](PosteffectParams& s) { s.lens_twirl = s.twirl = 1; }},
    {"flip", [](PosteffectParams& s) { s.flip_hor = s.flip_ver = 1; }},
    {"mirror", [](PosteffectParams& s) { s.mirror_hor = s.mirror_ver = 1; }},
    {"mirror_smooth", [](PosteffectParams& s) { s.mirror_hor_cross = s.mirror_ver_cross = 1; }},
    {"zoom2x", [](PosteffectParams& s) { s.zoom2x = s.zoom2x_target = 1, s.zoom2x_step = 8; }},
    {"zoom", [](PosteffectParams& s) { s.zoom_size = 100; }},
    {"zoom_aa", [](PosteffectParams& s) { s.zoom_size = 100, s.zoom_aa = 1; }},
    {"vertical3d", [](PosteffectParams& s) { s.vertical3d = 1, s.vertical3d_size = 60; }},
    {"offset", [](PosteffectParams& s) { s.offset = 1, s.offset_level = 100; }},
    {"shift", [](PosteffectParams& s) { s.pos_x = 333, s.pos_y = 77; }},
    {"3dsphere", [](PosteffectParams& s) { s.sphere3d = 1, s.sphere3d_size = 200; }},
    {"stretch", [](PosteffectParams& s) { s.stretch = 1, s.stretch_level = 150; }},
};
constexpr int ROWS = int(std::size(rows));

// Arguments are width, height and the index into `rows`. Globals are pointed at local vectors
// during the run, so they must be put back before it returns.
void BM_GeometryEffect(benchmark::State& state) {
    const Row& row = rows[state.range(2)];
    state.SetLabel(row.name);
    // A row's setup switches fields on and none off, so each run begins with the resets.
    core_reset_for_test();
    posteffects_reset_for_test();
    const int32_t w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
    // Set ahead of the allocation and start calls, which take no size of their own.
    screen_width = w, screen_height = h;
    if (!frame_buffers_alloc()) return state.SkipWithError("no frame buffers");
    posteffects_install_hooks();
    // Both early returns come before any global points at a local vector, so they have nothing to
    // restore.
    if (!posteffects_init() || !pe_3dsphere_tables_init()) return state.SkipWithError("posteffects did not start");
    // A plain blend table and one offset map, as the pack would give them.
    std::vector<uint8_t> blend(BLEND_TABLE_BYTES);
    // Row r scales c by r/127: row 0 gives 0, row 64 turns 200 into 100, row 127 keeps c. Bytes
    // past row 127 stay zero.
    for (int r = 0; r < 128; ++r)
        for (int c = 0; c < 256; ++c) blend[size_t(r) * 256 + size_t(c)] = uint8_t(c * r / 127);
    uint8_t* const saved_blend = blend_table;
    if (!blend_table) blend_table = blend.data();
    const size_t n = size_t(w) * size_t(h);
    std::vector<uint8_t> map_x(n), map_y(n);
    std::vector<uint32_t> map_table(n);
    // map_x ramps across each row (at width 1280, column 640 gives 127); map_y wraps at 256, so
    // pixel 37 gives 3.
    for (size_t i = 0; i < n; ++i) map_x[i] = uint8_t(i % size_t(w) * 255 / size_t(w)), map_y[i] = uint8_t(i * 7);
    PeOffsetMap& m = pe_offset_map_list[0];
    m = PeOffsetMap{};
    m.x.pixels = map_x.data();
    m.y.pixels = map_y.data();
    m.table = map_table.data();
    pe_offset_table_build(map_x.data(), map_y.data(), m.table);
    pe_offset_map_count = 1;
    // A point off the centre: 677, 339 at 1280x720.
    input_event.view_x[3] = w / 2 + 37;
    input_event.view_y[3] = h / 2 - 21;

    PosteffectParams& set = posteffect_set(0);
    row.setup(set);
    // One row longer than the screen.
    std::vector<uint32_t> frame(n + size_t(w));
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint32_t(i * 2654435761u);
    for (auto _ : state) {
        // Pixels carry over between iterations, so an in-place effect works on its own last
        // result.
        uint32_t* p = frame.data();
        ModuleCall call;
        call.frame = &p;
        // The clock covers the channel's whole pass, not the kernel alone.
        pe_send(0, MSG_RENDER, &call);
        // An exchange hands our frame to the channel as scratch: take the engine's buffer back.
        if (p != frame.data()) swap_frame_buffers(&p, &frame_scratch[0]);
        benchmark::DoNotOptimize(frame.data());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // The maps and the blend table die with this function, so the globals must let go of them
    // here.
    m = PeOffsetMap{};
    pe_offset_map_count = 0;
    blend_table = saved_blend;
}

void geometry_args(benchmark::internal::Benchmark* b) {
    // Two sizes for each row, in the order the benchmark reads its ranges.
    for (int r = 0; r < ROWS; ++r) {
        b->Args({1280, 720, r});
        b->Args({1920, 1080, r});
    }
}
}  // namespace

BENCHMARK(BM_GeometryEffect)->Apply(geometry_args)->Unit(benchmark::kMillisecond);
