// The SET 1 page of the posteffects panel.
#include "gui/panels/pe_set1.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/gui_shared.h"
#include "gfx/picture.h"
#include "gfx/target.h"
#include "gui/panels/mixer_local.h"
#include "gui/panels/panel_focus.h"
#include "gui/panels/pe_page_common.h"
#include "gui/panels/pe_pipeline.h"
#include "guikit/core/frame.h"
#include "guikit/core/window.h"
#include "posteffects/load.h"
#include "posteffects/module.h"

// Builds the SET 1 page as a table of widgets bound directly to fields of pe_edit_block, and
// supplies the callbacks those widgets use. The table is made once, on the first request, with
// default ranges; pe_set1_set_ranges then fits it to the real screen size and the loaded maps and
// fonts. Where a click must change several fields or convert a value, the widget goes through a
// getter and setter pair instead of a plain pointer. The two preview pictures are redrawn from
// refresh callbacks, which remember what was last drawn and do nothing while it still holds.
Picture pe_zoom_pic;
Picture pe_offset_pic;

namespace {

// The widgets keep pointers to fields of this block, so loading another layer has to overwrite its
// contents in place; the page then shows the new values without being rebuilt.
PosteffectParams& E() {
    return pe_edit_block;
}

MixerCycle cycle(const char* head, GuiGetter get, GuiSetter set) {
    // Held by reference on purpose: the cycle is given c_str pointers, which stay good because
    // these texts live as long as the program, whereas a local copy would leave them dangling.
    const PeOnOffText& t = pe_on_off_text(head);
    return mixer_cycle(t.off.c_str(), t.on.c_str(), get, set);
}

template <int N>
using Radio = GuiItems<GuiRadioDesc, GuiPlacedItem, N>;

template <int N>
void radio(Radio<N>& r, GuiGetter get, GuiSetter set, const char* const (&labels)[N], int32_t per_column,
           int32_t column_step) {
    r.head = GuiRadioDesc{1, N, -1, get, set, 1, 0};
    // Items fill a column downwards before the next one starts. With 3 per column and a step of 4,
    // item 4 lands at column 4, row 1. The three-item lists pass step 0, since they never leave
    // the first column.
    for (int32_t i = 0; i < N; ++i)
        r.items[i] = GuiPlacedItem{(i / per_column) * column_step, i % per_column, labels[i], PE_HELP};
}

// Storage for the page's descriptors. The table rows hold the addresses of these members, so an
// instance must not be copied or moved once init has run; the single static page below meets that.
struct Set1 {
    GuiCanvasDesc frame;
    GuiToggleDesc gray, nega, strobo_xfd;
    MixerCycle strobo;
    GuiTextDesc t_dly, t_dly_unit;
    GuiIntDesc strobo_delay;
    GuiFaderDesc red, green, blue;
    GuiTextDesc t_levels;
    GuiIntDesc n_red, n_green, n_blue;
    GuiGenSourceDesc red_gen, green_gen, blue_gen;
    GuiToggleDesc blur;
    Radio<6> blur_sizes;
    GuiFaderDesc blur_size;
    MixerCycle zoom2x;
    GuiPictureDesc zoom_preview;
    GuiFmtIntDesc zoom2x_x, zoom2x_y;
    GuiToggleDesc zoom2x_mouse;
    GuiFaderDesc zoom_size;
    GuiIntDesc n_zoom_size;
    GuiToggleDesc zoom, zoom_aa;
    GuiGenSourceDesc zoom_gen;
    GuiTextDesc t_flip;
    GuiToggleDesc flip_hor, flip_ver;
    GuiTextDesc t_mirror;
    GuiToggleDesc mirror_hor, mirror_ver;
    GuiTextDesc t_mirror_smooth;
    GuiToggleDesc mirror_hor_cross, mirror_ver_cross;
    GuiToggleDesc emboss;
    Radio<3> emboss_types;
    GuiFaderDesc emboss_level;
    GuiIntDesc n_emboss_level;
    GuiXyPadDesc emboss_pad;
    GuiTextDesc t_emboss_pos;
    GuiIntDesc emboss_x, emboss_y;
    GuiToggleDesc difference;
    Radio<3> difference_types;
    GuiTextDesc t_position;
    GuiItems<GuiButtonRowDesc, GuiPlacedItem, 5> position_reset;
    GuiXyPadDesc pos_pad;
    GuiFmtIntDesc pos_x, pos_y;
    GuiGenSourceDesc pos_gen;
    GuiXyPadDesc shift_pad;
    GuiTextDesc t_shift;
    GuiIntDesc shift_x, shift_y, shift_delay;
    GuiKnobDesc mosaic_knob;
    GuiIntDesc n_mosaic;
    GuiToggleDesc mosaic;
    GuiGenSourceDesc mosaic_gen;
    PeSpinner<3> mosaic_type;
    GuiToggleDesc mosaic816;
    Radio<6> mosaic816_types;
    GuiIntDesc n_trashhold;
    GuiKnobDesc trashhold_knob;
    GuiToggleDesc trashhold;
    GuiGenSourceDesc trashhold_gen;
    GuiToggleDesc trashhold_mix;
    GuiIntDesc n_dither;
    GuiKnobDesc dither_knob;
    GuiToggleDesc dither;
    GuiGenSourceDesc dither_gen;
    PeSpinner<5> dither_type;
    GuiIntDesc n_posterize;
    GuiKnobDesc posterize_knob;
    GuiToggleDesc posterize;
    GuiGenSourceDesc posterize_gen;
    GuiTextDesc t_front;
    GuiColourDesc high_color;
    GuiTextDesc t_back;
    GuiColourDesc low_color;
    GuiToggleDesc offset;
    GuiIntDesc offset_map;
    GuiToggleDesc offset_aa;
    GuiFaderDesc offset_level;
    GuiIntDesc n_offset_level;
    GuiGenSourceDesc offset_gen;
    GuiPictureDesc offset_preview;
    GuiTextDesc t_map, t_map_arrow;
    GuiToggleDesc feedback;
    GuiFaderDesc feedback_level;
    GuiIntDesc n_feedback_level;
    PeSpinner<10> feedback_fader;
    GuiToggleDesc feedback_dir;
    GuiGenSourceDesc feedback_gen;
    GuiToggleDesc raster;
    PeSpinner<8> raster_type;
    GuiToggleDesc font, font_mix;
    GuiFnChoiceDesc font_face;
    GuiButtonDesc snap;
    MixerCycle screenshot;

    std::vector<GuiRow> table;
    void init();
    void add_frame_colours(PeRows& rows);
    void add_blur_zoom_flip(PeRows& rows);
    void add_emboss_position_mosaic(PeRows& rows);
    void add_tones(PeRows& rows);
    void add_offset_feedback_font(PeRows& rows);
};

Set1 page;
bool page_ready = false;

// The frame; GRAY, NEGA and STROBO; the three colour levels.
void Set1::add_frame_colours(PeRows& rows) {
    PosteffectParams& s = E();
    // The frame's row comes first because its draw paints the background on which the other
    // widgets stand.
    rows.put(0, 0, frame, GuiCanvasDesc{0, pe_set_frame_draw, gui_panel_clear_cells, nullptr, 0});

    rows.put(33, 1, gray, pe_on_off("#0e#GRAY~166~", &s.gray));
    rows.put(33, 3, nega, pe_on_off("#0e#NEGA~166~", &s.nega));
    // A cycle with a getter and setter, not a plain toggle, because switching the strobe has to
    // write two fields together.
    rows.put(33, 5, strobo, cycle("#0e#STROBO~166~", pe_strobo_get, pe_strobo_set));
    rows.put(41, 1, strobo_xfd, pe_on_off("#03#xf~166~", &s.strobo_xfd));
    rows.put(41, 3, t_dly, GuiTextDesc{"#02#dly~199~~184~"});
    rows.put(45, 4, t_dly_unit, GuiTextDesc{"#02#~198~"});
    rows.put(43, 5, strobo_delay, mixer_int(nullptr, 0, 255, &s.strobo_delay));

    rows.put(1, 1, red, pe_fader(" #47#r", 0, 255, &s.red_level));
    rows.put(5, 1, green, pe_fader(" #57#g", 0, 255, &s.green_level));
    rows.put(9, 1, blue, pe_fader(" #60#b", 0, 255, &s.blue_level));
    rows.put(13, 1, t_levels, GuiTextDesc{"#0e#LEVELS"});
    // The number edits the same field as the red fader, so either widget shows what the other one
    // changed. The pairs of fader or knob and number on this page all work this way, and their two
    // ranges must agree.
    rows.put(13, 2, n_red, mixer_int("#02#~169~#47#r#02#ed", 0, 255, &s.red_level));
    rows.put(23, 2, red_gen, pe_gen_switch(&s.red_level_gen, 1, 2));
    rows.put(13, 3, n_green, mixer_int("#02#~169~#57#g#02#reen", 0, 255, &s.green_level));
    rows.put(23, 3, green_gen, pe_gen_switch(&s.green_level_gen, 1, 2));
    rows.put(13, 4, n_blue, mixer_int("#02#~169~#60#b#02#lue", 0, 255, &s.blue_level));
    rows.put(23, 4, blue_gen, pe_gen_switch(&s.blue_level_gen, 1, 2));
}

// BLUR, ZOOM and ZOOM 2X, FLIP and MIRROR.
void Set1::add_blur_zoom_flip(PeRows& rows) {
    PosteffectParams& s = E();
    static const char* const blur_labels[6] = {"1", " 10", "2", " 12", "4", "124"};
    // The radio works with indices 0 to 5 and the field with 1 to 6; pe_blur_size_get and
    // pe_blur_size_set convert between them, while the fader below edits the field directly.
    radio(blur_sizes, pe_blur_size_get, pe_blur_size_set, blur_labels, 3, 3);
    rows.put(33, 11, blur, pe_on_off("#0e#BLUR~166~", &s.blur));
    // Added rather than put, because radio has already filled the descriptor and its items.
    rows.add(38, 13, &blur_sizes);
    rows.put(33, 13, blur_size, mixer_fader(0, nullptr, 3, 3, 1, 6, &s.blur_size));

    rows.put(1, 11, zoom2x, cycle("#0e#ZOOM~2~X~166~", pe_zoom2x_get, pe_zoom2x_set));
    // The descriptor refers to the global picture, which is allocated separately and whose pixels
    // the refresh callback rewrites in place.
    rows.put(1, 13, zoom_preview,
             GuiPictureDesc{&pe_zoom_pic, PE_HELP, pe_zoom2x_pad_input, pe_zoom2x_preview_refresh, 0});
    // The limits here and on the y field are defaults for a 320 x 240 screen, which
    // pe_set1_set_ranges replaces.
    rows.put(6, 13, zoom2x_x, pe_fmt_int("%04d#02#~169~x", 0, 319, &s.zoom2x_pos_x));
    rows.put(6, 14, zoom2x_y, pe_fmt_int("%04d#02#~169~y", 0, 239, &s.zoom2x_pos_y));
    rows.put(6, 15, zoom2x_mouse, pe_on_off("#03#mse~166~", &s.zoom2x_mouse));
    rows.put(17, 11, zoom_size, pe_fader(nullptr, 0, 640, &s.zoom_size));
    rows.put(17, 15, n_zoom_size, mixer_int("#0e#~169~~170~ZOOM", 0, 640, &s.zoom_size));
    rows.put(21, 11, zoom, pe_on_off("#0e#~159~~166~", &s.zoom));
    rows.put(26, 11, zoom_aa, pe_on_off("#03#aa~166~", &s.zoom_aa));
    rows.put(21, 13, zoom_gen, pe_gen_switch(&s.zoom_size_gen, 1, 2));

    rows.put(1, 7, t_flip, GuiTextDesc{"#0e#FLIP"});
    rows.put(1, 9, flip_hor, pe_on_off("#03#hor~166~", &s.flip_hor));
    rows.put(8, 9, flip_ver, pe_on_off("#03#ver~166~", &s.flip_ver));
    rows.put(17, 7, t_mirror, GuiTextDesc{"#0e#MIRROR"});
    rows.put(17, 9, mirror_hor, pe_on_off("#03#hor~166~", &s.mirror_hor));
    rows.put(24, 9, mirror_ver, pe_on_off("#03#ver~166~", &s.mirror_ver));
    rows.put(33, 7, t_mirror_smooth, GuiTextDesc{"#0e#MIRROR SMOOTH"});
    rows.put(33, 9, mirror_hor_cross, pe_on_off("#03#hor~166~", &s.mirror_hor_cross));
    rows.put(40, 9, mirror_ver_cross, pe_on_off("#03#ver~166~", &s.mirror_ver_cross));
}

// EMBOSS and DIFFERENCE, POSITION and shift, MOSAIC.
void Set1::add_emboss_position_mosaic(PeRows& rows) {
    PosteffectParams& s = E();
    static const char* const emboss_labels[3] = {"embonly", "srclite", "srcshad"};
    radio(emboss_types, pe_emboss_type_get, pe_emboss_type_set, emboss_labels, 3, 0);
    static const char* const difference_labels[3] = {"difonly", "srclite", "srcshad"};
    radio(difference_types, pe_difference_type_get, pe_difference_type_set, difference_labels, 3, 0);
    rows.put(33, 17, emboss, pe_on_off("#0e#EMBOSS~166~", &s.emboss));
    rows.add(33, 19, &emboss_types);
    rows.put(33, 23, emboss_level, pe_fader(nullptr, 0, 127, &s.emboss_level));
    rows.put(33, 27, n_emboss_level, mixer_int("#02#~169~light", 0, 127, &s.emboss_level));
    // An odd side gives the pad a true centre pixel for the value 0; the circle background is
    // drawn around that pixel, (12, 12).
    rows.put(37, 23, emboss_pad,
             pe_pad(25, 25, -32, 32, -32, 32, &s.emboss_x, &s.emboss_y, pe_pad_circle_draw));
    rows.put(41, 24, t_emboss_pos, GuiTextDesc{"#02#pos"});
    rows.put(41, 24, emboss_x, mixer_int("#02#~169~x", -32, 32, &s.emboss_x));
    rows.put(41, 25, emboss_y, mixer_int("#02#~169~y", -32, 32, &s.emboss_y));
    rows.put(33, 29, difference, pe_on_off("#0e#DIFFERENCE~166~", &s.difference));
    rows.add(33, 31, &difference_types);

    // The position of an item in this list is the number handed to pe_position_reset, so the two
    // must be changed together. Offsets count from cell (25, 17): item 1 at (3, 2) lands on row 19
    // beside the position x number, and item 3 at (2, 8) on row 25 beside shift x.
    position_reset.head = GuiButtonRowDesc{5, pe_position_reset};
    position_reset.items[0] = GuiPlacedItem{0, 0, "#09#~165~~135~rst~134~", PE_HELP};
    position_reset.items[1] = GuiPlacedItem{3, 2, "#09#~135~r~134~", PE_HELP};
    position_reset.items[2] = GuiPlacedItem{3, 3, "#09#~135~r~134~", PE_HELP};
    position_reset.items[3] = GuiPlacedItem{2, 8, "#09#~165~~135~r~134~", PE_HELP};
    position_reset.items[4] = GuiPlacedItem{2, 9, "#09#~165~~135~r~134~", PE_HELP};
    rows.put(17, 17, t_position, GuiTextDesc{"#0e#POSITION"});
    rows.add(25, 17, &position_reset);
    // The pad and its two numbers share the fields, and their upper limits are replaced together
    // in pe_set1_set_ranges.
    rows.put(17, 19, pos_pad, pe_pad(33, 25, 0, 639, 0, 479, &s.pos_x, &s.pos_y, nullptr));
    rows.put(22, 19, pos_x, pe_fmt_int("%04d#02#~169~x", 0, 639, &s.pos_x));
    rows.put(22, 20, pos_y, pe_fmt_int("%04d#02#~169~y", 0, 479, &s.pos_y));
    rows.put(22, 21, pos_gen, pe_gen_switch(&s.pos_gen, 12, 34));
    rows.put(17, 24, shift_pad, pe_pad(33, 33, -64, 64, -64, 64, &s.shift_x, &s.shift_y, pe_pad_cross_draw));
    rows.put(22, 23, t_shift, GuiTextDesc{"#0e#shift"});
    rows.put(22, 25, shift_x, mixer_int("#02#~169~x", -64, 64, &s.shift_x));
    rows.put(22, 26, shift_y, mixer_int("#02#~169~y", -64, 64, &s.shift_y));
    rows.put(22, 27, shift_delay, mixer_int("#02#~169~dly", 0, 255, &s.shift_delay));

    static const char* const mosaic_labels[3] = {"#00#SQR", "#00#HOR", "#00#VER"};
    static const char* const m816_labels[6] = {" 8", "8in", "8sm", "16", "16i", "16s"};
    // Six items in two columns of three: the first three labels stand at column 0 and the last
    // three at column 4.
    radio(mosaic816_types, pe_mosaic816_type_get, pe_mosaic816_type_set, m816_labels, 3, 4);
    rows.put(17, 29, mosaic_knob, pe_knob(0, 255, &s.mosaic_size));
    rows.put(17, 32, n_mosaic, mixer_int("~169~~170~#0e#MOSAIC", 0, 255, &s.mosaic_size));
    rows.put(20, 29, mosaic, pe_on_off("#0e#~159~~166~", &s.mosaic));
    rows.put(25, 29, mosaic_gen, pe_gen_switch(&s.mosaic_size_gen, 1, 2));
    rows.put(21, 30, mosaic_type, pe_spinner(&s.mosaic_type, mosaic_labels));
    rows.put(17, 34, mosaic816, pe_on_off("#0e#MOSAIC ~8~/~1~~6~~166~", &s.mosaic816));
    rows.add(17, 36, &mosaic816_types);
}

// TRASHHOLD, DITHER, POSTERIZE and their two colours.
void Set1::add_tones(PeRows& rows) {
    PosteffectParams& s = E();
    rows.put(1, 27, n_trashhold, mixer_int("~169~~170~#0e#TRASHHOLD", 0, 255, &s.trashhold_level));
    rows.put(1, 24, trashhold_knob, pe_knob(0, 255, &s.trashhold_level));
    rows.put(4, 24, trashhold, pe_on_off("#0e#~159~~166~", &s.trashhold));
    rows.put(9, 24, trashhold_gen, pe_gen_switch(&s.trashhold_level_gen, 1, 2));
    // Has its own pair of texts because its two states show different marks from the usual off and
    // on ones.
    rows.put(9, 25, trashhold_mix,
             pe_toggle("#03#mix~166~#00#~136~~137~", "#03#mix~166~#00#~138~~139~", &s.trashhold_mix));

    static const char* const dither_labels[5] = {
        "#0a#~183~#00#~4~X~4~V~1~#0a#~182~", "#0a#~183~#00#~4~X~4~V~2~#0a#~182~",
        "#0a#~183~~182~#00#~8~X~8~#0a#~183~~182~", "#0a#~183~#00#~1~~6~X~1~~6~#0a#~182~", "~1~~6~X~1~~6~RN"};
    rows.put(1, 32, n_dither, mixer_int("~169~~170~#0e#DITHER", 0, 127, &s.dither_level));
    rows.put(1, 29, dither_knob, pe_knob(0, 127, &s.dither_level));
    rows.put(4, 29, dither, pe_on_off("#0e#~159~~166~", &s.dither));
    rows.put(9, 29, dither_gen, pe_gen_switch(&s.dither_level_gen, 1, 2));
    // The number of choices comes from the label array, and the member's PeSpinner size must match
    // it or the code does not compile. Adding a type means changing both.
    rows.put(4, 30, dither_type, pe_spinner(&s.dither_type, dither_labels));

    rows.put(1, 37, n_posterize, mixer_int("~169~~170~#0e#POSTERIZE", 0, 255, &s.posterize_level));
    rows.put(1, 34, posterize_knob, pe_knob(0, 255, &s.posterize_level));
    rows.put(4, 34, posterize, pe_on_off("#0e#~159~~166~", &s.posterize));
    rows.put(9, 34, posterize_gen, pe_gen_switch(&s.posterize_level_gen, 1, 2));

    rows.put(1, 17, t_front, GuiTextDesc{"#0e#FRNT~167~~156~"});
    // One colour widget edits three separate integer fields, so it is given a pointer to each
    // component.
    rows.put(2, 18, high_color, pe_colour(&s.high_color_r, &s.high_color_g, &s.high_color_b));
    rows.put(9, 17, t_back, GuiTextDesc{"#0e#BCGR~167~~156~"});
    rows.put(10, 18, low_color, pe_colour(&s.low_color_r, &s.low_color_g, &s.low_color_b));
}

// OFFSET, FEEDBACK, RASTER and FONT with the snapshots.
void Set1::add_offset_feedback_font(PeRows& rows) {
    PosteffectParams& s = E();
    rows.put(1, 39, offset, pe_on_off("#0e#OFFSET~166~", &s.offset));
    // The range is 0 to 0 until pe_set1_set_ranges knows how many maps are loaded.
    rows.put(10, 41, offset_map, mixer_int("#02#~169~~158~", 0, 0, &s.offset_map));
    rows.put(10, 43, offset_aa, pe_on_off("#03#aa~166~", &s.offset_antialias));
    rows.put(1, 41, offset_level, pe_fader(nullptr, 0, 255, &s.offset_level));
    rows.put(1, 45, n_offset_level, mixer_int("#02#~169~lvl", 0, 255, &s.offset_level));
    rows.put(9, 45, offset_gen, pe_gen_switch(&s.offset_level_gen, 1, 2));
    // The same map number can be changed here with the wheel; the refresh callback notices the new
    // number whichever widget changed it.
    rows.put(5, 41, offset_preview,
             GuiPictureDesc{&pe_offset_pic, PE_HELP, pe_offset_map_wheel, pe_offset_map_refresh, 0});
    rows.put(11, 39, t_map, GuiTextDesc{"#02#map~146~"});
    rows.put(14, 40, t_map_arrow, GuiTextDesc{"#02#~157~"});

    static const char* const fader_labels[10] = {"CRS", "LUM", "LSH", "COL", "ADD",
                                                 "ADS", "DIF", "OFF", "LMC", "LCI"};
    rows.put(33, 39, feedback, pe_on_off("#0e#FEEDBACK~166~", &s.feedback));
    rows.put(33, 41, feedback_level, pe_fader(nullptr, 0, 255, &s.feedback_level));
    rows.put(33, 45, n_feedback_level, mixer_int("#02#~169~level", 0, 255, &s.feedback_level));
    rows.put(37, 41, feedback_fader, pe_spinner(&s.feedback_fader, fader_labels));
    rows.put(37, 42, feedback_dir,
             pe_toggle("#03#dir~166~#00#~24~", "#03#dir~166~#00#~25~", &s.feedback_level_dir));
    rows.put(37, 43, feedback_gen, pe_gen_switch(&s.feedback_level_gen, 1, 2));

    static const char* const raster_labels[8] = {"#00#~2~X~2~V~1~", "#00#~2~X~2~V~2~", "#00#~2~X~2~V~3~",
                                                 "#00#~4~X~4~V~1~", "#00#~4~X~4~V~2~", "#00#~4~X~4~V~3~",
                                                 "#00#~4~X~4~V~4~", "#00#~8~X~8~V~1~"};
    rows.put(33, 35, raster, pe_on_off("#0e#RASTER~166~", &s.raster));
    rows.put(33, 37, raster_type, pe_spinner(&s.raster_type, raster_labels));

    rows.put(17, 39, font, pe_on_off("#0e#FONT~166~", &s.font));
    rows.put(25, 39, font_mix,
             pe_toggle("#03#mix~166~#00#~136~~137~", "#03#mix~166~#00#~138~~139~", &s.font_mix));
    // The names come from pe_font_label on demand, so the list of fonts may change without
    // rebuilding the table; its count is updated in pe_set1_set_ranges.
    rows.put(17, 41, font_face, GuiFnChoiceDesc{1, &s.font_face, -1, pe_font_label, nullptr, nullptr});
    rows.put(18, 43, snap, GuiButtonDesc{"#09#~133~SNAP~2~FMAP~134~", pe_snap_fmap, PE_HELP});
    rows.put(17, 45, screenshot, cycle("#0e#SCREENSHOT~166~", pe_screenshot_get, pe_screenshot_set));
}

void Set1::init() {
    // Makes a second init start from an empty table instead of appending the rows twice.
    table.clear();
    PeRows rows{table};
    add_frame_colours(rows);
    add_blur_zoom_flip(rows);
    add_emboss_position_mosaic(rows);
    add_tones(rows);
    add_offset_feedback_font(rows);
    // Generators 1 and 2 stand side by side from row 47, just under the last full-width separator
    // at row 46. Their descriptors and the footer's are kept outside this page.
    pe_gen_block_rows(1, 1, 47, table);
    pe_gen_block_rows(2, 21, 47, table);
    pe_footer_rows(0, table);
    // The empty row ends the table, so it must stay the last one appended.
    table.push_back(GuiRow{});
}

// Remembered between refreshes: what the previews last drew.
int32_t zoom_drawn_x = -1, zoom_drawn_y = -1, zoom_mark_x = -1, zoom_mark_y = -1;
int32_t offset_shown = -1;
std::string font_last_name;
std::string font_last_label;
// Needed because an empty name equals the initial font_last_name: without this flag the first call
// for an empty name would return an empty label instead of the filler.
bool font_called = false;

// The last screen column, used as a divisor below and therefore kept at 1 or more: 640 gives 639,
// and a size of 0 or 1 gives 1.
int32_t screen_w1() {
    return screen_width > 1 ? screen_width - 1 : 1;
}
int32_t screen_h1() {
    return screen_height > 1 ? screen_height - 1 : 1;
}

// Allocates on first need, so the table and either refresh callback may come first. Both previews
// are 32 x 24, one byte per pixel.
void ensure_pictures() {
    if (!pe_zoom_pic.pixels) pic_alloc8(pe_zoom_pic, 32, 24);
    if (!pe_offset_pic.pixels) pic_alloc8(pe_offset_pic, 32, 24);
}

// Pixels outside the picture are dropped, which lets the drawing code below run marks over the
// edges without clipping them itself.
void put(Picture& p, int32_t x, int32_t y, uint8_t v) {
    if (p.pixels && x >= 0 && y >= 0 && x < p.width && y < p.height) p.pixels[size_t(y) * p.width + x] = v;
}

}  // namespace

const GuiRow* pe_set1_table() {
    if (!page_ready) {
        ensure_pictures();
        page.init();
        page_ready = true;
    }
    // The pointer stays good until the table is built again or cleared by pe_set1_reset_for_test.
    return page.table.data();
}

void pe_set1_set_ranges() {
    // Must come first: if the table were built after the ranges were set, init would put the
    // default ranges back.
    pe_set1_table();
    // The largest coordinate is one less than the size: a 1920 x 1080 screen gives limits of 1919
    // and 1079. A change of screen size or of the map or font count reaches the widgets through
    // another call.
    const int32_t w1 = screen_width - 1, h1 = screen_height - 1;
    page.zoom2x_x.max = w1;
    page.zoom2x_y.max = h1;
    page.pos_pad.x_max = w1;
    page.pos_pad.y_max = h1;
    page.pos_x.max = w1;
    page.pos_y.max = h1;
    // With no maps loaded the earlier limit is kept, as count - 1 would give a maximum of -1.
    if (pe_offset_map_count > 0) page.offset_map.max = pe_offset_map_count - 1;
    if (pe_font_count > 0) page.font_face.count = pe_font_count;
}

void pe_set_frame_draw(int32_t x, int32_t y, GuiCanvasDesc*) {
    // A channel outside the layer range falls back to layer 0, so the colour lookup stays inside
    // its table.
    const int32_t layer = pe_gui_channel >= 0 && pe_gui_channel < PE_LAYER_COUNT ? pe_gui_channel : 0;
    const uint8_t* line = PE_LAYER_LINE_COLOURS[layer];
    // The same edges as the pipeline editor's frame.
    pe_page_edges_draw(x, y, layer);
    // Dotted separators across the page between its sections, inside the bands.
    static constexpr int32_t SEPARATOR_ROWS[] = {6, 10, 16, 28, 38, 46};
    for (int32_t r : SEPARATOR_ROWS) {
        // Rows are 8 pixels high and the line runs on the fourth pixel of one: row 6 gives y + 51.
        const int32_t py = y + 8 * r + 3;
        tgt_line_dotted(x + 5, py, x + 370, py, 2, line);
    }
    // Shorter ones inside each of the three columns, between dither and posterize, the two
    // mosaics, difference and raster.
    static constexpr int32_t COLUMN_ENDS[3][2] = {{5, 8 * 15 + 4}, {8 * 16 + 4, 8 * 31 + 4}, {8 * 32 + 4, 370}};
    // Row 33 gives y + 267. The three pieces leave 8-pixel gaps, such as x + 124 to x + 132,
    // between the page's columns.
    const int32_t column_row = y + 8 * 33 + 3;
    for (const auto& ends : COLUMN_ENDS) tgt_line_dotted(x + ends[0], column_row, x + ends[1], column_row, 2, line);
}

int32_t pe_strobo_get() {
    return E().strobo != 0;
}
void pe_strobo_set(int32_t i) {
    // Both fields get the same 0 or 1, whatever nonzero index came in, so the fade direction
    // always agrees with the switch.
    E().strobo = E().strobo_fade_dir = i != 0;
}

int32_t pe_blur_size_get() {
    // Stored size 1 is radio index 0, and size 6 is index 5.
    return E().blur_size - 1;
}
void pe_blur_size_set(int32_t i) {
    // An index outside the list is ignored, so the radio cannot store a size outside 1 to 6.
    if (i >= 0 && i < 6) E().blur_size = i + 1;
}

int32_t pe_zoom2x_get() {
    return E().zoom2x != 0;
}
void pe_zoom2x_set(int32_t i) {
    // The target is set along with the switch, so the two do not disagree after a click.
    E().zoom2x = E().zoom2x_target = i != 0;
}

int32_t pe_emboss_type_get() {
    const uint8_t t = E().emboss_type;
    // A stored type without a button yields -1, which matches none of the items; the field itself
    // is left as it is.
    return t <= 2 ? t : -1;
}
void pe_emboss_type_set(int32_t i) {
    if (i >= 0 && i <= 2) E().emboss_type = uint8_t(i);
}
int32_t pe_difference_type_get() {
    const uint8_t t = E().difference_type;
    return t <= 2 ? t : -1;
}
void pe_difference_type_set(int32_t i) {
    if (i >= 0 && i <= 2) E().difference_type = uint8_t(i);
}
int32_t pe_mosaic816_type_get() {
    const uint8_t t = E().mosaic816_type;
    // Types 0 to 5 follow the order of m816_labels, so reordering those labels would change what a
    // click stores.
    return t <= 5 ? t : -1;
}
void pe_mosaic816_type_set(int32_t i) {
    if (i >= 0 && i <= 5) E().mosaic816_type = uint8_t(i);
}

int32_t pe_screenshot_get() {
    return E().screenshot_held != 0;
}
void pe_screenshot_set(int32_t i) {
    // Switching on just raises a request, so the getter, which reads the held flag, still reports
    // off until the picture is held. Switching off clears the held flag directly.
    if (i)
        E().screenshot_request = 1;
    else
        E().screenshot_held = 0;
}

void pe_zoom2x_pad_input(GuiPictureDesc*) {
    PosteffectParams& s = E();
    // While zoom2x_mouse is on, the pad leaves the position alone, so two sources do not fight
    // over it.
    if (!gui_mouse_in_rect(0, 0, 31, 23) || !gui_mouse_left || s.zoom2x_mouse) return;
    // Maps the 32 x 24 preview to the whole screen with both ends exact: on a 640-wide screen,
    // pixel 0 gives 0, pixel 15 gives 309 and pixel 31 gives 639. Multiplying before dividing
    // keeps the precision.
    s.zoom2x_pos_x = screen_w1() * gui_mouse_x / 31;
    s.zoom2x_pos_y = screen_h1() * gui_mouse_y / 23;
}

void pe_zoom2x_preview_refresh(GuiPictureDesc* desc) {
    ensure_pictures();
    const PosteffectParams& s = E();
    const int32_t x = s.zoom2x_pos_x, y = s.zoom2x_pos_y;
    // The rectangle is half the preview in each direction, so its corner travels 0 to 16 and 0 to
    // 12 and it always ends inside the picture. On a 640-wide screen x 320 puts its left edge at 8
    // and the mark at 15, and x 639 puts them at 16 and 31.
    const int32_t sx = x * 16 / screen_w1(), sy = y * 12 / screen_h1();
    const int32_t mx = x * 31 / screen_w1(), my = y * 23 / screen_h1();
    // The mark moves in finer steps than the rectangle, so both are compared.
    if (sx == zoom_drawn_x && sy == zoom_drawn_y && mx == zoom_mark_x && my == zoom_mark_y) return;
    zoom_drawn_x = sx;
    zoom_drawn_y = sy;
    zoom_mark_x = mx;
    zoom_mark_y = my;
    Picture& p = pe_zoom_pic;
    // The old rectangle and mark are wiped by filling the whole picture; the fill counts on rows
    // being stored without padding.
    std::memset(p.pixels, 64, size_t(p.width) * p.height);
    for (int32_t i = 0; i < 16; ++i) {
        put(p, sx + i, sy, 128);
        put(p, sx + i, sy + 11, 128);
    }
    for (int32_t j = 0; j < 12; ++j) {
        put(p, sx, sy + j, 128);
        put(p, sx + 15, sy + j, 128);
    }
    // The mark is drawn after the outline so that it stays visible where they cross; near a
    // border, put cuts off its arms.
    for (int32_t d = -2; d <= 2; ++d) {
        put(p, mx + d, my, 255);
        put(p, mx, my + d, 255);
    }
    if (desc) desc->countdown = gui_redraw_count;
}

void pe_offset_map_wheel(GuiPictureDesc*) {
    if (!gui_mouse_in_rect(0, 0, 31, 23) || gui_mouse_wheel == 0) return;
    const int32_t n = pe_offset_map_count;
    // This also protects the remainder below from a zero divisor.
    if (n <= 0) return;  // nothing to step to
    // Wraps around in both directions. The sum is made in 64 bits so that it cannot overflow, and
    // since a C++ remainder keeps the sign, a negative one is moved up by n: with 5 maps, map 0
    // and wheel -1 give -1, hence map 4, while map 4 and wheel +1 give 0.
    const int64_t stepped = (int64_t{E().offset_map} + gui_mouse_wheel) % n;
    E().offset_map = int32_t(stepped < 0 ? stepped + n : stepped);
}

void pe_offset_map_refresh(GuiPictureDesc* desc) {
    ensure_pictures();
    const int32_t map = E().offset_map;
    if (map == offset_shown) return;
    offset_shown = map;
    Picture& thumb = pe_offset_pic;
    // The number can lie outside the loaded list, for instance when no maps are loaded; the
    // preview is then black.
    if (map < 0 || map >= pe_offset_map_count) {
        std::memset(thumb.pixels, 0, size_t(thumb.width) * thumb.height);
    } else {
        const Picture& source = pe_offset_map_list[map].thumbnail;
        // The copy below moves the preview's byte count, so the source must be 8-bit and of
        // exactly the same size; anything else is shown as black.
        if (source.pixels && source.kind == PICTURE_GREY && source.width == thumb.width &&
            source.height == thumb.height)
            std::memcpy(thumb.pixels, source.pixels, size_t(thumb.width) * thumb.height);
        else
            std::memset(thumb.pixels, 0, size_t(thumb.width) * thumb.height);
    }
    if (desc) desc->countdown = gui_redraw_count;
}

void pe_pad_circle_draw(GuiXyPadDesc* desc) {
    if (!desc) return;
    Picture& p = desc->picture;
    const int32_t c = 12;
    // A midpoint circle of radius 12: err tells whether the next point would fall outside, and x
    // shrinks when it does. It starts at -11 and goes to -8, -3 and 4 as y reaches 3; the next
    // step therefore takes x to 11 and err to -9.
    int32_t x = 12, y = 0, err = 1 - x;
    while (x >= y) {
        // One eighth of the circle is computed and mirrored into the other seven. With centre 12
        // the points span 0 to 24, exactly the 25-pixel pad.
        const int32_t pts[8][2] = {{x, y}, {y, x}, {-y, x}, {-x, y}, {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
        for (const auto& q : pts) put(p, c + q[0], c + q[1], 128);
        ++y;
        if (err < 0) {
            err += 2 * y + 1;
        } else {
            --x;
            err += 2 * (y - x) + 1;
        }
    }
    // A small cross marks the pad's zero point.
    for (int32_t d = -2; d <= 2; ++d) {
        put(p, c + d, c, 128);
        put(p, c, c + d, 128);
    }
}

void pe_pad_cross_draw(GuiXyPadDesc* desc) {
    if (!desc || !desc->picture.pixels) return;
    // The 33 equals the side of the shift pad, so a change of that pad's size has to be made here
    // too.
    pic_draw_cross(desc->picture, 33);
}

void pe_position_reset(int32_t i) {
    PosteffectParams& s = E();
    // The numbers are the item positions of position_reset: 0 clears position and shift together,
    // the others one coordinate each, and an unknown number does nothing.
    switch (i) {
        case 0: s.pos_x = s.pos_y = s.shift_x = s.shift_y = 0; break;
        case 1: s.pos_x = 0; break;
        case 2: s.pos_y = 0; break;
        case 3: s.shift_x = 0; break;
        case 4: s.shift_y = 0; break;
        default: break;
    }
}

const char* pe_font_label(int32_t n) {
    std::string name;
    // An index outside the loaded fonts leaves the name empty, which yields a label of filler
    // alone. The length is bounded by the array size, since a name that fills its array has no
    // terminator.
    if (n >= 0 && n < pe_font_count && n < PE_FONTS_MAX)
        name.assign(pe_fonts[n].name, strnlen(pe_fonts[n].name, sizeof pe_fonts[n].name));
    // The label is rebuilt when the name changes, not the index, so a new font loaded under the
    // same number is picked up. The returned pointer leads into a shared string and holds until a
    // call with a different name.
    if (font_called && name == font_last_name) return font_last_label.c_str();
    const int32_t k = int32_t(name.size());
    // The mark depends on the position in the 8-place field, so the alternation carries on behind
    // the name as if it ran underneath.
    auto filler = [](int32_t position) { return position % 2 ? "~182~" : "~183~"; };
    std::string label = "#0a#";
    // Centres the name in 8 places, an odd remainder going to the right: 3 letters get 2 fillers
    // before and 3 after, at places 5 to 7. A name of 8 or more gets none and is not cut.
    const int32_t before = k < 8 ? (8 - k) / 2 : 0;
    for (int32_t i = 0; i < before; ++i) label += filler(i);
    label += "#00#";
    label += name;
    label += "#0a#";
    for (int32_t i = before + k; i < 8; ++i) label += filler(i);
    font_last_name = name;
    font_last_label = label;
    font_called = true;
    return font_last_label.c_str();
}

void pe_snap_fmap() {
    // Only the request: the previews reload once the map has been written.
    E().fader_snap = 1;
}

void pe_set1_reset_for_test() {
    // Clearing the table invalidates pointers handed out earlier, so the table must be requested
    // again after this.
    page_ready = false;
    page.table.clear();
    pic_release(pe_zoom_pic);
    pic_release(pe_offset_pic);
    // Resetting the remembered values makes the next refresh draw into the newly allocated
    // pictures instead of taking them as up to date.
    zoom_drawn_x = zoom_drawn_y = zoom_mark_x = zoom_mark_y = -1;
    offset_shown = -1;
    font_last_name.clear();
    font_last_label.clear();
    font_called = false;
}
