// Numeric value widgets: the getter integer, the formatted integer, the float value and the
// integer pair.
#include <cmath>
#include <limits>
#include <string>

#include "tests/gui/graphic_widgets_fixture.h"

namespace {

// Sends DRAW, REFRESH and pointer events straight to the number widgets' message functions and
// checks the text printed in row 0 along with the value. A descriptor points at a local variable
// or, for the getter integer, at functions around a global, so a test can change the value behind
// the widget and see REFRESH print it. Pointer positions are pixels, 8 to a cell, and decide which
// part of the text an event acts on.
class NumericTest : public GraphicWidgetsTest {
protected:
    // Row y's glyphs from column 0 up to the first empty cell.
    std::string row(int32_t y) const {
        std::string s;
        for (int c : row_codes(y)) s += char(c);
        return s;
    }
};

// ---- getter integer ----

int32_t held = 0;
int32_t setter_calls = 0;
int32_t get_held() { return held; }
void set_held(int32_t v) {
    held = v;
    ++setter_calls;
}

TEST_F(NumericTest, GetterIntegerPrintsAndWheelsThroughItsFunctions) {
    // #02# prints nothing and ~65~ prints the glyph with code 65, A. The number is padded to three
    // digits, so 7 gives 007.
    GuiGetIntDesc d{"#02#~65~rot", 0, 255, get_held, set_held, -1, nullptr};
    held = 7;
    gui_get_int_msg(GUI_MSG_DRAW, &d);
    EXPECT_EQ(row(0), "007Arot");
    held = 12;
    gui_get_int_msg(GUI_MSG_REFRESH, &d);
    EXPECT_EQ(row(0), "012Arot");

    struct Case {
        int32_t start, x, notches, ctrl, expected, calls;
    } cases[] = {
        {254, 3, 1, 0, 255, 1}, {255, 3, 1, 0, 255, 1},  // past max: the setter gets max
        {100, 24, -1, 1, 96, 1},                          // left Ctrl: 4 a notch
        {100, 25, 1, 0, 100, 0},                          // right of the digits
        {3, 0, -5, 0, 0, 1},
    };
    // Three digits end at pixel 24, which still takes the wheel, while 25 does not. At 255 the
    // setter is called although the value stays the same, and 3 with five notches down stops at
    // min 0.
    for (const Case& c : cases) {
        held = c.start;
        setter_calls = 0;
        modifiers(c.ctrl, 0);
        send(gui_get_int_msg, &d, {c.x, 4, 0, 0, c.notches});
        EXPECT_EQ(held, c.expected) << c.start << " + " << c.notches;
        EXPECT_EQ(setter_calls, c.calls);
    }
    setter_calls = 0;
    send(gui_get_int_msg, &d, {3, 4, 1, 1});
    EXPECT_EQ(setter_calls, 0) << "no drag";
}

// ---- formatted integer ----

TEST_F(NumericTest, FormattedIntegerPassesTheValueTwice) {
    int32_t v = 255;
    GuiFmtIntDesc d{"%03d %02x", 0, 511, 3, &v, -1, nullptr, -1};
    gui_fmt_int_msg(GUI_MSG_DRAW, &d);
    EXPECT_EQ(row(0), "255 ff");
    v = 16;
    gui_fmt_int_msg(GUI_MSG_REFRESH, &d);
    EXPECT_EQ(row(0), "016 10");
    // With a single conversion the second copy of the value goes unused, and --sx is printed as
    // plain text.
    GuiFmtIntDesc once{"%04d--sx", 0, 9999, 4, &v, -1, nullptr, -1};
    gui_fmt_int_msg(GUI_MSG_DRAW, &once);
    EXPECT_EQ(row(0), "0016--sx");
}

TEST_F(NumericTest, FormattedIntegerDragsAndTakesTheWheelDuringADrag) {
    int32_t v = 100;
    GuiFmtIntDesc d{"%04d", 0, 500, 4, &v, -1, nullptr, -1};
    send(gui_fmt_int_msg, &d, {30, 4, 1, 1});
    EXPECT_EQ(gui_capture, 1) << "the rectangle reaches 8 x width";
    // One unit a pixel, upwards positive: from y 4 to -6 is 10 pixels, so 100 becomes 110.
    send(gui_fmt_int_msg, &d, {30, -6, 1});
    EXPECT_EQ(v, 110);
    // Back down from -6 to 2 takes 8 off, giving 102, and the notch adds 1.
    send(gui_fmt_int_msg, &d, {30, 2, 1, 0, 1});
    EXPECT_EQ(v, 103) << "drag by 8 down, then one notch";
    send(gui_fmt_int_msg, &d, {30, 2});
    EXPECT_EQ(gui_capture, 0);
    EXPECT_EQ(d.drag_anchor, -1);
    send(gui_fmt_int_msg, &d, {33, 2, 0, 0, 1});
    EXPECT_EQ(v, 103) << "outside the number";
}

// ---- float value ----

TEST_F(NumericTest, FloatShowsSignWidthAndDecimals) {
    // DRAW works out both widths. The whole part is as wide as the longer limit, its minus
    // included: -100 takes 4. Decimals are one fewer than the step's: 0.01 gives 1, 0.0001 gives
    // 3. Further digits are cut off, so 2.7 without decimals prints 2 and the point.
    struct Case {
        float min, max, step, value;
        int32_t width, decimals;
        const char* text;
    } cases[] = {
        {0.1f, 6.28f, 0.01f, 3.14f, 1, 1, "+3.1x"},
        {-1.f, 1.f, 0.001f, -0.25f, 2, 2, "-0.25x"},
        {-1.f, 1.f, 0.001f, 0.5f, 2, 2, "+0.50x"},
        {0.f, 10.f, 0.1f, 2.7f, 2, 0, "+2.x"},
        {-100.f, 100.f, 0.0001f, -0.5f, 4, 3, "-000.500x"},
        {0.f, 1.f, 0.f, 0.25f, 1, 8, "+0.25000000x"},  // a step of 0 stops at 8 decimals
        {0.f, 1.f, -1.f, 0.25f, 1, 8, "+0.25000000x"},
    };
    for (const Case& c : cases) {
        float v = c.value;
        GuiFloatDesc d{"x", c.min, c.max, c.step, &v, -1.f, nullptr, 0, 0};
        // The texts differ in length: without this, +2.x printed over +0.50x would read +2.x0x.
        gui_grid_clear_rect(0, 0, 16, 1);
        gui_float_msg(GUI_MSG_DRAW, &d);
        EXPECT_EQ(d.integer_width, c.width) << c.text;
        EXPECT_EQ(d.decimals, c.decimals) << c.text;
        EXPECT_EQ(row(0), c.text);
    }
}

TEST_F(NumericTest, FloatRefreshPrintsChangesAndNaN) {
    float v = 1.5f;
    GuiFloatDesc d{"", -9.f, 9.f, 0.01f, &v, -1.f, nullptr, 0, 0};
    gui_float_msg(GUI_MSG_DRAW, &d);
    EXPECT_EQ(row(0), "+1.5");
    v = -2.25f;
    gui_float_msg(GUI_MSG_REFRESH, &d);
    EXPECT_EQ(row(0), "-2.2");
    // Converting NaN to an integer is undefined in C++, so the text printed for it is pinned down
    // here.
    v = std::numeric_limits<float>::quiet_NaN();
    gui_grid_clear_rect(0, 0, 16, 1);
    gui_float_msg(GUI_MSG_REFRESH, &d);
    EXPECT_EQ(row(0), "+0.0") << "printed, without a crash";
}

TEST_F(NumericTest, FloatWheelChangesTheWholePartAndTheFraction) {
    float v = 0.5f;
    GuiFloatDesc d{"", -5.f, 5.f, 0.01f, &v, -1.f, nullptr, 0, 0};
    gui_float_msg(GUI_MSG_DRAW, &d);  // width 2, 1 decimal
    struct Case {
        int32_t x, notches, ctrl;
        float expected;
    } cases[] = {
        {4, 1, 0, 1.5f},     {4, 1, 1, 5.f},       // clamped to max
        {20, 1, 0, 0.51f},   {20, -1, 1, 0.4f},    // the fraction: step, 10 steps with Ctrl
        {16, 1, 0, 1.51f},                         // the shared column gets both
        {32, 1, 0, 0.51f}, {33, 1, 0, 0.5f},       // the fraction reaches one cell past its decimals
    };
    // The whole part takes pixels 0 to 16 and the fraction 16 to 32. At 16 both apply: 0.5 + 1 +
    // 0.01 = 1.51. With Ctrl the fraction moves by 10 x 0.01, from 0.5 to 0.4.
    for (const Case& c : cases) {
        v = 0.5f;
        modifiers(c.ctrl, 0);
        send(gui_float_msg, &d, {c.x, 3, 0, 0, c.notches});
        EXPECT_NEAR(v, c.expected, 1e-5) << "x " << c.x;
    }
}

// ---- integer pair ----

TEST_F(NumericTest, PairLabelClickShowsTheOtherRecordAtOnce) {
    int32_t a = 7, b = 300, selector = 0;
    GuiIntDesc first{"ab", 0, 255, &a, -1, nullptr, -1};
    GuiIntDesc second{"cd", 0, 999, &b, -1, nullptr, -1};
    GuiIntPairDesc pair{&first, &second, &selector, -1};
    gui_int_pair_msg(GUI_MSG_DRAW, &pair);
    EXPECT_EQ(row(0), "007ab");
    // Three digits fill pixels 0 to 23, so 24 is the label's first pixel and 40 the first one past
    // its two letters.
    send(gui_int_pair_msg, &pair, {24, 3, 1, 1});
    EXPECT_EQ(selector, 1);
    EXPECT_EQ(row(0), "300cd");
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 300);
    send(gui_int_pair_msg, &pair, {40, 3, 1, 1});
    EXPECT_EQ(selector, 1) << "right of the label";
    // The selector changed elsewhere: the next message shows the record it names.
    selector = 0;
    // REFRESH has to notice that selector no longer names the record on screen, and it brings
    // shown_selector up to date.
    gui_int_pair_msg(GUI_MSG_REFRESH, &pair);
    EXPECT_EQ(row(0), "007ab");
    EXPECT_EQ(pair.shown_selector, 0);
}

}  // namespace
