// Fader and knob widgets: pointing, wheel steps, drag end stops, display-only faders, the
// redraw countdown, the glide, the label hit, and the knob's sweep, far drag and gap.
#include <cmath>

#include "core/gui_shared.h"
#include "core/timing.h"
#include "gfx/picture.h"
#include "gfx/target.h"
#include "tests/gui/graphic_widgets_fixture.h"

namespace {

// Sets up a one-cell-wide vertical fader, so its bar is 8 pixels across and 64 high, over the
// range 0..255. The widget works on the fixture's value through a pointer: pointer input shows up
// in value, and a test can write value directly to act as the engine.
class FaderTest : public GraphicWidgetsTest {
protected:
    void SetUp() override {
        GraphicWidgetsTest::SetUp();
        fader = GuiFaderDesc{};
        fader.label = "";
        fader.width = 1;
        fader.height = 8;
        fader.min = 0;
        fader.max = 255;
        fader.value = &value;
        fader.shown = -1;
        gui_fader_msg(GUI_MSG_PREPARE, &fader);
    }
    void TearDown() override {
        gui_fader_msg(GUI_MSG_RELEASE, &fader);
        GraphicWidgetsTest::TearDown();
    }
    void horizontal() {
        // Release comes before the new size and prepare after it, so a picture is never held under
        // dimensions it was not prepared for. TearDown then has exactly one prepared state to
        // release, whichever layout the test ended in.
        gui_fader_msg(GUI_MSG_RELEASE, &fader);
        fader.layout = 1;
        fader.width = 8;
        fader.height = 1;
        gui_fader_msg(GUI_MSG_PREPARE, &fader);
    }
    int32_t value = 0;
    GuiFaderDesc fader{};
};

TEST_F(FaderTest, VerticalPressSetsTheValueOfTheRow) {
    // The top row gives max and the bottom row min, so 63 steps cover the range. Row 32 lies 31
    // steps above the bottom: 31 * 255 / 63 = 125.47, cut to 125.
    struct Case {
        int32_t y, expected;
    } cases[] = {{0, 255}, {63, 0}, {32, 125}};
    for (const Case& c : cases) {
        // A start value that no case expects, so a press that writes nothing cannot pass.
        value = 77;
        press(gui_fader_msg, &fader, 0, c.y);
        EXPECT_EQ(value, c.expected) << "y " << c.y;
        EXPECT_EQ(gui_capture, 1);
        send(gui_fader_msg, &fader, {0, c.y});
        EXPECT_EQ(gui_capture, 0) << "the first event without the button ends the drag";
    }
}

TEST_F(FaderTest, WheelStepsFollowRangeAndModifiers) {
    struct Case {
        int32_t max, ctrl, alt, start, step;
    } cases[] = {
        {255, 0, 0, 100, 4},  // 256 / 64 pixels
        {255, 1, 0, 100, 16},
        {255, 0, 1, 100, 1},
        {20, 0, 0, 10, 1},  // a range shorter than the bar: 1 a notch
        {20, 1, 0, 10, 1},
    };
    for (const Case& c : cases) {
        // Only the size is tied to prepare. The range is read at each event, so max may change on
        // a live fader.
        fader.max = c.max;
        value = c.start;
        modifiers(c.ctrl, c.alt);
        send(gui_fader_msg, &fader, {0, 10, 0, 0, 1});
        EXPECT_EQ(value, c.start + c.step) << "max " << c.max << " ctrl " << c.ctrl << " alt " << c.alt;
        // Two notches back from the raised value end one step below the start: 100 + 4 - 2 * 4 =
        // 96.
        send(gui_fader_msg, &fader, {0, 10, 0, 0, -2});
        EXPECT_EQ(value, c.start - c.step) << "max " << c.max << " ctrl " << c.ctrl << " alt " << c.alt;
    }
    modifiers(0, 0);
    fader.max = 255;
    value = 254;
    // Three notches of 4 would give 266.
    send(gui_fader_msg, &fader, {0, 10, 0, 0, 3});
    EXPECT_EQ(value, 255) << "clamped to max";
}

TEST_F(FaderTest, HorizontalFaderPointsAlongItsWidth) {
    horizontal();
    press(gui_fader_msg, &fader, 63, 3);
    EXPECT_EQ(value, 255);
    press(gui_fader_msg, &fader, 0, 3);
    EXPECT_EQ(value, 0);
    // Ends the capture left by the presses, so the wheel event below is not taken as part of a
    // drag. The pointer is at 0 and the value is 0 already.
    send(gui_fader_msg, &fader, {0, 0});
    send(gui_fader_msg, &fader, {10, 3, 0, 0, 1});
    EXPECT_EQ(value, 4);
    // A range smaller than the width still moves: at least 1 a notch.
    fader.max = 20;
    value = 5;
    send(gui_fader_msg, &fader, {10, 3, 0, 0, 1});
    EXPECT_EQ(value, 6);
}

TEST_F(FaderTest, DragOutsideTheBarStopsAtItsEnds) {
    value = 100;
    // The press on the bar takes the capture. The moves below depend on it: all have x = 30, well
    // outside the 8 pixel width.
    press(gui_fader_msg, &fader, 0, 20);
    send(gui_fader_msg, &fader, {30, -5, 1});
    EXPECT_EQ(value, 255) << "above a vertical bar";
    send(gui_fader_msg, &fader, {30, 80, 1});
    EXPECT_EQ(value, 0) << "below it";
    send(gui_fader_msg, &fader, {30, 32, 1});
    EXPECT_EQ(value, 125) << "beside it, the row decides";
    // The pointer is above the bar, where a held button would give 255. The missing button ends
    // the drag before the position counts.
    send(gui_fader_msg, &fader, {30, -5, 0});
    EXPECT_EQ(value, 125) << "released: no end stop";

    horizontal();
    press(gui_fader_msg, &fader, 10, 3);
    send(gui_fader_msg, &fader, {-3, 40, 1});
    EXPECT_EQ(value, 0);
    send(gui_fader_msg, &fader, {80, 40, 1});
    EXPECT_EQ(value, 255);
    send(gui_fader_msg, &fader, {0, 0});
    // Without a capture a pointer outside changes nothing.
    send(gui_fader_msg, &fader, {-3, 40, 1});
    EXPECT_EQ(value, 255);
}

TEST_F(FaderTest, DisplayOnlyFaderDrawsButIgnoresThePointer) {
    horizontal();
    // 128 is the display-only flag, added to the 1 that horizontal() sets for the layout.
    fader.layout = 129;  // horizontal, display only
    value = 128;
    // On a live fader this press would write 0, and the five notches after it would add 20.
    press(gui_fader_msg, &fader, 0, 0);
    send(gui_fader_msg, &fader, {0, 3, 0, 0, 5});
    EXPECT_EQ(value, 128);
    EXPECT_EQ(gui_capture, 0);
    gui_fader_msg(GUI_MSG_DRAW, &fader);
    gui_fader_msg(GUI_MSG_REFRESH, &fader);
    // 128 * 64 / 255 = 32.1, so columns 0..31 are filled and column 32 is the first in the
    // unfilled grey, 64 or 0x40 in each channel.
    EXPECT_EQ(px(31, 0), 0xFFFFFFu);
    EXPECT_EQ(px(32, 7), 0x404040u);
}

TEST_F(FaderTest, BarIsDrawnInTwoRefreshesAfterDrawAndAfterEachChange) {
    value = 128;  // 32 of 64 rows filled
    gui_fader_msg(GUI_MSG_DRAW, &fader);
    int drawn = 0;
    for (int i = 0; i < 4; ++i) {
        // Painting the target with MARK before each refresh makes a redraw visible even when the
        // bar itself has not changed.
        mark_target();
        gui_fader_msg(GUI_MSG_REFRESH, &fader);
        if (px(0, 0) != MARK) ++drawn;
    }
    EXPECT_EQ(drawn, 2) << "unchanged value: the countdown alone";
    // The picture holds one byte a pixel and 8 a row. The lower 32 rows are filled, so row 31 is
    // the last unfilled one and row 32 the first filled.
    EXPECT_EQ(fader.picture.pixels[31 * 8], 64);
    EXPECT_EQ(fader.picture.pixels[32 * 8], 255);

    // The countdown has run out in the loop above, so this redraw can only come from value
    // differing from shown.
    value = 255;  // changed by the engine, not by the pointer
    mark_target();
    gui_fader_msg(GUI_MSG_REFRESH, &fader);
    EXPECT_EQ(px(7, 0), 0xFFFFFFu);
    EXPECT_EQ(fader.shown, 255);
}

TEST(FaderBar, StaysInsideItsPictureForAnyValue) {
    struct Case {
        int32_t value, min, max, filled;
    } cases[] = {
        {300, 0, 255, 64}, {-40, 0, 255, 0}, {255, 0, 255, 64}, {0, 0, 255, 0},
        {5, 5, 5, 64},  // an empty range: full at its value
        {4, 5, 5, 0},   {INT32_MAX, INT32_MIN, INT32_MAX, 64},
    };
    Picture p;
    pic_alloc8(p, 8, 64);
    for (const Case& c : cases) {
        gui_fader_bar_render(p, 0, c.value, c.min, c.max);
        int filled = 0;
        for (int y = 0; y < 64; ++y) filled += p.pixels[y * 8] == 255;
        EXPECT_EQ(filled, c.filled) << c.value << " over " << c.min << ".." << c.max;
        EXPECT_EQ(p.pixels[63 * 8 + 7], c.filled ? 255 : 64) << "the bottom fills first";
    }
    pic_release(p);
}

TEST_F(FaderTest, GlideMovesTheValueOverTwiceItsDuration) {
    fader.glide_on = 1;
    fader.glide_start = 1000;
    fader.glide_from = 0;
    fader.glide_target = 100;
    fader.glide_duration = 50;
    // The glide counts in halves of the elapsed time: 40 / 2 = 20, and 0 + 100 * 20 / 50 = 40.
    time_now = 1040;  // t = 20 of 50
    gui_fader_msg(GUI_MSG_REFRESH, &fader);
    EXPECT_EQ(value, 40);
    // 101 / 2 is cut to 50, which still belongs to the glide, so the target is reached with
    // glide_on still set. At 1102 the count is 51, past the duration, and that refresh clears the
    // flag.
    time_now = 1101;  // t = 50: the last step of the glide
    gui_fader_msg(GUI_MSG_REFRESH, &fader);
    EXPECT_EQ(value, 100);
    EXPECT_EQ(fader.glide_on, 1);
    time_now = 1102;
    gui_fader_msg(GUI_MSG_REFRESH, &fader);
    EXPECT_EQ(fader.glide_on, 0);
    // A glide of no length ends at once instead of dividing by zero.
    fader.glide_on = 1;
    fader.glide_start = 1101;
    fader.glide_target = 7;
    fader.glide_duration = 0;
    gui_fader_msg(GUI_MSG_REFRESH, &fader);
    EXPECT_EQ(value, 7);
    // Draw ends a running glide.
    fader.glide_on = 1;
    gui_fader_msg(GUI_MSG_DRAW, &fader);
    EXPECT_EQ(fader.glide_on, 0);
}

TEST_F(FaderTest, LabelHitOnlyWithTheLabelTest) {
    gui_fader_msg(GUI_MSG_RELEASE, &fader);
    fader.label = "#0F#abc";
    fader.height = 4;  // a bar of 32 pixels, the label in row 4
    gui_fader_msg(GUI_MSG_PREPARE, &fader);
    // The colour code takes no cells, so the label is 3 cells or 24 pixels wide: x 0..23 and y
    // 32..39 hit, while y 31 is still the bar.
    EXPECT_EQ(fader.label_length, 3);
    gui_fader_msg(GUI_MSG_DRAW, &fader);
    EXPECT_EQ(ch(0, 4), 'a') << "printed in the row below the bar";

    struct Case {
        int32_t x, y, click, label_test, hit;
    } cases[] = {
        {0, 32, 1, 1, 1}, {23, 39, 1, 1, 1}, {24, 32, 1, 1, 0}, {0, 31, 1, 1, 0},
        {0, 32, 0, 1, 0},  // held, not clicked
        {0, 32, 1, 0, 0},
    };
    for (const Case& c : cases) {
        // A press on the bar sets the capture, which would otherwise carry over into the next
        // case.
        gui_capture = 0;
        gui_mouse_x = c.x, gui_mouse_y = c.y, gui_mouse_left = 1, gui_mouse_click = c.click, gui_mouse_wheel = 0;
        EXPECT_EQ(gui_fader_input(&fader, c.label_test), c.hit) << c.x << "," << c.y;
    }
    // A horizontal fader's label lies to its left.
    horizontal();
    // Three cells to the left of the bar cover x -24..-1. The second call keeps the other pointer
    // globals and moves only x, one pixel past the label.
    gui_mouse_x = -24, gui_mouse_y = 0, gui_mouse_left = 1, gui_mouse_click = 1;
    EXPECT_EQ(gui_fader_input(&fader, 1), 1);
    gui_mouse_x = -25;
    EXPECT_EQ(gui_fader_input(&fader, 1), 0);
}

// ---- knob ----

class KnobTest : public GraphicWidgetsTest {
protected:
    void SetUp() override {
        GraphicWidgetsTest::SetUp();
        knob = GuiKnobDesc{"", 0, 255, &value, -1, nullptr, 0, Picture{}};
        gui_knob_msg(GUI_MSG_PREPARE, &knob);
    }
    void TearDown() override {
        gui_knob_msg(GUI_MSG_RELEASE, &knob);
        GraphicWidgetsTest::TearDown();
    }
    // The table is stored row by row, so y picks the row.
    static uint8_t pos(int32_t x, int32_t y) { return gui_knob_positions[y * GUI_KNOB_SIZE + x]; }
    int32_t value = 0;
    GuiKnobDesc knob{};
};

// Table entries 0..223 are places along the sweep. Every other pixel, in the gap or at the centre,
// holds 255, so a test for more than 223 means "no position".
TEST(KnobPositions, SweepClockwiseAroundAGapAtTheBottom) {
    auto pos = [](int32_t x, int32_t y) { return int(gui_knob_positions[y * GUI_KNOB_SIZE + x]); };
    EXPECT_GT(pos(11, 23), 223) << "straight down is the gap";
    EXPECT_GT(pos(11, 11), 223) << "the centre has no angle";
    EXPECT_GT(pos(4, 23), 223) << "45 degrees each side of straight down";
    EXPECT_EQ(pos(0, 22), 0) << "the sweep starts left of the gap";
    EXPECT_LT(pos(0, 11), pos(11, 0));
    EXPECT_LT(pos(11, 0), pos(23, 11));
    EXPECT_EQ(pos(22, 22), 223) << "and ends right of it";
    // Half of 223 is 111.5, hence the tolerance of 1.
    EXPECT_NEAR(pos(11, 0), 112, 1) << "half way at the top";
    for (int i = 0; i < GUI_KNOB_SIZE * GUI_KNOB_SIZE; ++i)
        EXPECT_TRUE(gui_knob_positions[i] <= 223 || gui_knob_positions[i] == 255) << i;
}

TEST_F(KnobTest, PictureLightsTheRingUpToTheValue) {
    value = 255;
    gui_knob_msg(GUI_MSG_DRAW, &knob);
    EXPECT_EQ(grey_at(knob.picture, 0, 11), 255) << "start of the sweep lit";
    EXPECT_EQ(grey_at(knob.picture, 11, 23), 0) << "the gap stays dark";
    EXPECT_EQ(grey_at(knob.picture, 0, 0), 0) << "corners lie outside the disc";
    // Three greys tell the parts apart: 255 is lit ring, 64 unlit ring and 0 no ring at all. With
    // the value at min even the start of the sweep is unlit.
    value = 0;
    gui_knob_msg(GUI_MSG_REFRESH, &knob);
    EXPECT_EQ(grey_at(knob.picture, 0, 11), 64);
    EXPECT_EQ(px(0, 11), 0x404040u) << "drawn at the widget's origin";
    // The fader bar differs here: with an empty range it is full at its value.
    knob.max = knob.min = 0;  // an empty range draws an unlit ring
    gui_knob_msg(GUI_MSG_REFRESH, &knob);
    EXPECT_EQ(grey_at(knob.picture, 22, 11), 64);
}

TEST_F(KnobTest, FarDragIsIgnoredButAClickSets) {
    // A position is scaled from 0..223 to the knob's range, the same sum the widget has to arrive
    // at.
    const int32_t far_target = pos(23, 11) * 255 / 223;  // right of the ring, about 193
    value = 0;
    // Held but not clicked, which makes it a drag. The jump from 0 to about 193 is refused, yet
    // the capture is taken all the same.
    send(gui_knob_msg, &knob, {23, 11, 1});
    EXPECT_EQ(value, 0) << "a drag 63 or more away from the value";
    EXPECT_EQ(gui_capture, 1);
    // A click has no distance limit, so the same point now sets the value.
    press(gui_knob_msg, &knob, 23, 11);
    EXPECT_EQ(value, far_target);
    value = far_target - 62;  // near enough to follow the drag
    send(gui_knob_msg, &knob, {23, 11, 1});
    EXPECT_EQ(value, far_target);
    send(gui_knob_msg, &knob, {23, 11});
    EXPECT_EQ(gui_capture, 0);
    // Outside the knob a drag changes nothing; the release ends the capture.
    press(gui_knob_msg, &knob, 23, 11);
    send(gui_knob_msg, &knob, {40, 11, 1});
    EXPECT_EQ(value, far_target);
    EXPECT_EQ(gui_capture, 1);
    send(gui_knob_msg, &knob, {40, 11});
    EXPECT_EQ(gui_capture, 0);
}

TEST_F(KnobTest, PressInTheGapSnapsToTheNearEnd) {
    struct Case {
        // The gap has no position of its own, so the current value decides. 240 is 15 from max and
        // snaps to 255; 239 and 16 are both 16 from their ends and stay, as does 100 in the
        // middle.
        int32_t start, expected;
    } cases[] = {{10, 0}, {250, 255}, {100, 100}, {16, 16}, {239, 239}, {240, 255}};
    for (const Case& c : cases) {
        value = c.start;
        press(gui_knob_msg, &knob, 11, 23);
        EXPECT_EQ(value, c.expected) << c.start;
    }
}

TEST_F(KnobTest, WheelSteps) {
    struct Case {
        int32_t max, ctrl, alt, step;
    } cases[] = {{127, 0, 0, 4}, {127, 1, 0, 16}, {127, 0, 1, 1}, {64, 0, 0, 1}, {64, 1, 0, 1}};
    for (const Case& c : cases) {
        knob.max = c.max;
        value = 30;
        modifiers(c.ctrl, c.alt);
        send(gui_knob_msg, &knob, {5, 5, 0, 0, 1});
        EXPECT_EQ(value, 30 + c.step) << "max " << c.max << " ctrl " << c.ctrl << " alt " << c.alt;
    }
    modifiers(0, 0);
    // The last case left max at 64. From 31, a hundred notches of 4 would give 431, so the result
    // shows the clamp to 127.
    knob.max = 127;
    send(gui_knob_msg, &knob, {5, 5, 0, 0, 100});
    EXPECT_EQ(value, 127);
}

}  // namespace
