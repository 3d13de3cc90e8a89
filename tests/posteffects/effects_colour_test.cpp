// The colour group's rows: the worked values of each effect, driven through pe_table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "core/engine.h"
#include "kernels/streaming.h"
#include "platform/crt_rand.h"
#include "posteffects/effects_colour.h"
#include "posteffects/module.h"
#include "tests/posteffects/effects_colour_fixture.h"
#include "tests/posteffects/kernels1_pipeline.h"
#include "tests/posteffects/pe_fixture.h"

namespace {
// The fourth byte is zero, and the tests compare whole pixels with this word. They therefore also
// check that threshold and dither write the fourth byte and do not keep the input's.
constexpr uint32_t WHITE = 0x00FFFFFFu;

// Shift binds tighter than the mask, so this is (p >> 8k) & 255. Blue is k = 0, green 1, red 2:
// byte_of(0x00102030, 1) gives 0x20.
uint32_t byte_of(uint32_t p, int k) { return p >> (8 * k) & 255; }

// The module is restarted at 64 x 48 before each test body. The shared tables are a member, so
// they are built before SetUp runs and outlive the test body. A test that needs another picture
// size calls start() again before it makes its frames, because the frame helpers size them by the
// current screen.
class EffectsColourTest : public ::testing::Test {
protected:
    void start(int w = 64, int h = 48) { ASSERT_TRUE(pe_test_start(w, h)); }
    void SetUp() override { start(); }
    // Returns the live set, not a copy, so fields written here stay for later passes of a loop. A
    // test that moves on to another case has to put back the fields that would still count.
    PosteffectParams& set(int channel = 0) { return pe_test_set(channel); }
    Kernels1Shared shared;  // stand-in blend table and the difference tables
};

// ---- THRESHOLD, POSTERIZE, DITHER ----

TEST_F(EffectsColourTest, ThresholdSplitsByBrightnessOrByEachByte) {
    // With mix 0 the sum of the three colour bytes is compared with 3 x (255 - level) and equality
    // is high. With mix 1 each byte is compared alone and equality is low, so at level 128 a byte
    // of 127 gives 0 and 128 gives 255.
    struct Case {
        uint8_t mix;
        int32_t level;
        uint32_t in, want;
    };
    const Case cases[] = {
        {0, 0, WHITE, WHITE},         // level 0 keeps only pure white
        {0, 0, 0x00FFFFFEu, 0},       //   one step below is low
        {0, 255, 0x00000001u, WHITE}, // level 255: everything but black is high
        {0, 255, 0x00000000u, 0},
        {0, 128, 0x7F808080u, WHITE}, // sum 384 >= 3 x 127: high, the fourth byte replaced too
        {0, 128, 0x007F7F7Fu, WHITE}, // sum 381: exactly 3 x (255 - 128) is high
        {0, 128, 0x007F7F7Eu, 0},
        {1, 128, 0x00807F00u, 0x00FF0000u},  // rgb: each byte above 127 takes the high byte
    };
    for (const Case& c : cases) {
        set().trashhold = 1, set().trashhold_mix = c.mix, set().trashhold_level = c.level;
        std::vector<uint32_t> f = colour_frame(c.in);
        colour_apply(ROW_THRESHOLD, 0, f);
        EXPECT_EQ(f[0], c.want) << std::hex << "mix " << int(c.mix) << " level " << std::dec << c.level << " in "
                              << std::hex << c.in;
    }
    // The colour fields pick the two colours, alpha 0.
    set().trashhold_mix = 0, set().trashhold_level = 128;
    set().high_color_r = 10, set().high_color_g = 20, set().high_color_b = 30;
    set().low_color_r = 1, set().low_color_g = 2, set().low_color_b = 3;
    // Both pixels come in with a fourth byte of FF, so the zero top bytes expected below show that
    // it is replaced. Pixel 0 has the sum 765 and takes the high colour 10, 20, 30; pixel 1 has
    // the sum 0 and takes the low colour.
    std::vector<uint32_t> f = colour_frame(0xFFFFFFFFu);
    colour_at(f, 1, 0) = 0xFF000000u;
    colour_apply(ROW_THRESHOLD, 0, f);
    EXPECT_EQ(f[0], 0x000A141Eu);
    EXPECT_EQ(f[1], 0x00010203u);
}

TEST_F(EffectsColourTest, TheComboCrossfadeBlendsTheUnprocessedPictureBack) {
    // Threshold turns grey 100 black; the blend moves each byte back towards 100.
    struct Case {
        uint8_t transition;
        int32_t pos;
        uint32_t want_byte;  // of blue, green and red
    };
    // The picture's weight out of 256 is the position for transition 1 and 255 minus the position
    // for transition 2. Position 128 fading out and 127 fading in both weigh 128, and 100 x 128 /
    // 256 = 50. The weight stops at 255, so a dark result comes back to 99 and not to 100.
    const Case cases[] = {
        {0, 200, 0},            // no transition: no blend
        {1, 0, 0},              // fading out at position 0: the effect in full
        {2, 0, 100 * 255 / 256},  // fading in at position 0: 255/256 of the way back
        {1, 128, 50},           // half way either way
        {2, 127, 50},
        {3, 100, 0},            // other values blend nothing
    };
    for (const Case& c : cases) {
        set().trashhold = 1, set().trashhold_level = 0;
        set().trashhold_transition = c.transition, set().combo_fade_pos = c.pos;
        // Grey 100 sums to 300, below the 765 that level 0 asks for, so the processed pixel is
        // black and the result is the picture's share alone.
        std::vector<uint32_t> f = colour_frame(0x00646464u);
        colour_apply(ROW_THRESHOLD, 0, f);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(byte_of(f[0], k), c.want_byte) << "transition " << int(c.transition) << " pos " << c.pos;
    }
    // DITHER and DIFFERENCE blend the same way.
    set().trashhold = 0;
    set().dither = 1, set().dither_type = 0, set().dither_transition = 2, set().combo_fade_pos = 0;
    std::vector<uint32_t> f = colour_frame(0x00646464u);
    colour_apply(ROW_DITHER, 0, f);
    // The floor rounds a negative difference away from zero: -155 x 255 / 256 becomes -155, so a
    // lit cell lands on 100 exactly, while a dark cell coming up from 0 stops one short.
    EXPECT_EQ(byte_of(f[0], 0), 100u);  // cell 0 lit: 255 + floor((100 - 255) x 255 / 256)
    EXPECT_EQ(byte_of(colour_at(f, 1, 0), 0), 99u);  // cell 128 dark: 0 + floor(100 x 255 / 256)
    set().difference = 1, set().difference_transition = 1, set().combo_fade_pos = 255;
    f = colour_frame(0x00646464u);
    // Effect and picture are equal here, so the blend adds nothing at any weight and 100 is
    // expected exactly.
    colour_apply(ROW_DIFFERENCE, 0, f);  // the first difference against a cleared history is the picture
    EXPECT_EQ(byte_of(f[0], 1), 100u);
}

TEST_F(EffectsColourTest, PosterizeLowersEachColourByteToItsStep) {
    struct Case {
        int32_t step;
        uint32_t byte, want;
    };
    // A byte loses its remainder by the step: 191 at step 64 loses 63 and gives 128. Step 200
    // leaves two values, 0 and 200. Step 0 must leave the byte alone and not divide by zero. The
    // fourth byte AB is kept throughout.
    const Case cases[] = {{1, 77, 77}, {64, 63, 0}, {64, 64, 64}, {64, 191, 128}, {64, 255, 192},
                          {200, 199, 0}, {200, 255, 200}, {0, 77, 77}};
    for (const Case& c : cases) {
        set().posterize = 1, set().posterize_level = c.step;
        std::vector<uint32_t> f = colour_frame(0xAB000000u | c.byte << 16 | c.byte << 8 | c.byte);
        colour_apply(ROW_POSTERIZE, 0, f);
        EXPECT_EQ(f[0], 0xAB000000u | c.want << 16 | c.want << 8 | c.want) << "step " << c.step << " byte " << c.byte;
    }
    // Step 64 over every byte gives only 0, 64, 128 and 192.
    set().posterize_level = 64;
    std::vector<uint32_t> f = colour_test_picture();
    colour_apply(ROW_POSTERIZE, 0, f);
    for (size_t i = 0; i < size_t(screen_width) * size_t(screen_height); ++i)
        for (int k = 0; k < 3; ++k) ASSERT_EQ(byte_of(f[i], k) % 64, 0u);
}

TEST_F(EffectsColourTest, DitherOnGreyHundredLightsSevenOfSixteenCells) {
    // Type 0's cells below 100 are 0, 16, 32, 48, 64, 80, 96 at these (x mod 4, y mod 4).
    const std::set<std::pair<int, int>> lit = {{0, 0}, {2, 2}, {2, 0}, {0, 2}, {1, 1}, {3, 3}, {3, 1}};
    // Width 66 is sixteen tiles of four columns and two columns over, and height 9 leaves one row
    // over, so the pattern has to carry on through partial tiles in both directions.
    for (int32_t width : {64, 66}) {  // the columns after the last whole tile too
        start(width, 9);
        set().dither = 1, set().dither_type = 0, set().dither_level = 0;
        set().low_color_r = 5;
        std::vector<uint32_t> f = colour_frame(0x00646464u);
        colour_apply(ROW_DITHER, 0, f);
        // Low red is 5, so a dark cell reads 0x00050000. That tells a pixel written with the low
        // colour from one that was merely cleared.
        for (int32_t y = 0; y < screen_height; ++y)
            for (int32_t x = 0; x < width; ++x)
                ASSERT_EQ(colour_at(f, x, y), lit.count({x % 4, y % 4}) ? WHITE : 0x00050000u) << x << "," << y;
    }
}

TEST_F(EffectsColourTest, DitherTilesTheSixteenMatrixAcrossTheRow) {
    // Type 3 on grey 100, 70 columns: pixel (x, y) is lit where entry (x mod 16, y mod 16) < 100.
    start(70, 20);
    set().dither = 1, set().dither_type = 3, set().dither_level = 0;
    std::vector<uint32_t> f = colour_frame(0x00646464u);
    colour_apply(ROW_DITHER, 0, f);
    // The store is read after the call because the row leaves the matrix it used there. At level 0
    // the entries are not pressed, so they can be compared with the grey directly. 70 columns and
    // 20 rows end in partial tiles.
    const uint8_t* m = pe_dither_stores[0].m16;
    for (int32_t y = 0; y < screen_height; ++y)
        for (int32_t x = 0; x < screen_width; ++x)
            ASSERT_EQ(colour_at(f, x, y), m[(y % 16) * 16 + x % 16] < 100 ? WHITE : 0u) << x << "," << y;
    // The loop above takes its expected values from the store itself. These two fixed entries tie
    // the matrix down: 0 in the centre and 255 in the corner.
    EXPECT_EQ(m[8 * 16 + 8], 0);
    EXPECT_EQ(m[0], 255);
}

TEST_F(EffectsColourTest, DitherAtAModulatedLevelOf128IsAPlainThreshold) {
    // The generator lifts level 0 past 128: clamped to 128, every cell becomes 128.
    std::vector<uint32_t> ramp = colour_frame();
    for (int32_t y = 0; y < screen_height; ++y)
        for (int32_t x = 0; x < screen_width; ++x) {
            // The values run from 0 to 63 x 4 + 47 = 299 before the mask, so all 256 greys occur,
            // 128 and 129 among them, where the comparison turns from dark to lit.
            const uint32_t v = uint32_t(x * 4 + y) & 255;
            colour_at(ramp, x, y) = v << 16 | v << 8 | v;
        }
    // At level 128 the pressing factor (128 - level) / 128 is 0, so the matrix drops out of the
    // result and every type, the randomly drawn one included, must give the same picture.
    for (uint8_t type = 0; type < PE_DITHER_TYPES; ++type) {
        set().dither = 1, set().dither_type = type, set().dither_level = 0, set().dither_level_gen = 1;
        set().gens[0].output = 500;
        std::vector<uint32_t> f = ramp;
        colour_apply(ROW_DITHER, 0, f);
        for (size_t i = 0; i < size_t(screen_width) * size_t(screen_height); ++i)
            ASSERT_EQ(f[i], (ramp[i] & 255) > 128 ? WHITE : 0u) << "type " << int(type) << " pixel " << i;
    }
}

TEST_F(EffectsColourTest, DitherTypeFourDrawsEachValueOnceAndANewMatrixEachCall) {
    set().dither = 1, set().dither_type = 4, set().dither_level = 0;
    // A fixed seed keeps the drawn matrices, and with them the inequality check below, the same
    // from run to run.
    crt_srand(7);
    std::vector<uint32_t> f = colour_frame();
    colour_apply(ROW_DITHER, 0, f);
    // The matrix is copied out before the second call, which draws a new one into the same store.
    std::vector<uint8_t> first(std::begin(pe_dither_stores[0].m16), std::end(pe_dither_stores[0].m16));
    std::vector<uint8_t> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    // Place i of 256 sorted entries holds i, which leaves no room for a repeated or a missing
    // value.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(sorted[size_t(i)], i == 0 ? 0 : i) << i;
    colour_apply(ROW_DITHER, 0, f);
    EXPECT_NE(first, std::vector<uint8_t>(std::begin(pe_dither_stores[0].m16), std::end(pe_dither_stores[0].m16)));
    // A type past the list changes no pixel.
    set().dither_type = 5;
    f = colour_test_picture();
    const std::vector<uint32_t> before = f;
    colour_apply(ROW_DITHER, 0, f);
    EXPECT_EQ(f, before);
}

TEST_F(EffectsColourTest, DitherPressesTheMatrixTowardsTheMiddle) {
    // Type 2's centre cell 0 pressed at level 64: 128 + (0 - 128) x 64 / 128 = 64.
    set().dither = 1, set().dither_type = 2, set().dither_level = 64;
    std::vector<uint32_t> f = colour_frame();
    colour_apply(ROW_DITHER, 0, f);
    // The picture plays no part here: the test reads the matrix the row left in the store. The
    // corner goes from 255 to 128 + 63 = 191, as 127 x 64 / 128 is cut from 63.5 to 63.
    EXPECT_EQ(pe_dither_stores[0].m8[4 * 8 + 4], 64);
    EXPECT_EQ(pe_dither_stores[0].m8[0], 128 + 127 * 64 / 128);
    set().dither_type = 3;
    colour_apply(ROW_DITHER, 0, f);
    EXPECT_EQ(pe_dither_stores[0].m16[8 * 16 + 8], 64);
}

// ---- NEGA, STROBO ----

TEST_F(EffectsColourTest, HardStrobeInvertsTheSecondHalfOfItsPeriod) {
    set().strobo = 1, set().strobo_delay = 2;
    // The period is 2 x (delay + 1) frames. With delay 2 the counter runs 0 to 5 and the picture
    // is inverted from 3 upwards. The counter steps before it is used, so the first frame already
    // shows 1.
    const int counters[] = {1, 2, 3, 4, 5, 0, 1, 2, 3};
    for (int counter : counters) {
        // A new black frame for each step, because the row writes in place and an inverted frame
        // would otherwise be inverted back.
        std::vector<uint32_t> f = colour_frame(0);
        colour_apply(ROW_STROBO, 0, f);
        EXPECT_EQ(set().strobo_counter, counter);
        EXPECT_EQ(byte_of(f[0], 0), counter >= 3 ? 254u : 0u) << "counter " << counter;  // level 255: 255 x 255 / 256
    }
    // Delay 0: every second frame.
    set().strobo_delay = 0, set().strobo_counter = 0;
    // The period is now two frames and the counter shows 1, 0, 1, 0, so frames 0 and 2 are
    // inverted.
    for (int i = 0; i < 4; ++i) {
        std::vector<uint32_t> f = colour_frame(0);
        colour_apply(ROW_STROBO, 0, f);
        EXPECT_EQ(f[0] != 0, i % 2 == 0) << i;
    }
}

TEST_F(EffectsColourTest, FadedStrobeSwingsAndFadesOutWhenSwitchedOff) {
    pe_test_parse(0, "strobo_xfd,on");
    pe_test_parse(0, "strobo_delay,2");
    pe_test_parse(0, "strobo");
    // Advances the strobe by one frame and returns the blue byte of a black picture, which grows
    // with the strobe's level.
    auto step = [&] {
        std::vector<uint32_t> f = colour_frame(0);
        colour_apply(ROW_STROBO, 0, f);
        return int(byte_of(f[0], 0));
    };
    auto shown = [](int level) { return 255 * level / 256; };  // black inverted by the level
    // The level is 255 x count / 6 cut to a whole number, where 6 is 2 x (delay + 1). The count
    // climbs to 6, falls to 0 and climbs again, so a full swing takes twelve frames; the last
    // three entries leave it at 3.
    for (int level : {42, 85, 127, 170, 212, 255, 212, 170, 127, 85, 42, 0, 42, 85, 127})
        EXPECT_EQ(step(), shown(level)) << level;
    // The fade-out list below holds only if it starts from count 3, hence an assert that stops the
    // test.
    ASSERT_EQ(set().strobo_fade_counter, 3);
    pe_test_parse(0, "strobo,off");
    // The switch is off, yet the row stays active while the fade count is above 0. The count then
    // falls by one a frame, 2, 1, 0, giving levels 85, 42 and 0, and the row goes inactive.
    EXPECT_TRUE(pe_table[ROW_STROBO].active(set()));
    for (int level : {85, 42, 0}) EXPECT_EQ(step(), shown(level)) << level;
    EXPECT_FALSE(pe_table[ROW_STROBO].active(set()));
}

TEST_F(EffectsColourTest, AStrobeSwitchedToHardAndOffStops) {
    // A fade count left over from the faded strobe must not keep a switched-off strobe running.
    set().strobo = 0, set().strobo_xfd = 0, set().strobo_fade_counter = 3, set().strobo_delay = 0;
    // The leftover count alone keeps the row active here, with both the strobe and its fade
    // switched off. Without this the test would not reach the case it is about.
    ASSERT_TRUE(pe_table[ROW_STROBO].active(set()));
    std::vector<uint32_t> f = colour_frame(0);
    // With delay 0 the period is two frames, so two calls take in both halves of it.
    for (int i = 0; i < 2; ++i) colour_apply(ROW_STROBO, 0, f);
    EXPECT_EQ(f[0], 0u);
    EXPECT_FALSE(pe_table[ROW_STROBO].active(set()));
}

TEST_F(EffectsColourTest, NegaInvertsColoursAndKeepsTheFourthByte) {
    set().nega = 1;
    // Nega gives 255 - v exactly, 0x10 to 0xEF, where the strobe at level 255 falls one short on
    // black.
    std::vector<uint32_t> f = colour_frame(0x80102030u);
    colour_apply(ROW_NEGA, 0, f);
    EXPECT_EQ(f[0], 0x80EFDFCFu);
}

// ---- DIFFERENCE, COUNTOUR, HUE ----

TEST_F(EffectsColourTest, DifferenceOfAStillPictureTurnsBlack) {
    for (uint8_t grey : {0, 1}) {
        // The restart gives the second grey setting a clear history too. Otherwise its first frame
        // would meet the history left by the pass before.
        start();
        set().difference = 1, set().difference_type = 0, set().gray = grey;
        const std::vector<uint32_t> still = colour_test_picture();
        std::vector<uint32_t> f = still;
        colour_apply(ROW_DIFFERENCE, 0, f);
        // Shows that the first difference is not black already, so the black result of the second
        // frame comes from the history.
        EXPECT_NE(colour_checksum(f), colour_checksum(colour_frame(0))) << "first frame against a clear history";
        // The row wrote its result over f, so the still picture has to be put back before the
        // second call.
        f = still;
        colour_apply(ROW_DIFFERENCE, 0, f);
        for (size_t i = 0; i < size_t(screen_width) * size_t(screen_height); ++i)
            ASSERT_EQ(f[i] & 0x00FFFFFFu, 0u) << "grey " << int(grey) << " pixel " << i;
    }
}

TEST_F(EffectsColourTest, CountourPicksTheKernelAndSubModeByType) {
    // Types 0 to 2 go to the luma kernel and 3 to 6 to the rgb kernel, with type modulo 3 as the
    // sub-mode. Type 6 therefore expects the same picture as type 3.
    for (uint8_t type = 0; type < 7; ++type) {
        set().countour = 1, set().countour_type = type, set().countour_step = 48;
        std::vector<uint32_t> f = colour_test_picture();
        colour_apply(ROW_COUNTOUR, 0, f);
        std::vector<uint32_t> want = colour_test_picture();
        uint32_t* p = want.data();
        // A kernel may hand its result back by exchanging the frame pointer with the channel's
        // scratch. The scratch pointer is kept so that it can be restored; otherwise the engine
        // would go on using the vector's memory after the vector is gone.
        uint32_t* scratch = frame_scratch[0];
        if (type < 3)
            pe_countour_luma(&p, 0, 48, uint8_t(type % 3));
        else
            pe_countour_rgb(&p, 0, 48, uint8_t(type % 3));
        if (p != want.data()) {
            std::copy(p, p + size_t(screen_width) * size_t(screen_height), want.begin());
            frame_scratch[0] = scratch;
        }
        EXPECT_EQ(colour_checksum(f), colour_checksum(want)) << "type " << int(type);
    }
}

TEST_F(EffectsColourTest, HueAtLevelZeroLeavesThePicture) {
    set().hue = 1, set().hue_level = 0, set().hue_level_gen = 1;  // active through its mode
    // Level 0 alone would not show the row as active. The generator mode does, as the generator
    // can raise the level, and its output is still 0 here.
    ASSERT_TRUE(pe_table[ROW_HUE].active(set()));
    std::vector<uint32_t> f = colour_test_picture();
    colour_apply(ROW_HUE, 0, f);
    EXPECT_EQ(f, colour_test_picture());
    set().gens[0].output = 128;  // modulated to 128: green takes red's place fully
    f = colour_frame(0x00FF0000u);
    colour_apply(ROW_HUE, 0, f);
    EXPECT_NE(f[0], 0x00FF0000u);
}

// ---- GAMMA, COPPER ----

TEST_F(EffectsColourTest, GammaBendsTheCurve) {
    std::vector<uint32_t> ramp = colour_frame();
    for (size_t i = 0; i < 256; ++i) ramp[i] = 0x7F000000u | uint32_t(i) * 0x010101u;
    struct Case {
        int32_t level;
        uint32_t (*want)(uint32_t);
    };
    // Level 128 is the straight line, level 64 squares the brightness and level 0 leaves white
    // alone. The result is cut, not rounded: 128 at level 64 is 64.25 and gives 64. The generator
    // set up in the loop must make no difference.
    const Case cases[] = {
        {128, [](uint32_t v) { return v; }},
        {0, [](uint32_t v) { return v == 255 ? 255u : 0u; }},
        {64, [](uint32_t v) { return uint32_t(255.0 * std::pow(v / 255.0, 2.0)); }},
    };
    for (const Case& c : cases) {
        set().gamma = 1, set().gamma_level = c.level, set().gamma_level_gen = 3;  // the mode is not read
        set().gens[2].output = 90;
        std::vector<uint32_t> f = ramp;
        colour_apply(ROW_GAMMA, 0, f);
        for (uint32_t v = 0; v < 256; ++v) ASSERT_EQ(f[v], 0x7F000000u | c.want(v) * 0x010101u) << c.level << " " << v;
    }
}

TEST_F(EffectsColourTest, CopperStretchesTheBandsEdgeRows) {
    start(16, 720);
    // Each pixel holds its own index, so comparing a row with the numbered picture tells which
    // source row it was copied from.
    auto numbered = [] {
        std::vector<uint32_t> f = colour_frame();
        for (size_t i = 0; i < size_t(screen_width) * size_t(screen_height); ++i) f[i] = uint32_t(i);
        return f;
    };
    auto row_of = [](const std::vector<uint32_t>& f, int32_t y) {
        return std::vector<uint32_t>(f.begin() + y * screen_width, f.begin() + (y + 1) * screen_width);
    };
    set().copper = 1, set().copper_level = 255, set().copper_type = 2;  // top: k = 719
    // For a single side k is (size - 1) x level / 255, here 719 x 255 / 255. Rows 0 to 718 take
    // the contents of row k.
    std::vector<uint32_t> f = numbered();
    colour_apply(ROW_COPPER, 0, f);
    for (int32_t y = 0; y < 720; ++y) ASSERT_EQ(row_of(f, y), row_of(numbered(), 719)) << y;

    set().copper_type = 4;  // "all" draws nothing
    f = numbered();
    colour_apply(ROW_COPPER, 0, f);
    EXPECT_EQ(f, numbered());

    set().copper_type = 6, set().copper_level = 0, set().copper_level_gen = 1;  // top_bottom, k = 358 x 1 / 255 = 1
    set().gens[0].output = 1;
    // Both sides work at once with k = 1: row 0 takes row 1 and row 719 takes row 718, while the
    // inner row 1 stays as it was.
    f = numbered();
    colour_apply(ROW_COPPER, 0, f);
    EXPECT_EQ(row_of(f, 0), row_of(numbered(), 1));
    EXPECT_EQ(row_of(f, 719), row_of(numbered(), 718));
    EXPECT_EQ(row_of(f, 1), row_of(numbered(), 1));

    set().copper_type = 3, set().copper_level = 1, set().copper_level_gen = 0;  // bottom: k = 2
    // 719 x 1 / 255 is cut to 2, so the inner row is 719 - 2 = 717 and the two rows below it
    // repeat it.
    f = numbered();
    colour_apply(ROW_COPPER, 0, f);
    EXPECT_EQ(row_of(f, 718), row_of(numbered(), 717));
    EXPECT_EQ(row_of(f, 719), row_of(numbered(), 717));
    EXPECT_EQ(row_of(f, 717), row_of(numbered(), 717));
}

TEST_F(EffectsColourTest, CopperShadeDarkensTowardsTheEdge) {
    set().copper = 1, set().copper_level = 128, set().copper_type = 0, set().copper_shade = 1;  // left: k = 31
    std::vector<uint32_t> f = colour_frame(0x00C8C8C8u);
    colour_apply(ROW_COPPER, 0, f);
    for (int32_t y : {0, 47}) {
        EXPECT_EQ(colour_at(f, 0, y), 0u);
        // Neighbouring columns may have the same brightness after the cut to whole numbers, so the
        // shade is only required not to fall.
        for (int32_t x = 1; x < 31; ++x) EXPECT_GE(byte_of(colour_at(f, x, y), 0), byte_of(colour_at(f, x - 1, y), 0));
        EXPECT_LT(byte_of(colour_at(f, 30, y), 0), 200u);
        EXPECT_EQ(colour_at(f, 31, y), 0x00C8C8C8u);
    }
    set().copper_type = 1;  // right: fading out from the inner edge, black at the last column
    f = colour_frame(0x00C8C8C8u);
    colour_apply(ROW_COPPER, 0, f);
    // The inner column 33 has a weight of 65280 >> 8 = 255, and 200 x 255 >> 8 gives 199, one
    // below the untouched picture.
    EXPECT_EQ(byte_of(colour_at(f, 64 - 31, 5), 0), 200u * (65280u >> 8) >> 8);
    EXPECT_LT(byte_of(colour_at(f, 63, 5), 0), 10u);
}

// ---- RGB SPLIT ----

class RgbSplitTest : public EffectsColourTest {
protected:
    // Both sides are below 256, so a column or row number fits in one byte and names its source
    // without doubt.
    void SetUp() override { start(200, 120); }
    // Every byte of a pixel holds its column (or its row).
    static std::vector<uint32_t> columns() { return marked([](int32_t x, int32_t) { return x; }); }
    static std::vector<uint32_t> rows() { return marked([](int32_t, int32_t y) { return y; }); }
    static std::vector<uint32_t> marked(int32_t (*v)(int32_t, int32_t)) {
        std::vector<uint32_t> f = colour_frame();
        for (int32_t y = 0; y < screen_height; ++y)
            for (int32_t x = 0; x < screen_width; ++x) colour_at(f, x, y) = uint32_t(v(x, y)) * 0x010101u;
        return f;
    }
    // How far byte k's plane moved (right, or up for the rows picture), from the byte it shows
    // at (50, 60), in -size/2..size/2.
    static int32_t moved(std::vector<uint32_t>& f, int k, int32_t at, int32_t size, bool up) {
        const int32_t from = int32_t(byte_of(colour_at(f, 50, 60), k));
        // Adding the size before the remainder keeps the distance from going negative. Column 50
        // showing column 40 has moved 10 to the right; a distance of 150 out of 200 is folded to
        // -50 on the next line. A shift by the whole size reads as 0.
        int32_t d = ((up ? from - at : at - from) + size) % size;
        return d > size / 2 ? d - size : d;
    }
    void split(std::vector<uint32_t>& f) { colour_apply(ROW_RGB_SPLIT, 0, f); }
};

TEST_F(RgbSplitTest, OffsetsScaleByTheLevelAndRotate) {
    // R = (rx, 0), G = B = (0, 0).
    struct Case {
        uint8_t type;
        int32_t level, rx;
        int32_t red, green, blue;  // pixels moved right
    };
    // Type 0 scales by level / 127: 100 x 64 / 127 is cut to 50, and -100 to -50. Type 1 hands
    // red's offset on to blue, then to green, then back to red as the level rises: at 42 blue has
    // 19 of the 20 and at 43 all of it. Type 2 scales first, 20 to 10, and then shares that out.
    const Case cases[] = {
        {0, 127, 10, 10, 0, 0},   {0, 64, 100, 50, 0, 0}, {0, 64, -100, -50, 0, 0}, {0, 0, 100, 0, 0, 0},
        {0, 127, 200, 0, 0, 0},   // a whole width is no shift
        {1, 0, 20, 20, 0, 0},     {1, 42, 20, 1, 0, 19},  {1, 43, 20, 0, 0, 20},    {1, 127, 20, 19, 1, 0},
        {2, 64, 20, 0, 5, 5},     // int+rot: segment 1, t = 64, pairs of 10 scaled by 64 / 127
    };
    for (const Case& c : cases) {
        set().rgb_split = 1, set().rgb_split_level_type = c.type, set().rgb_split_level = c.level;
        set().rgb_split_rx = c.rx;
        std::vector<uint32_t> f = columns();
        split(f);
        const int32_t got[3] = {moved(f, 2, 50, 200, false), moved(f, 1, 50, 200, false), moved(f, 0, 50, 200, false)};
        EXPECT_EQ(got[0], c.red) << "type " << int(c.type) << " level " << c.level << " rx " << c.rx;
        EXPECT_EQ(got[1], c.green) << "type " << int(c.type) << " level " << c.level << " rx " << c.rx;
        EXPECT_EQ(got[2], c.blue) << "type " << int(c.type) << " level " << c.level << " rx " << c.rx;
    }
}

TEST_F(RgbSplitTest, PlanesWrapRoundTheEdges) {
    set().rgb_split = 1, set().rgb_split_rx = 10, set().rgb_split_ry = 10;
    std::vector<uint32_t> f = columns();
    split(f);
    // The ten rightmost red columns appear at the left edge; green and blue stay.
    for (int32_t x : {0, 9, 10, 199}) {
        // Red at column 0 comes from column 190 and at column 10 from column 0, so columns 9 and
        // 10 lie on either side of the seam.
        EXPECT_EQ(byte_of(colour_at(f, x, 0), 2), uint32_t((x + 190) % 200)) << x;
        EXPECT_EQ(byte_of(colour_at(f, x, 0), 1), uint32_t(x)) << x;
    }
    // The same settings shift red both ways, but a picture shows one direction only. The rows
    // picture is needed to see the vertical part.
    f = rows();
    split(f);
    // Red moves up ten rows: the top ten appear at the bottom.
    for (int32_t y : {0, 109, 110, 119}) EXPECT_EQ(byte_of(colour_at(f, 3, y), 2), uint32_t((y + 10) % 120)) << y;
}

TEST_F(RgbSplitTest, PairModeTwelveWrapsTheGeneratorOutputs) {
    set().rgb_split = 1, set().rgb_split_r_gen = 12;
    set().gens[0].output = 150, set().gens[1].output = -30;
    std::vector<uint32_t> f = columns();
    split(f);
    EXPECT_EQ(moved(f, 2, 50, 200, false), -43);  // 150 wraps to 150 - 193
    f = rows();
    split(f);
    // The first generator moves the pair sideways and the second one up. An output of -30 is
    // inside the range, so it is not wrapped and red moves 30 rows down.
    EXPECT_EQ(moved(f, 2, 60, 120, true), -30);
    // A single generator's mode moves no pair.
    set().rgb_split_r_gen = 1;
    f = columns();
    split(f);
    EXPECT_EQ(moved(f, 2, 50, 200, false), 0);
}

// ---- CRT ----

TEST_F(EffectsColourTest, CrtV1RunsThroughTheRowEnds) {
    // The colour order runs on across row ends, so a row's first colour depends on the width: 1280
    // modulo 3 is 2 and row 1 begins red, 640 modulo 3 is 1 and it begins green.
    for (int32_t width : {1280, 640}) {
        start(width, 4);
        set().crt = 1, set().crt_type = 0;
        std::vector<uint32_t> f = colour_frame(0x80FFFFFFu);
        colour_apply(ROW_CRT, 0, f);
        EXPECT_EQ(colour_at(f, 0, 0), 0x800000FFu) << "row 0 begins blue";
        EXPECT_EQ(colour_at(f, 1, 0), 0x8000FF00u);
        EXPECT_EQ(colour_at(f, 2, 0), 0x80FF0000u);
        EXPECT_EQ(colour_at(f, 0, 1), width == 1280 ? 0x80FF0000u : 0x8000FF00u) << width;
    }
    // 25 pixels are eight whole triples and one over. Pixels 22 and 23 are the green and red of
    // the last triple, and pixel 24 keeps its white.
    start(5, 5);  // 25 pixels: the last one stays
    set().crt = 1;
    std::vector<uint32_t> f = colour_frame(0x80FFFFFFu);
    colour_apply(ROW_CRT, 0, f);
    EXPECT_EQ(f[22], 0x8000FF00u);
    EXPECT_EQ(f[23], 0x80FF0000u);
    EXPECT_EQ(f[24], 0x80FFFFFFu);
}

TEST_F(EffectsColourTest, CrtV2AndV3MaskRowsAndColumns) {
    // The masks have no fourth byte, so these two types clear it, while the first type keeps the
    // 0x80 it is given.
    const uint32_t masks[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    for (uint8_t type : {1, 2}) {
        set().crt = 1, set().crt_type = type;
        std::vector<uint32_t> f = colour_frame(0xFFFFFFFFu);
        colour_apply(ROW_CRT, 0, f);
        for (int32_t y = 0; y < screen_height; ++y)
            for (int32_t x = 0; x < screen_width; ++x)
                ASSERT_EQ(colour_at(f, x, y), masks[(type == 1 ? y : x) % 3]) << int(type) << " " << x << "," << y;
    }
    set().crt_type = 3;
    std::vector<uint32_t> f = colour_test_picture();
    colour_apply(ROW_CRT, 0, f);
    EXPECT_EQ(f, colour_test_picture());
}

// ---- RASTER ----

TEST_F(EffectsColourTest, RasterTypesFourAndFiveGiveTheirOrders) {
    start(8, 8);
    std::vector<uint32_t> numbered = colour_frame();
    // The 4 x 4 numbering repeats over the picture, so its four blocks are alike and one table of
    // 16 serves them all. A value names its source: 10 is row 2, column 2 of the block.
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) colour_at(numbered, x, y) = uint32_t((y % 4) * 4 + x % 4);
    struct Case {
        uint8_t type;
        uint32_t want[16];
    };
    // All three orders swap places in pairs. In type 4 place n shows n with bits 8 and 2 flipped,
    // 0 and 10 changing places; in type 3 bits 4 and 1 are flipped, 0 and 5 changing places.
    const Case cases[] = {
        {4, {10, 11, 8, 9, 14, 15, 12, 13, 2, 3, 0, 1, 6, 7, 4, 5}},
        {5, {2, 14, 0, 11, 12, 10, 9, 8, 7, 6, 5, 3, 4, 15, 1, 13}},
        {3, {5, 4, 7, 6, 1, 0, 3, 2, 13, 12, 15, 14, 9, 8, 11, 10}},
    };
    for (const Case& c : cases) {
        set().raster = 1, set().raster_type = c.type;
        std::vector<uint32_t> f = numbered;
        colour_apply(ROW_RASTER, 0, f);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x)
                EXPECT_EQ(colour_at(f, x, y), c.want[(y % 4) * 4 + x % 4]) << int(c.type) << " " << x << "," << y;
    }
}

TEST_F(EffectsColourTest, RasterKeepsEveryPixelInItsBlockAndTheEdgesFromTheInput) {
    // 64 x 48 divides evenly by blocks of 2, 4 and 8. 69 x 53 leaves a strip at the right and at
    // the bottom for each of them, five pixels wide for blocks of 8.
    for (const auto& size : {std::pair<int, int>{64, 48}, std::pair<int, int>{69, 53}}) {
        start(size.first, size.second);
        std::vector<uint32_t> in = colour_frame();
        for (size_t i = 0; i < size_t(screen_width) * size_t(screen_height); ++i) in[i] = uint32_t(i);
        for (uint8_t type = 0; type < PE_RASTER_TYPES; ++type) {
            const int side = type < 3 ? 2 : type < 7 ? 4 : 8;
            set().raster = 1, set().raster_type = type;
            std::fill(frame_scratch[0], frame_scratch[0] + in.size(), 0xDEADBEEFu);  // stale scratch must not show
            std::vector<uint32_t> f = in;
            colour_apply(ROW_RASTER, 0, f);
            // The part covered by whole blocks: 69 / 8 x 8 = 64 columns and 53 / 8 x 8 = 48 rows.
            // Pixels beyond it must equal the input.
            const int32_t bw = screen_width / side * side, bh = screen_height / side * side;
            for (int32_t y = 0; y < screen_height; ++y)
                for (int32_t x = 0; x < screen_width; ++x) {
                    const uint32_t v = colour_at(f, x, y);
                    // A pixel's value is its index in the input, so remainder and quotient by the
                    // width give back the column and row it came from.
                    const int32_t sx = int32_t(v % uint32_t(screen_width)), sy = int32_t(v / uint32_t(screen_width));
                    if (x >= bw || y >= bh) {
                        ASSERT_EQ(v, colour_at(in, x, y)) << "edge " << int(type) << " " << x << "," << y;
                    } else {
                        ASSERT_EQ(sx / side, x / side) << int(type);
                        ASSERT_EQ(sy / side, y / side) << int(type);
                    }
                }
            // A permutation: no pixel of a block twice.
            std::vector<uint32_t> sorted(f.begin(), f.begin() + long(in.size() - size_t(screen_width)));
            // Values are pixel numbers, so two equal neighbours after sorting mean one pixel was
            // copied to two places. The vector's last row is left out of the sort.
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << int(type);
        }
    }
}

TEST_F(EffectsColourTest, RasterRandomTypesDrawANewArrangementEachCall) {
    set().raster = 1, set().raster_type = 7;
    crt_srand(3);
    std::vector<uint32_t> a = colour_test_picture(), b = colour_test_picture();
    colour_apply(ROW_RASTER, 0, a);
    // The generator is not seeded again between the calls. The two inputs are equal, so a
    // difference can come only from the newly drawn arrangement.
    colour_apply(ROW_RASTER, 0, b);
    EXPECT_NE(a, b);
    // Every block shows the same arrangement: block (1, 1) moved like block (0, 0).
    std::vector<uint32_t> in = colour_frame();
    for (size_t i = 0; i < in.size(); ++i) in[i] = uint32_t(i);
    std::vector<uint32_t> f = in;
    colour_apply(ROW_RASTER, 0, f);
    // Subtracting each block's first index leaves the offset inside the block. At width 64 a pixel
    // taken from row 2, column 3 gives 2 x 64 + 3 = 131 in both blocks.
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(colour_at(f, x + 8, y + 8) - colour_at(in, 8, 8), colour_at(f, x, y) - colour_at(in, 0, 0));
}

}  // namespace
