// The process functions of the effect rows, one group a file (posteffects/effects_<group>.cpp).
#pragma once

#include "core/registry.h"
#include "posteffects/module.h"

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

// Tests: the "not built" lines of unbuilt rows again.
void pe_not_built_reset();
