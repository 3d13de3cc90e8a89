// One posteffect parameter set: what every channel set, the edit block and every combo
// holds. Sets are copied whole, so the record holds no pointers.
#pragma once
#include <cstdint>

#include "core/generator.h"

// A flat record of plain values holds the whole state of the effects: for each effect a switch
// byte or a small group of switches, levels and type bytes, then the arrays that all effects
// share. Levels are 32-bit integers, while switches and selectors are bytes. Nothing here checks a
// range or fills in a default, so code that writes a set keeps its values valid. PE_EFFECTS sizes
// the per-effect arrays here and the table of log flags in unbuilt.cpp, where template row numbers
// index it; a valid row is therefore 0..59, and changing the count changes the size of every set.
constexpr int PE_EFFECTS = 60;
// Length of gens, so a valid index is 0..5. Raising it makes each set, and each whole-set copy,
// larger.
constexpr int PE_GENERATORS = 6;

// Place of one effect in the pipeline. Only y decides when the effect runs: boxes at y 40, 10 and
// 25 run in the order 10, 25, 40, wherever their x puts them. Both ends of the range count, which
// gives 361 possible values; the struct itself does not enforce them.
struct PipelinePair {
    int32_t x;  // column of the effect's box in the pipeline view, 0..360
    int32_t y;  // the run order: smaller runs earlier, 0..360
};

// Settings of the vector gradient, corrections, key and push/pop RGB sections that the
// panel's third page edits per layer; they have no parameter lines, so no save carries them.
struct PeSet3Fields {
    uint8_t vgrad_on;
    int32_t vgrad_level;
    uint8_t vgrad_fader, vgrad_dir, vgrad_gen;
    int32_t vgrad_map;
    uint8_t vgrad_inv;
    uint8_t corr_on;
    // Each of the four levels has its own byte in the next line, in the same order: con, brt, crz,
    // col. The key levels below are paired in the same way.
    int32_t corr_con, corr_brt, corr_crz, corr_col;
    uint8_t corr_con_gen, corr_brt_gen, corr_crz_gen, corr_col_gen;
    uint8_t key_on;
    int32_t key_low, key_hi, key_col, key_fad;
    uint8_t key_low_gen, key_hi_gen, key_col_gen, key_fad_gen;
    uint8_t push_on;
    // Indexed together with pop_src: entry 0 is red, 1 green, 2 blue in both arrays. Off is told
    // by this byte alone, because pop_src has no value that means no source.
    uint8_t pop_on[3];   // r, g, b
    // A position in the list, not a bit mask: 0 is already R, 3 is RG, 4 is GB and 5 is RB. With
    // pop_on[1] = 1 and pop_src[1] = 5, the green entry is on and its source is RB.
    uint8_t pop_src[3];  // 0..6: R, G, B, RG, GB, RB, RGB
};

// No member has a default, so a local set declared without braces starts with undefined numbers,
// while PosteffectParams p{} zeroes the plain fields. Bytes and 32-bit integers are mixed, so the
// compiler adds padding: the six bytes from allfx to strobo_counter fill offsets 0..5, and
// strobo_delay starts at 8 where int32_t is aligned to 4. Padding has no defined content, so
// compare two sets field by field, not with memcmp.
struct PosteffectParams {
    uint8_t allfx;
    uint8_t plusfx, plusfx_pos;
    uint8_t nega;
    uint8_t strobo, strobo_counter;
    int32_t strobo_delay;
    uint8_t strobo_xfd, strobo_fade_dir, strobo_fade_counter;
    uint8_t flip_hor, flip_ver, mirror_hor, mirror_ver, mirror_hor_cross, mirror_ver_cross;
    uint8_t zoom;
    int32_t zoom_size;
    uint8_t zoom_size_gen;
    int32_t zoom_map_size;  // cache
    uint8_t zoom_aa;
    uint8_t zoom2x;
    int32_t zoom2x_pos_x, zoom2x_pos_y;
    uint8_t zoom2x_mouse, zoom2x_target, zoom2x_step;
    uint8_t mosaic, mosaic_type;
    int32_t mosaic_size;
    uint8_t mosaic_size_gen;
    uint8_t mosaic816, mosaic816_type;
    uint8_t vectorize;
    int32_t vectorize_level;
    uint8_t vectorize_level_gen, vectorize_type;
    uint8_t blur;
    int32_t blur_size;
    uint8_t screenshot_request, screenshot_held;
    int32_t pos_x, pos_y;
    uint8_t pos_gen;
    int32_t shift_x, shift_y, shift_delay;
    uint8_t gray;
    uint8_t trashhold, trashhold_mix;
    int32_t trashhold_level;
    uint8_t trashhold_level_gen;
    int32_t high_color_r, low_color_r, high_color_g, low_color_g, high_color_b, low_color_b;
    uint8_t posterize;
    int32_t posterize_level;
    uint8_t posterize_level_gen;
    uint8_t dither, dither_type;
    int32_t dither_level;
    uint8_t dither_level_gen;
    uint8_t fader_snap;
    uint8_t lens_twirl, twirl;
    uint8_t font, font_face, font_mix;
    int32_t red_level;
    uint8_t red_level_gen;
    int32_t green_level;
    uint8_t green_level_gen;
    int32_t blue_level;
    uint8_t blue_level_gen;
    uint8_t hue;
    int32_t hue_level;
    uint8_t hue_level_gen;
    uint8_t vertical3d, vertical3d_size_gen, vertical3d_type;
    int32_t vertical3d_size;
    uint8_t sphere3d, sphere3d_size_gen, sphere3d_type;
    int32_t sphere3d_size;
    // Zero is not the neutral state of this group. An emboss_built_level of 0 reads as a table
    // built for level 0, so a freshly zeroed set still needs -1 there to say that no table exists.
    uint8_t emboss, emboss_type;
    // emboss_built_*: level and light position of the channel's emboss table, -1 none built
    int32_t emboss_level, emboss_built_level, emboss_x, emboss_y, emboss_built_x, emboss_built_y;
    uint8_t difference, difference_type;
    uint8_t luma_pixel, luma_pixel_type;
    int32_t luma_pixel_size;
    uint8_t luma_pixel_size_gen;
    uint8_t luma_blur, luma_blur_type;
    int32_t luma_blur_size;
    uint8_t luma_blur_size_gen;
    uint8_t emboss_blur;
    int32_t emboss_blur_size;
    uint8_t emboss_blur_size_gen;
    uint8_t pixelate_interpol;
    int32_t pixelate_interpol_size;
    uint8_t pixelate_interpol_size_gen;
    uint8_t offset, offset_antialias;
    // The two _cache fields of this group are part of the record, so a whole-set copy overwrites
    // them as well: afterwards they hold what the source set had.
    int32_t offset_level, offset_level_cache;
    uint8_t offset_level_gen;
    int32_t offset_map, offset_map_cache;
    uint8_t gausian;
    int32_t gausian_size;
    uint8_t gausian_type, gausian_size_gen;
    uint8_t modulo, modulo_type;
    uint8_t countour;
    int32_t countour_step;
    uint8_t countour_step_gen, countour_type;
    uint8_t feedback;
    int32_t feedback_level;
    uint8_t feedback_level_gen, feedback_level_dir, feedback_fader;
    uint8_t gapper, gapper_xfd;
    int32_t gapper_frames, gapper_countdown;
    uint8_t gapper_state[4];
    uint8_t gamma;
    int32_t gamma_level;
    uint8_t gamma_level_gen;
    uint8_t merge;
    int32_t merge_level;
    uint8_t merge_level_gen, merge_level_dir, merge_fader, merge_swap;
    uint8_t saturation;
    int32_t saturation_level;
    uint8_t saturation_level_gen;
    uint8_t median, median_type;
    int32_t median_level;
    uint8_t median_level_gen;
    uint8_t sharpen, crt, crt_type, pixel_sort, pixel_sort_type;
    uint8_t rgb_split;
    int32_t rgb_split_level;
    uint8_t rgb_split_level_gen, rgb_split_level_type;
    int32_t rgb_split_rx, rgb_split_ry, rgb_split_gx, rgb_split_gy, rgb_split_bx, rgb_split_by;
    // Six positions share three _gen and three _wrap bytes, so the x and y of a channel go
    // together: rgb_split_r_gen and rgb_split_r_wrap stand beside both rgb_split_rx and
    // rgb_split_ry.
    uint8_t rgb_split_r_gen, rgb_split_g_gen, rgb_split_b_gen;
    uint8_t rgb_split_r_wrap, rgb_split_g_wrap, rgb_split_b_wrap;
    int32_t grad_high_r, grad_low_r, grad_high_g, grad_low_g, grad_high_b, grad_low_b;
    uint8_t grad_map, grad_map_inv;
    int32_t grad_map_level;
    uint8_t grad_map_level_gen, grad_map_level_dir, grad_map_fader;
    int32_t grad_map_pic;
    int32_t grad_state;
    int32_t grad_interval;
    uint8_t grad_interval_gen, grad_interval_type;
    int32_t grad_interval_pos;
    uint8_t grad_interval_pos_gen;
    uint8_t overlay;
    int32_t overlay_pic, overlay_pic_len;
    uint8_t overlay_pic_len_gen;
    int32_t overlay_level;
    uint8_t overlay_level_gen, overlay_level_dir, overlay_fader;
    int32_t overlay_pos_x, overlay_pos_y;
    uint8_t overlay_pos_gen;
    uint8_t block_swap;
    int32_t block_swap_size;
    uint8_t block_swap_type, block_swap_size_gen;
    int32_t block_swap_rand;
    uint8_t block_swap_rand_type, block_swap_rand_gen;
    int32_t block_swap_rand_seed;
    uint8_t hologram;
    int32_t combo_fade_pos;
    // Each of these bytes goes with the switch of the same name declared earlier, as
    // flip_hor_transition does with flip_hor, and is stored apart from it, so writing one leaves
    // the other as it was.
    uint8_t trashhold_transition, dither_transition, difference_transition, flip_hor_transition,
        flip_ver_transition, mirror_hor_transition, mirror_ver_transition, mirror_hor_cross_transition,
        mirror_ver_cross_transition;
    uint8_t plane3d_angle_control;
    uint8_t histodistort;
    int32_t histodistort_level;
    uint8_t histodistort_level_gen;
    uint8_t tile;
    int32_t tile_size;
    uint8_t tile_size_gen;
    uint8_t kaleido;
    int32_t kaleido_size;
    uint8_t kaleido_size_gen;
    int32_t kaleido_rot, kaleido_pos_x, kaleido_pos_y;
    uint8_t kaleido_type;
    uint8_t anaglyph;
    int32_t anaglyph_level;
    uint8_t anaglyph_level_gen, anaglyph_type;
    uint8_t plane3d, plane3d_angle_gen;
    int32_t plane3d_angle_x, plane3d_angle_y, plane3d_angle_z, plane3d_scale, plane3d_pos_x, plane3d_pos_y;
    uint8_t raster, raster_type;
    uint8_t stretch;
    int32_t stretch_level;
    uint8_t stretch_level_gen, stretch_type;
    uint8_t copper;
    int32_t copper_level;
    uint8_t copper_level_gen, copper_type, copper_shade;
    uint8_t rotate_90, rotate_90_dir, rotate_90_zoom;
    uint8_t gpf_on, gpf_fill, gpf_shader;
    int32_t gpf_alfa, gpf_pixel_start_dist, gpf_pixel_dist, gpf_pixel_similiar, gpf_angle_start,
        gpf_angle_start_rand, gpf_arc_length, gpf_dist_fade, gpf_steps, gpf_walk_steps;
    // Held by value, so each set has six generators of its own and a whole-set copy takes their
    // present state along with the settings.
    Generator gens[PE_GENERATORS];
    int32_t order[PE_EFFECTS];
    // One pair per effect. Nothing in the record stops two effects from having the same y, and it
    // gives no rule for such a tie.
    PipelinePair pipeline[PE_EFFECTS];
    // A member by value, so copying a set in memory carries these settings although a save does
    // not.
    PeSet3Fields set3;
};
