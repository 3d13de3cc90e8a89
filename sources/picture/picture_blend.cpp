// The layer blends of the two-layer picture sources.
#include "sources/picture/picture_blend.h"

#include "core/engine.h"
#include "gfx/pixel_ops.h"
#include "mixer/mixer.h"

// Checks its arguments, then hands the two frames to the one routine chosen by blend; a rejected
// call leaves frames and pointers as they were. The channel is checked because it indexes
// key_ramps, whose ramp is built just before the keyed blend reads it. Callers must read both
// frame pointers again afterwards, as type 7 exchanges them.
void picture_blend_layers(int32_t channel, uint32_t** slot_frame, uint32_t** scratch_frame, int32_t blend,
                          int32_t level) {
    if (!slot_frame || !scratch_frame || !*slot_frame || !*scratch_frame) return;
    if (level < 1 || level > 254 || blend < 0 || blend >= PICTURE_BLEND_TYPES) return;
    if (channel < 0 || channel > 3) return;
    uint32_t* a = *slot_frame;
    uint32_t* b = *scratch_frame;
    const int32_t L = level;
    switch (blend) {
        case 0: gfx_frame_blend(a, b, L, -1); break;
        case 1:
            fader_build_key_ramp(channel, 0);
            gfx_frame_blend_lumakey(key_ramps[channel].weights, a, b, L, -1);
            break;
        case 2: frame_lumashade(channel, a, b, L); break;
        case 3: gfx_frame_xfade_mul(a, b, L); break;
        case 4: gfx_frame_xfade_add(a, b, L, -1); break;
        case 5: gfx_frame_xfade_add2(a, b, L, -1); break;
        case 6: gfx_frame_xfade_sub(a, b, L); break;
        case 7:
            // Layer 2 displaced by itself reading layer 1, then (upper half) blended toward it.
            if (L < 127) {
                gfx_frame_displace(b, a, b, static_cast<uint8_t>(L));
            } else {
                // Above the middle the displacement shrinks while the blend grows: L = 200
                // displaces by 55 and blends at 144.
                gfx_frame_displace(b, a, b, static_cast<uint8_t>(255 - L));
                gfx_frame_blend(b, a, 2 * L - 256, -1);
            }
            swap_frame_buffers(slot_frame, scratch_frame);
            break;
        case 8: frame_key_bright(a, b, L); break;
        case 9: frame_key_dark(a, b, 255 - L); break;
        default: break;
    }
}
