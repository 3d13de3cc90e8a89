// One refresh of the setup's page 2 (the MIDI mixer options, every row drawn again) with the
// MIDI monitor listing 75 controller changes and their translations, in microseconds. The
// generated font and patterns are used; MIDI comes from the loopback devices.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/app.h"
#include "control/midi/midi_input.h"
#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/input.h"
#include "core/timing.h"
#include "data/datapack.h"
#include "data/datapack_writer.h"
#include "gfx/gui_dirty.h"
#include "gfx/target.h"
#include "gui/setup/options.h"
#include "gui/setup/pages.h"
#include "gui/setup/setup.h"
#include "guikit/core/gui_core.h"
#include "platform/midi.h"

namespace {
// Packs the two generated files into one file at `path` and opens that as the data pack. Returns
// false as soon as an input can't be opened, the build fails or the pack doesn't open.
bool open_assets(const std::string& path) {
    std::vector<DatapackInput> inputs;
    const std::string generated = std::string(VELMORA_BINARY_DIR) + "/generated/pack/";
    for (const char* name : {"velmora/gui/guidev7.fnt", "velmora/patterns.tga"}) {
        std::ifstream in(generated + name, std::ios::binary);
        if (!in) return false;
        std::string pack_name = name;
        // Names inside the pack use backslashes: velmora/patterns.tga is stored as
        // velmora\patterns.tga.
        for (char& c : pack_name)
            if (c == '/') c = '\\';
        inputs.push_back({pack_name, {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}, false});
    }
    std::vector<uint8_t> pack;
    std::string error;
    if (!datapack_build(inputs, pack, &error)) return false;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the pack is opened for reading below.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(pack.data()), std::streamsize(pack.size()));
    return datapack_open_paths(nullptr, path.c_str()) == 0;
}

void SetupPage2Refresh(benchmark::State& bench) {
    const std::string pack = "/tmp/velmora-setup-pages-bench.dat";
    if (!open_assets(pack)) {
        bench.SkipWithError("generated GUI content missing: build velmora_guigen_run");
        return;
    }
    app_install_hooks();
    engine_options.interactive_mode = 1;
    // The loopback device goes in before the reopen, so that the setup's MIDI input comes from it.
    midi_loopback_use({"bench in"}, {});
    setup_midi_reopen();
    gui_width = SETUP_GUI_W;
    gui_height = SETUP_GUI_H;
    std::vector<uint32_t> picture(size_t(gui_width) * size_t(gui_height), 0);
    tgt_pixels = picture.data();
    // The pitch is in bytes, four to a pixel.
    tgt_pitch = gui_width * 4;
    gui_setup_init();
    // Every row of the page on, assigned to a controller the monitor lists.
    for (SetupOption* o = setup_options_midi_mixer.data(); o->key; ++o) {
        o->on = 1;
        // Row 23 gets controller 3; the messages sent below use the same range, 0 to 19.
        o->value = static_cast<int32_t>(o - setup_options_midi_mixer.data()) % 20;
    }
    for (int i = 0; i < MIDI_EVENT_LIST_SIZE; ++i) {
        // Status in the low byte, then controller, then value: i = 45 sends controller 5 with
        // value 45, packed as 0x2D05B0.
        midi_loopback_send(0, 0xB0u | uint32_t(i % 20) << 8 | uint32_t(i & 0x7f) << 16);
        midi_in_clear();
    }
    setup_show_page(2);
    int32_t t = 0;
    for (auto _ : bench) {
        time_now = (t += 20);
        // These resets come before every render, so each pass draws the page and the monitor list
        // afresh and the dirty list starts empty instead of growing from pass to pass.
        gui_window_show(&setup_page_windows[2]);
        setup_monitor_desc.pixel_countdown = 1;
        setup_midi_seen = -1;
        gui_dirty.dirty_count = 0;
        gui_render(picture.data(), 0, gui_width * 4);
        benchmark::DoNotOptimize(picture.data());
    }
    // MIDI stops while the loopback is still in place.
    setup_midi_stop();
    midi_loopback_off();
    std::remove(pack.c_str());
}
}  // namespace

BENCHMARK(SetupPage2Refresh)->Unit(benchmark::kMicrosecond);
