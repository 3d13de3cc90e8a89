// The about box: its frame-rate and memory texts, the CORES line's 1 for no render threads,
// an empty configuration name, and the top bar's maker icon opening it.
#include "gui/panels/about.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine.h"
#include "core/ini.h"
#include "core/memory.h"
#include "gui/panels/upbar.h"
#include "guikit/core/grid.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"
#include "tests/guikit/core/test_screen.h"

namespace {

class AboutBox : public ::testing::Test {
protected:
    void SetUp() override {
        gui_test_screen(1408, 768, target_);
        // The thread count and the frame-rate sums are globals that the tests overwrite, so they
        // are kept here and put back in TearDown.
        saved_threads_ = engine_options.render_thread_count;
        saved_sum_ = fps_sum;
        saved_frames_ = fps_frames;
    }
    void TearDown() override {
        gui_window_free_for_test(&gui_about_window);
        gui_windows_reset_for_test();
        upbar_reset_for_test();
        engine_options.render_thread_count = saved_threads_;
        fps_sum = saved_sum_;
        fps_frames = saved_frames_;
    }
    // Reads `n` cells of the text grid from column `x` of row `y`. Codes outside printable ASCII
    // become spaces, so frame and icon glyphs do not get into the comparisons.
    static std::string row(int32_t x, int32_t y, int32_t n) {
        std::string s;
        for (int32_t i = x; i < x + n; ++i) {
            const uint8_t c = gui_grid_chars[y * gui_grid_cols + i];
            s += c >= 32 && c < 127 ? char(c) : ' ';
        }
        return s;
    }
    std::vector<uint32_t> target_;
    int32_t saved_threads_ = 0, saved_frames_ = 0;
    float saved_sum_ = 0;
};

TEST_F(AboutBox, FrameRateTextPadsWithZerosToFiveCharacters) {
    // The format receives the padding zeros and the number as two strings, so they can be coloured
    // differently. 9.5 has three characters and gets two zeros, 120.0 fills all five, and 5000 is
    // held at 999.0.
    const struct {
        float rate;
        const char* text;
    } cases[] = {{9.5f, "<00|9.5>"}, {50.0f, "<0|50.0>"}, {120.0f, "<|120.0>"}, {5000.0f, "<|999.0>"}};
    char out[64];
    for (const auto& c : cases) {
        gui_fps_text(out, sizeof out, "<%s|%s>", c.rate);
        EXPECT_STREQ(out, c.text) << c.rate;
    }
    // 300 over 4 frames is 75.0, four characters and so one zero of padding.
    fps_sum = 300.0f;
    fps_frames = 4;
    EXPECT_STREQ(gui_about_fps_text(0, nullptr), "#20#0#2d#75.0#20#~169~~170~#22#AVERAGE FPS");
    // With no frames counted the average is shown as 0.0 instead of being divided by zero.
    fps_frames = 0;
    EXPECT_STREQ(gui_about_fps_text(0, nullptr), "#20#00#2d#0.0#20#~169~~170~#22#AVERAGE FPS");
}

TEST_F(AboutBox, MemoryTextInMegabytes) {
    const int64_t saved = mem_counter.load();
    // Three and a half times 1048576 bytes, so the text must show 3.5.
    mem_counter = 3 * 1048576 + 524288;
    EXPECT_STREQ(gui_about_mem_text(0, nullptr), "#20#3.5 mb~169~~170~#22#MEM");
    mem_counter = saved;
}

TEST_F(AboutBox, NoRenderThreadsShowOneCoreAndNoConfigurationShowsAnEmptyName) {
    gui_about_build();
    EXPECT_FALSE(gui_about_window.visible) << "built hidden";
    engine_options.render_thread_count = 0;
    ini_remove("%config");
    gui_window_show(&gui_about_window);
    // Showing the window is not enough: the refresh writes its text into the grid that row()
    // reads.
    gui_refresh_windows();
    EXPECT_EQ(row(49, 28, 6), "1  COR");
    EXPECT_EQ(row(23, 32, 10), "CONFIG:   ");
    EXPECT_EQ(row(22, 19, 16), "  QUIMBO VELMORA");

    // The maker icon on the top bar shows and hides it.
    gui_window_hide(&gui_about_window);
    about_window = &gui_about_window;
    GuiPictureDesc d{};
    gui_mouse_x = gui_mouse_y = 3;
    // The click stays set across both calls below, so the first one opens the box and the second
    // one closes it.
    gui_mouse_click = 1;
    upbar_about_click(&d);
    EXPECT_TRUE(gui_about_window.visible);
    EXPECT_EQ(about_shown, 1);
    upbar_about_click(&d);
    EXPECT_FALSE(gui_about_window.visible);
    // The click flag is a global as well, so it is cleared before the test ends.
    gui_mouse_click = 0;
}
}  // namespace
