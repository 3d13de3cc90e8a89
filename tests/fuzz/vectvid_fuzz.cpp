// Fuzzes the triangle video source: the input's first byte gives the length of a block of
// parameter lines (each into MSG_PARSE), the rest is a ".vec" file that is indexed, ticked
// and rendered in two render contexts at times before, during and after the slide, over a
// small model from a pack.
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
#include "sources/vectvid.h"
#include "tools-host/modelwriter.h"

namespace {
constexpr int32_t W = 96, H = 64;

bool setup() {
    const int fd = memfd_create("velmora-fuzz-vectvid", 0);
    const std::vector<DatapackInput> entries = {
        {"demos\\nadrel\\lotus.3d", model3d_file_bytes({model_sphere(4.0f, 6, 8)}), false}};
    std::vector<uint8_t> pack;
    if (fd < 0 || !datapack_build(entries, pack, nullptr)) return false;
    if (pwrite(fd, pack.data(), pack.size(), 0) != static_cast<ssize_t>(pack.size())) return false;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (datapack_open_paths(path.c_str(), nullptr) != 0) return false;
    screen_width = W, screen_height = H;
    vectvid_load();  // the videos are missing: both start without frames
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = setup();
    if (!ready || size == 0) return 0;
    static std::vector<uint32_t> frame(size_t(W) * H);
    const size_t text_size = std::min<size_t>(data[0], size - 1);
    const std::string text(reinterpret_cast<const char*>(data + 1), text_size);
    VectvidVideo& video = vectvid_videos[size % 2];
    video.bytes.assign(data + 1 + text_size, data + size);
    video.size = static_cast<int32_t>(video.bytes.size());
    video.frame_count = vectvid_index_frames(video.bytes.data(), video.size, video.index);

    ModuleCall defaults;
    vectvid_source(MSG_DEFAULTS, &defaults);
    VectvidState state = vectvid_block;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        ModuleCall call;
        call.param_line = line.c_str();
        call.state = &state;
        vectvid_source(MSG_PARSE, &call);
        start = end + 1;
    }
    for (int32_t t : {0, 6000, 14250, 40000}) {
        time_now.store(state.start + t);
        ModuleCall tick;
        tick.state = &state;
        tick.tick_steps = static_cast<uint8_t>(size + t);
        vectvid_source(MSG_TICK, &tick);
        for (uint8_t slot : {0, 1}) {
            ModuleCall render;
            render.slot = slot;
            uint32_t* target = frame.data();
            render.frame = &target;
            render.state = &state;
            vectvid_source(MSG_RENDER, &render);
        }
    }
    return 0;
}
