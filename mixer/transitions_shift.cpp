// The shift and offset transitions: the result is built in scratch entry 0 from A and B,
// both left as they were, and then exchanged with the frame that holds the fader's result.
#include <cstring>

#include "gfx/pixel_ops.h"
#include "mixer/transitions_local.h"

namespace {
// Rows `first`.. of `src` as `count` rows of `dst` from row `at`, one block.
void rows(uint32_t* dst, int64_t at, const uint32_t* src, int64_t first, int64_t count) {
    if (count <= 0) return;
    const int64_t w = screen_width;
    std::memcpy(dst + at * w, src + first * w, size_t(count * w) * 4);
}

// Both inputs fetched whatever the value; `build(scratch, A, B)` and the hand-over.
template <class Build>
int32_t shift_kernel(int32_t op, FaderState* state, Build build) {
    if (op == FADER_OP_SELECT) state->param[0] = 0;
    if (op != FADER_OP_RENDER) return 0;
    const uint32_t* a = fader_fetch_a ? fader_fetch_a() : nullptr;
    const uint32_t* b = fader_fetch_b ? fader_fetch_b() : nullptr;
    if (!a || !b || !frame_scratch[0]) return 0;
    build(frame_scratch[0], a, b, state->value < 0 ? 0 : state->value > 255 ? 255 : state->value);
    swap_frame_buffers(fader_result_frame(), &frame_scratch[0]);
    return 0;
}
}  // namespace

int32_t fader_shift1(int32_t op, FaderState* state) {
    return shift_kernel(op, state, [](uint32_t* out, const uint32_t* a, const uint32_t* b, int32_t v) {
        const int64_t H = screen_height;
        // A leaves upwards with B behind it; from 128 on B comes down over A again.
        const uint32_t* top = v < 128 ? a : b;
        const uint32_t* bottom = v < 128 ? b : a;
        const int64_t s = (v < 128 ? v : 255 - v) * H / 127;
        rows(out, 0, top, s, H - s);
        rows(out, H - s, bottom, 0, s);
    });
}

int32_t fader_shift2(int32_t op, FaderState* state) {
    return shift_kernel(op, state, [](uint32_t* out, const uint32_t* a, const uint32_t* b, int32_t v) {
        const int64_t H = screen_height, s = v * H / 255;
        rows(out, 0, b, H - s, s);
        rows(out, s, a, 0, H - s);
    });
}

int32_t fader_offset(int32_t op, FaderState* state) {
    if (op == FADER_OP_RENDER && (state->value <= 0 || state->value >= 255)) {
        if (state->value <= 0 && fader_fetch_a) fader_fetch_a();
        if (state->value >= 255 && fader_fetch_b) fader_fetch_b();
        return 0;
    }
    return shift_kernel(op, state, [](uint32_t* out, const uint32_t* a, const uint32_t* b, int32_t v) {
        // B's colours pull A's pixels from the right and below; the pull grows to 127 and
        // shrinks again while B is added in and takes over.
        gfx_frame_displace(out, a, b, static_cast<uint8_t>(v < 128 ? v : 255 - v));
        if (v >= 128) gfx_frame_xfade_add2(out, b, 2 * v - 256, -1);
    });
}
