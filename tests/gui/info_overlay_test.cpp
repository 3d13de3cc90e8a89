// The information overlay drawn into a 1280 x 720 frame: each text is compared with the same
// text printed alone at its place, lines and bars pixel by pixel, icons through small test
// pictures.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "control/hotkeys.h"
#include "control/midi/midi_input.h"
#include "control/overlay_text.h"
#include "control/midi/midi_mapper.h"
#include "control/records/records.h"
#include "core/engine.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mixer_state.h"
#include "core/timing.h"
#include "gfx/fonts/fonts.h"
#include "gfx/raster/raster.h"
#include "gui/panels/info_overlay.h"
#include "mixer/mixer.h"

namespace {
constexpr int32_t W = 1280, H = 720;
constexpr uint32_t WHITE = 0x00FFFFFF;

class InfoOverlay : public ::testing::Test {
protected:
    void SetUp() override {
        saved_w_ = screen_width;
        saved_h_ = screen_height;
        saved_current_ = frame_current;
        screen_width = W;
        screen_height = H;
        // The row table follows the screen size, so it is rebuilt after the size is set here and
        // again after TearDown restores it.
        raster_row_table_init();
        frame_.assign(size_t(W) * (H + 1), 0);
        icons_.assign(size_t(W) * (H + 1), 0);
        // Icons are drawn to frame_current and texts to the frame passed in. Two buffers let a
        // test tell which of them a draw reached.
        frame_current = icons_.data();
        info_overlay_reset();
        records_clear();
        log_reset_for_test();
        time_now = 0;
        // The last two fields are the loop's start and end in milliseconds, on the same clock as
        // time_now.
        loop_record = {1, 0, 0, 0};
        selected_row = 0;
        prompt_open = 0;
        control_off = 0;
        midi_in_open = 0;
        info_overlay_on = 0;
        mouse_pointer_on = 0;
        engine_options.info_show = 0;
        engine_options.fps_current = 0.0f;
    }
    void TearDown() override {
        // The icons point into icon_pixels_, which dies with the fixture, so they are emptied
        // before the next test can draw them.
        for (Picture& p : overlay_icons) p = Picture{};
        records_clear();
        log_reset_for_test();
        frame_current = saved_current_;
        screen_width = saved_w_;
        screen_height = saved_h_;
        raster_row_table_init();
        time_now = 0;
    }
    // The top byte is masked off, so comparisons see colour only.
    uint32_t at(int32_t x, int32_t y) const { return frame_[size_t(y) * W + x] & 0x00FFFFFF; }
    // The pixels of a w x h box of `f`.
    static std::vector<uint32_t> box(const std::vector<uint32_t>& f, int32_t x, int32_t y, int32_t w, int32_t h) {
        // Pixels are collected row by row without a bounds check; the caller keeps the box inside
        // the frame.
        std::vector<uint32_t> out;
        for (int32_t j = y; j < y + h; ++j)
            for (int32_t i = x; i < x + w; ++i) out.push_back(f[size_t(j) * W + i] & 0x00FFFFFF);
        return out;
    }
    // True when the overlay's frame shows `text` printed alone at (x, y), over a box as wide as
    // the text and two pixels more (so a longer text shows too).
    bool shows(int32_t x, int32_t y, uint8_t font, const std::string& text) const {
        // The reference is printed on black, so stray pixels of the overlay inside the box fail
        // the match too. Only six rows are compared, whatever height font_measure returns.
        std::vector<uint32_t> alone(size_t(W) * (H + 1), 0);
        font_print(alone.data(), x, y, font, "%s", text.c_str());
        int32_t w = 0, h = 0;
        font_measure(&w, &h, font, "%s", text.c_str());
        return box(frame_, x, y, w + 2, 6) == box(alone, x, y, w + 2, 6);
    }
    bool box_blank(int32_t x, int32_t y, int32_t w, int32_t h) const {
        for (uint32_t p : box(frame_, x, y, w, h))
            if (p) return false;
        return true;
    }
    // A solid 3 x 3 grey picture for an icon.
    void solid_icon(InfoIcon which, uint8_t value) {
        icon_pixels_[which].assign(9, value);
        // The picture borrows the vector's memory, so the pixels are assigned first and must not
        // be resized while the icon is in use.
        overlay_icons[which] = Picture{PICTURE_GREY, 3, 3, icon_pixels_[which].data()};
    }
    bool icon_lit(int32_t x, int32_t y) const { return (icons_[size_t(y) * W + x] & 0x00FFFFFF) != 0; }

    std::vector<uint32_t> frame_, icons_;
    std::vector<uint8_t> icon_pixels_[INFO_ICON_COUNT];
    int32_t saved_w_ = 0, saved_h_ = 0;
    uint32_t* saved_current_ = nullptr;
};

// 3723004 ms is 1 x 3600000 + 2 x 60000 + 3 x 1000 + 4, hence 01:02:03.004.
TEST_F(InfoOverlay, ClockPrintsHoursMinutesSecondsAndMilliseconds) {
    const struct {
        int32_t ms;
        const char* text;
    } cases[] = {{3723004, "01:02:03.004"}, {0, "00:00:00.000"}, {59999, "00:00:59.999"}, {36000000, "10:00:00.000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::fill(frame_.begin(), frame_.end(), 0);
        time_now = c.ms;
        info_overlay_draw(frame_.data());
        EXPECT_TRUE(shows(588, 473, 0, c.text));
    }
}

TEST_F(InfoOverlay, AfterStartOnlyThePassThroughLineMarksTheLoop) {
    info_overlay_draw(frame_.data());
    for (int32_t x = 120; x < 180; ++x)
        for (int32_t y = 464; y < 472; ++y) EXPECT_EQ(at(x, y), 0u) << x << "," << y;
    // The line covers the eight pixels 128 to 135; x 136 must already be dark.
    for (int32_t x = 128; x <= 135; ++x) EXPECT_EQ(at(x, 473), WHITE) << x;
    EXPECT_EQ(at(136, 473), 0u);
}

TEST_F(InfoOverlay, LoopProgressShowsOneColumnPerSixteenth) {
    // Expected columns are (now - start) x 16 / (end - start), rounded down: 1000 x 16 / 2000 = 8,
    // and 1999 x 16 / 2000 = 15.99 gives 15.
    const struct {
        int32_t start, end, now, columns;
    } cases[] = {
        {1000, 3000, 2000, 8},    // halfway
        {1000, 3000, 1000, 0},    // at the start
        {1000, 3000, 2999, 15},   // just before the end
        {2000, 2000, 2000, 0},    // an end not after the start shows nothing
        {3000, 1000, 2000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end) + " at " + std::to_string(c.now));
        std::fill(frame_.begin(), frame_.end(), 0);
        loop_record = {1, 1, c.start, c.end};
        time_now = c.now;
        info_overlay_draw(frame_.data());
        // One column more than the sixteen is checked, so a bar that runs over its end fails.
        for (int32_t i = 0; i < 17; ++i)
            for (int32_t y = 466; y <= 469; ++y)
                EXPECT_EQ(at(152 + i, y), i < c.columns ? WHITE : 0u) << "column " << i << " y " << y;
    }
}

TEST_F(InfoOverlay, RowIconsAndLoopIconsGoToTheWorkFrame) {
    for (int i = 0; i < INFO_ICON_COUNT; ++i) solid_icon(InfoIcon(i), 200);
    // Rows 3 and above 6 have no icon.
    for (int32_t row = 0; row <= 8; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        std::fill(icons_.begin(), icons_.end(), 0);
        selected_row = row;
        info_overlay_draw(frame_.data());
        EXPECT_EQ(icon_lit(633, 465), row != 3 && row <= 6);
    }
    // The row loop leaves selected_row at 8, which has no icon, so only the loop icons are looked
    // at from here on.
    std::fill(icons_.begin(), icons_.end(), 0);
    loop_record = {1, 1, 500, 900};
    info_overlay_draw(frame_.data());
    EXPECT_TRUE(icon_lit(129, 465));
    EXPECT_TRUE(icon_lit(145, 465));
    EXPECT_TRUE(icon_lit(169, 465));
    EXPECT_EQ(at(129, 465), 0u) << "icons do not go to the given frame";
}

TEST_F(InfoOverlay, LogColumnShowsTheNewest32Lines) {
    // Lines go up the screen in steps of 8 from y 400. The 32nd is entry 08 at 400 - 31 x 8 = 152,
    // and entry 07 would land at 144, inside the box checked for blank.
    for (int i = 0; i < 40; ++i) log_printf("entry %02d", i);
    info_overlay_draw(frame_.data());
    EXPECT_TRUE(shows(320, 416, 0, "^^^ log"));
    EXPECT_TRUE(shows(320, 400, 1, "entry 39"));
    EXPECT_TRUE(shows(320, 392, 1, "entry 38"));
    EXPECT_TRUE(shows(320, 152, 1, "entry 08"));
    EXPECT_TRUE(box_blank(320, 140, 64, 8)) << "a 33rd line";
}

TEST_F(InfoOverlay, RecordColumnShowsOnlyEventsAlreadyDueNewestFirst) {
    records_append(1000, "fader", "cut", 1);
    records_append(2000, "xfade", nullptr, 1);
    // Due at 9000, after the 2500 set below, so it must neither show nor take up the newest place
    // at y 400.
    records_append(9000, "future", "x", 0);
    time_now = 2500;
    info_overlay_draw(frame_.data());
    EXPECT_TRUE(shows(0, 416, 0, "^^^ record"));
    char one[RECORD_TIMESTAMP_SIZE], two[RECORD_TIMESTAMP_SIZE];
    records_format_timestamp(one, 1000);
    records_format_timestamp(two, 2000);
    // The event added with a null third argument prints no second comma.
    EXPECT_TRUE(shows(0, 400, 1, std::string(two) + ",xfade"));
    EXPECT_TRUE(shows(0, 392, 1, std::string(one) + ",fader,cut"));
    EXPECT_TRUE(box_blank(0, 380, 120, 8));

    // Every event still to come: only the header.
    std::fill(frame_.begin(), frame_.end(), 0);
    time_now = 500;
    info_overlay_draw(frame_.data());
    EXPECT_TRUE(shows(0, 416, 0, "^^^ record"));
    EXPECT_TRUE(box_blank(0, 150, 120, 256));
}

TEST_F(InfoOverlay, FrameRateHistoryKeepsTheLowByteAndDrawsBars) {
    // Run in order: the average curve of the newest samples stays below the checked pixels.
    const struct {
        // The rate is cut to a whole number and then to its low byte: 59.9 is kept as 59, and 300
        // as 300 - 256 = 44.
        float fps;
        uint8_t stored;
        // The two heights bracket the bar's top: for 44 it is lit at y 85 and dark at 83. The bar
        // for 140 reaches row 0, which leaves no dark pixel above it to test.
        int32_t white_y, dark_y;  // in the newest bar's column (x 383); -1 none
    } cases[] = {{300.0f, 44, 85, 83}, {140.0f, 140, 0, -1}, {59.9f, 59, 70, 67}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fps);
        std::fill(frame_.begin(), frame_.end(), 0);
        engine_options.fps_current = c.fps;
        info_overlay_draw(frame_.data());
        EXPECT_EQ(fps_history.back(), c.stored);
        EXPECT_EQ(at(383, c.white_y), WHITE);
        if (c.dark_y >= 0) {
            EXPECT_EQ(at(383, c.dark_y), 0u);
        }
        EXPECT_EQ(at(382, 118), 0x800000u) << "grid";
    }
    // The history moves by one per call: the first sample is now three places back.
    EXPECT_EQ(fps_history[INFO_FPS_HISTORY - 3], 44);
}

TEST_F(InfoOverlay, PromptBlinksItsCursorTwiceASecond) {
    prompt_open = 1;
    std::strcpy(prompt_text, "abc");
    // The times sit on both sides of each switch: the cursor shows for 0 to 249, is gone for 250
    // to 499 and returns at 500, where t % 500 is 0 again.
    for (int32_t t : {0, 249, 250, 499, 500}) {
        SCOPED_TRACE(t);
        std::fill(frame_.begin(), frame_.end(), 0);
        time_now = t;
        info_overlay_draw(frame_.data());
        EXPECT_TRUE(shows(0, 432, 1, t % 500 < 250 ? "> abc_" : "> abc "));
    }
    // SetUp closes the prompt but does not empty its text, so the test clears it.
    prompt_text[0] = '\0';
}

TEST_F(InfoOverlay, StatusTextsFollowTheirFlags) {
    input_event.lctrl = input_event.ctrl = 1;
    control_off = 1;
    info_overlay_draw(frame_.data());
    EXPECT_TRUE(shows(0, 32, 0, "cleft"));
    EXPECT_TRUE(shows(0, 48, 0, "control"));
    EXPECT_TRUE(box_blank(0, 0, 40, 30)) << "alt and shift are up";
    EXPECT_TRUE(shows(290, 473, 0, "CONTROL OFF"));
    EXPECT_TRUE(shows(580, 32, 0, "no midi"));
    // SetUp does not reset the keys, so they are released here; left held, they would show up in
    // later tests.
    input_event.lctrl = input_event.ctrl = 0;
    control_off = 0;
}

TEST_F(InfoOverlay, PointerVariantIsGatedAndLeavesTheHistoryAlone) {
    solid_icon(INFO_ICON_POINTER, 200);
    input_event.pointer_x = 100;
    input_event.pointer_y = 50;
    engine_options.fps_current = 60.0f;
    // The pointer flag alone draws just the icon. Either the hotkey or the config flag brings the
    // whole overlay, with or without the pointer.
    const struct {
        uint8_t pointer, hotkey, config;
        bool overlay;
    } cases[] = {{0, 0, 0, false}, {1, 0, 0, false}, {0, 1, 0, true}, {1, 0, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pointer) + std::to_string(c.hotkey) + std::to_string(c.config));
        std::fill(frame_.begin(), frame_.end(), 0);
        std::fill(icons_.begin(), icons_.end(), 0);
        // Starts each case from an empty history, so that a newest sample of 60 proves the overlay
        // was drawn in this case and 0 proves it was not.
        info_overlay_reset();
        mouse_pointer_on = c.pointer;
        info_overlay_on = c.hotkey;
        engine_options.info_show = c.config;
        info_overlay_draw_pointer(frame_.data());
        // The icon's top left lands 5 pixels left of and above the pointer: (100, 50) gives (95,
        // 45), and (94, 44) stays dark.
        EXPECT_EQ(icon_lit(95, 45), c.pointer != 0);
        EXPECT_EQ(icon_lit(94, 44), false);
        EXPECT_EQ(fps_history.back(), c.overlay ? 60 : 0);
        EXPECT_EQ(shows(580, 32, 0, "no midi"), c.overlay);
    }
}

TEST_F(InfoOverlay, LevelMeterLightsOneStepPerTenPercent) {
    // Different greys, so that a step drawn as off is not counted as lit.
    solid_icon(INFO_ICON_METER_ON, 200);
    solid_icon(INFO_ICON_METER_OFF, 100);
    // The fixture does not restore the volume, so the test does.
    const int32_t saved = master_volume;
    for (int32_t volume : {0, 10, 11, 90, 91, 100}) {
        SCOPED_TRACE(volume);
        master_volume = volume;
        info_level_meter();
        int32_t lit = 0;
        // One pixel is probed in each of the ten steps, which lie 9 pixels apart from x 546.
        for (int32_t i = 0; i < 10; ++i) lit += (icons_[size_t(4) * W + 546 + 9 * i] & 0xFF) == 200;
        // A started ten per cent lights its step: 10 gives 9 / 10 + 1 = 1, 11 gives 2, and 91 to
        // 100 give 10. Zero needs its own case, because -1 / 10 truncates to 0 and the formula
        // would give 1.
        EXPECT_EQ(lit, volume == 0 ? 0 : (volume - 1) / 10 + 1);
    }
    master_volume = saved;
}
}  // namespace
