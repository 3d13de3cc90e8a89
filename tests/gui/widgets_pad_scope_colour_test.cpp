// X/y pad, scope and colour picker: pointing, reset, marker rounding and cross, the scope's
// lit rows and spring output, the colour picker's nearest hue, hue wheel and drag modes.
#include <cstring>

#include "gfx/picture.h"
#include "gfx/target.h"
#include "mixer/mixer.h"
#include "tests/gui/graphic_widgets_fixture.h"

namespace {

// Drives the x/y pad, the scope and the colour picker through their message functions. Each has a
// fixture that sends PREPARE in SetUp, after the base fixture's own, and RELEASE in TearDown,
// before it. The values the widgets read and write are fixture members, so a test sets them or
// reads them back directly. Rendering is checked in the widget's picture and, at some points, on
// the target after REFRESH. The marker and hue arithmetic is also tested alone, without a fixture.
class XyPadTest : public GraphicWidgetsTest {
protected:
    void SetUp() override {
        GraphicWidgetsTest::SetUp();
        pad = GuiXyPadDesc{25, 25, -32, 32, -32, 32, 0, 0, &x, &y, -1, -1, nullptr, nullptr, 0, Picture{}};
        gui_xy_pad_msg(GUI_MSG_PREPARE, &pad);
    }
    void TearDown() override {
        gui_xy_pad_msg(GUI_MSG_RELEASE, &pad);
        GraphicWidgetsTest::TearDown();
    }
    // The lit pixels of the pad picture.
    std::vector<std::pair<int, int>> lit() const {
        std::vector<std::pair<int, int>> out;
        // Scans row by row, so the points come out ordered by row and then column, as the expected
        // lists are written.
        for (int r = 0; r < pad.height; ++r)
            for (int c = 0; c < pad.width; ++c)
                if (grey_at(pad.picture, c, r) == 255) out.emplace_back(c, r);
        return out;
    }
    int32_t x = 5, y = 5;
    GuiXyPadDesc pad{};
};

TEST_F(XyPadTest, PressSetsBothValuesFromThePointer) {
    struct Case {
        int32_t px, py, x, y;
    } cases[] = {{24, 0, 32, -32}, {12, 12, 0, 0}, {0, 24, -32, 32}, {6, 18, -16, 16}};
    // The value is min + range x pointer / (25 - 1): pixel 6 gives -32 + 64 x 6 / 24 = -16.
    for (const Case& c : cases) {
        press(gui_xy_pad_msg, &pad, c.px, c.py);
        EXPECT_EQ(x, c.x) << c.px << "," << c.py;
        EXPECT_EQ(y, c.y) << c.px << "," << c.py;
    }
    EXPECT_EQ(gui_capture, 1);
    // Nothing has released the button yet. Past the pad's 25 pixels the values hold, unlike a
    // fader, which goes to its end stop.
    send(gui_xy_pad_msg, &pad, {40, 40, 1});
    EXPECT_EQ(x, -16) << "a drag outside leaves the values";
    send(gui_xy_pad_msg, &pad, {40, 40});
    EXPECT_EQ(gui_capture, 0);
}

TEST_F(XyPadTest, RightButtonResetsEvenWhileDragging) {
    pad.x_reset = 3;
    pad.y_reset = -4;
    // Pointing at 20 would give 21, so 3 and -4 show that the reset wins over the press in the
    // same event.
    send(gui_xy_pad_msg, &pad, {20, 20, 1, 1, 0, 1});
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, -4);
}

TEST_F(XyPadTest, MarkerIsACrossCutAtTheEdges) {
    x = y = 0;
    gui_xy_pad_msg(GUI_MSG_DRAW, &pad);
    gui_xy_pad_msg(GUI_MSG_REFRESH, &pad);
    using P = std::vector<std::pair<int, int>>;
    // Value 0 sits at 32 x 24 / 64 = 12; the arms are single dots two pixels from it.
    EXPECT_EQ(lit(), (P{{12, 10}, {10, 12}, {12, 12}, {14, 12}, {12, 14}}));
    EXPECT_EQ(px(12, 12), 0xFFFFFFu) << "drawn at the widget's origin";
    EXPECT_EQ(px(11, 12), 0x404040u);

    x = -32;  // left edge: no left dot
    y = 32;   // bottom edge: no lower dot
    gui_xy_pad_msg(GUI_MSG_REFRESH, &pad);
    EXPECT_EQ(lit(), (P{{0, 22}, {0, 24}, {2, 24}}));

    x = 40;  // outside the range: no marker, background still cleared
    gui_xy_pad_msg(GUI_MSG_REFRESH, &pad);
    EXPECT_TRUE(lit().empty());
    EXPECT_EQ(grey_at(pad.picture, 0, 24), 64);
}

TEST(XyPadMarker, RoundsHalvesUpInSinglePrecision) {
    struct Case {
        int32_t value, min, max, size, marker;
    } cases[] = {
        {23, 0, 48, 25, 12},    // 11.5
        {1, 0, 100, 1150, 11},  // 11.49
        {0, -32, 32, 25, 12},   {-32, -32, 32, 25, 0}, {32, -32, 32, 25, 24},
        {7, 5, 5, 25, 0},  // empty range: no division
        {639, 0, 639, 33, 32},
    };
    // The marker is (value - min) x (size - 1) / (max - min), rounded: 23 x 24 / 48 = 11.5 gives
    // 12, while 1 x 1149 / 100 = 11.49 gives 11.
    for (const Case& c : cases)
        EXPECT_EQ(gui_xy_pad_marker(c.value, c.min, c.max, c.size), c.marker)
            << c.value << " over " << c.min << ".." << c.max << " in " << c.size;
}

TEST_F(XyPadTest, DegeneratePadsNeitherDivideNorDrawOutside) {
    pad.x_max = pad.x_min = 4;  // one value across
    press(gui_xy_pad_msg, &pad, 20, 12);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 0);
    gui_xy_pad_msg(GUI_MSG_REFRESH, &pad);
    EXPECT_EQ(grey_at(pad.picture, 0, 12), 255);

    // The picture belongs to the old size, so it is released before the size changes and prepared
    // again after.
    gui_xy_pad_msg(GUI_MSG_RELEASE, &pad);
    pad.width = pad.height = 1;  // one pixel: pointing gives min
    gui_xy_pad_msg(GUI_MSG_PREPARE, &pad);
    // Width - 1 is 0 here and cannot be divided by; the value falls back to min on both axes.
    press(gui_xy_pad_msg, &pad, 0, 0);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, -32);
    gui_xy_pad_msg(GUI_MSG_REFRESH, &pad);
    EXPECT_EQ(grey_at(pad.picture, 0, 0), 255);
}

// ---- scope ----

class ScopeTest : public GraphicWidgetsTest {
protected:
    void SetUp() override {
        GraphicWidgetsTest::SetUp();
        scope = GuiScopeDesc{2, 5, &traced, &output, 10, nullptr, Picture{}};  // 16 x 40, m = 20
        gui_scope_msg(GUI_MSG_PREPARE, &scope);
        gui_scope_msg(GUI_MSG_DRAW, &scope);
    }
    void TearDown() override {
        gui_scope_msg(GUI_MSG_RELEASE, &scope);
        GraphicWidgetsTest::TearDown();
    }
    // First and last lit row of a column.
    std::pair<int, int> lit_rows(int32_t column) const {
        // Both stay -1 for a column with no lit pixel. Gaps between the two rows are not noticed.
        int first = -1, last = -1;
        for (int r = 0; r < 40; ++r)
            if (grey_at(scope.picture, column, r) == 255) {
                if (first < 0) first = r;
                last = r;
            }
        return {first, last};
    }
    // No test expects an output of 99, so a 0 read later was written by the widget.
    int32_t traced = 0, output = 99;
    GuiScopeDesc scope{};
};

TEST_F(ScopeTest, NewColumnLightsFromTheZeroLineToTheValue) {
    struct Case {
        int32_t scale, value, first, last;
    } cases[] = {
        {10, 50, 15, 20}, {10, -50, 20, 25}, {10, 0, 20, 20}, {10, 300, 0, 20}, {10, -300, 20, 39},
        {0, 5, 15, 20},  // scale 0 counts as one unit a pixel
        {-10, 50, 20, 20},
    };
    // The bar runs from the zero line, row 20, to 20 - value / scale: 50 / 10 gives row 15. 300 /
    // 10 would be row -10 and stops at 0; -300 stops at 39. A negative scale leaves just the zero
    // line.
    for (const Case& c : cases) {
        scope.scale = c.scale;
        traced = c.value;
        gui_scope_msg(GUI_MSG_REFRESH, &scope);
        // Column 15 is the newest; each REFRESH adds one there.
        EXPECT_EQ(lit_rows(15), std::make_pair(c.first, c.last)) << c.value << " scale " << c.scale;
    }
}

TEST_F(ScopeTest, TraceScrollsLeftAndRestartsAtDraw) {
    EXPECT_EQ(lit_rows(15), std::make_pair(20, 20)) << "the zero line";
    traced = 50;
    gui_scope_msg(GUI_MSG_REFRESH, &scope);
    traced = 0;
    gui_scope_msg(GUI_MSG_REFRESH, &scope);
    // The bar for 50 has moved one column to the left, with the new 0 beside it.
    EXPECT_EQ(lit_rows(14), std::make_pair(15, 20));
    EXPECT_EQ(lit_rows(15), std::make_pair(20, 20));
    EXPECT_EQ(px(14, 15), 0xFFFFFFu) << "drawn every refresh";
    gui_scope_msg(GUI_MSG_DRAW, &scope);
    EXPECT_EQ(lit_rows(14), std::make_pair(20, 20));
}

TEST_F(ScopeTest, OutputFollowsTheDragAndSpringsBack) {
    // The output is (20 - row) x scale: row 5 gives 15 x 10 = 150, row 30 gives -100.
    send(gui_scope_msg, &scope, {3, 5, 1});
    EXPECT_EQ(output, 150);
    send(gui_scope_msg, &scope, {3, 30, 1});
    EXPECT_EQ(output, -100);
    send(gui_scope_msg, &scope, {3, 30});
    EXPECT_EQ(output, 0);
    // Released outside the scope after a drag.
    send(gui_scope_msg, &scope, {3, 5, 1});
    send(gui_scope_msg, &scope, {50, 5, 1});
    EXPECT_EQ(output, 150) << "a drag outside keeps the output";
    send(gui_scope_msg, &scope, {50, 5});
    EXPECT_EQ(output, 0);
    EXPECT_EQ(gui_capture, 0);
}

// ---- colour picker ----

class ColourTest : public GraphicWidgetsTest {
protected:
    void SetUp() override {
        GraphicWidgetsTest::SetUp();
        colour = GuiColourDesc{&r, &g, &b, -1, nullptr, 0, Picture{}, 0, 0};
        gui_colour_msg(GUI_MSG_PREPARE, &colour);
    }
    void TearDown() override {
        gui_colour_msg(GUI_MSG_RELEASE, &colour);
        GraphicWidgetsTest::TearDown();
    }
    // The picture is 40 pixels across, one 32-bit word each.
    uint32_t pic(int32_t x, int32_t y) const { return reinterpret_cast<const uint32_t*>(colour.picture.pixels)[y * 40 + x]; }
    int32_t r = 255, g = 128, b = 0;
    GuiColourDesc colour{};
};

TEST(ColourHue, NearestEntryIsTheFirstOfTheClosest) {
    struct Case {
        int32_t r, g, b, hue;
    } cases[] = {
        {255, 128, 0, 20},  // entry 20 (255, 124, 0) and 21 (255, 132, 0) are both 4 away
        {255, 0, 0, 0}, {255, 255, 0, 41}, {0, 255, 254, 130}, {0, 1, 255, 171},
    };
    for (const Case& c : cases) EXPECT_EQ(gui_colour_nearest_hue(c.r, c.g, c.b), c.hue);
    EXPECT_EQ(hue_ramp[20][1], 124);
    EXPECT_EQ(hue_ramp[21][1], 132);
}

TEST(ColourHue, WheelStepsWrapByTwoHundredFiftyFive) {
    struct Case {
        int32_t hue, notches, ctrl, alt, result;
    } cases[] = {
        {250, 1, 1, 0, 11}, {2, -1, 0, 0, 253}, {100, 1, 0, 0, 104}, {100, -1, 0, 1, 99},
        {255, 1, 0, 1, 1},  {0, -1, 0, 1, 254},
    };
    // A notch is 4, or 16 with Ctrl and 1 with Alt. 250 + 16 = 266 wraps to 11, and 0 - 1 wraps to
    // 254.
    for (const auto& c : cases) {
        input_event.lctrl = uint8_t(c.ctrl);
        input_event.lalt = uint8_t(c.alt);
        EXPECT_EQ(gui_colour_hue_step(c.hue, c.notches), c.result) << c.hue << " " << c.notches;
    }
    // No fixture clears these globals for a plain TEST, so later tests could see the keys still
    // held.
    input_event.lctrl = input_event.lalt = 0;
}

TEST_F(ColourTest, DrawFindsTheHueAndRefreshShowsSquareAndSwatch) {
    gui_colour_msg(GUI_MSG_DRAW, &colour);
    EXPECT_EQ(colour.hue, 20);
    gui_colour_msg(GUI_MSG_REFRESH, &colour);
    EXPECT_EQ(pic(35, 10), 0xFF8000u) << "swatch";
    EXPECT_EQ(px(35, 10), 0xFF8000u) << "drawn at the widget's origin";
    EXPECT_EQ(pic(0, 0), 0xFFFFFFu) << "white at the top left";
    // This is (254, 123, 0), one below ramp entry 20 in red and green, while the swatch shows the
    // exact colour.
    EXPECT_EQ(pic(31, 0), 0xFE7B00u) << "the hue at the top right";
    EXPECT_EQ(pic(0, 31), 0u) << "black at the bottom";
    EXPECT_EQ(pic(0, 35), 0xFF0000u) << "the hue strip starts red";
    EXPECT_EQ(pic(39, 35), 0xFF0004u) << "and ends at the ramp's last entry";
}

TEST_F(ColourTest, SquarePicksItsColourAndStripMovesTheHue) {
    gui_colour_msg(GUI_MSG_DRAW, &colour);
    gui_colour_msg(GUI_MSG_REFRESH, &colour);
    press(gui_colour_msg, &colour, 31, 0);
    EXPECT_EQ(r, 0xFE);
    EXPECT_EQ(g, 0x7B);
    EXPECT_EQ(b, 0);
    // Dragging on into the hue strip does not move the hue.
    send(gui_colour_msg, &colour, {10, 35, 1});
    EXPECT_EQ(colour.hue, 20);
    send(gui_colour_msg, &colour, {10, 35});
    // The mode chosen by the press held across the border; the release clears it, so the next
    // press can choose the strip.
    EXPECT_EQ(colour.drag_mode, 0);

    // The last of the strip's 40 pixels gives the last hue: 39 x 255 / 39 = 255.
    press(gui_colour_msg, &colour, 39, 35);
    EXPECT_EQ(colour.hue, 255);
    EXPECT_EQ(r, 0xFE) << "a hue change leaves the colour";
    // Dragging on into the square does not pick a colour.
    send(gui_colour_msg, &colour, {0, 0, 1});
    EXPECT_EQ(r, 0xFE);
    EXPECT_EQ(g, 0x7B);
    send(gui_colour_msg, &colour, {0, 0});

    send(gui_colour_msg, &colour, {5, 5, 0, 0, 1});
    EXPECT_EQ(colour.hue, 4) << "the wheel over the square: 255 + 4 wraps";
    EXPECT_EQ(colour.countdown, 2);
    gui_colour_msg(GUI_MSG_REFRESH, &colour);
    EXPECT_EQ(pic(31, 0) & 0xFF0000u, 0xFE0000u) << "the square shaded again for the new hue";
}

}  // namespace
