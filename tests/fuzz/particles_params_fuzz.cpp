// Fuzzes the parameter lines of the particle source: every input line goes to MSG_PARSE on slot
// 1's state after a fresh MSG_DEFAULTS, then the slot ticks three times and renders one small
// frame at a scene time the input's size picks (opening, landing or reveal). The five pictures are made in
// memory once at the canvas size of a 48 x 27 screen.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/memory.h"
#include "core/timing.h"
#include "sources/datavis/particles/particles.h"

namespace {
constexpr int32_t W = 48, H = 27, CW = 2 * W, CH = 2 * H;

Picture picture(int32_t w, int32_t h, uint8_t kind, uint32_t (*value)(int32_t, int32_t)) {
    Picture p;
    p.kind = kind;
    p.width = w;
    p.height = h;
    const int bpp = kind == PICTURE_GREY ? 1 : 4;
    alloc_mem(&p.pixels, size_t(w) * h * bpp, true);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t v = value(x, y);
            for (int b = 0; b < bpp; ++b) p.pixels[(size_t(y) * w + x) * bpp + b] = uint8_t(v >> (8 * b));
        }
    return p;
}

bool setup() {
    screen_width = W, screen_height = H;
    particles_colours = picture(5, 1, PICTURE_COLOR, [](int32_t x, int32_t) { return 0xFF000000u | uint32_t(x) * 0x332211u; });
    const auto target = [](int32_t x, int32_t y) {
        return x > CW / 4 && x < 3 * CW / 4 && y > CH / 4 ? 0xFF4080C0u : 0xFFFFFFFFu;
    };
    particles_hit_picture = picture(CW, CH, PICTURE_COLOR, target);
    particles_reveal_picture = picture(CW, CH, PICTURE_COLOR, target);
    particles_reveal_mask = picture(CW, CH, PICTURE_GREY, [](int32_t x, int32_t y) { return uint32_t((x * 7 + y * 3) & 255); });
    particles_logo = picture(CW, CH, PICTURE_COLOR, [](int32_t x, int32_t y) { return uint32_t(x * y) << 24 | 0x102030u; });
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = setup();
    if (!ready) return 0;
    static std::vector<uint32_t> frame(size_t(W) * (H + 1));
    static ParticlesState state;
    time_now.store(0);
    ModuleCall defaults;
    defaults.slot = 1;
    particles_source(MSG_DEFAULTS, &defaults);
    state = particles_state;
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        ModuleCall call;
        call.slot = 1;
        call.param_line = line.c_str();
        call.state = &state;
        particles_source(MSG_PARSE, &call);
        start = end + 1;
    }
    // A few ticks just after the first births, then the render at a later time: an unticked
    // slot's particles stand while the timed parts go on.
    for (int k = 1; k <= 3; ++k) {
        time_now.store(800 + 250 * k);
        ModuleCall tick;
        tick.slot = 1;
        tick.state = &state;
        tick.tick_steps = 250;
        particles_source(MSG_TICK, &tick);
    }
    static constexpr int32_t times[4] = {3000, 4800, 9000, 14000};
    time_now.store(times[size % 4]);
    ModuleCall render;
    render.slot = 1;
    uint32_t* target = frame.data();
    render.frame = &target;
    render.state = &state;
    particles_source(MSG_RENDER, &render);
    return 0;
}
