// Fuzzes the logo show: the input's lines go to MSG_PARSE on a fresh slot state, then the slot
// renders one small frame at a show time taken from the input; the input's bytes are also
// packed as a mask of the small screen (pixels inside where four bytes read 0xFF000000).
// The load runs once, on a pack without the show's files (no circles, no walks).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "sources/datavis/logoshow/ulmologo.h"
#include "tests/fuzz/fuzz_source.h"

namespace {
constexpr int32_t W = 64, H = 40;

bool setup() {
    screen_width = W, screen_height = H;
    ModuleCall call;
    ulmologo_source(MSG_LOAD, &call);
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = setup();
    if (!ready) return 0;
    static std::vector<uint32_t> frame(size_t(W) * (H + 1));
    time_now.store(0);
    ModuleCall defaults;
    ulmologo_source(MSG_DEFAULTS, &defaults);
    UlmologoState state = ulmologo_state;
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz_parse_lines(ulmologo_source, &state, text, 1);
    int32_t at = 0;
    std::memcpy(&at, data, std::min(size, sizeof at));
    time_now.store(at);
    // Slots beyond the last are refused.
    fuzz_render(ulmologo_source, &state, frame.data(), static_cast<uint8_t>(size % 8));

    std::vector<uint32_t> mask(size_t(W) * H, 0xFFFFFFFFu), colours(size_t(W) * H, 0x00808080u);
    std::memcpy(mask.data(), data, std::min(size, mask.size() * 4));
    std::vector<LogoCircle> circles(64);
    int32_t count = 0;
    logo_pack_circles(mask.data(), colours.data(), circles.data(), &count, static_cast<int32_t>(circles.size()));
    if (count < 0 || count > 64) __builtin_trap();
    std::vector<LogoPoint> points(size_t(count) + 1);
    logo_circles_to_points(points.data(), circles.data(), count);
    return 0;
}
