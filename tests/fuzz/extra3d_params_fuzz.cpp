// Fuzzes the parameter lines of the extra 3D and gridconnect sources: every input line goes
// to both parsers on fresh states, then each source ticks and renders one small frame with
// the generated models loaded.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "data/datapack.h"
#include "data/datapack_writer.h"
#include "sources/scenes3d/extra3d.h"
#include "sources/scenes3d/gridconnect.h"
#include "tools-host/modelwriter.h"

namespace {
constexpr int32_t W = 96, H = 64;
// Buffers 0 to 3 back frame_scratch, 4 to 7 frame_scratch2 and 8 channel_buffers[4]. The engine's
// globals hold raw pointers into them, so they must not be resized after setup.
std::vector<uint32_t> buffers[9];

// Builds the model pack in a memory file, opens it, then points the engine at the buffers. On
// false, every input returns without touching the sources.
bool setup() {
    const int fd = memfd_create("velmora-fuzz-extra3d-params", 0);
    std::vector<DatapackInput> entries;
    for (const auto& [name, mesh] : extra3d_model_set()) entries.push_back({name, model3ds_file_bytes({mesh}), true});
    entries.push_back({"gridconnect\\grid.3d", model3d_file_bytes({model_grid(200, 10)}), false});
    std::vector<uint8_t> pack;
    if (fd < 0 || !datapack_build(entries, pack, nullptr)) return false;
    if (pwrite(fd, pack.data(), pack.size(), 0) != static_cast<ssize_t>(pack.size())) return false;
    // The pack opener takes a path, and this one resolves through the descriptor, so fd stays
    // open.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (datapack_open_paths(path.c_str(), nullptr) != 0) return false;
    screen_width = W, screen_height = H;
    for (auto& b : buffers) b.assign(size_t(W) * (H + 1), 0x203040);
    for (int k = 0; k < 4; ++k) {
        frame_scratch[k] = buffers[k].data();
        frame_scratch2[k] = buffers[4 + k].data();
    }
    channel_buffers[4] = buffers[8].data();
    ModuleCall call;
    // The loads come last, once the pack is open and the screen size and buffers are set.
    extra3d_source(MSG_LOAD, &call);
    gridconnect_source(MSG_LOAD, &call);
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The static initialiser runs setup once per process and keeps its result, even a failure.
    static const bool ready = setup();
    if (!ready) return 0;
    static std::vector<uint32_t> frame(size_t(W) * (H + 1));
    ModuleCall defaults;
    // Resets the defaults on each run before they are copied, so both parsers work on local
    // states.
    extra3d_source(MSG_DEFAULTS, &defaults);
    gridconnect_source(MSG_DEFAULTS, &defaults);
    Extra3dState extra = extra3d_defaults;
    GridconnectState grid = gridconnect_state;
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    // With <=, empty input still gives one empty line, and "a\n" gives "a" and then an empty line.
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        ModuleCall call;
        call.slot = 1;
        // The parsers get a C string, so a zero byte inside the line ends it early.
        call.param_line = line.c_str();
        call.state = &extra;
        extra3d_source(MSG_PARSE, &call);
        call.state = &grid;
        gridconnect_source(MSG_PARSE, &call);
        start = end + 1;
    }
    // Clock and tick steps come from the size alone, so a given input repeats exactly: 300 bytes
    // give time 299100 and, cut to eight bits, 44 steps.
    time_now.store(static_cast<int32_t>(size * 997));
    ModuleCall tick;
    tick.state = &extra;
    tick.tick_steps = static_cast<uint8_t>(size);
    extra3d_source(MSG_TICK, &tick);
    ModuleCall render;
    render.slot = 1;
    uint32_t* target = frame.data();
    render.frame = &target;
    render.state = &extra;
    extra3d_source(MSG_RENDER, &render);
    render.state = &grid;
    gridconnect_source(MSG_RENDER, &render);
    return 0;
}
