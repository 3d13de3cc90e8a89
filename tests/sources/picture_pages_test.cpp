// The GUI pages of the picture sources: every row against its table (widget, cell, label, the
// field it binds and its range), the run-time ranges, and the page buttons.
#include <string>
#include <vector>

#include "core/engine.h"
#include "data/picture.h"
#include "core/gui_shared.h"
#include "gui/core/window.h"
#include "core/timing.h"
#include "mixer/mixer.h"
#include "sources/picture/alfapic.h"
#include "sources/picture/genetron.h"
#include "sources/picture/render.h"
#include "sources/picture/shifter.h"
#include "sources/picture/source.h"
#include "sources/picture/lumatron.h"
#include "sources/picture/mkschm.h"
#include "sources/picture/mtadist.h"
#include "sources/picture/noise.h"
#include "sources/orvek/orvek.h"
#include "sources/picture/rotozoom.h"
#include "sources/picture/twister.h"
#include "sources/picture/picblur.h"
#include "sources/picture/picblock.h"
#include "sources/picture/picliner.h"
#include "sources/picture/picmaze.h"
#include "sources/picture/picplasma.h"
#include "sources/picture/picslicer.h"
#include "sources/picture/picwave.h"
#include "sources/page_build.h"
#include "tests/sources/page_rows.h"
#include "tests/sources/picture_fixture.h"

namespace {
constexpr int32_t F = GUI_WIDGET_FADER, V = GUI_WIDGET_INT, T = GUI_WIDGET_TOGGLE, B = GUI_WIDGET_BUTTON_ROW,
                  P = GUI_WIDGET_BUTTON, K = GUI_WIDGET_KNOB, I = GUI_WIDGET_PICTURE,
                  X = GUI_WIDGET_XY_PAD, C = GUI_WIDGET_COLOUR,
                  M = GUI_WIDGET_MSG_FN, H = GUI_WIDGET_CHOICE;

class PicturePagesTest : public PictureSourceTest {
protected:
    void TearDown() override {
        for (GuiWindow* page : built) page_reset(*page);
        built.clear();
        for (PictureList* list : {&noise_pictures, &picliner_pictures, &picblock_pictures, &picmaze_pictures,
                                  &picwave_pictures, &picplasma_pictures, &picslicer_pictures, &genetron_pictures,
                                  &lumatron_pictures, &mkschm_pictures, &rotozoom_pictures, &mtadist_pictures})
            list->reset_for_test();
        picture_shared_colour = saved_colour;
        picblur_reset_for_test();
        for (Picture* thumbs : {source_thumbs, render_thumbs})
            for (int k = 0; k < 4; ++k) free_picture(thumbs[k]), thumbs[k] = Picture{};
        for (Picture& p : shifter_page_pictures) free_picture(p), p = Picture{};
        source_page_panel = 0;
        source_page_slot[0] = source_page_slot[1] = 0;
        gui_mouse_x = gui_mouse_y = gui_mouse_wheel = 0;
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
    void (*saved_colour)(int, uint8_t*) = picture_shared_colour;
};

void pink(int k, uint8_t rgb[3]) {
    rgb[0] = uint8_t(200 + k);
    rgb[1] = 20;
    rgb[2] = 120;
}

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

TEST_F(PicturePagesTest, PiclinerPagesStepThePhotoWithWrap) {
    list_of(picliner_pictures, 3);
    ModuleCall c = gui(picliner_source);
    ASSERT_EQ(c.gui_page, &picliner_pages[0]);
    ASSERT_EQ(c.gui_page2, &picliner_pages[1]);
    EXPECT_STREQ(picliner_pages[1].title, "BLACK");
    PiclinerState& s = picliner_block;
    const std::vector<PageRow> rows = {
        {F, 1, 0, "cnt", &s.v1, 1, 64},        {F, 4, 0, "spd", &s.v2, 1, 10000},
        {F, 7, 0, "sin", &s.v3, 1, 20000},     {F, 10, 0, "sam", &s.v4, 0, 640},
        {F, 13, 0, "sml", &s.v5, 0, 2000},     {F, 16, 0, "x+", &s.v6, 1, 4000},
        {F, 19, 0, "x+*", &s.v7, 1, 20000},    {F, 22, 0, "tps", &s.v8, 1, 20000},
        {F, 25, 0, "pos", &s.v9, 0, 512},      {F, 28, 0, "m", &s.v9_m, 0, 2000},
        {F, 31, 0, "s", &s.v9_s, 1, 20000},    {F, 34, 0, "a", &s.v9_a, 0, 2000},
        {F, 1, 12, "al", &s.v10, 0, 255},      {F, 4, 12, "at", &s.v11, 1, 20000},
        {F, 7, 12, "aa", &s.v12, 0, 255},      {F, 10, 12, "mm", &s.v13, 0, 10000},
        {T, 20, 12, "keep bg", &s.keep_bg, 0, 0}, {T, 20, 14, "hor", &s.hor, 0, 0},
        {T, 20, 16, "ver", &s.ver, 0, 0},      {T, 20, 18, "dirH", &s.dirh, 0, 0},
        {T, 20, 20, "dirV", &s.dirv, 0, 0},    {B, 35, 12, "prev|next", nullptr, 0, 0},
    };
    expect_twin_pages(picliner_pages[0], picliner_pages[1], rows);
    expect_bound_inside(rows, &s, sizeof s);
    // (start, button, result) over three pictures.
    const int32_t steps[][3] = {{0, 0, 2}, {2, 1, 0}, {1, 1, 2}, {1, 0, 0}};
    for (const auto& step : steps) {
        s.photo = step[0];
        page_press(picliner_pages[0], "prev|next", step[1]);
        EXPECT_EQ(s.photo, step[2]) << step[0] << " " << step[1];
    }
}

TEST_F(PicturePagesTest, PicblockPagesAtTheirCells) {
    list_of(picblock_pictures, 5);
    ModuleCall c = gui(picblock_source);
    ASSERT_EQ(c.gui_page, &picblock_pages[0]);
    ASSERT_EQ(c.gui_page2, &picblock_pages[1]);
    EXPECT_STREQ(picblock_pages[0].title, "PICBLOCK");
    PicblockState& s = picblock_block;
    const std::vector<PageRow> rows = {
        {F, 1, 0, "wid", &s.v1, 1, 512},        {F, 6, 0, "hei", &s.v2, 1, 512},
        {F, 11, 0, "rndw", &s.v3, 1, 512},      {F, 16, 0, "rndh", &s.v4, 1, 512},
        {F, 21, 0, "w+", &s.v5, 1, 512},        {F, 26, 0, "h+", &s.v6, 1, 512},
        {F, 31, 0, "w+sn", &s.v7, 0, 1000},     {F, 36, 0, "h+sn", &s.v8, 0, 1000},
        {F, 41, 0, "spd", &s.v9, 1, 1000},      {F, 41, 10, "alfa", &s.v10, 0, 255},
        {F, 36, 10, "atim", &s.v11, 1, 2000},   {F, 31, 10, "aamp", &s.v12, 0, 255},
        {T, 1, 10, "keep bg", &s.keep_bg, 0, 0}, {T, 1, 12, "fade pic", &s.fade_pic, 0, 0},
        {T, 1, 14, "shad", &s.shad, 0, 0},      {T, 1, 16, "shadir", &s.shad_dir, 0, 0},
        {T, 1, 18, "clear bg", &s.clear_bg, 0, 0}, {T, 1, 20, "round", &s.round, 0, 0},
        {B, 20, 10, "prev|next", nullptr, 0, 0}, {V, 20, 11, "", &s.photo, -4, 4},
    };
    expect_twin_pages(picblock_pages[0], picblock_pages[1], rows);
    expect_bound_inside(rows, &s, sizeof s);
}

TEST_F(PicturePagesTest, PicmazePagesSwitchTypeAndCopyTheColour) {
    list_of(picmaze_pictures, 2);
    ModuleCall c = gui(picmaze_source);
    ASSERT_EQ(c.gui_page, &picmaze_pages[0]);
    EXPECT_STREQ(picmaze_pages[1].title, "PICMAZE");
    PicmazeState& s = picmaze_block;
    const std::vector<PageRow> rows = {
        {F, 1, 0, "sl##", &s.slides, 1, 255},  {F, 5, 0, "wid", &s.v1, 0, 256},
        {F, 9, 0, "hei", &s.v2, 0, 256},       {F, 13, 0, "siz", &s.v3, 1, 128},
        {F, 17, 0, "rnd", &s.v4, 1, 256},      {F, 21, 0, "spd", &s.v5, 1, 100},
        {F, 25, 0, "LIN", &s.v6, 1, 800},      {F, 29, 0, "rnd", &s.len_jitter, 0, 800},
        {F, 33, 0, "frq", &s.v7, 1, 30000},    {F, 37, 0, "fr*", &s.v8, 0, 1000},
        {F, 41, 0, "lw+", &s.v9, 1, 128},      {F, 1, 13, "asin", &s.v10, 1, 10000},
        {F, 5, 13, "salf", &s.v11, 0, 256},    {F, 9, 13, "alfa", &s.v12, 0, 255},
        {F, 13, 13, "odis", &s.v13, 1, 512},   {F, 17, 13, "wtim", &s.v14, 1, 50000},
        {F, 21, 13, "htim", &s.v15, 1, 50000}, {F, 25, 13, "oalf", &s.v16, 0, 255},
        {F, 29, 13, "lvl", &s.levels, 0, 255}, {T, 34, 13, "keep bg", &s.keep_bg, 0, 0},
        {T, 34, 15, "overlay", &s.overlay, 0, 0}, {T, 34, 17, "mid", &s.mid, 0, 0},
        {T, 34, 19, "skew", &s.skew, 0, 0},    {B, 1, 10, "prev|next", nullptr, 0, 0},
        {V, 12, 10, "", &s.pic1, -4, 1},       {B, 1, 11, "prev|next", nullptr, 0, 0},
        {V, 12, 11, "", &s.pic2, -4, 1},       {B, 22, 10, "fx--|fx++", nullptr, 0, 0},
        {P, 22, 11, "col", nullptr, 0, 0},
    };
    expect_twin_pages(picmaze_pages[0], picmaze_pages[1], rows);
    expect_bound_inside(rows, &s, sizeof s);
    for (int32_t button : {1, 1, 0, 0}) {
        page_press(picmaze_pages[0], "fx--|fx++", button);
        EXPECT_EQ(s.type, button);
    }
    s.col_r = s.col_g = s.col_b = 7;
    page_press(picmaze_pages[1], "col");
    EXPECT_EQ(s.col_r + s.col_g + s.col_b, 3 * 255) << "untouched colours are white";
    picture_shared_colour = pink;
    page_press(picmaze_pages[1], "col");
    EXPECT_EQ(s.col_r, 201);
    EXPECT_EQ(s.col_g, 20);
    EXPECT_EQ(s.col_b, 120);
}

TEST_F(PicturePagesTest, PicwavePagesStepEachPictureAlone) {
    list_of(picwave_pictures, 4);
    ModuleCall c = gui(picwave_source);
    ASSERT_EQ(c.gui_page2, &picwave_pages[1]);
    EXPECT_STREQ(picwave_pages[0].title, "PICWAVE");
    PicwaveState& s = picwave_block;
    const std::vector<PageRow> rows = {
        {F, 1, 0, " v1", &s.v1, 1, 5000},      {F, 6, 0, " v2", &s.v2, 1, 50},
        {F, 11, 0, " v3", &s.v3, 0, 255},      {F, 16, 0, " v4", &s.v4, 1, 20000},
        {F, 21, 0, " v5", &s.v5, 64, 2048},    {F, 26, 0, " v6", &s.v6, 1, 20000},
        {F, 31, 0, " v7", &s.v7, 1, 20000},    {F, 36, 0, " v8", &s.v8, 1, 20000},
        {F, 41, 0, " v9", &s.v9, 0, 400},      {F, 1, 12, "cros", &s.cross_offset, 0, 255},
        {F, 6, 12, "shft", &s.v10, -2000, 2000}, {F, 11, 12, "hop", &s.v11, 0, 64},
        {F, 16, 12, "alfa", &s.v12, 0, 255},   {F, 21, 12, "xmul", &s.v13, 0, 255},
        {T, 30, 12, "keep bg", &s.keep_bg, 0, 0}, {T, 30, 14, "overlay", &s.overlay, 0, 0},
        {B, 1, 10, "prev|next", nullptr, 0, 0}, {V, 12, 10, "", &s.pic1, -4, 3},
        {B, 20, 10, "prev|next", nullptr, 0, 0}, {V, 31, 10, "", &s.pic2, -4, 3},
        {P, 40, 10, "col", nullptr, 0, 0},
    };
    expect_twin_pages(picwave_pages[0], picwave_pages[1], rows);
    expect_bound_inside(rows, &s, sizeof s);
    s.pic1 = 3;
    s.pic2 = 1;
    // The first pair steps pic1 only; the second, reached through the page's second row, pic2.
    int pairs = 0;
    for (GuiWidget* w = picwave_pages[0].widgets; w; w = w->next)
        if (w->type == GUI_WIDGET_BUTTON_ROW) static_cast<GuiButtonRowDesc*>(w->descriptor)->callback(pairs++ == 0 ? 1 : 0);
    EXPECT_EQ(s.pic1, 0);
    EXPECT_EQ(s.pic2, 0);
}

TEST_F(PicturePagesTest, PicplasmaPagesWrapThroughTheLiveChannels) {
    list_of(picplasma_pictures, 2);
    ModuleCall c = gui(picplasma_source);
    ASSERT_EQ(c.gui_page, &picplasma_pages[0]);
    EXPECT_STREQ(picplasma_pages[0].title, "PICPLASMA");
    PicplasmaState& s = picplasma_block;
    const std::vector<PageRow> rows = {
        {F, 1, 0, "shtt", &s.v1, 1, 10000},  {F, 6, 0, "shta", &s.v2, 1, 2048},
        {F, 11, 0, "add", &s.v3, 0, 64},     {F, 16, 0, "sint", &s.v4, 1, 10000},
        {F, 21, 0, "snt2", &s.v5, 1, 10000}, {F, 26, 0, "tmam", &s.v6, 0, 64},
        {F, 31, 0, "tam2", &s.v7, 0, 64},    {F, 36, 0, "smul", &s.v8, 0, 1024},
        {B, 20, 10, "prev|next", nullptr, 0, 0}, {V, 20, 11, "", &s.pic, -4, 1},
    };
    expect_twin_pages(picplasma_pages[0], picplasma_pages[1], rows);
    expect_bound_inside(rows, &s, sizeof s);
    const int32_t steps[][3] = {{1, 1, -4}, {-4, 0, 1}, {-1, 1, 0}, {0, 0, -1}};
    for (const auto& step : steps) {
        s.pic = step[0];
        page_press(picplasma_pages[1], "prev|next", step[1]);
        EXPECT_EQ(s.pic, step[2]) << step[0] << " " << step[1];
    }
}

TEST_F(PicturePagesTest, PicslicerPageIsOneUnboundPageOverTheDefaultBlock) {
    list_of(picslicer_pictures, 3);
    ModuleCall c = gui(picslicer_source);
    ASSERT_EQ(c.gui_page, &picslicer_page);
    EXPECT_EQ(c.gui_page2, nullptr);
    EXPECT_STREQ(picslicer_page.title, "BLACK");
    EXPECT_EQ(picslicer_page.bound, 0);
    for (GuiWidget* w = picslicer_page.widgets; w; w = w->next) EXPECT_EQ(w->copy, nullptr);
    PicslicerState& s = picslicer_block;
    const std::vector<PageRow> rows = {
        {F, 1, 0, "size", &s.v1, 1, 320},     {F, 6, 0, "sizs", &s.v2, 1, 10000},
        {F, 11, 0, "siza", &s.v3, 1, 320},    {F, 16, 0, "sizm", &s.v4, 0, 4000},
        {F, 21, 0, "sin1", &s.v5, 1, 20000},  {F, 26, 0, "mul1", &s.v6, 1, 4000},
        {F, 31, 0, "sin2", &s.v7, 1, 20000},  {F, 36, 0, "mul2", &s.v8, 1, 4000},
        {F, 41, 0, "shds", &s.v9, 1, 128},    {B, 1, 10, "<<|>>", nullptr, 0, 0},
        {T, 6, 10, "sh", &s.shade, 0, 0},     {T, 12, 10, "H", &s.dir_h, 0, 0},
        {T, 16, 10, "V", &s.dir_v, 0, 0},     {F, 23, 10, "pal", &s.photo_alfa, 0, 255},
        {F, 34, 10, "sk", &s.skip, 0, 8},     {F, 41, 10, "sa", &s.skip_add, 0, 8},
        {F, 1, 12, "p x", &s.pos_x, -128, 128}, {F, 6, 12, "p y", &s.pos_y, -128, 128},
        {F, 11, 12, "l x", &s.level_x, -1024, 1024}, {F, 16, 12, "l y", &s.level_y, -1024, 1024},
        {F, 21, 12, "p2x", &s.pos2_x, -128, 128}, {F, 26, 12, "p2y", &s.pos2_y, -128, 128},
        {F, 31, 12, "l2x", &s.level2_x, -1024, 1024}, {F, 36, 12, "l2y", &s.level2_y, -1024, 1024},
        {F, 41, 12, "alfa", &s.overlay_alfa, 0, 255}, {T, 1, 21, "kb", &s.keep_bg, 0, 0},
        {T, 7, 21, "3dplane", &s.overlay, 0, 0}, {F, 23, 21, "lvl", &s.levels, 0, 255},
        {P, 43, 21, "col", nullptr, 0, 0},
    };
    EXPECT_EQ(page_rows(picslicer_page), rows);
    expect_bound_inside(rows, &s, sizeof s);
    s.photo = 0;
    page_press(picslicer_page, "<<|>>", 0);
    EXPECT_EQ(s.photo, 2);
    picture_shared_colour = pink;
    page_press(picslicer_page, "col");
    EXPECT_EQ(s.col_r, 201);
    EXPECT_EQ(s.col_b, 120);
}

// With an empty list the choice widgets hold -4 .. -1 and the steps change nothing.
TEST_F(PicturePagesTest, AnEmptyListLeavesTheChoiceAlone) {
    struct Case {
        ModuleProc proc;
        int32_t* choice;
        const char* pair;
    };
    const Case cases[] = {
        {picliner_source, &picliner_block.photo, "prev|next"},   {picblock_source, &picblock_block.photo, "prev|next"},
        {picmaze_source, &picmaze_block.pic1, "prev|next"},      {picwave_source, &picwave_block.pic1, "prev|next"},
        {picplasma_source, &picplasma_block.pic, "prev|next"},   {picslicer_source, &picslicer_block.photo, "<<|>>"},
        {genetron_source, &genetron_block.pic2, "prev|next"},    {lumatron_source, &lumatron_block.pic1, "prev|next"},
        {mkschm_source, &mkschm_block.scheme, "prev|next"},
    };
    for (const Case& k : cases) {
        ModuleCall c = gui(k.proc);
        ASSERT_NE(c.gui_page, nullptr);
        for (const PageRow& r : page_rows(*c.gui_page))
            if (r.type == V && r.min == -4) { EXPECT_EQ(r.max, -1) << c.gui_page->title; }
        for (int32_t button : {0, 1}) {
            *k.choice = 0;
            ASSERT_TRUE(page_press(*c.gui_page, k.pair, button));
            EXPECT_EQ(*k.choice, 0) << c.gui_page->title;
        }
    }
}

TEST_F(PicturePagesTest, PicblurPagesPreviewTheShownSlotAndWheelWithinTheBank) {
    open_pack({{"pictures\\list.txt", text_bytes("1 a.tga\n3 b.tga\nbank,13,more\n")},
               {"pictures\\a.tga", tga_bytes(4, 4, PICTURE_COLOR, [](int32_t, int32_t) { return 1u; })},
               {"pictures\\b.tga", tga_bytes(4, 4, PICTURE_COLOR, [](int32_t, int32_t) { return 2u; })},
               {"pictures\\more\\list.txt", text_bytes("3 d.tga\n")},
               {"pictures\\more\\d.tga", tga_bytes(4, 4, PICTURE_COLOR, [](int32_t, int32_t) { return 4u; })}});
    ModuleCall load;
    load.module_name = "picblur";
    picblur_source(MSG_LOAD, &load);
    ASSERT_EQ(picblur_entry_count.load(), 3);
    PicblurState fresh{};
    call(picblur_source, MSG_DEFAULTS, 0, &fresh);

    ModuleCall c = gui(picblur_source);
    ASSERT_EQ(c.gui_page, &picblur_pages[0]);
    ASSERT_EQ(c.gui_page2, &picblur_pages[1]);
    EXPECT_STREQ(picblur_pages[0].title, "PICBLUR");
    for (const Picture& thumb : picblur_thumbs) {
        EXPECT_EQ(thumb.width, 80);
        EXPECT_EQ(thumb.height, 60);
        EXPECT_EQ(thumb.kind, PICTURE_COLOR);
    }
    PicblurState& s = picblur_block;
    const std::vector<PageRow> rows = {
        {I, 1, 0, "", &picblur_thumbs[0], 0, 0},
        {B, 1, 9, "prev|next", nullptr, 0, 0},
        {F, 12, 0, "blur", &s.blur, 0, 127},
        {F, 15, 0, "rand size", &s.rand_size, 0, 999},
        {F, 18, 0, "rot size", &s.rot_size, 0, 999},
        {F, 21, 0, "rot speed", &s.rot_speed, 0, 999},
        {F, 24, 0, "shift", &s.shift_size, -99, 99},
        {F, 27, 0, "color cut", &s.color_cut, 0, 7},
        {F, 30, 0, "cut type", &s.color_cut_type, 0, 2},
        {T, 34, 0, "fire", &s.fire, 0, 0},
        {T, 34, 2, "flash", &s.flash, 0, 0},
        {T, 34, 4, "red", &s.red_on, 0, 0},
        {T, 34, 6, "green", &s.green_on, 0, 0},
        {T, 34, 8, "blue", &s.blue_on, 0, 0},
        {T, 34, 10, "cut rand", &s.color_cut_rand, 0, 0},
        {K, 1, 12, "SCL", &s.scale, 0, 255},
        {K, 6, 12, "scM", &s.scale_anim_min, 0, 255},
        {K, 11, 12, "gif", &s.gif_speed, 0, 255},
        {K, 16, 12, "scT", &s.scale_anim_time, 2, 10000},
        {T, 21, 12, "sc anim", &s.scale_anim, 0, 0},
        {T, 21, 14, "sc zoom", &s.scale_zoom, 0, 0},
        {K, 31, 12, "rot", &s.rot_speed, 0, 512},
    };
    expect_twin_pages(picblur_pages[0], picblur_pages[1], rows);
    expect_bound_inside(rows, &s, sizeof s);

    auto* preview = static_cast<GuiPictureDesc*>(picblur_pages[1].widgets->next->descriptor);
    // The refresh points the preview at the served slot's thumbnail and renders that (empty)
    // slot into it, leaving the work frame where it was.
    source_page_panel = 1;
    source_page_slot[1] = 2;
    std::fill_n(reinterpret_cast<uint32_t*>(picblur_thumbs[2].pixels), 80 * 60, 0xABCDEFu);
    uint32_t* const work = frame_current;
    preview->refresh(preview);
    EXPECT_EQ(preview->picture, &picblur_thumbs[2]);
    EXPECT_EQ(frame_current, work);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(picblur_thumbs[2].pixels)[0], 0u);
    EXPECT_NE(preview->countdown, 0) << "the new preview is drawn";

    // (wheel, x, y, entry after) from entry 0 of bank 0: steps stay in the bank and need the
    // pointer over the 80 x 60 preview.
    const int32_t wheel_cases[][4] = {{1, 10, 10, 1}, {1, 79, 59, 1}, {-1, 0, 0, 0}, {1, 80, 10, 0}, {1, 10, 60, 0}};
    for (const auto& k : wheel_cases) {
        picblur_select(s, 0);
        gui_event_kind = GUI_EVENT_POINTER;
        gui_mouse_wheel = k[0];
        gui_mouse_x = k[1];
        gui_mouse_y = k[2];
        if (k[0] < 0) picblur_select(s, 1);
        preview->input(preview);
        EXPECT_EQ(s.pic, k[3]) << k[0] << " at " << k[1] << "," << k[2];
    }
    picblur_select(s, 1);
    page_press(picblur_pages[0], "prev|next", 1);
    EXPECT_EQ(s.pic, 1) << "entry 2 lies in another bank";
    page_press(picblur_pages[0], "prev|next", 0);
    EXPECT_EQ(s.pic, 0);
}

TEST_F(PicturePagesTest, GenetronPagesAtTheirCells) {
    list_of(genetron_pictures, 2);
    ModuleCall c = gui(genetron_source);
    ASSERT_EQ(c.gui_page, &genetron_pages[0]);
    EXPECT_STREQ(genetron_pages[0].title, "genetron");
    GenetronState& s = genetron_block;
    const std::vector<PageRow> rows = {
        {V, 1, 0, "-type", &s.type, 0, 2},
        {V, 1, 2, "-len x", &s.len_x, 1, 64},
        {V, 1, 3, "-len y", &s.len_y, 1, 32},
        {X, 1, 5, "-32..32", &s.pos_xspeed, -32, 32, &s.pos_yspeed},
        {F, 11, 1, "sx", &s.size_x, 1, 512},
        {F, 14, 1, "sy", &s.size_y, 1, 512},
        {F, 18, 1, "rl", &s.row_len, 1, 256},
        {F, 21, 1, "rw", &s.row_wid, 1, 64},
        {X, 25, 1, "-512..512", &s.cross_x, -512, 512, &s.cross_y},
        {X, 35, 1, "-512..512", &s.cross2_x, -512, 512, &s.cross2_y},
        {X, 35, 10, "-512..512", &s.cross3_x, -512, 512, &s.cross3_y},
        {X, 10, 12, "-256..256", &s.rot_ang1, -256, 256, &s.rot_ang2},
        {X, 15, 12, "1..512", &s.rot_ang3, -256, 256, &s.rot_zrnd},
        {X, 10, 17, "250..40000", &s.rot_time1, 250, 40000, &s.rot_time2},
        {X, 15, 17, "0..256", &s.rot_time3, 250, 40000, &s.rot_zpos},
        {F, 1, 13, "al", &s.alfa, 0, 255},
        {F, 4, 13, "sc", &s.scale, 0, 1024},
        {T, 1, 10, "keep bg", &s.keep_bg, 0, 0},
        {T, 1, 11, "clear", &s.clear_bg, 0, 0},
        {B, 20, 12, "prev|next", nullptr, 0, 0},
        {B, 20, 13, "prev|next", nullptr, 0, 0},
        {V, 30, 12, "", &s.pic1, -4, 1},
        {V, 30, 13, "", &s.pic2, -4, 1},
        {C, 30, 15, "", &s.col_r, 0, 0, &s.col_g},
    };
    expect_twin_pages(genetron_pages[0], genetron_pages[1], rows);
    expect_bound_inside(rows, &s, sizeof s);
    // Only the three cross pads draw the centre cross.
    int crosses = 0;
    for (GuiWidget* w = genetron_pages[0].widgets; w; w = w->next)
        if (w->type == X) crosses += static_cast<GuiXyPadDesc*>(w->descriptor)->background == page_pad_cross;
    EXPECT_EQ(crosses, 3);
}

TEST_F(PicturePagesTest, LumatronPagesCopyTheFirstSharedColour) {
    list_of(lumatron_pictures, 3);
    ModuleCall c = gui(lumatron_source);
    ASSERT_EQ(c.gui_page2, &lumatron_pages[1]);
    EXPECT_STREQ(lumatron_pages[1].title, "lumatron");
    LumatronState& s = lumatron_block;
    const std::vector<PageRow> rows = {
        {V, 1, 2, "-x", &s.speed1_x, -32, 32}, {V, 1, 3, "-y", &s.speed1_y, -32, 32},
        {F, 1, 4, "1s", &s.lo1, 0, 255},       {F, 4, 4, "1e", &s.hi1, 0, 255},
        {V, 6, 2, "-x", &s.speed2_x, -32, 32}, {V, 6, 3, "-y", &s.speed2_y, -32, 32},
        {F, 6, 4, "2s", &s.lo2, 0, 255},       {F, 10, 4, "2e", &s.hi2, 0, 255},
        {T, 1, 10, "keep bg", &s.keep_bg, 0, 0}, {T, 1, 11, "overlay", &s.overlay, 0, 0},
        {B, 20, 10, "prev|next", nullptr, 0, 0}, {V, 30, 10, "", &s.pic1, -4, 2},
        {B, 20, 11, "prev|next", nullptr, 0, 0}, {V, 30, 11, "", &s.pic2, -4, 2},
        {P, 43, 21, "col", nullptr, 0, 0},
    };
    expect_twin_pages(lumatron_pages[0], lumatron_pages[1], rows);
    expect_bound_inside(rows, &s, sizeof s);
    s.col_r = s.col_g = s.col_b = 0;
    page_press(lumatron_pages[0], "col");
    EXPECT_EQ(s.col_r + s.col_g + s.col_b, 3 * 255);
    picture_shared_colour = pink;
    page_press(lumatron_pages[1], "col");
    EXPECT_EQ(s.col_r, 201) << "the first colour, counted from 1";
    EXPECT_EQ(s.col_g, 20);
}

TEST_F(PicturePagesTest, MkschmTypeButtonsWrapSetTheTilesAndRestartTheDrift) {
    list_of(mkschm_pictures, 2);
    ModuleCall c = gui(mkschm_source);
    ASSERT_EQ(c.gui_page, &mkschm_pages[0]);
    EXPECT_STREQ(mkschm_pages[0].title, "BLACK");
    MkschmState& s = mkschm_block;
    const std::vector<PageRow> rows = {
        {F, 1, 0, "spd", &s.v1, 1, 512},      {F, 6, 0, "divs", &s.v2, 1, 4096},
        {F, 11, 0, "subs", &s.v3, 0, 128},    {F, 16, 0, "amp1", &s.v4, 1, 1024},
        {F, 21, 0, "amp2", &s.v5, 1, 1024},   {F, 26, 0, "tim1", &s.v6, 1, 10000},
        {F, 31, 0, "tim2", &s.v7, 1, 10000},  {F, 36, 0, "tim3", &s.v8, 1, 10000},
        {F, 41, 0, "tim4", &s.v9, 1, 10000},  {T, 1, 10, "keep bg", &s.keep_bg, 0, 0},
        {B, 20, 10, "prev|next", nullptr, 0, 0}, {V, 30, 10, "", &s.scheme, -4, 1},
        {B, 20, 12, "fx--|fx++", nullptr, 0, 0},
    };
    expect_twin_pages(mkschm_pages[0], mkschm_pages[1], rows);
    expect_bound_inside(rows, &s, sizeof s);
    time_now.store(5000);
    // (type before, button, type after, whether v1..v3 become the tiles' 256, 4, 3)
    const int32_t cases[][4] = {{0, 0, 6, 1}, {6, 1, 0, 0}, {5, 1, 6, 1}, {2, 0, 1, 0}};
    for (const auto& k : cases) {
        s.type = k[0];
        s.v1 = s.v2 = s.v3 = 9;
        s.start_time = 0;
        page_press(mkschm_pages[0], "fx--|fx++", k[1]);
        EXPECT_EQ(s.type, k[2]) << k[0];
        EXPECT_EQ(s.v1 == 256 && s.v2 == 4 && s.v3 == 3, k[3] == 1) << k[0];
        EXPECT_EQ(s.start_time, 5000);
    }
    time_now.store(0);
}

TEST_F(PicturePagesTest, RotozoomPagesRepeatTheFirstLayerTenRowsDown) {
    ModuleCall c = gui(rotozoom_source);
    ASSERT_EQ(c.gui_page, &rotozoom_pages[0]);
    RotozoomState& s = rotozoom_block;
    const std::vector<PageRow> rows = {
        {X, 1, 0, "-1024..1024", &s.x1, -1024, 1024, &s.y1}, {F, 10, 0, "anp", &s.anp1, 0, 100000},
        {T, 10, 9, "dir1", &s.adir1, 0, 0},                  {F, 14, 0, "rot", &s.ans1, 0, 256},
        {F, 18, 0, "ant", &s.ant1, 0, 50000},                {F, 22, 0, "ans", &s.ana1, 0, 256},
        {F, 26, 0, "zms", &s.zms1, 1, 256},                  {F, 30, 0, "zmt", &s.zmt1, 0, 50000},
        {F, 34, 0, "zms", &s.zma1, 0, 256},
        {X, 1, 10, "-1024..1024", &s.x2, -1024, 1024, &s.y2}, {F, 10, 10, "anp", &s.anp2, 0, 100000},
        {T, 10, 19, "dir2", &s.adir2, 0, 0},                  {F, 14, 10, "rot", &s.ans2, 0, 256},
        {F, 18, 10, "ant", &s.ant2, 0, 50000},                {F, 22, 10, "ans", &s.ana2, 0, 256},
        {F, 26, 10, "zms", &s.zms2, 1, 256},                  {F, 30, 10, "zmt", &s.zmt2, 0, 50000},
        {F, 34, 10, "zms", &s.zma2, 0, 256},
        {F, 38, 0, "al", &s.alfa, 0, 255},  {F, 41, 0, "aT", &s.alfa_t, 0, 50000}, {F, 44, 0, "aA", &s.alfa_a, 0, 255},
    };
    expect_twin_pages(rotozoom_pages[0], rotozoom_pages[1], rows);
    expect_bound_inside(rows, &s, sizeof s);
}

TEST_F(PicturePagesTest, MtadistAndTwisterPages) {
    list_of(mtadist_pictures, 2);
    ModuleCall c = gui(mtadist_source);
    ASSERT_EQ(c.gui_page, &mtadist_pages[0]);
    EXPECT_STREQ(mtadist_pages[0].title, "BLACK");
    MtadistState& s = mtadist_block;
    const std::vector<PageRow> rows = {
        {F, 1, 0, "d1a", &s.div1_add, 0, 64},      {F, 5, 0, "d1m", &s.div1_mul, 0, 4096},
        {F, 9, 0, "d2a", &s.div2_add, 0, 64},      {F, 13, 0, "d2m", &s.div2_mul, 0, 4096},
        {F, 17, 0, "t_1", &s.time1, 1, 60000},     {F, 21, 0, "t1m", &s.time1_mul, 0, 64},
        {F, 25, 0, "t1a", &s.time1_amp, 0, 2048},  {F, 29, 0, "t_2", &s.time2, 1, 60000},
        {F, 33, 0, "t2a", &s.time2_amp, 0, 2048},  {F, 37, 0, "t2m", &s.time2_fft_mul, 1, 30000},
        {F, 1, 10, "h_s", &s.hor_shift_speed, 1, 128}, {F, 5, 10, "hfm", &s.hor_fft_mul, 0, 60000},
        {V, 20, 10, "", &s.pic, -4, 2},
    };
    expect_twin_pages(mtadist_pages[0], mtadist_pages[1], rows);
    expect_bound_inside(rows, &s, sizeof s);

    // Twister has no registry row: its page comes straight from the handler, one unbound page.
    ModuleCall t = gui(twister_source);
    ASSERT_EQ(t.gui_page, &twister_page);
    EXPECT_EQ(t.gui_page2, nullptr);
    EXPECT_STREQ(twister_page.title, "BLACK");
    EXPECT_EQ(twister_page.bound, 0);
    EXPECT_EQ(page_rows(twister_page), (std::vector<PageRow>{{F, 38, 0, "hi", &twister_block.fft_gain, 0, 255}}));
}

// The choice widget's entries and its getter and setter.
std::vector<std::string> choice_entries(GuiWindow& page, GuiChoiceDesc** found) {
    std::vector<std::string> texts;
    for (GuiWidget* w = page.widgets; w; w = w->next)
        if (w->type == GUI_WIDGET_CHOICE) {
            auto* d = static_cast<GuiChoiceDesc*>(w->descriptor);
            for (int32_t i = 0; i < d->count; ++i) texts.push_back(gui_items_of<GuiTextItem>(d)[i].text);
            *found = d;
        }
    return texts;
}

GuiMsgFnDesc* frame_callback(GuiWindow& page) {
    for (GuiWidget* w = page.widgets; w; w = w->next)
        if (w->type == GUI_WIDGET_MSG_FN) return static_cast<GuiMsgFnDesc*>(w->descriptor);
    return nullptr;
}

TEST_F(PicturePagesTest, SourceAndRenderPagesShowTheSlotThumbnailAndTheirChoice) {
    ModuleCall c = gui(source_source);
    ASSERT_EQ(c.gui_page, &source_pages[0]);
    EXPECT_STREQ(source_pages[0].title, "RENDER");
    const std::vector<PageRow> rows = {
        {M, 1, 0, "", nullptr, 0, 0},
        {I, 1, 0, "", &source_thumbs[0], 0, 0},
        {H, 12, 0, "", nullptr, 0, 0},
        {V, 12, 2, "pos", &source_block.source, 0, 3},
    };
    expect_twin_pages(source_pages[0], source_pages[1], rows);
    GuiChoiceDesc* choice = nullptr;
    EXPECT_EQ(choice_entries(source_pages[0], &choice), (std::vector<std::string>{"src1", "src2", "src3", "src4"}));
    ASSERT_NE(choice, nullptr);
    choice->setter(2);
    EXPECT_EQ(source_block.source, 2);
    EXPECT_EQ(choice->getter(), 2);

    // The source's thumbnail is rendered once per build; the render source's on every refresh.
    source_page_panel = 1;
    source_page_slot[1] = 3;
    GuiMsgFnDesc* frame = frame_callback(source_pages[1]);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->mask, 1 << GUI_MSG_REFRESH);
    auto* preview = static_cast<GuiPictureDesc*>(source_pages[1].widgets->next->next->descriptor);
    auto* first = reinterpret_cast<uint32_t*>(source_thumbs[3].pixels);
    first[0] = 0x777777;
    uint32_t* const work = frame_current;
    frame->callback(GUI_MSG_REFRESH);
    EXPECT_EQ(preview->picture, &source_thumbs[3]);
    EXPECT_EQ(first[0], 0u) << "an empty slot renders black";
    EXPECT_EQ(source_thumbs_fresh[3], 1);
    first[0] = 0x777777;
    frame->callback(GUI_MSG_REFRESH);
    EXPECT_EQ(first[0], 0x777777u) << "a fresh thumbnail is not rendered again";
    EXPECT_EQ(frame_current, work);

    ModuleCall r = gui(render_source);
    ASSERT_EQ(r.gui_page, &render_pages[0]);
    EXPECT_STREQ(render_pages[1].title, "RENDER");
    expect_twin_pages(render_pages[0], render_pages[1],
                      {{M, 1, 0, "", nullptr, 0, 0},
                       {I, 1, 0, "", &render_thumbs[0], 0, 0},
                       {H, 12, 0, "", nullptr, 0, 0},
                       {V, 12, 2, "~169~~167~~167~~170~len", &render_block.render_pos, 0, 7}});
    EXPECT_EQ(choice_entries(render_pages[0], &choice), (std::vector<std::string>{"mixer2", "output"}));
    choice->setter(1);
    EXPECT_EQ(store_point, 1);
    choice->setter(0);
    EXPECT_EQ(choice->getter(), 0);
    auto* render_first = reinterpret_cast<uint32_t*>(render_thumbs[3].pixels);
    for (int refresh = 0; refresh < 2; ++refresh) {
        render_first[0] = 0x777777;
        frame_callback(render_pages[1])->callback(GUI_MSG_REFRESH);
        EXPECT_EQ(render_first[0], 0u) << refresh;
    }
}

TEST_F(PicturePagesTest, ShifterPagesResetTheShiftsAndShowTheSlotFrame) {
    ModuleCall c = gui(shifter_source);
    ASSERT_EQ(c.gui_page, &shifter_pages[0]);
    EXPECT_STREQ(shifter_pages[0].title, "SHIFTER");
    ShifterState& s = shifter_block;
    const std::string g = "~169~~167~~167~~170~";
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(shifter_page_pictures[p].width, 80);
        EXPECT_EQ(page_rows(shifter_pages[p]), (std::vector<PageRow>{
                      {M, 1, 0, "", nullptr, 0, 0},
                      {X, 5, 0, "-64..64", &s.shift_x, -64, 64, &s.shift_y},
                      {B, 13, 5, "~165~~135~rst~134~|~165~~135~r~134~|~165~~135~r~134~", nullptr, 0, 0},
                      {F, 14, 0, "", &s.smooth, 0, 64},
                      {F, 1, 0, "", &s.fade_speed, 0, 127},
                      {I, 1, 9, "", &shifter_page_pictures[p], 0, 0},
                      {V, 20, 0, g + "shift x", &s.shift_x, -64, 64},
                      {V, 20, 1, g + "shift y", &s.shift_y, -64, 64},
                      {V, 20, 3, g + "fade", &s.fade_speed, 0, 238},
                      {V, 20, 4, g + "smooth", &s.smooth, 0, 64},
                      {V, 20, 6, g + "clear", &s.clear_count, 0, 32},
                      {V, 20, 7, g + "satur", &s.fade_satur, 0, 32},
                      {T, 21, 9, "fire", &s.fire, 0, 0},
                      {T, 20, 10, "twirl", &s.twirl, 0, 0},
                      {T, 20, 11, "shift", &s.shift, 0, 0},
                  }));
        expect_bound_inside(page_rows(shifter_pages[p]), &s, sizeof s);
    }
    const char* reset = "~165~~135~rst~134~|~165~~135~r~134~|~165~~135~r~134~";
    // (button, shift_x after, shift_y after) from 5, 7.
    const int32_t cases[][3] = {{0, 0, 0}, {1, 0, 7}, {2, 5, 0}};
    for (const auto& k : cases) {
        s.shift_x = 5;
        s.shift_y = 7;
        page_press(shifter_pages[0], reset, k[0]);
        EXPECT_EQ(s.shift_x, k[1]) << k[0];
        EXPECT_EQ(s.shift_y, k[2]) << k[0];
    }
    // The picture of the page served shows the slot's last frame.
    std::vector<uint32_t> slot_frame(size_t(screen_width) * screen_height, 0x00ABCDEFu);
    uint32_t* const saved = channel_buffers[1];
    channel_buffers[1] = slot_frame.data();
    source_page_panel = 1;
    source_page_slot[1] = 1;
    frame_callback(shifter_pages[1])->callback(GUI_MSG_REFRESH);
    channel_buffers[1] = saved;
    EXPECT_EQ(reinterpret_cast<uint32_t*>(shifter_page_pictures[1].pixels)[0] & 0xFFFFFFu, 0xABCDEFu);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(shifter_page_pictures[0].pixels)[0], 0u) << "the other page's picture";
}

TEST_F(PicturePagesTest, AlfapicPagesBindBothLayersAndTheirButtons) {
    ModuleCall c = gui(alfapic_source);
    ASSERT_EQ(c.gui_page, &alfapic_pages[0]);
    EXPECT_STREQ(alfapic_pages[0].title, "BLACK");
    AlfapicState& s = alfapic_block;
    const std::vector<PageRow> rows = page_rows(alfapic_pages[0]);
    EXPECT_EQ(rows, page_rows(alfapic_pages[1]));
    expect_bound_inside(rows, &s, sizeof s);
    // Field, label and range of the rows that differ between the layers or are easy to confuse.
    struct Want {
        const void* field;
        const char* label;
        int32_t min, max;
    };
    const Want wants[] = {
        {&s.yy1, "y", -8192, 8192},     {&s.yy2, "y", -4096, 4096},    {&s.xx1e, "X", -4096, 4096},
        {&s.yy1e, "Y", -8192, 8192},    {&s.time1_dur, "I", 0, 120000}, {&s.time2_still, "S", 0, 20000},
        {&s.time2_fade, "E", 0, 20000}, {&s.x1add, "", 0, 512},         {&s.y2addt, "y+", 0, 50000},
        {&s.roto2_angle, "ra", 0, 1024}, {&s.roto1_scale, "sc", 0, 1024}, {&s.level, "xf", 0, 255},
        {&s.alfa2, "a", 0, 255},        {&s.x2, "0..1024", 0, 1024},
    };
    for (const Want& w : wants) {
        int found = 0;
        for (const PageRow& r : rows)
            if (r.bound == w.field) {
                ++found;
                EXPECT_EQ(r.label, w.label);
                EXPECT_EQ(r.min, w.min) << w.label;
                EXPECT_EQ(r.max, w.max) << w.label;
            }
        EXPECT_EQ(found, 1) << w.label;
    }
    int toggles = 0;
    for (const PageRow& r : rows) toggles += r.type == T;
    EXPECT_EQ(toggles, 9) << "cb, sm, blend and on, rot, lin per layer";

    s.xx2 = s.yy2 = s.xx2s = s.yy2s = s.xx2e = s.yy2e = 9;
    s.xx1 = 3;
    int pairs = 0;
    for (GuiWidget* w = alfapic_pages[0].widgets; w; w = w->next)
        if (w->type == B && pairs++ == 1) static_cast<GuiButtonRowDesc*>(w->descriptor)->callback(0);
    EXPECT_EQ(s.xx2 | s.yy2 | s.xx2s | s.yy2s | s.xx2e | s.yy2e, 0);
    EXPECT_EQ(s.xx1, 3) << "the other layer keeps its path";
    time_now.store(777);
    alfapic_gui_action(0, 1);
    EXPECT_EQ(s.time1_start, 777);
    time_now.store(0);
}

TEST_F(PicturePagesTest, OrvekPagesEditTheSceneAndRestartTheClock) {
    ModuleCall c = gui(orvek_source);
    ASSERT_EQ(c.gui_page, &orvek_page);
    ASSERT_EQ(c.gui_page2, &orvek_page2);
    EXPECT_STREQ(orvek_page.title, "ORVEK");
    OrvekState& s = orvek_block;
    constexpr int32_t G = GUI_WIDGET_GET_INT;
    const std::vector<PageRow> rows = {
        {G, 1, 0, "#02#~169~fx", nullptr, 0, 16},
        {B, 1, 1, "#09#>r<", nullptr, 0, 0},
        {F, 1, 3, "sl1", &s.slider1, 0, 1024},   {F, 4, 3, "t", &s.sld1_per, 1, 10000},
        {F, 5, 3, "a", &s.sld1_amp, 0, 1024},    {F, 7, 3, "sl2", &s.slider2, 0, 1024},
        {F, 10, 3, "t", &s.sld2_per, 1, 10000},  {F, 11, 3, "a", &s.sld2_amp, 0, 1024},
        {F, 13, 3, "sl3", &s.slider3, 0, 1024},  {F, 16, 3, "t", &s.sld3_per, 1, 10000},
        {F, 17, 3, "a", &s.sld3_amp, 0, 1024},   {F, 19, 3, "sl4", &s.slider4, 0, 1024},
        {F, 23, 3, "t", &s.time_per, 1, 10000},  {F, 24, 3, "a", &s.time_amp, 0, 1024},
        {F, 25, 3, "t", &s.time2_per, 1, 10000}, {F, 26, 3, "a", &s.time2_amp, 0, 1024},
        {X, 30, 0, "-2000..2000", &s.speed, -2000, 2000, &s.scratch},
        {V, 30, 10, "#02#~169~spd mul", &s.speed_mul, 1, 255},
        {V, 13, 0, "#02#~169~time wrap", &s.time_wrap, 1, 999},
        {V, 13, 1, "#02#~169~f-ch", &s.fader_ch, 0, 3},
        {T, 18, 1, "i", &s.fader_ch_inv, 0, 0},
        {F, 7, 13, "start ", &s.time_shift, 0, 30000},
        {T, 1, 15, "keep time", &s.keep_time, 0, 0},
        {T, 20, 15, "pause", &s.pause, 0, 0},
    };
    expect_twin_pages(orvek_page, orvek_page2, rows);
    expect_bound_inside(rows, &s, sizeof s);
    const auto* fx = static_cast<GuiGetIntDesc*>(orvek_page.widgets->next->descriptor);
    fx->setter(5);
    EXPECT_EQ(s.fx, 5);
    EXPECT_EQ(fx->getter(), 5);
    time_now.store(4321);
    s.origin = 0;
    ASSERT_TRUE(page_press(orvek_page2, "#09#>r<", 0));
    EXPECT_EQ(s.origin, 4321);
    time_now.store(0);
}
}  // namespace
