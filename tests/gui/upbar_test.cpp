// The top bar: the frame-rate graph's column and colour (the rate's number takes it too), the quit icon with and without
// "fastquit" and its prompt, the page icons keeping one page open, the tap and beat dots, the
// record icon's refusal, and the drop animation.
#include "gui/panels/upbar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/log.h"
#include "core/slots.h"
#include "core/timing.h"
#include "gfx/picture.h"
#include "guikit/core/grid.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"
#include "tests/guikit/core/test_screen.h"

namespace {

class Upbar : public ::testing::Test {
protected:
    void SetUp() override {
        gui_test_screen(1408, 768, target_);
        app_state = 0;
        time_now = 0;
        engine_options.fps_current = 0.0f;
        pic_alloc32(upbar_graph_picture, 80, 31);
        pic_alloc32(upbar_quit_icon, 24, 17);
    }
    void TearDown() override {
        upbar_reset_for_test();
        ini_remove("fastquit");
        app_state = 0;
        gui_mouse_click = 0;
        time_now = 0;
    }
    // A left press at (x, y) relative to the widget, then the callback.
    static void click(void (*fn)(GuiPictureDesc*), int32_t x, int32_t y) {
        GuiPictureDesc d{};
        gui_mouse_x = x, gui_mouse_y = y;
        gui_mouse_click = 1;
        fn(&d);
        gui_mouse_click = 0;
    }
    static uint32_t graph_at(int32_t x, int32_t y) {
        return reinterpret_cast<uint32_t*>(upbar_graph_picture.pixels)[y * 80 + x] & 0xFFFFFF;
    }
    std::vector<uint32_t> target_;
};

TEST_F(Upbar, GraphColumnTakesTheRateColour) {
    const struct {
        float fps;
        uint32_t colour;  // of the bar
        int32_t bar;      // its height in pixels
        bool fraction;    // a pixel above the bar in between colour
    } cases[] = {
        {32.0f, 0xFFFFFF, 31, false}, {120.0f, 0xFFFFFF, 31, false},  // white full column
        {30.0f, 0xAAFFAA, 31, false}, {31.0f, 0xD4FFD5, 31, false},   // table colour, no fraction
        {10.0f, 0xFFA400, 11, false}, {10.5f, 0xFFAD00, 11, true},    // the fraction shows
    };
    const uint32_t kept = gui_fg_colours[13];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fps);
        engine_options.fps_current = c.fps;
        gui_fg_colours[13] = 0x123456;
        GuiPictureDesc d{};
        upbar_graph_refresh(&d);
        EXPECT_GT(d.countdown, 0);
        // The frame-rate text prints its number in colour 13 ("#0d#"): white from 32 up.
        EXPECT_EQ(gui_fg_colours[13], c.colour) << std::hex << gui_fg_colours[13];
        for (int32_t y = 31 - c.bar; y < 31; ++y) EXPECT_EQ(graph_at(79, y), c.colour) << y;
        if (c.bar < 31) {
            const uint32_t above = graph_at(79, 30 - c.bar);
            EXPECT_EQ(above != 0x404040, c.fraction) << std::hex << above;
            EXPECT_EQ(graph_at(79, 0), 0x404040u);
        }
    }
    gui_fg_colours[13] = kept;
    // Older columns move left by one per refresh.
    EXPECT_EQ(graph_at(78, 30), 0xFFA400u);
}

TEST_F(Upbar, QuitIconEndsAtOnceWithFastquitElseAsks) {
    ini_add_line("fastquit");
    click(upbar_quit_click, 5, 5);
    EXPECT_EQ(app_state.load(), 2);

    ini_remove("fastquit");
    app_state = 0;
    click(upbar_quit_click, 30, 5);  // beside the icon
    EXPECT_EQ(app_state.load(), 0);
    click(upbar_quit_click, 5, 5);
    EXPECT_EQ(app_state.load(), 1);
    click(upbar_quit_click, 20, 28);  // N
    EXPECT_EQ(app_state.load(), 0);
    click(upbar_quit_click, 5, 5);
    click(upbar_quit_click, 3, 28);  // Y
    EXPECT_EQ(app_state.load(), 2);
}

TEST_F(Upbar, ANoFadesTheQuitIconBackInSevenSteps) {
    GuiPictureDesc d{};
    app_state = 1;
    time_now = 1000;
    upbar_quit_refresh(&d);
    EXPECT_EQ(quit_prompt_start, 1000);
    time_now = 1000 + 2 * 700;  // the pulse at its lowest
    upbar_quit_refresh(&d);
    app_state = 0;
    upbar_quit_refresh(&d);
    EXPECT_EQ(quit_prompt_start, -1);
    int32_t steps = 0;
    while (upbar_fade_step != 0 && steps < 20) {
        upbar_quit_refresh(&d);
        ++steps;
    }
    EXPECT_EQ(steps, 7);
}

// The cells of grid row y from column x, as characters.
std::string grid_row(int32_t x, int32_t y, int32_t n) {
    std::string out;
    for (int32_t i = 0; i < n; ++i) out += char(gui_grid_chars[y * gui_grid_cols + x + i]);
    return out;
}

TEST_F(Upbar, QuitQuestionSaysWhatYAndNDoWhileItAsks) {
    GuiPictureDesc d{};
    const std::string question = "QUIT? Y quits, N goes on", clear(question.size(), ' ');
    EXPECT_NE(grid_row(103, 4, 24), question);
    app_state = 1;
    time_now = 1000;
    upbar_quit_refresh(&d);
    EXPECT_EQ(grid_row(103, 4, 24), question);
    EXPECT_EQ(grid_row(125, 3, 3), "  Y");  // the animated prompt beside it goes on as before
    time_now = 1000 + 9000;
    upbar_quit_refresh(&d);
    EXPECT_EQ(grid_row(103, 4, 24), question);  // for as long as the question stands
    app_state = 0;  // answered N
    upbar_quit_refresh(&d);
    EXPECT_EQ(grid_row(103, 4, 24), clear);
}

TEST_F(Upbar, PageIconsKeepAtMostOnePageOpen) {
    using Click = void (*)(GuiPictureDesc*);
    const struct {
        Click click;
        uint8_t setup, structure, about;
    } sequence[] = {
        {upbar_setup_click, 1, 0, 0},     {upbar_structure_click, 0, 1, 0}, {upbar_about_click, 0, 0, 1},
        {upbar_setup_click, 1, 0, 0},     {upbar_setup_click, 0, 0, 0},     {upbar_about_click, 0, 0, 1},
        {upbar_structure_click, 0, 1, 0}, {upbar_structure_click, 0, 0, 0},
    };
    int step = 0;
    for (const auto& s : sequence) {
        click(s.click, 2, 2);
        EXPECT_EQ(runtime_setup_shown, s.setup) << step;
        EXPECT_EQ(structure_shown, s.structure) << step;
        EXPECT_EQ(about_shown, s.about) << step;
        ++step;
    }
}

TEST_F(Upbar, TapIsIgnoredUnderMidiSyncButTheBeatDotRestarts) {
    bpm = 120;
    bpm_sync_external = 1;
    const int32_t before = tap_last;
    time_real = before + 5000;
    gui_mouse_click = 1;
    upbar_tap_click(0);
    EXPECT_EQ(tap_last, before);
    EXPECT_EQ(bpm.load(), 120);
    beat_tick = 10;
    upbar_beat_click(0);
    EXPECT_EQ(beat_tick.load(), 0);
    gui_mouse_click = 0;
    bpm_sync_external = 0;
}

TEST_F(Upbar, RecordIconRefusesAndKeepsItsPicture) {
    const size_t lines = log_count();
    click(upbar_record_click, 4, 4);
    EXPECT_EQ(saveavi_on.load(), 0);
    EXPECT_GT(log_count(), lines);
    const std::vector<std::string> last = log_recent_text(1);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0], "AVI recording is not available");
}

TEST_F(Upbar, SnapshotIconStartsItsRequestAndDropsForFifteenRefreshes) {
    pic_alloc32(upbar_snap_icon, 17, 16);
    snap_screen_request = 0;
    gui_shown = 1;
    click(upbar_snap_click, 3, 3);
    EXPECT_EQ(snap_screen_request.load(), 1);
    EXPECT_EQ(upbar_snap_anim, 1);
    GuiPictureDesc d{};
    int32_t refreshes = 0;
    while (upbar_snap_anim != 0 && refreshes < 40) {
        upbar_snap_refresh(&d);
        ++refreshes;
    }
    EXPECT_EQ(refreshes, 15);
    gui_shown = 0;
    snap_screen_request = 0;
}

TEST_F(Upbar, FrameRateTextIsPaddedToFiveCharacters) {
    const struct {
        float fps;
        const char* text;
    } cases[] = {{5.0f, "#05#00#0d#5.0#00#~169~~170~#02#FPS"},
                 {60.0f, "#05#0#0d#60.0#00#~169~~170~#02#FPS"},
                 {1500.0f, "#05##0d#999.0#00#~169~~170~#02#FPS"}};
    for (const auto& c : cases) {
        engine_options.fps_current = c.fps;
        EXPECT_STREQ(upbar_fps_text(0, nullptr), c.text);
    }
}
TEST_F(Upbar, FrameRateCellsStayDueOnEveryRefresh) {
    GuiCanvasDesc d{};
    d.pixel_countdown = -1;
    for (int i = 0; i < 1000; ++i) {
        upbar_fps_cells_refresh(0, 32, &d);
        ASSERT_GT(d.pixel_countdown, 1) << i;  // the widget's count down leaves it due
        ASSERT_LE(d.pixel_countdown, 8) << i;
        --d.pixel_countdown;
    }
}
}  // namespace
