// The VJ GUI's start (who gets it, its size) and its frame pass (the preview of the chosen
// picture at the preview column).
#include "gui/panels/vj_gui.h"

#include <vector>

#include "core/engine.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/slots.h"
#include "gfx/gui_dirty.h"
#include "gui/panels/info_line.h"
#include "gui/panels/layout.h"
#include "gui/panels/panel_focus.h"
#include "gui/panels/presets_window.h"
#include "gui/panels/preview_scalers.h"
#include "gui/panels/slot_frames.h"
#include "gui/panels/source_windows.h"
#include "gui/panels/timeline_windows.h"
#include "gui/panels/viewbar.h"
#include "tests/gui/gui_fixture.h"

namespace {

// Keeps the engine's options, screen size and picture pointers from before each test and puts them
// back afterwards, since the tests overwrite these globals directly. No GUI is started here: each
// test writes its own settings and calls gui_vj_start itself.
class VjGui : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        saved = engine_options;
        saved_w = screen_width, saved_h = screen_height;
        saved_output = frame_output;
        saved_channel = channel_buffers[1];
        saved_tool = channel_buffers[8];
        ini_clear_for_test();
    }
    void TearDown() override {
        gui_vj_stop();
        // The start builds the source pages and the focus row once: free them for the next test.
        source_windows_reset_for_test();
        panel_focus_reset_for_test();
        slot_frames_reset_for_test();
        presets_window_reset_for_test();
        viewbar_reset_for_test();
        timeline_windows_reset_for_test();
        gui_window_release(&info_line_window);
        ini_clear_for_test();
        tgt_dirty_on = 0;
        engine_options = saved;
        screen_width = saved_w, screen_height = saved_h;
        // The frame test points these at vectors local to its body, which are gone by now. Without
        // the restore the globals would keep dangling pointers.
        frame_output = saved_output;
        channel_buffers[1] = saved_channel;
        channel_buffers[8] = saved_tool;
        screen_mode = 0;
        gui_preview_column = 0;
        GuiTest::TearDown();
    }
    // Replaces the whole configuration rather than adding to it, so a second call in the same test
    // does not inherit the display role named by the first.
    void config(std::initializer_list<const char*> lines) {
        ini_clear_for_test();
        for (const char* l : lines) ini_add_line(l);
    }
    EngineOptions saved;
    int32_t saved_w = 0, saved_h = 0;
    uint32_t* saved_output = nullptr;
    uint32_t* saved_channel = nullptr;
    uint32_t* saved_tool = nullptr;
};

TEST_F(VjGui, StartsOnlyForANamedGuiDisplayAtTheConfiguredSize) {
    // One start attempt. w and h are compared only when shown is true, so the rows that expect no
    // GUI leave them 0. The presence flag alone does not start it: "roles left to defaults" has
    // the flag set but no display named gui, and expects no start.
    struct Case {
        const char* name;
        std::vector<const char*> lines;
        uint8_t gui_present, windowed;
        bool shown;
        int32_t w, h;
    } cases[] = {
        {"default size", {"display_primary=gui"}, 1, 0, true, 1920, 1080},
        {"secondary", {"display_secondary=gui", "gui_mode=1536x864"}, 1, 0, true, 1536, 864},
        {"too small for the cells", {"display_primary=gui", "gui_mode=1280x720"}, 1, 0, true, 1920, 1080},
        {"unreadable", {"display_primary=gui", "gui_mode=wide"}, 1, 0, true, 1920, 1080},
        {"roles left to defaults", {}, 1, 0, false, 0, 0},
        {"output only", {"display_primary=output"}, 0, 0, false, 0, 0},
        {"windowed GUI", {"display_primary=gui", "gui_windowed", "gui_mode=1536x864"}, 1, 1, true, 1536, 864},
        {"windowed output", {"display_primary=output", "gui_windowed"}, 1, 1, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a stopped GUI, or the picture and size of the case before could
        // pass for this one's. In the first case there is nothing to stop yet.
        gui_vj_stop();
        ini_clear_for_test();
        // The lines come from a vector, which does not convert to the initializer_list that
        // config() takes, so its two steps are repeated here.
        for (const char* l : c.lines) ini_add_line(l);
        engine_options.gui_present = c.gui_present;
        engine_options.gui_windowed_mode = c.windowed;
        // The return value, the shown flag and the picture pointer have to agree: a refused start
        // leaves no picture behind.
        EXPECT_EQ(gui_vj_start(), c.shown);
        EXPECT_EQ(gui_shown.load(), c.shown ? 1 : 0);
        EXPECT_EQ(gui_vj_picture() != nullptr, c.shown);
        if (c.shown) {
            EXPECT_EQ(gui_width, c.w);
            EXPECT_EQ(gui_height, c.h);
            // In a window the GUI reports what it draws and leaves the pointer to the system.
            EXPECT_EQ(tgt_dirty_on.load(), c.windowed);
        }
    }
}

TEST_F(VjGui, StartBuildsBothSourcePagesAndTheFocusRow) {
    engine_options.gui_present = 1;
    engine_options.gui_windowed_mode = 0;
    config({"display_primary=output"});
    // The refused start comes first because the panels are built once: after a successful start,
    // source_windows_built(0) could no longer show that a refusal builds nothing.
    EXPECT_FALSE(gui_vj_start());
    EXPECT_FALSE(source_windows_built(0)) << "no panels without a GUI display";
    config({"display_primary=gui"});
    ASSERT_TRUE(gui_vj_start());
    EXPECT_TRUE(source_windows[0][0].visible);
    // The second page opens on slot 1, so of its windows [1][1] is visible and [1][0] is not, and
    // its focus tab has to name the same slot.
    EXPECT_EQ(source_page_slot[1], 1);
    EXPECT_TRUE(source_windows[1][1].visible);
    EXPECT_FALSE(source_windows[1][0].visible);
    EXPECT_TRUE(focus_window.visible);
    EXPECT_EQ(gui_two_panels, 1);
    EXPECT_EQ(focus_page_tabs[1].head.selected, 1);
}

TEST_F(VjGui, AFullRedrawShowsTheBuiltWindowsOfEachSide) {
    engine_options.gui_present = 1;
    engine_options.gui_windowed_mode = 0;
    config({"display_primary=gui"});
    ASSERT_TRUE(gui_vj_start());
    EXPECT_TRUE(presets_window.visible);
    EXPECT_TRUE(viewbar_window.visible);
    // The left page on the tool slot, the right one on slot 2: each side's own window shows.
    source_page_slot[0] = 4;
    source_page_slot[1] = 2;
    for (int32_t p = 0; p < 2; ++p) {
        // The start has already made windows visible. Hiding them by hand first means that what is
        // visible after gui_panels_show was shown by that call, according to the slots set above.
        for (GuiWindow& w : source_windows[p]) w.visible = 0;
        tool_windows[p].visible = 0;
    }
    presets_window.visible = viewbar_window.visible = 0;
    gui_panels_show();
    EXPECT_TRUE(tool_windows[0].visible);
    EXPECT_FALSE(tool_windows[1].visible);
    EXPECT_TRUE(source_windows[1][2].visible);
    EXPECT_FALSE(source_windows[0][2].visible);
    EXPECT_TRUE(presets_window.visible);
    EXPECT_TRUE(viewbar_window.visible);
}

TEST_F(VjGui, FrameDrawsThePreviewOfTheChosenPictureAtThePreviewColumn) {
    screen_width = 1280, screen_height = 720;
    std::vector<uint32_t> output(1280 * 721), slot1(1280 * 721), tool(1280 * 721);
    // The odd multiplier gives each pixel a different 32-bit value, so a shifted or wrongly scaled
    // preview does not match by chance. The other two pictures flip all bits or two of the four
    // bytes, so the three differ at every pixel and drawing the wrong source shows.
    for (size_t i = 0; i < output.size(); ++i) {
        output[i] = uint32_t(i * 2654435761u);
        slot1[i] = ~output[i];
        tool[i] = output[i] ^ 0x00FF00FFu;
    }
    frame_output = output.data();
    channel_buffers[1] = slot1.data();
    channel_buffers[8] = tool.data();
    config({"display_primary=gui", "gui_mode=1408x768"});
    engine_options.gui_present = 1;
    engine_options.gui_windowed_mode = 0;
    ASSERT_TRUE(gui_vj_start());
    // The view mode picks the source: 0 and the four-way mode 7 expect the output, 2 expects
    // channel buffer 1 and 8 expects channel buffer 8. The columns vary as well, so the position
    // is checked along with the choice.
    struct Case {
        uint8_t mode;
        int32_t column;
        const std::vector<uint32_t>* source;
    } cases[] = {{0, 0, &output}, {2, 1, &slot1}, {7, 1, &output}, {8, 0, &tool}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        screen_mode = c.mode;
        gui_preview_column = c.column;
        gui_clear_frames = 0;
        gui_vj_frame();
        std::vector<uint32_t> want(640 * 480);
        // The expected picture comes from the scaler itself, so this checks which source is drawn
        // and where, not the scaling. The last argument is the row length in bytes, 640 * 4 =
        // 2560.
        preview_640_from_1280x720_smooth(c.source->data(), want.data(), 640 * 4);
        const uint32_t* got = gui_vj_picture();
        // Column 1 moves the preview right by 160 pixels. The limit 8 * 81 = 648 below then stops
        // k before 488, while at column 0 the full width up to 640 is compared.
        const int32_t x = 160 * c.column;
        // Away from the pointer at the top left, and left of the posteffects panel (cell 81 on),
        // which the start placed beside the preview at column 0.
        for (int32_t r = 40; r < 480; r += 9)
            for (int32_t k = 40; k < 640 && x + k < 8 * 81; k += 7)
                ASSERT_EQ(got[size_t(r) * 1408 + x + k], want[size_t(r) * 640 + k]) << k << "," << r;
    }
}

// The tab list under the preview: a click on a tab chooses its view, the tool view included,
// which no key reaches; after a key chose another tab, a click on the tab it left still counts.
TEST_F(VjGui, ViewTabsUnderThePreviewTakeClicks) {
    config({"display_primary=gui"});
    engine_options.gui_present = 1;
    engine_options.gui_windowed_mode = 0;
    ASSERT_TRUE(gui_vj_start());
    // Presses at a GUI pixel and passes the event on at once. Both button flags are cleared
    // afterwards, so a key step that follows does not run with the button still held.
    const auto click = [](int32_t x, int32_t y) {
        gui_event_kind = GUI_EVENT_POINTER;
        gui_mouse_x = x;
        gui_mouse_y = y;
        gui_mouse_left = gui_mouse_click = 1;
        gui_input();
        gui_mouse_left = gui_mouse_click = 0;
    };
    // The steps share one GUI and build on each other: the two misses at the end expect mode 7
    // because the four-way tab chose it just before.
    struct Step {
        const char* what;
        int32_t x, y;  // GUI pixels of a click, or x < 0 for the F-key of scan code y
        uint8_t mode;
    } steps[] = {
        {"tool view tab", 500, 487, 8},
        {"F1", -1, 59, 0},
        {"tool view tab again after the key", 500, 487, 8},
        {"F5", -1, 63, 1},
        {"four-way tab", 60, 490, 7},
        {"between two tabs", 57, 487, 7},
        {"below the tabs", 500, 494, 7},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // A negative x marks a key step, with the scan code in y: {-1, 59} presses F1 and expects
        // mode 0.
        if (s.x < 0) {
            gui_event_kind = GUI_EVENT_KEY;
            gui_key_scan = uint8_t(s.y);
            gui_input();
        } else
            click(s.x, s.y);
        EXPECT_EQ(screen_mode, s.mode);
    }
}

// Stopping without a start has to be harmless, and a frame asked for afterwards must neither
// create a picture nor set the shown flag.
TEST_F(VjGui, NoFrameWithoutTheGui) {
    gui_vj_stop();
    gui_vj_frame();
    EXPECT_EQ(gui_vj_picture(), nullptr);
    EXPECT_EQ(gui_shown.load(), 0);
}

}  // namespace
