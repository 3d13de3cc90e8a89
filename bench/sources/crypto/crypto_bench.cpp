// The crypto source: a frame's render (key build and grid) at two screen sizes with the shipped
// settings, and a full solve of the walk puzzle after 85 walked positions.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/bench_pack.h"
#include "core/engine.h"
#include "core/input.h"
#include "sources/crypto/crypto.h"

namespace {
// Glyph and logo pictures of the generated sizes, in memory.
struct Pictures {
    // These vectors own the pixels that the global pictures point to. The benchmarks hold the
    // struct as a static so the pixels outlive each call.
    std::vector<uint8_t> glyph = std::vector<uint8_t>(16 * 16 * 4, 0x40),
                         logo = std::vector<uint8_t>(360 * 360 * 4, 0xE0), bits = std::vector<uint8_t>(256);
    Pictures() {
        // Two of every five entries are set, in the repeating pattern 9, 0, 0, 9, 0: index 1 gives
        // 7 % 5 = 2 and stays 0, index 3 gives 21 % 5 = 1 and becomes 9.
        for (size_t i = 0; i < bits.size(); ++i) bits[i] = uint8_t(i * 7 % 5 < 2 ? 9 : 0);
        for (Picture* p : {&glyph_o_picture, &glyph_i_picture, &glyph_x_picture})
            *p = Picture{PICTURE_COLOR, 16, 16, glyph.data()};
        logo_picture = Picture{PICTURE_COLOR, 360, 360, logo.data()};
        ltcpriv_picture = Picture{PICTURE_GREY, 16, 16, bits.data()};
        crypto_settings_parse(bench_shipped_text("crypto/settings.txt"), crypto_settings);
    }
};

void BM_CryptoRender(benchmark::State& state) {
    static Pictures pictures;
    screen_width = int32_t(state.range(0)), screen_height = int32_t(state.range(1));
    std::vector<uint32_t> frame(size_t(screen_width) * screen_height);
    auto block = std::make_unique<CryptoState>();
    // The defaults go into the global state, which is then copied to the block. The pictures come
    // first because their constructor parses the settings.
    crypto_set_defaults();
    *block = crypto_state;
    for (auto _ : state) {
        crypto_render(*block, frame.data());
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_CryptoRender)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

void BM_CryptoWalkSolve(benchmark::State& state) {
    static Pictures pictures;
    auto walked = std::make_unique<CryptoState>(), work = std::make_unique<CryptoState>();
    crypto_set_defaults();
    *walked = crypto_state;
    walk_graph_build(*walked);
    InputEvent space{};
    space.event_type = INPUT_KEY_DOWN;
    space.key = ' ';
    ModuleCall call;
    // The same key press is sent again and again until the walk stands at position 84, the 85th
    // counted from 0, with no steps left.
    call.input = &space;
    call.state = walked.get();
    while (!(walked->walk_pos == 84 && walked->walk_steps_left == 0)) crypto_input(call);
    int found = 0;
    for (auto _ : state) {
        // The solve gets a fresh copy of the walked state each time, made with the clock stopped.
        state.PauseTiming();
        *work = *walked;
        state.ResumeTiming();
        found += walk_solve(*work, work->walk_pos, 0, 0);
    }
    // The average result of a solve; it reads 1 if each call returned 1.
    state.counters["found"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_CryptoWalkSolve)->Unit(benchmark::kMicrosecond);
}  // namespace
