// One pass of the launch screen's loop at the run's GUI size of 1280 x 720: the GUI frame
// pass over the launch window (with the release title, whose colours change every pass) and
// the dirty list it leaves, in microseconds. The generated font and picture are used.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/app.h"
#include "core/input.h"
#include "core/timing.h"
#include "data/datapack.h"
#include "data/datapack_writer.h"
#include "gfx/gui_dirty.h"
#include "gui/setup/setup.h"
#include "guikit/core/gui_core.h"

namespace {
// The generated font and launch picture as a pack in a temporary file; false when missing.
bool open_assets(const std::string& path) {
    std::vector<DatapackInput> inputs;
    const std::string generated = std::string(VELMORA_BINARY_DIR) + "/generated/pack/";
    for (const char* name : {"velmora/gui/guidev7.fnt", "pellorind.tga"}) {
        std::ifstream in(generated + name, std::ios::binary);
        if (!in) return false;
        std::string pack_name = name;
        for (char& c : pack_name)
            if (c == '/') c = '\\';
        inputs.push_back(
            {pack_name, {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}, false});
    }
    std::vector<uint8_t> pack;
    std::string error;
    if (!datapack_build(inputs, pack, &error)) return false;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(pack.data()), std::streamsize(pack.size()));
    return datapack_open_paths(nullptr, path.c_str()) == 0;
}

std::time_t christmas_eve() {
    return 1798070400;  // 2026-12-24 00:00 UTC: the release title is shown
}

void LaunchScreenPass(benchmark::State& bench) {
    const std::string pack = "/tmp/velmora-setup-bench.dat";
    if (!open_assets(pack)) {
        bench.SkipWithError("generated GUI content missing: build velmora_guigen_run");
        return;
    }
    app_install_hooks();
    gui_width = 1280;
    gui_height = 720;
    setup_clock = christmas_eve;
    gui_setup_init();
    std::vector<uint32_t> picture(size_t(gui_width) * size_t(gui_height), 0);
    int32_t t = 0;
    for (auto _ : bench) {
        time_now = (t += 20);
        gui_dirty.dirty_count = 0;
        gui_render(picture.data(), 0, gui_width * 4);
        benchmark::DoNotOptimize(picture.data());
    }
    std::remove(pack.c_str());
}
}  // namespace

BENCHMARK(LaunchScreenPass)->Unit(benchmark::kMicrosecond);
