// Live play of a channel's posteffects: key chords and relative MIDI controllers.
#include <cstdlib>
#include <cstring>

#include "core/engine.h"
#include "core/hooks.h"
#include "core/input.h"
#include "posteffects/load.h"
#include "posteffects/module.h"

namespace {
// Turns key presses and relative MIDI steps into edits of the PosteffectParams set that belongs to
// the call. posteffects_input sorts the events: a controller event goes to midi_slots and ends
// there, while a key-down goes to at most one of three layers, chosen by Right Ctrl with Shift or
// Alt, before Space is looked at separately. The layers mostly flip flags and step small type
// numbers; midi_slots adds controller steps to sizes, levels and positions. Edits are written
// straight into the set, so a later test in the same call sees the earlier ones.
void toggle(uint8_t& flag) { flag = flag ? 0 : 1; }

// Switches an effect with a kind: off -> on with that kind; on with it -> off; on with another -> that kind.
void toggle_kind(uint8_t& on, uint8_t& kind, uint8_t wanted) {
    if (!on) {
        on = 1;
        kind = wanted;
    } else if (kind == wanted) {
        on = 0;
    } else {
        kind = wanted;
    }
}

// Both ends are included. Callers pass the finished sum, so a level of 250 moved by 8 with limits
// 0..255 ends at 255 instead of running past the limit.
int32_t clamped(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

void layer_rc(PosteffectParams& s, uint8_t key, int channel) {
    switch (key) {
    case '0':
        // Lens and twirl share the lens_twirl switch, and twirl says which one shows. Coming from
        // twirl, this key changes over to the lens and leaves the switch on; only a second press
        // turns it off. The old twirl value is needed for that test, so it is cleared afterwards.
        if (s.twirl) s.lens_twirl = 1;
        else toggle(s.lens_twirl);
        s.twirl = 0;
        break;
    case '1': case '2': case '3': case '4': case '5':
        // Keys 1 to 5 select types 0 to 4, so '3' gives 2; the key is ignored while dither is off.
        if (s.dither) s.dither_type = static_cast<uint8_t>(key - '1');
        break;
    // Keys 6 to 8 set the odd sizes 1, 3 and 5 here; the same keys with Shift set 2, 4 and 6.
    case '6': s.blur_size = 1; break;
    case '7': s.blur_size = 3; break;
    case '8': s.blur_size = 5; break;
    case '9':
        // With no font loaded there is no face to step to.
        if (pe_font_count > 0) s.font_face = static_cast<uint8_t>((s.font_face + 1) % pe_font_count);
        break;
    // Posterize, trashhold and dither exclude each other on the keys: A, D and T each flip their
    // own flag and clear the other two, even when the press turns their own off.
    case 'A': toggle(s.posterize); s.trashhold = s.dither = 0; break;
    case 'B': toggle(s.blur); break;
    case 'C': toggle(s.vectorize); break;
    case 'D': toggle(s.dither); s.posterize = s.trashhold = 0; break;
    case 'E': s.shift_x = 0; break;
    case 'F': toggle(s.font); break;
    case 'G': toggle(s.gray); break;
    case 'H': toggle(s.flip_hor); break;
    case 'I':
        // The copy has to follow the defaults call, since it takes pe_edit_block as that call
        // leaves it. It replaces the whole set, not just the effect flags.
        posteffects_defaults(channel);
        std::memcpy(&s, &pe_edit_block, sizeof s);
        break;
    case 'J':
        // Mirror image of key 0: coming from the lens it changes over to twirl and switches on,
        // and a further press switches off.
        if (s.twirl) toggle(s.lens_twirl);
        else s.lens_twirl = 1;
        s.twirl = 1;
        break;
    case 'K': toggle(s.mirror_hor_cross); break;
    case 'L': toggle(s.mirror_ver_cross); break;
    case 'M': toggle(s.mirror_ver); break;
    case 'N': toggle(s.mirror_hor); break;
    case 'O': toggle(s.mosaic816); break;
    case 'P': toggle(s.mosaic); break;
    case 'Q': s.pos_x = 0; break;
    case 'W': s.pos_y = 0; break;
    case 'R': s.shift_y = 0; break;
    case 'S':
        // A held screenshot is released first; only when none is held does the key ask for a new
        // one.
        if (s.screenshot_held) s.screenshot_held = 0;
        else s.screenshot_request = 1;
        break;
    case 'T': toggle(s.trashhold); s.posterize = s.dither = 0; break;
    case 'U': s.mosaic816_type = static_cast<uint8_t>((s.mosaic816_type + 1) % 6); break;
    case 'V': toggle(s.flip_ver); break;
    // The target is copied after the flip, so it equals the new state of the flag.
    case 'X': toggle(s.zoom2x); s.zoom2x_target = s.zoom2x; break;
    case 'Z': toggle(s.zoom); break;
    default: break;
    }
}

void layer_rc_shift(PosteffectParams& s, uint8_t key) {
    switch (key) {
    // Adding 4 modulo 5 steps back by one without going negative: 3 becomes 2 and 0 becomes 4.
    case '1': s.vertical3d_type = static_cast<uint8_t>((s.vertical3d_type + 4) % 5); break;
    case '2': s.vertical3d_type = static_cast<uint8_t>((s.vertical3d_type + 1) % 5); break;
    case '3': toggle(s.vertical3d); break;
    case '4': toggle_kind(s.sphere3d, s.sphere3d_type, 0); break;
    case '5': toggle_kind(s.sphere3d, s.sphere3d_type, 1); break;
    case '6': s.blur_size = 2; break;
    case '7': s.blur_size = 4; break;
    case '8': s.blur_size = 6; break;
    case 'B': toggle_kind(s.emboss, s.emboss_type, 0); break;
    case 'N': toggle_kind(s.emboss, s.emboss_type, 1); break;
    case 'M': toggle_kind(s.emboss, s.emboss_type, 2); break;
    case 'J': toggle_kind(s.difference, s.difference_type, 0); break;
    case 'K': toggle_kind(s.difference, s.difference_type, 1); break;
    case 'L': toggle_kind(s.difference, s.difference_type, 2); break;
    case 'D': s.feedback_fader = static_cast<uint8_t>((s.feedback_fader + 1) % 10); break;
    // E and W stop at 3 and 0 rather than wrapping round as the other type keys do.
    case 'E': if (s.luma_blur_type < 3) ++s.luma_blur_type; break;
    case 'W': if (s.luma_blur_type > 0) --s.luma_blur_type; break;
    case 'F': toggle(s.feedback); break;
    case 'G': toggle(s.gausian); break;
    case 'H': toggle(s.hue); break;
    case 'O': case 'T': toggle(s.offset); break;
    case 'P': s.mosaic_type = static_cast<uint8_t>((s.mosaic_type + 1) % 3); break;
    case 'Q': toggle(s.luma_blur); break;
    case 'R': toggle(s.pixelate_interpol); break;
    case 'S': toggle(s.saturation); break;
    case 'U':
        if (pe_offset_map_count > 0) s.offset_map = (s.offset_map + 1) % pe_offset_map_count;
        break;
    case 'Y':
        // The count is added before 1 is taken off so that the dividend stays non-negative: with 5
        // maps, map 0 goes to 4.
        if (pe_offset_map_count > 0) s.offset_map = (s.offset_map + pe_offset_map_count - 1) % pe_offset_map_count;
        break;
    case 'V': toggle(s.emboss_blur); break;
    case 'X':
        // Each of the four flags gets its own coin toss, so one press may change all of them or
        // none.
        for (uint8_t* flag : {&s.flip_hor, &s.flip_ver, &s.mirror_hor_cross, &s.mirror_ver_cross})
            if (std::rand() & 1) toggle(*flag);
        break;
    default: break;
    }
}

void layer_rc_alt(PosteffectParams& s, uint8_t key) {
    switch (key) {
    case '0': toggle(s.anaglyph); break;
    case '3': toggle(s.plane3d); break;
    case '8': toggle(s.kaleido); break;
    // Swaps 0 and 1.
    case '9': s.kaleido_type = static_cast<uint8_t>(1 - s.kaleido_type); break;
    case 'A': toggle(s.gamma); break;
    case 'B': toggle(s.copper_shade); break;
    case 'C': toggle(s.copper); break;
    case 'F': toggle(s.gapper_xfd); break;
    case 'G': toggle(s.gapper); break;
    case 'H': toggle(s.histodistort); break;
    case 'J': if (s.luma_pixel_type > 0) --s.luma_pixel_type; break;
    case 'K': if (s.luma_pixel_type < 3) ++s.luma_pixel_type; break;
    case 'L': toggle(s.luma_pixel); break;
    case 'M': toggle(s.merge); break;
    case 'N': s.merge_fader = static_cast<uint8_t>((s.merge_fader + 1) % 10); break;
    case 'O': toggle(s.countour); break;
    case 'P': s.countour_type = static_cast<uint8_t>((s.countour_type + 1) % 6); break;
    case 'Q': toggle(s.stretch); break;
    case 'R': toggle(s.rotate_90); break;
    case 'T': toggle(s.rotate_90_dir); break;
    case 'Y': toggle(s.rotate_90_zoom); break;
    // Set rather than toggled: pressing again before the flag is cleared changes nothing.
    case 'S': s.fader_snap = 1; break;
    case 'U': toggle(s.modulo); break;
    case 'V': s.copper_type = static_cast<uint8_t>((s.copper_type + 1) % 7); break;
    case 'W': s.stretch_type = static_cast<uint8_t>((s.stretch_type + 1) % 4); break;
    case 'X': toggle(s.tile); break;
    default: break;
    }
}

void midi_slots(PosteffectParams& s, const InputEvent& e, int channel) {
    // rc, lc, ra and la stand for one particular side, while c and a are true for either side, so
    // !c and !a rule out both.
    const bool rc = e.rctrl, lc = e.lctrl, c = e.ctrl || e.lctrl || e.rctrl;
    const bool ra = e.ralt, la = e.lalt, a = e.alt || e.lalt || e.ralt;
    const bool sh = e.shift;
    const auto x4 = [lc](int32_t d) { return lc ? 4 * d : d; };
    const MidiRelative* r = e.midi_relative[channel];
    // In each slot the first matching modifier test wins, and combinations that no test names fall
    // through to the last branch. Left Ctrl with Shift, for instance, still moves zoom_size here.
    if (r[7].changed) {
        const int32_t d = r[7].step;
        if (rc && sh && !a) s.countour_step = clamped(s.countour_step + d, 16, 255);
        else if (rc && !sh && !a) s.blue_level = clamped(s.blue_level + 4 * d, 0, 255);
        else if (la && sh && !c) s.low_color_b = clamped(s.low_color_b + 16 * d, 0, 255);
        else if (la && !sh && !c) s.high_color_b = clamped(s.high_color_b + 16 * d, 0, 255);
        // Shift alone: the sphere's size, the partner of vertical3d_size on slot 6.
        else if (sh && !c && !a) s.sphere3d_size = clamped(s.sphere3d_size + d, 0, 255);
        else s.zoom_size = clamped(s.zoom_size + d, 0, 640);
    }
    if (r[6].changed) {
        const int32_t d = r[6].step;
        if (rc && sh && !a) s.luma_pixel_size = clamped(s.luma_pixel_size + 2 * d, 0, 127);
        else if (rc && !sh && !a) s.green_level = clamped(s.green_level + 4 * d, 0, 255);
        else if (la && sh && !c) s.low_color_g = clamped(s.low_color_g + 16 * d, 0, 255);
        else if (la && !sh && !c) s.high_color_g = clamped(s.high_color_g + 16 * d, 0, 255);
        else if (sh && !c && !a) s.vertical3d_size = clamped(s.vertical3d_size + d, 0, 255);
        else s.mosaic_size = s.mosaic_size + x4(d) < 0 ? 0 : s.mosaic_size + x4(d);
    }
    if (r[5].changed) {
        const int32_t d = r[5].step;
        // This test must come before the plain rc one, which would otherwise take Right Ctrl with
        // Shift as well.
        if (rc && sh && !a) s.pixelate_interpol_size = clamped(s.pixelate_interpol_size + 2 * d, 0, 255);
        else if (rc) s.red_level = clamped(s.red_level + 4 * d, 0, 255);
        else if (sh && !c && !a) s.shift_y = clamped(s.shift_y - d, -64, 64);
        else if (la && sh && !c) s.low_color_r = clamped(s.low_color_r + 16 * d, 0, 255);
        else if (la && !sh && !c) s.high_color_r = clamped(s.high_color_r + 16 * d, 0, 255);
        else s.pos_y -= x4(d);
    }
    if (r[4].changed) {
        const int32_t d = r[4].step;
        // Left Ctrl quadruples the step of shift_x and pos_x through x4; the other targets of this
        // slot use fixed factors.
        if (rc && sh && !a) s.luma_blur_size = clamped(s.luma_blur_size + d, 0, 127);
        else if (rc && !sh) s.saturation_level = clamped(s.saturation_level + 2 * d, 0, 127);
        else if (sh) s.shift_x = clamped(s.shift_x + x4(d), -64, 64);
        else if (ra && !rc) s.gausian_size = clamped(s.gausian_size + d, 0, 239);
        else s.pos_x += x4(d);
    }
    if (r[3].changed) {
        const int32_t d = r[3].step;
        if (rc && sh && !a) {
            s.emboss_blur_size = clamped(s.emboss_blur_size + d, 0, 255);
        } else if (rc) {
            s.hue_level += 4 * d;
            // Hue runs round a circle of 384 steps instead of stopping at the ends: 380 plus a
            // step of 2 gives 388, which becomes 4. A single correction is enough as long as one
            // event moves it by no more than 384.
            if (s.hue_level < 0) s.hue_level += 384;
            else if (s.hue_level >= 384) s.hue_level -= 384;
        } else if (sh) {
            // One controller serves three effects, and only those switched on move. Posterize
            // keeps at least 2, while the other two may reach 0.
            if (s.trashhold) s.trashhold_level = clamped(s.trashhold_level + x4(d), 0, 255);
            if (s.posterize) s.posterize_level = clamped(s.posterize_level + x4(d), 2, 255);
            if (s.dither) s.dither_level = clamped(s.dither_level + x4(d), 0, 128);
        } else {
            s.feedback_level = clamped(s.feedback_level + 2 * d, 0, 255);
        }
    }
    // Comes after the slots, so a value held under this key replaces whatever slot 7 has just done
    // to countour_step.
    if (engine_hooks.midi.midi_key_has_value("midi_posteffects_outline"))
        s.countour_step = engine_hooks.midi.midi_key_value("midi_posteffects_outline");
}
}  // namespace

void posteffects_input(ModuleCall* call) {
    PosteffectParams& s = pe_call_set(call);
    const InputEvent& e = *call->input;
    const int channel = call->slot & 3;
    // Controller events return here, so modifiers held during a turn never trigger a key layer.
    if (e.event_type == INPUT_MIDI_CC) {
        midi_slots(s, e, channel);
        return;
    }
    if (e.event_type != INPUT_KEY_DOWN) return;
    const bool a = e.alt || e.lalt || e.ralt;
    // Every layer needs Right Ctrl. Shift separates the first two, but with Alt held it makes no
    // difference.
    if (e.rctrl && !e.shift && !a) layer_rc(s, e.key, channel);
    else if (e.rctrl && e.shift && !a) layer_rc_shift(s, e.key);
    else if (e.rctrl && a) layer_rc_alt(s, e.key);
    // Tested apart from the layers, none of which has a case for Space. With both Ctrl keys down,
    // one press flips nega and strobo together.
    if (e.key == ' ') {
        if (e.lctrl) toggle(s.nega);
        if (e.rctrl) {
            toggle(s.strobo);
            // Takes the flag after the flip: 1 when strobo has just come on, 0 when it has gone
            // off.
            s.strobo_fade_dir = s.strobo;
        }
    }
}
