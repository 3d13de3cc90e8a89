// The posteffects handler: the effect table, defaults, the per-frame tick, the pipeline pass
// and the moves of the history buffers around slot operations.
#include "posteffects/module.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "core/engine.h"
#include "core/hooks.h"
#include "core/log.h"
#include "gfx/fonts/fonts.h"
#include "posteffects/combos.h"
#include "posteffects/effects.h"
#include "core/slots.h"

// Answers core's messages for one channel at a time: posteffects_handler masks the slot and passes
// the call to the part for that message. A render pass sorts the set's order by pipeline y, then
// walks it and applies the pe_table rows whose active test answers nonzero. Ticks move the SHIFT
// position and the generators between passes. History pictures and derived tables hang on
// per-channel pointers, so slot operations can exchange pointers instead of pixels, while cache
// fields of -1 mark tables that no longer fit their set. Defaults are built in pe_edit_block,
// which each reply also points to.
PosteffectParams pe_edit_block;
// Both start at 64, the level for which the load step makes the LENS/TWIRL tables, and
// posteffects_reset_for_test puts them back to it.
int32_t pe_lens_level = 64;
int32_t pe_twirl_level = 64;
int32_t pe_gens_all = 0;

// The index is the channel, but the memory behind it is not fixed: swapping and rotating exchange
// these pointers, so fetch the pointer anew for each call. The feedback and merge entries are
// engine frames and must go back through frame_buffer_free, not free_mem.
uint32_t* pe_zoom_maps[PE_CHANNELS];
uint8_t* pe_emboss_tables[PE_CHANNELS];
uint32_t* pe_offset_maps[PE_CHANNELS];
uint32_t* pe_feedback_frames[PE_CHANNELS];
uint32_t* pe_merge_frames[PE_CHANNELS];
uint32_t* pe_gapper_frames[PE_CHANNELS][2];
uint32_t* pe_screenshot_frames[PE_CHANNELS];
std::atomic<int32_t> pe_pipeline_changed{0};

namespace {
// The set each channel sorted last, for the posteffects panel; channels above 2 share entry 3.
std::atomic<PosteffectParams*> pe_sort_layer_params[PE_CHANNELS];

// Widened to size_t before multiplying, so the product is not formed in int. Four bytes a pixel:
// 640 x 480 gives 1228800. It follows the current screen size, so the buffers must have been made
// for that same size.
size_t frame_bytes() { return size_t(screen_width) * size_t(screen_height) * 4; }

// Only for frame-sized buffers, as it writes frame_bytes() whatever it is given; a grey picture
// has a quarter of that. Null is skipped because DEFAULTS may come before LOAD has made the
// buffers.
void clear_buffer(void* buffer) {
    if (buffer) std::memset(buffer, 0, frame_bytes());
}
// Equal pointers are skipped because memcpy must not be given overlapping blocks, which a channel
// opened from itself would do.
void copy_buffer(void* to, const void* from) {
    if (to && from && to != from) std::memcpy(to, from, frame_bytes());
}

// The active tests of the table (reading the set only, apart from GAPPER's countdown reload).
#define PE_FLAG(name, expr) \
    uint8_t name(const PosteffectParams& s) { return (expr) ? 1 : 0; }
// Where a level can be modulated, the switch alone is not enough: hue = 1 with level 0 and mode 0
// is inactive, but with mode 3 it is active, since a generator may supply the level. That is why
// ZOOM and MOSAIC, on by default with size 0, do nothing yet. STRETCH has its neutral level at
// 128, not 0. STROBO stays active while its fade counter runs, even when switched off.
PE_FLAG(pe_rotate_90_active, s.rotate_90)
PE_FLAG(pe_screenshot_active, s.screenshot_request || s.screenshot_held)
PE_FLAG(pe_merge_in_active, s.merge)
PE_FLAG(pe_median_active, s.median)
PE_FLAG(pe_feedback_out_active, s.feedback && (s.feedback_level || s.feedback_level_gen))
PE_FLAG(pe_raster_active, s.raster)
PE_FLAG(pe_lens_twirl_active, s.lens_twirl)
PE_FLAG(pe_flip_active, s.flip_hor || s.flip_ver)
PE_FLAG(pe_mirror_active, s.mirror_hor || s.mirror_ver)
PE_FLAG(pe_mirror_smooth_active, s.mirror_hor_cross || s.mirror_ver_cross)
PE_FLAG(pe_zoom2x_active, s.zoom2x || s.zoom2x_step)
PE_FLAG(pe_zoom_active, s.zoom && (s.zoom_size || s.zoom_size_gen))
PE_FLAG(pe_mosaic_active, s.mosaic && (s.mosaic_size || s.mosaic_size_gen))
PE_FLAG(pe_mosaic816_active, s.mosaic816)
PE_FLAG(pe_vectorize_active, s.vectorize)
PE_FLAG(pe_blur_active, s.blur)
PE_FLAG(pe_gausian_active, s.gausian && (s.gausian_size || s.gausian_size_gen))
PE_FLAG(pe_emboss_active, s.emboss)
PE_FLAG(pe_nega_active, s.nega)
PE_FLAG(pe_strobo_active, s.strobo || s.strobo_fade_counter)
PE_FLAG(pe_merge_swap_active, s.merge_swap)
PE_FLAG(pe_threshold_active, s.trashhold)
PE_FLAG(pe_posterize_active, s.posterize && (s.posterize_level || s.posterize_level_gen))
PE_FLAG(pe_dither_active, s.dither)
PE_FLAG(pe_font_active, s.font)
PE_FLAG(pe_modulo_active, s.modulo)
PE_FLAG(pe_vertical3d_active, s.vertical3d && (s.vertical3d_size || s.vertical3d_size_gen))
PE_FLAG(pe_luma_pixel_active, s.luma_pixel && (s.luma_pixel_size || s.luma_pixel_size_gen))
PE_FLAG(pe_luma_blur_active, s.luma_blur && (s.luma_blur_size || s.luma_blur_size_gen))
PE_FLAG(pe_emboss_blur_active, s.emboss_blur && (s.emboss_blur_size || s.emboss_blur_size_gen))
PE_FLAG(pe_pixelate_interpol_active, s.pixelate_interpol && (s.pixelate_interpol_size || s.pixelate_interpol_size_gen))
PE_FLAG(pe_offset_active, s.offset && (s.offset_level || s.offset_level_gen))
PE_FLAG(pe_tile_active, s.tile && (s.tile_size || s.tile_size_gen))
PE_FLAG(pe_shift_active, s.pos_x || s.pos_y || s.pos_gen)
PE_FLAG(pe_difference_active, s.difference)
PE_FLAG(pe_hue_active, s.hue && (s.hue_level || s.hue_level_gen))
PE_FLAG(pe_3dsphere_active, s.sphere3d && (s.sphere3d_size || s.sphere3d_size_gen))
PE_FLAG(pe_3dplane_active, s.plane3d)
PE_FLAG(pe_stretch_active, s.stretch && (s.stretch_level != 128 || s.stretch_level_gen))
PE_FLAG(pe_countour_active, s.countour && (s.countour_step || s.countour_step_gen))
PE_FLAG(pe_histo_dist_active, s.histodistort && (s.histodistort_level || s.histodistort_level_gen))
PE_FLAG(pe_feedback_in_active, s.feedback)
PE_FLAG(pe_anaglyph_active, s.anaglyph)
PE_FLAG(pe_gamma_active, s.gamma)
PE_FLAG(pe_kaleido_active, s.kaleido)
PE_FLAG(pe_copper_active, s.copper && (s.copper_level || s.copper_level_gen))
PE_FLAG(pe_crt_active, s.crt)
PE_FLAG(pe_rgb_split_active, s.rgb_split)
PE_FLAG(pe_block_swap_active, s.block_swap)
PE_FLAG(pe_pixel_sort_active, s.pixel_sort)
PE_FLAG(pe_merge_out_active, s.merge && (s.merge_level || s.merge_level_gen))
PE_FLAG(pe_fader_snap_active, s.fader_snap)
PE_FLAG(pe_sharpen_active, s.sharpen)
PE_FLAG(pe_grad_map_active, s.grad_map)
PE_FLAG(pe_overlay_active, s.overlay)
PE_FLAG(pe_hologram_active, s.hologram)
#undef PE_FLAG

// While GAPPER is off its countdown waits at gapper_frames, so it starts full when switched on.
uint8_t pe_gapper_active(const PosteffectParams& s) {
    // This write happens on every call of the test, so counting or labelling the active effects
    // reloads the countdown too, not just a render pass.
    if (!s.gapper) const_cast<PosteffectParams&>(s).gapper_countdown = s.gapper_frames;
    return s.gapper ? 1 : 0;
}

// Comparing each y with entry 0 is enough to prove all of them equal. This is the state after
// defaults without a GUI, where every position is still zero.
bool all_y_equal(const PosteffectParams& set) {
    for (int i = 1; i < PE_EFFECTS; ++i)
        if (set.pipeline[i].y != set.pipeline[0].y) return false;
    return true;
}
}  // namespace

// n is dropped by the macro: it only shows the reader the row's index, and nothing compares it
// with the real position. name is pasted into the two function names, so pe_blur gives
// pe_blur_apply and pe_blur_active.
#define PE_ROW(n, label, key, name) {label, key, name##_apply, name##_active}
// A row's position is the effect's number in set.order and set.pipeline, so moving a row changes
// what existing orders mean. Table and PE_EFFECTS must change together: with a row too few, the
// last entries would hold null function pointers, which the loops over the table would call.
const PosteffectEntry pe_table[PE_EFFECTS] = {
    PE_ROW(0, "ROTATE 90", "rotate_90", pe_rotate_90),
    PE_ROW(1, "SCREENSHOT", "screenshot", pe_screenshot),
    PE_ROW(2, "MERGE IN", "merge_in", pe_merge_in),
    PE_ROW(3, "MEDIAN", "median", pe_median),
    PE_ROW(4, "FEEDBACK OUT", "feedback_out", pe_feedback_out),
    PE_ROW(5, "RASTER", "raster", pe_raster),
    PE_ROW(6, "LENS/TWIRL", "lens_twirl", pe_lens_twirl),
    PE_ROW(7, "FLIP", "flip", pe_flip),
    PE_ROW(8, "MIRROR", "mirror", pe_mirror),
    PE_ROW(9, "MIRROR SMOOTH", "mirror_smooth", pe_mirror_smooth),
    PE_ROW(10, "ZOOM2X", "zoom2x", pe_zoom2x),
    PE_ROW(11, "ZOOM", "zoom", pe_zoom),
    PE_ROW(12, "MOSAIC", "mosaic", pe_mosaic),
    PE_ROW(13, "MOSAIC 8/16", "mosaic_8/16", pe_mosaic816),
    PE_ROW(14, "VECTORIZE", "vectorize", pe_vectorize),
    PE_ROW(15, "BLUR", "blur", pe_blur),
    PE_ROW(16, "GAUSIAN", "gausian", pe_gausian),
    {"GRAY", "gray", pe_gray_apply, pe_gray_active},
    PE_ROW(18, "EMBOSS", "emboss", pe_emboss),
    PE_ROW(19, "NEGA", "nega", pe_nega),
    PE_ROW(20, "STROBO", "strobo", pe_strobo),
    PE_ROW(21, "MERGE SWAP", "merge_swap", pe_merge_swap),
    PE_ROW(22, "THRESHOLD", "threshold", pe_threshold),
    PE_ROW(23, "POSTERIZE", "posterize", pe_posterize),
    PE_ROW(24, "DITHER", "dither", pe_dither),
    PE_ROW(25, "FONT", "font", pe_font),
    PE_ROW(26, "MODULO", "modulo", pe_modulo),
    PE_ROW(27, "VERTICAL 3D", "vertical3d", pe_vertical3d),
    PE_ROW(28, "LUMA PIXEL", "luma_pixel", pe_luma_pixel),
    PE_ROW(29, "LUMA BLUR", "luma_blur", pe_luma_blur),
    PE_ROW(30, "EMBOSS BLUR", "emboss_blur", pe_emboss_blur),
    PE_ROW(31, "PIX. INTERPOL", "pixelate_interpol", pe_pixelate_interpol),
    PE_ROW(32, "OFFSET", "offset", pe_offset),
    PE_ROW(33, "TILE", "tile", pe_tile),
    PE_ROW(34, "SHIFT", "shift", pe_shift),
    PE_ROW(35, "DIFFERENCE", "difference", pe_difference),
    PE_ROW(36, "HUE", "hue", pe_hue),
    {"SATURATION", "saturation", pe_saturation_apply, pe_saturation_active},
    {"LEVELS", "levels", pe_levels_apply, pe_levels_active},
    PE_ROW(39, "3D SPHERE", "3dsphere", pe_3dsphere),
    PE_ROW(40, "3D PLANE", "3dplane", pe_3dplane),
    PE_ROW(41, "STRETCH", "stretch", pe_stretch),
    PE_ROW(42, "COUNTOUR", "countour", pe_countour),
    PE_ROW(43, "HISTO DIST", "histo_dist", pe_histo_dist),
    PE_ROW(44, "FEEDBACK IN", "feedback_in", pe_feedback_in),
    PE_ROW(45, "GAPPER", "gapper", pe_gapper),
    PE_ROW(46, "ANAGLYPH", "anaglyph", pe_anaglyph),
    PE_ROW(47, "GAMMA", "gamma", pe_gamma),
    PE_ROW(48, "KALEIDO", "kaleido", pe_kaleido),
    PE_ROW(49, "COPPER", "copper", pe_copper),
    PE_ROW(50, "CRT", "crt", pe_crt),
    PE_ROW(51, "RGB SPLIT", "rgb_split", pe_rgb_split),
    PE_ROW(52, "BLOCK SWAP", "block_swap", pe_block_swap),
    PE_ROW(53, "PIXEL SORT", "pixel_sort", pe_pixel_sort),
    PE_ROW(54, "MERGE OUT", "merge_out", pe_merge_out),
    PE_ROW(55, "FADER SNAP", "fader_snap", pe_fader_snap),
    PE_ROW(56, "SHARPEN", "sharpen", pe_sharpen),
    PE_ROW(57, "GRAP MAP", "grad_map", pe_grad_map),
    PE_ROW(58, "OVERLAY", "overlay", pe_overlay),
    PE_ROW(59, "hologram", "hologram", pe_hologram),
};
#undef PE_ROW
static_assert(sizeof pe_table / sizeof pe_table[0] == PE_EFFECTS);

// The return value tells whether the mode belongs to the pad, not whether anything was written:
// with the pad off, or driving another channel, the answer is still 1 and the field keeps its
// value.
int midi_touchpad_value(int channel, int32_t* field, uint8_t mode, int32_t lo, int32_t hi) {
    if (mode != 76 && mode != 77) return 0;
    if (midi_touchpad_state.on.load(std::memory_order_relaxed) &&
        midi_touchpad_state.channel.load(std::memory_order_relaxed) == channel) {
        // Maps pad positions 0-127 onto lo..hi, with 127 giving hi exactly. For 0..255, position
        // 64 gives 64 * 255 / 127 = 128, the fraction dropped. The 64-bit arithmetic keeps a wide
        // range from overflowing.
        const int64_t pos = mode == 76 ? midi_touchpad_state.x.load(std::memory_order_relaxed)
                                       : midi_touchpad_state.y.load(std::memory_order_relaxed);
        *field = static_cast<int32_t>(lo + pos * (int64_t(hi) - lo) / 127);
    }
    return 1;
}

// Generator modes count from 1, so mode 1 reads gens[0]. They leave the field alone, and the next
// frame starts again from the same stored value; the pad is the one source here that overwrites
// it.
int32_t pe_modulated(PosteffectParams& set, int channel, int32_t* field, uint8_t mode, int32_t lo, int32_t hi,
                     int wrap) {
    // Taken before the pad may rewrite the field, so a pad move shows from the next call on and
    // this frame still uses the old value.
    const int32_t base = *field;
    if (mode >= 1 && mode <= PE_GENERATORS) return gen_apply(base, set.gens[mode - 1], lo, hi, wrap);
    midi_touchpad_value(channel, field, mode, lo, hi);
    return base;
}

// Needed whenever a set may sit beside tables built from other values, as after OPEN, ROTATE and
// PASTE. A cache field that happened to match would otherwise let an effect go on using a stale
// table. Swapping channels does without it, because there the derived tables' pointers move as
// well.
void pe_invalidate_caches(PosteffectParams& set) {
    set.zoom_map_size = -1;
    set.emboss_built_level = set.emboss_built_x = set.emboss_built_y = -1;
    set.offset_level_cache = -1;
    set.offset_map_cache = -1;
}

// The y values rise with every row, so sorting by them gives the table's own order. That has to
// hold after any change to the layout, or a reset would also reorder the effects.
void pe_gui_layout_names() {
    for (int i = 0; i < PE_EFFECTS; ++i) {
        int32_t w = 0, h = 0;
        font_measure(&w, &h, 0, "%s", pe_table[i].label);
        const int32_t box = w + 3;
        // Spreads 59 steps over 353 pixels and drops the fraction: rows 0, 1, 2 and 3 land on 0,
        // 5, 11 and 17. The last row is set to 353 outright instead of depending on how the float
        // product rounds.
        const int32_t y = i < PE_EFFECTS - 1 ? static_cast<int32_t>(static_cast<float>(i) * 5.98305082f) : 353;
        // Five staggered columns, starting in the middle one: row 0 gets c = 2, row 2 gets 4 and
        // row 3 gets 0.
        const int c = (i + 2) % 5;
        // Column 0 sits at the left edge and column 4 ends at 360; the others are centred on 30 +
        // 74 * c, so row 0 is centred on x = 178.
        const int32_t x = c == 0 ? 0 : c == 4 ? 360 - box : 30 + 74 * c - (box >> 1);
        pe_edit_block.pipeline[i] = {x, y};
    }
}

// Fills the edit block, not the channel's own set. The channel matters only for the sequencer and
// the history buffers, and one out of range leaves those alone.
void posteffects_defaults(int channel) {
    PosteffectParams& d = pe_edit_block;
    // Every field not named below therefore starts at zero, which for most effects means switched
    // off.
    std::memset(&d, 0, sizeof d);
    d.allfx = 1;
    d.zoom = 1;
    d.zoom_map_size = -1;
    d.zoom2x_pos_x = screen_width >> 1;
    d.zoom2x_pos_y = screen_height >> 1;
    d.zoom2x_mouse = 1;
    d.mosaic = 1;
    d.vectorize_level = 200;
    d.vectorize_type = 1;
    d.blur_size = 1;
    // Neither a generator number nor a pad mode, so pe_modulated would return the stored value for
    // it. Being nonzero, it makes SHIFT count as active in a fresh set even at position 0, 0.
    d.pos_gen = 12;
    d.trashhold_level = 128;
    d.high_color_r = d.high_color_g = d.high_color_b = 255;
    d.posterize_level = 64;
    d.red_level = d.green_level = d.blue_level = 255;
    d.emboss_level = 127;
    d.emboss_built_level = d.emboss_built_x = d.emboss_built_y = -1;
    d.offset_antialias = 1;
    d.offset_level = 255;
    d.offset_level_cache = d.offset_map_cache = -1;
    d.gausian_size = 32;
    d.countour_step = 64;
    d.gapper_xfd = 1;
    d.gapper_frames = 8;
    d.gapper_countdown = 8;
    d.gamma_level = 128;
    d.saturation_level = 64;
    d.rgb_split_level = 127;
    d.grad_high_r = d.grad_high_g = d.grad_high_b = 255;
    d.grad_interval = 256;
    d.block_swap_size = 64;
    d.block_swap_rand_seed = 23;
    d.plane3d_angle_control = 2;
    d.kaleido_size = 256;
    d.plane3d_angle_x = d.plane3d_angle_y = d.plane3d_angle_z = 256;
    d.plane3d_scale = 64;
    d.stretch_level = 128;
    d.gpf_alfa = 255;
    d.gpf_pixel_start_dist = 8;
    d.gpf_pixel_dist = 64;
    d.gpf_pixel_similiar = 1;
    d.gpf_angle_start_rand = 359;
    d.gpf_arc_length = 360;
    d.gpf_dist_fade = 100;
    d.gpf_steps = 100;
    d.gpf_walk_steps = 50;
    for (Generator& g : d.gens) gen_reset(g);
    // The order must start as a full permutation, since sorting only rearranges it. Left at zero,
    // all its entries would name effect 0.
    for (int i = 0; i < PE_EFFECTS; ++i) d.order[i] = i;
    if (engine_options.gui_present) {
        pe_gui_layout_names();
        pe_pipeline_changed.store(1, std::memory_order_relaxed);
    }
    if (channel >= 0 && channel < PE_CHANNELS) {
        combo_autochange_reset(channel);
        // Cleared so that a reset channel does not bring back pictures from before. The offset map
        // may be wiped because its cache fields were set to -1 above.
        clear_buffer(pe_offset_maps[channel]);
        clear_buffer(pe_feedback_frames[channel]);
        clear_buffer(pe_merge_frames[channel]);
    }
}

void pe_sort_pipeline(int channel, PosteffectParams& set) {
    // Stored before the early return, so the panel learns of the set even when nothing needs
    // sorting. Only the address is kept, so the set must outlive its use there.
    pe_sort_layer_params[std::clamp(channel, 0, 3)].store(&set, std::memory_order_relaxed);
    // A stable sort moves nothing when every key is equal; checking first saves the work.
    if (all_y_equal(set)) return;
    // Effects with the same y keep the order they had, and as set.order is sorted in place, that
    // carries over to later passes. With y of 5, 0, 5 for effects 0, 1, 2, the order 0, 1, 2
    // becomes 1, 0, 2.
    std::stable_sort(std::begin(set.order), std::end(set.order), [&set](int32_t a, int32_t b) {
        // A number outside the table sorts as y = 0 instead of reading past the pipeline array.
        const auto y = [&set](int32_t e) { return e >= 0 && e < PE_EFFECTS ? set.pipeline[e].y : 0; };
        return y(a) < y(b);
    });
}

// Does not look at allfx, so effects count here even when the render pass would skip them.
int posteffects_count_active(int set_number) {
    if (set_number < 0 || set_number >= PE_CHANNELS || !posteffect_sets_ready()) return 0;
    const PosteffectParams& set = posteffect_set(set_number);
    int n = 0;
    for (int i = 0; i < PE_EFFECTS; ++i) {
        const int32_t e = set.order[i];
        if (e >= 0 && e < PE_EFFECTS && (pe_table[e].active(set) & 0xff)) ++n;
    }
    return n;
}

// Labels come in set.order as it was last sorted; effects after the fourth are left out. The text
// is emptied first, so a bad number or missing sets give an empty string, not the caller's old
// text.
void posteffects_active_labels(int set_number, std::string& text) {
    text.clear();
    if (set_number < 0 || set_number >= PE_CHANNELS || !posteffect_sets_ready()) return;
    const PosteffectParams& set = posteffect_set(set_number);
    int added = 0;
    for (int i = 0; i < PE_EFFECTS; ++i) {
        const int32_t e = set.order[i];
        if (e < 0 || e >= PE_EFFECTS) continue;
        if ((pe_table[e].active(set) & 0xff) && added < 4) {
            text += pe_table[e].label;
            text += '\n';
            ++added;
        }
    }
}

namespace {
void render_pass(ModuleCall* call) {
    PosteffectParams& set = pe_call_set(call);
    // A call that arrives with a next_channel other than -1 gets its effects even when the set has
    // allfx off.
    if (set.allfx || call->next_channel != -1) {
        pe_sort_pipeline(call->slot, set);
        for (int i = 0; i < PE_EFFECTS; ++i) {
            const int32_t e = set.order[i];
            if (e < 0 || e >= PE_EFFECTS) continue;  // only a broken order could hold it
            // Tested right before applying, so a field changed by an earlier effect in the same
            // pass already counts.
            if (pe_table[e].active(set) & 0xff) pe_table[e].apply(call);
        }
    }
    // Stands outside the allfx test, so the follow-on channel is named even when no effect ran. It
    // is written last because the test above reads the incoming value. The mask keeps it within
    // 0-3.
    if (set.plusfx) call->next_channel = set.plusfx_pos & 3;
}

// Corrects by one screen at most, so the value must lie less than one size outside the range. With
// size 640, -5 becomes 635 and 640 becomes 0.
void wrap_once(int32_t& v, int32_t size) {
    if (v < 0)
        v += size;
    else if (v >= size)
        v -= size;
}

void tick(ModuleCall* call) {
    const int channel = call->slot;
    PosteffectParams& set = pe_call_set(call);
    const int32_t steps = call->tick_steps;
    // During a combo fade the fade gets the tick alone: the position and generator steps below are
    // not run.
    if (combo_autochange[channel].fading) {
        combo_fade_tick(call);
        return;
    }
    // The delay scales the speed in 256ths. With shift_x = 4 and one step, delay 0 moves 4 pixels
    // and delay 128 moves 4 * 128 / 256 = 2. Multiplying before dividing keeps the precision, and
    // what remains of a pixel is dropped each tick.
    const int32_t d = 256 - set.shift_delay;
    set.pos_x += set.shift_x * d * steps / 256;
    set.pos_y += set.shift_y * d * steps / 256;
    wrap_once(set.pos_x, screen_width);
    wrap_once(set.pos_y, screen_height);
    if (combo_autochange[channel].enabled) combo_autochange_tick(call);
    for (Generator& g : set.gens) gen_step(g, steps, 1);
}

// Copies pixels instead of exchanging pointers, because the source channel keeps its own history.
// Only pictures of effects that are on in the opened set are copied. The zoom, emboss and offset
// tables are not: invalidating the caches has them rebuilt.
void open_channel(ModuleCall* call) {
    const int to = call->slot;
    const int from = call->source_slot & 3;
    PosteffectParams& set = pe_call_set(call);
    if (set.feedback) copy_buffer(pe_feedback_frames[to], pe_feedback_frames[from]);
    if (set.merge) copy_buffer(pe_merge_frames[to], pe_merge_frames[from]);
    if (set.gapper) {
        copy_buffer(pe_gapper_frames[to][0], pe_gapper_frames[from][0]);
        copy_buffer(pe_gapper_frames[to][1], pe_gapper_frames[from][1]);
    }
    if (set.screenshot_held) copy_buffer(pe_screenshot_frames[to], pe_screenshot_frames[from]);
    pe_invalidate_caches(set);
}

// Exchanges pointers only, so no pixels move, and the same channel given twice changes nothing. It
// touches no set, which is why the handler lets it through without one.
void swap_channels(ModuleCall* call) {
    const int a = call->swap_first & 3, b = call->swap_second & 3;
    std::swap(pe_zoom_maps[a], pe_zoom_maps[b]);
    std::swap(pe_emboss_tables[a], pe_emboss_tables[b]);
    std::swap(pe_offset_maps[a], pe_offset_maps[b]);
    std::swap(pe_feedback_frames[a], pe_feedback_frames[b]);
    std::swap(pe_merge_frames[a], pe_merge_frames[b]);
    std::swap(pe_gapper_frames[a][0], pe_gapper_frames[b][0]);
    std::swap(pe_gapper_frames[a][1], pe_gapper_frames[b][1]);
    std::swap(pe_screenshot_frames[a], pe_screenshot_frames[b]);
}

// Moves every entry one channel up and the last one round to channel 0. A B C D becomes D A B C
// with four, and C A B D with three, where channel 3 stays put.
template <typename T>
void rotate_entries(T* (&buffers)[PE_CHANNELS], bool four) {
    const int n = four ? 4 : 3;
    T* last = buffers[n - 1];
    for (int k = n - 1; k > 0; --k) buffers[k] = buffers[k - 1];
    buffers[0] = last;
}

void rotate_channels(ModuleCall* call) {
    pe_invalidate_caches(pe_call_set(call));
    // The caches are invalidated for every slot's set, but the buffers belong to all channels at
    // once: moving them only on slot 0's call keeps a rotation sent to each slot from shifting
    // them several times.
    if (call->slot != 0) return;
    const bool four = call->rotate_four != 0;
    rotate_entries(pe_screenshot_frames, four);
    rotate_entries(pe_feedback_frames, four);
    rotate_entries(pe_merge_frames, four);
    // GAPPER keeps two pictures a channel, so its columns are taken out into plain arrays that
    // rotate_entries accepts, then written back. All channels are copied, so entry 3 returns
    // unchanged in a rotation of three.
    uint32_t* first[PE_CHANNELS];
    uint32_t* second[PE_CHANNELS];
    for (int c = 0; c < PE_CHANNELS; ++c) {
        first[c] = pe_gapper_frames[c][0];
        second[c] = pe_gapper_frames[c][1];
    }
    rotate_entries(first, four);
    rotate_entries(second, four);
    for (int c = 0; c < PE_CHANNELS; ++c) {
        pe_gapper_frames[c][0] = first[c];
        pe_gapper_frames[c][1] = second[c];
    }
}
}  // namespace

bool posteffects_blank_pass(int channel, uint8_t* result) {
    // Another handler (a test's) may do anything with the sets.
    if (engine_hooks.posteffects.posteffects_handler != posteffects_handler) return false;
    if (channel < 0 || channel >= PE_CHANNELS || !posteffect_sets_ready() || !posteffect_sets.set[channel])
        return false;
    // The same lock a render pass holds, needed because sorting and settling SHIFT write to the
    // set.
    const std::lock_guard lock(pe_set_locks[channel]);
    PosteffectParams& set = posteffect_set(channel);
    if (set.plusfx) return false;
    if (set.allfx) {
        // The order plays no part in the answer, so the table is walked directly. Sorting waits
        // until every row has passed, leaving it to the real pass when the answer is false.
        for (const PosteffectEntry& row : pe_table)
            if ((row.active(set) & 0xff) && row.apply != pe_shift_apply) return false;
        pe_sort_pipeline(channel, set);
        // The frame the pass is given must exist for SHIFT to settle its position.
        if (pe_shift_active(set) && frame_scratch[channel]) pe_shift_settle(set);
    }
    // Read from the edit block, not the channel's set, to match what the handler puts into
    // call->result.
    if (result) *result = pe_edit_block.screenshot_held;
    return true;
}

int posteffects_handler(int message, ModuleCall* call) {
    // Messages that work on a set need one; before the sets exist only LOAD and DEFAULTS come.
    const bool has_set = call->state != nullptr;
    const int channel = call->slot & 3;
    // Written back so that the parts can index the per-channel arrays by call->slot without
    // checking it again.
    call->slot = static_cast<uint8_t>(channel);
    switch (message & 0xff) {
    case MSG_LOAD: posteffects_load(call); break;
    case MSG_DEFAULTS: posteffects_defaults(channel); break;
    case MSG_TICK:
        if (has_set) tick(call);
        break;
    case MSG_INPUT:
        if (has_set && call->input) posteffects_input(call);
        break;
    case MSG_RENDER:
        // Both the frame pointer and the frame it points to must exist; otherwise the pass is
        // skipped and the call is still answered.
        if (has_set && call->frame && *call->frame) render_pass(call);
        break;
    case MSG_SAVE:
        if (has_set && call->save_line) posteffects_save(call);
        break;
    case MSG_PARSE:
        if (has_set && call->param_line) posteffects_command(call);
        break;
    case MSG_OPEN:
        if (has_set) open_channel(call);
        break;
    case MSG_UNLOAD: posteffects_unload(); break;
    case MSG_SWAPPED: swap_channels(call); break;
    case MSG_ROTATE:
        if (has_set) rotate_channels(call);
        break;
    case MSG_PASTE:
        if (has_set) pe_invalidate_caches(pe_call_set(call));
        break;
    default: break;
    }
    // Filled in after every message, unknown ones included. After DEFAULTS this is where the
    // caller finds the fresh set. The return value is 0 in every case, so a failed load shows only
    // in call->load_failed.
    call->state_block = &pe_edit_block;
    call->state_size = static_cast<int32_t>(sizeof(PosteffectParams));
    call->result = pe_edit_block.screenshot_held;
    return 0;
}

// The recorded set pointers are dropped because the sets of one test may be gone in the next.
// Releasing the buffers only forgets the feedback and merge pictures, which are engine frames, so
// the engine has to free those itself.
void posteffects_reset_for_test() {
    pe_fader_snap_reset();
    for (auto& p : pe_sort_layer_params) p.store(nullptr);
    posteffects_release_buffers();
    combos_clear();
    pe_lens_level = pe_twirl_level = 64;
}
