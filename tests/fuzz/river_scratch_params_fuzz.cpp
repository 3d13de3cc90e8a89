// Fuzzes the parameter lines of the data river and the scratch source: every input line goes
// to MSG_PARSE of each on a fresh state, then each saves its lines and ticks and renders one
// small frame; the river's saved lines must parse back to the same levels.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "sources/btcriver.h"
#include "sources/scratch.h"

namespace {
constexpr int32_t W = 96, H = 64;

void send(int (*proc)(int, ModuleCall*), int message, void* state, uint32_t* frame, const char* line = nullptr) {
    ModuleCall call;
    call.slot = 2;
    call.state = state;
    uint32_t* target = frame;
    call.frame = &target;
    call.param_line = line;
    call.tick_steps = 40;
    proc(message, &call);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    screen_width = W, screen_height = H;
    static std::vector<uint32_t> frame(size_t(W) * H);
    time_now.store(0);
    ModuleCall defaults;
    btcriver_source(MSG_DEFAULTS, &defaults);
    scratch_source(MSG_DEFAULTS, &defaults);
    BtcriverState river = btcriver_state;
    ScratchState scratch = scratch_state;
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        send(btcriver_source, MSG_PARSE, &river, nullptr, line.c_str());
        send(scratch_source, MSG_PARSE, &scratch, nullptr, line.c_str());
        start = end + 1;
    }
    std::vector<std::string> lines;
    ModuleCall save;
    save.state = &river;
    save.save_context = &lines;
    save.save_line = [](void* context, const char* line) { static_cast<std::vector<std::string>*>(context)->push_back(line); };
    btcriver_source(MSG_SAVE, &save);
    BtcriverState back = btcriver_state;
    for (const std::string& line : lines) send(btcriver_source, MSG_PARSE, &back, nullptr, line.c_str());
    if (back.red_level != river.red_level || back.green_level != river.green_level || back.blue_level != river.blue_level)
        __builtin_trap();
    time_now.store(static_cast<int32_t>(1000 + size));
    send(btcriver_source, MSG_RENDER, &river, frame.data());
    send(scratch_source, MSG_TICK, &scratch, nullptr);
    send(scratch_source, MSG_RENDER, &scratch, frame.data());
    return 0;
}
