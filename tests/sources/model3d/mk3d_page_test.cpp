// The model viewer's control page: its widgets edit the fields of their keys within the
// page's ranges, the index widgets follow the counts of the build, and the buttons.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "data/picture.h"
#include "gfx/image_cache.h"
#include "guikit/widgets/widget_types.h"
#include "sources/model3d/mk3d_page.h"
#include "sources/page_builder.h"
#include "tests/gfx/gfx_fixture.h"
#include "tests/sources/model3d/mk3d_fixture.h"

namespace {

using Ranges = std::vector<std::pair<const void*, std::pair<int32_t, int32_t>>>;

// The index widgets of one page, by bound field: (min, max).
Ranges index_ranges(const GuiWindow& page) {
    Ranges out;
    int widgets = 0;
    for (const GuiWidget* w = page.widgets; w; w = w->next, ++widgets) {
        if (widgets == 0) {
            EXPECT_EQ(w->type, GUI_WIDGET_CANVAS);
        }
        if (w->type != GUI_WIDGET_INT) continue;
        const auto* d = static_cast<const GuiIntDesc*>(w->descriptor);
        out.push_back({d->value, {d->min, d->max}});
    }
    EXPECT_EQ(widgets, MK3D_PAGE_WIDGETS);
    return out;
}

Ranges ranges_for(int32_t models, int32_t textures) {
    const Mk3dState& s = mk3d_state;
    return {{&s.model, {0, models - 1}}, {&s.model_txt, {-4, textures - 1}},
            {&s.model2, {0, models - 1}}, {&s.model2_txt, {-4, textures - 1}}};
}

ModuleCall gui_message() {
    ModuleCall call;
    mk3d_source(MSG_GUI, &call);
    return call;
}

TEST(Mk3dPage, TableBuildAndButtons) {
    std::set<std::pair<int, int>> cells;
    int faders = 0, toggles = 0, buttons = 0, values = 0;
    for (const Mk3dWidget& w : mk3d_page_widgets) {
        EXPECT_TRUE(cells.insert({w.x, w.y}).second) << int(w.x) << "," << int(w.y);
        faders += w.type == MK3D_FADER;
        toggles += w.type == MK3D_TOGGLE;
        buttons += w.type == MK3D_BUTTON;
        values += w.type == MK3D_INT_VALUE;
        if (w.type == MK3D_FADER || w.type == MK3D_INT_VALUE) { EXPECT_NE(w.field, nullptr); }
        if (w.type == MK3D_TOGGLE) { EXPECT_NE(w.flag, nullptr); }
        if (w.type == MK3D_BUTTON) { EXPECT_NE(w.callback, nullptr); }
    }
    EXPECT_EQ(faders, 54 + 7 + 4);
    EXPECT_EQ(toggles, 7 + 6);
    EXPECT_EQ(buttons, 3);
    EXPECT_EQ(values, 4);
    EXPECT_EQ(mk3d_page_widgets[28].field, &Mk3dState::model);
    EXPECT_EQ(mk3d_page_widgets[45].field, &Mk3dState::pos_x2);
    EXPECT_EQ(mk3d_page_widgets[71].field, &Mk3dState::model2_alfa);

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

// The index widgets take their ranges from the lists the show loaded when MSG_GUI builds the
// pages: the list's lines reach them through the handler's load, and only the next MSG_GUI
// brings them to the widgets.
TEST(Mk3dPage, IndexRangesFollowTheLoadedListAtEachBuild) {
    img_cache_reset_for_test();
    Mk3dState s = mk3d_fresh();
    Mk3dWorld world(mk3d_pack("; no model lines yet\n", {}));
    mk3d_call(MSG_LOAD, 0, s);
    mk3d_call(MSG_POSTLOAD, 0, s);
    ASSERT_EQ(mk3d_model_count, 0);
    ASSERT_EQ(mk3d_texture_count, 0);
    ModuleCall call = gui_message();
    ASSERT_EQ(call.gui_page, &mk3d_pages[0]);
    ASSERT_EQ(call.gui_page2, &mk3d_pages[1]);
    EXPECT_EQ(index_ranges(mk3d_pages[0]), ranges_for(0, 0));
    EXPECT_EQ(index_ranges(mk3d_pages[1]), ranges_for(0, 0));
    {
        // The show's pack now lists seven model lines, and three colour pictures are cached.
        PackFolder grown(mk3d_pack("cube.3d\n"
                                   "; a comment line adds nothing\n"
                                   "torus.3ds\n"
                                   "sphere.3d,is,2000\n"
                                   "blob1.3d,if,500\n"
                                   "sphere.3d,if\n"
                                   "blob1.3d,is,1500,once\n"
                                   "torus.3d\n",
                                   mk3d_generated_models()));
        std::vector<Picture> pictures(3);
        for (Picture& p : pictures) p = make_picture32(4, 4, [](int32_t x, int32_t) { return uint32_t(x) * 0x00102030u; });
        for (Picture& p : pictures) ASSERT_EQ(img_cache_add(&p, "texture.tga", "test"), 1);
        mk3d_call(MSG_LOAD, 0, s);
        mk3d_call(MSG_POSTLOAD, 0, s);
        ASSERT_EQ(mk3d_model_count, 7);
        ASSERT_EQ(mk3d_texture_count, 3);
        // Built before the lines came: the ranges of that build hold until MSG_GUI again.
        EXPECT_EQ(index_ranges(mk3d_pages[0]), ranges_for(0, 0));
        EXPECT_EQ(index_ranges(mk3d_pages[1]), ranges_for(0, 0));
        call = gui_message();
        EXPECT_EQ(call.gui_page, &mk3d_pages[0]);
        EXPECT_EQ(call.gui_page2, &mk3d_pages[1]);
        for (const GuiWindow& page : mk3d_pages) {
            EXPECT_STREQ(page.title, "BLACK");
            EXPECT_EQ(page.bound, 1);
            EXPECT_EQ(index_ranges(page), ranges_for(7, 3));
        }
        // Every widget edits the live block, and the two pages hold records of their own.
        const uint8_t* block = reinterpret_cast<const uint8_t*>(&mk3d_state);
        for (const GuiWidget *a = mk3d_pages[0].widgets, *b = mk3d_pages[1].widgets; a && b; a = a->next, b = b->next) {
            EXPECT_NE(a->descriptor, b->descriptor);
            const void* bound = nullptr;
            if (a->type == GUI_WIDGET_FADER) bound = static_cast<const GuiFaderDesc*>(a->descriptor)->value;
            if (a->type == GUI_WIDGET_TOGGLE) bound = static_cast<const GuiToggleDesc*>(a->descriptor)->flag;
            if (a->type == GUI_WIDGET_INT) bound = static_cast<const GuiIntDesc*>(a->descriptor)->value;
            if (bound) {
                const auto* p = static_cast<const uint8_t*>(bound);
                EXPECT_TRUE(p >= block && p < block + sizeof(Mk3dState));
            }
        }
        page_reset(mk3d_pages[0]);
        page_reset(mk3d_pages[1]);
        img_cache_reset_for_test();
        for (Picture& p : pictures) free_picture(p);
    }
}

}  // namespace
