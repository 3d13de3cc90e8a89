// Output overlays: the command's forms, the envelope of a run, the stills, "fade", "flash"
// and "pic", the RGB split, and the audio overlays from values written into spectrum_data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/hooks.h"
#include "core/timing.h"
#include "data/datapack.h"
#include "data/picture.h"
#include "gfx/image_cache.h"
#include "mixer/mixer_local.h"
#include "platform/crt_rand.h"
#include "tests/mixer/effects_fixture.h"
#include "tests/mixer/mixer_fixture.h"

namespace {
using F = EffectFrames;
constexpr int FLASH = 5;

std::vector<int32_t> levels_seen;
void capture(uint32_t*, uint32_t*, int32_t level, int32_t) {
    levels_seen.push_back(level);
}

class Overlays : public ::testing::Test {
protected:
    void SetUp() override {
        mixer_test_reset(32, 16);
        saved_render = overlay_effects[FLASH].render;
        overlay_effects[FLASH].render = capture;
        levels_seen.clear();
    }
    void TearDown() override {
        overlay_effects[FLASH].render = saved_render;
        std::fill(std::begin(spectrum_data), std::end(spectrum_data), 0.0f);
        time_now = 0;
        mixer_test_reset(32, 16);
    }
    // The flash row's level at show time t (-1: not drawn).
    static int32_t pass_at(int32_t t) {
        levels_seen.clear();
        time_now = t;
        overlays_render_pass();
        return levels_seen.empty() ? -1 : levels_seen.back();
    }
    OverlayRender saved_render = nullptr;
};

TEST_F(Overlays, EnvelopeOfARun) {
    F f(32, 16);
    overlay_command("500-1000-500,0-100,flash,0");
    const OverlayEffect& row = overlay_effects[FLASH];
    EXPECT_EQ(row.length, 2000);
    EXPECT_EQ(overlays_running, 1);
    struct Step {
        int32_t t, level;
    };
    for (const Step s : {Step{1000, 0}, Step{1250, 1023}, Step{1499, 2042}, Step{1500, 2047},
                         Step{2499, 2047}, Step{2500, 2047}, Step{2750, 1024}, Step{2999, 5}, Step{3000, -1}})
        EXPECT_EQ(pass_at(s.t), s.level) << s.t;
    EXPECT_EQ(row.enabled, 0);
    EXPECT_EQ(overlays_running, 0);
    // A show time that jumps back before the run's start counts as its start.
    overlay_command("500-0-0,20-100,flash,0");
    pass_at(4000);
    EXPECT_EQ(pass_at(3000), 20 * 2047 / 100);
    overlay_command("end,flash");

    // No fade-in: the first frame is at the hold level; an edge above 100 reads 100.
    overlay_command("0-100-0,150-40,flash,0");
    EXPECT_EQ(pass_at(5000), 40 * 2047 / 100);
    overlay_command("end,flash");
    EXPECT_EQ(overlays_running, 0);
    // Three times of 0: the first pass ends the run without drawing.
    overlay_command("0-0-0,0-100,flash,0");
    EXPECT_EQ(pass_at(6000), -1);
    EXPECT_EQ(overlays_running, 0);
    // A fade of 3,000,000 ms rises without wrapping round; times above 9,999,999 read that.
    overlay_command("3000000-0-0,0-100,flash,0");
    pass_at(10000);
    EXPECT_EQ(pass_at(10000 + 2000000), int32_t(int64_t{2000000} * 2047 / 3000000));
    EXPECT_EQ(pass_at(10000 + 2999999), 2046);
    overlay_command("end,flash");
    overlay_command("99999999-5-0,0-100,flash,0");
    EXPECT_EQ(overlay_effects[FLASH].fade_in, 9999999);
}

TEST_F(Overlays, ControlFormsAndRestarts) {
    F f(32, 16);
    overlay_command("on,flash");  // idle: nothing
    overlay_command("nosuch-1,0-100,glow,0");
    EXPECT_EQ(overlays_running, 0);
    overlay_command("100-100-100,0-100,flash,0");
    overlay_command("off,flash");  // before the first frame: the first pass shows it anyway
    EXPECT_EQ(pass_at(0), 0);
    overlay_command("off,flash");
    EXPECT_EQ(pass_at(50), -1);
    overlay_command("on,flash");
    EXPECT_EQ(pass_at(150), 2047);
    overlay_command("1-1-1,0-0,flash,0");  // running: kept as it is
    EXPECT_EQ(overlay_effects[FLASH].length, 300);
    overlay_command("end,flash");
    EXPECT_EQ(pass_at(160), -1);
    overlay_command("0-1000-0,0-50,flash,0");  // a fresh run with the new times
    EXPECT_EQ(pass_at(170), 1023);
    EXPECT_EQ(overlay_effects[FLASH].start_time, 170);
    // The parts may name record defines.
    engine_hooks.control.records_define_value_clamped = [](const char* text, int32_t lo, int32_t hi) {
        const int32_t v = std::string(text) == "$hold" ? 12345678 : 7;
        return v < lo ? lo : (v > hi ? hi : v);
    };
    overlay_command("end,flash");
    overlay_command("$hold-$hold-x,x-x,flash,0");
    EXPECT_EQ(overlay_effects[FLASH].fade_in, 9999999);
    EXPECT_EQ(overlay_effects[FLASH].fade_out, 7);
    EXPECT_EQ(overlay_effects[FLASH].level_hold, 7);
}

TEST_F(Overlays, FadeFlashAndTheirOrder) {
    F f(4, 2);
    for (int i = 0; i < 8; ++i) frame_output[i] = 0xFFFFFFFFu;
    overlay_fade(frame_output, nullptr, 2047, 0);
    EXPECT_EQ(frame_output[0], 0x00FEFEFEu) << "255 becomes 254 and the fourth byte 0";
    overlay_fade(frame_output, nullptr, 0, 0);
    EXPECT_EQ(frame_output[1], 0u);
    overlay_flash(frame_output, nullptr, 1023, 0);
    EXPECT_EQ(frame_output[2], 0x007F7F7Fu);
    overlay_flash(frame_output, nullptr, 2047, 0);
    EXPECT_EQ(frame_output[3], 0x00FFFFFFu);
}

TEST_F(Overlays, PicturesFromTheImageCache) {
    F f(8, 4);
    img_cache_reset_for_test();
    std::vector<uint32_t> pixels = {0xFF2040C0u, 0x00FFFFFFu, 0xFF2040C0u};
    Picture pic;
    pic.kind = PICTURE_COLOR, pic.width = 3, pic.height = 1,
    pic.pixels = reinterpret_cast<uint8_t*>(pixels.data());
    ASSERT_EQ(img_cache_add(&pic, "logo", "test"), 1);
    EXPECT_EQ(overlay_pic_init("logo"), 0);
    EXPECT_EQ(overlay_pic_picture, &pic);
    for (int i = 0; i < 32; ++i) frame_output[i] = 0x00101010u;
    overlay_pic(frame_output, nullptr, 2047, 0);
    EXPECT_NE(frame_output[0], 0x00101010u);
    EXPECT_EQ(frame_output[1], 0x00101010u) << "alpha 0 leaves the frame";
    EXPECT_EQ(frame_output[3], 0x00101010u) << "nothing beyond the picture";
    EXPECT_EQ(overlay_pic_init("logo+col:ff0000"), 0xFF0000);
    EXPECT_EQ(overlay_pic_picture, &pic);
    EXPECT_EQ(overlay_pic_init("logo+col:zz"), 0);
    EXPECT_EQ(overlay_pic_init("+col:ff0000"), 0) << "looked up whole";
    EXPECT_EQ(overlay_pic_picture, nullptr);
    EXPECT_EQ(overlay_pic_init("Logo"), 0) << "cache names compare case by case";
    EXPECT_EQ(overlay_pic_picture, nullptr);
    for (int i = 0; i < 32; ++i) frame_output[i] = 0x00101010u;
    overlay_pic(frame_output, nullptr, 2047, 0);
    EXPECT_EQ(frame_output[0], 0x00101010u) << "an unknown name draws nothing";
    // An 8-bit picture in the cache is not drawn either.
    Picture grey;
    grey.kind = PICTURE_GREY, grey.width = 3, grey.height = 1,
    grey.pixels = reinterpret_cast<uint8_t*>(pixels.data());
    img_cache_add(&grey, "grey", "test");
    overlay_pic_init("grey");
    overlay_pic(frame_output, nullptr, 2047, 0);
    EXPECT_EQ(frame_output[0], 0x00101010u);
    // The command's trimmed text reaches the cache in lower case.
    overlay_command("0-100-0,0-100,pic, LOGO ");
    EXPECT_EQ(overlay_pic_picture, &pic);
    overlay_pic_picture = nullptr;
    img_cache_reset_for_test();
}

// The show's overlay pictures come from the pack as 32-bit pictures with alpha, and "pic"
// draws them once a module has put them into the cache.
TEST_F(Overlays, TheShowsOverlayPicturesLoadFromThePack) {
    F f(1280, 720);
    const std::string pack = std::string(VELMORA_BINARY_DIR) + "/run/velmora.dat";
    ASSERT_EQ(datapack_open_paths(pack.c_str(), pack.c_str()), 0) << "build the run folder first";
    img_cache_reset_for_test();
    struct Case {
        const char* file;
        int32_t w, h;
    };
    Picture pics[2];
    const Case cases[2] = {{"velmora\\overlays\\title.png", 640, 160},
                           {"velmora\\overlays\\vignette.png", 1280, 720}};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(load_picture(cases[i].file, pics[i], -1, -1), 0) << cases[i].file;
        EXPECT_EQ(pics[i].kind, PICTURE_COLOR);
        EXPECT_EQ(pics[i].alpha_flag, 2);
        EXPECT_EQ(pics[i].width, cases[i].w);
        EXPECT_EQ(pics[i].height, cases[i].h);
        img_cache_add(&pics[i], cases[i].file, "test");
    }
    for (size_t i = 0; i < 1280 * 720; ++i) frame_output[i] = 0x00808080u;
    overlay_command("0-100-0,0-100,pic,velmora\\overlays\\vignette.png");
    ASSERT_EQ(overlay_pic_picture, &pics[1]);
    overlay_pic(frame_output, nullptr, 2047, 0);
    EXPECT_LT(F::at(frame_output, 0, 0) & 255, 0x20u) << "dark at the border";
    EXPECT_EQ(F::at(frame_output, 640, 360), 0x00808080u) << "clear in the middle";
    overlay_command("end,pic");
    overlay_pic_picture = nullptr;
    img_cache_reset_for_test();
    for (Picture& p : pics) free_picture(p);
    datapack_close();
}

// Blue, green and red of one row of 8 pixels before and after, as letters.
std::string channel(const uint32_t* row, int shift) {
    std::string s;
    for (int x = 0; x < 8; ++x) s += char('A' + ((row[x] >> shift) & 255) - 1);
    return s;
}

TEST_F(Overlays, RgbSplitWorkedExample) {
    F f(8, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 8; ++x)
            F::at(frame_output, x, y) = 0x77000000u | uint32_t(x + 1 + 8 * y) * 0x010101u;
    overlay_rgb_split(frame_output, nullptr, 25, 0);  // distance 3, blue left, red right
    EXPECT_EQ(channel(frame_output, 0), "DEFGHHGH");
    EXPECT_EQ(channel(frame_output, 16), "ABAABCDE");
    EXPECT_EQ(channel(frame_output, 8), "ABCDEFGH");
    EXPECT_EQ(frame_output[5] >> 24, 0x77u);
    EXPECT_EQ(channel(frame_output + 16, 0), "TUVWXXWX") << "each row from its own values";
    // Pair codes outside the table, levels up to 8: unchanged.
    const std::vector<uint32_t> before(frame_output, frame_output + 24);
    for (int32_t param : {3, 7, 64, 32 + 3}) overlay_rgb_split(frame_output, nullptr, 2047, param);
    overlay_rgb_split(frame_output, nullptr, 8, 1);
    EXPECT_EQ(std::vector<uint32_t>(frame_output, frame_output + 24), before);
    for (int x = 0; x < 8; ++x) frame_output[x] = uint32_t(x + 1) * 0x010101u;
    overlay_rgb_split(frame_output, nullptr, 9, 1);  // distance 1: blue left, green right
    EXPECT_EQ(channel(frame_output, 0), "BCDEFGHH");
    EXPECT_EQ(channel(frame_output, 8), "AABCDEFG");
}

TEST_F(Overlays, RgbSplitRandomAndNarrowFrames) {
    F f(4, 2);
    EXPECT_EQ(overlay_rgb_split_init("rnd"), 32);
    EXPECT_EQ(overlay_rgb_split_init("RND"), 0);
    EXPECT_EQ(overlay_rgb_split_init(" -2x"), -2);
    EXPECT_EQ(overlay_rgb_split_init("34"), 34);
    crt_srand(5);
    const int first = crt_rand();
    crt_srand(5);
    overlay_rgb_split(frame_output, nullptr, 0, 32);
    EXPECT_EQ(crt_rand(), first) << "level 0 draws no random value";
    // A frame narrower than the distance moves by its whole width.
    for (int x = 0; x < 4; ++x) frame_output[x] = uint32_t(x + 1) * 0x010101u;
    overlay_rgb_split(frame_output, nullptr, 2047, 0);
    std::string blue, red;
    for (int x = 0; x < 4; ++x)
        blue += char('A' - 1 + (frame_output[x] & 255)),
            red += char('A' - 1 + ((frame_output[x] >> 16) & 255));
    EXPECT_EQ(blue, "DCCD");
    EXPECT_EQ(red, "ABBA");
    crt_srand(9);
    for (int i = 0; i < 50; ++i) overlay_rgb_split(frame_output, nullptr, 2047, 32 + 2);
}

TEST_F(Overlays, AudioOverlayParameters) {
    EXPECT_EQ(overlay_fft_osci_init("0-0"), 0);
    EXPECT_EQ(overlay_fft_osci_init(""), 0);
    EXPECT_EQ(overlay_fft_osci_init("0-0-circ"), 1 << 25);
    EXPECT_EQ(overlay_fft_osci_init("5-7-line-circ"), 3 << 24 | 7 << 10 | 5);
    EXPECT_EQ(overlay_fft_osci_init("100-100"), 100 | 100 << 10);
    EXPECT_EQ(overlay_fft_osci_init("1-2-lines"), 1 | 2 << 10);
    EXPECT_EQ(overlay_fft_pos_init(" 12 - 34 "), 12 | 34 << 10);
    EXPECT_EQ(overlay_fft_pos_init("x-y"), 0);
}

TEST_F(Overlays, OscilloscopeOfSilenceAndOfASpike) {
    F f(64, 32);
    std::vector<uint32_t> blank(frame_output, frame_output + 64 * 32);
    overlay_fft_osci(frame_output, nullptr, 2047, 0);  // centre (32, 16), lines only
    EXPECT_NE(F::at(frame_output, 36, 16) & 255, 0u) << "flat line right of the centre on row y";
    EXPECT_NE(F::at(frame_output, 26, 17) & 255, 0u) << "and left of it on row y + 1";
    EXPECT_EQ(F::at(frame_output, 36, 10), 0u);
    EXPECT_EQ(F::at(frame_output, 26, 16), 0u);
    std::copy(blank.begin(), blank.end(), frame_output);
    overlay_fft_osci(frame_output, nullptr, 2047, 100 | 100 << 10);  // no mode word: nothing
    EXPECT_EQ(std::vector<uint32_t>(frame_output, frame_output + 64 * 32), blank);
    spectrum_data[1] = 0.01f;  // 10 pixels at full level
    overlay_fft_osci(frame_output, nullptr, 2047, 0);
    EXPECT_NE(F::at(frame_output, 36, 8) & 255, 0u) << "the spike of entry 1 at x + 4 reaches y - 10";
    EXPECT_EQ(F::at(frame_output, 36, 4), 0u);
}

TEST_F(Overlays, HexTableGrowsWithTheLevel) {
    F f(1400, 400);
    auto ink = [](int32_t x0, int32_t y0) {
        for (int32_t y = y0; y < y0 + 6; ++y)
            for (int32_t x = x0; x < x0 + 60; ++x)
                if (F::at(frame_output, x, y)) return true;
        return false;
    };
    overlay_fft_hex(frame_output, nullptr, 1023, 0);  // 255 values: column 5 ends at entry 254
    EXPECT_TRUE(ink(5 * 128, 14 * 8));
    EXPECT_FALSE(ink(5 * 128, 15 * 8));
    overlay_fft_hex(frame_output, nullptr, 2047, 0);  // 512 in 11 columns, the last 32 long
    EXPECT_TRUE(ink(10 * 128, 31 * 8));
    EXPECT_FALSE(ink(10 * 128, 32 * 8));
}

TEST_F(Overlays, LineStarStartsAtItsFixedPoint) {
    F f(800, 600);
    for (int i = 0; i < 512; i += 2) spectrum_data[i] = 0.05f;  // two pixels a step along (sin a, cos a)
    overlay_fft_lines(frame_output, nullptr, 2047, 0);
    EXPECT_NE(F::at(frame_output, 640, 420) & 255, 0u) << "arm 0 runs down from (640, 360)";
    EXPECT_EQ(F::at(frame_output, 100, 100), 0u);
    EXPECT_EQ(F::at(frame_output, 640, 361), 0u) << "nothing joins the start to the first point";
}

// Level 0 draws nothing; silly spectrum values draw within bounds and quickly (UBSan build).
TEST_F(Overlays, AudioOverlaysAtLevelZeroAndFarOut) {
    F f(64, 48);
    const float silly[] = {std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN(),
                           3.0e38f,
                           1.0e6f,
                           -7.0f};
    for (int i = 0; i < 1024; ++i) spectrum_data[i] = silly[i % 6];
    const std::vector<uint32_t> blank(frame_output, frame_output + 64 * 48);
    for (OverlayRender r : {overlay_fft_osci, overlay_fft_hex, overlay_fft_lines}) {
        r(frame_output, nullptr, 0, 0);
        r(frame_output, nullptr, 0, 3 << 24 | 5 << 10 | 5);
    }
    EXPECT_EQ(std::vector<uint32_t>(frame_output, frame_output + 64 * 48), blank);
    for (int32_t level : {1, 2, 1000, 2047}) {
        overlay_fft_osci(frame_output, nullptr, level, 3 << 24 | 20 << 10 | 30);
        overlay_fft_lines(frame_output, nullptr, level, 0);
        overlay_fft_lines(frame_output, nullptr, level, 10 | 10 << 10);
        overlay_fft_hex(frame_output, nullptr, level, 0);
    }
    // A small spectrum at level 1 makes rings of millions of pixels: all skipped but the few
    // that cross the screen.
    for (int i = 0; i < 1024; ++i) spectrum_data[i] = float(i) * 0.37f;
    overlay_fft_osci(frame_output, nullptr, 1, 1 << 25 | 20 << 10 | 30);
}
}  // namespace
