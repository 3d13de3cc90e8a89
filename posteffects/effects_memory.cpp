// Effects with a memory of the channel's pictures and effects that blend in a second picture:
// screenshot, feedback, merge, gapper, fader snap, gradient map and overlay, with the fader
// blend stage they share.
//
// Threads: each process function runs on its channel's render thread and writes only that
// channel's frame pointer, scratch frames, history frames, key ramp block and set fields.
// FADER SNAP leaves its grey picture with the channel; the core thread writes it into the
// fader map (pe_fader_snap_write) while no render thread runs, so a GRAP MAP or a map
// transition never reads a half-written map.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/mixer_state.h"
#include "gfx/alpha_blit.h"
#include "gfx/blit.h"
#include "gfx/frame_ops.h"
#include "gfx/image_cache.h"
#include "gfx/pixel_ops.h"
#include "gfx/scale.h"
#include "mixer/mixer.h"
#include "platform/crt_rand.h"
#include "posteffects/combos.h"
#include "posteffects/effects.h"
#include "posteffects/posteffects.h"

uint8_t* pe_snap_greys[PE_CHANNELS];

namespace {
// Set by the channel's pass once its grey picture stands in pe_snap_greys; taken by the core thread.
std::atomic<uint8_t> snap_pending[PE_CHANNELS];

size_t picture_pixels() { return size_t(screen_width) * size_t(screen_height); }

int32_t byte_of(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
uint32_t colour_of(int32_t r, int32_t g, int32_t b) {
    return uint32_t(byte_of(r)) << 16 | uint32_t(byte_of(g)) << 8 | uint32_t(byte_of(b));
}

// FEEDBACK OUT and MERGE OUT: the level after its mode, then the blend with the stored picture.
void blend_out(ModuleCall* call, int32_t* level, uint8_t mode, uint8_t dir, uint8_t word, uint32_t** stored) {
    PosteffectParams& s = pe_call_set(call);
    const int c = call->slot;
    const int32_t L = pe_modulated(s, c, level, mode, 0, 255, 0);
    if (L == 0) return;
    pe_fader_blend(c, word, dir, L, call->frame, stored, &frame_scratch[c]);
}
}  // namespace

void pe_fader_blend(int channel, uint8_t word, uint8_t direction, int32_t level, uint32_t** frame,
                    uint32_t** second, uint32_t** offset_target) {
    const bool down = direction != 0;
    uint32_t** a_cell = down ? second : frame;
    uint32_t* const a = *a_cell;
    uint32_t* const b = down ? *frame : *second;
    const int32_t v = down && word != BLEND_LUMASHADE ? 255 - level : level;
    switch (word) {
    case BLEND_CROSS: gfx_frame_blend(a, b, v, -1); break;
    case BLEND_LUMAKEY:
        fader_build_key_ramp(channel, 0);
        gfx_frame_blend_lumakey(key_ramps[channel].weights, a, b, v, -1);
        break;
    case BLEND_LUMASHADE: frame_lumashade(channel, a, b, v); break;
    case BLEND_COLORIZE: gfx_frame_xfade_mul(a, b, v); break;
    case BLEND_ADD: gfx_frame_xfade_add(a, b, v, -1); break;
    case BLEND_ADDSATUR: gfx_frame_xfade_add2(a, b, v, -1); break;
    case BLEND_DIF: gfx_frame_xfade_sub(a, b, v); break;
    case BLEND_OFFSET: {
        uint32_t* const o = *offset_target;
        if (v < 127) {
            gfx_frame_displace(o, a, b, uint8_t(v));
        } else {
            gfx_frame_displace(o, a, b, uint8_t(255 - v));
            // At 127 the crossfade's level would be -2, which pushes black bytes round to 254.
            gfx_frame_blend(o, b, std::max(0, 2 * v - 256), -1);
        }
        swap_frame_buffers(offset_target, a_cell);
        break;
    }
    case BLEND_LUMACUT: frame_key_bright(a, b, v); break;
    case BLEND_LUMACUTINV: frame_key_dark(a, b, 255 - v); break;
    default: break;
    }
    if (down) swap_frame_buffers(frame, second);
}

void grad_palette_build(uint32_t* palette, uint32_t high, uint32_t low, int32_t interval, int32_t phase,
                        uint8_t type, uint8_t invert) {
    // An interval of 0 (a line may set it; only the modulated path keeps it up) counts as 1.
    const int32_t I = std::clamp(interval, 1, 256);
    const int32_t H = I / 2;
    const uint32_t start = invert == 1 ? high : low;
    const uint32_t end = invert == 1 ? low : high;
    int32_t m = (phase % I + I) % I;
    for (int i = 0; i < 256; ++i) {
        const int32_t t = m + 1;
        int32_t o;
        switch (type) {
        case 1: o = t < H ? 2 * t : std::max(0, I - (2 * t - 2 * H)); break;
        case 2: o = H + int32_t(std::sin(double(t) * 6.283185306 / double(I)) * double(H)); break;
        case 3: o = t < H ? 0 : I; break;
        case 4: o = crt_rand() % I; break;
        default: o = t; break;  // "saw", and a type no word names
        }
        uint32_t entry = 0;
        for (int shift = 16; shift >= 0; shift -= 8) {
            const int32_t sc = int32_t(start >> shift & 255), ec = int32_t(end >> shift & 255);
            entry |= uint32_t(sc + (ec - sc) * o / I) << shift;
        }
        palette[i] = entry;
        m = t % I;
    }
}

void pe_screenshot_apply(ModuleCall* call) {
    PosteffectParams& s = pe_call_set(call);
    uint32_t* const held = pe_screenshot_frames[call->slot];
    if (!held) return;
    if (s.screenshot_request) {
        std::memcpy(held, *call->frame, picture_pixels() * 4);
        s.screenshot_held = 1;
        s.screenshot_request = 0;
    } else {
        std::memcpy(*call->frame, held, picture_pixels() * 4);
    }
}

void pe_feedback_in_apply(ModuleCall* call) {
    std::memcpy(pe_feedback_frames[call->slot], *call->frame, picture_pixels() * 4);
}

void pe_merge_in_apply(ModuleCall* call) {
    std::memcpy(pe_merge_frames[call->slot], *call->frame, picture_pixels() * 4);
}

void pe_merge_swap_apply(ModuleCall* call) { swap_frame_buffers(call->frame, &pe_merge_frames[call->slot]); }

void pe_feedback_out_apply(ModuleCall* call) {
    PosteffectParams& s = pe_call_set(call);
    blend_out(call, &s.feedback_level, s.feedback_level_gen, s.feedback_level_dir, s.feedback_fader,
              &pe_feedback_frames[call->slot]);
}

void pe_merge_out_apply(ModuleCall* call) {
    PosteffectParams& s = pe_call_set(call);
    blend_out(call, &s.merge_level, s.merge_level_gen, s.merge_level_dir, s.merge_fader,
              &pe_merge_frames[call->slot]);
}

void pe_gapper_apply(ModuleCall* call) {
    PosteffectParams& s = pe_call_set(call);
    const int c = call->slot;
    if (s.gapper_countdown != s.gapper_frames) s.gapper_frames = s.gapper_countdown;
    // The lines hold the period to 2..64; anything else could divide by zero or outrun the byte counter.
    const int32_t n = s.gapper_frames;
    if (n < 1 || n > 128) return;
    uint8_t& t = s.gapper_state[0];
    uint8_t& primed = s.gapper_state[1];
    const int q = t / n >= 1 ? 1 : 0;
    const int32_t r = t % n;
    uint32_t* const store = pe_gapper_frames[c][q];
    if (s.gapper_xfd) {
        if (r == 0) std::memset(store, 0, picture_pixels() * 4);
        gfx_frame_xfade_add2(store, *call->frame, 128 / n, -1);
    } else if (r == 0) {
        std::memcpy(store, *call->frame, picture_pixels() * 4);
    }
    t = uint8_t(((t + 1) % 256) % (2 * n));
    if (!primed) {
        if (t == 0) primed = 1;
        return;
    }
    std::memcpy(*call->frame, pe_gapper_frames[c][1 - q], picture_pixels() * 4);
}

void pe_fader_snap_apply(ModuleCall* call) {
    PosteffectParams& s = pe_call_set(call);
    const int c = call->slot;
    uint8_t* const grey = pe_snap_greys[c];
    if (grey) {
        const uint32_t* const p = *call->frame;
        const size_t n = picture_pixels();
        // The grey palette's (B + G + R) / 3, by a multiply that is exact for sums below 65536
        // and lets the loop vectorise where the table lookup would not.
        for (size_t i = 0; i < n; ++i) {
            const uint32_t v = p[i];
            grey[i] = uint8_t(((v & 255) + (v >> 8 & 255) + (v >> 16 & 255)) * 43691u >> 17);
        }
        snap_pending[c].store(1, std::memory_order_release);
    }
    s.fader_snap = 0;
}

void pe_fader_snap_write() {
    for (int c = 0; c < PE_CHANNELS; ++c) {
        if (!snap_pending[c].exchange(0, std::memory_order_acquire) || !pe_snap_greys[c]) continue;
        const int32_t n = mixer_state.fader_map;
        if (n < 0 || n >= fader_map_count) continue;
        FaderMap& m = fader_maps[n];
        if (!m.map.pixels || m.map.width != screen_width || m.map.height != screen_height) continue;
        std::memcpy(m.map.pixels, pe_snap_greys[c], picture_pixels());
        if (engine_options.gui_present && m.thumbnail.pixels) gfx_map_thumb32x24(m.map.pixels, m.thumbnail.pixels);
        // The fader previews keep the map they last drew until told it changed.
        for (int32_t& shown : mixer_map_thumb_cache) shown = -1;
    }
}

void pe_fader_snap_reset() {
    for (auto& pending : snap_pending) pending.store(0);
}

void pe_grad_map_apply(ModuleCall* call) {
    PosteffectParams& s = pe_call_set(call);
    const int c = call->slot;
    const int32_t I = pe_modulated(s, c, &s.grad_interval, s.grad_interval_gen, 1, 256, 0);
    const int32_t P = pe_modulated(s, c, &s.grad_interval_pos, s.grad_interval_pos_gen, 0, 255, 0);
    uint32_t palette[256];
    grad_palette_build(palette, colour_of(s.grad_high_r, s.grad_high_g, s.grad_high_b),
                       colour_of(s.grad_low_r, s.grad_low_g, s.grad_low_b), I, P, s.grad_interval_type, s.grad_map_inv);
    // A map number past the loaded maps draws nothing.
    const int32_t k = s.grad_map_pic;
    if (k < 0 || k >= fader_map_count) return;
    const Picture& map = fader_maps[k].map;
    if (!map.pixels || map.width != screen_width || map.height != screen_height || !frame_scratch[c]) return;
    uint32_t* const painted = frame_scratch[c];
    const uint8_t* const index = map.pixels;
    const size_t n = picture_pixels();
    for (size_t i = 0; i < n; ++i) painted[i] = palette[index[i]];
    const int32_t L = pe_modulated(s, c, &s.grad_map_level, s.grad_map_level_gen, 0, 255, 0);
    if (L == 0) return;
    pe_fader_blend(c, s.grad_map_fader, s.grad_map_level_dir, L, call->frame, &frame_scratch[c], &frame_scratch2[c]);
}

void pe_overlay_apply(ModuleCall* call) {
    PosteffectParams& s = pe_call_set(call);
    const int c = call->slot;
    int32_t step = 0;
    if (s.overlay_pic_len_gen && s.overlay_pic_len)
        step = pe_modulated(s, c, &step, s.overlay_pic_len_gen, 0, s.overlay_pic_len + 1, 1);
    // The picture and its step stay inside the list; an empty list draws nothing.
    const int32_t count = overlay_picture_count;
    if (count <= 0) return;
    const int32_t entry = std::clamp(int64_t{s.overlay_pic} + step, int64_t{0}, int64_t{count - 1});
    const Picture* const p = img_cache_get(overlay_pictures[entry]);
    if (!p || !p->pixels) return;
    // Centred with a floored halving: a picture wider than the screen starts left of it.
    int32_t x = ((screen_width - p->width) >> 1) + s.overlay_pos_x;
    int32_t y = ((screen_height - p->height) >> 1) + s.overlay_pos_y;
    gen_apply_pair(s.overlay_pos_gen, &x, &y, s.gens, -9999, 9999, c);
    const int32_t L = pe_modulated(s, c, &s.overlay_level, s.overlay_level_gen, 0, 255, 0);
    if (L == 0) return;
    const bool colour = p->kind == PICTURE_COLOR;
    if (s.overlay_fader == 10) {
        if (colour)
            gfx_blit_alpha(*call->frame, x, y, -1, -1, *p, 0, 0, 1, 0, uint8_t(L));
        else
            gfx_blit_grey_alpha(*call->frame, x, y, -1, -1, *p, 0, 0, L);
        return;
    }
    uint32_t* const drawn = frame_scratch[c];
    if (!drawn) return;
    gfx_frame_clear(drawn);
    if (colour)
        gfx_blit(drawn, x, y, -1, -1, *p, 0, 0);
    else
        gfx_blit_grey(drawn, x, y, -1, -1, *p, 0, 0);
    pe_fader_blend(c, s.overlay_fader, s.overlay_level_dir, L, call->frame, &frame_scratch[c], &frame_scratch2[c]);
}
