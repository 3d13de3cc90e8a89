// The crypto source's path grid: the build from the shipped settings (its run-length search
// included) and its plate at 1280x720 with every cell and run shown; the challenge view and
// the factor plate at the same size.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/engine.h"
#include "sources/crypto/crypto_plates.h"

namespace {
// Fills the global settings from the source tree. The benchmarks that need them call this first,
// so none depends on another having run before it.
void shipped_settings() {
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/content/pack/crypto/settings.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    crypto_settings_parse(text.str(), crypto_settings);
}

void BM_CryptoPathGridBuild(benchmark::State& state) {
    shipped_settings();
    for (auto _ : state) {
        // Reset before each build so that all iterations start with the same value of the flag,
        // whatever the last build left in it.
        path_two_pending = 0;
        crypto_path_grid_build();
        benchmark::DoNotOptimize(crypto_path.path_cells[0][0]);
    }
}
BENCHMARK(BM_CryptoPathGridBuild);

void BM_CryptoPathPlate(benchmark::State& state) {
    shipped_settings();
    crypto_path_grid_build();
    screen_width = 1280, screen_height = 720;
    std::vector<uint32_t> frame(size_t(screen_width) * screen_height);
    const auto s = std::make_unique<CryptoState>();
    // The step comes from the registered arguments, so the plate is timed at both 0 and 255.
    s->reveal_step = int32_t(state.range(0));
    for (auto _ : state) {
        crypto_draw_path_plate(frame.data(), *s);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_CryptoPathPlate)->Arg(0)->Arg(255);

void BM_CryptoChallengeView(benchmark::State& state) {
    screen_width = 1280, screen_height = 720;
    // Four bytes per pixel make 6,400,000 bytes for each picture. The second one starts as zeros.
    std::vector<uint8_t> pixels(1600 * 1000 * 4), copy(pixels.size());
    // The product is shifted, then cut to a byte, which gives a changing pattern: indices 0 to 3
    // become 0, 4, 9 and 13.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 37 >> 3);
    challenge_picture = Picture{PICTURE_COLOR, 1600, 1000, pixels.data()};
    challenge_copy_picture = Picture{PICTURE_COLOR, 1600, 1000, copy.data()};
    std::vector<uint32_t> frame(size_t(screen_width) * screen_height);
    const auto s = std::make_unique<CryptoState>();
    s->pointer_x = 200, s->pointer_y = 100;
    for (auto _ : state) {
        crypto_draw_challenge_view(frame.data(), *s);
        benchmark::DoNotOptimize(frame.data());
    }
    // Both globals point into local vectors, so they are emptied before those are freed.
    challenge_picture = challenge_copy_picture = Picture{};
}
BENCHMARK(BM_CryptoChallengeView);

void BM_CryptoFactorPlate(benchmark::State& state) {
    shipped_settings();
    screen_width = 1280, screen_height = 720;
    std::vector<uint32_t> frame(size_t(screen_width) * screen_height);
    // The defaults are set after the settings are parsed and before the global state is copied;
    // the path plate above starts from a freshly made state instead.
    crypto_set_defaults();
    const auto s = std::make_unique<CryptoState>(crypto_state);
    for (auto _ : state) {
        crypto_draw_factor_plate(frame.data(), *s);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_CryptoFactorPlate);
}  // namespace
