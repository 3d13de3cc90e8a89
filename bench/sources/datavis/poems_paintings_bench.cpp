// The poem visualiser with the shipped list's largest poem (lines and rings on, the cloud
// turning) and the layered paintings, rendered at 1280 x 720 and 1920 x 1080, in frames per
// second. The content is the generated pack's own: poems, fonts and the six layers.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/bench_pack.h"
#include "bench/picture_sources_bench.h"
#include "core/timing.h"
#include "data/datapack.h"
#include "gfx/fonts/truetype.h"
#include "sources/datavis/oltrena.h"
#include "sources/datavis/poemviz.h"

namespace {
namespace fs = std::filesystem;
struct Size {
    int32_t w, h;
};
constexpr Size sizes[] = {{1280, 720}, {1920, 1080}};

std::vector<uint8_t> read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string pack_path() {
    return (fs::temp_directory_path() / ("velmora_poem_bench_" + std::to_string(getpid()) + ".dat")).string();
}

// The generated poems, fonts and layers and the hand-written list, in a pack of their own.
void content_pack() {
    std::vector<DatapackInput> inputs = {
        {"poemviz\\list.txt", read_bytes(fs::path(VELMORA_SOURCE_DIR) / "content/pack/poemviz/list.txt"), false},
        {"fonts\\default.ttf", bench_generated("fonts/default.ttf"), true},
        {"fonts\\dejavuserif.ttf", bench_generated("fonts/dejavuserif.ttf"), true}};
    for (const char* poem : {"night.txt", "river.txt", "hi.txt", "verses.txt"})
        inputs.push_back({std::string("poemviz\\") + poem, bench_generated(std::string("poemviz/") + poem), false});
    const fs::path layers = fs::path(VELMORA_BINARY_DIR) / "generated" / "pack" / "oltrena";
    for (const auto& e : fs::directory_iterator(layers))
        inputs.push_back({"oltrena\\" + e.path().filename().string(), read_bytes(e.path()), false});
    bench_pack_open(inputs, pack_path());
    freetype_init();
}

void content_close() {
    poemviz_reset();
    oltrena_unload();
    freetype_done();
    datapack_close();
    fs::remove(pack_path());
}

// At the bench's size over the content pack: `proc` loaded, its template block (`block`, after
// MSG_DEFAULTS) copied and set up by `adjust`, then ticked and rendered in slot 1 every 20 ms.
template <typename State, typename Adjust>
void run(benchmark::State& bench, int (*proc)(int, ModuleCall*), const State& block, Adjust&& adjust) {
    const Size s = sizes[bench.range(0)];
    PictureBench base;
    base.setup(s.w, s.h);
    content_pack();
    ModuleCall c;
    proc(MSG_LOAD, &c);
    proc(MSG_DEFAULTS, &c);
    State state = block;
    adjust(state);
    std::vector<uint32_t> frame(size_t(s.w) * s.h);
    uint32_t* target = frame.data();
    ModuleCall call;
    call.state = &state;
    call.frame = &target;
    call.slot = 1;
    call.tick_steps = 20;
    int32_t now = 0;
    for (auto _ : bench) {
        time_now.store(now += 20);
        proc(MSG_TICK, &call);
        proc(MSG_RENDER, &call);
        benchmark::DoNotOptimize(target[0]);
    }
    bench.counters["fps"] = benchmark::Counter(static_cast<double>(bench.iterations()), benchmark::Counter::kIsRate);
    content_close();
    base.teardown();
}

void BM_PoemvizLargestPoem(benchmark::State& bench) {
    run(bench, poemviz_source, poemviz_state, [&](PoemvizState& state) {
        // The poem with the most words.
        state.poem = 0;
        for (int32_t i = 0; i < poem_count.load(); ++i)
            if (poem_table[i].words.size() > poem_table[state.poem].words.size()) state.poem = i;
        state.pos_z = 6000, state.rot_yadd = 12000, state.line = 1, state.circ = 1, state.col_grad = 1;
        bench.counters["words"] = static_cast<double>(poem_table[state.poem].words.size());
    });
}

void BM_Paintings(benchmark::State& bench) {
    run(bench, oltrena_source, oltrena_state, [](OltrenaState&) {});
}
}  // namespace

BENCHMARK(BM_PoemvizLargestPoem)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paintings)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
