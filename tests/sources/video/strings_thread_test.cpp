// The spectrum strings in slots 1, 2 and 3 at once, one string and five strings: each slot's
// frames match the same frames rendered alone (the generator and the render contexts are the
// rendering thread's and the slot's own; the shader request is the only shared write).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "gfx/shaders/glshaders.h"
#include "sources/video/strings.h"
#include "tests/sources/picture_golden.h"

namespace {
constexpr int32_t W = 320, H = 240, FRAMES = 3;

uint64_t render(int slot, StringsState s) {
    std::vector<uint32_t> frame(size_t(W) * (H + 1));
    uint64_t sum = 0;
    for (int f = 0; f < FRAMES; ++f) {
        uint32_t* target = frame.data();
        ModuleCall call;
        call.slot = static_cast<uint8_t>(slot);
        call.state = &s;
        call.frame = &target;
        strings_source(MSG_RENDER, &call);
        sum = sum * 31 + frame_print(frame.data(), size_t(W) * H);
    }
    return sum;
}

StringsState with(const char* line) {
    ModuleCall defaults;
    strings_source(MSG_DEFAULTS, &defaults);
    StringsState s = strings_defaults;
    ModuleCall parse;
    parse.state = &s;
    parse.param_line = line;
    strings_source(MSG_PARSE, &parse);
    return s;
}
}  // namespace

TEST(StringsThreads, SlotsRenderAtOnceAsAlone) {
    screen_width = W, screen_height = H;
    time_now = 3000;
    for (int k = 0; k < 20; ++k) spectrum_data[k] = 0.03f * float(k);
    const StringsState states[4] = {{}, with("type,1"), with("type,0"), with("fade,1")};
    StringsState third = states[3];
    third.type = 2;
    const StringsState use[4] = {states[0], states[1], states[2], third};
    uint64_t alone[4] = {}, together[4] = {};
    for (int slot = 1; slot < 4; ++slot) alone[slot] = render(slot, use[slot]);
    std::vector<std::thread> threads;
    for (int slot = 1; slot < 4; ++slot) threads.emplace_back([&, slot] { together[slot] = render(slot, use[slot]); });
    for (std::thread& t : threads) t.join();
    for (int slot = 1; slot < 4; ++slot) EXPECT_EQ(together[slot], alone[slot]) << "slot " << slot;
    EXPECT_NE(alone[1], alone[2]);
    EXPECT_NE(alone[1], alone[3]);
    glshaders_apply_request();
}
