// The model viewer's control page: its widgets edit the fields of their keys within the
// page's ranges, the index widgets follow the counts of the build, and the buttons.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>

#include "sources/mk3d_page.h"

namespace {

TEST(Mk3dPage, TableBuildAndButtons) {
    std::set<std::pair<int, int>> cells;
    int faders = 0, toggles = 0, buttons = 0, values = 0;
    for (const Mk3dWidget& w : mk3d_page_widgets) {
        EXPECT_TRUE(cells.insert({w.x, w.y}).second) << int(w.x) << "," << int(w.y);
        faders += w.type == MK3D_FADER;
        toggles += w.type == MK3D_TOGGLE;
        buttons += w.type == MK3D_BUTTON;
        values += w.type == MK3D_INT_VALUE;
        if (w.type == MK3D_FADER || w.type == MK3D_INT_VALUE) EXPECT_NE(w.field, nullptr);
        if (w.type == MK3D_TOGGLE) EXPECT_NE(w.flag, nullptr);
        if (w.type == MK3D_BUTTON) EXPECT_NE(w.callback, nullptr);
    }
    EXPECT_EQ(faders, 54 + 7 + 4);
    EXPECT_EQ(toggles, 7 + 6);
    EXPECT_EQ(buttons, 3);
    EXPECT_EQ(values, 4);
    EXPECT_EQ(mk3d_page_widgets[28].field, &Mk3dState::model);
    EXPECT_EQ(mk3d_page_widgets[45].field, &Mk3dState::pos_x2);
    EXPECT_EQ(mk3d_page_widgets[71].field, &Mk3dState::model2_alfa);

    const int32_t saved_models = mk3d_model_count, saved_textures = mk3d_texture_count;
    mk3d_model_count = 0, mk3d_texture_count = 0;
    mk3d_page_build(0);
    mk3d_model_count = 7, mk3d_texture_count = 3;
    mk3d_page_build(1);
    EXPECT_STREQ(mk3d_pages[1].title, "BLACK");
    EXPECT_EQ(mk3d_pages[0].widgets[28].high, -1);
    EXPECT_EQ(mk3d_pages[0].widgets[31].low, -4);
    EXPECT_EQ(mk3d_pages[0].widgets[31].high, -1);
    EXPECT_EQ(mk3d_pages[1].widgets[28].high, 6);
    EXPECT_EQ(mk3d_pages[1].widgets[31].high, 2);
    mk3d_model_count = saved_models, mk3d_texture_count = saved_textures;

    std::memset(&mk3d_state.col1_r, 0, 15);
    mk3d_gui_copy_colours();
    for (int i = 0; i < 15; ++i) EXPECT_EQ((&mk3d_state.col1_r)[i], 255);
    mk3d_state.rot_xadd = mk3d_state.rot_yadd2 = 5;
    mk3d_gui_stop_spin1();
    EXPECT_EQ(mk3d_state.rot_xadd, 0);
    EXPECT_EQ(mk3d_state.rot_yadd2, 5);
    mk3d_gui_stop_spin2();
    EXPECT_EQ(mk3d_state.rot_yadd2, 0);
}

}  // namespace
