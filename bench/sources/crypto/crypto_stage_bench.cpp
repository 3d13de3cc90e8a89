// The crypto source's shooter scene at 1280x720 (a set-up stage six seconds in, and one frame
// of its update) and the Morse route layout with its 29 labels, on the generated pictures and
// label font in a pack of their own.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "data/datapack.h"
#include "data/datapack_writer.h"
#include "data/picture.h"
#include "gfx/fonts/truetype.h"
#include "sources/crypto/crypto.h"
#include "sources/crypto/crypto_shooter.h"

namespace {
// The stream buffer iterator copies the bytes as they are, white space included. A file that can't
// be opened yields an empty vector.
std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The generated crypto pictures, the label font and the stage settings, opened as the pack.
struct ShippedPack {
    // Packs the files, writes the pack to disk and opens it, and only then loads the pictures,
    // which are looked up by the same names the inputs were given.
    ShippedPack() {
        const std::string generated = std::string(VELMORA_BINARY_DIR) + "/generated/pack/";
        std::vector<DatapackInput> inputs;
        for (const auto& entry : std::filesystem::directory_iterator(generated + "crypto"))
            inputs.push_back({"crypto\\" + entry.path().filename().string(), read_bytes(entry.path().string()), false});
        inputs.push_back({"fonts\\arial.ttf", read_bytes(generated + "fonts/arial.ttf"), true});
        inputs.push_back(
            {"crypto\\stage.txt", read_bytes(std::string(VELMORA_SOURCE_DIR) + "/content/pack/crypto/stage.txt"), false});
        std::vector<uint8_t> pack;
        std::string error;
        if (!datapack_build(inputs, pack, &error)) std::fprintf(stderr, "pack: %s\n", error.c_str());
        path = (std::filesystem::temp_directory_path() / ("velmora_crypto_stage_bench_" + std::to_string(getpid()) + ".dat"))
                   .string();
        // The stream is a temporary, destroyed at the end of this statement. The file is therefore
        // flushed and closed before the next line opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(pack.data()), std::streamsize(pack.size()));
        datapack_open_paths(nullptr, path.c_str());
        freetype_init();
        load_picture("crypto\\dot.png", dot_picture, -1, -1);
        load_picture("crypto\\minus.png", minus_picture, -1, -1);
    }
    // Each benchmark that runs keeps its own static pack, and all of them share one path because
    // the process id is the same. At exit the first removal takes the file away; remove just
    // returns false for the later ones.
    ~ShippedPack() { std::filesystem::remove(path); }
    std::string path;
};

// A stage at time 6 s, after 150 steps of 40 ms.
void stage_at_six_seconds(StageState& s) {
    // The set-up runs on each call, so a repeated call starts from a new stage and not from where
    // the last one ended.
    crypto_stage_setup(s);
    for (int f = 0; f < 150; ++f) {
        time_now = 40 * f;
        shooter_scene_step(s, 40);
    }
    // The last step ran at 40 * 149 = 5960, so the clock is moved on to 150 * 40 = 6000, the end
    // of that step.
    time_now = 6000;
}

void BM_ShooterSceneDraw(benchmark::State& state) {
    static ShippedPack pack;
    screen_width = 1280, screen_height = 720;
    // The buffer has one row more than the screen: 1280 * 721 = 922,880 pixels.
    std::vector<uint32_t> frame(size_t(screen_width) * (screen_height + 1));
    static StageState s;
    stage_at_six_seconds(s);
    for (auto _ : state) {
        // Clears the whole buffer, extra row included, so that each draw starts from the same
        // picture. This is part of the measured time.
        std::memset(frame.data(), 0, frame.size() * 4);
        shooter_scene_draw(frame.data(), s);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_ShooterSceneDraw)->Unit(benchmark::kMillisecond);

void BM_ShooterSceneStep(benchmark::State& state) {
    static ShippedPack pack;
    screen_width = 1280, screen_height = 720;
    static StageState s, copy;
    stage_at_six_seconds(s);
    for (auto _ : state) {
        // The step changes the stage, so it works on a copy and each iteration times the same step
        // from 6 s. The copying is timed too. A bytewise copy requires StageState to stay
        // trivially copyable.
        std::memcpy(&copy, &s, sizeof s);
        shooter_scene_step(copy, 40);
        benchmark::DoNotOptimize(&copy);
    }
}
BENCHMARK(BM_ShooterSceneStep);

void BM_MorseLayoutBuild(benchmark::State& state) {
    static ShippedPack pack;
    screen_width = 1280, screen_height = 720;
    for (auto _ : state) {
        morse_layout_build();
        benchmark::DoNotOptimize(&morse_layout);
    }
    // The layout is a global, released once after the last build.
    morse_layout_free();
}
BENCHMARK(BM_MorseLayoutBuild)->Unit(benchmark::kMillisecond);
}  // namespace
