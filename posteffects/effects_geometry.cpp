// Geometry effects that turn, fold or resample the frame: FLIP, MIRROR, MIRROR SMOOTH, ZOOM2X,
// ROTATE 90 and STRETCH.
#include <algorithm>
#include <cstring>

#include "core/engine.h"
#include "core/input.h"
#include "gfx/frame_ops.h"
#include "gfx/model3d/mesh3d.h"
#include "gfx/pixel_ops.h"
#include "gfx/raster/raster.h"
#include "gfx/scale.h"
#include "gfx/tables.h"
#include "kernels/kernels.h"
#include "posteffects/effects.h"
#include "posteffects/module.h"

namespace {
size_t row_bytes() { return size_t(screen_width) * 4; }
uint32_t* row_of(uint32_t* frame, int32_t y) { return frame + size_t(y) * size_t(screen_width); }

// One switch's pass: with a fade mode the frame is saved into the second scratch frame first,
// changed when the switch is on, then blended back toward the saved copy by the crossfade.
bool fades(const ModuleCall* call, uint8_t fade_mode) {
    return (fade_mode == 1 || fade_mode == 2) && frame_scratch2[call->slot];
}

template <typename Change>
void fade_pass(ModuleCall* call, uint8_t on, uint8_t fade_mode, Change change) {
    const PosteffectParams& set = pe_call_set(call);
    uint32_t* frame = *call->frame;
    uint32_t* saved = frame_scratch2[call->slot];
    const bool fading = fades(call, fade_mode);
    if (fading) std::memcpy(saved, frame, row_bytes() * size_t(screen_height));
    if (on) change(frame);
    if (!fading) return;
    const int32_t pos = std::clamp(set.combo_fade_pos, 0, 255);
    gfx_frame_blend(frame, saved, fade_mode == 1 ? pos : 255 - pos, -1);
}

void flip_rows(uint32_t* frame) {
    const int32_t w = screen_width;
    for (int32_t y = 0; y < screen_height; ++y) std::reverse(row_of(frame, y), row_of(frame, y) + w);
}
void flip_columns(uint32_t* frame) {
    for (int32_t y = 0, h = screen_height; y < h / 2; ++y)
        std::swap_ranges(row_of(frame, y), row_of(frame, y) + screen_width, row_of(frame, h - 1 - y));
}
void mirror_rows(uint32_t* frame) {
    const int32_t w = screen_width;
    for (int32_t y = 0; y < screen_height; ++y) {
        uint32_t* row = row_of(frame, y);
        for (int32_t x = 0; x < w / 2; ++x) row[w - 1 - x] = row[x];
    }
}
void mirror_columns(uint32_t* frame) {
    for (int32_t y = 0, h = screen_height; y < h / 2; ++y) std::memcpy(row_of(frame, h - 1 - y), row_of(frame, y), row_bytes());
}

// Pixel a toward pixel b at level v through the blend table; a's fourth byte stays.
uint32_t blend_pixel(uint32_t a, uint32_t b, int32_t v) {
    const uint8_t* ra = blend_row(127 - v / 2);
    const uint8_t* rb = blend_row(v / 2);
    uint32_t out = a & 0xff000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= uint32_t(uint8_t(ra[(a >> shift) & 255] + rb[(b >> shift) & 255])) << shift;
    return out;
}

void mirror_smooth_rows(uint32_t* frame) {
    const int32_t w = screen_width;
    const int32_t c = (w - 256) / 2;
    for (int32_t y = 0; y < screen_height; ++y) {
        uint32_t* row = row_of(frame, y);
        for (int32_t i = 0; i < 256; ++i) row[c + i] = blend_pixel(row[c + i], row[w - c - i], i);
        for (int32_t k = 0; k < c; ++k) row[w - 1 - k] = row[k];
    }
}

// The band starts at row 112 whatever the height.
constexpr int32_t MIRROR_BAND_TOP = 112;
void mirror_smooth_columns(uint32_t* frame) {
    const int32_t w = screen_width, h = screen_height;
    for (int32_t y = 0; y < MIRROR_BAND_TOP; ++y) std::memcpy(row_of(frame, h - 1 - y), row_of(frame, y), row_bytes());
    for (int32_t i = 0; i < 256; ++i) {
        uint32_t* a = row_of(frame, MIRROR_BAND_TOP + i);
        uint32_t* b = row_of(frame, h - 1 - MIRROR_BAND_TOP - i);
        for (int32_t x = 0; x < w; ++x) a[x] = blend_pixel(a[x], b[x], i);
        if (a != b) std::memcpy(b, a, row_bytes());
    }
}
}  // namespace

void pe_flip_apply(ModuleCall* call) {
    const PosteffectParams& set = pe_call_set(call);
    // Both flips without a fade are the half turn, in one pass over the frame.
    if (set.flip_hor && set.flip_ver && !fades(call, set.flip_hor_transition) && !fades(call, set.flip_ver_transition))
        return frame_turn_half(*call->frame, screen_width, screen_height);
    fade_pass(call, set.flip_hor, set.flip_hor_transition, flip_rows);
    fade_pass(call, set.flip_ver, set.flip_ver_transition, flip_columns);
}

void pe_mirror_apply(ModuleCall* call) {
    const PosteffectParams& set = pe_call_set(call);
    fade_pass(call, set.mirror_hor, set.mirror_hor_transition, mirror_rows);
    fade_pass(call, set.mirror_ver, set.mirror_ver_transition, mirror_columns);
}

void pe_mirror_smooth_apply(ModuleCall* call) {
    const PosteffectParams& set = pe_call_set(call);
    if (!blend_table) return;
    // A band of 256 needs the room: narrower or lower screens keep their picture in that pass.
    if (screen_width >= 256)
        fade_pass(call, set.mirror_hor_cross, set.mirror_hor_cross_transition, mirror_smooth_rows);
    if (screen_height >= 368)
        fade_pass(call, set.mirror_ver_cross, set.mirror_ver_cross_transition, mirror_smooth_columns);
}

void pe_zoom2x_apply(ModuleCall* call) {
    const int c = call->slot;
    PosteffectParams& set = pe_call_set(call);
    const int32_t w = screen_width, h = screen_height;
    if (set.zoom2x_mouse && call->input) {
        set.zoom2x_pos_x = call->input->pointer_x;
        set.zoom2x_pos_y = call->input->pointer_y;
    }
    // The fixed point stays in the frame, so no read leaves it.
    set.zoom2x_pos_x = std::clamp(set.zoom2x_pos_x, 0, w - 1);
    set.zoom2x_pos_y = std::clamp(set.zoom2x_pos_y, 0, h - 1);
    if (set.zoom2x_target && set.zoom2x_step < 8) ++set.zoom2x_step;
    else if (!set.zoom2x_target && set.zoom2x_step > 0) --set.zoom2x_step;
    const int32_t s = set.zoom2x_step;
    const int32_t px = set.zoom2x_pos_x / 2, py = set.zoom2x_pos_y / 2;
    const uint32_t* in = *call->frame;
    uint32_t* out = frame_scratch[c];
    if (!out || w < 2 || h < 2) return;
    if (s >= 1 && s <= 7) {
        const int32_t x0 = s * px / 8, y0 = s * py / 8;
        const int32_t xe = w - s * (w / 2 - 1 - px) / 8, ye = h - s * (h / 2 - 1 - py) / 8;
        const int32_t dx = (xe * 65536 - x0 * 65536) / w, dy = (ye * 65536 - y0 * 65536) / h;
        int32_t fy = y0 * 65536;
        for (int32_t y = 0; y < h; ++y, fy += dy) {
            const uint32_t* src = in + size_t(fy >> 16) * size_t(w);
            uint32_t* dst = out + size_t(y) * size_t(w);
            int32_t fx = x0 * 65536;
            for (int32_t x = 0; x < w; ++x, fx += dx) dst[x] = src[fx >> 16];
        }
    } else if (s == 8 && set.zoom2x) {
        for (int32_t m = 0; m < h / 2; ++m) {
            const uint32_t* src = in + size_t(py + m) * size_t(w) + size_t(px);
            uint32_t* d0 = out + size_t(2 * m) * size_t(w);
            uint32_t* d1 = d0 + w;
            for (int32_t k = 0; k < w / 2; ++k) d0[2 * k] = d0[2 * k + 1] = d1[2 * k] = d1[2 * k + 1] = src[k];
            // An odd width's last column repeats its neighbour rather than showing old scratch pixels.
            if (w & 1) d0[w - 1] = d1[w - 1] = d0[w - 2];
        }
        if (h & 1) std::memcpy(out + size_t(h - 1) * size_t(w), out + size_t(h - 2) * size_t(w), size_t(w) * 4);
    } else {
        return;
    }
    swap_frame_buffers(call->frame, &frame_scratch[c]);
}

void pe_rotate_90_apply(ModuleCall* call) {
    const int c = call->slot;
    const PosteffectParams& set = pe_call_set(call);
    const int32_t w = screen_width, h = screen_height;
    uint32_t* out = frame_scratch[c];
    // The square is as high as the screen: a screen narrower than high has no room for it.
    if (!out || w < h || h < 1) return;
    frame_square_quarter_turn(out, *call->frame, w, h, set.rotate_90_dir == 0);
    if (!set.rotate_90_zoom) {
        swap_frame_buffers(call->frame, &frame_scratch[c]);
        return;
    }
    // A window from (20, 20), w wide and w / 2 high; its last row's lower neighbours must stay
    // inside the scratch buffer, so very wide screens take fewer rows.
    const int32_t rows = std::min(w / 2, h - 21);
    if (rows >= 2) gfx_scale_bilinear(*call->frame, w, h, out + size_t(20) * size_t(w) + 20, w, rows, w, w);
}

void pe_stretch_apply(ModuleCall* call) {
    const int c = call->slot;
    PosteffectParams& set = pe_call_set(call);
    const int32_t w = screen_width, h = screen_height;
    if (!frame_scratch[c]) return;
    swap_frame_buffers(call->frame, &frame_scratch[c]);
    gfx_frame_clear(*call->frame);
    const int32_t f = pe_modulated(set, c, &set.stretch_level, set.stretch_level_gen, 0, 255, 0) - 128;

    Picture input;
    input.kind = PICTURE_COLOR;
    input.width = w;
    input.height = h;
    input.pixels = reinterpret_cast<uint8_t*>(frame_scratch[c]);
    // Corners top-left, top-right, bottom-left, bottom-right.
    Vertex3D v[4] = {};
    const int32_t xs[4] = {0, w - 1, 0, w - 1}, ys[4] = {0, 0, h - 1, h - 1};
    // How far each corner moves, in units of f, along x (first four) or y (last four).
    static constexpr int8_t moves[4][2][4] = {
        {{-1, 1, -1, 1}, {0, 0, 0, 0}},   // hor
        {{0, 0, 0, 0}, {-1, -1, 1, 1}},   // ver
        {{-1, -1, 1, 1}, {0, 0, 0, 0}},   // skew_hor
        {{0, 0, 0, 0}, {1, -1, 1, -1}},   // skew_ver
    };
    const int type = set.stretch_type & 3;
    for (int k = 0; k < 4; ++k) {
        v[k].sx = xs[k] + moves[type][0][k] * f;
        v[k].sy = ys[k] + moves[type][1][k] * f;
        v[k].tz = 1.0f;
        v[k].u = float(k & 1);
        v[k].v = float(k >> 1);
    }
    Face3D faces[2] = {};
    faces[0].v[0] = &v[0], faces[0].v[1] = &v[1], faces[0].v[2] = &v[2];
    faces[1].v[0] = &v[1], faces[1].v[1] = &v[3], faces[1].v[2] = &v[2];
    for (Face3D& face : faces) {
        face.texture = &input;
        triangle_fill_textured(*call->frame, c, &face, 0);
    }
}
