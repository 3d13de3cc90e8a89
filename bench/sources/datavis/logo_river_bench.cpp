// The data river and the scratch source at 1280x720 and 1920x1080: the river's load of a full
// file of 65,536 rows, and its render on channel 2 (rows due every frame, 64 fading rows and
// the notes to no device) through a pass over that table; the scratch source's tick plus
// render (24 strokes of 396 short lines, 12 lines of five full-height lines). The logo show's
// entries are in logoshow_bench.cpp.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "gfx/tables.h"
#include "sources/datavis/btcriver.h"
#include "sources/pins/scratch.h"
#include "tests/gfx/blend_stand_in.h"

namespace {
void blend_table_once() {
    static std::vector<uint8_t> table = blend_table_stand_in();
    blend_table = table.data();
}

// 65,536 lines, four rows a second with a 64-character position and values of both kinds.
const std::string& river_file() {
    static const std::string text = [] {
        static const char hex[] = "0123456789abcdef";
        std::string out;
        uint32_t seed = 7;
        for (int32_t i = 0; i < BTCRIVER_ROWS_MAX; ++i) {
            out += std::to_string(1000 + i / 4) + ",";
            for (int k = 0; k < 64; ++k) out += hex[(seed = seed * 1103515245u + 12345u) >> 28];
            out += ",a,b,c,d,e," + std::to_string(int64_t(i % 5) * 100000000 + (5 + i % 90) * 1000000) + ",ab," +
                   std::to_string(int64_t(i % 3) * 100000000 + (i % 40) * 1000000) + "\n";
        }
        return out;
    }();
    return text;
}

void load_river(int32_t w, int32_t h) {
    screen_width = w, screen_height = h;
    btcriver_rows = nullptr;  // the table below is the bench's own: release frees only the logo
    btcriver_release();
    static std::vector<RiverRow> table(BTCRIVER_ROWS_MAX);
    std::fill(table.begin(), table.end(), RiverRow{});
    btcriver_rows = table.data();
    btcriver_row_count = btcriver_spread_done = 0;
    btcriver_parse_rows(river_file());
}

void BM_RiverLoad65536Rows(benchmark::State& st) {
    for (auto _ : st) {
        load_river(1280, 720);
        benchmark::DoNotOptimize(btcriver_rows[BTCRIVER_ROWS_MAX - 1].x);
    }
    btcriver_rows = nullptr, btcriver_row_count = 0;
}
BENCHMARK(BM_RiverLoad65536Rows)->Unit(benchmark::kMillisecond);

void BM_RiverRender(benchmark::State& st) {
    blend_table_once();
    const int32_t w = int32_t(st.range(0)), h = w * 9 / 16;
    load_river(w, h);
    std::vector<uint32_t> frame(size_t(w) * h);
    time_now = 0;
    ModuleCall call;
    btcriver_source(MSG_DEFAULTS, &call);
    BtcriverState state = btcriver_state;
    call.slot = 2;
    call.state = &state;
    uint32_t* target = frame.data();
    call.frame = &target;
    int32_t now = 0;
    for (auto _ : st) {
        time_now = now += 40;
        btcriver_source(MSG_RENDER, &call);
    }
    time_now = 0;
    btcriver_rows = nullptr, btcriver_row_count = 0;
}
BENCHMARK(BM_RiverRender)->Arg(1280)->Arg(1920)->Unit(benchmark::kMicrosecond);

void BM_ScratchTickRender(benchmark::State& st) {
    blend_table_once();
    const int32_t w = int32_t(st.range(0)), h = w * 9 / 16;
    screen_width = w, screen_height = h;
    std::vector<uint32_t> frame(size_t(w) * h);
    ModuleCall call;
    scratch_source(MSG_DEFAULTS, &call);
    ScratchState state = scratch_state;
    call.state = &state;
    uint32_t* target = frame.data();
    call.frame = &target;
    call.tick_steps = 40;
    for (auto _ : st) {
        scratch_source(MSG_TICK, &call);
        scratch_source(MSG_RENDER, &call);
    }
}
BENCHMARK(BM_ScratchTickRender)->Arg(1280)->Arg(1920)->Unit(benchmark::kMicrosecond);
}  // namespace
