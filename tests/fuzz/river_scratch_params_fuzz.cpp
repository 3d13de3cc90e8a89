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
#include "sources/datavis/btcriver.h"
#include "sources/pins/scratch.h"
#include "tests/fuzz/fuzz_source.h"

namespace {
constexpr int32_t W = 96, H = 64;

void tick(int (*proc)(int, ModuleCall*), void* state) {
    ModuleCall call;
    call.slot = 2;
    call.state = state;
    call.tick_steps = 40;
    proc(MSG_TICK, &call);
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
    fuzz_each_line(text, [&](const std::string& line) {
        fuzz_parse(btcriver_source, &river, line, 2);
        fuzz_parse(scratch_source, &scratch, line, 2);
    });
    BtcriverState back = btcriver_state;
    for (const std::string& line : fuzz_saved_lines(btcriver_source, &river))
        fuzz_parse(btcriver_source, &back, line, 2);
    if (back.red_level != river.red_level || back.green_level != river.green_level || back.blue_level != river.blue_level)
        __builtin_trap();
    time_now.store(static_cast<int32_t>(1000 + size));
    fuzz_render(btcriver_source, &river, frame.data(), 2);
    tick(scratch_source, &scratch);
    fuzz_render(scratch_source, &scratch, frame.data(), 2);
    return 0;
}
