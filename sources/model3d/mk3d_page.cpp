// "mk-3d": the control page's widget table and its callbacks.
#include "sources/model3d/mk3d_page.h"

#include <iterator>

#include "sources/page_builder.h"
#include "sources/panel_frame.h"

GuiWindow mk3d_pages[2];

namespace {
void white(int, uint8_t rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 255; }
}  // namespace

void (*mk3d_shared_colour)(int k, uint8_t rgb[3]) = white;

void mk3d_gui_copy_colours() {
    uint8_t* colour = &mk3d_state.col1_r;
    for (int k = 1; k <= 5; ++k) mk3d_shared_colour(k, colour + 3 * (k - 1));
}

void mk3d_gui_stop_spin1() { mk3d_state.rot_xadd = mk3d_state.rot_yadd = mk3d_state.rot_zadd = 0; }
void mk3d_gui_stop_spin2() { mk3d_state.rot_xadd2 = mk3d_state.rot_yadd2 = mk3d_state.rot_zadd2 = 0; }

// In the order the page adds them: the frame, model 1's motion faders, model 1's and the
// merge controls, model 2's motion faders, model 2's and the frame controls. The index
// widgets' upper ends are set from the counts at each build.
const Mk3dWidget mk3d_page_widgets[MK3D_PAGE_WIDGETS] = {
    {MK3D_FRAME, 0, 0, 0, 0, 0, "", nullptr, "", nullptr, nullptr, 0, 0, nullptr},
    {MK3D_FADER, 1, 0, 0, 2, 8, "posx", nullptr, "", &Mk3dState::pos_x, nullptr, -10000, 10000, nullptr},
    {MK3D_FADER, 3, 0, 0, 1, 8, "", nullptr, "", &Mk3dState::pos_xs, nullptr, 1, 20000, nullptr},
    {MK3D_FADER, 4, 0, 0, 1, 8, "", nullptr, "", &Mk3dState::pos_xa, nullptr, 0, 500, nullptr},
    {MK3D_FADER, 6, 0, 0, 2, 8, "posy", nullptr, "", &Mk3dState::pos_y, nullptr, -10000, 10000, nullptr},
    {MK3D_FADER, 8, 0, 0, 1, 8, "", nullptr, "", &Mk3dState::pos_ys, nullptr, 1, 20000, nullptr},
    {MK3D_FADER, 9, 0, 0, 1, 8, "", nullptr, "", &Mk3dState::pos_ya, nullptr, 0, 500, nullptr},
    {MK3D_FADER, 11, 0, 0, 2, 8, "posz", nullptr, "", &Mk3dState::pos_z, nullptr, -10000, 10000, nullptr},
    {MK3D_FADER, 13, 0, 0, 1, 8, "", nullptr, "", &Mk3dState::pos_zs, nullptr, 1, 20000, nullptr},
    {MK3D_FADER, 14, 0, 0, 1, 8, "", nullptr, "", &Mk3dState::pos_za, nullptr, 0, 500, nullptr},
    {MK3D_FADER, 16, 0, 0, 2, 8, "rotxa", nullptr, "", &Mk3dState::rot_x, nullptr, 0, 1024, nullptr},
    {MK3D_FADER, 18, 0, 0, 1, 8, "", nullptr, "", &Mk3dState::rot_xs, nullptr, 1, 20000, nullptr},
    {MK3D_FADER, 19, 0, 0, 1, 8, "", nullptr, "", &Mk3dState::rot_xa, nullptr, 0, 500, nullptr},
    {MK3D_FADER, 20, 0, 0, 1, 8, "", nullptr, "", &Mk3dState::rot_xadd, nullptr, -40000, 40000, nullptr},
    {MK3D_FADER, 22, 0, 0, 2, 8, "rotya", nullptr, "", &Mk3dState::rot_y, nullptr, 0, 1024, nullptr},
    {MK3D_FADER, 24, 0, 0, 1, 8, "", nullptr, "", &Mk3dState::rot_ys, nullptr, 1, 20000, nullptr},
    {MK3D_FADER, 25, 0, 0, 1, 8, "", nullptr, "", &Mk3dState::rot_ya, nullptr, 0, 500, nullptr},
    {MK3D_FADER, 26, 0, 0, 1, 8, "", nullptr, "", &Mk3dState::rot_yadd, nullptr, -40000, 40000, nullptr},
    {MK3D_FADER, 28, 0, 0, 2, 8, "rotza", nullptr, "", &Mk3dState::rot_z, nullptr, 0, 1024, nullptr},
    {MK3D_FADER, 30, 0, 0, 1, 8, "", nullptr, "", &Mk3dState::rot_zs, nullptr, 1, 20000, nullptr},
    {MK3D_FADER, 31, 0, 0, 1, 8, "", nullptr, "", &Mk3dState::rot_za, nullptr, 0, 500, nullptr},
    {MK3D_FADER, 32, 0, 0, 1, 8, "", nullptr, "", &Mk3dState::rot_zadd, nullptr, -40000, 40000, nullptr},
    {MK3D_FADER, 34, 0, 0, 2, 8, "hs", nullptr, "", &Mk3dState::hor_s, nullptr, 0, 2000, nullptr},
    {MK3D_FADER, 37, 0, 0, 2, 8, "he", nullptr, "", &Mk3dState::hor_e, nullptr, 0, 2000, nullptr},
    {MK3D_FADER, 40, 0, 0, 2, 8, "sc", nullptr, "", &Mk3dState::scale, nullptr, 1, 4096, nullptr},
    {MK3D_FADER, 42, 0, 0, 1, 8, "t", nullptr, "", &Mk3dState::scale_time, nullptr, 1, 20000, nullptr},
    {MK3D_FADER, 43, 0, 0, 1, 8, "a", nullptr, "", &Mk3dState::scale_amp, nullptr, 1, 4096, nullptr},
    {MK3D_FADER, 45, 0, 0, 1, 8, "a", nullptr, "", &Mk3dState::model_alfa, nullptr, 0, 255, nullptr},
    {MK3D_INT_VALUE, 6, 9, 0, 0, 0, "", nullptr, "^HELP^", &Mk3dState::model, nullptr, 0, -1, nullptr},
    {MK3D_TOGGLE, 1, 9, 0, 0, 0, "o~166~#05#~160~~161~", "o~166~#01#~162~~163~", "^HELP^", nullptr, &Mk3dState::model_on, 0, 1, nullptr},
    {MK3D_TOGGLE, 11, 9, 0, 0, 0, "t~166~#05#~160~~161~", "t~166~#01#~162~~163~", "^HELP^", nullptr, &Mk3dState::model_tmap, 0, 1, nullptr},
    {MK3D_INT_VALUE, 16, 9, 0, 0, 0, "", nullptr, "^HELP^", &Mk3dState::model_txt, nullptr, -4, -1, nullptr},
    {MK3D_TOGGLE, 17, 10, 0, 0, 0, "f~166~#05#~160~~161~", "f~166~#01#~162~~163~", "^HELP^", nullptr, &Mk3dState::model_flat, 0, 1, nullptr},
    {MK3D_FADER, 22, 10, 1, 4, 1, "l", nullptr, "", &Mk3dState::model_flat_level, nullptr, 0, 255, nullptr},
    {MK3D_FADER, 2, 10, 1, 3, 1, "l", nullptr, "", &Mk3dState::model_line, nullptr, 1, 128, nullptr},
    {MK3D_TOGGLE, 6, 10, 0, 0, 0, "*~166~#05#~160~~161~", "*~166~#01#~162~~163~", "^HELP^", nullptr, &Mk3dState::model_dots, 0, 1, nullptr},
    {MK3D_FADER, 12, 10, 1, 4, 1, "a", nullptr, "", &Mk3dState::model_dots_alfa, nullptr, 0, 255, nullptr},
    {MK3D_TOGGLE, 21, 9, 0, 0, 0, "m~166~#05#~160~~161~", "m~166~#01#~162~~163~", "^HELP^", nullptr, &Mk3dState::merge_on, 0, 1, nullptr},
    {MK3D_FADER, 36, 9, 1, 4, 1, "a", nullptr, "", &Mk3dState::merge_alfa, nullptr, 0, 255, nullptr},
    {MK3D_FADER, 42, 9, 1, 4, 1, "s", nullptr, "", &Mk3dState::merge_skip, nullptr, 0, 96, nullptr},
    {MK3D_TOGGLE, 26, 9, 0, 0, 0, "d~166~#05#~160~~161~", "d~166~#01#~162~~163~", "^HELP^", nullptr, &Mk3dState::merge_dir, 0, 1, nullptr},
    {MK3D_TOGGLE, 30, 10, 0, 0, 0, "*~166~#05#~160~~161~", "*~166~#01#~162~~163~", "^HELP^", nullptr, &Mk3dState::merge_dots, 0, 1, nullptr},
    {MK3D_FADER, 36, 10, 1, 4, 1, "a", nullptr, "", &Mk3dState::merge_dots_alfa, nullptr, 0, 255, nullptr},
    {MK3D_FADER, 42, 10, 1, 3, 1, "l", nullptr, "", &Mk3dState::merge_line, nullptr, 1, 128, nullptr},
    {MK3D_BUTTON, 28, 10, 0, 0, 0, "#09#~175~r~134~", nullptr, "^HELP^", nullptr, nullptr, 0, 0, mk3d_gui_stop_spin1},
    {MK3D_FADER, 1, 11, 0, 2, 8, "posx", nullptr, "", &Mk3dState::pos_x2, nullptr, -10000, 10000, nullptr},
    {MK3D_FADER, 3, 11, 0, 1, 8, "", nullptr, "", &Mk3dState::pos_xs2, nullptr, 1, 20000, nullptr},
    {MK3D_FADER, 4, 11, 0, 1, 8, "", nullptr, "", &Mk3dState::pos_xa2, nullptr, 0, 500, nullptr},
    {MK3D_FADER, 6, 11, 0, 2, 8, "posy", nullptr, "", &Mk3dState::pos_y2, nullptr, -10000, 10000, nullptr},
    {MK3D_FADER, 8, 11, 0, 1, 8, "", nullptr, "", &Mk3dState::pos_ys2, nullptr, 1, 20000, nullptr},
    {MK3D_FADER, 9, 11, 0, 1, 8, "", nullptr, "", &Mk3dState::pos_ya2, nullptr, 0, 500, nullptr},
    {MK3D_FADER, 11, 11, 0, 2, 8, "posz", nullptr, "", &Mk3dState::pos_z2, nullptr, -10000, 10000, nullptr},
    {MK3D_FADER, 13, 11, 0, 1, 8, "", nullptr, "", &Mk3dState::pos_zs2, nullptr, 1, 20000, nullptr},
    {MK3D_FADER, 14, 11, 0, 1, 8, "", nullptr, "", &Mk3dState::pos_za2, nullptr, 0, 500, nullptr},
    {MK3D_FADER, 16, 11, 0, 2, 8, "rotxa", nullptr, "", &Mk3dState::rot_x2, nullptr, 0, 1024, nullptr},
    {MK3D_FADER, 18, 11, 0, 1, 8, "", nullptr, "", &Mk3dState::rot_xs2, nullptr, 1, 20000, nullptr},
    {MK3D_FADER, 19, 11, 0, 1, 8, "", nullptr, "", &Mk3dState::rot_xa2, nullptr, 0, 500, nullptr},
    {MK3D_FADER, 20, 11, 0, 1, 8, "", nullptr, "", &Mk3dState::rot_xadd2, nullptr, -40000, 40000, nullptr},
    {MK3D_FADER, 22, 11, 0, 2, 8, "rotya", nullptr, "", &Mk3dState::rot_y2, nullptr, 0, 1024, nullptr},
    {MK3D_FADER, 24, 11, 0, 1, 8, "", nullptr, "", &Mk3dState::rot_ys2, nullptr, 1, 20000, nullptr},
    {MK3D_FADER, 25, 11, 0, 1, 8, "", nullptr, "", &Mk3dState::rot_ya2, nullptr, 0, 500, nullptr},
    {MK3D_FADER, 26, 11, 0, 1, 8, "", nullptr, "", &Mk3dState::rot_yadd2, nullptr, -40000, 40000, nullptr},
    {MK3D_FADER, 28, 11, 0, 2, 8, "rotza", nullptr, "", &Mk3dState::rot_z2, nullptr, 0, 1024, nullptr},
    {MK3D_FADER, 30, 11, 0, 1, 8, "", nullptr, "", &Mk3dState::rot_zs2, nullptr, 1, 20000, nullptr},
    {MK3D_FADER, 31, 11, 0, 1, 8, "", nullptr, "", &Mk3dState::rot_za2, nullptr, 0, 500, nullptr},
    {MK3D_FADER, 32, 11, 0, 1, 8, "", nullptr, "", &Mk3dState::rot_zadd2, nullptr, -40000, 40000, nullptr},
    {MK3D_FADER, 34, 11, 0, 2, 8, "hs", nullptr, "", &Mk3dState::hor_s2, nullptr, 0, 2000, nullptr},
    {MK3D_FADER, 37, 11, 0, 2, 8, "he", nullptr, "", &Mk3dState::hor_e2, nullptr, 0, 2000, nullptr},
    {MK3D_FADER, 40, 11, 0, 2, 8, "sc", nullptr, "", &Mk3dState::scale2, nullptr, 1, 4096, nullptr},
    {MK3D_FADER, 42, 11, 0, 1, 8, "t", nullptr, "", &Mk3dState::scale_time2, nullptr, 1, 20000, nullptr},
    {MK3D_FADER, 43, 11, 0, 1, 8, "a", nullptr, "", &Mk3dState::scale_amp2, nullptr, 1, 4096, nullptr},
    {MK3D_FADER, 45, 11, 0, 1, 8, "a", nullptr, "", &Mk3dState::model2_alfa, nullptr, 0, 255, nullptr},
    {MK3D_INT_VALUE, 6, 20, 0, 0, 0, "", nullptr, "^HELP^", &Mk3dState::model2, nullptr, 0, -1, nullptr},
    {MK3D_TOGGLE, 1, 20, 0, 0, 0, "o~166~#05#~160~~161~", "o~166~#01#~162~~163~", "^HELP^", nullptr, &Mk3dState::model2_on, 0, 1, nullptr},
    {MK3D_TOGGLE, 11, 20, 0, 0, 0, "t~166~#05#~160~~161~", "t~166~#01#~162~~163~", "^HELP^", nullptr, &Mk3dState::model2_tmap, 0, 1, nullptr},
    {MK3D_INT_VALUE, 16, 20, 0, 0, 0, "", nullptr, "^HELP^", &Mk3dState::model2_txt, nullptr, -4, -1, nullptr},
    {MK3D_TOGGLE, 17, 21, 0, 0, 0, "f~166~#05#~160~~161~", "f~166~#01#~162~~163~", "^HELP^", nullptr, &Mk3dState::model2_flat, 0, 1, nullptr},
    {MK3D_FADER, 22, 22, 1, 4, 1, "l", nullptr, "", &Mk3dState::model2_flat_level, nullptr, 0, 255, nullptr},
    {MK3D_FADER, 2, 21, 1, 3, 1, "l", nullptr, "", &Mk3dState::model2_line, nullptr, 1, 128, nullptr},
    {MK3D_TOGGLE, 6, 21, 0, 0, 0, "*~166~#05#~160~~161~", "*~166~#01#~162~~163~", "^HELP^", nullptr, &Mk3dState::model2_dots, 0, 1, nullptr},
    {MK3D_FADER, 12, 21, 1, 4, 1, "a", nullptr, "", &Mk3dState::model2_dots_alfa, nullptr, 0, 255, nullptr},
    {MK3D_TOGGLE, 21, 21, 0, 0, 0, "kb~166~#05#~160~~161~", "kb~166~#01#~162~~163~", "^HELP^", nullptr, &Mk3dState::keep_bg, 0, 1, nullptr},
    {MK3D_TOGGLE, 27, 21, 0, 0, 0, "cb~166~#05#~160~~161~", "cb~166~#01#~162~~163~", "^HELP^", nullptr, &Mk3dState::clear_bg, 0, 1, nullptr},
    {MK3D_FADER, 34, 21, 1, 8, 1, "l", nullptr, "", &Mk3dState::levels, nullptr, 0, 255, nullptr},
    {MK3D_BUTTON, 43, 21, 0, 0, 0, "col", nullptr, "", nullptr, nullptr, 0, 0, mk3d_gui_copy_colours},
    {MK3D_BUTTON, 28, 20, 0, 0, 0, "#09#~175~r~134~", nullptr, "^HELP^", nullptr, nullptr, 0, 0, mk3d_gui_stop_spin2},
};
static_assert(std::size(mk3d_page_widgets) == 86);

namespace {
// One page's records, so that each page keeps the ranges of its own build.
struct Mk3dPageRecords {
    GuiCanvasDesc frame;
    GuiFaderDesc faders[MK3D_PAGE_WIDGETS];
    GuiIntDesc values[MK3D_PAGE_WIDGETS];
    GuiToggleDesc toggles[MK3D_PAGE_WIDGETS];
    GuiButtonDesc buttons[MK3D_PAGE_WIDGETS];
};
Mk3dPageRecords mk3d_records[2];
}  // namespace

void mk3d_page_build(int page) {
    GuiWindow& window = mk3d_pages[page & 1];
    Mk3dPageRecords& r = mk3d_records[page & 1];
    page_reset(window);
    gui_window_init(&window, "BLACK", 0, 0, 0, 0);
    Mk3dState& s = mk3d_state;
    for (int i = 0; i < MK3D_PAGE_WIDGETS; ++i) {
        const Mk3dWidget& w = mk3d_page_widgets[i];
        switch (w.type) {
            case MK3D_FRAME:
                r.frame = panel_frame_descriptor();
                gui_window_add(&window, w.x, w.y, &r.frame);
                break;
            case MK3D_FADER: {
                GuiFaderDesc& d = r.faders[i];
                d = page_fader(w.label, w.w, w.low, w.high, &(s.*w.field), w.help);
                d.layout = w.horizontal ? 1 : 0;
                d.height = w.h;
                gui_window_add(&window, w.x, w.y, &d);
                break;
            }
            case MK3D_INT_VALUE: {
                // The index widgets reach what the lists hold now; an empty model list gives 0..-1,
                // which holds the value at 0.
                const bool line = w.field == &Mk3dState::model || w.field == &Mk3dState::model2;
                const int32_t high = (line ? mk3d_model_count : mk3d_texture_count) - 1;
                r.values[i] = GuiIntDesc{w.label, w.low, high, &(s.*w.field), -1, w.help, -1};
                gui_window_add(&window, w.x, w.y, &r.values[i]);
                break;
            }
            case MK3D_TOGGLE:
                r.toggles[i] = GuiToggleDesc{&(s.*w.flag), -1, w.label, w.help, w.label_on, w.help};
                gui_window_add(&window, w.x, w.y, &r.toggles[i]);
                break;
            case MK3D_BUTTON:
                r.buttons[i] = GuiButtonDesc{w.label, w.callback, w.help};
                gui_window_add(&window, w.x, w.y, &r.buttons[i]);
                break;
        }
    }
    gui_window_prepare(&window);
    gui_window_bind(&window);
}
