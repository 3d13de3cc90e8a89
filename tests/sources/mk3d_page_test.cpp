// The model viewer's control page: its widgets edit the fields of their keys within the
// page's ranges, the index widgets follow the counts of the build, and the buttons.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "gui/widgets/widget_types.h"
#include "sources/mk3d_page.h"
#include "sources/page_build.h"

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
    ModuleCall call;
    mk3d_source(MSG_GUI, &call);
    EXPECT_EQ(call.gui_page, &mk3d_pages[0]);
    EXPECT_EQ(call.gui_page2, &mk3d_pages[1]);
    const GuiWindow first_build = mk3d_pages[0];
    // A model line and textures added, then MSG_GUI again: the new build reaches them, while a
    // page built earlier keeps the ranges of its own build until it is built again.
    mk3d_model_count = 7, mk3d_texture_count = 3;
    mk3d_page_build(1);
    EXPECT_STREQ(mk3d_pages[1].title, "BLACK");
    // The index widgets of one page, by bound field: (min, max).
    auto ranges = [](const GuiWindow& page) {
        std::vector<std::pair<const void*, std::pair<int32_t, int32_t>>> out;
        int widgets = 0;
        for (const GuiWidget* w = page.widgets; w; w = w->next, ++widgets) {
            if (widgets == 0) EXPECT_EQ(w->type, GUI_WIDGET_CANVAS);
            if (w->type != GUI_WIDGET_INT) continue;
            const auto* d = static_cast<const GuiIntDesc*>(w->descriptor);
            out.push_back({d->value, {d->min, d->max}});
        }
        EXPECT_EQ(widgets, MK3D_PAGE_WIDGETS);
        return out;
    };
    using R = std::vector<std::pair<const void*, std::pair<int32_t, int32_t>>>;
    const Mk3dState& s = mk3d_state;
    EXPECT_EQ(ranges(mk3d_pages[0]), (R{{&s.model, {0, -1}}, {&s.model_txt, {-4, -1}}, {&s.model2, {0, -1}}, {&s.model2_txt, {-4, -1}}}));
    EXPECT_EQ(ranges(mk3d_pages[1]), (R{{&s.model, {0, 6}}, {&s.model_txt, {-4, 2}}, {&s.model2, {0, 6}}, {&s.model2_txt, {-4, 2}}}));
    EXPECT_EQ(mk3d_pages[0].widgets, first_build.widgets);
    EXPECT_EQ(mk3d_pages[0].bound, 1);
    // Every widget edits the live block, and the two pages hold records of their own.
    for (const GuiWidget *a = mk3d_pages[0].widgets, *b = mk3d_pages[1].widgets; a && b; a = a->next, b = b->next) {
        EXPECT_NE(a->descriptor, b->descriptor);
        const void* bound = nullptr;
        if (a->type == GUI_WIDGET_FADER) bound = static_cast<const GuiFaderDesc*>(a->descriptor)->value;
        if (a->type == GUI_WIDGET_TOGGLE) bound = static_cast<const GuiToggleDesc*>(a->descriptor)->flag;
        if (bound) {
            const auto* p = static_cast<const uint8_t*>(bound);
            EXPECT_TRUE(p >= reinterpret_cast<const uint8_t*>(&s) && p < reinterpret_cast<const uint8_t*>(&s + 1));
        }
    }
    page_reset(mk3d_pages[0]);
    page_reset(mk3d_pages[1]);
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
