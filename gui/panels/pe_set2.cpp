// The SET 2 page's descriptors, table and callbacks.
#include "gui/panels/pe_set2.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/gui_shared.h"
#include "gfx/picture.h"
#include "gfx/target.h"
#include "gui/panels/mixer_local.h"
#include "gui/panels/pe_page_common.h"
#include "gui/panels/pe_pipeline.h"
#include "guikit/core/window.h"
#include "posteffects/module.h"

// Builds the SET 2 page once, on first request, as a single heap object that holds the widget
// descriptors and the row list pointing at them. Most widgets edit pe_edit_block directly through
// field addresses stored in their descriptors. Callbacks take over where one edit writes several
// fields, where a selector decides which value is meant, or where pixels must be drawn. Two
// file-level variables carry the state between calls: the page itself and the gamma level last
// drawn. Because rows and descriptors hold raw addresses, the page must stay where it was
// allocated once it is set up.
Picture pe_set2_pic;

namespace {

// Hands out the block itself, not a copy, since the table keeps addresses of its fields.
PosteffectParams& E() {
    return pe_edit_block;
}

// The two gapper counters: the frame counter and the first-cycle flag the effect keeps.
constexpr int GAPPER_COUNTER = 0, GAPPER_PRIMED = 1;
// The gapper's generator byte: the set has no named field for it.
constexpr int GAPPER_GEN = 2;

// Limits the choice to generators 3 and 4, the two whose blocks page_init places at the bottom of
// this page.
GuiGenSourceDesc gen_switch(uint8_t* field) {
    return pe_gen_switch(field, 3, 4);
}
// Both pads share the range -64..64 with the x and y numbers beside them, so a pad and its numbers
// can show the same positions.
GuiXyPadDesc pad(int32_t* x, int32_t* y) {
    return pe_pad(25, 25, -64, 64, -64, 64, x, y, pe_pad_cross_small_draw);
}

const char* const MERGE_FADERS[10] = {"CRS", "LUM", "LSH", "COL", "ADD", "ADS", "DIF", "OFF", "LMC", "LCI"};
const char* const V1V2[2] = {"v1", "v2"};
const char* const V1V3[3] = {"v1", "v2", "v3"};
const char* const VECTORIZE_TYPES[2] = {"wire~136~~137~", "flat~136~~137~"};
const char* const COPPER_TYPES[7] = {"lft", "rgt", "top", "btm", "all", "l+r", "t+b"};
// The order must match the cases of plane_angle_field: index 0 edits the x angle, 1 the y angle
// and 2 the z angle.
const char* const AXES[3] = {"x-ax", "y-ax", "z-ax"};
// Shared by the luma pixel and luma blur spinners, so a change here shows in both sections.
const char* const LUMA_TYPES[4] = {"lite~136~~137~", "dark~136~~137~", "lite~138~~190~", "dark~138~~190~"};
const char* const GAUSS_TYPES[3] = {"hor", "ver", "gau"};
const char* const CONTOUR_TYPES[6] = {"cntr~136~~137~", "lite~136~~137~", "shad~136~~137~",
                                      "cntr~138~~190~", "lite~138~~190~", "shad~138~~190~"};
const char* const V3D_TYPES[5] = {"line~136~~137~", "line~138~~190~", "wire~136~~137~", "wire~138~~190~",
                                  "alfa~136~~137~"};
const char* const STRETCH_TYPES[4] = {"horizn", "vertic", "skwhor", "skwver"};
const char* const ANAGLYPH_TYPES[2] = {"r-b", "r-g"};

// One knob-number-switch-generator group of the page's left and middle columns.
struct LevelGroup {
    // Knob and number get the same value address in put_level; turning one therefore changes what
    // the other displays.
    GuiKnobDesc knob;
    GuiIntDesc number;
    GuiToggleDesc on;
    GuiGenSourceDesc gen;
};

// Keeps the descriptors by value, so their addresses hold as long as the object lives. Do not copy
// or move a filled Page: the copied rows would still point at the members of the old one.
struct Page {
    GuiCanvasDesc frame;
    // MERGE
    GuiToggleDesc merge;
    GuiFaderDesc merge_fader_level;
    GuiIntDesc merge_level;
    PeSpinner<10> merge_fader;
    GuiToggleDesc merge_dir;
    GuiGenSourceDesc merge_gen;
    GuiToggleDesc merge_swap;
    // GAPPER
    GuiGetKnobDesc gapper_knob;
    GuiGetIntDesc gapper_number;
    MixerCycle gapper;
    GuiGenSourceDesc gapper_gen;
    GuiToggleDesc gapper_xfd;
    LevelGroup saturation, hue;
    // KALEIDO
    GuiFaderDesc kaleido_fader;
    GuiIntDesc kaleido_size;
    GuiToggleDesc kaleido;
    GuiGenSourceDesc kaleido_gen;
    PeSpinner<2> kaleido_type;
    GuiKnobDesc kaleido_rot_knob;
    GuiIntDesc kaleido_rot;
    GuiXyPadDesc kaleido_pad;
    GuiTextDesc kaleido_pos;
    GuiIntDesc kaleido_x, kaleido_y;
    LevelGroup tile;
    GuiToggleDesc modulo;
    PeSpinner<3> modulo_type;
    LevelGroup vectorize;
    PeSpinner<2> vectorize_type;
    LevelGroup histodistort;
    // LENS/TWRL
    GuiItems<GuiGetChoiceDesc, GuiTextItem, 2> lens_twirl;
    // One fader and one number serve both the lens and the twirl strength; point_lens_widgets
    // switches their value pointers between the two.
    GuiFaderDesc lens_fader;
    GuiIntDesc lens_number;
    GuiToggleDesc lens_on;
    // COPPER
    GuiFaderDesc copper_fader;
    GuiIntDesc copper_level;
    GuiToggleDesc copper;
    PeSpinner<7> copper_type;
    GuiGenSourceDesc copper_gen;
    GuiToggleDesc copper_shade;
    // GAMMA
    GuiToggleDesc gamma;
    GuiFaderDesc gamma_fader;
    GuiIntDesc gamma_level;
    GuiTextFnDesc gamma_label;
    GuiPictureDesc gamma_curve;
    LevelGroup pixel_int;
    // 3D PLANE
    GuiToggleDesc plane;
    GuiGetFaderDesc plane_angle_fader;
    GuiGetIntDesc plane_angle;
    GuiGenSourceDesc plane_gen;
    PeSpinner<3> plane_axis;
    GuiFaderDesc plane_scale_fader;
    GuiIntDesc plane_scale;
    GuiXyPadDesc plane_pad;
    GuiTextDesc plane_pos;
    GuiIntDesc plane_x, plane_y;
    LevelGroup luma_pixel;
    PeSpinner<4> luma_pixel_type;
    LevelGroup luma_blur;
    PeSpinner<4> luma_blur_type;
    LevelGroup emboss_blur;
    LevelGroup gauss;
    PeSpinner<3> gauss_type;
    LevelGroup contour;
    PeSpinner<6> contour_type;
    LevelGroup vertical3d;
    PeSpinner<5> vertical3d_type;
    LevelGroup sphere;
    MixerCycle sphere_type;
    LevelGroup stretch;
    PeSpinner<4> stretch_type;
    LevelGroup anaglyph;
    PeSpinner<2> anaglyph_type;
    // May reallocate while page_init appends to it, so its data pointer is handed out only after
    // the ending row is in.
    std::vector<GuiRow> rows;
};

using P = PosteffectParams;
// A level group's place, ranges and fields of the set; the number may reach further than the knob.
struct LevelRow {
    // Members of Page and of the set are named by member pointers, which lets the table be
    // constexpr; put_level turns them into real addresses.
    LevelGroup Page::*group;
    int32_t x, y;  // the knob's cell
    // The minimum holds for knob and number alike; max limits the knob and number_max the number.
    int32_t min, max, number_max;
    int32_t P::*value;
    const char* label;
    uint8_t P::*on;
    uint8_t P::*gen;
};
constexpr LevelRow LEVEL_ROWS[] = {
    {&Page::saturation, 1, 6, 0, 127, 127, &P::saturation_level, "~169~~170~#0e#SATURE", &P::saturation,
     &P::saturation_level_gen},
    {&Page::hue, 1, 1, 0, 383, 383, &P::hue_level, "~169~~170~#0e#HUE", &P::hue, &P::hue_level_gen},
    {&Page::tile, 17, 11, 0, 255, 255, &P::tile_size, "~169~~170~#0e#TILE", &P::tile, &P::tile_size_gen},
    // The knob stops one short of the number's top, as the dial cannot reach its last step.
    {&Page::vectorize, 17, 1, 200, 999, 1000, &P::vectorize_level, "~169~~170~#0e#VECTORIZE", &P::vectorize,
     &P::vectorize_level_gen},
    {&Page::histodistort, 1, 16, 0, 320, 320, &P::histodistort_level, "~169~~170~#0e#HISTO-DST",
     &P::histodistort, &P::histodistort_level_gen},
    {&Page::pixel_int, 17, 27, 0, 255, 255, &P::pixelate_interpol_size, "~169~~170~#0e#PIXEL INT",
     &P::pixelate_interpol, &P::pixelate_interpol_size_gen},
    {&Page::luma_pixel, 17, 32, 0, 255, 255, &P::luma_pixel_size, "~169~~170~#0e#LUMA PIX", &P::luma_pixel,
     &P::luma_pixel_size_gen},
    {&Page::luma_blur, 1, 27, 0, 255, 255, &P::luma_blur_size, "~169~~170~#0e#LUMA BLUR", &P::luma_blur,
     &P::luma_blur_size_gen},
    {&Page::emboss_blur, 1, 32, 0, 255, 255, &P::emboss_blur_size, "~169~~170~#0e#EMBOSS BL", &P::emboss_blur,
     &P::emboss_blur_size_gen},
    {&Page::gauss, 1, 37, 0, 255, 255, &P::gausian_size, "~169~~170~#0e#GAUSS. BL", &P::gausian,
     &P::gausian_size_gen},
    {&Page::contour, 17, 37, 16, 255, 255, &P::countour_step, "~169~~170~#0e#CONTOUR", &P::countour,
     &P::countour_step_gen},
    {&Page::vertical3d, 1, 42, 0, 255, 255, &P::vertical3d_size, "~169~~170~#0e#VERTIC ~3~D", &P::vertical3d,
     &P::vertical3d_size_gen},
    {&Page::sphere, 17, 42, 0, 255, 255, &P::sphere3d_size, "~169~~170~#0e#RADIAL ~3~D", &P::sphere3d,
     &P::sphere3d_size_gen},
    {&Page::stretch, 17, 6, 0, 255, 255, &P::stretch_level, "~169~~170~#0e#STRETCH", &P::stretch,
     &P::stretch_level_gen},
    // The number reaches further than the knob: the effect takes levels up to 320.
    {&Page::anaglyph, 17, 16, 0, 255, 320, &P::anaglyph_level, "~169~~170~#0e#ANAGLYPH", &P::anaglyph,
     &P::anaglyph_level_gen},
};
// Page has fifteen LevelGroup members, and one without a row here would be neither set up nor
// placed. A new group needs its member, its row and this count changed together.
static_assert(std::size(LEVEL_ROWS) == 15);

// Sets a level group from its row and appends its rows: knob, number below it, switch right
// of the knob, generator after.
void put_level(PeRows& rows, Page& p, PosteffectParams& s, const LevelRow& r) {
    LevelGroup& g = p.*r.group;
    int32_t* value = &(s.*r.value);
    // Assigned into the page's own group rather than kept as a local, because the rows added below
    // store addresses of its members.
    g = LevelGroup{pe_knob(r.min, r.max, value), mixer_int(r.label, r.min, r.number_max, value),
                   pe_on_off("#0e#~159~~166~", &(s.*r.on)), gen_switch(&(s.*r.gen))};
    // Everything is placed relative to the knob's cell. HUE at (1, 1) puts its knob there, the
    // number at (1, 4), the switch at (4, 1) and the generator switch at (9, 1).
    rows.add(r.x, r.y, &g.knob);
    rows.add(r.x, r.y + 3, &g.number);
    rows.add(r.x + 3, r.y, &g.on);
    rows.add(r.x + 8, r.y, &g.gen);
}

// Null until pe_set2_table is first called, so code that a getter can reach has to test it.
Page* page = nullptr;
// The gamma fader gives levels 0 to 255, so -1 matches none of them and forces the first drawing.
int32_t curve_drawn_level = -1;

// The records whose fields are set one by one.
void set_records(Page& p) {
    PosteffectParams& s = E();
    p.lens_twirl.head = GuiGetChoiceDesc{2, pe_lens_twirl_get, pe_lens_twirl_set, -1};
    // Item order is the selector's value: 0 is lens and 1 is twirl, as pe_lens_twirl_get reads it.
    p.lens_twirl.items[0] = GuiTextItem{"lens#0a#~182~", PE_HELP};
    p.lens_twirl.items[1] = GuiTextItem{"twirl", PE_HELP};
    // Starts on the strength the selector names at build time; any value other than 1 starts on
    // the lens. Both strengths are variables of their own outside the edited set.
    p.lens_fader = pe_fader(nullptr, 0, 255, s.twirl == 1 ? &pe_twirl_level : &pe_lens_level);

    p.gamma_label = GuiTextFnDesc{};
    p.gamma_label.text_fn = pe_gamma_label;
    p.gamma_label.help = PE_HELP;

    // Uses a getter and setter instead of a field address, since the angle being edited depends on
    // the axis chosen at that moment.
    p.plane_angle_fader = GuiGetFaderDesc{};
    p.plane_angle_fader.width = 3;
    p.plane_angle_fader.height = 4;
    p.plane_angle_fader.min = 0;
    p.plane_angle_fader.max = 511;
    p.plane_angle_fader.getter = pe_3dplane_angle_get;
    p.plane_angle_fader.setter = pe_3dplane_angle_set;
    p.plane_angle_fader.shown = -1;
    p.plane_angle_fader.help = PE_HELP;
}

void page_init(Page& p) {
    PosteffectParams& s = E();
    // Has to come before the rows: the lens number further down copies its value pointer from the
    // fader that is set up here.
    set_records(p);
    p.rows.clear();
    PeRows rows{p.rows};
    rows.put(0, 0, p.frame, GuiCanvasDesc{0, pe_set2_frame_draw, gui_panel_clear_cells, nullptr, 0});
    rows.put(33, 1, p.merge, pe_on_off("#0e#MERGE~166~", &s.merge));
    rows.put(33, 3, p.merge_fader_level, pe_fader(nullptr, 0, 255, &s.merge_level));
    rows.put(33, 7, p.merge_level, mixer_int("#02#~169~level", 0, 255, &s.merge_level));
    rows.put(37, 3, p.merge_fader, pe_spinner(&s.merge_fader, MERGE_FADERS));
    rows.put(37, 4, p.merge_dir,
             pe_toggle("#03#dir~166~#00#~24~", "#03#dir~166~#00#~25~", &s.merge_level_dir));
    rows.put(37, 5, p.merge_gen, gen_switch(&s.merge_level_gen));
    rows.put(33, 9, p.merge_swap, pe_on_off("#0e#MERGE SWAP~166~", &s.merge_swap));
    // Goes through callbacks because a new period must be written to two fields; the number below
    // uses the same pair.
    rows.put(1, 11, p.gapper_knob,
             GuiGetKnobDesc{nullptr, 2, 64, pe_gapper_frames_get, pe_gapper_frames_set, -1, PE_HELP, 0,
                            Picture{}});
    rows.put(1, 14, p.gapper_number,
             GuiGetIntDesc{"~169~~170~#0e#GAPPER", 2, 64, pe_gapper_frames_get, pe_gapper_frames_set, -1,
                           PE_HELP});
    rows.put(4, 11, p.gapper,
             mixer_cycle("#0e#~159~~166~#05#~160~~161~", "#0e#~159~~166~#01#~162~~163~", pe_gapper_get,
                         pe_gapper_set));
    // This byte lies in the same array as the effect's counter and first-cycle flag. pe_gapper_set
    // clears only those two, so the generator choice survives switching on.
    rows.put(9, 11, p.gapper_gen, gen_switch(&s.gapper_state[GAPPER_GEN]));
    rows.put(9, 12, p.gapper_xfd, pe_on_off("#03#xfd~166~", &s.gapper_xfd));
    // Places the fifteen level groups; their type spinners and cycles are not part of a group and
    // get rows of their own further down.
    for (const LevelRow& r : LEVEL_ROWS) put_level(rows, p, s, r);
    rows.put(33, 41, p.kaleido_fader, pe_fader(nullptr, 32, 480, &s.kaleido_size));
    rows.put(33, 45, p.kaleido_size, mixer_int("#02#~169~size", 32, 480, &s.kaleido_size));
    rows.put(33, 36, p.kaleido, pe_on_off("#0e#KALEIDO~166~", &s.kaleido));
    rows.put(33, 39, p.kaleido_gen, gen_switch(&s.kaleido_size_gen));
    rows.put(33, 38, p.kaleido_type, pe_spinner(&s.kaleido_type, V1V2));
    rows.put(41, 38, p.kaleido_rot_knob, pe_knob(-64, 64, &s.kaleido_rot));
    rows.put(41, 41, p.kaleido_rot, mixer_int("#02#~169~r", -64, 64, &s.kaleido_rot));
    rows.put(37, 41, p.kaleido_pad, pad(&s.kaleido_pos_x, &s.kaleido_pos_y));
    rows.put(41, 44, p.kaleido_pos, GuiTextDesc{"#02#pos"});
    rows.put(41, 42, p.kaleido_x, mixer_int("#02#~169~x", -64, 64, &s.kaleido_pos_x));
    rows.put(41, 43, p.kaleido_y, mixer_int("#02#~169~y", -64, 64, &s.kaleido_pos_y));
    rows.put(33, 11, p.modulo, pe_on_off("#0e#MODULO~166~", &s.modulo));
    rows.put(33, 13, p.modulo_type, pe_spinner(&s.modulo_type, V1V3));
    rows.put(21, 2, p.vectorize_type, pe_spinner(&s.vectorize_type, VECTORIZE_TYPES));
    // Added by address only, as set_records has already filled this descriptor and the fader on
    // the next line.
    rows.add(5, 22, &p.lens_twirl);
    rows.add(1, 21, &p.lens_fader);
    // Takes the fader's pointer so that both start on the same strength. point_lens_widgets
    // compares only the fader's pointer and relies on the two agreeing.
    rows.put(1, 25, p.lens_number, mixer_int("#0e#~169~~170~LENS/TWRL", 0, 255, p.lens_fader.value));
    // The field lens_twirl is the effect's on/off switch; which of the two effects is meant is
    // held in the separate field twirl.
    rows.put(5, 21, p.lens_on, pe_on_off("#0e#~159~~166~", &s.lens_twirl));
    rows.put(17, 21, p.copper_fader, pe_fader(nullptr, 0, 255, &s.copper_level));
    rows.put(17, 25, p.copper_level, mixer_int("#0e#~169~~170~COPPER", 0, 255, &s.copper_level));
    rows.put(21, 21, p.copper, pe_on_off("#0e#~159~~166~", &s.copper));
    rows.put(21, 22, p.copper_type, pe_spinner(&s.copper_type, COPPER_TYPES));
    rows.put(21, 23, p.copper_gen, gen_switch(&s.copper_level_gen));
    rows.put(26, 21, p.copper_shade, pe_on_off("#03#sh~166~", &s.copper_shade));
    rows.put(33, 15, p.gamma, pe_on_off("#0e#GAMMA~166~", &s.gamma));
    rows.put(33, 17, p.gamma_fader, pe_fader(nullptr, 0, 255, &s.gamma_level));
    rows.put(33, 21, p.gamma_level, mixer_int("#02#~169~level", 0, 255, &s.gamma_level));
    rows.add(37, 19, &p.gamma_label);
    rows.put(42, 15, p.gamma_curve,
             GuiPictureDesc{&pe_set2_pic, PE_HELP, nullptr, pe_gamma_curve_refresh, 0});
    rows.put(33, 23, p.plane, pe_on_off("#0e#~3~D PLANE~166~", &s.plane3d));
    rows.add(33, 25, &p.plane_angle_fader);
    rows.put(
        33, 28, p.plane_angle,
        GuiGetIntDesc{"#02#~169~rotate", 0, 511, pe_3dplane_angle_get, pe_3dplane_angle_set, -1, PE_HELP});
    rows.put(38, 25, p.plane_gen, gen_switch(&s.plane3d_angle_gen));
    // Changing the axis moves no data: the rotate fader and number simply read another angle on
    // their next get.
    rows.put(37, 26, p.plane_axis, pe_spinner(&s.plane3d_angle_control, AXES));
    rows.put(33, 30, p.plane_scale_fader, pe_fader(nullptr, 0, 255, &s.plane3d_scale));
    rows.put(33, 34, p.plane_scale, mixer_int("#02#~169~scale", 0, 255, &s.plane3d_scale));
    rows.put(37, 30, p.plane_pad, pad(&s.plane3d_pos_x, &s.plane3d_pos_y));
    rows.put(41, 30, p.plane_pos, GuiTextDesc{"#02#pos"});
    rows.put(41, 31, p.plane_x, mixer_int("#02#~169~x", -64, 64, &s.plane3d_pos_x));
    rows.put(41, 32, p.plane_y, mixer_int("#02#~169~y", -64, 64, &s.plane3d_pos_y));
    rows.put(21, 33, p.luma_pixel_type, pe_spinner(&s.luma_pixel_type, LUMA_TYPES));
    rows.put(5, 28, p.luma_blur_type, pe_spinner(&s.luma_blur_type, LUMA_TYPES));
    rows.put(5, 38, p.gauss_type, pe_spinner(&s.gausian_type, GAUSS_TYPES));
    rows.put(21, 38, p.contour_type, pe_spinner(&s.countour_type, CONTOUR_TYPES));
    rows.put(5, 43, p.vertical3d_type, pe_spinner(&s.vertical3d_type, V3D_TYPES));
    rows.put(
        22, 43, p.sphere_type,
        mixer_cycle("#09#~175~lite~134~", "#09#~175~dark~134~", pe_3dsphere_type_get, pe_3dsphere_type_set));
    rows.put(21, 7, p.stretch_type, pe_spinner(&s.stretch_type, STRETCH_TYPES));
    rows.put(21, 17, p.anaglyph_type, pe_spinner(&s.anaglyph_type, ANAGLYPH_TYPES));
    pe_gen_block_rows(3, 1, 47, rows.out);
    pe_gen_block_rows(4, 21, 47, rows.out);
    pe_footer_rows(1, rows.out);
    // Must stay the last row, because callers receive a bare pointer without a length and need the
    // ending row to stop at.
    rows.out.push_back(GuiRow{});
}

void point_lens_widgets(int32_t* level) {
    // Leaves early when the pointer is already right, so the forced redisplay below happens on a
    // real change and not on each call from the getter.
    if (!page || page->lens_fader.value == level) return;
    page->lens_fader.value = level;
    page->lens_number.value = level;
    // The other strength may hold the same number: show the new one in any case.
    page->lens_fader.shown = page->lens_number.shown = -1;
}

}  // namespace

// The returned pointer stays valid until pe_set2_reset_for_test, since nothing appends to the rows
// after page_init.
const GuiRow* pe_set2_table() {
    if (!page) {
        page = new Page{};
        page_init(*page);
    }
    return page->rows.data();
}

// ---- cycles ----

int32_t pe_gapper_get() {
    return E().gapper;
}

int32_t pe_gapper_frames_get() {
    return E().gapper_frames;
}

// The running gapper takes its period from the requested one each frame: a new period goes
// into both, or the next frame would put the old one back.
void pe_gapper_frames_set(int32_t n) {
    E().gapper_frames = E().gapper_countdown = n;
}

void pe_gapper_set(int32_t on) {
    PosteffectParams& s = E();
    s.gapper = on != 0 ? 1 : 0;
    // A restart from a cleared counter waits a full cycle before it shows a stored frame, so
    // the first frames after switching on are not the pictures of an earlier run.
    if (on != 0) s.gapper_state[GAPPER_COUNTER] = s.gapper_state[GAPPER_PRIMED] = 0;
}

// Reading the selector also points the shared fader and number at the matching strength. Doing it
// here and not in the setter covers a selector that changed because another layer was loaded. A
// value other than 0 or 1 is returned as it is and leaves the widgets where they were.
int32_t pe_lens_twirl_get() {
    const int32_t selector = E().twirl;
    if (selector == 0) point_lens_widgets(&pe_lens_level);
    if (selector == 1) point_lens_widgets(&pe_twirl_level);
    return selector;
}

// Writes the selector only; the fader and number follow at the next pe_lens_twirl_get.
void pe_lens_twirl_set(int32_t twirl) {
    E().twirl = static_cast<uint8_t>(twirl);
}

int32_t pe_3dsphere_type_get() {
    return E().sphere3d_type;
}
void pe_3dsphere_type_set(int32_t type) {
    E().sphere3d_type = static_cast<uint8_t>(type);
}

namespace {
// Returns null for an axis outside 0..2; the getter then reports 0 and the setter drops the value.
int32_t* plane_angle_field() {
    PosteffectParams& s = E();
    switch (s.plane3d_angle_control) {
        case 0: return &s.plane3d_angle_x;
        case 1: return &s.plane3d_angle_y;
        case 2: return &s.plane3d_angle_z;
        default: return nullptr;
    }
}
}  // namespace

int32_t pe_3dplane_angle_get() {
    const int32_t* field = plane_angle_field();
    return field ? *field : 0;
}

void pe_3dplane_angle_set(int32_t angle) {
    if (int32_t* field = plane_angle_field()) *field = angle;
}

// ---- gamma ----

namespace {
// The factor for a level centred on `centre`: slope 1/128 below it, 2/128 above.
double gamma_slope(int32_t level, int32_t centre) {
    const float step = static_cast<float>(level - centre) / 128.0f;
    float g = 1.0f + step;
    // Adding the step again doubles the slope on the upper side. Around centre 128, level 64 gives
    // 1 - 0.5 = 0.5, while level 192 gives 1 + 0.5 + 0.5 = 2.0. The test stays at 128 for centre
    // 129 too, which causes no jump: level 129 has a step of 0 there.
    if (level > 128) g += step;
    return static_cast<double>(g);
}
}  // namespace

// Runs from 0.0 at level 0 through exactly 1.0 at level 128 to about 2.984 at level 255.
double pe_gamma_factor(int32_t level) {
    return gamma_slope(level, 128);
}

const char* pe_gamma_label(int32_t, uint8_t*) {
    // Static so that the returned pointer outlives the call; the next call overwrites the text.
    static char text[48];
    std::snprintf(text, sizeof text, "#02#~231~=#00#%.03f", pe_gamma_factor(E().gamma_level));
    return text;
}

void pe_gamma_curve_refresh(GuiPictureDesc* desc) {
    const int32_t level = E().gamma_level;
    // The curve depends on the level alone, so an unchanged level needs no new pixels.
    if (level == curve_drawn_level) return;
    Picture& pic = pe_set2_pic;
    // The picture is allocated on first use. If that fails, the level is not yet recorded and the
    // next refresh tries again.
    if (!pic.pixels && !pic_alloc8(pic, 24, 24)) return;
    // The drawing below indexes with a fixed row length of 24 and one byte per pixel, so a picture
    // of another shape is left untouched.
    if (pic.kind != PICTURE_GREY || pic.width != 24 || pic.height != 24) return;
    curve_drawn_level = level;
    // The curve is drawn one step off the label's centre, as the effect's table is built.
    const double g = gamma_slope(level, 129);
    uint8_t* px = pic.pixels;
    std::memset(px, 64, 24 * 24);
    // Dots every second pixel of the rising diagonal, from row 23 in column 0 to row 1 in column
    // 22, as the reference for a factor of 1. It is drawn before the curve, which may cover it.
    for (int32_t i = 0; i < 24; i += 2) px[(23 - i) * 24 + i] = 128;
    int32_t previous = -1;
    for (int32_t j = 0; j < 24; ++j) {
        // Row 0 is the top, hence the subtraction. With g = 2.0 (level 193), column 6 gives 23 -
        // 23 * sqrt(6 / 23), about 11.25, so row 11, above the diagonal's row 17. In column 23 the
        // base is 1, so the curve ends at row 0 whatever the factor.
        const double row = 23.0 - 23.0 * std::pow(j / 23.0, 1.0 / g);
        // A factor at or below zero sends the curve out of the picture: it lies on the bottom.
        const int32_t r = !(row >= 0.0) ? 23 : static_cast<int32_t>(row);
        px[r * 24 + j] = 255;
        // Closes vertical gaps where the curve climbs steeply. Going from row 23 to row 18 fills
        // rows 19 to 22 in the new column. The first column has no predecessor, which is what the
        // start value -1 marks.
        if (previous >= 0 && previous - r >= 2)
            for (int32_t k = r + 1; k < previous; ++k) px[k * 24 + j] = 255;
        previous = r;
    }
    // Reached only after new pixels were drawn. A null descriptor is accepted; the picture is then
    // updated without setting a countdown.
    if (desc) desc->countdown = gui_redraw_count;
}

// ---- pads and frame ----

void pe_pad_cross_small_draw(GuiXyPadDesc* desc) {
    Picture& pic = desc->picture;
    // The cross writes up to row and column 14, so 15 pixels each way is the least that keeps it
    // inside the picture.
    if (!pic.pixels || pic.kind != PICTURE_GREY || pic.width < 15 || pic.height < 15) return;
    // Two arms of five pixels crossing at (12, 12), the middle of the 25 x 25 pad and so the place
    // of position 0, 0.
    for (int32_t i = 10; i <= 14; ++i) {
        pic.pixels[12 * pic.width + i] = 128;
        pic.pixels[i * pic.width + 12] = 128;
    }
}

void pe_set2_frame_draw(int32_t x, int32_t y, GuiCanvasDesc*) {
    // Falls back to layer 0 when the channel is outside 0..3, as the value indexes the colour
    // table.
    const int32_t layer = pe_gui_channel >= 0 && pe_gui_channel < 4 ? pe_gui_channel : 0;
    const uint8_t* line = PE_LAYER_LINE_COLOURS[layer];
    // The edges every parameter page shares.
    pe_page_edges_draw(x, y, layer);
    // Separators between the sections: the left and middle columns share their rows, the
    // right column has its own, and one line runs above the generators.
    static constexpr int32_t left_rows[] = {5, 10, 15, 20, 26, 31, 36, 41};
    static constexpr int32_t right_rows[] = {10, 14, 22, 35};
    // The listed rows are cell rows that the widgets leave free: HUE's number sits in row 4 and
    // SATURE starts in row 6, so row 5 gets a line at y + 43. Moving a group means moving its
    // separator as well.
    for (int32_t r : left_rows) tgt_line_dotted(x + 5, y + 8 * r + 3, x + 8 * 32, y + 8 * r + 3, 2, line);
    // Starts at cell 33, one cell after the left lines end, so the two sets of separators stay
    // visibly apart.
    for (int32_t r : right_rows) tgt_line_dotted(x + 8 * 33, y + 8 * r + 3, x + 370, y + 8 * r + 3, 2, line);
    tgt_line_dotted(x + 5, y + 8 * 46 + 3, x + 370, y + 8 * 46 + 3, 2, line);
}

void pe_set2_reset_for_test() {
    // Table pointers handed out earlier are invalid from here on; the next pe_set2_table call
    // builds a new page.
    delete page;
    page = nullptr;
    // Must be reset along with the picture: with the old level remembered, a refresh at that same
    // level would return before allocating and drawing it again.
    curve_drawn_level = -1;
    pic_release(pe_set2_pic);
}
