// Fuzzes the parameter lines of the pin-field source: every input line goes to MSG_PARSE on a
// fresh state of slot 1, then the slot ticks a few times and renders one small frame. The
// tables are built once, without a mask (every pixel free), before the first input: seconds of
// work that libFuzzer's timeout of an input must not count.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "sources/pins/nadrel/nadrel.h"

namespace {
constexpr int32_t W = 96, H = 64;
std::vector<uint32_t> channel;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    screen_width = W, screen_height = H;
    channel.assign(size_t(W) * (H + 1), 0x203040);
    channel_buffers[5] = channel.data();
    ModuleCall call;
    nadrel_source(MSG_LOAD, &call);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint32_t> frame(size_t(W) * (H + 1));
    static auto state = std::make_unique<NadrelState>();
    time_now.store(0);
    ModuleCall defaults;
    nadrel_source(MSG_DEFAULTS, &defaults);
    *state = nadrel_state;
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        ModuleCall call;
        call.slot = 1;
        call.param_line = line.c_str();
        call.state = state.get();
        nadrel_source(MSG_PARSE, &call);
        start = end + 1;
    }
    for (int k = 0; k < 3; ++k) {
        time_now.store(static_cast<int32_t>(size * 997 + 3000 * k));
        ModuleCall tick;
        tick.slot = 1;
        tick.state = state.get();
        tick.tick_steps = static_cast<uint8_t>(size + 40 * k);
        nadrel_source(MSG_TICK, &tick);
    }
    ModuleCall render;
    render.slot = 1;
    uint32_t* target = frame.data();
    render.frame = &target;
    render.state = state.get();
    nadrel_source(MSG_RENDER, &render);
    return 0;
}
