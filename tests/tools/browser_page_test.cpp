// The browser's and the shaders tool's pages in the GUI harness: the browser's list drawn
// from a temporary folder and worked by clicks and buttons; every shaders control on its
// cell, bound to its GL output setting.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/gui_shared.h"
#include "core/registry.h"
#include "gfx/shaders/glshaders.h"
#include "gfx/image_cache.h"
#include "gfx/target.h"
#include "guikit/core/gui_core.h"
#include "guikit/core/grid.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widgets.h"
#include "tests/core/module_fixture.h"
#include "tests/data/png_fixture.h"
#include "tests/guikit/core/test_screen.h"
#include "tools/browser.h"
#include "tools/shaders.h"

namespace {

constexpr int32_t W = 400, H = 200;  // 50 x 25 cells: the whole page

// Reads n characters of the GUI's text grid from column x of row y, so a test checks what is on
// screen and not the data behind it.
std::string cells(int32_t x, int32_t y, int32_t n) {
    std::string s;
    for (int32_t i = 0; i < n; ++i) s += char(gui_grid_chars[y * gui_grid_cols + x + i]);
    return s;
}

class ToolPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_test_reset(32, 16);
        gui_test_screen(W, H, target_);
        img_cache_reset_for_test();
        browser_reset_for_test();
        // mkdtemp writes the final name over the six X characters, so this has to be a writable
        // array and not a pointer to a literal. The slash added below lets file names be appended
        // directly.
        char pattern[] = "/tmp/browser_pageXXXXXX";
        folder_ = std::string(mkdtemp(pattern)) + "/";
    }
    void TearDown() override {
        // Both tools keep two pages in globals that outlive the test, so their windows are freed
        // here, before the GUI core is reset.
        for (GuiWindow* pages : {browser_pages, shaders_pages})
            for (int n = 0; n < 2; ++n) gui_window_free_for_test(&pages[n]);
        gui_core_reset_for_test();
        tgt_pixels = nullptr;
        browser_reset_for_test();
        img_cache_reset_for_test();
        std::system(("rm -rf '" + folder_ + "'").c_str());
        engine_test_reset();
    }
    void file(const std::string& name, const std::vector<uint8_t>& bytes) {
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement, before the browser can read it.
        std::ofstream(folder_ + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                              std::streamsize(bytes.size()));
    }
    GuiWindow* browser_page() {
        ModuleCall call;
        browser_tool(MSG_GUI, &call);
        // The tool hands out a pair of pages; the tests work on the first.
        EXPECT_EQ(call.gui_page2, &browser_pages[1]);
        return call.gui_page;
    }
    // A press of `button` at GUI pixel (px, py) routed into the window.
    static void press(GuiWindow* window, int32_t px, int32_t py, char button) {
        gui_event_kind = GUI_EVENT_POINTER;
        gui_mouse_x = px, gui_mouse_y = py;
        // Left and right set both a held and a click flag, the middle button only its one flag.
        gui_mouse_left = gui_mouse_click = button == 'l';
        gui_mouse_right = gui_mouse_right_click = button == 'r';
        gui_mouse_middle = button == 'm';
        gui_window_input(window);
        // The second pass with all buttons up acts as the release, so the next press starts from a
        // clean state.
        gui_mouse_left = gui_mouse_click = gui_mouse_right = gui_mouse_right_click = gui_mouse_middle = 0;
        gui_window_input(window);
    }
    // The list's slot k (0..37) as a GUI pixel inside the cell where its name starts.
    static int32_t slot_x(int32_t k) { return (1 + 23 * (k / 19)) * 8 + 12; }
    // Nineteen slots to a column, the second column 23 cells to the right: slot 20 lies at x = 24
    // * 8 + 12 = 204 and y = 4 * 8 + 4 = 36.
    static int32_t slot_y(int32_t k) { return (3 + k % 19) * 8 + 4; }
    static void refresh(GuiWindow* window) {
        for (int i = 0; i < 3; ++i) gui_window_refresh(window);
    }

    std::vector<uint32_t> target_;
    std::string folder_;
};

TEST_F(ToolPageTest, BrowserListShowsTheFolderAndFollowsClicksAndButtons) {
    // Two rows of two RGB pixels at 8 bits, hence six bytes a row, to match the header written
    // below.
    std::vector<std::vector<uint8_t>> rows(2, std::vector<uint8_t>{1, 2, 3, 4, 5, 6});
    file("pic.png", PngFile().header(2, 2, 8, 2).rows(rows).end());
    file("zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz.txt", {1});
    // The path is set before the page is shown, so the first listing is already the temporary
    // folder.
    std::snprintf(browser_state.path, sizeof browser_state.path, "%s", folder_.c_str());
    GuiWindow* window = browser_page();
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->title, "BROWSER");
    gui_window_show(window);
    refresh(window);

    ASSERT_TRUE(browser_listing.built);
    EXPECT_EQ(cells(1, 2, int32_t(folder_.size())), folder_);
    // The list starts on row 3, so slot k of the first column is on row 3 + k: the root entry,
    // "..", then the two files.
    EXPECT_EQ(cells(1, 3, 4), "\x8f[/]");
    EXPECT_EQ(cells(1, 4, 2), "..");
    EXPECT_EQ(cells(1, 5, 7), "pic.png");
    // A name too long for its column keeps its first ten and last ten characters with two dots
    // between, 22 cells in all, so the extension stays readable.
    EXPECT_EQ(cells(1, 6, 22), "zzzzzzzzzz..zzzzzz.txt");
    EXPECT_EQ(browser_find_selected(), 1);

    const struct {
        const char* what;
        int32_t px, py;
        char button;
        int32_t selected;
        // Whether entry 3, the long name, is marked after the step. Only the right click marks it;
        // later selections must leave the mark alone.
        bool marked;
    } steps[] = {
        {"left on pic.png selects it", slot_x(2), slot_y(2), 'l', 2, false},
        {"right on the long name selects and marks it", slot_x(3), slot_y(3), 'r', 3, true},
        {"left below the last entry goes to the last", slot_x(10), slot_y(10), 'l', 3, true},
        {"button <", 1 * 8 + 4, 4, 'l', 2, true},
        {"button >>", 13 * 8 + 4, 4, 'l', 3, true},
        {"button <<", 9 * 8 + 4, 4, 'l', 0, true},
        {"button >", 5 * 8 + 4, 4, 'l', 1, true},
    };
    // The steps build on each other and can't be reordered: "<" goes from 3 to 2, ">>" to the last
    // entry 3, "<<" to 0 and ">" on to 1.
    for (const auto& s : steps) {
        press(window, s.px, s.py, s.button);
        refresh(window);
        EXPECT_EQ(browser_find_selected(), s.selected) << s.what;
        EXPECT_EQ((browser_listing.entries[3].flags & BROWSER_MARKED) != 0, s.marked) << s.what;
    }

    // A middle click opens the picture; "add" hands it to the cache.
    press(window, slot_x(2), slot_y(2), 'm');
    ASSERT_TRUE(browser_state.loaded);
    EXPECT_EQ(std::string(browser_state.file_name), folder_ + "pic.png");
    // Counted just before the press, so the check holds whatever the cache already contains.
    const int cached = img_cache_count();
    press(window, 21 * 8 + 4, 4, 'l');
    EXPECT_EQ(img_cache_count(), cached + 1);
    // Once added, the picture is no longer held as the browser's loaded one.
    EXPECT_FALSE(browser_state.loaded);

    // "R" drops the listing; the next refresh reads it again with the cursor on "..".
    press(window, 17 * 8 + 4, 4, 'l');
    // Checked before any refresh, since refreshing builds the listing again.
    EXPECT_FALSE(browser_listing.built);
    refresh(window);
    EXPECT_TRUE(browser_listing.built);
    EXPECT_EQ(browser_find_selected(), 1);
}

// What a widget edits: the field its descriptor points at.
const void* bound_field(const GuiWidget* w) {
    // The descriptor is an untyped pointer whose layout depends on the widget type, so the type
    // has to choose the cast. A type without a case here yields null and would match only the rows
    // that expect no field.
    switch (w->type) {
        case GUI_WIDGET_FADER: return static_cast<const GuiFaderDesc*>(w->descriptor)->value;
        case GUI_WIDGET_INT: return static_cast<const GuiIntDesc*>(w->descriptor)->value;
        case GUI_WIDGET_TOGGLE: return static_cast<const GuiToggleDesc*>(w->descriptor)->flag;
        case GUI_WIDGET_SPINNER: return static_cast<const GuiSpinnerDesc*>(w->descriptor)->index;
        case GUI_WIDGET_FN_CHOICE: return static_cast<const GuiFnChoiceDesc*>(w->descriptor)->index;
        case GUI_WIDGET_GEN_SOURCE: return static_cast<const GuiGenSourceDesc*>(w->descriptor)->source;
        // A pad edits two values; its x value alone stands for it.
        case GUI_WIDGET_XY_PAD: return static_cast<const GuiXyPadDesc*>(w->descriptor)->x_value;
        default: return nullptr;
    }
}

TEST_F(ToolPageTest, ShadersControlsSitOnTheirCellsBoundToTheGlOutputSettings) {
    GlShaderState& s = glshader_state;
    // Set before the pages are requested, because the choice widget's entry count is compared with
    // it at the end.
    s.count = 3;
    ModuleCall call;
    shaders_tool(MSG_GUI, &call);
    // Both pages must carry the same controls bound to the same settings, so one table serves for
    // both.
    for (GuiWindow* window : {call.gui_page, call.gui_page2}) {
        ASSERT_NE(window, nullptr);
        EXPECT_STREQ(window->title, "SHADERS");
        const struct {
            int32_t type, x, y;
            // The rows follow the order of the widget chain. A field may appear twice: the fader
            // and the number box share mix_level, and the pad's x value shares param[0] with the
            // first fader.
            const void* field;
        } rows[] = {
            {GUI_WIDGET_CANVAS, 0, 0, nullptr},
            {GUI_WIDGET_FN_CHOICE, 1, 1, &s.selected},
            {GUI_WIDGET_BUTTON, 38, 1, nullptr},
            {GUI_WIDGET_TEXT, 1, 3, nullptr},
            {GUI_WIDGET_SPINNER, 8, 3, &s.mix_point},
            {GUI_WIDGET_TOGGLE, 36, 3, &s.glshader_on},
            {GUI_WIDGET_FADER, 1, 5, &s.mix_level},
            {GUI_WIDGET_INT, 2, 13, &s.mix_level},
            {GUI_WIDGET_SPINNER, 7, 5, &s.mix_fader},
            {GUI_WIDGET_TOGGLE, 7, 7, &s.mix_dir},
            {GUI_WIDGET_GEN_SOURCE, 7, 9, &s.mix_gen},
            {GUI_WIDGET_XY_PAD, 21, 5, &s.param[0]},
            {GUI_WIDGET_FADER, 30, 5, &s.param[0]},
            {GUI_WIDGET_FADER, 34, 5, &s.param[1]},
            {GUI_WIDGET_FADER, 39, 5, &s.param[2]},
            {GUI_WIDGET_FADER, 43, 5, &s.param[3]},
            {GUI_WIDGET_BUTTON, 43, 15, nullptr},
        };
        const GuiWidget* w = window->widgets;
        for (const auto& r : rows) {
            SCOPED_TRACE(testing::Message() << "widget at " << r.x << ", " << r.y);
            // Stops at a chain that is too short, before the null pointer would be read.
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->type, r.type);
            EXPECT_EQ(w->x, r.x);
            EXPECT_EQ(w->y, r.y);
            EXPECT_EQ(bound_field(w), r.field);
            w = w->next;
        }
        // The chain has to end with the table, so a widget added to the page without a row fails
        // here.
        EXPECT_EQ(w, nullptr);
        EXPECT_EQ(static_cast<const GuiFnChoiceDesc*>(window->widgets->next->descriptor)->count, 3);
    }
    // The state is global and the fixture doesn't reset it, so the count goes back to zero by
    // hand.
    s.count = 0;
}

}  // namespace
