// Isometric boxes and the izocube source: box geometry, wave sizes, parameter lines, the
// rendered field and the page.
#include <cstring>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/log.h"
#include "core/timing.h"
#include "guikit/core/window.h"
#include "sources/scenes3d/isobox.h"
#include "sources/scenes3d/izocube.h"
#include "sources/page_builder.h"
#include "tests/sources/picture_fixture.h"

namespace {

class IzocubeTest : public PictureSourceTest {
protected:
    void TearDown() override {
        time_now.store(0);
        PictureSourceTest::TearDown();
    }
    IzocubeState fresh() {
        IzocubeState s{};
        call(izocube_source, MSG_DEFAULTS, 0, &s);
        return izocube_state;
    }
    void parse(IzocubeState& s, const std::string& line) { call(izocube_source, MSG_PARSE, 0, &s, nullptr, line.c_str()); }
    std::vector<uint32_t> render(IzocubeState& s, int32_t t, uint32_t fill = 0x00ABCDEFu) {
        time_now.store(t);
        std::vector<uint32_t> frame(size_t(screen_width) * screen_height, fill);
        call(izocube_source, MSG_RENDER, 0, &s, frame.data());
        for (uint32_t& p : frame) p &= 0xFFFFFF;
        return frame;
    }
    std::vector<uint32_t> blank() const { return std::vector<uint32_t>(size_t(screen_width) * screen_height, 0); }
    // The rightmost and leftmost columns holding a non-black pixel (-1 when none).
    void columns(const std::vector<uint32_t>& f, int32_t& left, int32_t& right) const {
        left = right = -1;
        for (int32_t y = 0; y < screen_height; ++y)
            for (int32_t x = 0; x < screen_width; ++x)
                if (f[size_t(y) * screen_width + x] & 0xFFFFFF) {
                    if (left < 0 || x < left) left = x;
                    if (x > right) right = x;
                }
    }
};

TEST_F(IzocubeTest, AxesTruncateExtentsThenProducts) {
    struct Case {
        float a, b;
        IsoAxes want;
    } cases[] = {
        {100, 100, {86, -50, -86, -50}},  // 86.6 and 50.0000013 truncate
        {0.9f, -0.9f, {0, 0, 0, 0}},      // both sides collapse to the front edge
        {-100, 1.9f, {-86, 50, 0, 0}},    // a negative extent flips the face
        {7, -7, {6, -3, 6, 3}},
    };
    for (const Case& c : cases) {
        const IsoAxes got = iso_axes(c.a, c.b);
        EXPECT_EQ(got.rx, c.want.rx) << c.a;
        EXPECT_EQ(got.ry, c.want.ry) << c.a;
        EXPECT_EQ(got.lx, c.want.lx) << c.b;
        EXPECT_EQ(got.ly, c.want.ly) << c.b;
    }
}

// Where a box lands: a side with an extent below one unit draws nothing beside the front
// edge, and a negative extent puts its face on the other side.
TEST_F(IzocubeTest, BoxFacesLieOnTheSidesTheirExtentsGive) {
    IzocubeState s = fresh();
    s.col1[0] = s.col2[1] = s.col3[2] = 255;
    struct Case {
        float a, b;
        int32_t left_at_least, right_at_most;
    } cases[] = {
        {20, 20, 32 - 17 - 1, 32 + 17 + 1},
        {0.5f, 20, 32 - 17 - 1, 32 + 1},   // no right face
        {20, -0.5f, 32 - 1, 32 + 17 + 1},  // no left face
        {-20, 0.5f, 32 - 17 - 1, 32 + 1},  // the right face flipped to the left
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> f = blank();
        izocube_draw_cube(s, f.data(), 32, 40, c.a, c.b, 10);
        int32_t left, right;
        columns(f, left, right);
        EXPECT_GE(left, c.left_at_least) << c.a << "," << c.b;
        EXPECT_LE(right, c.right_at_most) << c.a << "," << c.b;
        EXPECT_GE(right, 0) << "the front edge is always drawn";
    }
    // Extent 100's offsets reach 86 pixels to each side of the anchor, not 87.
    reset(256, 200);
    std::vector<uint32_t> f = blank();
    izocube_draw_cube(s, f.data(), 128, 190, 100, 100, 20);
    int32_t left, right;
    columns(f, left, right);
    EXPECT_EQ(right, 128 + 86);
    EXPECT_EQ(left, 128 - 86);
}

TEST_F(IzocubeTest, WavesGiveTheCubeSizes) {
    struct Case {
        const char* line;  // applied after the defaults, or empty
        int32_t i, t;
        float a, b, c;
    } cases[] = {
        {"", 0, 0, 80, 80, 80},
        {"", 0, 500, 144, 144, 144},
        {"", 0, 1500, 16, 16, 16},
        {"sizeA,2000,32,1,0", 5, 777, 16, 16, 16},       // no amplitude: the base size
        {"sizeA,2000,32,1,129", 0, 500, 144, 144, 144},  // h = 64: the odd pixel is lost
        {"sizeX,2000,0,0,10", 0, 500, 154, 144, 144},    // sizeA pulses too
        {"sizeA,0,32,1,128", 0, 12345, 80, 80, 80},      // a period of 0 acts as 1
    };
    for (const Case& c : cases) {
        IzocubeState s = fresh();
        if (*c.line) parse(s, c.line);
        const IzocubePlacement p = izocube_place(s, c.i, c.t, 0, 0, 64, 48);
        EXPECT_FLOAT_EQ(p.a, c.a) << c.line << " t " << c.t;
        EXPECT_FLOAT_EQ(p.b, c.b) << c.line << " t " << c.t;
        EXPECT_FLOAT_EQ(p.c, c.c) << c.line << " t " << c.t;
    }
}

TEST_F(IzocubeTest, DriftWrapsBeyondTheScreenEdges) {
    IzocubeState s = fresh();
    parse(s, "mov,-4,0");
    // r1 + drift taken modulo W + 512 into 0..W+511, then 256 to the left.
    const IzocubePlacement start = izocube_place(s, 0, 0, 0, 0, 64, 48);
    EXPECT_EQ(start.x, -256);
    const IzocubePlacement later = izocube_place(s, 0, 16, 0, 0, 64, 48);  // one pixel left
    EXPECT_EQ(later.x, 64 + 255);
    EXPECT_EQ(later.y, -256);
    parse(s, "mov,4,0");
    EXPECT_EQ(izocube_place(s, 0, 16, 575, 0, 64, 48).x, -256);  // 576 wraps to 0
}

TEST_F(IzocubeTest, ParameterLinesClampColoursOnlyAndReadKeysInAnyCase) {
    IzocubeState s = fresh();
    parse(s, "col1,300,-5,128");
    EXPECT_EQ(s.col1[0], 255);
    EXPECT_EQ(s.col1[1], 0);
    EXPECT_EQ(s.col1[2], 128);
    parse(s, "SIZEX,7,-8,9,-10");
    EXPECT_EQ(s.sizeX.period, 7);
    EXPECT_EQ(s.sizeX.mul, -8);
    EXPECT_EQ(s.sizeX.offset, 9);
    EXPECT_EQ(s.sizeX.amplitude, -10);
    parse(s, "num,-3");
    EXPECT_EQ(s.num, -3);
    // A count over the page's top would keep one frame drawing for minutes: it is cut, and said.
    parse(s, "num,2000000000");
    EXPECT_EQ(s.num, IZOCUBE_NUM_MAX);
    const std::vector<std::string> said = log_recent_text(1);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "izocube: num 2000000000 is over 1024 cubes; 1024 are drawn");
    parse(s, "num,1024");
    EXPECT_EQ(s.num, 1024);
    parse(s, "num,-3");
    const IzocubeState before = s;
    parse(s, "level,4");
    EXPECT_EQ(std::memcmp(&before, &s, sizeof s), 0);
    // Text far beyond any field width is read whole, never overrun.
    parse(s, "size," + std::string(5000, '7'));
    EXPECT_EQ(s.size, 2147483647);
}

TEST_F(IzocubeTest, SaveParseSaveGivesTheSameLines) {
    IzocubeState s = fresh();
    for (const char* line : {"num,12", "mov,-3,5", "col2,1,2,3", "col4,9,8,7", "moveY,100,2,3,40", "sizeZ,5,6,7,8"})
        parse(s, line);
    const std::vector<std::string> first = save_lines(izocube_source, &s);
    ASSERT_EQ(first.size(), 13u);
    EXPECT_EQ(first[0], "num,12");
    EXPECT_EQ(first[7], "sizeA,2000,32,1,128");
    IzocubeState back = fresh();
    for (const std::string& line : first) parse(back, line);
    EXPECT_EQ(save_lines(izocube_source, &back), first);
    EXPECT_EQ(std::memcmp(&back, &s, sizeof s), 0);
}

TEST_F(IzocubeTest, FramesFromTheDefaultsAndTheCubeCount) {
    IzocubeState s = fresh();
    for (uint32_t p : render(s, 700)) ASSERT_EQ(p, 0u) << "the defaults draw black on black";
    parse(s, "col1,255,255,255");
    parse(s, "col4,0,0,64");
    const std::vector<uint32_t> cubes = render(s, 700);
    size_t white = 0;
    for (uint32_t p : cubes) white += p == 0xFFFFFFu;
    EXPECT_GT(white, 0u);
    EXPECT_EQ(render(s, 700), cubes) << "a frame depends only on the time";
    EXPECT_NE(render(s, 900), cubes);
    for (const char* line : {"num,0", "num,-5"}) {
        parse(s, line);
        for (uint32_t p : render(s, 700)) ASSERT_EQ(p, 0x000040u) << line;
    }
}

TEST_F(IzocubeTest, PageIsBuiltTheSameEachTime) {
    std::vector<std::pair<int32_t, int32_t>> first;
    for (int build = 0; build < 2; ++build) {
        ModuleCall c;
        izocube_source(MSG_GUI, &c);
        ASSERT_NE(c.gui_page, nullptr);
        EXPECT_STREQ(c.gui_page->title, "BLACK");
        std::vector<std::pair<int32_t, int32_t>> cells;
        int faders = 0;
        for (GuiWidget* w = c.gui_page->widgets; w; w = w->next) {
            cells.emplace_back(w->x, w->y);
            faders += w->type == GUI_WIDGET_FADER;
        }
        EXPECT_EQ(faders, 26);
        if (build == 0) {
            first = cells;
        } else {
            EXPECT_EQ(cells, first);
        }
        page_reset(*c.gui_page);
    }
}

}  // namespace
