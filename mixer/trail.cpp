// The motion trail: a ring of 17 frames and the time-distorted picture read from it through
// a per-pixel delay map, for the master stage and for sources that push their own frames.
#include <cstring>

#include "core/generator.h"
#include "core/mixer_state.h"
#include "mixer/mixer_local.h"

uint32_t* motion_trail = nullptr;
uint8_t* trail_map = nullptr;
int32_t trail_write_index = 0;
int32_t trail_map_cache[2] = {-1, -1};
std::mutex motion_trail_lock;

namespace {
// The amount: time_distort, or with its generator the sum held to 0..127. Amounts above 128
// act as 128, so that a bright map byte never wraps round to a short delay.
int32_t trail_amount() {
    const MixerState& m = mixer_state;
    int32_t a = m.time_distort_gen ? gen_apply(m.time_distort, m.mixer_gen, 0, 127, 0) : m.time_distort;
    return a < 0 ? 0 : (a > 128 ? 128 : a);
}

uint32_t* ring(int32_t i) { return motion_trail + size_t(i) * frame_pixels(); }

void build_map(int32_t a) {
    const size_t n = frame_pixels();
    const int32_t level = 2 * a;
    if (mixer_state.time_distort_type == 3) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(ring(trail_write_index));
        for (size_t i = 0; i < n; ++i) {
            const uint8_t* q = p + 4 * i;
            const int32_t grey = (((28 * q[0] + 151 * q[1]) >> 8) + ((76 * q[2]) >> 8)) & 255;
            trail_map[i] = static_cast<uint8_t>((grey * level) >> 8);
        }
        trail_map_cache[0] = trail_map_cache[1] = -1;
        return;
    }
    const int32_t index = mixer_state.time_distort_map;
    if (trail_map_cache[0] == a && trail_map_cache[1] == index) return;
    const Picture* map = index >= 0 && index < fader_map_count ? &fader_maps[index].map : nullptr;
    if (map && map->pixels && size_t(map->width) * size_t(map->height) >= n) {
        for (size_t i = 0; i < n; ++i) trail_map[i] = static_cast<uint8_t>((map->pixels[i] * level) >> 8);
    } else {
        std::memset(trail_map, 0, n);  // no such map: one frame of delay everywhere
    }
    trail_map_cache[0] = a;
    trail_map_cache[1] = index;
}

// Every pixel from two neighbouring ages of the ring (type 2: from one).
void blend(int32_t a, uint32_t* frame) {
    build_map(a);
    const uint8_t* E[17];
    for (int k = 0; k < 17; ++k)
        E[k] = reinterpret_cast<const uint8_t*>(ring((trail_write_index + 16 - k) % MOTION_TRAIL_FRAMES));
    const size_t n = frame_pixels();
    uint8_t* out = reinterpret_cast<uint8_t*>(frame);
    if (mixer_state.time_distort_type == 2) {
        for (size_t i = 0; i < n; ++i) std::memcpy(out + 4 * i, E[trail_map[i] >> 4] + 4 * i, 4);
        return;
    }
    // x0 + floor((x1 - x0) f / 16) = (x0 (16 - f) + x1 f) / 16 on all four bytes at once, each in
    // a 16-bit lane of a 64-bit word (4080 at most: no lane carries into the next).
    auto lanes = [](uint32_t x) {
        const uint64_t v = x;
        return (v & 0xFFu) | (v & 0xFF00u) << 8 | (v & 0xFF0000u) << 16 | (v & 0xFF000000u) << 24;
    };
    uint32_t* out32 = reinterpret_cast<uint32_t*>(out);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t d = trail_map[i], h = d >> 4, f = d & 15;
        uint32_t x0, x1;
        std::memcpy(&x0, E[h] + 4 * i, 4);
        std::memcpy(&x1, E[h + 1] + 4 * i, 4);
        const uint64_t r = ((lanes(x0) * (16 - f) + lanes(x1) * f) >> 4) & 0x00FF00FF00FF00FFull;
        out32[i] = static_cast<uint32_t>((r & 0xFF) | ((r >> 16) & 0xFF) << 8 | ((r >> 32) & 0xFF) << 16 | ((r >> 48) & 0xFF) << 24);
    }
}

void push(uint32_t* frame, int32_t* primed) {
    if (!motion_trail || !trail_map || !frame || frame_pixels() == 0) return;
    std::lock_guard<std::mutex> hold(motion_trail_lock);
    const int32_t a = trail_amount();
    if (!*primed) {
        for (int32_t i = 0; i < MOTION_TRAIL_FRAMES; ++i) frame_copy(ring(i), frame);
        *primed = 1;
    }
    frame_copy(ring(trail_write_index), frame);
    if (a != 0) blend(a, frame);
    trail_write_index = (trail_write_index + 1) % MOTION_TRAIL_FRAMES;
}
}  // namespace

void motion_trail_push(uint32_t* frame, int32_t* primed) { push(frame, primed); }

void mixer_time_distort() {
    if (mixer_state.time_distort_type == 0) {
        trail_primed = 0;
        return;
    }
    push(frame_output, &trail_primed);
}
