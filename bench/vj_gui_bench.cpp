// One VJ GUI frame at 1920 x 1080 with every panel built and shown, in microseconds: with
// nothing changed (the preview and the redrawing marks only), after a view change (the frame
// lines and tabs again) and in a full redraw (every window drawn again). The generated font,
// patterns and presets pictures are used; the screen is 1280 x 720.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/input.h"
#include "data/datapack.h"
#include "data/datapack_writer.h"
#include "gui/gui.h"
#include "gui/panels/vj_gui.h"
#include "guikit/core/gui_core.h"

namespace {
std::vector<uint32_t> output;

bool start() {
    std::vector<DatapackInput> inputs;
    const std::string generated = std::string(VELMORA_BINARY_DIR) + "/generated/pack/";
    for (const char* name : {"velmora/gui/guidev7.fnt", "velmora/patterns.tga", "velmora/gui/pst.tga",
                             "velmora/gui/pst_sel.tga", "velmora/gui/pst_noicon.tga"}) {
        std::ifstream in(generated + name, std::ios::binary);
        if (!in) return false;
        std::string pack_name = name;
        for (char& c : pack_name)
            if (c == '/') c = '\\';
        inputs.push_back({pack_name, {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}, false});
    }
    std::vector<uint8_t> pack;
    std::string error;
    const std::string path = "/tmp/velmora-vj-gui-bench.dat";
    if (!datapack_build(inputs, pack, &error)) return false;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(pack.data()), std::streamsize(pack.size()));
    if (datapack_open_paths(nullptr, path.c_str()) != 0) return false;
    screen_width = 1280, screen_height = 720;
    output.assign(size_t(screen_width) * (screen_height + 1), 0x00406080u);
    frame_output = output.data();
    ini_add_line("display_primary=gui");
    ini_add_line("display_secondary=output");
    engine_options.gui_present = 1;
    gui_install_hooks();
    if (!gui_vj_start()) return false;
    gui_clear_frames = 0;
    mouse_area = 1;  // the marks over the preview redraw every frame
    for (int i = 0; i < 4; ++i) gui_vj_frame();
    return true;
}

bool started() {
    static const bool ok = start();
    return ok;
}

void VjGuiFrameUnchanged(benchmark::State& state) {
    if (!started()) return state.SkipWithError("generated GUI content missing: build velmora_guigen_run");
    for (auto _ : state) gui_vj_frame();
}

void VjGuiFrameAfterViewChange(benchmark::State& state) {
    if (!started()) return state.SkipWithError("generated GUI content missing: build velmora_guigen_run");
    uint8_t scan = 59;
    for (auto _ : state) {
        scan = scan == 59 ? 60 : 59;  // F1 and F2 in turn
        engine_hooks.gui.gui_key(0, scan, 0, true);
        gui_vj_frame();
    }
}

void VjGuiFrameFullRedraw(benchmark::State& state) {
    if (!started()) return state.SkipWithError("generated GUI content missing: build velmora_guigen_run");
    for (auto _ : state) {
        gui_rebuild = 1;
        gui_vj_frame();
    }
}
}  // namespace

BENCHMARK(VjGuiFrameUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(VjGuiFrameAfterViewChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(VjGuiFrameFullRedraw)->Unit(benchmark::kMicrosecond);
