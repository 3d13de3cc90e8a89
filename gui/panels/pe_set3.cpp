// The posteffects page SET 3: its layout table and callbacks.
#include "gui/panels/pe_set3.h"

#include <vector>

#include "core/engine.h"
#include "core/gui_shared.h"
#include "gfx/image_cache.h"
#include "gfx/target.h"
#include "gui/core/frame.h"
#include "gui/core/window.h"
#include "gui/panels/mixer_local.h"
#include "gui/panels/pe_page_common.h"
#include "gui/panels/pe_pipeline.h"
#include "gui/panels/pe_set1.h"
#include "mixer/mixer.h"
#include "posteffects/combos.h"
#include "posteffects/module.h"

namespace {

PosteffectParams& E() {
    return pe_edit_block;
}
PeSet3Fields& U() {
    return pe_edit_block.set3;
}

GuiXyPadDesc pad(int32_t lo, int32_t hi, int32_t* x, int32_t* y) {
    return pe_pad(33, 33, lo, hi, lo, hi, x, y, pe_pad_cross_draw);
}

const char* const BLENDS10[10] = {"CRS", "LUM", "LSH", "COL", "ADD", "ADS", "DIF", "OFF", "LMC", "LCI"};
const char* const BLENDS11[11] = {"CRS", "LUM", "LSH", "COL", "ADD", "ADS", "DIF", "OFF", "LMC", "LCI", "ALF"};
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
    // gradient map
    GuiToggleDesc grad_map;
    GuiFaderDesc grad_f;
    GuiIntDesc grad_n;
    PeSpinner<10> grad_fader;
    GuiToggleDesc grad_dir;
    GuiGenSourceDesc grad_gen;
    GuiPictureDesc grad_pic;
    GuiIntDesc grad_map_n;
    GuiToggleDesc grad_inv;
    // vector gradient
    GuiToggleDesc vgrad;
    GuiFaderDesc vgrad_f;
    GuiIntDesc vgrad_n;
    PeSpinner<10> vgrad_fader;
    GuiToggleDesc vgrad_dir;
    GuiGenSourceDesc vgrad_gen;
    GuiPictureDesc vgrad_pic;
    GuiIntDesc vgrad_map_n;
    GuiToggleDesc vgrad_inv;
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

    std::vector<GuiRow> table;
};

Widgets* widgets = nullptr;
// The index each picker showed last; -1 shows the next one whatever it is.
int32_t grad_shown = -1, vgrad_shown = -1, overlay_shown = -1;

void init(Widgets& w) {
    PosteffectParams& e = E();
    PeSet3Fields& u = U();
    auto& t = w.table;
    auto row = [&t](int32_t x, int32_t y, auto* d) { t.push_back({x, y, d}); };

    w.frame = GuiCanvasDesc{0, pe_set3_frame_draw, gui_panel_clear_cells, nullptr, 0};
    row(0, 0, &w.frame);

    w.median_n = mixer_int("~169~~170~#0e#MEDIAN", 0, 127, &e.median_level);
    row(1, 4, &w.median_n);
    w.median_k = pe_knob(0, 127, &e.median_level);
    row(1, 1, &w.median_k);
    w.median = pe_on_off("#0e#~159~~166~", &e.median);
    row(4, 1, &w.median);
    w.median_gen = pe_gen_switch(&e.median_level_gen, 5, 6);
    row(9, 1, &w.median_gen);
    static const char* const median_types[2] = {"#0a##00#HOR#0a#", "#0a##00#VER#0a#"};
    w.median_type = pe_spinner(&e.median_type, median_types);
    row(5, 2, &w.median_type);
    w.pixel_sort = pe_on_off("#0e#PIXEL SORT~166~", &e.pixel_sort);
    row(1, 6, &w.pixel_sort);
    static const char* const sort_types[4] = {"#00#ASC~1~", "#00#DES~1~", "#00#ASC~2~", "#00#DES~2~"};
    w.pixel_sort_type = pe_spinner(&e.pixel_sort_type, sort_types);
    row(1, 8, &w.pixel_sort_type);
    w.crt = pe_on_off("#0e#CRT RASTER~166~", &e.crt);
    row(1, 11, &w.crt);
    static const char* const crt_types[3] = {"#00#V~1~", "#00#V~2~", "#00#V~3~"};
    w.crt_type = pe_spinner(&e.crt_type, crt_types);
    row(1, 13, &w.crt_type);

    w.split_n = mixer_int("~169~~170~#0e#RGB SPLIT", 0, 127, &e.rgb_split_level);
    row(1, 18, &w.split_n);
    w.split_k = pe_knob(0, 127, &e.rgb_split_level);
    row(1, 15, &w.split_k);
    w.split = pe_on_off("#0e#~159~~166~", &e.rgb_split);
    row(4, 15, &w.split);
    w.split_gen = pe_gen_switch(&e.rgb_split_level_gen, 5, 6);
    row(9, 15, &w.split_gen);
    static const char* const split_types[3] = {"#0a#~183~#00#INT#0a#~182~", "#0a#~183~#00#ROT#0a#~182~",
                                               "#0a##00#I+ROT#0a#"};
    w.split_type = pe_spinner(&e.rgb_split_level_type, split_types);
    row(5, 16, &w.split_type);
    // Marks beside the colour rows; they carry no action.
    w.split_marks.head = GuiButtonRowDesc{6, nullptr};
    static constexpr int32_t mark_rows[6] = {0, 1, 5, 6, 10, 11};
    for (int32_t i = 0; i < 6; ++i)
        w.split_marks.items[i] = GuiPlacedItem{0, mark_rows[i], "#09#~135~r~134~", PE_HELP};
    row(12, 21, &w.split_marks);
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
        const int32_t y = 20 + 5 * k;
        s.mark = GuiTextDesc{f.mark};
        row(14, y, &s.mark);
        s.pad = pad(-96, 96, f.x, f.y);
        row(1, y, &s.pad);
        s.wrap = pe_on_off("#02#wrap~166~", f.wrap);
        row(6, y, &s.wrap);
        s.x = mixer_int("#02#~169~x", -96, 96, f.x);
        row(6, y + 1, &s.x);
        s.y = mixer_int("#02#~169~y", -96, 96, f.y);
        row(6, y + 2, &s.y);
        s.gen = pe_gen_switch(f.gen, 56, 12);
        row(6, y + 3, &s.gen);
    }

    w.shade_title = GuiTextDesc{"#0e#GRADIENT SHADE"};
    row(17, 26, &w.shade_title);
    w.interval = mixer_int("#02#~169~interval", 1, 256, &e.grad_interval);
    row(17, 28, &w.interval);
    static const char* const waves[5] = {"saw", "trg", "sin", "sqr", "rnd"};
    w.interval_type = pe_spinner(&e.grad_interval_type, waves);
    row(17, 29, &w.interval_type);
    w.interval_gen = pe_gen_switch(&e.grad_interval_gen, 5, 6);
    row(25, 29, &w.interval_gen);
    w.interval_pos = mixer_int("#02#~169~pos", 0, 255, &e.grad_interval_pos);
    row(17, 30, &w.interval_pos);
    w.interval_pos_gen = pe_gen_switch(&e.grad_interval_pos_gen, 6, 5);
    row(25, 30, &w.interval_pos_gen);
    w.end_title = GuiTextDesc{"#0e#END~167~~156~"};
    row(40, 26, &w.end_title);
    w.high = pe_colour(&e.grad_high_r, &e.grad_high_g, &e.grad_high_b);
    row(40, 27, &w.high);
    w.start_title = GuiTextDesc{"#0e#STR~167~~156~"};
    row(33, 26, &w.start_title);
    w.low = pe_colour(&e.grad_low_r, &e.grad_low_g, &e.grad_low_b);
    row(33, 27, &w.low);

    w.grad_map = pe_on_off("#0e#GRAD MAP~166~", &e.grad_map);
    row(17, 1, &w.grad_map);
    w.grad_f = pe_fader(nullptr, 0, 255, &e.grad_map_level);
    row(17, 7, &w.grad_f);
    w.grad_n = mixer_int("#02#~169~level", 0, 255, &e.grad_map_level);
    row(17, 11, &w.grad_n);
    w.grad_fader = pe_spinner(&e.grad_map_fader, BLENDS10);
    row(21, 7, &w.grad_fader);
    w.grad_dir = pe_toggle(DIR_DOWN, DIR_UP, &e.grad_map_level_dir);
    row(21, 8, &w.grad_dir);
    w.grad_gen = pe_gen_switch(&e.grad_map_level_gen, 5, 6);
    row(21, 9, &w.grad_gen);
    w.grad_pic = GuiPictureDesc{nullptr, PE_HELP, pe_grad_map_wheel, pe_grad_map_refresh, 0};
    row(17, 3, &w.grad_pic);
    w.grad_map_n = mixer_int("#02#~169~map", 0, 0, &e.grad_map_pic);
    row(22, 3, &w.grad_map_n);
    w.grad_inv = pe_on_off("#02#inv~166~", &e.grad_map_inv);
    row(22, 4, &w.grad_inv);

    w.vgrad = pe_on_off("#0e#VECTOR GRAD~166~", &u.vgrad_on);
    row(17, 13, &w.vgrad);
    w.vgrad_f = pe_fader(nullptr, 0, 255, &u.vgrad_level);
    row(17, 20, &w.vgrad_f);
    w.vgrad_n = mixer_int("#02#~169~level", 0, 255, &u.vgrad_level);
    row(17, 24, &w.vgrad_n);
    w.vgrad_fader = pe_spinner(&u.vgrad_fader, BLENDS10);
    row(21, 20, &w.vgrad_fader);
    w.vgrad_dir = pe_toggle(DIR_DOWN, DIR_UP, &u.vgrad_dir);
    row(21, 21, &w.vgrad_dir);
    w.vgrad_gen = pe_gen_switch(&u.vgrad_gen, 5, 6);
    row(21, 22, &w.vgrad_gen);
    w.vgrad_pic = GuiPictureDesc{nullptr, PE_HELP, pe_vector_grad_map_wheel, pe_vector_grad_map_refresh, 0};
    row(17, 15, &w.vgrad_pic);
    w.vgrad_map_n = mixer_int("#02#~169~map", 0, 0, &u.vgrad_map);
    row(22, 15, &w.vgrad_map_n);
    w.vgrad_inv = pe_on_off("#02#inv~166~", &u.vgrad_inv);
    row(22, 16, &w.vgrad_inv);
    w.sharpen = pe_on_off("#0e#SHARPEN~166~", &e.sharpen);
    row(17, 33, &w.sharpen);

    // CORRECTIONS (rows 35..39) and KEY (rows 41..45) share one shape.
    struct Section {
        int32_t top;
        const char* title;
        uint8_t* on;
        const char* names[4];
        int32_t* values[4];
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
        for (int32_t i = 0; i < 4; ++i) {
            sec.faders[i] = pe_fader(fader_labels[s][i], 0, sec.max[i], sec.values[i]);
            row(1 + 4 * i, sec.top, &sec.faders[i]);
        }
        *sec.toggle = pe_on_off(sec.title, sec.on);
        row(17, sec.top, sec.toggle);
        for (int32_t i = 0; i < 4; ++i) {
            sec.numbers[i] = mixer_int(number_labels[s][i], 0, sec.max[i], sec.values[i]);
            row(17, sec.top + 1 + i, &sec.numbers[i]);
            sec.switches[i] = pe_gen_switch(sec.gens[i], 5, 6);
            row(25, sec.top + 1 + i, &sec.switches[i]);
        }
    }

    w.overlay = pe_on_off("#0e#OVERLAY~166~", &e.overlay);
    row(33, 1, &w.overlay);
    w.overlay_pic = GuiPictureDesc{nullptr, PE_HELP, pe_overlay_pic_wheel, pe_overlay_pic_refresh, 0};
    row(33, 3, &w.overlay_pic);
    w.overlay_n = mixer_int("#02#~169~PIC", 0, 0, &e.overlay_pic);
    row(38, 3, &w.overlay_n);
    w.overlay_len = mixer_int("#02#~169~len", 0, 999, &e.overlay_pic_len);
    row(38, 4, &w.overlay_len);
    w.overlay_len_gen = pe_gen_switch(&e.overlay_pic_len_gen, 5, 6);
    row(38, 5, &w.overlay_len_gen);
    w.overlay_f = pe_fader(nullptr, 0, 255, &e.overlay_level);
    row(33, 7, &w.overlay_f);
    w.overlay_level = mixer_int("#02#~169~level", 0, 255, &e.overlay_level);
    row(33, 11, &w.overlay_level);
    w.overlay_fader = pe_spinner(&e.overlay_fader, BLENDS11);
    row(37, 7, &w.overlay_fader);
    w.overlay_dir = pe_toggle(DIR_DOWN, DIR_UP, &e.overlay_level_dir);
    row(37, 8, &w.overlay_dir);
    w.overlay_gen = pe_gen_switch(&e.overlay_level_gen, 5, 6);
    row(37, 9, &w.overlay_gen);
    w.overlay_pad = pad(-960, 960, &e.overlay_pos_x, &e.overlay_pos_y);
    row(33, 13, &w.overlay_pad);
    w.overlay_pos_title = GuiTextDesc{"#02#pos"};
    row(38, 13, &w.overlay_pos_title);
    w.overlay_x = pe_fmt_int("%04d#02#~169~x", -960, 960, &e.overlay_pos_x);
    row(38, 14, &w.overlay_x);
    w.overlay_y = pe_fmt_int("%04d#02#~169~y", -960, 960, &e.overlay_pos_y);
    row(38, 15, &w.overlay_y);
    w.overlay_pos_gen = pe_gen_switch(&e.overlay_pos_gen, 56, 12);
    row(38, 16, &w.overlay_pos_gen);

    w.push = pe_on_off("#0e#PUSH RGB~166~", &u.push_on);
    row(33, 18, &w.push);
    w.pop_title = GuiTextDesc{"#0e#POP"};
    row(33, 20, &w.pop_title);
    static const char* const pop_heads[3] = {"#47#r#0e#~166~", "#57#g#0e#~166~", "#60#b#0e#~166~"};
    for (int32_t k = 0; k < 3; ++k) {
        w.pop[k] = pe_on_off(pop_heads[k], &u.pop_on[k]);
        row(33, 22 + k, &w.pop[k]);
        w.pop_src[k] = pe_spinner(&u.pop_src[k], SOURCES);
        row(38, 22 + k, &w.pop_src[k]);
    }

    w.block_swap = pe_on_off("#0e#BLOCK SWAP~166~", &e.block_swap);
    row(33, 33, &w.block_swap);
    // The number reaches further than the fader; each keeps its own range.
    w.shuffle_n = mixer_int("#02#~169~shuffle", 0, 512, &e.block_swap_rand);
    row(33, 39, &w.shuffle_n);
    w.shuffle_f = pe_fader(nullptr, 0, 255, &e.block_swap_rand);
    row(33, 35, &w.shuffle_f);
    static const char* const shuffle_types[3] = {"#0a##00#ALL#0a#", "#0a##00#HOR#0a#", "#0a##00#VER#0a#"};
    w.shuffle_type = pe_spinner(&e.block_swap_rand_type, shuffle_types);
    row(37, 35, &w.shuffle_type);
    w.shuffle_gen = pe_gen_switch(&e.block_swap_rand_gen, 5, 6);
    row(37, 36, &w.shuffle_gen);
    w.seed = mixer_int("#02#~169~seed", 0, 256, &e.block_swap_rand_seed);
    row(37, 37, &w.seed);
    w.size_n = mixer_int("#02#~169~blck size", 16, 512, &e.block_swap_size);
    row(33, 44, &w.size_n);
    w.size_k = pe_knob(16, 512, &e.block_swap_size);
    row(33, 41, &w.size_k);
    static const char* const size_types[3] = {"#0a##00#SQR#0a#", "#0a##00#HOR#0a#", "#0a##00#VER#0a#"};
    w.size_type = pe_spinner(&e.block_swap_type, size_types);
    row(37, 41, &w.size_type);
    w.size_gen = pe_gen_switch(&e.block_swap_size_gen, 5, 6);
    row(37, 42, &w.size_gen);
    w.fit = GuiButtonDesc{"#09#a", pe_block_swap_fit, PE_HELP};
    row(44, 42, &w.fit);

    pe_gen_block_rows(5, 1, 47, t);
    pe_gen_block_rows(6, 21, 47, t);
    pe_footer_rows(2, t);
    t.push_back(GuiRow{});
}

Widgets& page() {
    if (!widgets) {
        widgets = new Widgets();
        init(*widgets);
    }
    return *widgets;
}

// (index + steps) wrapped into 0..count-1.
int32_t wrapped(int32_t index, int32_t steps, int32_t count) {
    const int64_t s = (int64_t{index} + steps) % count;
    return static_cast<int32_t>(s < 0 ? s + count : s);
}

void wheel_over(int32_t* index, int32_t count) {
    if (!gui_mouse_in_rect(0, 0, 31, 23) || gui_mouse_wheel == 0) return;
    if (count <= 0) return;  // nothing to step to
    *index = wrapped(*index, gui_mouse_wheel, count);
}

void map_refresh(int32_t index, int32_t& shown, GuiPictureDesc* desc) {
    if (index == shown) return;
    shown = index;
    if (index < 0 || index >= fader_map_count) return;
    Picture& thumb = fader_maps[index].thumbnail;
    if (!thumb.pixels) return;
    desc->picture = &thumb;
    desc->countdown = gui_redraw_count;
}

}  // namespace

const GuiRow* pe_set3_table() {
    return page().table.data();
}

void pe_set3_set_list_bounds(int32_t maps, int32_t pictures) {
    Widgets& w = page();
    if (maps != 0) w.grad_map_n.max = w.vgrad_map_n.max = maps - 1;
    if (pictures != 0) w.overlay_n.max = pictures - 1;
}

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

void pe_block_swap_fit() {
    int32_t n = E().block_swap_size;
    if (n <= 16) return;
    const int32_t type = E().block_swap_type;
    if (type < 0 || type > 2) return;
    auto fits = [type](int32_t s) {
        const bool w = screen_width % s == 0, h = screen_height % s == 0;
        return type == 0 ? w && h : type == 1 ? w : h;
    };
    while (n > 16 && !fits(n)) --n;
    E().block_swap_size = n;
}

void pe_set3_reset_for_test() {
    delete widgets;
    widgets = nullptr;
    grad_shown = vgrad_shown = overlay_shown = -1;
}
