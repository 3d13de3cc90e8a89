/*
 * Builds a small world of engine globals around the pin source, so that tests can send it messages
 * directly. A NadrelWorld points the screen size and channel buffer 5 at its own values, loads the
 * source if needed, then zeroes the inputs. Tests then call the handler with their own state and
 * frame, and hash the result. The globals are shared, so overlapping worlds must end in reverse
 * order.
 */
#include "tests/sources/pins/nadrel_fixture.h"

#include "tests/sources/picture_golden.h"

#include <cstring>

#include "core/engine.h"
#include "core/mixer_state.h"
#include "core/timing.h"
#include "data/tga.h"
#include "tests/gfx/gfx_fixture.h"

// The edge itself is free: x = 1259 on the centre row gives 299 * 299 and is blocked, x = 1260
// gives exactly 90000 and is not.
bool nadrel_test_mask_blocked(int32_t x, int32_t y) {
    const int32_t dx = x - 960, dy = y - 540;
    return dx * dx + dy * dy < 300 * 300;
}

std::vector<uint8_t> nadrel_mask_tga(int32_t width, int32_t height, bool (*blocked)(int32_t, int32_t)) {
    std::vector<uint8_t> pixels(size_t(width) * height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) pixels[size_t(y) * width + x] = blocked(x, y) ? 255 : 0;
    std::vector<uint8_t> out;
    tga_encode(out, pixels.data(), width, height, 1);
    return out;
}

namespace {
bool loaded = false;
}

void nadrel_load_once() {
    if (loaded) return;
    // The pack is a local, so it exists only around the MSG_LOAD call.
    PackFolder pack({{NADREL_MASK_NAME, nadrel_mask_tga(NADREL_MASK_W, NADREL_MASK_H, nadrel_test_mask_blocked)}});
    ModuleCall call;
    nadrel_source(MSG_LOAD, &call);
    loaded = true;
}

NadrelWorld::NadrelWorld(int32_t width, int32_t height, bool reload)
    : width_(width), height_(height), saved_width_(screen_width), saved_height_(screen_height) {
    screen_width = width;
    screen_height = height;
    // One row more than the picture; checksum() leaves that row out.
    const size_t n = size_t(width) * (height + 1);
    channel_.resize(n);
    // Repeatable noise with each channel at most 63: i = 1 gives 0x1E3739.
    for (size_t i = 0; i < n; ++i) channel_[i] = uint32_t((i * 2654435761u) >> 8) & 0x3F3F3Fu;
    saved_channel_ = channel_buffers[5];
    channel_buffers[5] = channel_.data();
    for (auto& f : frames_) f.assign(n, 0);
    if (reload) loaded = false;
    nadrel_load_once();
    // Cleared after the load, so nothing it leaves here reaches a test.
    std::memset(nadrel_views, 0, sizeof nadrel_views);
    std::memset(spectrum_data, 0, sizeof spectrum_data);
    std::memset(mixer_frame.slot_refs, 0, sizeof mixer_frame.slot_refs);
    nadrel_wave_amplitude = 0;
    time_now = 0;
}

NadrelWorld::~NadrelWorld() {
    // Without this the global would point into channel_ after it is freed.
    channel_buffers[5] = saved_channel_;
    screen_width = saved_width_;
    screen_height = saved_height_;
}

uint64_t NadrelWorld::checksum(int slot) const { return frame_print(frames_[slot].data(), count()); }


int nadrel_call(int message, int slot, NadrelState& state, uint32_t* frame, const char* line, uint8_t step) {
    ModuleCall call;
    call.slot = static_cast<uint8_t>(slot);
    call.state = &state;
    // The handler gets the address of this copy, so the caller's pointer can't change.
    uint32_t* target = frame;
    call.frame = &target;
    call.param_line = line;
    call.tick_steps = step;
    return nadrel_source(message, &call);
}

std::unique_ptr<NadrelState> nadrel_fresh() {
    auto state = std::make_unique<NadrelState>();
    // Whatever this call writes to *state is replaced by the copy below.
    nadrel_call(MSG_DEFAULTS, 0, *state);
    *state = nadrel_state;
    return state;
}

// Call it after constructing a world, which zeroes the spectrum.
void nadrel_set_spectrum(float value, float step) {
    for (int i = 0; i < SPECTRUM_SIZE; ++i) spectrum_data[i] = value + step * static_cast<float>(i);
}
