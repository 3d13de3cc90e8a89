// The splash: one drawing pass over the background, the picture, the masked first rows and
// the log entries, the picture the window gets, the loader's pause, and the pictures from
// the pack.
#include "app/splash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ini.h"
#include "core/log.h"
#include "data/datapack.h"
#include "data/picture.h"
#include "gfx/fonts/fonts.h"

namespace {
// A splash whose buffers live in the test: every picture byte `picture_value`, the mask
// (when given) every level `mask_level`, the background every byte `background_value`.
struct TestSplash {
    std::vector<uint8_t> picture, mask, grey, background, scratch;
    Splash s;
    TestSplash(uint8_t picture_value, int mask_level, uint8_t background_value)
        : picture(size_t(SPLASH_PIXELS) * 4, picture_value),
          mask(SPLASH_PIXELS, static_cast<uint8_t>(mask_level < 0 ? 0 : mask_level)),
          grey(SPLASH_PIXELS, 0),
          background(SPLASH_BACKGROUND_BYTES, background_value),
          scratch(SPLASH_SCRATCH_BYTES, 0) {
        s.splash_picture = Picture{PICTURE_COLOR, SPLASH_WIDTH, SPLASH_HEIGHT, picture.data()};
        s.splash_mask = Picture{PICTURE_GREY, SPLASH_WIDTH, SPLASH_HEIGHT, mask.data()};
        s.mask_ok = mask_level >= 0;
        s.splash_grey = Picture{PICTURE_GREY, SPLASH_WIDTH, SPLASH_HEIGHT, grey.data()};
        s.splash_background = background.data();
        s.splash_scratch = scratch.data();
        s.capture.assign(SPLASH_BACKGROUND_BYTES, 0);
    }
    uint8_t capture(int32_t row, int32_t x, int c) const {
        return s.capture[(size_t(row) * SPLASH_WIDTH + x) * 3 + c];
    }
};

// The grey picture's bytes after the log entries (newest first, lowest) are printed as the
// splash prints them: font 1 at level 255 from (10, 184) up in steps of 7.
std::vector<uint8_t> printed_grey(const std::vector<std::string>& newest_first) {
    std::vector<uint8_t> grey(SPLASH_PIXELS, 0);
    Picture p{PICTURE_GREY, SPLASH_WIDTH, SPLASH_HEIGHT, grey.data()};
    for (size_t k = 0; k < newest_first.size(); ++k)
        font_print_pic(p, 255, 10, 184 - 7 * int32_t(k), 1, "%s", newest_first[k].c_str());
    return grey;
}

class SplashTest : public ::testing::Test {
protected:
    void SetUp() override {
        splash_blank_request = 0;
    }
    void TearDown() override {
        splash_blank_request = 0;
        ini_clear_for_test();
    }
};

TEST_F(SplashTest, ColourSumsFoldAboveFullExceptWhereTheTextSaturates) {
    struct Case {
        const char* name;
        uint8_t picture, background;
        int mask;     // -1: no mask
        int32_t row;  // capture row (0 is the bottom row on screen)
        uint8_t expected;
    };
    const Case cases[] = {
        {"200 + 100 folds to 211", 100, 200, -1, 100, 211},
        {"below full stays", 100, 50, -1, 100, 150},
        {"exactly full", 155, 100, -1, 200, 255},
        {"the first 64 rows get the masked picture again", 100, 0, 128, 10, 150},  // 100 + (100*128 >> 8)
        {"masked sums fold too", 200, 0, 255, 63, 112},                            // 200 + 199 = 399 -> 112
        {"row 64 is past the masked rows", 100, 0, 255, 64, 100},
        {"without a mask nothing is added twice", 100, 0, -1, 10, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSplash t(c.picture, c.mask, c.background);
        splash_compose(t.s, {});
        for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(t.capture(c.row, 17, ch), c.expected) << ch;
    }
}

TEST_F(SplashTest, TextLevelsSaturateInTheBottomRowsAndFoldAbove) {
    TestSplash t(100, -1, 0);
    // Grey row 200 is not cleared by the pass; it lies on capture row 55, in the saturated band.
    t.grey[size_t(200) * SPLASH_WIDTH + 30] = 200;
    splash_compose(t.s, {"H"});  // the newest entry at y 184 (capture row 71): H inks (10, 184)
    for (int ch = 0; ch < 3; ++ch) {
        EXPECT_EQ(t.capture(55, 30, ch), 255);  // 100 + 200 saturates
        EXPECT_EQ(t.capture(71, 10, ch), 156);  // 100 + 255 folds
        EXPECT_EQ(t.capture(71, 11, ch), 100);  // no ink beside it
    }
}

TEST_F(SplashTest, TheNewestEighteenLogEntriesArePrintedNewestLowest) {
    for (size_t count : {size_t(0), size_t(3), size_t(18), size_t(25)}) {
        SCOPED_TRACE(count);
        std::vector<std::string> recent;  // oldest first
        for (size_t i = 0; i < count; ++i) recent.push_back("entry %d " + std::to_string(i));
        TestSplash t(0, -1, 0);
        splash_compose(t.s, recent);
        const size_t shown = count < 18 ? count : 18;
        std::vector<std::string> newest_first;
        for (size_t k = 0; k < shown; ++k) newest_first.push_back(recent[count - 1 - k]);
        EXPECT_TRUE(t.grey == printed_grey(newest_first));
        if (count > 0) { EXPECT_EQ(t.grey[size_t(187) * SPLASH_WIDTH + 10], 255); }  // the newest line's "e"
    }
}

TEST_F(SplashTest, ALogLineShowsItsOwnGlyphs) {
    TestSplash t(0, -1, 0);
    splash_compose(t.s, {"> gfxlib < init"});
    int ink = 0;
    for (int32_t y = 184; y < 190; ++y)
        for (int32_t x = 10; x < 10 + 15 * 6; ++x) ink += t.grey[size_t(y) * SPLASH_WIDTH + x] == 255;
    EXPECT_GT(ink, 40);
    EXPECT_TRUE(t.grey == printed_grey({"> gfxlib < init"}));
    EXPECT_FALSE(t.grey == printed_grey({"> gfxlib < inix"}));
}

TEST_F(SplashTest, TheGreyTextRowsAreClearedEachPass) {
    TestSplash t(0, -1, 0);
    t.grey[size_t(64) * SPLASH_WIDTH] = 9;
    t.grey[size_t(191) * SPLASH_WIDTH + 5] = 9;
    t.grey[size_t(63) * SPLASH_WIDTH] = 9;
    t.grey[size_t(192) * SPLASH_WIDTH] = 9;
    splash_compose(t.s, {});
    EXPECT_EQ(t.grey[size_t(64) * SPLASH_WIDTH], 0);
    EXPECT_EQ(t.grey[size_t(191) * SPLASH_WIDTH + 5], 0);
    EXPECT_EQ(t.grey[size_t(63) * SPLASH_WIDTH], 9);
    EXPECT_EQ(t.grey[size_t(192) * SPLASH_WIDTH], 9);
}

TEST_F(SplashTest, ABlankRequestClearsTheBackgroundOnce) {
    TestSplash t(10, -1, 90);
    splash_blank_request = 2;
    splash_compose(t.s, {});
    EXPECT_EQ(splash_blank_request.load(), 0);
    EXPECT_EQ(t.background[1000], 0);
    EXPECT_EQ(t.capture(100, 0, 0), 10);
    t.background.assign(t.background.size(), 40);  // no new request: the background stays
    splash_compose(t.s, {});
    EXPECT_EQ(t.capture(100, 0, 0), 50);
}

TEST_F(SplashTest, PicturesOfAnotherSizeOrKindAreNotRead) {
    struct Case {
        const char* name;
        int32_t width, height;
        uint8_t kind;
    };
    const Case cases[] = {{"narrower", 383, 256, PICTURE_COLOR},
                          {"shorter", 384, 255, PICTURE_COLOR},
                          {"grey", 384, 256, PICTURE_GREY}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSplash t(100, -1, 0);
        std::vector<uint8_t> small(size_t(c.width) * c.height * (c.kind == PICTURE_GREY ? 1 : 4), 100);
        t.s.splash_picture = Picture{c.kind, c.width, c.height, small.data()};
        t.s.capture.assign(SPLASH_BACKGROUND_BYTES, 7);
        splash_compose(t.s, {"."});
        EXPECT_EQ(t.capture(100, 0, 0), 7);
        EXPECT_TRUE(t.grey == std::vector<uint8_t>(SPLASH_PIXELS, 0));  // nothing printed
    }
}

TEST_F(SplashTest, TheWindowShowsTheCaptureRowsBottomUp) {
    std::vector<uint8_t> capture(SPLASH_BACKGROUND_BYTES, 0);
    capture[0] = 1;  // capture row 0, pixel 0: blue, green, red
    capture[1] = 2;
    capture[2] = 3;
    const size_t top = size_t(SPLASH_HEIGHT - 1) * SPLASH_WIDTH * 3 + size_t(SPLASH_WIDTH - 1) * 3;
    capture[top + 2] = 0xEE;  // capture row 255, last pixel: red
    std::vector<uint32_t> screen(SPLASH_PIXELS, 0);
    splash_to_screen(capture, screen.data());
    EXPECT_EQ(screen[size_t(SPLASH_HEIGHT - 1) * SPLASH_WIDTH], 0xFF030201u);
    EXPECT_EQ(screen[SPLASH_WIDTH - 1], 0xFFEE0000u);
    EXPECT_EQ(screen[0], 0xFF000000u);
}

TEST_F(SplashTest, LoaderPauseFollowsTheLoaderPriority) {
    struct Case {
        const char* line;
        int32_t sleep_ms;
    };
    const Case cases[] = {{nullptr, 26},
                          {"loader_priority=0", 1},
                          {"loader_priority=4", 101},
                          {"loader_priority=20", 501},
                          {"loader_priority=50", 501},
                          {"loader_priority=-3", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line ? c.line : "none");
        ini_clear_for_test();
        if (c.line) ini_add_line(c.line);
        EXPECT_EQ(loader_pass_sleep_ms(), c.sleep_ms);
    }
}

TEST_F(SplashTest, ThePicturesOfThePackAreUsableAndAMissingPackMeansNoSplash) {
    splash_reset_for_test();
    EXPECT_FALSE(splash_prepare());  // no pack, no "dat" folder here
    EXPECT_TRUE(log_recent_text(1)[0].find("no splash") != std::string::npos);

    const std::string pack = std::string(VELMORA_BINARY_DIR) + "/run/velmora.dat";
    ASSERT_EQ(datapack_open_paths(nullptr, pack.c_str()), 0);
    ASSERT_GT(datapack_tables.entry_count, 0) << pack;
    EXPECT_TRUE(splash_prepare());
    EXPECT_TRUE(splash.mask_ok);
    EXPECT_EQ(splash.splash_picture.kind, PICTURE_COLOR);
    EXPECT_EQ(splash.splash_grey.kind, PICTURE_GREY);
    EXPECT_EQ(splash.capture.size(), SPLASH_BACKGROUND_BYTES);
    splash_compose(splash, {"."});
    // Somewhere the picture shows: not every byte of the pass is black.
    size_t lit = 0;
    for (uint8_t b : splash.capture) lit += b != 0;
    EXPECT_GT(lit, SPLASH_BACKGROUND_BYTES / 2);
    datapack_close();
    splash_reset_for_test();
}
}  // namespace
