// Fuzzes the parameter lines of the old-school sources: every input line goes to MSG_PARSE of
// the curves', the noise's and the plasma's slot copies after a fresh MSG_DEFAULTS; then each
// ticks by a step the input's size picks and renders one small frame (the plasma serving a
// slow rebuild of table 1 for one input size in 64), and the K77 title renders at a show time
// the input's size picks (before its start, whole, breaking up or over).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "sources/oldschool/curves.h"
#include "sources/oldschool/k77intro.h"
#include "sources/oldschool/plasma.h"
#include "sources/oldschool/trombel.h"

namespace {
constexpr int32_t W = 48, H = 27;

bool setup() {
    screen_width = W, screen_height = H;
    ModuleCall load;
    plasma_source(MSG_LOAD, &load);
    return !load.load_failed;
}

void message(ModuleProc proc, int msg, void* state, uint32_t* frame = nullptr, const char* line = nullptr,
             uint8_t steps = 0) {
    ModuleCall call;
    call.slot = 1;
    call.state = state;
    uint32_t* target = frame;
    call.frame = &target;
    call.param_line = line;
    call.tick_steps = steps;
    proc(msg, &call);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = setup();
    if (!ready) return 0;
    static std::vector<uint32_t> frame(size_t(W) * (H + 1));
    static CurvePath paths[CURVE_PATHS];
    static TrombelState noise;
    static PlasmaState plasma;
    time_now.store(1000);
    message(curves_source, MSG_DEFAULTS, paths);
    std::copy(curve_paths, curve_paths + CURVE_PATHS, paths);
    message(trombel_source, MSG_DEFAULTS, &noise);
    noise = trombel_state;
    message(plasma_source, MSG_DEFAULTS, &plasma);
    plasma = plasma_state;
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        message(curves_source, MSG_PARSE, paths, nullptr, line.c_str());
        message(trombel_source, MSG_PARSE, &noise, nullptr, line.c_str());
        message(plasma_source, MSG_PARSE, &plasma, nullptr, line.c_str());
        start = end + 1;
    }
    const uint8_t steps = static_cast<uint8_t>(size * 37);
    message(curves_source, MSG_TICK, paths, nullptr, nullptr, steps);
    message(trombel_source, MSG_TICK, &noise, nullptr, nullptr, steps);
    static constexpr int32_t times[5] = {-70000, 500, 2600, 3100, 9000};
    time_now.store(1000 + times[size % 5]);
    plasma.gen1 = static_cast<uint8_t>(size % 64 == 3);
    message(curves_source, MSG_RENDER, paths, frame.data());
    message(trombel_source, MSG_RENDER, &noise, frame.data());
    message(plasma_source, MSG_RENDER, &plasma, frame.data());
    int32_t intro_start = 1000;
    message(k77intro_source, MSG_RENDER, &intro_start, frame.data());
    return 0;
}
