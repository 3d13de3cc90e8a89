// The posteffects page SET 3: its layout table and callbacks.
#include "gui/panels/pe_set3.h"

#include <vector>

#include "core/engine.h"
#include "core/gui_shared.h"
#include "gfx/image_cache.h"
#include "gfx/target.h"
#include "gui/panels/mixer_local.h"
#include "gui/panels/pe_page_common.h"
#include "gui/panels/pe_pipeline.h"
#include "gui/panels/pe_set1.h"
#include "guikit/core/frame.h"
#include "guikit/core/window.h"
#include "mixer/mixer.h"
#include "posteffects/combos.h"
#include "posteffects/module.h"

namespace {

// The widgets keep the addresses of this block's fields, bound once when the page is built.
// Loading another layer overwrites the values in place, so the same descriptors then show and edit
// that layer and need no rebinding.
PosteffectParams& E() {
    return pe_edit_block;
}
// The vector gradient, corrections, key and push/pop keep their values in this sub-block; the
// other sections of the page bind fields of E() directly.
PeSet3Fields& U() {
    return pe_edit_block.set3;
}

GuiXyPadDesc pad(int32_t lo, int32_t hi, int32_t* x, int32_t* y) {
    return pe_pad(33, 33, lo, hi, lo, hi, x, y, pe_pad_cross_draw);
}

// The first ten names of BLENDS11 repeat this list in the same order, so position 3 is COL in
// both. A name inserted in the middle of one list would break that match.
const char* const BLENDS10[10] = {"CRS", "LUM", "LSH", "COL", "ADD", "ADS", "DIF", "OFF", "LMC", "LCI"};
const char* const BLENDS11[11] = {"CRS", "LUM", "LSH", "COL", "ADD", "ADS", "DIF", "OFF", "LMC", "LCI", "ALF"};
// Single channels come first, then the pairs, then all three. The red, green and blue POP spinners
// share the list, so position 6 is RGB in each of them.
const char* const SOURCES[7] = {"~183~R~182~", "~183~G~182~", "~183~B~182~", "RG~182~",
                                "GB~182~",     "RB~182~",     "RGB"};
constexpr const char* DIR_DOWN = "#03#dir~166~#00#~24~";
constexpr const char* DIR_UP = "#03#dir~166~#00#~25~";

// One of the three RGB SPLIT colour rows: pad, wrap, x, y, generator.
struct SplitRow {
    GuiTextDesc mark;
    GuiXyPadDesc pad;
    GuiToggleDesc wrap;
    GuiIntDesc x, y;
    GuiGenSourceDesc gen;
};

// GRAD MAP and VECTOR GRAD: switch, map picture with its number and inverter, level fader
// with its number, blend, direction and generator.
struct GradRows {
    GuiToggleDesc on;
    GuiFaderDesc fader;
    GuiIntDesc level;
    PeSpinner<10> blend;
    GuiToggleDesc dir;
    GuiGenSourceDesc gen;
    GuiPictureDesc pic;
    GuiIntDesc map;
    GuiToggleDesc inv;
};

// Owns the descriptors that the page's rows refer to by address, together with the rows
// themselves. It must therefore stay where it was allocated once init has run: copying or moving
// it would leave the rows pointing at the old descriptors.
struct Widgets {
    GuiCanvasDesc frame;
    // median, pixel sort, crt
    GuiIntDesc median_n;
    GuiKnobDesc median_k;
    GuiToggleDesc median;
    GuiGenSourceDesc median_gen;
    PeSpinner<2> median_type;
    GuiToggleDesc pixel_sort;
    PeSpinner<4> pixel_sort_type;
    GuiToggleDesc crt;
    PeSpinner<3> crt_type;
    // rgb split
    GuiIntDesc split_n;
    GuiKnobDesc split_k;
    GuiToggleDesc split;
    GuiGenSourceDesc split_gen;
    PeSpinner<3> split_type;
    GuiItems<GuiButtonRowDesc, GuiPlacedItem, 6> split_marks;
    // Index 0 is red, 1 green and 2 blue, the order of split_fields in add_rgb_split.
    SplitRow rows[3];
    // gradient shade
    GuiTextDesc shade_title;
    GuiIntDesc interval;
    PeSpinner<5> interval_type;
    GuiGenSourceDesc interval_gen;
    GuiIntDesc interval_pos;
    GuiGenSourceDesc interval_pos_gen;
    GuiTextDesc end_title, start_title;
    GuiColourDesc high, low;
    // gradient map and vector gradient
    GradRows grad, vgrad;
    GuiToggleDesc sharpen;
    // corrections and key: four faders, the switch, four numbers each with a generator
    GuiFaderDesc corr_f[4];
    GuiToggleDesc corr;
    GuiIntDesc corr_n[4];
    GuiGenSourceDesc corr_gen[4];
    GuiFaderDesc key_f[4];
    GuiToggleDesc key;
    GuiIntDesc key_n[4];
    GuiGenSourceDesc key_gen[4];
    // overlay
    GuiToggleDesc overlay;
    GuiPictureDesc overlay_pic;
    GuiIntDesc overlay_n, overlay_len;
    GuiGenSourceDesc overlay_len_gen;
    GuiFaderDesc overlay_f;
    GuiIntDesc overlay_level;
    PeSpinner<11> overlay_fader;
    GuiToggleDesc overlay_dir;
    GuiGenSourceDesc overlay_gen;
    GuiXyPadDesc overlay_pad;
    GuiTextDesc overlay_pos_title;
    GuiFmtIntDesc overlay_x, overlay_y;
    GuiGenSourceDesc overlay_pos_gen;
    // push / pop rgb
    GuiToggleDesc push;
    GuiTextDesc pop_title;
    GuiToggleDesc pop[3];
    PeSpinner<7> pop_src[3];
    // block swap
    GuiToggleDesc block_swap;
    GuiIntDesc shuffle_n;
    GuiFaderDesc shuffle_f;
    PeSpinner<3> shuffle_type;
    GuiGenSourceDesc shuffle_gen;
    GuiIntDesc seed;
    GuiIntDesc size_n;
    GuiKnobDesc size_k;
    PeSpinner<3> size_type;
    GuiGenSourceDesc size_gen;
    GuiButtonDesc fit;

    // Grows only while init runs. pe_set3_table hands out its data pointer, and a later push_back
    // could reallocate the rows and leave that pointer dangling.
    std::vector<GuiRow> table;
};

// Null until page() is first called and again after the test reset. There is no lock around it, so
// the page has to be built and used on the GUI thread.
Widgets* widgets = nullptr;
// The index each picker showed last; -1 shows the next one whatever it is.
int32_t grad_shown = -1, vgrad_shown = -1, overlay_shown = -1;

// The page frame.
void add_frame(Widgets& w, PeRows& rows) {
    rows.put(0, 0, w.frame, GuiCanvasDesc{0, pe_set3_frame_draw, gui_panel_clear_cells, nullptr, 0});
}

// MEDIAN, PIXEL SORT and CRT RASTER.
void add_median(Widgets& w, PeRows& rows) {
    PosteffectParams& e = E();
    // The number and the knob below are two views of one field and carry the same 0..127 range;
    // change both together.
    rows.put(1, 4, w.median_n, mixer_int("~169~~170~#0e#MEDIAN", 0, 127, &e.median_level));
    rows.put(1, 1, w.median_k, pe_knob(0, 127, &e.median_level));
    rows.put(4, 1, w.median, pe_on_off("#0e#~159~~166~", &e.median));
    rows.put(9, 1, w.median_gen, pe_gen_switch(&e.median_level_gen, 5, 6));
    static const char* const median_types[2] = {"#0a##00#HOR#0a#", "#0a##00#VER#0a#"};
    rows.put(5, 2, w.median_type, pe_spinner(&e.median_type, median_types));
    rows.put(1, 6, w.pixel_sort, pe_on_off("#0e#PIXEL SORT~166~", &e.pixel_sort));
    static const char* const sort_types[4] = {"#00#ASC~1~", "#00#DES~1~", "#00#ASC~2~", "#00#DES~2~"};
    rows.put(1, 8, w.pixel_sort_type, pe_spinner(&e.pixel_sort_type, sort_types));
    rows.put(1, 11, w.crt, pe_on_off("#0e#CRT RASTER~166~", &e.crt));
    static const char* const crt_types[3] = {"#00#V~1~", "#00#V~2~", "#00#V~3~"};
    rows.put(1, 13, w.crt_type, pe_spinner(&e.crt_type, crt_types));
}

// RGB SPLIT: level, type and the three colour rows.
void add_rgb_split(Widgets& w, PeRows& rows) {
    PosteffectParams& e = E();
    rows.put(1, 18, w.split_n, mixer_int("~169~~170~#0e#RGB SPLIT", 0, 127, &e.rgb_split_level));
    rows.put(1, 15, w.split_k, pe_knob(0, 127, &e.rgb_split_level));
    rows.put(4, 15, w.split, pe_on_off("#0e#~159~~166~", &e.rgb_split));
    rows.put(9, 15, w.split_gen, pe_gen_switch(&e.rgb_split_level_gen, 5, 6));
    static const char* const split_types[3] = {"#0a#~183~#00#INT#0a#~182~", "#0a#~183~#00#ROT#0a#~182~",
                                               "#0a##00#I+ROT#0a#"};
    rows.put(5, 16, w.split_type, pe_spinner(&e.rgb_split_level_type, split_types));
    // Marks beside the colour rows; they carry no action.
    w.split_marks.head = GuiButtonRowDesc{6, nullptr};
    // Offsets from row 21, where the button row is placed: they give rows 21, 22, 26, 27, 31 and
    // 32, which are the x and y number rows of the three colours. They have to follow any change
    // to the spacing of the colour rows below.
    static constexpr int32_t mark_rows[6] = {0, 1, 5, 6, 10, 11};
    for (int32_t i = 0; i < 6; ++i)
        w.split_marks.items[i] = GuiPlacedItem{0, mark_rows[i], "#09#~135~r~134~", PE_HELP};
    rows.add(12, 21, &w.split_marks);
    // Holds the field addresses of one colour so that a single loop can lay out all three. The
    // table is local to this call; the descriptors take the pointers out of it and do not need it
    // afterwards.
    struct SplitFields {
        const char* mark;
        int32_t *x, *y;
        uint8_t *wrap, *gen;
    };
    const SplitFields split_fields[3] = {
        {"#47#r", &e.rgb_split_rx, &e.rgb_split_ry, &e.rgb_split_r_wrap, &e.rgb_split_r_gen},
        {"#57#g", &e.rgb_split_gx, &e.rgb_split_gy, &e.rgb_split_g_wrap, &e.rgb_split_g_gen},
        {"#60#b", &e.rgb_split_bx, &e.rgb_split_by, &e.rgb_split_b_wrap, &e.rgb_split_b_gen},
    };
    for (int32_t k = 0; k < 3; ++k) {
        SplitRow& s = w.rows[k];
        const SplitFields& f = split_fields[k];
        // Five rows per colour: red starts at row 20, green at 25 and blue at 30. The last
        // generator switch lands on row 30 + 3 = 33, which keeps clear of CORRECTIONS at row 35.
        const int32_t y = 20 + 5 * k;
        rows.put(14, y, s.mark, GuiTextDesc{f.mark});
        rows.put(1, y, s.pad, pad(-96, 96, f.x, f.y));
        rows.put(6, y, s.wrap, pe_on_off("#02#wrap~166~", f.wrap));
        rows.put(6, y + 1, s.x, mixer_int("#02#~169~x", -96, 96, f.x));
        rows.put(6, y + 2, s.y, mixer_int("#02#~169~y", -96, 96, f.y));
        rows.put(6, y + 3, s.gen, pe_gen_switch(f.gen, 56, 12));
    }
}

// GRADIENT SHADE: interval, position and the two colours.
void add_shade(Widgets& w, PeRows& rows) {
    PosteffectParams& e = E();
    rows.put(17, 26, w.shade_title, GuiTextDesc{"#0e#GRADIENT SHADE"});
    // The range starts at 1, so this number does not offer an interval of 0.
    rows.put(17, 28, w.interval, mixer_int("#02#~169~interval", 1, 256, &e.grad_interval));
    static const char* const waves[5] = {"saw", "trg", "sin", "sqr", "rnd"};
    rows.put(17, 29, w.interval_type, pe_spinner(&e.grad_interval_type, waves));
    rows.put(25, 29, w.interval_gen, pe_gen_switch(&e.grad_interval_gen, 5, 6));
    rows.put(17, 30, w.interval_pos, mixer_int("#02#~169~pos", 0, 255, &e.grad_interval_pos));
    rows.put(25, 30, w.interval_pos_gen, pe_gen_switch(&e.grad_interval_pos_gen, 6, 5));
    rows.put(40, 26, w.end_title, GuiTextDesc{"#0e#END~167~~156~"});
    rows.put(40, 27, w.high, pe_colour(&e.grad_high_r, &e.grad_high_g, &e.grad_high_b));
    rows.put(33, 26, w.start_title, GuiTextDesc{"#0e#STR~167~~156~"});
    rows.put(33, 27, w.low, pe_colour(&e.grad_low_r, &e.grad_low_g, &e.grad_low_b));
}

// GRAD MAP, VECTOR GRAD and SHARPEN.
void add_gradients(Widgets& w, PeRows& rows) {
    PosteffectParams& e = E();
    PeSet3Fields& u = U();
    // GRAD MAP (rows 1..11) and VECTOR GRAD (rows 13..24) share one shape; the level block of
    // VECTOR GRAD sits one row lower.
    struct GradSection {
        const char* title;
        // `top` places the switch, the picture and its controls, and `level_top` the fader block.
        // GRAD MAP has 1 and 7, VECTOR GRAD 13 and 20, so the level numbers, four rows below
        // level_top, fall on rows 11 and 24.
        int32_t top, level_top;
        uint8_t* on;
        int32_t* level;
        uint8_t *blend, *dir, *gen;
        void (*wheel)(GuiPictureDesc*);
        void (*refresh)(GuiPictureDesc*);
        int32_t* map;
        uint8_t* inv;
        GradRows* rows;
    };
    const GradSection grads[2] = {
        {"#0e#GRAD MAP~166~", 1, 7, &e.grad_map, &e.grad_map_level, &e.grad_map_fader, &e.grad_map_level_dir,
         &e.grad_map_level_gen, pe_grad_map_wheel, pe_grad_map_refresh, &e.grad_map_pic, &e.grad_map_inv,
         &w.grad},
        {"#0e#VECTOR GRAD~166~", 13, 20, &u.vgrad_on, &u.vgrad_level, &u.vgrad_fader, &u.vgrad_dir,
         &u.vgrad_gen, pe_vector_grad_map_wheel, pe_vector_grad_map_refresh, &u.vgrad_map, &u.vgrad_inv,
         &w.vgrad},
    };
    // Each pass fills one GradRows with nine widgets. The fader and the level number bind the same
    // field with the same 0..255 range.
    for (const GradSection& g : grads) {
        GradRows& r = *g.rows;
        rows.put(17, g.top, r.on, pe_on_off(g.title, g.on));
        rows.put(17, g.level_top, r.fader, pe_fader(nullptr, 0, 255, g.level));
        rows.put(17, g.level_top + 4, r.level, mixer_int("#02#~169~level", 0, 255, g.level));
        rows.put(21, g.level_top, r.blend, pe_spinner(g.blend, BLENDS10));
        rows.put(21, g.level_top + 1, r.dir, pe_toggle(DIR_DOWN, DIR_UP, g.dir));
        rows.put(21, g.level_top + 2, r.gen, pe_gen_switch(g.gen, 5, 6));
        // The picture pointer starts out null; the refresh callback sets it once the index has a
        // thumbnail with pixels.
        rows.put(17, g.top + 2, r.pic, GuiPictureDesc{nullptr, PE_HELP, g.wheel, g.refresh, 0});
        // The 0..0 range is a placeholder for a list whose length is not known at this point.
        // pe_set3_set_list_bounds raises the top when the fader maps are loaded.
        rows.put(22, g.top + 2, r.map, mixer_int("#02#~169~map", 0, 0, g.map));
        rows.put(22, g.top + 3, r.inv, pe_on_off("#02#inv~166~", g.inv));
    }
    rows.put(17, 33, w.sharpen, pe_on_off("#0e#SHARPEN~166~", &e.sharpen));
}

// CORRECTIONS and KEY.
void add_corrections_key(Widgets& w, PeRows& rows) {
    PeSet3Fields& u = U();
    // CORRECTIONS (rows 35..39) and KEY (rows 41..45) share one shape.
    struct Section {
        int32_t top;
        const char* title;
        uint8_t* on;
        const char* names[4];
        int32_t* values[4];
        // The top of each value, used for both its fader and its number so that the two cannot
        // drift apart. "con" ends at 128, the other seven values at 255.
        int32_t max[4];
        uint8_t* gens[4];
        GuiFaderDesc* faders;
        GuiToggleDesc* toggle;
        GuiIntDesc* numbers;
        GuiGenSourceDesc* switches;
    };
    const Section sections[2] = {
        {35,
         "#0e#CORRECTIONS~166~",
         &u.corr_on,
         {"con", "brt", "crz", "col"},
         {&u.corr_con, &u.corr_brt, &u.corr_crz, &u.corr_col},
         {128, 255, 255, 255},
         {&u.corr_con_gen, &u.corr_brt_gen, &u.corr_crz_gen, &u.corr_col_gen},
         w.corr_f,
         &w.corr,
         w.corr_n,
         w.corr_gen},
        {41,
         "#0e#KEY~166~",
         &u.key_on,
         {"low", "hi", "col", "fad"},
         {&u.key_low, &u.key_hi, &u.key_col, &u.key_fad},
         {255, 255, 255, 255},
         {&u.key_low_gen, &u.key_hi_gen, &u.key_col_gen, &u.key_fad_gen},
         w.key_f,
         &w.key,
         w.key_n,
         w.key_gen},
    };
    // The corrections fader of "con" is labelled "cor".
    static const char* const fader_labels[2][4] = {{"#02#cor", "#02#brt", "#02#crz", "#02#col"},
                                                   {"#02#low", "#02#hi", "#02#col", "#02#fad"}};
    static const char* const number_labels[2][4] = {
        {"#02#~169~con", "#02#~169~brt", "#02#~169~crz", "#02#~169~col"},
        {"#02#~169~low", "#02#~169~hi", "#02#~169~col", "#02#~169~fad"}};
    for (int32_t s = 0; s < 2; ++s) {
        const Section& sec = sections[s];
        // Value i gets a fader in column 1 + 4 * i, so the four stand in columns 1, 5, 9 and 13.
        // Its number and generator switch go on row top + 1 + i: rows 36..39 for CORRECTIONS and
        // 42..45 for KEY.
        for (int32_t i = 0; i < 4; ++i) {
            rows.put(1 + 4 * i, sec.top, sec.faders[i],
                     pe_fader(fader_labels[s][i], 0, sec.max[i], sec.values[i]));
        }
        rows.put(17, sec.top, *sec.toggle, pe_on_off(sec.title, sec.on));
        for (int32_t i = 0; i < 4; ++i) {
            rows.put(17, sec.top + 1 + i, sec.numbers[i],
                     mixer_int(number_labels[s][i], 0, sec.max[i], sec.values[i]));
            rows.put(25, sec.top + 1 + i, sec.switches[i], pe_gen_switch(sec.gens[i], 5, 6));
        }
    }
}

// OVERLAY: picture, level and position.
void add_overlay(Widgets& w, PeRows& rows) {
    PosteffectParams& e = E();
    rows.put(33, 1, w.overlay, pe_on_off("#0e#OVERLAY~166~", &e.overlay));
    rows.put(33, 3, w.overlay_pic,
             GuiPictureDesc{nullptr, PE_HELP, pe_overlay_pic_wheel, pe_overlay_pic_refresh, 0});
    // As with the gradient maps, the top stays 0 until pe_set3_set_list_bounds learns how many
    // overlay pictures there are.
    rows.put(38, 3, w.overlay_n, mixer_int("#02#~169~PIC", 0, 0, &e.overlay_pic));
    rows.put(38, 4, w.overlay_len, mixer_int("#02#~169~len", 0, 999, &e.overlay_pic_len));
    rows.put(38, 5, w.overlay_len_gen, pe_gen_switch(&e.overlay_pic_len_gen, 5, 6));
    rows.put(33, 7, w.overlay_f, pe_fader(nullptr, 0, 255, &e.overlay_level));
    rows.put(33, 11, w.overlay_level, mixer_int("#02#~169~level", 0, 255, &e.overlay_level));
    rows.put(37, 7, w.overlay_fader, pe_spinner(&e.overlay_fader, BLENDS11));
    rows.put(37, 8, w.overlay_dir, pe_toggle(DIR_DOWN, DIR_UP, &e.overlay_level_dir));
    rows.put(37, 9, w.overlay_gen, pe_gen_switch(&e.overlay_level_gen, 5, 6));
    // The pad and the x and y numbers below edit the same two fields, all with the range
    // -960..960.
    rows.put(33, 13, w.overlay_pad, pad(-960, 960, &e.overlay_pos_x, &e.overlay_pos_y));
    rows.put(38, 13, w.overlay_pos_title, GuiTextDesc{"#02#pos"});
    rows.put(38, 14, w.overlay_x, pe_fmt_int("%04d#02#~169~x", -960, 960, &e.overlay_pos_x));
    rows.put(38, 15, w.overlay_y, pe_fmt_int("%04d#02#~169~y", -960, 960, &e.overlay_pos_y));
    rows.put(38, 16, w.overlay_pos_gen, pe_gen_switch(&e.overlay_pos_gen, 56, 12));
}

// PUSH RGB and POP.
void add_push_pop(Widgets& w, PeRows& rows) {
    PeSet3Fields& u = U();
    rows.put(33, 18, w.push, pe_on_off("#0e#PUSH RGB~166~", &u.push_on));
    rows.put(33, 20, w.pop_title, GuiTextDesc{"#0e#POP"});
    static const char* const pop_heads[3] = {"#47#r#0e#~166~", "#57#g#0e#~166~", "#60#b#0e#~166~"};
    for (int32_t k = 0; k < 3; ++k) {
        // Channel k has its switch in column 33 and its source list in column 38 of row 22 + k.
        // The order red, green, blue of pop_heads must match the indexes of pop_on and pop_src.
        rows.put(33, 22 + k, w.pop[k], pe_on_off(pop_heads[k], &u.pop_on[k]));
        rows.put(38, 22 + k, w.pop_src[k], pe_spinner(&u.pop_src[k], SOURCES));
    }
}

// BLOCK SWAP: shuffle and block size.
void add_block_swap(Widgets& w, PeRows& rows) {
    PosteffectParams& e = E();
    rows.put(33, 33, w.block_swap, pe_on_off("#0e#BLOCK SWAP~166~", &e.block_swap));
    // The number reaches further than the fader; each keeps its own range.
    rows.put(33, 39, w.shuffle_n, mixer_int("#02#~169~shuffle", 0, 512, &e.block_swap_rand));
    // Values above 255 can be entered only with the number; a shuffle of 400, for example, is
    // outside what this fader covers.
    rows.put(33, 35, w.shuffle_f, pe_fader(nullptr, 0, 255, &e.block_swap_rand));
    static const char* const shuffle_types[3] = {"#0a##00#ALL#0a#", "#0a##00#HOR#0a#", "#0a##00#VER#0a#"};
    rows.put(37, 35, w.shuffle_type, pe_spinner(&e.block_swap_rand_type, shuffle_types));
    rows.put(37, 36, w.shuffle_gen, pe_gen_switch(&e.block_swap_rand_gen, 5, 6));
    rows.put(37, 37, w.seed, mixer_int("#02#~169~seed", 0, 256, &e.block_swap_rand_seed));
    // The lower bound of 16 is also the floor at which pe_block_swap_fit stops. If one moves, the
    // other has to move with it.
    rows.put(33, 44, w.size_n, mixer_int("#02#~169~blck size", 16, 512, &e.block_swap_size));
    rows.put(33, 41, w.size_k, pe_knob(16, 512, &e.block_swap_size));
    static const char* const size_types[3] = {"#0a##00#SQR#0a#", "#0a##00#HOR#0a#", "#0a##00#VER#0a#"};
    rows.put(37, 41, w.size_type, pe_spinner(&e.block_swap_type, size_types));
    rows.put(37, 42, w.size_gen, pe_gen_switch(&e.block_swap_size_gen, 5, 6));
    rows.put(44, 42, w.fit, GuiButtonDesc{"#09#a", pe_block_swap_fit, PE_HELP});
}

// The generator blocks 5 and 6 and the footer.
void add_shared(PeRows& rows) {
    // These helpers append straight to the table behind `rows` instead of going through put. Both
    // generator blocks start at row 47, just below the separator that pe_set3_frame_draw puts
    // above that row.
    pe_gen_block_rows(5, 1, 47, rows.out);
    pe_gen_block_rows(6, 21, 47, rows.out);
    pe_footer_rows(2, rows.out);
    // The default row is the end mark of the table, so it has to be the last one appended. A
    // widget added after it would lie beyond the end of the table.
    rows.out.push_back(GuiRow{});
}

// `rows` writes into w.table, so the order of these calls is the order of the rows. add_shared has
// to stay last because it appends the end mark. A widget added to or dropped from a section also
// changes the count stated by PE_SET3_ROWS.
void init(Widgets& w) {
    PeRows rows{w.table};
    add_frame(w, rows);
    add_median(w, rows);
    add_rgb_split(w, rows);
    add_shade(w, rows);
    add_gradients(w, rows);
    add_corrections_key(w, rows);
    add_overlay(w, rows);
    add_push_pop(w, rows);
    add_block_swap(w, rows);
    add_shared(rows);
}

// Builds the descriptors on the first call and returns the same object afterwards. Both
// pe_set3_table and pe_set3_set_list_bounds come through here, so either may be the first to be
// called.
Widgets& page() {
    if (!widgets) {
        widgets = new Widgets();
        init(*widgets);
    }
    return *widgets;
}

// (index + steps) wrapped into 0..count-1.
int32_t wrapped(int32_t index, int32_t steps, int32_t count) {
    // The sum is formed in 64 bits, so a large index plus the steps cannot overflow. In C++ the
    // remainder keeps the sign of the sum: index 0 with -1 step in a list of 5 gives -1, which the
    // next line turns into 4. An index outside the list comes back in: 12 with +1 step gives 13 %
    // 5 = 3.
    const int64_t s = (int64_t{index} + steps) % count;
    return static_cast<int32_t>(s < 0 ? s + count : s);
}

// Shared by the three pickers. The wheel value is used as the step count, so a turn of several
// notches moves several entries and a negative one goes backwards.
void wheel_over(int32_t* index, int32_t count) {
    // The rectangle is inclusive, 0..31 by 0..23, which is the 32 x 24 picture.
    if (!gui_mouse_in_rect(0, 0, 31, 23) || gui_mouse_wheel == 0) return;
    // Without this test an empty list would make wrapped divide by zero.
    if (count <= 0) return;  // nothing to step to
    *index = wrapped(*index, gui_mouse_wheel, count);
}

// Serves both gradient pickers; `shown` is the caller's own marker, so the two do not disturb each
// other. Comparing with the marker on each call catches any change of the index, whether it came
// from the wheel, the number or the load of another layer.
void map_refresh(int32_t index, int32_t& shown, GuiPictureDesc* desc) {
    if (index == shown) return;
    // Recorded before the checks below. An index outside the list or without pixels leaves the
    // previous picture in place and is not looked up again until the index changes.
    shown = index;
    if (index < 0 || index >= fader_map_count) return;
    // A reference, not a copy: the descriptor keeps the address of the thumbnail inside
    // fader_maps, so that entry has to outlive its display.
    Picture& thumb = fader_maps[index].thumbnail;
    if (!thumb.pixels) return;
    desc->picture = &thumb;
    desc->countdown = gui_redraw_count;
}

}  // namespace

// The pointer stays valid until pe_set3_reset_for_test deletes the page.
const GuiRow* pe_set3_table() {
    return page().table.data();
}

void pe_set3_set_list_bounds(int32_t maps, int32_t pictures) {
    Widgets& w = page();
    // Both gradient numbers choose from the same list of fader maps, so they get the same top: 12
    // maps allow 0..11. A count of 0 is skipped because it would put the top at -1, below the
    // lower bound of 0.
    if (maps != 0) w.grad.map.max = w.vgrad.map.max = maps - 1;
    if (pictures != 0) w.overlay_n.max = pictures - 1;
}

// A cell is 8 pixels, and the lines run 4 pixels before a cell's edge so that they fall between
// widgets. The column 17 separator, for example, is at x + 8 * 17 - 4 = x + 132. The row numbers
// are those of the section heads in the add_ functions and must be kept in step with them.
void pe_set3_frame_draw(int32_t x, int32_t y, GuiCanvasDesc*) {
    static constexpr uint8_t white[3] = {255, 255, 255};
    // Three columns of sections above the generator row.
    tgt_line_dotted(x + 8 * 17 - 4, y + 8, x + 8 * 17 - 4, y + 8 * 46 - 4, 2, white);
    tgt_line_dotted(x + 8 * 33 - 4, y + 8, x + 8 * 33 - 4, y + 8 * 46 - 4, 2, white);
    tgt_line_dotted(x + 8, y + 8 * 46 + 4, x + 8 * 45, y + 8 * 46 + 4, 2, white);
    // Left column: median, pixel sort, crt, rgb split, corrections, key.
    for (int32_t row : {6, 11, 15, 35, 41})
        tgt_line_dotted(x + 8, y + 8 * row - 4, x + 8 * 33 - 8, y + 8 * row - 4, 4, white);
    // Middle column: gradient map, vector gradient, gradient shade, sharpen.
    for (int32_t row : {13, 26, 33})
        tgt_line_dotted(x + 8 * 17, y + 8 * row - 4, x + 8 * 33 - 8, y + 8 * row - 4, 4, white);
    // Right column: overlay, push/pop, block swap.
    for (int32_t row : {18, 26, 33})
        tgt_line_dotted(x + 8 * 33, y + 8 * row - 4, x + 8 * 45, y + 8 * row - 4, 4, white);
}

// The length of the list is read at each call, so the wrap follows a list that was loaded after
// the page was built.
void pe_grad_map_wheel(GuiPictureDesc*) {
    wheel_over(&E().grad_map_pic, fader_map_count);
}
void pe_vector_grad_map_wheel(GuiPictureDesc*) {
    wheel_over(&U().vgrad_map, fader_map_count);
}
void pe_overlay_pic_wheel(GuiPictureDesc*) {
    wheel_over(&E().overlay_pic, overlay_picture_count);
}

void pe_grad_map_refresh(GuiPictureDesc* desc) {
    map_refresh(E().grad_map_pic, grad_shown, desc);
}
void pe_vector_grad_map_refresh(GuiPictureDesc* desc) {
    map_refresh(U().vgrad_map, vgrad_shown, desc);
}
// Works like map_refresh, but the thumbnail comes from the image cache by picture instead of from
// the list entry itself, and the cache's answer can be null.
void pe_overlay_pic_refresh(GuiPictureDesc* desc) {
    const int32_t index = E().overlay_pic;
    if (index == overlay_shown) return;
    overlay_shown = index;
    if (index < 0 || index >= overlay_picture_count) return;
    Picture* thumb = img_cache_thumb(overlay_pictures[index]);
    if (!thumb || !thumb->pixels) return;
    desc->picture = thumb;
    desc->countdown = gui_redraw_count;
}

// Searches downwards one pixel at a time and takes the first size that fits. On a 1920 x 1080
// screen a size of 100 becomes 60 for type 0, 96 for type 1 and 90 for type 2. The search ends at
// 16 even if 16 does not divide the screen.
void pe_block_swap_fit() {
    int32_t n = E().block_swap_size;
    if (n <= 16) return;
    const int32_t type = E().block_swap_type;
    // Leaves the size alone for an unknown type; `fits` would otherwise treat such a type as 2 and
    // test the height.
    if (type < 0 || type > 2) return;
    auto fits = [type](int32_t s) {
        // The loop calls this only with sizes above 16, so the divisor cannot be zero.
        const bool w = screen_width % s == 0, h = screen_height % s == 0;
        return type == 0 ? w && h : type == 1 ? w : h;
    };
    while (n > 16 && !fits(n)) --n;
    E().block_swap_size = n;
}

void pe_set3_reset_for_test() {
    delete widgets;
    widgets = nullptr;
    // The markers have to go back together with the descriptors. New picture descriptors start
    // without a picture, and a marker still equal to the index would keep the refresh from ever
    // filling them in.
    grad_shown = vgrad_shown = overlay_shown = -1;
}
