// The geometry rows: rotate 90, lens/twirl, flip, mirror, mirror smooth, zoom2x, zoom, offset,
// shift, 3D sphere, vertical 3D and stretch, through the module as a channel runs them.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "gfx/scale.h"
#include "gfx/tables.h"
#include "kernels/kernels1.h"
#include "tests/posteffects/effects_geometry_fixture.h"

namespace {
// Every pixel distinct from every other (and from the spare row's marker).
std::vector<uint32_t> distinct_picture(uint32_t spare = 0xDEADBEEFu) {
    // The size comes from the current screen globals, so start() has to run before this is called;
    // a picture made earlier would have the previous screen's size.
    const size_t n = size_t(screen_width) * size_t(screen_height);
    // One row more than the screen is allocated and filled with the marker, so tests that compare
    // whole vectors also notice a change in the row below the picture.
    std::vector<uint32_t> f(n + size_t(screen_width), spare);
    // The multiplier is odd, so the products differ modulo 2^32 for different i. Setting bit 24
    // keeps each pixel nonzero (pixel 0 becomes 0x01000000), and later tests depend on that: a 0
    // in their output must have been written by the effect, not copied from the input.
    for (size_t i = 0; i < n; ++i) f[i] = uint32_t(i) * 2654435761u | 0x01000000u;
    return f;
}
}  // namespace

// ---- LENS/TWIRL tables ----

TEST(LensTwirlTables, TwirlAtLevel128IsTheIdentityAndTheCentreAlwaysShowsItself) {
    // A table has one entry per cell of a 440 x 440 window, and the entry is the index of the cell
    // to show there. Identity therefore means t[p] == p.
    std::vector<int32_t> t(PE_LENS_CELLS);
    pe_twirl_table_build(t.data(), pe_twirl_turn(128));
    for (int32_t p = 0; p < PE_LENS_CELLS; ++p) ASSERT_EQ(t[p], p) << p;
    for (int32_t level : {0, 64, 255}) {
        pe_twirl_table_build(t.data(), pe_twirl_turn(level));
        // 97020 is 220 * 440 + 220, the cell at column 220, row 220, which both effects turn or
        // magnify around.
        EXPECT_EQ(t[97020], 97020) << "twirl " << level;
        pe_lens_table_build(t.data(), pe_lens_strength(level));
        EXPECT_EQ(t[97020], 97020) << "lens " << level;
    }
}

// Checks the lens along one row and one column through the centre, then at the rim of its circle,
// and last compares two strengths that lie close together.
TEST(LensTwirlTables, LensMagnifiesTheCentreByTheLevel) {
    struct Case {
        int32_t level;
        double magnification;
    };
    std::vector<int32_t> t(PE_LENS_CELLS);
    for (const Case& k : {Case{0, 1.005}, Case{64, 2.13}, Case{255, 5.48}}) {
        pe_lens_table_build(t.data(), pe_lens_strength(k.level));
        // A pixel d from the centre shows the one about d / magnification from it, both axes.
        for (int32_t d = 1; d <= 24; ++d) {
            // Index % 440 gives the column and index / 440 the row. At level 64 and d = 24 the
            // expected distance is 24 / 2.13 = 11.3, so the entry to the right must lie in column
            // 231 or 232 and still in row 220.
            const int32_t right = t[220 * 440 + 220 + d], below = t[(220 + d) * 440 + 220];
            EXPECT_NEAR(right % 440 - 220, d / k.magnification, 1.0) << k.level << " d " << d;
            EXPECT_EQ(right / 440, 220);
            EXPECT_NEAR(below / 440 - 220, d / k.magnification, 1.0) << k.level << " d " << d;
        }
        // Outside the circle of radius 220 nothing moves; its corners and edges stay.
        // (The lens tests the whole radius: 220 moves, 221 at (220, 21) from the centre stays.)
        for (int32_t p : {0, 439, 439 * 440, PE_LENS_CELLS - 1, 199 * 440}) EXPECT_EQ(t[p], p);
        // Cell 220 * 440 is column 0 of the centre row, exactly 220 from the centre, so it is
        // still inside the circle and must point elsewhere.
        EXPECT_NE(t[220 * 440], 220 * 440);
    }
    // The load's table (strength exactly 1.0) is close to, not equal to, level 64's.
    std::vector<int32_t> load(PE_LENS_CELLS);
    pe_lens_table_build(load.data(), 1.0);
    pe_lens_table_build(t.data(), pe_lens_strength(64));
    EXPECT_NE(load, t);
}

// The pass turns table entries into pixel positions, so an entry below 0 or past the last cell
// would name a pixel outside the window.
TEST(LensTwirlTables, EveryEntryStaysInTheWindow) {
    std::vector<int32_t> t(PE_LENS_CELLS);
    // 127 and 129 are the twirls closest to the identity at 128, one in each direction; 0 and 255
    // are the ends of the level range.
    for (int32_t level : {0, 1, 64, 127, 129, 200, 255}) {
        pe_twirl_table_build(t.data(), pe_twirl_turn(level));
        for (int32_t v : t) ASSERT_TRUE(v >= 0 && v < PE_LENS_CELLS) << level;
        pe_lens_table_build(t.data(), pe_lens_strength(level));
        for (int32_t v : t) ASSERT_TRUE(v >= 0 && v < PE_LENS_CELLS) << level;
    }
}

// ---- LENS/TWIRL in the pass ----

TEST_F(GeometryEffects, LensRemapsTheWindowAroundTheMouseAndNothingElse) {
    start(1280, 720, false);
    const auto in = distinct_picture();
    PosteffectParams& s = fresh(1);
    s.lens_twirl = 1;
    // The window reaches 220 pixels left of and above the mouse, so it covers columns 280 to 719
    // and rows 80 to 519, wholly inside the frame.
    mouse(1, 500, 300);
    // Starts as the opposite of the expected value, so the check below cannot pass merely because
    // render left the flag alone. Other tests preset it the same way.
    bool exchanged = true;
    const auto out = render(1, in, &exchanged);
    EXPECT_FALSE(exchanged);
    const int32_t* table = pe_lens_maps[1];
    for (int32_t y = 0; y < 720; ++y)
        for (int32_t x = 0; x < 1280; ++x) {
            // Frame position to window cell: the window's corner (280, 80) is the mouse position
            // less 220 on each axis.
            const int32_t u = x - 280, v = y - 80;
            if (u < 0 || u >= 440 || v < 0 || v >= 440) {
                ASSERT_EQ(px(out, x, y), px(in, x, y)) << x << "," << y;
                continue;
            }
            // The entry is split into column and row and moved back by the window's corner. The
            // centre cell holds 97020, which gives (280 + 220, 80 + 220) = (500, 300), the mouse
            // position itself.
            const int32_t source = table[v * 440 + u];
            ASSERT_EQ(px(out, x, y), px(in, 280 + source % 440, 80 + source / 440)) << x << "," << y;
        }
    EXPECT_EQ(px(out, 500, 300), px(in, 500, 300));
}

// The window may hang over the frame's edge or miss the frame altogether. Pixels outside it must
// stay, and cells with no frame pixel behind them count as zero.
TEST_F(GeometryEffects, LensTwirlAtTheFrameCorner) {
    start(1280, 720, false);
    const auto in = distinct_picture();
    struct Case {
        int32_t mx, my;
        uint8_t twirl;
        int32_t level;
        bool changes;      // anything in the frame moves
        bool black_comes;  // window pixels outside the frame turn up (as zero)
    };
    // With the mouse at (0, 0) the lens fetches from nearer the centre, which is in the frame,
    // while the twirl swings cells from outside into view. The other three windows just miss the
    // frame: they end at column -1, start at column 1280 and end at row -1.
    for (const Case& k : {Case{0, 0, 0, 255, true, false}, Case{0, 0, 1, 0, true, true},
                          Case{-220, 300, 1, 0, false, false}, Case{1500, 300, 0, 255, false, false},
                          Case{640, -220, 0, 255, false, false}}) {
        PosteffectParams& s = fresh(0);
        s.lens_twirl = 1;
        // The twirl flag selects which of the two effects runs. The level is not part of the set
        // but a global with one value per effect, so the matching one is written next.
        s.twirl = k.twirl;
        (k.twirl ? pe_twirl_level : pe_lens_level) = k.level;
        mouse(0, k.mx, k.my);
        const auto out = render(0, in);
        bool changed = false, black = false;
        for (int32_t y = 0; y < 720; ++y)
            for (int32_t x = 0; x < 1280; ++x) {
                // The window is half open: it includes mx - 220 and stops before mx + 220, 440
                // pixels on each axis.
                const bool inside = x < k.mx + 220 && y < k.my + 220 && x >= k.mx - 220 && y >= k.my - 220;
                if (!inside) {
                    ASSERT_EQ(px(out, x, y), px(in, x, y)) << k.mx << " " << x << "," << y;
                }
                changed |= px(out, x, y) != px(in, x, y);
                // The input contains no zero pixel, so a zero here came from a cell outside the
                // frame.
                black |= px(out, x, y) == 0;
            }
        EXPECT_EQ(changed, k.changes) << k.mx << "," << k.my;
        EXPECT_EQ(black, k.black_comes) << k.mx << "," << k.my;
    }
}

// Tables are rebuilt at render time, and just the one for the mode in use. The map_level arrays
// record the level each channel's table was built for, and a mismatch with the current level
// triggers the rebuild.
TEST_F(GeometryEffects, OnlyTheCurrentModesTableRebuildsAndEachChannelItsOwn) {
    start(1280, 720, false);
    const auto in = distinct_picture();
    for (int c = 0; c < 4; ++c) {
        // After start every channel already has both tables, built for level 64.
        EXPECT_EQ(pe_lens_map_level[c], 64);
        EXPECT_EQ(pe_twirl_map_level[c], 64);
    }
    PosteffectParams& s = fresh(2);
    s.lens_twirl = s.twirl = 1;
    pe_test_parse(2, "lens_level,100");  // while channel 2 twirls: no lens rebuild
    pe_test_parse(2, "twirl,90");        // "twirl" with a number sets the twirl level
    // The parse changes the level at once, but the table waits for a render in lens mode.
    EXPECT_EQ(pe_lens_level, 100);
    render(2, in);
    EXPECT_EQ(pe_twirl_map_level[2], 90);
    // Channel 2 rendered as a twirl, so its lens table is still the one for 64 although the lens
    // level is now 100.
    EXPECT_EQ(pe_lens_map_level[2], 64);
    std::vector<int32_t> expect(PE_LENS_CELLS);
    pe_twirl_table_build(expect.data(), pe_twirl_turn(90));
    EXPECT_TRUE(std::equal(expect.begin(), expect.end(), pe_twirl_maps[2]));
    // Channel 3 in lens mode builds its own lens table; channel 2's stays as it was.
    PosteffectParams& t = fresh(3);
    t.lens_twirl = 1;
    render(3, in);
    // The level was set through channel 2 but is shared, so channel 3's first lens render finds
    // 100 against its recorded 64 and rebuilds.
    EXPECT_EQ(pe_lens_map_level[3], 100);
    EXPECT_EQ(pe_lens_map_level[2], 64);
    // The twirl level is 90 by now, yet channel 3 has not rendered a twirl and keeps its table for
    // 64.
    EXPECT_EQ(pe_twirl_map_level[3], 64);
    pe_lens_table_build(expect.data(), pe_lens_strength(100));
    EXPECT_TRUE(std::equal(expect.begin(), expect.end(), pe_lens_maps[3]));
}

// The window needs 440 * 440 = 193600 pixels of scratch and 320 * 241 is 77120, so the pass has to
// skip the effect rather than write past the buffer.
TEST_F(GeometryEffects, LensTwirlLeavesScreensTooSmallForTheWindowAlone) {
    // 440 x 440 does not fit a scratch frame of 320 x 241 pixels.
    start(320, 240, false);
    const auto in = distinct_picture();
    PosteffectParams& s = fresh(0);
    s.lens_twirl = s.twirl = 1;
    // Level 0 is far from the identity at 128, so a twirl that did run would show up in the
    // comparison.
    pe_twirl_level = 0;
    mouse(0, 100, 100);
    EXPECT_EQ(render(0, in), in);
}

// ---- FLIP, MIRROR, MIRROR SMOOTH ----

TEST_F(GeometryEffects, FlipOnBothAxesTurnsByHalfATurn) {
    // The odd size has a middle pixel that must land on itself: in 63 x 47, column 31 maps to 62 -
    // 31 = 31 and row 23 to 46 - 23 = 23.
    for (auto [w, h] : {std::pair{64, 48}, std::pair{63, 47}}) {
        start(w, h, false);
        const auto in = distinct_picture();
        PosteffectParams& s = fresh(0);
        s.flip_hor = s.flip_ver = 1;
        const auto out = render(0, in);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) ASSERT_EQ(px(out, x, y), px(in, w - 1 - x, h - 1 - y)) << w;
        // Index w * h is the first pixel after the picture, where a row loop running one too far
        // would write first.
        EXPECT_EQ(out[size_t(w) * size_t(h)], in[size_t(w) * size_t(h)]);  // the spare row untouched
    }
}

// The left half is copied in reverse over the right one, and the top half over the bottom one. At
// 64 columns, 31 is the last one kept and 32 is its first copy.
TEST_F(GeometryEffects, MirrorFoldsTheLeftAndTopHalves) {
    start(64, 48, false);
    const auto in = distinct_picture();
    PosteffectParams& s = fresh(0);
    s.mirror_hor = 1;
    auto out = render(0, in);
    for (int32_t y = 0; y < 48; ++y) {
        for (int32_t x = 0; x < 32; ++x) ASSERT_EQ(px(out, x, y), px(in, x, y));
        EXPECT_EQ(px(out, 63, y), px(in, 0, y));
        EXPECT_EQ(px(out, 32, y), px(in, 31, y));
    }
    // The same set is used again, so the horizontal mirror has to be off before the vertical one
    // is checked by itself.
    s.mirror_hor = 0;
    s.mirror_ver = 1;
    out = render(0, in);
    for (int32_t x = 0; x < 64; ++x) {
        EXPECT_EQ(px(out, x, 47), px(in, x, 0));
        EXPECT_EQ(px(out, x, 24), px(in, x, 23));
        EXPECT_EQ(px(out, x, 23), px(in, x, 23));
    }
}

namespace {
// Expected mix of pixel a with its partner b at band position v, from 0 to 255. The two weights
// are 127 - v / 2 and v / 2, so they add up to 127: v = 0 gives 127 and 0, v = 88 gives 83 and 44,
// v = 255 gives 0 and 127.
uint32_t blend_expected(uint32_t a, uint32_t b, int32_t v) {
    // The top byte comes from a alone; the loop below mixes the three lower bytes.
    uint32_t out = a & 0xff000000u;
    for (int sh = 0; sh < 24; sh += 8)
        out |= uint32_t(uint8_t(blend_row(127 - v / 2)[(a >> sh) & 255] + blend_row(v / 2)[(b >> sh) & 255])) << sh;
    return out;
}
}  // namespace

// The band is 256 columns around the middle, 512 to 767. Column 512 + i is mixed with column 768 -
// i at position i, so 600 is i = 88 with partner 680.
TEST_F(GeometryEffects, MirrorSmoothHorizontalBandAt1280) {
    start(1280, 64, false);
    const auto in = distinct_picture();
    PosteffectParams& s = fresh(0);
    s.mirror_hor_cross = 1;
    const auto out = render(0, in);
    for (int32_t y = 0; y < 64; ++y) {
        for (int32_t x = 0; x < 512; ++x) ASSERT_EQ(px(out, x, y), px(in, x, y));
        // Column 768 finally holds input column 511, yet the mix here uses the input's own 768.
        // The blend therefore has to read it before the mirrored copy overwrites it.
        EXPECT_EQ(px(out, 512, y), blend_expected(px(in, 512, y), px(in, 768, y), 0));
        EXPECT_EQ(px(out, 600, y), blend_expected(px(in, 600, y), px(in, 680, y), 88));
        // From i = 129 on the partner is a pixel this row already blended.
        EXPECT_EQ(px(out, 767, y), blend_expected(px(in, 767, y), px(out, 513, y), 255));
        // Columns 768 to 1279 are plain mirror images of 511 down to 0, with no blending.
        for (int32_t k = 0; k < 512; ++k) ASSERT_EQ(px(out, 1279 - k, y), px(in, k, y));
    }
}

// The band covers rows 112 to 367 whatever the height, and the upper part is then mirrored to the
// bottom. At 480 the band is centred, as 480 - 112 = 368; at 600 band and mirror image overlap in
// rows 232 to 367, so just the outer 112 rows are checked there.
TEST_F(GeometryEffects, MirrorSmoothVerticalBandStartsAtRow112) {
    for (int32_t h : {480, 600, 800}) {
        start(64, h, false);
        const auto in = distinct_picture();
        PosteffectParams& s = fresh(0);
        s.mirror_ver_cross = 1;
        const auto out = render(0, in);
        for (int32_t x = 0; x < 64; ++x) {
            for (int32_t y = 0; y < 112; ++y) {
                ASSERT_EQ(px(out, x, y), px(in, x, y)) << h;
                ASSERT_EQ(px(out, x, h - 1 - y), px(in, x, y)) << h;
            }
            if (h == 480) {
                // At height 480 the band is its own mirror image: row 112 pairs with 367, and 239
                // with 240.
                for (int32_t i = 0; i < 256; ++i) ASSERT_EQ(px(out, x, 112 + i), px(out, x, 367 - i)) << i;
            }
            if (h == 800) {
                // Between the band and its mirror image the picture stays.
                for (int32_t y = 368; y < 800 - 368; ++y) ASSERT_EQ(px(out, x, y), px(in, x, y)) << y;
                // At height 800 the image of row 112 is row 687 and that of row 367 is row 432,
                // which leaves rows 368 to 431 as they were.
                for (int32_t i = 0; i < 256; ++i) ASSERT_EQ(px(out, x, h - 113 - i), px(out, x, 112 + i));
            }
        }
    }
}

// A band 256 columns wide does not fit into 240, and one ending before row 368 does not fit into
// 360, so both effects must leave the picture alone.
TEST_F(GeometryEffects, MirrorSmoothLeavesScreensWithoutRoomForTheBandAlone) {
    start(240, 360, false);
    const auto in = distinct_picture();
    PosteffectParams& s = fresh(0);
    s.mirror_hor_cross = s.mirror_ver_cross = 1;
    EXPECT_EQ(render(0, in), in);
}

// Mode 1 goes from the effect at position 0 to the input at 255, and mode 2 runs the other way.
// With the effect switched off the mode and position must not matter.
TEST_F(GeometryEffects, ComboFadeModesBlendTheChangeInAndOut) {
    start(64, 48, false);
    const auto in = distinct_picture();
    PosteffectParams& s = fresh(0);
    s.flip_hor = 1;
    const auto flipped = render(0, in);
    struct Case {
        uint8_t on, mode;
        int32_t pos;
        int expect;  // 0 the flipped picture, 1 the input within one per byte, 2 the input exactly
    };
    for (const Case& k : {Case{1, 1, 0, 0}, Case{1, 1, 255, 1}, Case{1, 2, 0, 1}, Case{1, 2, 255, 0},
                          Case{0, 1, 100, 2}, Case{0, 2, 7, 2}}) {
        PosteffectParams& t = fresh(0);
        t.flip_hor = k.on;
        t.flip_hor_transition = k.mode;
        t.combo_fade_pos = k.pos;
        const auto out = render(0, in);
        if (k.expect == 0) {
            EXPECT_EQ(out, flipped);
        } else if (k.expect == 2) {
            EXPECT_EQ(out, in);
        } else {
            // Each of the four bytes is compared, the top one included. One step of difference is
            // allowed because the fade's weights do not reproduce the input exactly.
            for (size_t i = 0; i < 64 * 48; ++i)
                for (int sh = 0; sh < 32; sh += 8)
                    ASSERT_LE(std::abs(int((out[i] >> sh) & 255) - int((in[i] >> sh) & 255)), 1);
        }
    }
    // With the vertical flip fading, the top row too comes from the saved copy.
    PosteffectParams& t = fresh(0);
    t.flip_ver = 1;
    t.flip_ver_transition = 2;
    // Mode 2 at position 0 is the input end of the fade, so row 0, which the flip fills from the
    // bottom row, has to come back as the input's row 0.
    t.combo_fade_pos = 0;
    const auto out = render(0, in);
    for (int32_t x = 0; x < 64; ++x)
        for (int sh = 0; sh < 32; sh += 8)
            ASSERT_LE(std::abs(int((px(out, x, 0) >> sh) & 255) - int((px(in, x, 0) >> sh) & 255)), 1);
}

// ---- ZOOM2X ----

TEST_F(GeometryEffects, Zoom2xAnimatesInOverEightCallsAndOutAgain) {
    start(64, 48, false);
    const auto in = distinct_picture();
    PosteffectParams& s = fresh(0);
    s.zoom2x_mouse = 0;
    // The fixed point is halved with truncation to find the corner of the enlarged quarter: 21 / 2
    // = 10 and 13 / 2 = 6.
    s.zoom2x_pos_x = 21, s.zoom2x_pos_y = 13;
    pe_test_parse(0, "zoom2x");
    std::vector<uint32_t> previous = in;
    // One render advances the animation by one step, and each step must differ from the one
    // before, the first from the plain input.
    for (int call = 1; call <= 8; ++call) {
        bool exchanged = false;
        const auto out = render(0, in, &exchanged);
        EXPECT_TRUE(exchanged) << call;
        EXPECT_EQ(s.zoom2x_step, call);
        EXPECT_NE(out, previous) << call;
        previous = out;
    }
    // Call 8: the quarter from (10, 6) doubled.
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x) ASSERT_EQ(px(previous, x, y), px(in, 10 + x / 2, 6 + y / 2));
    EXPECT_EQ(render(0, in), previous);  // and it stays
    pe_test_parse(0, "zoom2x,off");
    // Seven calls count the step from 7 down to 1 and still draw into the other buffer. The eighth
    // reaches 0, returns the input and exchanges nothing.
    for (int call = 1; call <= 7; ++call) {
        bool exchanged = false;
        const auto out = render(0, in, &exchanged);
        EXPECT_TRUE(exchanged);
        EXPECT_NE(out, in);
        EXPECT_EQ(s.zoom2x_step, 8 - call);
    }
    bool exchanged = true;
    EXPECT_EQ(render(0, in, &exchanged), in);
    EXPECT_FALSE(exchanged);
    EXPECT_EQ(s.zoom2x_step, 0);
    // With the step back at 0 the row reports itself inactive, so a finished zoom out costs no
    // further passes.
    EXPECT_EQ(pe_table[10].active(s), 0);
}

// Each of the eight animation steps has its own source area, so all of them are checked with the
// fixed point in the corners and with the mouse off the screen.
TEST_F(GeometryEffects, Zoom2xReadsOnlyTheFrameWhereverItsFixedPointIs) {
    start(64, 48, false);
    const auto in = distinct_picture();
    // The set stops at the end of the picture and leaves the spare row's marker out, so a read one
    // row too far is caught.
    std::set<uint32_t> frame_pixels(in.begin(), in.begin() + 64 * 48);
    struct Case {
        uint8_t from_mouse;
        int32_t x, y;
        // The position expected in the set afterwards. Mouse positions are clamped to 0..63 and
        // 0..47 and then stored: (5000, -300) becomes (63, 0) and (-9, 900) becomes (0, 47).
        int32_t stored_x, stored_y;
    };
    for (const Case& k : {Case{0, 0, 0, 0, 0}, Case{0, 63, 47, 63, 47}, Case{1, 0, 0, 0, 0}, Case{1, 63, 47, 63, 47},
                          Case{1, 5000, -300, 63, 0}, Case{1, -9, 900, 0, 47}}) {
        PosteffectParams& s = fresh(0);
        s.zoom2x_mouse = k.from_mouse;
        if (k.from_mouse) mouse(0, k.x, k.y);
        else s.zoom2x_pos_x = k.x, s.zoom2x_pos_y = k.y;
        s.zoom2x = s.zoom2x_target = 1;
        for (int call = 1; call <= 8; ++call) {
            const auto out = render(0, in);
            for (size_t i = 0; i < 64 * 48; ++i) ASSERT_TRUE(frame_pixels.count(out[i])) << call << " " << k.x;
        }
        EXPECT_EQ(s.zoom2x_pos_x, k.stored_x);
        EXPECT_EQ(s.zoom2x_pos_y, k.stored_y);
    }
}

// ---- ZOOM ----

TEST_F(GeometryEffects, ZoomSize80At640x480ReadsTheCentre480x360) {
    start(640, 480, false);
    const auto in = distinct_picture();
    // Size 80 cuts 80 columns from each side and, in proportion, 80 * 480 / 640 = 60 rows from top
    // and bottom, leaving columns 80 to 559 and rows 60 to 419.
    pe_test_parse(0, "zoom,80");
    PosteffectParams& s = pe_test_set(0);
    const auto out = render(0, in);
    std::set<uint32_t> read;
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x) {
            const uint32_t v = px(out, x, y);
            read.insert(v);
            // Nearest pixel up and to the left: column 80 + 3x/4, row 60 + 3y/4.
            ASSERT_EQ(v, px(in, 80 + x * 3 / 4, 60 + y * 3 / 4)) << x << "," << y;
        }
    // With distinct input pixels the number of different values equals the number of source pixels
    // used, so none of the central 480 x 360 is skipped.
    EXPECT_EQ(read.size(), size_t(480 * 360));
    EXPECT_EQ(s.zoom_map_size, 80);
}

TEST_F(GeometryEffects, ZoomTableFollowsItsSizeLineAndASmoothZoomMakesTheNextSharpOneRebuild) {
    start(640, 480, false);
    const auto in = distinct_picture();
    fresh(1);
    pe_test_parse(1, "zoom_size,80");  // builds the channel's table at once
    PosteffectParams& s = pe_test_set(1);
    EXPECT_EQ(s.zoom_map_size, 80);
    // Table entries are byte offsets, hence the 4 per pixel: output pixel 0 reads column 80 of row
    // 60, which is 4 * 38480 = 153920.
    EXPECT_EQ(pe_zoom_maps[1][0], uint32_t(4 * (60 * 640 + 80)));
    const auto sharp = render(1, in);
    s.zoom_aa = 1;
    const auto smooth = render(1, in);
    // The smooth zoom leaves -1 as the recorded size. It equals no real size, so the next sharp
    // zoom has to rebuild.
    EXPECT_EQ(s.zoom_map_size, -1);
    EXPECT_NE(smooth, sharp);
    std::vector<uint32_t> direct(in.size());
    pe_zoom(direct.data(), in.data(), 80);
    // Just the picture is compared: the direct kernel call leaves zeros in its spare row, which
    // the rendered frame does not have there.
    EXPECT_TRUE(std::equal(direct.begin(), direct.begin() + 640 * 480, smooth.begin()));
    // The table is spoilt behind the cache's back: only a rebuild gives the sharp zoom again.
    std::fill(pe_zoom_maps[1], pe_zoom_maps[1] + 640 * 480, 0u);
    s.zoom_aa = 0;
    EXPECT_EQ(render(1, in), sharp);
    EXPECT_EQ(s.zoom_map_size, 80);
}

// ---- OFFSET ----

TEST_F(GeometryEffects, OffsetDoesNothingWithoutAMap) {
    start(64, 48, false);
    const auto in = distinct_picture();
    PosteffectParams& s = fresh(0);
    s.offset = 1;
    // 255 is full level and goes by the table made at load; 128 would need a table built for the
    // channel. Without a map neither may touch the frame.
    for (int32_t level : {255, 128}) {
        s.offset_level = level;
        bool exchanged = true;
        EXPECT_EQ(render(0, in, &exchanged), in);
        EXPECT_FALSE(exchanged);
    }
}

// An x map of 255 everywhere points each pixel at the last column, 63. A level moves it level /
// 255 of the way, rounded down.
TEST_F(GeometryEffects, OffsetLevel128MovesHalfWayToTheTarget) {
    start(64, 48, false);
    std::vector<uint8_t> x(64 * 48, 255), y(64 * 48, 0);
    for (int32_t r = 0; r < 48; ++r)
        for (int32_t c = 0; c < 64; ++c) y[size_t(r) * 64 + size_t(c)] = uint8_t(r * 255 / 47);  // row stays
    use_map(x, y);
    const auto in = distinct_picture();
    for (uint8_t smooth : {0, 1}) {
        PosteffectParams& s = fresh(0);
        s.offset = 1;
        s.offset_level = 128;
        s.offset_antialias = smooth;
        const auto out = render(0, in);
        EXPECT_EQ(s.offset_level_cache, 128);
        EXPECT_EQ(s.offset_map_cache, 0);
        for (int32_t r = 0; r < 48; ++r) {
            EXPECT_EQ(px(out, 0, r), px(in, 128 * 63 / 255, r));
            // Column 10 has 53 columns to go and covers 128 * 53 / 255 = 26 of them, so it reads
            // column 36. Smoothing must give the same pixel.
            EXPECT_EQ(px(out, 10, r), px(in, 10 + 128 * 53 / 255, r));
        }
    }
}

TEST_F(GeometryEffects, OffsetAtFullLevelUsesTheLoadTableAndCachesSkipRebuilds) {
    start(64, 48);
    const auto in = distinct_picture();
    // The load table is overwritten with byte offset 20, pixel 5, so a picture made of that pixel
    // alone proves that full level reads this very table.
    std::fill(map_table.begin(), map_table.end(), uint32_t(4 * 5));  // every pixel from pixel 5
    PosteffectParams& s = fresh(0);
    s.offset = 1;
    s.offset_antialias = 0;  // full level ignores it
    const auto full = render(0, in);
    for (size_t i = 0; i < 64 * 48; ++i) ASSERT_EQ(full[i], in[5]);
    // Full level builds no table for the channel, and -1 records that none is there.
    EXPECT_EQ(s.offset_level_cache, -1);
    // A level builds the channel's table once; the smoothing switch alone does not rebuild.
    s.offset_level = 90;
    const auto first = render(0, in);
    // The channel's table is overwritten without touching its cache fields. If the next render
    // shows pixel 7 everywhere, it used the table as it stood; a rebuild would have replaced these
    // entries.
    std::fill(pe_offset_maps[0], pe_offset_maps[0] + 64 * 48, uint32_t(4 * 7));
    s.offset_antialias = 1;
    const auto second = render(0, in);
    for (size_t i = 0; i < 64 * 48; ++i) ASSERT_EQ(second[i], in[7]);
    // One step of level is enough to miss the cache, and the rebuild wipes out the planted
    // entries.
    s.offset_level = 91;
    EXPECT_NE(render(0, in), second);
    EXPECT_NE(first, second);
}

// A follow-on pass applies another channel's set, caches and all, to this channel's tables.
TEST_F(GeometryEffects, AFollowOnSetZoomsAndOffsetsByItsOwnValuesOnThisChannelsTables) {
    start(640, 480);
    const auto in = distinct_picture();
    struct Case {
        // The two setups write the same fields with different values, so that a table left over
        // from one set is wrong for the other.
        void (*mine)(PosteffectParams&);
        void (*other)(PosteffectParams&);
    };
    const Case cases[] = {
        {[](PosteffectParams& s) { s.zoom_size = 80; }, [](PosteffectParams& s) { s.zoom_size = 120; }},
        {[](PosteffectParams& s) { s.offset = 1, s.offset_level = 100; },
         [](PosteffectParams& s) { s.offset = 1, s.offset_level = 150; }},
    };
    for (const Case& k : cases) {
        k.mine(fresh(0));
        k.other(fresh(2));
        const auto mine = render(0, in);
        // After these two renders each set's cache fields describe its own channel's table. That
        // is the trap: set 2 records a table that is in place for channel 2 but not for channel 0.
        const auto other = render(2, in);
        ASSERT_NE(mine, other);
        // Set 2 on channel 0's buffers, as slot_render's follow-on pass runs it.
        std::vector<uint32_t> f = in;
        uint32_t* p = f.data();
        ModuleCall call;
        // The slot selects the buffers and tables to work on, while state supplies the values.
        // Here they belong to different channels on purpose.
        call.slot = 0;
        call.state = &pe_test_set(2);
        call.frame = &p;
        posteffects_handler(MSG_RENDER, &call);
        // The effect drew into the scratch buffer and exchanged the pointers, so p is now the
        // former scratch frame and frame_scratch[0] points into f.
        ASSERT_NE(p, f.data());
        EXPECT_TRUE(std::equal(p, p + 640 * 480, other.begin()));
        // Gives the scratch buffer back to channel 0. Otherwise frame_scratch[0] would point into
        // f, which is freed at the end of this round.
        frame_scratch[0] = p;
        // Channel 0's table now holds set 2's values, so its own set must notice that and rebuild
        // although its own fields have not changed.
        EXPECT_EQ(render(0, in), mine);  // and channel 0's own set again
    }
}

// ---- SHIFT ----

TEST_F(GeometryEffects, ShiftMovesRightAndUpWithWrap) {
    start(64, 48, false);
    const auto in = distinct_picture();
    struct Case {
        int32_t pos_x, pos_y;
        int32_t stored_x, stored_y;
    };
    // Positions are wrapped into the screen and stored back: -1 becomes 63, 130 becomes 130 - 128
    // = 2, and -50 becomes -50 + 96 = 46.
    for (const Case& k : {Case{10, 0, 10, 0}, Case{-1, 0, 63, 0}, Case{0, 5, 0, 5}, Case{130, -50, 2, 46}}) {
        PosteffectParams& s = fresh(0);
        s.pos_x = k.pos_x, s.pos_y = k.pos_y;
        const auto out = render(0, in);
        EXPECT_EQ(s.pos_x, k.stored_x);
        EXPECT_EQ(s.pos_y, k.stored_y);
        // Moving right means reading further left, and moving up means reading further down. The +
        // 64 keeps the left side of % from going negative, since x - stored_x can be as low as
        // -63.
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x)
                ASSERT_EQ(px(out, x, y), px(in, (x - k.stored_x + 64) % 64, (y + k.stored_y) % 48)) << k.pos_x;
    }
    // The reset state is active (pos_gen 12) and exchanges nothing while the generators rest.
    PosteffectParams& s = fresh(0);
    EXPECT_NE(pe_table[34].active(s), 0);
    bool exchanged = true;
    EXPECT_EQ(render(0, in, &exchanged), in);
    EXPECT_FALSE(exchanged);
}

// ---- 3D SPHERE, VERTICAL 3D ----

TEST_F(GeometryEffects, SphereAndVertical3dCallTheirKernelsWithTheLevel) {
    start(640, 480, false);
    const auto in = distinct_picture();
    using Direct = void (*)(uint32_t** frame, int32_t channel);
    struct Case {
        void (*setup)(PosteffectParams&);
        Direct direct;  // null: the frame stays
    };
    // The third case stores 300 & 255 = 44, the size its direct call passes. Type 5 selects no
    // kernel, so its frame must come back unchanged.
    const Case cases[] = {
        {[](PosteffectParams& s) { s.sphere3d = 1, s.sphere3d_size = 120, s.sphere3d_type = 1; },
         [](uint32_t** f, int32_t c) { pe_3dsphere(f, c, 120, 1, false); }},
        {[](PosteffectParams& s) { s.vertical3d = 1, s.vertical3d_size = 50; },
         [](uint32_t** f, int32_t c) { pe_vertical3d_line_luma(f, c, 50); }},
        {[](PosteffectParams& s) { s.vertical3d = 1, s.vertical3d_size = 300 & 255, s.vertical3d_type = 2; },
         [](uint32_t** f, int32_t c) { pe_vertical3d_wire_luma(f, c, 44); }},
        {[](PosteffectParams& s) { s.vertical3d = 1, s.vertical3d_size = 90, s.vertical3d_type = 4; },
         [](uint32_t** f, int32_t c) { pe_vertical3d_alfa_luma(f, c, 90); }},
        {[](PosteffectParams& s) { s.vertical3d = 1, s.vertical3d_size = 90, s.vertical3d_type = 5; }, nullptr},
    };
    for (const Case& k : cases) {
        PosteffectParams& s = fresh(2);
        k.setup(s);
        // The scratch frame is cleared before both runs, so that they start from the same contents
        // and leftovers of an earlier case cannot make them differ.
        std::fill(frame_scratch[2], frame_scratch[2] + in.size(), 0u);
        const auto out = render(2, in);
        if (!k.direct) {
            EXPECT_EQ(out, in);
            continue;
        }
        std::vector<uint32_t> expect = in;
        uint32_t* p = expect.data();
        std::fill(frame_scratch[2], frame_scratch[2] + expect.size(), 0u);
        k.direct(&p, 2);
        EXPECT_TRUE(std::equal(p, p + 640 * 480, out.begin()));
        // If the kernel exchanged the buffers, frame_scratch[2] points into expect. They are
        // swapped back before that vector is freed.
        if (p != expect.data()) swap_frame_buffers(&p, &frame_scratch[2]);
    }
}

// ---- STRETCH ----

TEST_F(GeometryEffects, StretchMovesTheCornersByTheLevel) {
    start(320, 200, false);
    const auto in = distinct_picture();
    // True if the column is zero from row y0 up to but not including y1. It works as a test for
    // uncovered area because the input has no zero pixel.
    const auto black_column = [](const std::vector<uint32_t>& f, int32_t x, int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y)
            if (px(f, x, y) != 0) return false;
        return true;
    };
    {  // "hor" 118: corners at 10 and w - 11, black outside
        PosteffectParams& s = fresh(0);
        // The corners move by level - 128, here -10, so the picture shrinks to columns 10 to 309.
        // The border columns themselves are left out of the checks below.
        s.stretch = 1, s.stretch_level = 118;
        const auto out = render(0, in);
        for (int32_t x = 0; x < 10; ++x) EXPECT_TRUE(black_column(out, x, 0, 200)) << x;
        for (int32_t x = 310; x < 320; ++x) EXPECT_TRUE(black_column(out, x, 0, 200)) << x;
        for (int32_t x = 11; x < 309; ++x) ASSERT_FALSE(black_column(out, x, 0, 200)) << x;
    }
    {  // "hor" 138: corners at -10 and w + 9; the picture overflows, nothing black
        PosteffectParams& s = fresh(0);
        s.stretch = 1, s.stretch_level = 138;
        const auto out = render(0, in);
        for (int32_t x = 0; x < 320; ++x) ASSERT_FALSE(black_column(out, x, 0, 200)) << x;
        // Column 0 lies 10 of w + 19 pixels in from the left corner: about input column 9.4 (the
        // filler's sampling may land on either neighbour, and on row 100 or 101).
        const auto near = [&](int32_t x, int32_t from) {
            for (int32_t dx : {0, 1})
                for (int32_t y : {100, 101})
                    if (px(out, x, 100) == px(in, from + dx, y)) return true;
            return false;
        };
        // Column 160 lies 170 of 339 pixels in, about input column 160.0, and 318 lies 328 in,
        // about 308.7. Each falls between the two neighbours that near accepts.
        EXPECT_TRUE(near(0, 9));
        EXPECT_TRUE(near(318, 308));
        EXPECT_TRUE(near(160, 159));
    }
    {  // "skew_hor" 148: top edge -20..w-21, bottom edge 20..w+19
        PosteffectParams& s = fresh(0);
        s.stretch = 1, s.stretch_level = 148, s.stretch_type = 2;
        const auto out = render(0, in);
        // The top right corner sits at column 299, so the top row is empty beyond it; column 300
        // is skipped as an edge pixel.
        for (int32_t x = 301; x < 320; ++x) EXPECT_EQ(px(out, x, 0), 0u) << x;
        EXPECT_NE(px(out, 298, 0), 0u);
        // Row 198 is one above the bottom edge, so the slanted left side is at about column 19.8
        // there, and columns 0 to 18 are surely empty.
        for (int32_t x = 0; x < 19; ++x) EXPECT_EQ(px(out, x, 198), 0u) << x;
        EXPECT_NE(px(out, 22, 198), 0u);
    }
    {  // "skew_ver" 108: the left edge up 20 rows, the right edge down 20
        PosteffectParams& s = fresh(0);
        s.stretch = 1, s.stretch_level = 108, s.stretch_type = 3;
        const auto out = render(0, in);
        // The left edge now ends at row 179 and the right edge starts at row 20, so the empty
        // corners are at the bottom left and top right. Rows next to the edges are again left out.
        for (int32_t y = 181; y < 200; ++y) EXPECT_EQ(px(out, 0, y), 0u) << y;
        for (int32_t y = 0; y < 19; ++y) EXPECT_EQ(px(out, 319, y), 0u) << y;
        EXPECT_NE(px(out, 318, 22), 0u);
        EXPECT_NE(px(out, 0, 178), 0u);
    }
    // Level 128 without modulation is inactive.
    PosteffectParams& s = fresh(0);
    s.stretch = 1;
    // At 128 the corners do not move, so the row is skipped instead of redrawing the same picture.
    EXPECT_EQ(pe_table[41].active(s), 0);
    bool exchanged = true;
    EXPECT_EQ(render(0, in, &exchanged), in);
    EXPECT_FALSE(exchanged);
}

// ---- ROTATE 90 ----

TEST_F(GeometryEffects, Rotate90TurnsTheCentralSquare) {
    start(640, 480, false);
    const auto in = distinct_picture();
    for (uint8_t dir : {0, 1}) {
        PosteffectParams& s = fresh(0);
        s.rotate_90 = 1;
        s.rotate_90_dir = dir;
        bool exchanged = false;
        const auto out = render(0, in, &exchanged);
        EXPECT_TRUE(exchanged);
        for (int32_t k = 0; k < 480; ++k) {
            for (int32_t x = 0; x < 80; ++x) {
                ASSERT_EQ(px(out, x, k), 0u);
                ASSERT_EQ(px(out, 639 - x, k), 0u);
            }
            for (int32_t i = 0; i < 480; ++i) {
                // For direction 0 the input's bottom left pixel (80, 479) goes to the top left
                // (80, 0), a clockwise turn. Direction 1 sends it to the bottom right (559, 479),
                // the same picture turned by a further half turn.
                const uint32_t v = px(in, 80 + k, 479 - i);
                if (dir == 0) ASSERT_EQ(px(out, 80 + i, k), v) << i << "," << k;
                else ASSERT_EQ(px(out, 80 + 479 - i, 479 - k), v) << i << "," << k;
            }
        }
    }
}

// The rotated picture goes to the scratch frame and is enlarged back into the frame, so unlike the
// plain rotation this one ends without an exchange.
TEST_F(GeometryEffects, Rotate90ZoomEnlargesTheRotatedWindowInPlace) {
    start(640, 480, false);
    const auto in = distinct_picture();
    PosteffectParams& s = fresh(0);
    s.rotate_90 = 1;
    const auto rotated = render(0, in);
    s.rotate_90_zoom = 1;
    bool exchanged = true;
    const auto out = render(0, in, &exchanged);
    EXPECT_FALSE(exchanged);
    // The scratch frame keeps the rotated picture; the frame is its window enlarged, alpha kept.
    EXPECT_TRUE(std::equal(rotated.begin(), rotated.begin() + 640 * 480, frame_scratch[0]));
    // Begins as a copy of the input because the scaler leaves the target's top byte alone; a
    // zeroed target would give the wrong alpha.
    std::vector<uint32_t> expect = in;
    // The source window starts at column 20 of row 20 in the rotated picture, pixel 20 * 640 + 20
    // = 12820.
    gfx_scale_bilinear(expect.data(), 640, 480, rotated.data() + 20 * 640 + 20, 640, 320, 640, 640);
    EXPECT_EQ(out, expect);
    for (size_t i = 0; i < 640 * 480; ++i) ASSERT_EQ(out[i] >> 24, in[i] >> 24);
}

// The square has the height of the screen, 720, which leaves (1280 - 720) / 2 = 280 columns on
// each side; the picture fills 280 to 999.
TEST_F(GeometryEffects, Rotate90At1280x720LeavesBarsOf280Columns) {
    start(1280, 720, false);
    const auto in = distinct_picture();
    PosteffectParams& s = fresh(3);
    s.rotate_90 = 1;
    const auto out = render(3, in);
    for (int32_t y = 0; y < 720; ++y) {
        for (int32_t x = 0; x < 280; ++x) ASSERT_EQ(px(out, x, y) | px(out, 1279 - x, y), 0u);
        ASSERT_NE(px(out, 280, y), 0u);
        ASSERT_NE(px(out, 999, y), 0u);
    }
}

// ---- every row at the show's sizes ----

TEST_F(GeometryEffects, GoldenChecksumsAt1280x720) {
    start(1280, 720);
    mouse(0, 700, 333);
    const auto in = geometry_picture();
    for (const GeometryCase& k : geometry_cases()) {
        // A fresh set for each case keeps the earlier case's switches out, while the channel's
        // tables and scratch frame carry over from one case to the next.
        k.setup(fresh(0));
        const uint32_t sum = geometry_checksum(render(0, in));
        EXPECT_EQ(sum, k.checksum_1280x720) << k.name;
    }
}

TEST_F(GeometryEffects, EveryRowAloneAndAllChainedAtTheShowSizes) {
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        start(w, h);
        const auto in = geometry_picture();
        for (int32_t m : {0, 1}) {
            // The mouse sits in the bottom left corner first and in the top right one next, so
            // effects that follow it work with windows hanging over two edges.
            mouse(1, m ? w - 1 : 0, m ? 0 : h - 1);
            for (const GeometryCase& k : geometry_cases()) {
                k.setup(fresh(1));
                const auto out = render(1, in);
                EXPECT_NE(out, in) << k.name << " " << w;
            }
            // One set collects the setups of the cases, so their rows run one after another in a
            // single render. The names are wrapped in std::string to compare text rather than
            // pointers.
            PosteffectParams& s = fresh(1);
            for (const GeometryCase& k : geometry_cases())
                if (std::string(k.name) != "zoom_aa" && std::string(k.name) != "rotate_90_ccw_zoom") k.setup(s);
            EXPECT_NE(render(1, in), in) << w;
        }
    }
}
