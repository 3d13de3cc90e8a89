// The process functions of the effect rows, one group a file (posteffects/effects_<group>.cpp).
#pragma once

#include "core/registry.h"
#include "kernels/kernels.h"
#include "posteffects/module.h"

// The row bands of a kernel (PeRowBands) as pieces of the mixer's slices: on the idle render
// threads too, while they run; in order on the calling thread otherwise.
void pe_on_render_threads(int32_t rows, PeBandFn fn, void* ctx);

// Memory and blend effects: feedback, merge, gapper, fader snap, screenshot, gradient map, overlay
void pe_screenshot_apply(ModuleCall* call);
void pe_merge_in_apply(ModuleCall* call);
void pe_feedback_out_apply(ModuleCall* call);
void pe_merge_swap_apply(ModuleCall* call);
void pe_feedback_in_apply(ModuleCall* call);
void pe_gapper_apply(ModuleCall* call);
void pe_merge_out_apply(ModuleCall* call);
void pe_fader_snap_apply(ModuleCall* call);
void pe_grad_map_apply(ModuleCall* call);
void pe_overlay_apply(ModuleCall* call);
// The blend stage of FEEDBACK OUT, MERGE OUT, GRAP MAP and OVERLAY: word 0..9 of the fader
// blends (BLEND_*), level 1..255. "up" (direction 0) blends the second picture into the frame;
// "down" blends the frame into the second picture at 255 - level (lumashade keeps the level)
// and then exchanges the two pointers, so the frame pointer always ends on the blend. "offset"
// builds its result in *offset_target and exchanges it into place. Another word blends
// nothing ("down" still exchanges). Rebuilds key ramp block `channel` for "lumakey".
void pe_fader_blend(int channel, uint8_t word, uint8_t direction, int32_t level, uint32_t** frame,
                    uint32_t** second, uint32_t** offset_target);
// GRAP MAP's 256 colours (0xRRGGBB) from low to high (exchanged by invert 1) along a wave of
// `interval` entries (0 counts as 1) starting one step past `phase`: type 0 saw, 1 triangle,
// 2 sine, 3 square, 4 random (the calling thread's generator).
void grad_palette_build(uint32_t* palette, uint32_t high, uint32_t low, int32_t interval, int32_t phase,
                        uint8_t type, uint8_t invert);
// FADER SNAP's grey pictures of this frame into the fader map that "fader_map" selects (and
// its thumbnail when the GUI runs). Core thread, while no render thread runs.
void pe_fader_snap_write();
// Tests: no grey picture waiting.
void pe_fader_snap_reset();

// Colour effects: threshold, posterize, dither, negative, strobe, hue, modulo, difference, contour, gamma, copper, RGB split, CRT, raster
void pe_raster_apply(ModuleCall* call);
void pe_nega_apply(ModuleCall* call);
void pe_strobo_apply(ModuleCall* call);
void pe_threshold_apply(ModuleCall* call);
void pe_posterize_apply(ModuleCall* call);
void pe_dither_apply(ModuleCall* call);
void pe_modulo_apply(ModuleCall* call);
void pe_difference_apply(ModuleCall* call);
void pe_hue_apply(ModuleCall* call);
void pe_countour_apply(ModuleCall* call);
void pe_gamma_apply(ModuleCall* call);
void pe_copper_apply(ModuleCall* call);
void pe_crt_apply(ModuleCall* call);
void pe_rgb_split_apply(ModuleCall* call);

// Geometry effects: rotate 90, lens/twirl, flip, mirror, zoom2x, zoom, vertical 3D, offset, shift, 3D sphere, stretch
void pe_rotate_90_apply(ModuleCall* call);
void pe_lens_twirl_apply(ModuleCall* call);
void pe_flip_apply(ModuleCall* call);
void pe_mirror_apply(ModuleCall* call);
void pe_mirror_smooth_apply(ModuleCall* call);
void pe_zoom2x_apply(ModuleCall* call);
void pe_zoom_apply(ModuleCall* call);
void pe_vertical3d_apply(ModuleCall* call);
void pe_offset_apply(ModuleCall* call);
void pe_shift_apply(ModuleCall* call);
// The moved position kept in range as a SHIFT pass keeps it (the pass without its move).
void pe_shift_settle(PosteffectParams& set);
void pe_3dsphere_apply(ModuleCall* call);
void pe_stretch_apply(ModuleCall* call);

// Filter effects: mosaic, vectorize, blur, gausian, emboss, font, luma, pixel interpolation
void pe_mosaic_apply(ModuleCall* call);
void pe_mosaic816_apply(ModuleCall* call);
void pe_vectorize_apply(ModuleCall* call);
void pe_blur_apply(ModuleCall* call);
void pe_gausian_apply(ModuleCall* call);
void pe_emboss_apply(ModuleCall* call);
void pe_font_apply(ModuleCall* call);
void pe_luma_pixel_apply(ModuleCall* call);
void pe_luma_blur_apply(ModuleCall* call);
void pe_emboss_blur_apply(ModuleCall* call);
void pe_pixelate_interpol_apply(ModuleCall* call);

// Shape effects: median, tile, 3D plane, histogram distortion, anaglyph, kaleido, block swap, pixel sort, sharpen, hologram
void pe_median_apply(ModuleCall* call);
void pe_tile_apply(ModuleCall* call);
void pe_3dplane_apply(ModuleCall* call);
void pe_histo_dist_apply(ModuleCall* call);
void pe_anaglyph_apply(ModuleCall* call);
void pe_kaleido_apply(ModuleCall* call);
void pe_block_swap_apply(ModuleCall* call);
void pe_pixel_sort_apply(ModuleCall* call);
void pe_sharpen_apply(ModuleCall* call);
void pe_hologram_apply(ModuleCall* call);

// HISTO DIST's per-channel histograms (blue bins, then green, then red), rewritten whole by
// every pass of that channel; only that channel's render thread touches its entry.
extern int32_t pe_histo_tables[PE_CHANNELS][3 * 256];
// The values 3D PLANE hands its kernel for this frame: angles in radians (256 none), scale
// (64 is 1.0) and the shift in pixels. The angle that the control names follows its mode.
struct Pe3dPlaneArgs {
    float angle_x, angle_y, angle_z;
    float scale;
    int32_t shift_x, shift_y;
};
Pe3dPlaneArgs pe_3dplane_args(PosteffectParams& set, int channel);
