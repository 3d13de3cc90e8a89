// The frame passes and the pointer services.
#include <vector>

#include "core/gui_shared.h"
#include "gfx/gui_dirty.h"
#include "gfx/target.h"
#include "tests/gui/gui_fixture.h"

namespace {

TEST_F(GuiTest, PanelFrameBufferIndicesAlternateOrFollowTheAddress) {
    gui_clear_frames = 0;
    // All five buffers live at the same time, so their addresses are sure to differ.
    std::vector<uint32_t> a(picture.size()), b(picture.size()), c(picture.size()), d(picture.size()), e(picture.size());
    std::vector<int32_t> indices;
    for (int i = 0; i < 4; ++i) {  // one address, flipped: the two halves take turns
        gui_frame_vj(a.data(), 0, width * 4);
        indices.push_back(gui_frame_buffer_index());
    }
    EXPECT_EQ(indices, (std::vector<int32_t>{0, 1, 0, 1}));
    indices.clear();
    // The first buffer holds entry 0, so b, c and d take 1, 2 and 3. Then e finds the table full
    // and takes over 3 from d, while b is still found at 1.
    for (std::vector<uint32_t>* p : {&b, &c, &d, &e, &b, &e}) {  // entry 3 takes every newcomer
        gui_frame_vj(p->data(), 0, width * 4);
        indices.push_back(gui_frame_buffer_index());
    }
    EXPECT_EQ(indices, (std::vector<int32_t>{1, 2, 3, 3, 1, 3}));
}

TEST_F(GuiTest, PanelFrameClearsFirstAndOnlyTheWindowedGuiDrawsMeanwhile) {
    gui_redraw_count = 2;
    for (bool windowed : {false, true}) {
        gui_frame_reset_for_test();
        gui_init_width = width, gui_init_height = height;
        tgt_dirty_on = windowed ? 1 : 0;
        gui_dirty_clear();
        gui_printf(0, 0, "#07#X");
        // Filled with a value that is not black, so a zero pixel afterwards can only come from the
        // frame's clearing.
        std::vector<uint32_t> target(picture.size(), 0x55555555u);
        gui_frame_vj(target.data(), 0, width * 4);
        // The cell's glyph is black on black either way; a drawn frame shows in the grid's count.
        EXPECT_EQ(target[size_t(width) * 20 + 20], 0u) << windowed;
        // The text is printed with a redraw count of 2 and a drawn frame uses up one, which leaves
        // 1. Without the windowed GUI the cell ends at 0.
        EXPECT_EQ(attr(0, 0) & GUI_ATTR_COUNT_MASK, windowed ? 1 : 0) << windowed;
        EXPECT_EQ(gui_dirty.dirty_count > 0, windowed);
        // Empties the grid so that the second pass does not start with the first one's text.
        gui_grid_clear_rect(0, 0, gui_grid_cols, gui_grid_rows);
    }
    tgt_dirty_on = 0;
}

// At namespace scope because the panel hook below is a lambda without captures and could not reach
// a local counter.
int panels_shown = 0;

TEST_F(GuiTest, PanelFrameRebuildsAndShadesUnderAnOpenPopup) {
    gui_clear_frames = 0;
    gui_redraw_count = 2;
    gui_panels_show_fn = [] { ++panels_shown; };
    panels_shown = 0;
    gui_printf(0, 0, "AB");
    gui_printf(0, 1, "CD");
    // Counts frames still to be rebuilt: one frame calls the panel hook once and takes it from 2
    // to 1.
    gui_rebuild = 2;
    std::vector<uint32_t> target(picture.size(), 0x777777u);
    gui_frame_vj(target.data(), 0, width * 4);
    EXPECT_EQ(panels_shown, 1);
    EXPECT_EQ(gui_rebuild, 1);
    EXPECT_EQ(ch(0, 0), GUI_CELL_EMPTY);  // the grid forgot what the clearing erased
    EXPECT_EQ(target[size_t(width) * 30 + 30], 0u);
    // Stops the rebuild here, so that the next frame keeps the text printed below.
    gui_rebuild = 0;
    // An open popup shades the shared popup rectangle's text cells.
    gui_printf(0, 0, "AB");
    gui_popup_open[2] = 1;
    // The rectangle covers column 0 of rows 0 and 1. The A at (0, 0) is shaded, the B at (1, 0)
    // lies outside, and (0, 1) is inside but empty, as the first frame wiped the C.
    gui_popup_rect[0] = 0, gui_popup_rect[1] = 0, gui_popup_rect[2] = 1, gui_popup_rect[3] = 2;
    gui_frame_vj(target.data(), 0, width * 4);
    EXPECT_EQ(attr(0, 0) & (GUI_ATTR_SEE_THROUGH | GUI_ATTR_BLEND), GUI_ATTR_SEE_THROUGH | GUI_ATTR_BLEND);
    EXPECT_EQ(attr(1, 0) & GUI_ATTR_SEE_THROUGH, 0);
    EXPECT_EQ(attr(0, 1), 0);  // an empty cell is not shaded
    gui_rebuild = 0;
}

TEST_F(GuiTest, PointerAtTheRightEdgeDrawsAndRestoresOnlyWhatFits) {
    start(1024, 768);
    // With no clearing frames the 0x111111 background survives, so the checks can tell drawn
    // pixels from restored ones.
    gui_clear_frames = 0;
    std::vector<uint32_t> sprite(4 * 2, 0x00FF00u);
    sprite[1] = 0xFF000000u;  // transparent
    gui_pointer_sprite.kind = PICTURE_COLOR;
    gui_pointer_sprite.width = 4, gui_pointer_sprite.height = 2;
    gui_pointer_sprite.pixels = reinterpret_cast<uint8_t*>(sprite.data());
    std::vector<uint32_t> target(picture.size(), 0x111111u);
    // Four columns from 1021 would reach 1024, one past the last. Only 1021 to 1023 may be drawn;
    // the fourth would land at the start of the next row.
    gui_mouse_set_pos(1021, 700);
    gui_frame_vj(target.data(), 0, width * 4);
    auto at = [&](int32_t x, int32_t y) { return target[size_t(y) * 1024 + size_t(x)]; };
    EXPECT_EQ(at(1021, 700), 0x00FF00u);
    EXPECT_EQ(at(1022, 700), 0x111111u);  // the transparent pixel
    EXPECT_EQ(at(1023, 701), 0x00FF00u);
    EXPECT_EQ(at(1020, 700), 0x111111u);
    // The next frame into the other half, then back into this one: the background returns.
    std::vector<uint32_t> other(picture.size(), 0x111111u);
    gui_mouse_set_pos(0, 0);
    gui_frame_vj(other.data(), 0, width * 4);
    // The background saved under the pointer belongs to one buffer, so it can only be put back
    // when that buffer comes round again. The pointer has moved to the corner by then, so nothing
    // covers the old spot.
    gui_frame_vj(target.data(), 0, width * 4);
    EXPECT_EQ(at(1021, 700), 0x111111u);
    EXPECT_EQ(at(1023, 701), 0x111111u);
    // The global sprite points into a local vector, so it must be emptied before that vector goes.
    gui_pointer_sprite = Picture{};
}

TEST_F(GuiTest, PointerStaysInsideTheGui) {
    start(1024, 768);
    struct Case {
        int32_t x, y, px, py;
    };
    // The last valid position is one less than the size, 1023 by 767: 1024 is pulled back by one,
    // and negative values go to 0.
    const Case cases[] = {{-10, 5000, 0, 767}, {1023, 0, 1023, 0}, {1024, -1, 1023, 0}, {500, 300, 500, 300}};
    for (const Case& c : cases) {
        gui_mouse_set_pos(c.x, c.y);
        EXPECT_EQ(gui_pointer_x, c.px) << c.x;
        EXPECT_EQ(gui_pointer_y, c.py) << c.y;
    }
}

TEST_F(GuiTest, HitTestAndRelativePrint) {
    // The far edges belong to the rectangle: 7 is still inside and 8 is not.
    gui_mouse_x = 7, gui_mouse_y = 7;
    EXPECT_EQ(gui_mouse_in_rect(0, 0, 7, 7), 1);
    gui_mouse_x = 8, gui_mouse_y = 0;
    EXPECT_EQ(gui_mouse_in_rect(0, 0, 7, 7), 0);
    // Positions are relative to this cell, so (1, 1) lands at (3, 4) and the three characters fill
    // columns 3 to 5.
    gui_cell_x = 2, gui_cell_y = 3;
    gui_print_at(1, 1, "%s", "50%");  // a '%' from the formatting is printed as it is
    EXPECT_EQ(ch(3, 4), '5');
    EXPECT_EQ(ch(5, 4), '%');
}

TEST_F(GuiTest, LabelsArePrintedWithoutArguments) {
    struct Case {
        const char* label;
        std::vector<int> codes;
    };
    // A pair of percent signs prints one, and a single one prints as itself, so three in a row
    // give two. The colour code in the third label takes up no cell.
    const Case cases[] = {
        {"50%%", {'5', '0', '%'}},
        {"%d%s%n", {'%', 'd', '%', 's', '%', 'n'}},  // never read as conversions
        {"#0a#%%%", {'%', '%'}},
        {"%", {'%'}},
    };
    for (const Case& c : cases) {
        // The read below stops at the first empty cell, so anything left from a longer label would
        // be counted with this one.
        gui_grid_clear_rect(0, 0, gui_grid_cols, gui_grid_rows);
        gui_cell_x = 1, gui_cell_y = 2;
        gui_print_label(0, 0, c.label);
        std::vector<int> codes;
        for (int32_t x = 1; x < gui_grid_cols && ch(x, 2) != GUI_CELL_EMPTY; ++x) codes.push_back(ch(x, 2));
        EXPECT_EQ(codes, c.codes) << c.label;
    }
}

TEST_F(GuiTest, LaunchScreenFrameRendersTheGridThenRefreshes) {
    gui_redraw_count = 2;
    gui_printf(0, 0, "#07#X");
    gui_render(picture.data(), 0, width * 4);
    EXPECT_EQ(px(0, 0), 0u);
    EXPECT_EQ(tgt_pixels, picture.data());
    // The pitch is in bytes, four for each pixel.
    EXPECT_EQ(tgt_pitch, width * 4);
}

}  // namespace
