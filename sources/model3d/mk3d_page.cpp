// "mk-3d": the control pages' rows and their callbacks.
#include "sources/model3d/mk3d_page.h"

#include <iterator>
#include <vector>

#include "sources/page_builder.h"

// Turns the fields of mk3d_state into one list of page widgets and hands it to a PageBuilder,
// which fills a window in mk3d_pages. A table of field pointers per model goes through model_rows,
// so both models get the same controls at another row offset, with the merge rows after model 1's
// block and the frame rows after model 2's. The index ranges come from the model and texture
// counts at the time of the call, so the lists have to be loaded before a page is built. The
// button callbacks write to mk3d_state directly.
GuiWindow mk3d_pages[2];

namespace {
void white(int, uint8_t rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 255; }
}  // namespace

void (*mk3d_shared_colour)(int k, uint8_t rgb[3]) = white;

// Walks from col1_r in steps of three bytes, so the fifteen colour bytes must stay adjacent and in
// r, g, b order in Mk3dState. Picker 2 writes at offset 3, which is col2_r, and picker 5 at offset
// 12, which is col5_r.
void mk3d_gui_copy_colours() {
    uint8_t* colour = &mk3d_state.col1_r;
    for (int k = 1; k <= 5; ++k) mk3d_shared_colour(k, colour + 3 * (k - 1));
}

// A spin period of 0 makes turn() in the render code return 0, so the model goes back to its base
// angle and sway instead of stopping where it had turned to.
void mk3d_gui_stop_spin1() { mk3d_state.rot_xadd = mk3d_state.rot_yadd = mk3d_state.rot_zadd = 0; }
void mk3d_gui_stop_spin2() { mk3d_state.rot_xadd2 = mk3d_state.rot_yadd2 = mk3d_state.rot_zadd2 = 0; }

namespace {
PageBuilder mk3d_builders[2];

constexpr const char* HELP = "^HELP^";

// The page's faders carry an empty help text; the vertical ones are eight rows long.
PageFader fader(int32_t x, int32_t y, uint8_t width, const char* label, int32_t* value, int32_t min, int32_t max) {
    return {x, y, width, label, value, min, max, 8, ""};
}
PageSlider slider(int32_t x, int32_t y, uint8_t width, const char* label, int32_t* value, int32_t min, int32_t max) {
    return {x, y, width, label, value, min, max, ""};
}

// The fields one model's rows edit.
struct Mk3dModel {
    // The two tables in mk3d_page_build fill these pointers by position. A new or moved field must
    // change here and in both tables; two swapped pointers of one type would still compile and tie
    // a control to the wrong key.
    int32_t *pos_x, *pos_xs, *pos_xa, *pos_y, *pos_ys, *pos_ya, *pos_z, *pos_zs, *pos_za;
    int32_t *rot_x, *rot_xs, *rot_xa, *rot_xadd, *rot_y, *rot_ys, *rot_ya, *rot_yadd, *rot_z, *rot_zs, *rot_za,
        *rot_zadd;
    int32_t *hor_s, *hor_e, *scale, *scale_time, *scale_amp, *alfa;
    int32_t *model, *texture, *line, *flat_level, *dots_alfa;
    uint8_t *on, *tmap, *flat, *dots;
};

// Appends one model's rows: its motion faders from row y, its model controls on rows y + 9 and
// y + 10, but the flat level on `flat_row` (model 2's page has it a row below its neighbours).
void model_rows(const Mk3dModel& m, int32_t y, int32_t flat_row, std::vector<PageWidget>& rows) {
    // The index widgets reach what the lists hold now; an empty model list gives 0..-1, which
    // holds the value at 0.
    const int32_t last_model = mk3d_model_count - 1, last_texture = mk3d_texture_count - 1;
    // Model 1 has y = 0, so its controls land on rows 9 and 10; model 2 has y = 11, so they land
    // on rows 20 and 21.
    const int32_t c = y + 9;
    // The period faders start at 1, while the spin faders pass through 0, which means no spin, to
    // negative values, which turn the model backwards. Texture values from -1 down to -4 select
    // the picture of slots 0 to 3 instead of a loaded texture.
    const PageWidget block[] = {
        fader(1, y, 2, "posx", m.pos_x, -10000, 10000),
        fader(3, y, 1, "", m.pos_xs, 1, 20000),
        fader(4, y, 1, "", m.pos_xa, 0, 500),
        fader(6, y, 2, "posy", m.pos_y, -10000, 10000),
        fader(8, y, 1, "", m.pos_ys, 1, 20000),
        fader(9, y, 1, "", m.pos_ya, 0, 500),
        fader(11, y, 2, "posz", m.pos_z, -10000, 10000),
        fader(13, y, 1, "", m.pos_zs, 1, 20000),
        fader(14, y, 1, "", m.pos_za, 0, 500),
        fader(16, y, 2, "rotxa", m.rot_x, 0, 1024),
        fader(18, y, 1, "", m.rot_xs, 1, 20000),
        fader(19, y, 1, "", m.rot_xa, 0, 500),
        fader(20, y, 1, "", m.rot_xadd, -40000, 40000),
        fader(22, y, 2, "rotya", m.rot_y, 0, 1024),
        fader(24, y, 1, "", m.rot_ys, 1, 20000),
        fader(25, y, 1, "", m.rot_ya, 0, 500),
        fader(26, y, 1, "", m.rot_yadd, -40000, 40000),
        fader(28, y, 2, "rotza", m.rot_z, 0, 1024),
        fader(30, y, 1, "", m.rot_zs, 1, 20000),
        fader(31, y, 1, "", m.rot_za, 0, 500),
        fader(32, y, 1, "", m.rot_zadd, -40000, 40000),
        fader(34, y, 2, "hs", m.hor_s, 0, 2000),
        fader(37, y, 2, "he", m.hor_e, 0, 2000),
        fader(40, y, 2, "sc", m.scale, 1, 4096),
        fader(42, y, 1, "t", m.scale_time, 1, 20000),
        fader(43, y, 1, "a", m.scale_amp, 1, 4096),
        fader(45, y, 1, "a", m.alfa, 0, 255),
        PageValue{6, c, "", m.model, 0, last_model, HELP},
        PageToggle{1, c, "o", m.on, HELP},
        PageToggle{11, c, "t", m.tmap, HELP},
        PageValue{16, c, "", m.texture, -4, last_texture, HELP},
        PageToggle{17, c + 1, "f", m.flat, HELP},
        slider(22, flat_row, 4, "l", m.flat_level, 0, 255),
        slider(2, c + 1, 3, "l", m.line, 1, 128),
        PageToggle{6, c + 1, "*", m.dots, HELP},
        slider(12, c + 1, 4, "a", m.dots_alfa, 0, 255),
    };
    rows.insert(rows.end(), std::begin(block), std::end(block));
}
}  // namespace

void mk3d_page_build(int page) {
    Mk3dState& s = mk3d_state;
    const Mk3dModel model1 = {
        &s.pos_x, &s.pos_xs, &s.pos_xa, &s.pos_y, &s.pos_ys, &s.pos_ya, &s.pos_z, &s.pos_zs, &s.pos_za,
        &s.rot_x, &s.rot_xs, &s.rot_xa, &s.rot_xadd, &s.rot_y, &s.rot_ys, &s.rot_ya, &s.rot_yadd,
        &s.rot_z, &s.rot_zs, &s.rot_za, &s.rot_zadd,
        &s.hor_s, &s.hor_e, &s.scale, &s.scale_time, &s.scale_amp, &s.model_alfa,
        &s.model, &s.model_txt, &s.model_line, &s.model_flat_level, &s.model_dots_alfa,
        &s.model_on, &s.model_tmap, &s.model_flat, &s.model_dots,
    };
    const Mk3dModel model2 = {
        &s.pos_x2, &s.pos_xs2, &s.pos_xa2, &s.pos_y2, &s.pos_ys2, &s.pos_ya2, &s.pos_z2, &s.pos_zs2, &s.pos_za2,
        &s.rot_x2, &s.rot_xs2, &s.rot_xa2, &s.rot_xadd2, &s.rot_y2, &s.rot_ys2, &s.rot_ya2, &s.rot_yadd2,
        &s.rot_z2, &s.rot_zs2, &s.rot_za2, &s.rot_zadd2,
        &s.hor_s2, &s.hor_e2, &s.scale2, &s.scale_time2, &s.scale_amp2, &s.model2_alfa,
        &s.model2, &s.model2_txt, &s.model2_line, &s.model2_flat_level, &s.model2_dots_alfa,
        &s.model2_on, &s.model2_tmap, &s.model2_flat, &s.model2_dots,
    };
    // Model 1 with the merge controls, then model 2 with the frame's.
    std::vector<PageWidget> rows;
    model_rows(model1, 0, 10, rows);
    // merge_skip is the number of vertices passed over between two that are considered, so 0
    // considers them all and 96 takes one in 97.
    const PageWidget merge[] = {
        PageToggle{21, 9, "m", &s.merge_on, HELP},
        slider(36, 9, 4, "a", &s.merge_alfa, 0, 255),
        slider(42, 9, 4, "s", &s.merge_skip, 0, 96),
        PageToggle{26, 9, "d", &s.merge_dir, HELP},
        PageToggle{30, 10, "*", &s.merge_dots, HELP},
        slider(36, 10, 4, "a", &s.merge_dots_alfa, 0, 255),
        slider(42, 10, 3, "l", &s.merge_line, 1, 128),
        PageButton{28, 10, "#09#~175~r~134~", mk3d_gui_stop_spin1, HELP},
    };
    rows.insert(rows.end(), std::begin(merge), std::end(merge));
    model_rows(model2, 11, 22, rows);
    // A level of 255 leaves the frame untinted; mk3d_render darkens it by a grey below that.
    const PageWidget frame[] = {
        PageToggle{21, 21, "kb", &s.keep_bg, HELP},
        PageToggle{27, 21, "cb", &s.clear_bg, HELP},
        slider(34, 21, 8, "l", &s.levels, 0, 255),
        PageButton{43, 21, "col", mk3d_gui_copy_colours, ""},
        PageButton{28, 20, "#09#~175~r~134~", mk3d_gui_stop_spin2, HELP},
    };
    rows.insert(rows.end(), std::begin(frame), std::end(frame));
    // The page number selects the builder and the window, and page & 1 keeps it inside both
    // arrays. The rows are the same for either value.
    mk3d_builders[page & 1].build(mk3d_pages[page & 1], "BLACK", rows, true);
}
