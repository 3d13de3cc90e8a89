// The combo crossfade: every frame of a fade computed field by field from the set it started
// from and the target combo's set.
#include <cstring>

#include "core/slots.h"
#include "posteffects/combos.h"
#include "posteffects/module.h"

namespace {
using P = PosteffectParams;
using IntField = int32_t P::*;
using ByteField = uint8_t P::*;

// One frame of a fade. The rules read f and t after they have begun writing out, so out must be a
// separate set from both. Here e is the current count, d the full length, and h and q are half and
// a quarter of d.
struct Fade {
    const P& f;
    const P& t;
    P& out;
    int64_t e, d, h, q;
    // The 64-bit widening keeps the difference and the product from overflowing. Multiplying
    // before dividing keeps the precision, and the quotient truncates toward zero: from 10 to -5
    // at e=3, d=20 gives 10 + (-45/20) = 8. It returns exactly from at e=0 and to at e=d; nothing
    // clamps e, so it must stay within 0..d, and d must not be zero.
    int32_t glide(int32_t from, int32_t to) const { return static_cast<int32_t>(from + (int64_t(to) - from) * e / d); }
    bool second_half() const { return e >= h; }
};

// Fields that move in a straight line across the whole fade, whatever the on flags say. A field
// that is in no table and has no rule of its own in combos_crossfade is never written, so the
// output set keeps its old value.
constexpr IntField GLIDES[] = {
    &P::strobo_delay, &P::zoom2x_pos_x, &P::zoom2x_pos_y, &P::high_color_r, &P::high_color_g, &P::high_color_b,
    &P::low_color_r,  &P::low_color_g,  &P::low_color_b,  &P::red_level,    &P::green_level,  &P::blue_level,
    &P::trashhold_level, &P::dither_level, &P::plane3d_angle_x, &P::plane3d_angle_y, &P::plane3d_angle_z,
    &P::plane3d_scale, &P::plane3d_pos_x, &P::plane3d_pos_y, &P::kaleido_rot, &P::kaleido_pos_x, &P::kaleido_pos_y,
};

// Flags and selectors that have no meaningful in-between value, so they are copied from one set or
// the other and swap at e >= h.
constexpr ByteField MIDPOINT_BYTES[] = {
    &P::nega, &P::strobo, &P::strobo_xfd, &P::zoom2x, &P::mosaic816, &P::mosaic816_type, &P::blur, &P::gray,
    &P::trashhold_mix, &P::dither_type, &P::font, &P::font_face, &P::font_mix, &P::raster, &P::raster_type,
    &P::modulo, &P::modulo_type, &P::copper_shade, &P::plane3d_angle_control,
    &P::zoom_size_gen, &P::mosaic_size_gen, &P::vectorize_level_gen, &P::trashhold_level_gen,
    &P::posterize_level_gen, &P::dither_level_gen, &P::red_level_gen, &P::green_level_gen, &P::blue_level_gen,
    &P::hue_level_gen, &P::vertical3d_size_gen, &P::sphere3d_size_gen, &P::luma_pixel_size_gen,
    &P::luma_blur_size_gen, &P::emboss_blur_size_gen, &P::pixelate_interpol_size_gen, &P::offset_level_gen,
    &P::gausian_size_gen, &P::countour_step_gen, &P::feedback_level_gen, &P::gamma_level_gen, &P::merge_level_gen,
    &P::saturation_level_gen, &P::histodistort_level_gen, &P::copper_level_gen, &P::kaleido_size_gen,
    &P::tile_size_gen, &P::plane3d_angle_gen,
};
constexpr IntField MIDPOINT_INTS[] = {&P::blur_size};

// An effect whose strength can fade in or out. The neutral value stands in for the level of a side
// where the effect is off.
struct Level {
    ByteField on;
    IntField level;
    int32_t neutral;
};
constexpr Level LEVELS[] = {
    {&P::zoom, &P::zoom_size, 0},     {&P::mosaic, &P::mosaic_size, 0},
    {&P::hue, &P::hue_level, 0},      {&P::posterize, &P::posterize_level, 0},
    {&P::emboss_blur, &P::emboss_blur_size, 0}, {&P::pixelate_interpol, &P::pixelate_interpol_size, 0},
    {&P::tile, &P::tile_size, 0},     {&P::gausian, &P::gausian_size, 4},
    {&P::saturation, &P::saturation_level, 64}, {&P::gamma, &P::gamma_level, 127},
};

// An effect with both a strength and a kind. The kind cannot be blended, so it changes while the
// level sits at neutral. When kind_byte is null, kind_int is dereferenced, so a row needs at least
// one of them.
struct Dip {
    ByteField on;
    IntField level;
    ByteField kind_byte;  // one of the two kinds is set
    IntField kind_int;
    int32_t neutral;
};
constexpr Dip DIPS[] = {
    {&P::feedback, &P::feedback_level, &P::feedback_fader, nullptr, 0},
    {&P::merge, &P::merge_level, &P::merge_fader, nullptr, 0},
    {&P::emboss, &P::emboss_level, &P::emboss_type, nullptr, 0},
    {&P::offset, &P::offset_level, nullptr, &P::offset_map, 0},
    {&P::luma_pixel, &P::luma_pixel_size, &P::luma_pixel_type, nullptr, 0},
    {&P::luma_blur, &P::luma_blur_size, &P::luma_blur_type, nullptr, 0},
    {&P::vertical3d, &P::vertical3d_size, &P::vertical3d_type, nullptr, 0},
    {&P::sphere3d, &P::sphere3d_size, &P::sphere3d_type, nullptr, 0},
    {&P::stretch, &P::stretch_level, &P::stretch_type, nullptr, 0},
    {&P::copper, &P::copper_level, &P::copper_type, nullptr, 0},
    {&P::vectorize, &P::vectorize_level, &P::vectorize_type, nullptr, 200},
    {&P::kaleido, &P::kaleido_size, &P::kaleido_type, nullptr, 256},
};

// An on flag paired with a transition code that combos_crossfade works out from the two sets.
struct Delux {
    ByteField on;
    ByteField transition;
};
constexpr Delux DELUX[] = {
    {&P::trashhold, &P::trashhold_transition},         {&P::dither, &P::dither_transition},
    {&P::flip_hor, &P::flip_hor_transition},           {&P::flip_ver, &P::flip_ver_transition},
    {&P::mirror_hor, &P::mirror_hor_transition},       {&P::mirror_ver, &P::mirror_ver_transition},
    {&P::mirror_hor_cross, &P::mirror_hor_cross_transition}, {&P::mirror_ver_cross, &P::mirror_ver_cross_transition},
};

// Saturation off in the start set and 100 in the target glides from 64: halfway it is 64 + 36/2 =
// 82. The flag stays set for the whole fade if either side has the effect; when fading out, the
// last frame is therefore still on, but at the neutral level.
void level_rule(const Fade& x, ByteField on, IntField level, int32_t n) {
    const int32_t a = x.f.*on ? x.f.*level : n;
    const int32_t b = x.t.*on ? x.t.*level : n;
    x.out.*level = x.glide(a, b);
    x.out.*on = x.f.*on ? x.f.*on : x.t.*on;
}

void dip_rule(const Fade& x, const Dip& r) {
    const auto kind = [&r](const P& s) { return r.kind_byte ? int32_t(s.*(r.kind_byte)) : s.*(r.kind_int); };
    const auto set_kind = [&r](P& s, int32_t k) {
        if (r.kind_byte) s.*(r.kind_byte) = static_cast<uint8_t>(k);
        else s.*(r.kind_int) = k;
    };
    const int32_t fl = x.f.*(r.level), tl = x.t.*(r.level);
    // The dip needs both sides on with different kinds and nonzero levels. Vectorize going from
    // 100 to 50 with h=10 reads 150 at e=5, 200 at e=10 where the kind switches, and 125 at e=15.
    if (x.f.*(r.on) && x.t.*(r.on) && kind(x.f) != kind(x.t) && fl && tl && x.h > 0) {
        if (!x.second_half()) {
            x.out.*(r.level) = static_cast<int32_t>(fl + (int64_t(r.neutral) - fl) * x.e / x.h);
            set_kind(x.out, kind(x.f));
        } else {
            x.out.*(r.level) = static_cast<int32_t>(r.neutral + (int64_t(tl) - r.neutral) * (x.e - x.h) / x.h);
            set_kind(x.out, kind(x.t));
        }
        return;
    }
    level_rule(x, r.on, r.level, r.neutral);
    const int32_t b = x.t.*(r.on) ? tl : r.neutral;
    // Without a dip the target's kind applies from the first frame, provided the target has the
    // effect on at a nonzero level. Otherwise the starting kind stays, so an effect that is fading
    // out does not change its look on the way.
    set_kind(x.out, b && x.t.*(r.on) ? kind(x.t) : kind(x.f));
}

// The contour holds its starting state through the first half and does all its changing in the
// second, where p counts from the midpoint. A change of type or of on state happens at p = q, with
// the step at 16.
void contour_rule(const Fade& x) {
    // Staying at 0 before the midpoint is what freezes the step there, as every blend below is
    // scaled by p.
    const int64_t p = x.second_half() ? x.e - x.h : 0;
    const int64_t q = x.q > 0 ? x.q : 1, h = x.h > 0 ? x.h : 1;
    const P &f = x.f, &t = x.t;
    P& o = x.out;
    if (f.countour && t.countour) {
        // With q=10, going from step 4 to step 8 between two types gives 4 + 12*5/10 = 10 at p=5,
        // then 16 at p=10 as the type switches, then 16 - 8*5/10 = 12 at p=15.
        if (f.countour_type != t.countour_type && f.countour_step && t.countour_step) {
            o.countour = 1;
            if (p < q) {
                o.countour_step = static_cast<int32_t>(f.countour_step + (16 - int64_t(f.countour_step)) * p / q);
                o.countour_type = f.countour_type;
            } else {
                o.countour_step = static_cast<int32_t>(16 + (int64_t(t.countour_step) - 16) * (p - q) / q);
                o.countour_type = t.countour_type;
            }
        } else {
            // No type change has to be hidden here, so the step goes straight to the target over
            // the whole second half, divided by h instead of q.
            o.countour_step = static_cast<int32_t>(f.countour_step + (int64_t(t.countour_step) - f.countour_step) * p / h);
            o.countour = 1;
            o.countour_type = t.countour_type;
        }
    } else if (f.countour) {
        if (p < q) {
            o.countour_step = static_cast<int32_t>(f.countour_step + (16 - int64_t(f.countour_step)) * p / q);
            o.countour = 1;
            o.countour_type = f.countour_type;
        } else {
            o.countour = 0;
            o.countour_step = 16;
            o.countour_type = t.countour_type;
        }
    } else if (t.countour) {
        if (p < q) {
            o.countour = 0;
            o.countour_step = 16;
            o.countour_type = f.countour_type;
        } else {
            o.countour_step = static_cast<int32_t>(16 + (int64_t(t.countour_step) - 16) * (p - q) / q);
            o.countour = 1;
            o.countour_type = t.countour_type;
        }
    } else {
        o.countour = 0;
        o.countour_step = 16;
        o.countour_type = f.countour_type;
    }
}
}  // namespace

// Rebuilds the channel's output set from a.from and the target on each call, so rounding never
// accumulates between frames. It only reads fade_count; advancing it is left to the caller's side.
void combos_crossfade(int channel) {
    // Wraps any channel number into 0..3 before it is used as an index.
    channel &= 3;
    ComboAutochange& a = combo_autochange[channel];
    const P* target = a.target == COMBO_DEFAULT ? combo_default
                      : a.target >= 0 && a.target < COMBO_SLOTS ? combo_slots[a.target].params
                                                                 : nullptr;
    // A target that is neither the default nor a valid slot leaves the output set untouched.
    if (!target || !posteffect_sets_ready()) return;
    // Each unit of fade_time lasts 10 counts, and zero or negative times are treated as 1. So d is
    // at least 10, which keeps every divisor nonzero.
    const int64_t d = int64_t(a.fade_time > 0 ? a.fade_time : 1) * 10;
    const Fade x{a.from, *target, posteffect_set(channel), a.fade_count, d, d / 2, d / 4};
    const P &f = x.f, &t = x.t;
    P& o = x.out;
    const bool second = x.second_half();

    for (IntField g : GLIDES) o.*g = x.glide(f.*g, t.*g);
    for (int i = 0; i < PE_EFFECTS; ++i) {
        o.pipeline[i].x = x.glide(f.pipeline[i].x, t.pipeline[i].x);
        o.pipeline[i].y = x.glide(f.pipeline[i].y, t.pipeline[i].y);
    }
    // The end position comes from the autochange record, not from the target set's own pos_x and
    // pos_y.
    o.pos_x = x.glide(f.pos_x, a.end_pos_x);
    o.pos_y = x.glide(f.pos_y, a.end_pos_y);
    for (ByteField b : MIDPOINT_BYTES) o.*b = second ? t.*b : f.*b;
    for (IntField i : MIDPOINT_INTS) o.*i = second ? t.*i : f.*i;
    // Has to follow the byte loop, which has just written zoom2x for this frame.
    o.zoom2x_target = o.zoom2x;
    for (const Level& l : LEVELS) level_rule(x, l.on, l.level, l.neutral);
    for (const Dip& r : DIPS) dip_rule(x, r);

    for (const Delux& r : DELUX) {
        if (!a.delux) {
            o.*(r.on) = second ? t.*(r.on) : f.*(r.on);
            o.*(r.transition) = 0;
        } else {
            // With delux set, the effect stays on throughout if either side uses it, and the
            // transition code tells the direction: 1 for leaving, 2 for arriving, 0 when both or
            // neither have it.
            o.*(r.on) = f.*(r.on) ? f.*(r.on) : t.*(r.on);
            const bool from_on = f.*(r.on) != 0, to_on = t.*(r.on) != 0;
            o.*(r.transition) = from_on && !to_on ? 1 : !from_on && to_on ? 2 : 0;
        }
    }
    // When both sides have the effect there is no arrival or departure to show, so even a delux
    // fade swaps flag and type at the midpoint.
    if (!a.delux || (f.difference && t.difference)) {
        o.difference = second ? t.difference : f.difference;
        o.difference_type = second ? t.difference_type : f.difference_type;
        o.difference_transition = 0;
    } else if (f.difference) {
        // The type is taken from the side that has the effect on, so it does not change partway
        // through the transition.
        o.difference = f.difference;
        o.difference_type = f.difference_type;
        o.difference_transition = 1;
    } else if (t.difference) {
        o.difference = t.difference;
        o.difference_type = t.difference_type;
        o.difference_transition = 2;
    } else {
        o.difference = 0;
        o.difference_type = second ? t.difference_type : f.difference_type;
        o.difference_transition = 0;
    }
    // On for the whole fade if either side uses it, while its angles, scale and position glide.
    o.plane3d = f.plane3d | t.plane3d;

    const int64_t h = x.h > 0 ? x.h : 1;
    for (int g = 0; g < 4; ++g) {
        for (int32_t Generator::*field : {&Generator::rand, &Generator::sin, &Generator::freq, &Generator::hold}) {
            const int64_t fv = f.gens[g].*field, tv = t.gens[g].*field;
            // Each generator value shrinks to zero by the midpoint and then grows to the target's:
            // with h=10, 80 to 60 reads 40 at e=5, 0 at e=10 and 30 at e=15. The _gen bytes swap
            // at that same zero point, so the two must keep using the same midpoint.
            o.gens[g].*field = static_cast<int32_t>(second ? tv * (x.e - x.h) / h : fv - fv * x.e / h);
        }
    }
    contour_rule(x);
}
