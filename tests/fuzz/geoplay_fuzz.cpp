// Fuzzes the line-video playlist source: the input's first byte gives the length of a text
// block that is read as a playlist (naming videos of a small pack) and then sent line by line
// into MSG_PARSE; the rest is a ".vcv" file, added to the playlist, indexed, ticked and drawn
// in both displays.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/engine.h"
#include "sources/video/geoplay.h"
#include "tests/fuzz/fuzz_source.h"

namespace {
constexpr int32_t W = 96, H = 64;

std::vector<uint8_t> small_video() {
    std::vector<uint8_t> v = {0xff, 0xff, 10, 10, 200, 100, 255, 0, 0, 255, 50, 200};
    v.insert(v.end(), 7, 0xff);
    v.insert(v.end(), {2, 1, 1, 2, 3, 4, 5, 6});
    return v;
}

bool setup() {
    if (!fuzz_open_pack({{"geoplay\\a.vcv", small_video(), false}, {"geoplay\\b.vcv", small_video(), false}}))
        return false;
    screen_width = W, screen_height = H;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = setup();
    if (!ready || size == 0) return 0;
    static std::vector<uint32_t> frame(size_t(W) * H);
    const size_t text_size = std::min<size_t>(data[0], size - 1);
    const std::string text(reinterpret_cast<const char*>(data + 1), text_size);
    geoplay_unload();
    geoplay_read_playlist(text);
    if (geoplay_videos.size() < GEOPLAY_MAX_VIDEOS) {
        GeoplayVideo video;
        video.name = "fuzz.vcv";
        video.bytes.assign(data + 1 + text_size, data + size);
        video.size = static_cast<int32_t>(video.bytes.size());
        geoplay_index_frames(video);
        geoplay_videos.push_back(std::move(video));
    }

    ModuleCall defaults;
    geoplay_source(MSG_DEFAULTS, &defaults);
    GeoplayState state = geoplay_block;
    state.video = static_cast<int32_t>(geoplay_videos.size()) - 1;
    fuzz_parse_lines(geoplay_source, &state, text, static_cast<uint8_t>(size % 6));
    for (int round = 0; round < 3; ++round) {
        ModuleCall tick;
        tick.slot = static_cast<uint8_t>(round);
        tick.state = &state;
        tick.tick_steps = static_cast<uint8_t>(size * 7 + round * 31);
        geoplay_source(MSG_TICK, &tick);
        for (uint8_t disp : {0, 1}) {
            state.disp_type = disp;
            fuzz_render(geoplay_source, &state, frame.data(), static_cast<uint8_t>(round));
        }
    }
    return 0;
}
