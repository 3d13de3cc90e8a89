/*
 * Builds a small particle scene in memory and drives the source's handler directly. The
 * constructor empties the source's global pictures and sets, puts the clock at 0 and fixes the
 * canvas at twice the screen size before it makes the pictures. Pictures, sets and clock are
 * globals, so only one world can be in use at a time, and the destructor empties them again. Ticks
 * move the shared clock themselves; renders use whatever time the test has set.
 */
#include "tests/sources/datavis/particles_fixture.h"

#include <algorithm>
#include <cstdlib>

#include "core/timing.h"
#include "data/picture.h"
#include "tests/gfx/gfx_fixture.h"
#include "tests/sources/picture_golden.h"

namespace {
// The canvas size for the pixel functions below, which receive only x and y; it must be set before
// a picture is made.
int32_t cw = 0, ch = 0;

// Falls from 255 at the centre to 1 in the far corner and never reaches 0. On a 640 x 360 canvas,
// (0, 0) has d = 500, and 255 - 500 * 254 / 500 = 1.
uint32_t mask_value(int32_t x, int32_t y) {
    const int32_t d = std::abs(x - cw / 2) + std::abs(y - ch / 2);
    return uint32_t(255 - std::min(254, d * 254 / (cw / 2 + ch / 2)));
}
uint8_t mask8(int32_t x, int32_t y) { return uint8_t(mask_value(x, y)); }
// An opaque disc of a quarter of the canvas height in radius, fully transparent around it.
uint32_t logo(int32_t x, int32_t y) {
    const int64_t dx = x - cw / 2, dy = y - ch / 2, r = ch / 4;
    return dx * dx + dy * dy < r * r ? 0xFF203080u : 0u;
}
uint32_t colour_row(int32_t x, int32_t) {
    static constexpr uint32_t row[8] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u,
                                        0xFF00FFFFu, 0xFFFF00FFu, 0xFF808080u, 0xFF102030u};
    return row[x % 8];
}
}  // namespace

uint32_t particles_test_hit(int32_t x, int32_t y) {
    if (x >= cw / 4 && x < 3 * cw / 4 && y >= ch / 4 && y < 3 * ch / 4)
        return 0xFF000000u | uint32_t(x & 255) << 16 | uint32_t(y & 255) << 8 | 0x40u;
    return 0xFFFFFFFFu;
}

void particles_reset_all() {
    for (Picture* p : {&particles_colours, &particles_hit_picture, &particles_reveal_picture, &particles_reveal_mask,
                       &particles_logo}) {
        free_picture(*p);
        *p = Picture{};
    }
    for (ParticlesSet& s : particles_sets) s = ParticlesSet{};
    particles_missing_logged = false;
}

ParticlesWorld::ParticlesWorld(int32_t width, int32_t height, bool pictures)
    : screen_(std::make_unique<ScreenSize>(width, height)), blend_(std::make_unique<TestBlendTable>()),
      width_(width), height_(height) {
    particles_reset_all();
    particles_state = ParticlesState{};
    time_now = 0;
    cw = 2 * width;
    ch = 2 * height;
    if (pictures) {
        particles_colours = make_picture32(8, 1, colour_row);
        particles_hit_picture = make_picture32(cw, ch, particles_test_hit);
        // Made a second time rather than shared, so that each picture owns its pixels and can be
        // freed on its own.
        particles_reveal_picture = make_picture32(cw, ch, particles_test_hit);
        particles_reveal_mask = make_picture8(cw, ch, mask8);
        particles_logo = make_picture32(cw, ch, logo);
        particles_logo.alpha_flag = 2;
    }
    // One row more than the screen has; the checksum leaves that row out.
    for (auto& f : frames_) f.assign(size_t(width) * (height + 1), 0);
}

ParticlesWorld::~ParticlesWorld() {
    particles_reset_all();
    time_now = 0;
}

uint64_t ParticlesWorld::checksum(int slot) const {
    return frame_print(frames_[slot].data(), size_t(width_) * height_);
}

int particles_call(int message, int slot, ParticlesState& state, uint32_t* frame, const char* line, uint8_t step) {
    ModuleCall call;
    call.slot = static_cast<uint8_t>(slot);
    call.state = &state;
    uint32_t* target = frame;
    call.frame = &target;
    call.param_line = line;
    call.tick_steps = step;
    return particles_source(message, &call);
}

void particles_tick_to(int slot, ParticlesState& state, int32_t until) {
    while (time_now.load() < until) {
        // At most 250, because the step count travels in a uint8_t. Going from 0 to 600 gives 250,
        // 250 and 100, and the clock moves before each tick.
        const int32_t step = std::min(250, until - time_now.load());
        time_now = time_now.load() + step;
        particles_call(MSG_TICK, slot, state, nullptr, nullptr, uint8_t(step));
    }
}
