// The plain sources' render at 1280 x 720 and 1920 x 1080, in frames per second: copper bars
// (both directions, shaded), the slider fading two screen pictures, the solid colour with its
// MIDI marks, two banners typing in, the typer's text centred.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/picture_sources_bench.h"
#include "core/timing.h"
#include "data/datapack.h"
#include "data/datapack_writer.h"
#include "gfx/fonts/truetype.h"
#include "sources/plain/banner.h"
#include "sources/plain/black.h"
#include "sources/plain/copper.h"
#include "sources/plain/slider.h"
#include "sources/plain/typer.h"

namespace {
// Times the render message alone for the copper, black, slider, banner and typer sources. Each
// benchmark picks a size by index, sets up a PictureBench, prepares a state by hand and passes it
// to the shared run loop, which advances the clock and reports frames per second. Banner and typer
// also need a font, so they put a small temporary pack around the measurement. Cleanup releases
// the source's own data first, then the pack, then the base.
struct Size {
    int32_t w, h;
};
// Benchmarks select a size by its index here, so a new entry also needs its own Arg in the
// registrations at the end.
constexpr Size sizes[] = {{1280, 720}, {1920, 1080}};

// The template accepts whatever state it is given, while the proc sees it through a ModuleCall, so
// the caller must pair each proc with its own state type.
template <typename State>
void run(benchmark::State& bench, int (*proc)(int, ModuleCall*), State& state, uint32_t* frame) {
    ModuleCall call;
    call.state = &state;
    // This is the address of run's own copy of the pointer; a render that replaces it does not
    // affect the caller's vector.
    call.frame = &frame;
    call.slot = 1;
    int32_t now = 0;
    for (auto _ : bench) {
        // The clock is 20 at the first frame and grows by 20 each time. No tick is sent, so what
        // moves has to follow from the clock or from render itself.
        time_now.store(now += 20);
        proc(MSG_RENDER, &call);
        benchmark::DoNotOptimize(frame[0]);
    }
    // kIsRate divides the count by the measured time: 500 iterations in 2 seconds show as 250.
    bench.counters["fps"] = benchmark::Counter(static_cast<double>(bench.iterations()), benchmark::Counter::kIsRate);
}

void BM_Copper(benchmark::State& bench) {
    const Size s = sizes[bench.range(0)];
    PictureBench base;
    base.setup(s.w, s.h);
    std::vector<uint32_t> frame(size_t(s.w) * s.h);
    ModuleCall c;
    copper_source(MSG_DEFAULTS, &c);
    // The defaults are read from the global after MSG_DEFAULTS and changed in a copy, which leaves
    // copper_state as the source set it.
    CopperState state = copper_state;
    state.bar_cnt = 12, state.dir_v = 1, state.shade = 1;
    run(bench, copper_source, state, frame.data());
    base.teardown();
}

void BM_Black(benchmark::State& bench) {
    const Size s = sizes[bench.range(0)];
    PictureBench base;
    base.setup(s.w, s.h);
    std::vector<uint32_t> frame(size_t(s.w) * s.h);
    BlackState state{};
    state.red_level = 255, state.green_level = 128;
    // Every eighth entry from 0 to 120 is set, 16 of the 128; the rest stay zero.
    for (int n = 0; n < 128; n += 8) state.notes[n] = 60;
    run(bench, black_source, state, frame.data());
    base.teardown();
}

void BM_SliderFade(benchmark::State& bench) {
    const Size s = sizes[bench.range(0)];
    PictureBench base;
    base.setup(s.w, s.h);
    std::vector<uint32_t> frame(size_t(s.w) * s.h);
    // Two screen-wide pictures held as the slot's records, half way through the fade.
    slider_reset_for_test();
    slider_banks[1].count = 2, slider_banks[1].used = 1, slider_banks[1].still = 1000, slider_banks[1].fade = 1000;
    // The first picture is two screens high and the second one screen. Both vectors must outlive
    // the run and the reset after it, since the pictures below only point into them.
    std::vector<uint32_t> a(size_t(s.w) * s.h * 2, 0xFF204080u), b(size_t(s.w) * s.h, 0xFF80C020u);
    SliderState state{};
    // A phase of 1500 lies 500 past the still time of 1000, which is half of the fade time of
    // 1000.
    state.bank = 1, state.still = 1000, state.fade = 1000, state.phase = 1500, state.scroll = 1;
    state.current = Picture{PICTURE_COLOR, s.w, s.h * 2, reinterpret_cast<uint8_t*>(a.data())};
    state.next = Picture{PICTURE_COLOR, s.w, s.h, reinterpret_cast<uint8_t*>(b.data())};
    state.current_index = 0, state.next_index = 1;
    run(bench, slider_source, state, frame.data());
    slider_reset_for_test();
    base.teardown();
}
// The default font and a banner text in a pack of their own.
std::string pack_path() {
    // The process id keeps parallel runs apart, and within one process the path stays the same, so
    // text_pack_close finds the file text_pack wrote.
    return (std::filesystem::temp_directory_path() / ("velmora_plain_bench_" + std::to_string(getpid()) + ".dat")).string();
}

// Undoes text_pack in reverse: the font library first, then the pack, and the file last.
void text_pack_close() {
    freetype_done();
    datapack_close();
    std::filesystem::remove(pack_path());
}

void text_pack() {
    std::ifstream font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    // The empty braces become a default stream iterator, which marks the end of the input.
    const std::vector<uint8_t> font_bytes((std::istreambuf_iterator<char>(font)), {});
    const std::string text = "VELMORA LIVE\nlight and sound, frame by frame";
    std::vector<DatapackInput> inputs = {{"fonts\\default.ttf", font_bytes, true},
                                         {"banner\\t.txt", {text.begin(), text.end()}, false}};
    std::vector<uint8_t> pack;
    datapack_build(inputs, pack, nullptr);
    const std::string path = pack_path();
    // The temporary stream closes at the end of this statement, so the pack is complete on disk
    // when it is opened.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(pack.data()), std::streamsize(pack.size()));
    datapack_open_paths(nullptr, path.c_str());
    freetype_init();
}

void BM_Banner(benchmark::State& bench) {
    const Size s = sizes[bench.range(0)];
    PictureBench base;
    base.setup(s.w, s.h);
    text_pack();
    // The reset empties the banner list, so the text loaded next becomes number 0, the index that
    // both halves of the state use below.
    banner_reset_for_test();
    banner_load_text("a t.txt font=default.ttf size=48 name=a");
    std::vector<uint32_t> frame(size_t(s.w) * s.h);
    ModuleCall c;
    banner_source(MSG_DEFAULTS, &c);
    BannerState state = banner_state;
    state.banner = state.banner2 = 0;
    state.show = state.show2 = 1;
    // Both start at 0, just before run's first clock value of 20, so the typing begins with the
    // measurement.
    state.start = state.start2 = 0;
    state.pos2_x = state.pos2_y = 40;
    run(bench, banner_source, state, frame.data());
    banner_reset_for_test();
    text_pack_close();
    base.teardown();
}

void BM_Typer(benchmark::State& bench) {
    const Size s = sizes[bench.range(0)];
    PictureBench base;
    base.setup(s.w, s.h);
    text_pack();
    ModuleCall c;
    typer_source(MSG_LOAD, &c);
    // typer_render_text takes no arguments, so the size and both lines must be in the globals
    // before it is called. The text is prepared once here, outside the timed loop.
    typer_state.size = 96;
    std::snprintf(typer_line1, TYPER_LINE_SIZE, "%s", "VELMORA|");
    std::snprintf(typer_line2, TYPER_LINE_SIZE, "%s", "typed live");
    typer_render_text();
    std::vector<uint32_t> frame(size_t(s.w) * s.h);
    TyperState state{};
    state.center = 1;
    run(bench, typer_source, state, frame.data());
    // Load is sent again while the font pack is still open, because the size and lines set above
    // are globals that outlive this function.
    typer_source(MSG_LOAD, &c);
    text_pack_close();
    base.teardown();
}
}  // namespace

// The arguments are indices into sizes, not pixel widths: 0 is 1280 x 720 and 1 is 1920 x 1080.
BENCHMARK(BM_Copper)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Black)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SliderFade)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Banner)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Typer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
