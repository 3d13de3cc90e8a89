// The master stage's passes: colour tables, grey, key, row shift, output tail, the motion
// trail, the monoscope; and the frame shift kernel beneath them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/mixer_state.h"
#include "kernels/kernels.h"
#include "mixer/mixer_local.h"
#include "tests/core/module_fixture.h"
#include "tests/mixer/mixer_fixture.h"

namespace {
// Runs the master stage's passes on small frames and compares table entries and pixels with values
// worked out by hand. Except for the fixed tables and the frame shift, a test calls start(), sets
// fields of the global mixer_state and then calls a pass directly; the monoscope tests go through
// mixer_render_frame instead. The passes share globals such as frame_current, frame_output and
// colour_tables, so the mixer is reset before and after each test, and a test with several blocks
// sets its state anew between them.
class MasterTest : public ::testing::Test {
protected:
    void SetUp() override { mixer_test_reset(32, 16); }
    void TearDown() override { mixer_test_reset(32, 16); }
    // Resets again because the size may differ from the one in SetUp, then brings the engine up
    // with a source in slot 0 alone. It returns void because ASSERT_TRUE needs that.
    void start(int width = 32, int height = 16) {
        mixer_test_reset(width, height);
        const uint32_t colours[4] = {0x00102030, 0, 0, 0};
        ASSERT_TRUE(mixer_test_start(colours));
    }
    // The three tables lie one after another in colour_tables, 256 entries each, in the byte order
    // of a pixel: blue, green, red.
    static const uint8_t* blue() { return colour_tables; }
    static const uint8_t* green() { return colour_tables + 256; }
    static const uint8_t* red() { return colour_tables + 512; }
};

TEST_F(MasterTest, ColourTablesOfTheSettings) {
    start();
    mixer_reset();
    mixer_build_colour_tables();
    for (int v = 0; v < 256; ++v) ASSERT_TRUE(blue()[v] == v && green()[v] == v && red()[v] == v) << v;
    mixer_state.brightness = 63;  // 63 is neutral too
    mixer_build_colour_tables();
    EXPECT_EQ(red()[100], 100);

    mixer_reset();
    // The three samples fit (v - 127) * 255 / 128 with a floor of 0: 191 gives 64 * 255 / 128 =
    // 127, and 255 gives the full 255.
    mixer_state.contrast = 127;
    mixer_build_colour_tables();
    EXPECT_EQ(blue()[126], 0);
    EXPECT_EQ(blue()[191], 127);
    EXPECT_EQ(blue()[255], 255);

    mixer_reset();
    mixer_state.colorize = 127;  // colour 0 is red: blue and green vanish
    mixer_build_colour_tables();
    EXPECT_EQ(*std::max_element(blue(), blue() + 256), 0);
    EXPECT_EQ(*std::max_element(green(), green() + 256), 0);
    EXPECT_EQ(red()[77], 77);

    mixer_reset();
    // Levels 10 to 20 turn pure red. Outside them the red fades over 15 levels with weight (17 -
    // distance) / 17: level 35 is 15 away, so 2/17 remains, green falls to 35 - 4 = 31 and red
    // rises to 35 + 25 = 60. Level 36 is already untouched.
    mixer_state.key_down = 10;
    mixer_state.key_up = 20;
    mixer_build_colour_tables();
    for (int v = 10; v <= 20; ++v) EXPECT_TRUE(red()[v] == 255 && green()[v] == 0 && blue()[v] == 0) << v;
    EXPECT_EQ(green()[9], 9 - 9 * 16 / 17);    // the nearest edge keeps 1/17
    EXPECT_EQ(green()[1], 1 - 1 * 8 / 17);
    EXPECT_EQ(green()[0], 0);                  // never softened
    EXPECT_EQ(green()[21], 21 - 21 * 16 / 17);
    EXPECT_EQ(green()[35], 35 - 35 * 2 / 17);
    EXPECT_EQ(green()[36], 36);
    EXPECT_EQ(red()[35], 35 + (255 - 35) * 2 / 17);
    mixer_state.key_level_clear = 1;
    mixer_build_colour_tables();
    EXPECT_EQ(green()[100], 0);
    EXPECT_EQ(grey_table[300], 100);  // the grey table ignores the key
    // Equal bounds mark no key range, or red at 20 would read 255. key_level_clear is still 1 from
    // the block above, so the entry is 0.
    mixer_state.key_down = mixer_state.key_up = 20;
    mixer_build_colour_tables();
    EXPECT_EQ(red()[20], 0);
}

TEST_F(MasterTest, FixedTablesOfTheColourStage) {
    const uint8_t yellow[3] = {255, 255, 0}, green_1[3] = {0, 255, 1};
    EXPECT_EQ(std::memcmp(palette_hue[41], yellow, 3), 0);
    EXPECT_EQ(std::memcmp(palette_hue[85], green_1, 3), 0);
    EXPECT_EQ(palette_hue[128][2], 247);
    EXPECT_EQ(emboss_curve_bright[79], 127);
    EXPECT_EQ(emboss_curve_dark[53], 1);
    // Entries 52 and 53 pin the place where the dark curve first steps from 0 to 1.
    EXPECT_EQ(emboss_curve_bright[255], 255);
    EXPECT_EQ(emboss_curve_dark[52], 0);
}

TEST_F(MasterTest, GreyLevelsAndBlankingOfTheOutput) {
    // The height of 160 leaves room for 60 blank rows at the top and 60 at the bottom, with rows
    // 60 to 99 still visible.
    start(32, 160);
    mixer_reset();
    mixer_state.gray = 1;
    std::fill_n(frame_current, 32 * 160, 0x005A3C1Eu);  // red 90, green 60, blue 30
    std::fill_n(frame_output, 32 * 160, 0xFF000000u);
    mixer_build_colour_tables();
    mixer_apply_colour_tables();
    EXPECT_TRUE(frame_is(frame_output, 0x003C3C3Cu));  // the mean, fourth byte 0

    mixer_state.gray = 0;
    // The 0xAB sits in frame_output while frame_current has 0 there, so the check shows that the
    // fourth byte kept is the destination's own.
    std::fill_n(frame_output, 32 * 160, 0xAB000000u);
    mixer_apply_colour_tables();
    EXPECT_TRUE(frame_is(frame_output, 0xAB5A3C1Eu));  // identity keeps the fourth byte

    // Level 128 halves each colour byte: 0x64, 0x32 and 0xC8 become 0x32, 0x19 and 0x64. The
    // fourth byte ends as 0.
    mixer_state.master_levels = 128;
    mixer_state.output_scanline_blank = 1;
    std::fill_n(frame_output, 32 * 160, 0xFF6432C8u);
    mixer_output_tail();
    for (int row = 0; row < 160; ++row) {
        const uint32_t want = row < 60 || row >= 100 ? 0u : 0x00321964u;
        ASSERT_EQ(frame_output[row * 32 + 5], want) << row;
    }
}

TEST_F(MasterTest, ScanlineHeightsComeFromTheConfigurationWithinTheScreen) {
    start(32, 16);
    mixer_reset();
    EXPECT_EQ(mixer_state.output_scanline_blank, 0);
    // On 16 rows the height is cut to half the screen, 16 / 2 = 8.
    EXPECT_EQ(mixer_state.output_scanline_blank_top_hei, 8);  // 60 would pass the screen
    EXPECT_EQ(std::string(mixer_state.fader3_seq[7]), "cross");
    EXPECT_EQ(std::string(mixer_state.blur_name), "motion");
    EXPECT_EQ(mixer_state.cross_fade_gen.on, 1);
    EXPECT_EQ(mixer_state.master_levels, 255);
}

TEST_F(MasterTest, RowShiftWrapsAndStaysInsideAfterNegativeTime) {
    start();
    for (int i = 0; i < 32 * 16; ++i) frame_current[i] = static_cast<uint32_t>(i);
    // The offset grows by add * elapsed time, here 1 * 3, modulo the screen height.
    mixer_state.effect_row_start_add = 1;
    mixer_row_shift(3);
    EXPECT_EQ(mixer_state.effect_row_start, 3);
    EXPECT_EQ(frame_current[3 * 32], 0u);             // row 0 moved down three rows
    EXPECT_EQ(frame_current[0], uint32_t(13 * 32));  // the bottom rows come back at the top
    mixer_row_shift(-5);
    EXPECT_EQ(mixer_state.effect_row_start, 14);  // 3 - 5 kept in 0..h-1
    mixer_state.effect_row_pos_add = 1;
    // A step of -40 is longer than the 32 columns, so adding the width once would still leave a
    // negative offset.
    mixer_row_shift(-40);
    EXPECT_GE(mixer_state.effect_row_pos, 0);
    EXPECT_LT(mixer_state.effect_row_pos, 32);
    // With both add values at 0 the offsets go back to 0, whatever time has passed.
    mixer_state.effect_row_start_add = mixer_state.effect_row_pos_add = 0;
    mixer_row_shift(20);
    EXPECT_EQ(mixer_state.effect_row_start, 0);
    EXPECT_EQ(mixer_state.effect_row_pos, 0);
}

TEST_F(MasterTest, FrameShiftWrapsColumnsAndRowsWithTheirFourthByte) {
    constexpr int W = 8, H = 4;
    std::vector<uint32_t> src(W * H), dst(W * H);
    for (int i = 0; i < W * H; ++i) src[size_t(i)] = 0xAB000000u | uint32_t(i);
    struct Case {
        int x, y, at_col, at_row, from_col, from_row;
    };
    // The cases follow dst(col, row) = src(col - x, row + y), both wrapped: a positive x moves the
    // picture right, a positive y moves it up. For x 3, y 2, column 5 of row 3 reads column 5 - 3
    // = 2 of row (3 + 2) % 4 = 1.
    for (const Case c : {Case{1, 0, 0, 0, W - 1, 0}, Case{1, 0, 1, 0, 0, 0}, Case{0, 1, 0, H - 1, 0, 0},
                         Case{0, 1, 0, 0, 0, 1}, Case{3, 2, 5, 3, 2, 1}, Case{-1, 0, W - 1, 0, 0, 0}}) {
        frame_copy_shifted(dst.data(), src.data(), W, H, c.x, c.y);
        EXPECT_EQ(dst[size_t(c.at_row * W + c.at_col)], src[size_t(c.from_row * W + c.from_col)]) << c.x << " " << c.y;
    }
    frame_copy_shifted(dst.data(), src.data(), W, H, 0, 0);
    EXPECT_EQ(dst, src);
}

TEST_F(MasterTest, MotionTrailReadsOlderFramesThroughTheMap) {
    start();
    mixer_state.time_distort_type = 1;
    // Map byte 255 at amount 127 gives the delay code 255 * 127 / 128 = 253, which is 15 * 16 +
    // 13. The 13 is the fraction used in the blend below.
    mixer_state.time_distort = 127;
    Picture& map = fader_maps[0].map;
    int32_t primed = 0;
    std::vector<uint32_t> frame(32 * 16);
    auto push = [&](uint32_t value) {
        std::fill(frame.begin(), frame.end(), value);
        // The push also overwrites the frame it is given with the trail's result, which is what
        // the checks read.
        motion_trail_push(frame.data(), &primed);
    };
    // The first push fills the ring with its frame, so it comes back unchanged.
    push(0x00000009u);
    EXPECT_EQ(frame[0], 0x00000009u);
    std::memset(map.pixels, 255, 32 * 16);
    // The map bytes are rewritten in place, so the cache entry is set to -1 before the next push;
    // otherwise the trail could keep using codes from the old bytes.
    trail_map_cache[0] = -1;
    for (uint32_t k = 1; k <= 16; ++k) push(0x01010101u * (10 * k));
    // Byte 255: 3/16 of the frame 16 pushes old plus 13/16 of the newest.
    const int x0 = 9, x1 = 160;
    // Worked out: 151 * 13 >> 4 = 122, and 9 + 122 = 131.
    EXPECT_EQ(frame[0] & 255, uint32_t(x0 + ((x1 - x0) * 13 >> 4)));
    std::memset(map.pixels, 0, 32 * 16);
    trail_map_cache[0] = -1;
    push(0x000000AAu);
    EXPECT_EQ(frame[5], 0x01010101u * 160);  // map 0: the previous frame
    // Amounts above 128 act as 128; type 2 takes one age unblended.
    mixer_state.time_distort = 255;
    mixer_state.time_distort_type = 2;
    std::memset(map.pixels, 255, 32 * 16);
    trail_map_cache[0] = -1;
    push(0x000000BBu);
    EXPECT_EQ(trail_map[0], 255);
    EXPECT_EQ(frame[0], 0x01010101u * 20);  // age 16: the third push
}

TEST_F(MasterTest, TrailBlendMatchesTheByteRuleOnEveryPixel) {
    start();
    mixer_state.time_distort_type = 1;
    mixer_state.time_distort = 128;  // the delay code is the map byte itself
    Picture& map = fader_maps[0].map;
    uint32_t seed = 12345;
    auto next = [&seed] {
        // A fixed seed gives the same pixels in each run. The shift drops the low bits, which
        // repeat after short periods in a generator of this kind.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int i = 0; i < 32 * 16; ++i) map.pixels[i] = static_cast<uint8_t>(next());
    trail_map_cache[0] = -1;
    std::vector<std::vector<uint32_t>> pushed;
    std::vector<uint32_t> frame(32 * 16);
    int32_t primed = 0;
    // Seventeen pushes give the last one a real frame at each age from 1 to 16.
    for (int k = 0; k < 17; ++k) {
        // next() yields 24 bits; the multiplication spreads them so that the fourth byte varies
        // too.
        for (uint32_t& p : frame) p = next() * 2654435761u;
        // The copy must be taken before the push, which replaces the frame's contents.
        pushed.push_back(frame);
        motion_trail_push(frame.data(), &primed);
    }
    for (int i = 0; i < 32 * 16; ++i) {
        // The high four bits choose the age and the low four the blend. Code 0x25 takes 11/16 of
        // age 3, pushed[13], and 5/16 of age 4, pushed[12].
        const int d = map.pixels[i], h = d >> 4, f = d & 15;
        // Age h + 1 (h < 16) or the newest frame (16).
        const uint32_t a = pushed[size_t(15 - h)][size_t(i)];
        const uint32_t b = h + 1 == 16 ? pushed[16][size_t(i)] : pushed[size_t(14 - h)][size_t(i)];
        uint32_t want = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const int x0 = (a >> shift) & 255, x1 = (b >> shift) & 255;
            const int q = (x1 - x0) * f;
            // Rounds down for negative differences as well, where C++ division would round towards
            // zero: q = -1 must give -1, not 0.
            want |= uint32_t((x0 + (q >= 0 ? q / 16 : -((-q + 15) / 16))) & 255) << shift;
        }
        ASSERT_EQ(frame[size_t(i)], want) << i;
    }
}

std::string time_odd() { return "170326-140507"; }
std::string time_even() { return "170326-140508"; }

TEST_F(MasterTest, MonoscopeAtAnyScreenSizeWithTheBlinkingColon) {
    struct Size {
        int w, h;
    };
    for (const Size s : {Size{640, 480}, Size{1280, 720}, Size{800, 480}, Size{320, 200}}) {
        SCOPED_TRACE(::testing::Message() << s.w << "x" << s.h);
        start(s.w, s.h);
        Picture& p = monoscope_picture;
        p.kind = PICTURE_COLOR, p.width = 640, p.height = 480;
        std::vector<uint32_t> picture(640 * 480, 0x00112233u);
        p.pixels = reinterpret_cast<uint8_t*>(picture.data());
        Picture& d = monoscope_digits;
        d.kind = PICTURE_GREY, d.width = 24, d.height = 540;
        std::vector<uint8_t> strip(24 * 540, 127);
        // Eleven glyphs of 40 rows start 50 rows apart, the digits 0 to 9 and then the colon. Each
        // has its own grey, 200 + g, so a sampled pixel tells which glyph was drawn.
        for (int g = 0; g <= 10; ++g) std::fill_n(&strip[size_t(50 * g * 24)], 24 * 40, uint8_t(200 + g));
        d.pixels = strip.data();
        monoscope = 1;
        for (const bool odd : {true, false}) {
            // The two clocks differ only in the last second, 7 or 8; the odd one shows the colon.
            mixer_timestamp = odd ? time_odd : time_even;
            mixer_render_frame(20);
            auto at = [&](int x, int y) {
                // Positions are given on a 640 x 480 layout and scaled to the screen: (520, 60) is
                // read at (1040, 90) on 1280 x 720.
                return frame_output[size_t(y * s.h / 480) * size_t(s.w) + size_t(x * s.w / 640)] & 255;
            };
            // Adding 4 on either side keeps the unsigned comparison from wrapping below 0.
            auto near = [](uint32_t got, uint32_t want) { return got + 4 >= want && got <= want + 4; };
            EXPECT_TRUE(near(at(520, 60), 201)) << at(520, 60);  // hours "14": the 1
            EXPECT_TRUE(near(at(600, 60), 205)) << at(600, 60);  // minutes "05": the 5
            EXPECT_TRUE(near(at(100, 300), 0x33)) << at(100, 300);
            // The colon stands in the noise corner: shown, all of it is the glyph; hidden, noise.
            int colon = 0;
            // Five rows by six columns make the 30 samples. Noise may hit the glyph's grey by
            // chance, hence the limit of 10 rather than 0.
            for (int y = 48; y < 72; y += 5)
                for (int x = 554; x < 570; x += 3) colon += near(at(x, y), 210);
            if (odd)
                EXPECT_EQ(colon, 30);
            else
                EXPECT_LT(colon, 10);
        }
        monoscope = 0;
        // The global pictures point into vectors local to this pass of the loop, so they are
        // emptied before the vectors are freed.
        p = Picture{};
        d = Picture{};
    }
}

TEST_F(MasterTest, MissingMonoscopePicturesShowBlackWithTheNoise) {
    start();
    monoscope = 1;
    mixer_render_frame(20);
    // Column 2, row 10 is (40, 300) on the 640 x 480 layout, away from the noise corner.
    EXPECT_EQ(frame_output[10 * 32 + 2] & 0xFFFFFF, 0u);
    monoscope = 0;
}
}  // namespace
