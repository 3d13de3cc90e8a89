// Shape effects: 3D PLANE, KALEIDO, TILE, HISTO DIST, hologram, BLOCK SWAP, PIXEL SORT,
// ANAGLYPH, MEDIAN and SHARPEN. Each settles its values and hands the picture to a kernel;
// only HISTO DIST and the hologram move pixels themselves.
#include <cstring>

#include "core/engine.h"
#include "core/picture.h"
#include "gfx/frame_ops.h"
#include "gfx/histogram.h"
#include "kernels/kernels.h"
#include "kernels/kernels1.h"
#include "kernels/sharpen.h"
#include "kernels/streaming.h"
#include "kernels/textured.h"
#include "mixer/mixer.h"
#include "posteffects/effects.h"
#include "posteffects/module.h"

int32_t pe_histo_tables[PE_CHANNELS][3 * 256];
static_assert(sizeof pe_histo_tables[0] / sizeof pe_histo_tables[0][0] == HISTOGRAM_BINS);

namespace {
// The picture in the channel's scratch frame, as the textured kernels take it.
Picture scratch_picture(int channel) {
    Picture pic;
    pic.kind = PICTURE_COLOR;
    pic.width = screen_width;
    pic.height = screen_height;
    pic.pixels = reinterpret_cast<uint8_t*>(frame_scratch[channel]);
    return pic;
}

// 512 steps a half turn, 256 none.
float plane_angle(int32_t a) { return static_cast<float>(static_cast<double>(a - 256) / 162.9746617566972); }
}  // namespace

Pe3dPlaneArgs pe_3dplane_args(PosteffectParams& s, int channel) {
    int32_t angle[3] = {s.plane3d_angle_x, s.plane3d_angle_y, s.plane3d_angle_z};
    int32_t* field[3] = {&s.plane3d_angle_x, &s.plane3d_angle_y, &s.plane3d_angle_z};
    const int k = s.plane3d_angle_control;
    if (s.plane3d_angle_gen && k < 3) angle[k] = pe_modulated(s, channel, field[k], s.plane3d_angle_gen, 0, 511, 0);
    Pe3dPlaneArgs a;
    a.angle_x = plane_angle(angle[0]);
    a.angle_y = plane_angle(angle[1]);
    a.angle_z = plane_angle(angle[2]);
    a.scale = static_cast<float>(s.plane3d_scale) * 0.015625f;
    a.shift_x = 5 * s.plane3d_pos_x;
    a.shift_y = 5 * s.plane3d_pos_y;
    return a;
}

void pe_3dplane_apply(ModuleCall* call) {
    const int c = call->slot;
    const Pe3dPlaneArgs a = pe_3dplane_args(pe_call_set(call), c);
    swap_frame_buffers(call->frame, &frame_scratch[c]);
    gfx_frame_clear(*call->frame);
    const Picture source = scratch_picture(c);
    pe_3dplane(*call->frame, c, &source, a.angle_x, a.angle_y, a.angle_z, a.scale, a.shift_x, a.shift_y);
}

void pe_kaleido_apply(ModuleCall* call) {
    PosteffectParams& s = pe_call_set(call);
    const int c = call->slot;
    const int32_t n = pe_modulated(s, c, &s.kaleido_size, s.kaleido_size_gen, 32, screen_height, 0);
    swap_frame_buffers(call->frame, &frame_scratch[c]);
    const Picture source = scratch_picture(c);
    if (s.kaleido_type == 0)
        pe_kaleido_v1(*call->frame, c, &source, n, s.kaleido_pos_x, s.kaleido_pos_y, s.kaleido_rot);
    else if (s.kaleido_type == 1)
        pe_kaleido_v2(*call->frame, c, &source, n, s.kaleido_pos_x, s.kaleido_pos_y, s.kaleido_rot);
}

void pe_tile_apply(ModuleCall* call) {
    PosteffectParams& s = pe_call_set(call);
    const int32_t n = pe_modulated(s, call->slot, &s.tile_size, s.tile_size_gen, 0, 255, 0);
    if (n) pe_tile(*call->frame, screen_width, screen_height, n);
}

void pe_histo_dist_apply(ModuleCall* call) {
    PosteffectParams& s = pe_call_set(call);
    const int c = call->slot;
    const int32_t level = pe_modulated(s, c, &s.histodistort_level, s.histodistort_level_gen, 0, 320, 0);
    if (level == 0) return;
    const int32_t w = screen_width, h = screen_height;
    int32_t* hist = pe_histo_tables[c];
    gfx_frame_histogram(hist, *call->frame);
    gfx_histogram_normalise(hist, level);
    const size_t pitch = size_t(w) * 4;
    const uint8_t* src = reinterpret_cast<const uint8_t*>(*call->frame);
    uint8_t* dst = reinterpret_cast<uint8_t*>(frame_scratch[c]);
    // One running value through all three planes: green's first rows still carry blue's last.
    int32_t v = 0;
    for (int k = 0; k < 3; ++k)
        for (int32_t y = 0; y < h; ++y) {
            // A one-row screen reads bin 0 rather than dividing by zero.
            const int32_t bin = h > 1 ? 255 * y / (h - 1) : 0;
            v = (v + hist[k * 256 + bin]) / 2;
            row_copy_rotated_mod(src + size_t(y) * pitch + size_t(k), dst + size_t(y) * pitch + size_t(k), v);
        }
    swap_frame_buffers(call->frame, &frame_scratch[c]);
}

// The top triangle of the centred square, turned a quarter, a half and three quarters, onto
// the other three; the bands beside the square black. Rows i of the square run over the top
// half, k along the triangle's row.
void pe_hologram_apply(ModuleCall* call) {
    const int32_t w = screen_width, h = screen_height;
    // Narrower screens would put the right copies of the first rows outside their rows.
    if (w < h + 4) return;
    const size_t W = size_t(w);
    const int32_t d = (w - h) / 2;
    uint32_t* sq = *call->frame + d;  // column 0 of the square, row 0
    for (int32_t i = 0; i < h / 2; ++i) {
        const uint32_t* top = sq + size_t(i) * W + size_t(i);
        uint32_t* right = sq + size_t(i) * W + size_t(h + 1 - i);
        uint32_t* bottom = sq + size_t(h - i) * W + size_t(h - i);
        uint32_t* left = sq + size_t(h - i) * W + size_t(i);
        const int32_t n = h - 2 * i;
        for (int32_t k = 0; k < n; ++k) {
            const uint32_t p = top[k];
            right[size_t(k) * W] = p;
            *(bottom - k) = p;
            *(left - size_t(k) * W) = p;
        }
    }
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* row = *call->frame + size_t(y) * W;
        std::memset(row, 0, size_t(d) * 4);
        std::memset(row + (w - d), 0, size_t(d) * 4);
    }
}

void pe_block_swap_apply(ModuleCall* call) {
    PosteffectParams& s = pe_call_set(call);
    const int c = call->slot;
    const int32_t size = pe_modulated(s, c, &s.block_swap_size, s.block_swap_size_gen, 16, 512, 0);
    const int32_t amount = pe_modulated(s, c, &s.block_swap_rand, s.block_swap_rand_gen, 0, 512, 0);
    pe_block_swap(frame_scratch[c], *call->frame, frame_scratch2[c], s.block_swap_type, size, amount,
                  s.block_swap_rand_type, s.block_swap_rand_seed);
    swap_frame_buffers(call->frame, &frame_scratch[c]);
}

void pe_pixel_sort_apply(ModuleCall* call) { pe_pixel_sort(*call->frame, pe_call_set(call).pixel_sort_type); }

// Type and the level's mode are kept for saving; the depth is the stored level.
void pe_anaglyph_apply(ModuleCall* call) {
    // The rows go to idle render workers, a row at a time as the smallest cut.
    const PeRowSplit on_workers = [](int32_t rows, void (*body)(void*, int32_t, int32_t), void* ctx) {
        const int64_t w = screen_width;
        mixer_slice_range(int64_t{rows} * w, w, [&](int64_t first, int64_t end) {
            body(ctx, static_cast<int32_t>(first / w), static_cast<int32_t>(end / w));
        });
    };
    pe_anaglyph(call->frame, call->slot, pe_call_set(call).anaglyph_level, on_workers);
}

void pe_median_apply(ModuleCall* call) {
    PosteffectParams& s = pe_call_set(call);
    const int c = call->slot;
    const int32_t level = pe_modulated(s, c, &s.median_level, s.median_level_gen, 0, 127, 0);
    if (level == 0) return;
    pe_median_banded(frame_scratch[c], *call->frame, level, s.median_type ? 1 : 0, pe_on_render_threads);
    swap_frame_buffers(call->frame, &frame_scratch[c]);
}

void pe_sharpen_apply(ModuleCall* call) {
    const int c = call->slot;
    pe_sharpen(frame_scratch[c], *call->frame);
    swap_frame_buffers(call->frame, &frame_scratch[c]);
}
