// Frame blend by mix mode: the output shaders' way of putting their result over the frame.
#include <cstring>

#include "core/engine.h"
#include "gfx/pixel_ops.h"
#include "mixer/mixer.h"
#include "posteffects/posteffects.h"

// Mixes frame b into frame a by one of ten modes and a level from 0 to 255, leaving the result in
// a. The blend routines write over their first frame, so reverse swaps the operands, lets b take
// the result and copies it back to a. Offset mode builds its picture in a scratch frame instead. A
// missing frame, one frame given twice or an empty screen leaves both frames untouched.
void frame_blend_mode(uint32_t* const* a_cell, uint32_t* const* b_cell, int32_t level, int32_t mode,
                      int32_t reverse, int32_t /*generator*/) {
    if (!a_cell || !b_cell) return;
    uint32_t* const a = *a_cell;
    uint32_t* const b = *b_cell;
    if (!a || !b || a == b || screen_width <= 0 || screen_height <= 0) return;
    const size_t frame_bytes = size_t(screen_width) * size_t(screen_height) * 4;
    level = level < 0 ? 0 : (level > 255 ? 255 : level);
    if (mode < 0 || mode > 9) {
        if (reverse) std::memcpy(a, b, frame_bytes);
        return;
    }
    uint32_t* first = a;
    uint32_t* second = b;
    if (reverse) {
        first = b, second = a;
        // The level counts towards second, so swapped operands need the complement: 200 becomes
        // 55.
        if (mode != BLEND_LUMASHADE) level = 255 - level;
    }
    switch (mode) {
        case BLEND_CROSS: gfx_frame_blend(first, second, level, -1); break;
        case BLEND_LUMAKEY:
            fader_build_key_ramp(0, 0);
            gfx_frame_blend_lumakey(key_ramps[0].weights, first, second, level, -1);
            break;
        case BLEND_LUMASHADE: frame_lumashade(0, first, second, level); break;
        case BLEND_COLORIZE: gfx_frame_xfade_mul(first, second, level); break;
        case BLEND_ADD: gfx_frame_xfade_add(first, second, level, -1); break;
        case BLEND_ADDSATUR: gfx_frame_xfade_add2(first, second, level, -1); break;
        case BLEND_DIF: gfx_frame_xfade_sub(first, second, level); break;
        case BLEND_OFFSET: {
            // Displacement rises to 127 at the middle of the range and falls back to 0 at 255,
            // while the crossfade towards `second` rises from 0 to 254 over the upper half.
            uint32_t* s = frame_scratch[0];
            if (!s || s == a || s == b) return;
            if (level < 128) {
                gfx_frame_displace(s, first, second, static_cast<uint8_t>(level));
            } else {
                gfx_frame_displace(s, first, second, static_cast<uint8_t>(255 - level));
                // At level 200 the displacement is 55 and this crossfade 144.
                gfx_frame_blend(s, second, 2 * level - 256, -1);
            }
            std::memcpy(a, s, frame_bytes);
            return;
        }
        case BLEND_LUMACUT: frame_key_bright(first, second, level); break;
        // Under reverse the two inversions cancel: an incoming 200 arrives here as 200.
        case BLEND_LUMACUTINV: frame_key_dark(first, second, 255 - level); break;
        default: break;
    }
    // In reverse the result lies in b, whose own picture is gone by now.
    if (reverse) std::memcpy(a, b, frame_bytes);
}
