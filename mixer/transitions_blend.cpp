// The blend transitions: the whole of B into the whole of A by one arithmetic rule per byte,
// through the 2D library's frame operations ("alfa" through the blend table itself).
#include "gfx/pixel_ops.h"
#include "gfx/tables.h"
#include "mixer/transitions_local.h"

namespace {
// Each byte of blue, green and red: row (127 - r) at A plus row r at B, r = alpha(B) * v / 512.
void alfa_blend(uint32_t* a, const uint32_t* b, int32_t v, size_t n) {
    const uint8_t* table = blend_table;
    uint8_t* d = reinterpret_cast<uint8_t*>(a);
    const uint8_t* s = reinterpret_cast<const uint8_t*>(b);
    for (size_t i = 0; i < n; ++i) {
        uint8_t* p = d + 4 * i;
        const uint8_t* q = s + 4 * i;
        const int r = (q[3] * v) >> 9;
        const uint8_t* keep = table + (127 - r) * 256;
        const uint8_t* take = table + r * 256;
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(keep[p[c]] + take[q[c]]);
    }
}
}  // namespace

int32_t fader_cross(int32_t op, FaderState* state) {
    return fader_ab_kernel(op, state, [](uint32_t* a, const uint32_t* b, int32_t v) {
        // The blend takes pixels two at a time: pieces of whole pairs cover what it covers.
        const auto n = static_cast<int64_t>(frame_pixels());
        mixer_slice_range(n / 2 * 2, 64, [a, b, v](int64_t first, int64_t end) {
            gfx_frame_blend(a + first, b + first, v, static_cast<int32_t>(end - first));
        });
    });
}

int32_t fader_add(int32_t op, FaderState* state) {
    return fader_ab_kernel(op, state, [](uint32_t* a, const uint32_t* b, int32_t v) { gfx_frame_xfade_add(a, b, v, -1); });
}

int32_t fader_addsatur(int32_t op, FaderState* state) {
    return fader_ab_kernel(op, state, [](uint32_t* a, const uint32_t* b, int32_t v) { gfx_frame_xfade_add2(a, b, v, -1); });
}

int32_t fader_dif(int32_t op, FaderState* state) {
    return fader_ab_kernel(op, state, [](uint32_t* a, const uint32_t* b, int32_t v) { gfx_frame_xfade_sub(a, b, v); });
}

int32_t fader_colorize(int32_t op, FaderState* state) {
    return fader_ab_kernel(op, state, [](uint32_t* a, const uint32_t* b, int32_t v) { gfx_frame_xfade_mul(a, b, v); });
}

// Blends at 255 as at any other value: B's own alpha decides how much of it shows.
int32_t fader_alfa(int32_t op, FaderState* state) {
    if (op == FADER_OP_SELECT) state->param[0] = 0;
    if (op != FADER_OP_RENDER) return 0;
    const int32_t v = state->value;
    if (v <= 0) {
        if (fader_fetch_a) fader_fetch_a();
        return 0;
    }
    uint32_t* a = fader_fetch_a ? fader_fetch_a() : nullptr;
    const uint32_t* b = fader_fetch_b_apart();
    if (a && b && a != b && blend_table) alfa_blend(a, b, v > 255 ? 255 : v, frame_pixels());
    return 0;
}
