// The GUI pages of the picture sources: every row against its table (widget, cell, label, the
// field it binds and its range), the run-time ranges, and the page buttons.
#include <string>
#include <vector>

#include "core/engine.h"
#include "sources/noise.h"
#include "sources/page_build.h"
#include "tests/sources/page_rows.h"
#include "tests/sources/picture_fixture.h"

namespace {
constexpr int32_t F = GUI_WIDGET_FADER, V = GUI_WIDGET_INT, T = GUI_WIDGET_TOGGLE, B = GUI_WIDGET_BUTTON_ROW;

class PicturePagesTest : public PictureSourceTest {
protected:
    void TearDown() override {
        for (GuiWindow* page : built) page_reset(*page);
        built.clear();
        noise_pictures.reset_for_test();
        PictureSourceTest::TearDown();
    }
    // MSG_GUI twice (ranges are read at each build); the pages of the last call.
    ModuleCall gui(ModuleProc proc) {
        ModuleCall c;
        proc(MSG_GUI, &c);
        proc(MSG_GUI, &c);
        if (c.gui_page) built.push_back(c.gui_page);
        if (c.gui_page2) built.push_back(c.gui_page2);
        return c;
    }
    void list_of(PictureList& list, int n) {
        for (int i = 0; i < n; ++i) list.append(picture(WIDTH, HEIGHT * 2, PICTURE_COLOR, [](int32_t, int32_t) { return 0u; }));
    }
    std::vector<GuiWindow*> built;
};

TEST_F(PicturePagesTest, NoisePagesFollowTheScreenAndTheList) {
    TearDown();
    reset(64, 50);
    list_of(noise_pictures, 3);
    ModuleCall c = gui(noise_source);
    ASSERT_EQ(c.gui_page, &noise_pages[0]);
    ASSERT_EQ(c.gui_page2, &noise_pages[1]);
    EXPECT_STREQ(noise_pages[0].title, "NOISE");
    NoiseState& s = noise_block;
    const std::vector<PageRow> rows = {
        {F, 1, 0, "add ", &s.attr_add, 1, 200},
        {F, 5, 0, "addw", &s.attr_addw, -200, 200},
        {F, 9, 0, "hadd", &s.attr_hadd, -1024, 1024},
        {F, 13, 0, "hfrq", &s.attr_hadd_freq, 1, 10000},
        {F, 17, 0, "hamp", &s.attr_hadd_amp, 0, 1024},
        {F, 21, 0, "hrnd", &s.attr_hadd_rand, 0, 16384},
        {F, 25, 0, "lrnd", &s.attr_hadd_rand_line, 0, 16384},
        {F, 29, 0, "ladd", &s.attr_hadd_line, 0, 255},
        {F, 33, 0, "blur", &s.attr_blur, 0, 127},
        {F, 37, 0, "brnd", &s.attr_blur_rand, 0, 127},
        {T, 1, 10, "static", &s.attr_static, 0, 0},
        {T, 1, 12, "solid", &s.attr_solid, 0, 0},
        {T, 1, 14, "burn", &s.attr_blur_type, 0, 0},
        {V, 20, 11, "-PIC", &s.pic, -4, 2},
        {B, 20, 13, ">r<|>r<", nullptr, 0, 0},
    };
    expect_twin_pages(noise_pages[0], noise_pages[1], rows);
    expect_bound_inside(rows, &s, sizeof s);

    s.attr_addw = 640;
    s.attr_hadd = 30;
    ASSERT_TRUE(page_press(noise_pages[0], ">r<|>r<", 0));
    EXPECT_EQ(s.attr_addw, 0);
    EXPECT_EQ(s.attr_hadd, 30);
    page_press(noise_pages[1], ">r<|>r<", 1);
    EXPECT_EQ(s.attr_hadd, 0);
}
}  // namespace
