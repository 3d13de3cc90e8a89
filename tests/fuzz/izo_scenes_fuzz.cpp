// Fuzzes the isometric sources' outside data: the first byte picks what the rest is. 0: a
// vodrin scene file read into the grid, followed by a render, a save and a load of what was
// saved; anything else: parameter lines into MSG_PARSE of izocube (odd) or vodrin (even),
// each line followed by a render.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/engine.h"
#include "core/timing.h"
#include "sources/scenes3d/izocube.h"
#include "sources/scenes3d/vodrin/vodrin.h"
#include "tests/fuzz/fuzz_scratch.h"

namespace {
bool started = false;
uint32_t* slot_frame = nullptr;

struct InScratch {
    std::filesystem::path previous = std::filesystem::current_path();
    InScratch() { std::filesystem::current_path(fuzz_scratch_dir()); }
    ~InScratch() { std::filesystem::current_path(previous); }
};

void start() {
    std::filesystem::create_directories("dat");
    screen_width = 160;
    screen_height = 120;
    frame_buffers_alloc();
    frame_buffer_alloc(&slot_frame);
    started = true;
}

template <typename State>
void lines(int (*proc)(int, ModuleCall*), State& state, std::string_view text) {
    ModuleCall call;
    call.state = &state;
    call.frame = &slot_frame;
    call.slot = 1;
    int32_t now = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string line(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        call.param_line = line.c_str();
        proc(MSG_PARSE, &call);
        time_now.store(now += 333);
        proc(MSG_RENDER, &call);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InScratch scratch;
    if (!started) start();
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    ModuleCall call;
    if (data[0] == 0) {
        vodrin_defaults();
        VodrinState s = vodrin_state;
        s.view_x = 1200;
        s.view_y = 900;
        vodrin_read_scene_text(s, rest.data(), static_cast<int32_t>(rest.size()));
        s.scale = 2;
        vodrin_draw_scene(s, slot_frame);
        std::filesystem::remove("dat/izosave.dat");
        vodrin_save_scene(s);
        std::filesystem::rename("dat/izosave.dat", "dat/izoload.dat");
        vodrin_load_scene(s);
        vodrin_grid.clear();
        return 0;
    }
    if (data[0] % 2) {
        izocube_source(MSG_DEFAULTS, &call);
        IzocubeState s = izocube_state;
        lines(izocube_source, s, rest);
    } else {
        vodrin_source(MSG_DEFAULTS, &call);
        VodrinState s = vodrin_state;
        lines(vodrin_source, s, rest);
        vodrin_grid.clear();
    }
    return 0;
}
