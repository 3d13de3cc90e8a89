// The source pages' frame: the black box behind a page and the emptied cells of its area.
#include "sources/panel_frame.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/input.h"
#include "gfx/target.h"
#include "guikit/core/grid.h"

namespace {

// Runs the frame descriptor's two draw callbacks against a private 640 x 480 white picture and the
// GUI's cell grid, then inspects the pixels and cells. The fixture redirects the global drawing
// target and GUI size to its own values and puts the old ones back afterwards, since the picture
// dies with each test.
class PanelFrame : public ::testing::Test {
protected:
    void SetUp() override {
        gui_grid_reset_for_test();
        gui_font_init(640, 480);
        saved_w = gui_width;
        saved_h = gui_height;
        gui_width = 640;
        gui_height = 480;
        picture.assign(640 * 480, 0x00FFFFFF);
        saved_pixels = tgt_pixels;
        saved_pitch = tgt_pitch;
        // The target keeps this raw pointer; the later assign calls reuse the same size, so the
        // vector's storage does not move.
        tgt_pixels = picture.data();
        tgt_pitch = 640 * 4;
    }
    void TearDown() override {
        tgt_pixels = saved_pixels;
        tgt_pitch = saved_pitch;
        gui_width = saved_w;
        gui_height = saved_h;
        gui_grid_reset_for_test();
    }
    std::vector<uint32_t> picture;
    uint32_t* saved_pixels = nullptr;
    int32_t saved_pitch = 0, saved_w = 0, saved_h = 0;
};

TEST_F(PanelFrame, TheBoxLiesOnePixelRightAndFourAboveTheWidgetOrIsNotDrawn) {
    // The box covers columns x + 1 to x + 374 and rows y - 4 to y + 182. So y = 3 would start at
    // row -1, and x = 264 ends at column 638; 265, ending at 639, is already refused.
    const struct {
        int32_t x, y;
        bool drawn;
    } cases[] = {{8, 8, true}, {0, 4, true}, {0, 3, false}, {264, 8, true}, {265, 8, false}, {8, 296, true},
                 {8, 297, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        picture.assign(640 * 480, 0x00FFFFFF);
        GuiCanvasDesc desc = panel_frame_descriptor();
        desc.pixel_draw(c.x, c.y, &desc);
        size_t black = 0;
        for (uint32_t p : picture) black += p == 0;
        if (!c.drawn) {
            EXPECT_EQ(black, 0u);
            // Leaving here also keeps y = 3 from turning into a huge index in the corner checks.
            continue;
        }
        EXPECT_EQ(black, size_t(374) * 187);
        EXPECT_EQ(picture[size_t(c.y - 4) * 640 + c.x + 1], 0u);
        EXPECT_EQ(picture[size_t(c.y - 4 + 186) * 640 + c.x + 374], 0u);
        EXPECT_NE(picture[size_t(c.y - 4) * 640 + c.x], 0u);
    }
}

TEST_F(PanelFrame, TheCellsFromColumnOneTo45AndRowsZeroTo21AreEmptied) {
    gui_grid_fill_rect(0, 0, gui_grid_cols, gui_grid_rows, 'A', 0x1F);
    GuiCanvasDesc desc = panel_frame_descriptor();
    // The second pass shows that drawing over already emptied cells changes nothing.
    for (int pass = 0; pass < 2; ++pass) {
        desc.cell_draw(0, 0, &desc);
        for (int32_t y = 0; y < 24; ++y)
            for (int32_t x = 0; x < 48; ++x) {
                const bool inside = x >= 1 && x <= 45 && y <= 21;
                const uint8_t cell = gui_grid_chars[y * gui_grid_cols + x];
                ASSERT_EQ(cell == GUI_CELL_EMPTY, inside) << x << "," << y;
            }
    }
}

}  // namespace
