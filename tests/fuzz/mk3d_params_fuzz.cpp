// Fuzzes the model viewer's parameter lines: every input line goes to the parser of a fresh
// state, which then renders one small frame with a cube, a sequence and a torus loaded.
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
#include "gfx/tables.h"
#include "sources/model3d/mk3d.h"
#include "tools-host/modelwriter.h"

namespace {
constexpr int32_t W = 96, H = 64;

bool setup() {
    // The descriptor is left open because the pack is opened through its /proc/self/fd path.
    const int fd = memfd_create("velmora-fuzz-mk3d-params", 0);
    const std::string list = "cube.3d\ncube.3d,is,300\ntorus.3d,if,200\ntorus.3d\n";
    std::vector<uint8_t> pack;
    const std::vector<DatapackInput> entries = {
        {"3dview\\list.txt", std::vector<uint8_t>(list.begin(), list.end()), false},
        {"3dview\\cube.3d", model3d_file_bytes({model_cube(100)}), false},
        {"3dview\\torus.3d", model3d_file_bytes({model_torus(100, 30, 12, 8)}), false}};
    if (fd < 0 || !datapack_build(entries, pack, nullptr)) return false;
    if (pwrite(fd, pack.data(), pack.size(), 0) != static_cast<ssize_t>(pack.size())) return false;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (datapack_open_paths(path.c_str(), nullptr) != 0) return false;
    screen_width = W, screen_height = H;
    // Static, since blend_table keeps only a pointer to it after setup returns.
    static std::vector<uint8_t> blend(384 * 256);
    // Row k scales j by k / 127, capped at 255: row 64 turns 200 into 100, row 127 leaves it as it
    // is, row 255 gives 255. From row 256 on the factor falls again, from 127 / 127 down to 0 in
    // row 383.
    for (int k = 0; k < 384; ++k)
        for (int j = 0; j < 256; ++j) blend[size_t(k) * 256 + j] = uint8_t(std::min(255, j * (k < 256 ? k : 383 - k) / 127));
    blend_table = blend.data();
    static std::vector<uint32_t> kept[4];
    for (int k = 0; k < 4; ++k) {
        kept[k].assign(size_t(W) * (H + 1), 0);
        frame_scratch3[k] = kept[k].data();
    }
    ModuleCall call;
    // The load comes last because the model list and the models are read from the pack opened
    // above.
    mk3d_source(MSG_LOAD, &call);
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Setup runs on the first input only; if it fails, every later input returns at once too.
    static const bool ready = setup();
    if (!ready) return 0;
    static std::vector<uint32_t> frame(size_t(W) * (H + 1));
    Mk3dState state;
    mk3d_defaults(state);
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    // With <= the text after the last newline is parsed even when empty, so an empty input still
    // sends one empty line. A missing newline makes end the text's size, and start then passes it
    // and ends the loop.
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        ModuleCall call;
        call.state = &state;
        // The pointer is good only while this turn's line lives.
        call.param_line = line.c_str();
        mk3d_source(MSG_PARSE, &call);
        start = end + 1;
    }
    // The time depends on the input's size alone, so a replayed input renders at the same time: 10
    // bytes give 9970.
    time_now.store(static_cast<int32_t>(size * 997));
    ModuleCall render;
    render.slot = 1;
    render.state = &state;
    uint32_t* target = frame.data();
    render.frame = &target;
    mk3d_source(MSG_RENDER, &render);
    return 0;
}
