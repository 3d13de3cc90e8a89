// The K77 title: the width-keyed scale, the whole logo before the break-up, the break-up's
// random strokes and rings, black from 3.2 s on, and the mirrored logo before the start.
#include <algorithm>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "platform/crt_rand.h"
#include "sources/oldschool/k77intro.h"
#include "tests/sources/picture_fixture.h"

namespace {
class K77IntroTest : public PictureSourceTest {
protected:
    // The fill has nonzero colour bits, so a pixel the module fails to paint counts as lit and
    // breaks the checks for black.
    void screen(int32_t w, int32_t h) {
        reset(w, h);
        frame.assign(size_t(w) * h, 0x12345678u);
    }
    // The frame at show time start + 16 t.
    void draw_at(int32_t t, int32_t start = 1000) {
        // The start time is passed as the state block, so the module has to read it from there and
        // not from its own k77intro_start. A negative t gives a moment before the start.
        time_now.store(start + 16 * t);
        call(k77intro_source, MSG_RENDER, 0, &start, frame.data());
    }
    // The top byte is masked off, so only the colour decides whether a pixel is lit.
    int32_t lit() const {
        return int32_t(std::count_if(frame.begin(), frame.end(), [](uint32_t p) { return (p & 0xFFFFFF) != 0; }));
    }
    struct Box {
        int32_t x0, y0, x1, y1;
    };
    // On a black frame the box stays inverted, with x0 at the screen width and x1 at -1.
    Box lit_box() const {
        Box b{screen_width, screen_height, -1, -1};
        for (int32_t y = 0; y < screen_height; ++y)
            for (int32_t x = 0; x < screen_width; ++x)
                if (frame[size_t(y) * screen_width + x] & 0xFFFFFF)
                    b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x), std::max(b.y1, y)};
        return b;
    }
    std::vector<uint32_t> frame;
};

TEST_F(K77IntroTest, LogoTableIsFiftyStrokesInTheDesignBox) {
    int n = 0;
    for (const K77IntroStroke& s : k77intro_logo) {
        // The table ends at an entry whose x1 is -1, which no real stroke can have, since design x
        // runs from 0 to 127 and y from 0 to 18.
        if (s.x1 == -1) break;
        ++n;
        for (int32_t x : {s.x1, s.x2}) EXPECT_TRUE(x >= 0 && x <= 127) << "stroke " << n;
        for (int32_t y : {s.y1, s.y2}) EXPECT_TRUE(y >= 0 && y <= 18) << "stroke " << n;
    }
    EXPECT_EQ(n, K77INTRO_STROKES);
    EXPECT_EQ(k77intro_logo[K77INTRO_STROKES].x1, -1);
}

TEST_F(K77IntroTest, DivisorsByWidth) {
    struct Case {
        int32_t width, divisor, ring_divisor;
    };
    for (const Case& c : {Case{1280, 10, 2}, Case{1920, 4, 1}, Case{640, 15, 3}, Case{1024, 15, 3}, Case{64, 15, 3}}) {
        const K77IntroScale s = k77intro_scale(c.width);
        EXPECT_EQ(s.divisor, c.divisor) << c.width;
        EXPECT_EQ(s.ring_divisor, c.ring_divisor) << c.width;
    }
    // At the break-up the logo spans about the frame's width at 1280 (scale 10).
    int32_t x0, y0, x1, y1;
    // The scale is the time divided by the divisor, and (64, 8) is the design point that stays at
    // the screen's middle. At 1280 and t 100 the scale is 10, so x 0 lands at 640 - 64 * 10 = 0
    // and x 127 at 640 + 63 * 10 = 1270. At 1920 the divisor 4 makes the scale 25.
    k77intro_map(0, 8, 100, 1280, 720, x0, y0);
    k77intro_map(127, 8, 100, 1280, 720, x1, y1);
    EXPECT_EQ(x0, 0);
    EXPECT_EQ(x1, 1270);
    EXPECT_EQ(y0, 360);
    k77intro_map(127, 18, 100, 1920, 1080, x1, y1);
    EXPECT_EQ(x1, 960 + 63 * 25);
    EXPECT_EQ(y1, 540 + 10 * 25);
}

TEST_F(K77IntroTest, UnitsAreSixteenMillisecondsAndWrapWithTheClock) {
    EXPECT_EQ(k77intro_units(1000 + 1600, 1000), 100);
    EXPECT_EQ(k77intro_units(1000 + 3200, 1000), 200);
    EXPECT_EQ(k77intro_units(1000 + 15, 1000), 0);
    // The division rounds down, not towards zero: 1 ms before the start is already unit -1, while
    // 15 ms after it is still unit 0.
    EXPECT_EQ(k77intro_units(1000 - 1, 1000), -1);
    EXPECT_EQ(k77intro_units(1000 - 160, 1000), -10);
    EXPECT_EQ(k77intro_units(INT32_MIN, INT32_MAX), 0) << "one millisecond later, across the wrap";
}

TEST_F(K77IntroTest, DefaultsTakeTheShowTimeAndRenderUsesTheCopy) {
    time_now.store(4321);
    ModuleCall c;
    k77intro_source(MSG_DEFAULTS, &c);
    EXPECT_EQ(k77intro_start, 4321);
    EXPECT_EQ(c.state_block, &k77intro_start);
    EXPECT_EQ(c.state_size, 4);
    k77intro_source(MSG_TICK, &c);
    EXPECT_EQ(c.state_size, 4) << "every message reports the block";
}

TEST_F(K77IntroTest, WholeLogoGrowsFromTheCentreWithoutRandomNumbers) {
    screen(640, 480);
    draw_at(0);
    const Box centre = lit_box();
    EXPECT_GT(lit(), 0);
    EXPECT_TRUE(centre.x0 >= 318 && centre.x1 <= 321 && centre.y0 >= 238 && centre.y1 <= 241)
        << "every stroke collapses onto the centre at t 0";

    crt_srand(99);
    // The first number after the seed is noted, then the same seed is set again. If the render
    // drew even one random number, the next one taken here would be a later one of the series.
    const int first = crt_rand();
    crt_srand(99);
    draw_at(90);
    EXPECT_EQ(crt_rand(), first) << "no rand while the logo is whole";
    const Box whole = lit_box();
    // Scale 6 at 640: the logo spans 127 x 6 = 762 units, wider than the frame, clipped.
    EXPECT_EQ(whole.x0, 0);
    EXPECT_GE(whole.x1, 638);
    // At t 90 the scale is 90 / 15 = 6, so the logo reaches from row 192 to row 300, with one
    // pixel of margin for the strokes.
    EXPECT_TRUE(whole.y0 >= 240 - 8 * 6 - 1 && whole.y1 <= 240 + 10 * 6 + 1);
    for (uint32_t p : frame) {
        if (!(p & 0xFFFFFF)) continue;
        EXPECT_EQ(p & 0xFF00FF, 0u) << "green only";
        // Leaves the loop at the first wrong pixel, so a bad frame reports once and not for each
        // pixel.
        if (p & 0xFF00FF) break;
    }
}

TEST_F(K77IntroTest, BreakUpDrawsPartsAndRingsThenBlack) {
    screen(1280, 720);
    // t 99 is the last unit before the break-up begins at 100, so this count is that of the whole
    // logo.
    draw_at(99);
    const int32_t whole = lit();
    crt_srand(3);
    draw_at(120);
    const std::vector<uint32_t> a = frame;
    const int32_t part = lit();
    // The generator is not seeded again, so this second frame at the same time continues the
    // random series and must differ.
    draw_at(120);
    EXPECT_NE(frame, a) << "the break-up differs from frame to frame";
    EXPECT_GT(part, 0);
    // Late in the break-up a third of the strokes remain; over many frames rings appear.
    int32_t late_total = 0, late_frames = 0;
    // While t is below 200 the scale is below 20, so strokes reach less than 8 * 20 = 160 rows
    // above the middle and stay below row 200. The search covers rows 0 to 184 only.
    bool ring_seen = false;
    for (int32_t t = 150; t < 200; t += 2) {
        draw_at(t);
        late_total += lit();
        ++late_frames;
        // A ring's pixels lie off every stroke: look for lit pixels far above the logo.
        for (int32_t y = 0; y < 360 - 9 * 15 - 40 && !ring_seen; ++y)
            for (int32_t x = 0; x < 1280; ++x)
                if (frame[size_t(y) * 1280 + x] & 0xFFFFFF) ring_seen = true;
    }
    EXPECT_LT(late_total / late_frames, whole);
    EXPECT_TRUE(ring_seen);
    // 200 units of 16 ms are 3.2 s, the first black frame; the later times show that nothing comes
    // back.
    for (int32_t t : {200, 201, 260, 5000}) {
        draw_at(t);
        EXPECT_EQ(lit(), 0) << "t " << t;
    }
}

TEST_F(K77IntroTest, BeforeTheStartTheLogoIsPointMirrored) {
    screen(1280, 720);
    // A negative time makes the scale negative, so each offset from the middle changes sign and
    // the two positions add up to the full width and height.
    for (const K77IntroStroke& s : k77intro_logo) {
        if (s.x1 == -1) break;
        int32_t ax, ay, bx, by;
        k77intro_map(s.x1, s.y1, 10, 1280, 720, ax, ay);
        k77intro_map(s.x1, s.y1, -10, 1280, 720, bx, by);
        EXPECT_EQ(ax + bx, 1280);
        EXPECT_EQ(ay + by, 720);
    }
    draw_at(60);
    const Box ahead = lit_box();
    draw_at(-60);
    const Box behind = lit_box();
    EXPECT_GT(lit(), 0);
    // Mirroring swaps the edges, so the left edge of one box pairs with the right edge of the
    // other. At scale 6, design x 0 lands at 256 after the start and at 1024 before it, together
    // 1280. The tolerance of 2 is for how the strokes cover pixels.
    EXPECT_NEAR(ahead.x0 + behind.x1, 1280, 2);
    EXPECT_NEAR(ahead.y0 + behind.y1, 720, 2);
    EXPECT_NEAR(ahead.y1 + behind.y0, 720, 2);
}
}  // namespace
