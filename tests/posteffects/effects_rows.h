// Effect rows switched on one at a time through the module, on a fixed procedural picture:
// the shared cases of the effect tests, the all-rows test and the thread tests.
#pragma once
#include <cstdint>
#include <vector>

#include "core/engine.h"
#include "core/registry.h"
#include "core/slots.h"
#include "platform/crt_rand.h"
#include "posteffects/module.h"
#include "posteffects/params.h"

// A picture with structure on every byte plane (fourth byte included), rows and columns
// distinct, plus the spare row: the same bytes for a size every time.
inline std::vector<uint32_t> effects_picture() {
    const int32_t w = screen_width, h = screen_height;
    std::vector<uint32_t> f(size_t(w) * size_t(h + 1));
    for (int32_t y = 0; y <= h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t b = uint32_t(x * 3 + y) & 255, g = uint32_t((x ^ y) + (x * y >> 7)) & 255;
            const uint32_t r = uint32_t(((x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2)) >> 6) & 255;
            const uint32_t a = uint32_t(x + 2 * y) & 255;
            f[size_t(y) * size_t(w) + size_t(x)] = a << 24 | r << 16 | g << 8 | b;
        }
    return f;
}

// MSG_RENDER of `channel`'s set on `frame`; the picture comes back in `frame` and the buffers
// the pass exchanged go back to their owners, so `frame` may be freed afterwards. Returns
// whether the pass left the frame pointer elsewhere.
inline bool effects_render(int channel, std::vector<uint32_t>& frame) {
    uint32_t* const own = frame.data();
    uint32_t* p = own;
    ModuleCall call;
    call.frame = &p;
    call.next_channel = -1;
    pe_send(channel, MSG_RENDER, &call);
    if (p == own) return false;
    std::copy(p, p + frame.size(), frame.begin());
    // Only this channel's entries: other channels' threads own theirs.
    for (uint32_t** pool : {frame_scratch, frame_scratch2, frame_scratch3, pe_feedback_frames, pe_merge_frames})
        if (pool[channel] == own) pool[channel] = p;
    return true;
}

// FNV-1a over the picture's rows (the spare row left out).
inline uint64_t effects_checksum(const std::vector<uint32_t>& frame) {
    uint64_t h = 1469598103934665603ull;
    const size_t n = size_t(screen_width) * size_t(screen_height);
    for (size_t i = 0; i < n; ++i) {
        h ^= frame[i];
        h *= 1099511628211ull;
    }
    return h;
}

// Everything off that the defaults leave on (ZOOM and MOSAIC wait for their sizes, SHIFT for
// its mode), so that only the rows a case switches on run.
inline void effects_all_off(PosteffectParams& s) {
    for (int e = 0; e < PE_EFFECTS; ++e) s.order[e] = e;
    s.pos_gen = 0;
}
