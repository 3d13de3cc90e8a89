// Fuzzes the triangle video source: the input's first byte gives the length of a block of
// parameter lines (each into MSG_PARSE), the rest is a ".vec" file that is indexed, ticked
// and rendered in two render contexts at times before, during and after the slide, over a
// small model from a pack.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "sources/video/vectvid.h"
#include "tests/fuzz/fuzz_source.h"
#include "tools-host/modelwriter.h"

namespace {
constexpr int32_t W = 96, H = 64;

bool setup() {
    if (!fuzz_open_pack({{"demos\\nadrel\\lotus.3d", model3d_file_bytes({model_sphere(4.0f, 6, 8)}), false}}))
        return false;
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
    fuzz_parse_lines(vectvid_source, &state, text);
    for (int32_t t : {0, 6000, 14250, 40000}) {
        // The engine clock wraps; a start read from a line may lie near its end.
        time_now.store(static_cast<int32_t>(static_cast<uint32_t>(state.start) + static_cast<uint32_t>(t)));
        ModuleCall tick;
        tick.state = &state;
        tick.tick_steps = static_cast<uint8_t>(size + t);
        vectvid_source(MSG_TICK, &tick);
        for (uint8_t slot : {0, 1}) fuzz_render(vectvid_source, &state, frame.data(), slot);
    }
    return 0;
}
