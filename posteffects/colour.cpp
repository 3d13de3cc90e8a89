// GRAY, LEVELS and SATURATION: whole-frame colour operations of the 2D library.
#include "gfx/pixel_ops.h"
#include "mixer/mixer.h"
#include "posteffects/module.h"

// Tests whether three colour effects have anything to do and applies them to the call's frame in
// place. The tests read the stored set, while the level and saturation steps work on values
// modulated for the call's slot and return early when those turn out neutral. Grey and saturation
// split the pixels into slices, and the tint takes the frame in one call.
uint8_t pe_gray_active(const PosteffectParams& set) { return set.gray; }

uint8_t pe_levels_active(const PosteffectParams& set) {
    // A generator counts even at level 255, since it may pull the level down later.
    return (set.red_level < 255 || set.green_level < 255 || set.blue_level < 255 || set.red_level_gen ||
            set.green_level_gen || set.blue_level_gen)
               ? 1
               : 0;
}

uint8_t pe_saturation_active(const PosteffectParams& set) {
    return set.saturation && (set.saturation_level != 64 || set.saturation_level_gen) ? 1 : 0;
}

// GRAY and SATURATION work pixel by pixel: their pieces run on the idle render threads too.
void pe_gray_apply(ModuleCall* call) {
    uint32_t* const frame = *call->frame;
    mixer_slice_range(gfx_frame_pair_pixels(), 64, [frame](int64_t first, int64_t end) {
        gfx_pixels_greyscale(frame + first, end - first);
    });
}

void pe_levels_apply(ModuleCall* call) {
    PosteffectParams& s = pe_call_set(call);
    const int ch = call->slot;
    const int32_t r = pe_modulated(s, ch, &s.red_level, s.red_level_gen, 0, 255, 0);
    const int32_t g = pe_modulated(s, ch, &s.green_level, s.green_level_gen, 0, 255, 0);
    const int32_t b = pe_modulated(s, ch, &s.blue_level, s.blue_level_gen, 0, 255, 0);
    if (r >= 255 && g >= 255 && b >= 255) return;
    // Clamping keeps a value out of its neighbour's byte: 255, 128, 0 packs to 0xffff8000.
    const auto byte = [](int32_t v) { return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    gfx_frame_tint(*call->frame, 0xff000000u | byte(r) << 16 | byte(g) << 8 | byte(b));
}

void pe_saturation_apply(ModuleCall* call) {
    PosteffectParams& s = pe_call_set(call);
    const int32_t level = pe_modulated(s, call->slot, &s.saturation_level, s.saturation_level_gen, 0, 127, 0);
    if (level == 64) return;
    uint32_t* const frame = *call->frame;
    mixer_slice_range(gfx_frame_pair_pixels(), 64, [frame, level](int64_t first, int64_t end) {
        gfx_pixels_saturation(frame + first, end - first, level);
    });
}
