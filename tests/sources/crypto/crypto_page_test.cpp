// The crypto source's two pages in the GUI harness: their rows, a click on "snap" asking for
// the one dump the next render logs, and a drag on "num" moving the reveal step and the grid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/target.h"
#include "guikit/core/gui_core.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"
#include "tests/guikit/core/test_screen.h"
#include "tests/sources/crypto/crypto_fixture.h"
#include "tests/sources/page_rows.h"

namespace {
// In pixels, 50 by 27 cells of 8, the cell size that the click and drag positions in the tests
// below are worked out with.
constexpr int32_t GW = 400, GH = 216;

class CryptoPageTest : public CryptoTest {
protected:
    void SetUp() override {
        CryptoTest::SetUp();
        reset(320, 240);
        fixture_glyphs();
        gui_test_screen(GW, GH, target);
        crypto_settings_parse(shipped_settings(), crypto_settings);
        crypto_set_defaults();
        // The windows come from the source's own answer to MSG_GUI, so the tests work on the pages
        // the GUI would be handed.
        ModuleCall call;
        crypto_source(MSG_GUI, &call);
        pages[0] = call.gui_page, pages[1] = call.gui_page2;
    }
    void TearDown() override {
        gui_core_reset_for_test();
        tgt_pixels = nullptr;
        CryptoTest::TearDown();
    }
    // The window is used between loading its copies and saving them; pointer() puts the same pair
    // around its input, so a change made in one call reaches the next.
    void show(GuiWindow* w) {
        gui_window_load_copies(w);
        gui_window_show(w);
        gui_window_save_copies(w);
    }
    // Sends one pointer event. While a widget holds the capture, the event goes through
    // gui_input() and w is not used; otherwise it goes straight to w. The click flag is cleared
    // afterwards so that one press counts once.
    void pointer(GuiWindow* w, int32_t x, int32_t y, int32_t left, int32_t click) {
        gui_event_kind = GUI_EVENT_POINTER;
        gui_mouse_x = x, gui_mouse_y = y;
        gui_mouse_left = left;
        gui_mouse_click = click;
        gui_mouse_wheel = 0;
        if (gui_capture) {
            gui_input();
        } else {
            gui_captured = 0;
            gui_window_load_copies(w);
            gui_window_input(w);
            gui_window_save_copies(w);
        }
        gui_mouse_click = 0;
    }
    void click(GuiWindow* w, int32_t x, int32_t y) {
        pointer(w, x, y, 1, 1);
        pointer(w, x, y, 0, 0);
        gui_capture = 0;
    }
    std::vector<uint32_t> target;
    GuiWindow* pages[2] = {};
};

TEST_F(CryptoPageTest, BothPagesHoldTheSameRowsOverTheStaticBlock) {
    const CryptoState& s = crypto_state;
    const std::vector<PageRow> expected = {
        {GUI_WIDGET_FADER, 1, 0, "ang", &s.ang, 0, 320},
        {GUI_WIDGET_FADER, 7, 0, "pos", &s.pos, 0, 27},
        {GUI_WIDGET_BUTTON, 1, 10, "~175~snap~134~", nullptr, 0, 0},
        {GUI_WIDGET_FADER, 1, 12, "r x", &s.dodeka_rot_x, 0, 1023},
        {GUI_WIDGET_FADER, 5, 12, "r y", &s.dodeka_rot_y, 0, 1023},
        {GUI_WIDGET_FADER, 9, 12, "r z", &s.dodeka_rot_z, 0, 1023},
        {GUI_WIDGET_FADER, 14, 12, "num", &s.reveal_step, 0, 255},
        {GUI_WIDGET_INT, 18, 12, "", &s.reveal_step, 0, 255},
    };
    EXPECT_EQ(page_rows(*pages[0]), expected);
    EXPECT_EQ(page_rows(*pages[1]), expected);
    EXPECT_STREQ(pages[0]->title, "BLACK");
}

TEST_F(CryptoPageTest, SnapAsksForOneDumpOfThirtyTwoLines) {
    for (GuiWindow* w : pages) {
        crypto_state.dump_request = 0;
        show(w);
        // The button sits at cell (1, 10), so this is pixel (20, 83): 12 pixels into column 1 and
        // 3 into row 10.
        click(w, 8 + 12, 10 * 8 + 3);
        EXPECT_EQ(crypto_state.dump_request, 1);
        auto b = block();
        *b = crypto_state;
        mark_log();
        render(*b);
        // The second render must add nothing: the 32 lines counted below are the total for both.
        render(*b);
        EXPECT_EQ(log_since_mark().size(), 32u);
    }
}

TEST_F(CryptoPageTest, ADragOnNumMovesTheRevealStepAndTheGrid) {
    auto b = block();
    *b = crypto_state;
    const std::vector<uint32_t> before = render(*b);
    GuiWindow* w = pages[0];
    show(w);
    // The "num" fader: three cells wide at cell (14, 12), eight rows high; drag it upwards.
    const int32_t x = 14 * 8 + 12;
    // Press at y 146, move to y 106 with the button still held, then release. Both heights lie
    // inside the fader, which spans y 96 to 159, and the click flag is set on the press alone.
    pointer(w, x, 12 * 8 + 50, 1, 1);
    pointer(w, x, 12 * 8 + 10, 1, 0);
    pointer(w, x, 12 * 8 + 10, 0, 0);
    gui_capture = 0;
    EXPECT_GT(crypto_state.reveal_step, 0);
    *b = crypto_state;
    EXPECT_NE(render(*b), before);
}
}  // namespace
