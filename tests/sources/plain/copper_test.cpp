// The copper bars: parameter lines, the rectangle and background steps, and the bar painter
// on a 64 x 48 screen with the stand-in blend table (weight w mixes colour * w / 127 in).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "sources/plain/copper.h"
#include "sources/page_builder.h"
#include "tests/sources/picture_fixture.h"
#include "tests/sources/picture_golden.h"

namespace {
// Three nonzero, differing channels tell an untouched pixel from an erased one, and the zero top
// byte lets it compare equal after render() masks the frame.
constexpr uint32_t START = 0x00ABCDEFu;

class CopperTest : public PictureSourceTest {
protected:
    void SetUp() override {
        PictureSourceTest::SetUp();
        // Tests store other times in this shared clock, so each one begins at 0, where the sines
        // are 0 too.
        time_now.store(0);
    }
    // The defaults are read from the module's own copper_state, not from the block passed in the
    // call. The result is a copy, so a test may change it and leave the module's block alone.
    CopperState fresh() {
        CopperState s{};
        call(copper_source, MSG_DEFAULTS, 0, &s);
        return copper_state;
    }
    // Goes through the module's line parser and its limits; tests that write a field directly skip
    // them.
    void parse(CopperState& s, const std::string& line) { call(copper_source, MSG_PARSE, 0, &s, nullptr, line.c_str()); }
    // A state that draws one still bar of colour (144, 144, 144) at t = 0, nothing else.
    CopperState one_bar() {
        CopperState s = fresh();
        // The first swing keeps its amplitude. At t = 0 its sine is 0 and the centre stays on row
        // 24; a quarter period later it would be on row 32.
        s.bar_cnt = 1;
        s.amp2 = 0;
        return s;
    }
    // Every call draws on a new frame filled with start, so two renders of one state don't build
    // on each other. The slot matters where the state uses that slot's scratch frame.
    std::vector<uint32_t> render(CopperState& s, uint32_t start = START, int slot = 0) {
        std::vector<uint32_t> frame(size_t(WIDTH) * HEIGHT, start);
        call(copper_source, MSG_RENDER, slot, &s, frame.data());
        for (uint32_t& p : frame) p &= 0xFFFFFF;
        return frame;
    }
    static uint32_t at(const std::vector<uint32_t>& f, int32_t x, int32_t y) { return f[size_t(y) * WIDTH + x]; }
    static uint32_t grey(uint32_t v) { return v << 16 | v << 8 | v; }
};

TEST_F(CopperTest, ParameterLinesClampKeepLowBitsAndSaveBackEqual) {
    // One of word and byte is set per case and the other is null, which decides the field read
    // below. 256 giving 0 rules out a clamp to 1, and 7 giving 1 rules out keeping the whole low
    // byte.
    struct Case {
        const char* line;
        int32_t CopperState::*word;
        uint8_t CopperState::*byte;
        int32_t expected;
    } cases[] = {
        {"levels,300", &CopperState::levels, nullptr, 255},
        {"levels,-4", &CopperState::levels, nullptr, 0},
        {"dir_h,257", nullptr, &CopperState::dir_h, 1},
        {"dir_h,256", nullptr, &CopperState::dir_h, 0},
        {"keep_bg,7", nullptr, &CopperState::keep_bg, 1},
        {"w,5000", &CopperState::w, nullptr, WIDTH},  // bounded by the screen at parse time
        {"h,5000", &CopperState::h, nullptr, HEIGHT},
        {"bar_cnt,25000", &CopperState::bar_cnt, nullptr, 20000},
        {"col_bm,abc", &CopperState::col_bm, nullptr, 0},
    };
    for (const Case& c : cases) {
        CopperState s = fresh();
        parse(s, c.line);
        EXPECT_EQ(c.word ? s.*c.word : s.*c.byte, c.expected) << c.line;
    }

    CopperState s = fresh();
    // An unknown key must change no saved line, so the default lines serve as the reference; their
    // count and both ends pin the format's length and order.
    const std::vector<std::string> before = save_lines(copper_source, &s);
    parse(s, "nothing,3");
    EXPECT_EQ(save_lines(copper_source, &s), before);
    ASSERT_EQ(before.size(), 42u);
    EXPECT_EQ(before.front(), "bar_cnt,5");
    EXPECT_EQ(before.back(), "col_bm,500");

    // Every field changed, saved, parsed into a fresh state and saved again.
    CopperState changed = fresh();
    for (const std::string& line : before) {
        const std::string key = line.substr(0, line.find(','));
        parse(changed, key + ",1");
    }
    const std::vector<std::string> saved = save_lines(copper_source, &changed);
    // Starts from zeros and not from the defaults, so a field with a nonzero default but no saved
    // line would differ in the memcmp below.
    CopperState back{};
    for (const std::string& line : saved) parse(back, line);
    EXPECT_EQ(save_lines(copper_source, &back), saved);
    EXPECT_EQ(std::memcmp(&back, &changed, sizeof back), 0);
}

TEST_F(CopperTest, DefaultsAtTimeZeroDrawFiveBarsOverAnErasedFrame) {
    CopperState s = fresh();
    const std::vector<uint32_t> frame = render(s);
    EXPECT_EQ(frame_print(frame), 0x5dfe8b1827889703ull);
    // Bar 0 is centred at row 24, 16 lines each side; the rows beyond every bar are erased.
    EXPECT_EQ(at(frame, 10, 0), 0u);
    EXPECT_NE(at(frame, 10, 24), 0u);
}

TEST_F(CopperTest, OneBarRisesFromItsLeadingEdgeToItsCentreAndFallsAfter) {
    CopperState s = one_bar();
    const std::vector<uint32_t> frame = render(s);
    // half 16, alpha 128 (blended as 127); rows 8..23 weigh 8k, rows 24..39 weigh 128 - 8k.
    for (int32_t row = 0; row < HEIGHT; ++row) {
        // Rows outside the bar keep weight 0 and expect black, because the default erase has
        // cleared START there. Row 12 weighs 32 and gives 144 * 32 / 127 = 36.
        int32_t weight = 0;
        if (row >= 8 && row < 24) weight = (row - 8) * 8;
        if (row >= 24 && row < 40) weight = 128 - (row - 24) * 8;
        // The centre row weighs 128, and without the limit to 127 it would expect 145 instead of
        // the bar's own 144.
        const uint32_t v = 144u * uint32_t(std::min(weight, 127)) / 127u;
        for (int32_t x : {0, 31, 63}) EXPECT_EQ(at(frame, x, row), grey(v)) << x << "," << row;
    }
}

TEST_F(CopperTest, PainterEdgeCases) {
    {
        SCOPED_TRACE("bar size 1 with amp2 0: half is 0, nothing is drawn");
        CopperState s = one_bar();
        // 1 / 2 is 0 in integers. Erase is off so that START must survive everywhere; an erased
        // frame would be black with or without a bar.
        s.bar_size = 1, s.erase = 0;
        EXPECT_EQ(render(s), std::vector<uint32_t>(size_t(WIDTH) * HEIGHT, START));
    }
    {
        SCOPED_TRACE("alfa 200 is clamped to 128 and draws the colour itself on the centre line");
        CopperState s = one_bar();
        // Written to the field directly, so the limit has to come from the render. Row 16 is 8 of
        // 16 lines in and weighs 64, giving 72; an unclamped 200 would weigh 100 there and give
        // 113.
        s.alfa = 200;
        EXPECT_EQ(at(render(s), 5, 24), grey(144));
        EXPECT_EQ(at(render(s), 5, 16), grey(144u * 64u / 127u));
    }
    {
        SCOPED_TRACE("red 250 with a swing of 32 is clamped at 255 at the top of its swing");
        time_now.store(1250);  // a quarter of col_rs 5000: the sine is 1
        CopperState s = one_bar();
        // With these periods equal to col_rs, t = 1250 is a quarter turn for them as well. Red
        // then reaches 250 + 32 = 282, which does not fit in 8 bits.
        s.time1 = s.time2 = s.alfa_time = 5000;
        s.col_r = 250;
        s.col_g = s.col_b = 0, s.col_ga = s.col_ba = 0;
        const std::vector<uint32_t> frame = render(s);
        // time1 5000 at a quarter: the bar's centre is at 24 + 8.
        EXPECT_EQ(at(frame, 0, 32), 0xFF0000u);
        // SetUp runs once per test, not per block, so the clock is put back for the blocks below.
        time_now.store(0);
    }
    {
        SCOPED_TRACE("a 64-pixel bar in a 40-pixel rectangle reaches outside it");
        CopperState s = one_bar();
        s.bar_size = 64, s.y = 4, s.h = 40;
        // The bar also covers rows 0 to 3 and 44 to 47, outside the rectangle and so not erased. A
        // black start keeps the old picture out of the blend there.
        const std::vector<uint32_t> frame = render(s, 0);
        // Centre 24, half 32: rows -8..55, clipped to the frame; row 0 weighs 8 * 128 / 32.
        EXPECT_EQ(at(frame, 3, 0), grey(144u * 32u / 127u));
        // Row 47 lies 23 lines past the centre at 4 a line: weight 128 - 92 = 36, grey 40.
        EXPECT_EQ(at(frame, 3, 47), grey(144u * uint32_t(128 - 23 * 4) / 127u));
    }
}

TEST_F(CopperTest, NegativePhasesFollowTheSameSine) {
    // Phases a whole period apart must agree: -1250, -6250 and 3750 are all three quarters into a
    // turn. With period 0 taken as 1, 777 is a whole number of turns and the sine is 0.
    struct Case {
        int64_t phase;
        int32_t period;
        double expected;
    } cases[] = {
        {-1250, 5000, -1.0}, {1250, 5000, 1.0}, {-6250, 5000, -1.0}, {3750, 5000, -1.0}, {-3750, 5000, 1.0},
        {777, 0, 0.0},  // a period of 0 acts as 1
    };
    for (const Case& c : cases) EXPECT_NEAR(copper_swing(c.phase, c.period), c.expected, 1e-6) << c.phase;
    // Bar i's colour lags by i * col_rm: early in the run that phase is negative.
    for (int64_t t = -6000; t <= 6000; t += 500)
        EXPECT_NEAR(copper_swing(t, 5000), std::sin(6.283185306 * double(t) / 5000.0), 1e-6) << t;
}

TEST_F(CopperTest, RectangleAndBackgroundSteps) {
    {
        SCOPED_TRACE("bar count 0 with erase: only the rectangle is cleared");
        CopperState s = fresh();
        s.bar_cnt = 0, s.x = 10, s.y = 5, s.w = 20, s.h = 10;
        const std::vector<uint32_t> frame = render(s);
        for (int32_t y = 0; y < HEIGHT; ++y)
            for (int32_t x = 0; x < WIDTH; ++x) {
                const bool inside = x >= 10 && x < 30 && y >= 5 && y < 15;
                // ASSERT ends the test at the first wrong pixel, where EXPECT could report up to
                // 3072 of them.
                ASSERT_EQ(at(frame, x, y), inside ? 0u : START) << x << "," << y;
            }
    }
    {
        SCOPED_TRACE("x 5000: the rectangle is the last column");
        CopperState s = fresh();
        s.bar_cnt = 0;
        parse(s, "x,5000");
        const std::vector<uint32_t> frame = render(s);
        for (int32_t y = 0; y < HEIGHT; ++y) {
            EXPECT_EQ(at(frame, WIDTH - 1, y), 0u);
            EXPECT_EQ(at(frame, WIDTH - 2, y), START);
        }
    }
    {
        SCOPED_TRACE("levels 0 blackens the picture, levels 128 halves it");
        CopperState s = fresh();
        // With dir_h off no direction draws, and the default erase must leave the picture alone
        // too, or the halved start colour checked below could not show.
        s.dir_h = 0, s.levels = 0;
        EXPECT_EQ(render(s), std::vector<uint32_t>(size_t(WIDTH) * HEIGHT, 0u));
        s.levels = 128;
        EXPECT_EQ(at(render(s, 0x00804020u), 7, 7), 0x00402010u);
    }
    {
        SCOPED_TRACE("keep and clear together: bars on black, kept in the slot's scratch frame");
        CopperState s = one_bar();
        s.keep_bg = 1, s.clear_bg = 1, s.erase = 0;
        // START in both the scratch frame and the target makes a skipped clear visible, whichever
        // of the two the bars are drawn on.
        std::fill(frame_scratch[2], frame_scratch[2] + WIDTH * HEIGHT, START);
        const std::vector<uint32_t> frame = render(s, START, 2);
        EXPECT_EQ(at(frame, 0, 0), 0u);
        EXPECT_EQ(at(frame, 0, 24), grey(144));
        // The scratch frame is compared unmasked, so its top bytes must be 0 as well.
        EXPECT_EQ(std::vector<uint32_t>(frame_scratch[2], frame_scratch[2] + WIDTH * HEIGHT), frame);
    }
    {
        SCOPED_TRACE("both directions with erase: inside the rectangle only the vertical bars stay");
        CopperState s = one_bar();
        s.dir_v = 1;
        // The horizontal bar's centre line crosses column 0 at row 24. Black there means the
        // vertical pass erased the rectangle again after the horizontal bars were drawn.
        const std::vector<uint32_t> frame = render(s);
        // Vertical bar 0 is centred on column 32: column 0 is outside it, row 24 inside.
        EXPECT_EQ(at(frame, 0, 24), 0u);
        EXPECT_EQ(at(frame, 32, 0), grey(144));
    }
}

TEST_F(CopperTest, OutOfRangeCountsAndZeroPeriodsStillDraw) {
    CopperState s = fresh();
    // 20000 is the most bars the parser lets through, and each zero period must act as 1 instead
    // of being divided by.
    for (const char* line : {"bar_cnt,20000", "time1,0", "time2,0", "alfa_time,0", "col_rs,0", "col_gs,0",
                             "col_bs,0", "sx,0", "sy,0", "sw,0", "sh,0", "shade,1", "shade_size,0", "dir_v,1"})
        parse(s, line);
    time_now.store(123456);
    const std::vector<uint32_t> frame = render(s);
    EXPECT_NE(frame_print(frame), frame_print(std::vector<uint32_t>(size_t(WIDTH) * HEIGHT, 0u)));
    // The state is passed by reference, so this also shows that drawing does not write a changed
    // count back.
    EXPECT_EQ(save_lines(copper_source, &s)[0], "bar_cnt,20000");  // saved as parsed
}

TEST_F(CopperTest, ShadedLinesFadeOutAtBothEnds) {
    CopperState s = one_bar();
    s.shade = 1, s.shade_size = 32;  // one pixel a step: 32 ramp pixels each end of 64
    const std::vector<uint32_t> frame = render(s);
    // The centre line (weight 127) ramps 0, 127/32, ... at the left and back down at the right.
    for (int32_t j = 0; j < 32; ++j) {
        // The ramp climbs 4 a column: column 1 weighs 4 and column 31 weighs 124, grey 140. The
        // right half mirrors it, so columns 31 and 32 are equal and column 63 is black again.
        EXPECT_EQ(at(frame, j, 24), grey(144u * uint32_t((j * 128) >> 5) / 127u)) << j;
        EXPECT_EQ(at(frame, 32 + j, 24), grey(144u * uint32_t(((31 - j) * 128) >> 5) / 127u)) << j;
    }
}
}  // namespace

namespace {
// The pages: widget kinds, places, ranges and the bound values, built twice without growing.
TEST_F(CopperTest, PageHoldsTheFadersAndTogglesOverTheModuleBlock) {
    // The second request must rebuild the page, not append to it, so the same counts hold in both
    // passes.
    for (int build = 0; build < 2; ++build) {
        ModuleCall c;
        copper_source(MSG_GUI, &c);
        ASSERT_EQ(c.gui_page, &copper_page);
        EXPECT_STREQ(copper_page.title, "QX-COPPER");
        int faders = 0, toggles = 0, canvases = 0;
        for (GuiWidget* w = copper_page.widgets; w; w = w->next) {
            faders += w->type == GUI_WIDGET_FADER;
            toggles += w->type == GUI_WIDGET_TOGGLE;
            canvases += w->type == GUI_WIDGET_CANVAS;
            if (w->type == GUI_WIDGET_FADER) {
                const auto* f = static_cast<const GuiFaderDesc*>(w->descriptor);
                // Faders are recognised by the address they are bound to in the module's block.
                // The bar count's fader ends at 32 although a parameter line may set up to 20000.
                if (f->value == &copper_state.w) { EXPECT_EQ(f->max, WIDTH); }
                if (f->value == &copper_state.h) { EXPECT_EQ(f->max, HEIGHT); }
                if (f->value == &copper_state.bar_cnt) { EXPECT_EQ(f->max, 32); }
            }
            if (w->type == GUI_WIDGET_TOGGLE && w->y == 10) {
                const auto* t = static_cast<const GuiToggleDesc*>(w->descriptor);
                EXPECT_EQ(t->flag, &copper_state.keep_bg);
                EXPECT_STREQ(t->off_text, "keep bg~166~#05#~160~~161~");
                EXPECT_STREQ(t->on_text, "keep bg~166~#01#~162~~163~");
            }
        }
        EXPECT_EQ(faders, 35);
        EXPECT_EQ(toggles, 7);
        EXPECT_EQ(canvases, 1);
    }
    page_reset(copper_page);
}
}  // namespace
