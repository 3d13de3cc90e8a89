// The model viewer's control pages: the rows of both models and the buttons, and the index
// widgets following the counts of the build.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/picture.h"
#include "gfx/image_cache.h"
#include "guikit/widgets/widget_types.h"
#include "sources/model3d/mk3d_page.h"
#include "sources/page_builder.h"
#include "tests/gfx/gfx_fixture.h"
#include "tests/sources/page_rows.h"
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
    EXPECT_EQ(widgets, 86);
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

// Each page holds its 85 widgets after the frame on cells of their own, each bound to a field of
// its own; model 2's rows repeat model 1's eleven rows lower (its flat level twelve) over model
// 2's fields, at the same places in its block of the state; the buttons call their actions.
TEST(Mk3dPage, PagesHoldBothModelsRowsAndTheButtonsAct) {
    gui_message();
    const Mk3dState& s = mk3d_state;
    const std::vector<PageRow> rows = page_rows(mk3d_pages[0]);
    ASSERT_EQ(rows.size(), 85u);
    EXPECT_EQ(page_rows(mk3d_pages[1]), rows);
    std::set<std::pair<int, int>> cells;
    std::set<const void*> fields;
    std::map<int32_t, int> kinds;
    for (const PageRow& r : rows) {
        EXPECT_TRUE(cells.insert({r.x, r.y}).second) << r.x << "," << r.y;
        if (r.bound) {
            EXPECT_TRUE(fields.insert(r.bound).second) << r.label << " at " << r.x << "," << r.y;
        }
        ++kinds[r.type];
    }
    EXPECT_EQ(kinds, (std::map<int32_t, int>{
                         {GUI_WIDGET_FADER, 54 + 7 + 4}, {GUI_WIDGET_INT, 4}, {GUI_WIDGET_BUTTON, 3},
                         {GUI_WIDGET_TOGGLE, 7 + 6}}));
    EXPECT_EQ(rows[0].bound, &s.pos_x);
    EXPECT_EQ(rows[26].bound, &s.model_alfa);
    EXPECT_EQ(rows[27].bound, &s.model);
    EXPECT_EQ(rows[44].bound, &s.pos_x2);
    EXPECT_EQ(rows[70].bound, &s.model2_alfa);
    const auto* first = reinterpret_cast<const uint8_t*>(&s.model);
    const auto* second = reinterpret_cast<const uint8_t*>(&s.model2);
    for (size_t i = 0; i < 36; ++i) {
        const PageRow &a = rows[i], &b = rows[44 + i];
        SCOPED_TRACE(a.label + " at " + std::to_string(a.x) + "," + std::to_string(a.y));
        EXPECT_EQ(b.type, a.type);
        EXPECT_EQ(b.x, a.x);
        EXPECT_EQ(b.y, a.y + (a.bound == &s.model_flat_level ? 12 : 11));
        EXPECT_EQ(b.label, a.label);
        EXPECT_EQ(b.min, a.min);
        EXPECT_EQ(b.max, a.max);
        EXPECT_EQ(static_cast<const uint8_t*>(b.bound) - second, static_cast<const uint8_t*>(a.bound) - first);
    }

    std::memset(&mk3d_state.col1_r, 0, 15);
    mk3d_gui_copy_colours();
    for (int i = 0; i < 15; ++i) EXPECT_EQ((&mk3d_state.col1_r)[i], 255);
    mk3d_state.rot_xadd = mk3d_state.rot_yadd2 = 5;
    mk3d_gui_stop_spin1();
    EXPECT_EQ(mk3d_state.rot_xadd, 0);
    EXPECT_EQ(mk3d_state.rot_yadd2, 5);
    mk3d_gui_stop_spin2();
    EXPECT_EQ(mk3d_state.rot_yadd2, 0);
    std::vector<GuiPlainCallback> pressed;
    for (const GuiWidget* w = mk3d_pages[0].widgets; w; w = w->next)
        if (w->type == GUI_WIDGET_BUTTON) pressed.push_back(static_cast<const GuiButtonDesc*>(w->descriptor)->callback);
    EXPECT_EQ(pressed, (std::vector<GuiPlainCallback>{mk3d_gui_stop_spin1, mk3d_gui_copy_colours, mk3d_gui_stop_spin2}));
    page_reset(mk3d_pages[0]);
    page_reset(mk3d_pages[1]);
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
