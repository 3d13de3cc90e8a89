// The crypto figures: both word-set builders with the shipped figure settings, and a letter
// wheel chain with a branched word tree drawn at 1280x720.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/engine.h"
#include "sources/crypto/crypto_figures.h"

namespace {
// Reads the settings from the source tree in binary mode, so line ends reach the parser unchanged.
// A file that can't be opened gives the parser an empty text.
void load_settings() {
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/content/pack/crypto/figures.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    figure_settings_parse(text.str(), figure_settings);
}

// One object serves all iterations, so from the second on the builder writes over the sets of the
// build before. The settings are parsed once, outside the timing.
void BM_SeedSetsSearched(benchmark::State& state) {
    load_settings();
    auto f = std::make_unique<CryptoFigures>();
    for (auto _ : state) {
        seed_sets_build(*f);
        benchmark::DoNotOptimize(f->seed_slots[149]);
    }
}
BENCHMARK(BM_SeedSetsSearched);

void BM_SeedSetsSized(benchmark::State& state) {
    load_settings();
    auto f = std::make_unique<CryptoFigures>();
    for (auto _ : state) {
        seed_sets_build_sized(*f);
        benchmark::DoNotOptimize(f->seed_slots[0]);
    }
}
BENCHMARK(BM_SeedSetsSized);

void BM_WheelChainAndWordTree(benchmark::State& state) {
    load_settings();
    screen_width = 1280, screen_height = 720;
    std::vector<uint32_t> frame(size_t(screen_width) * screen_height);
    auto s = std::make_unique<CryptoState>();
    auto f = std::make_unique<CryptoFigures>();
    // No set builder runs in this benchmark, so the letter rows are copied in from the parsed
    // settings before the wheels are drawn.
    std::memcpy(f->letter_rows, figure_settings.letter_rows, sizeof f->letter_rows);
    const std::vector<const char*> words(WORD_TREE_WORDS, "mob");
    for (auto _ : state) {
        // Emptied on every pass, so each drawing starts from the same text and nothing can pile up
        // over the iterations. The frame isn't cleared: later passes draw over earlier ones.
        s->puzzle_svg_text[0] = 0;
        wheel_chain_draw(*s, *f, frame.data(), 300, 200, 40, 27, "THE QUICK FOX", 0, 0, 0, 2, "+  _", 1);
        word_tree_draw(*s, frame.data(), 900, 60, 160, 0, 0, words.data(), 1, 1);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_WheelChainAndWordTree);
}  // namespace
