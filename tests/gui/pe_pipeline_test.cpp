// Pipeline editor: pressing, dragging and dropping effect boxes of the edit block (refused
// places, clamping, the run order that follows), the refresh watcher, the diagram and the
// cell clearing of the panel frames.
#include "gui/panels/pe_pipeline.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <array>
#include <numeric>

#include "core/gui_shared.h"
#include "core/log.h"
#include "gfx/picture.h"
#include "gfx/target.h"
#include "gui/panels/pe_labels.h"
#include "guikit/core/grid.h"
#include "guikit/core/window.h"
#include "posteffects/module.h"
#include "tests/gui/gui_fixture.h"

namespace {

constexpr int32_t BOX_W = 20;  // every test box; the real width is the label's plus 3
constexpr int32_t NEGA = 19;   // on while the set's nega byte is set

class PipelineEditor : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        pe_pipeline_reset_for_test();
        saved_labels = std::to_array(pe_labels);
        saved_block = pe_edit_block;
        for (PeLabel& l : pe_labels) l = PeLabel{Picture{}, Picture{}, BOX_W};
        pe_edit_block = PosteffectParams{};
        std::iota(std::begin(pe_edit_block.order), std::end(pe_edit_block.order), 0);
        // Effects 3..59 stand far right and below row 200, out of the way of the test boxes.
        for (int32_t e = 0; e < PE_EFFECTS; ++e) pe_edit_block.pipeline[e] = {330, 200 + 2 * e};
        gui_capture = 0;
        gui_redraw_count = 2;
    }
    void TearDown() override {
        gui_capture = 0;
        gui_mouse_click = gui_mouse_left = 0;
        std::copy(saved_labels.begin(), saved_labels.end(), pe_labels);
        pe_edit_block = saved_block;
        pe_pipeline_changed.store(0);
        pe_pipeline_reset_for_test();
        GuiTest::TearDown();
    }

    void place(int32_t e, int32_t x, int32_t y) { pe_edit_block.pipeline[e] = {x, y}; }
    PipelinePair at(int32_t e) const { return pe_edit_block.pipeline[e]; }

    // One input event on the editor frame at diagram point (dx, dy).
    void event(int32_t dx, int32_t dy, bool click, bool held) {
        gui_mouse_x = dx + PE_PIPE_AREA_X;
        gui_mouse_y = dy + PE_PIPE_AREA_Y;
        gui_mouse_click = click;
        gui_mouse_left = held;
        pe_pipeline_input(0, 0, &pe_pipeline_editor_frame());
    }
    // Press effect e two pixels right of and three below its box origin, then hold the
    // pointer where the box origin would be at (x, y).
    void drag(int32_t e, int32_t x, int32_t y) {
        event(at(e).x + 2, at(e).y + 3, true, true);
        ASSERT_EQ(pe_pipeline_drag.index, e);
        event(x + 2, y + 3, false, true);
    }
    void release() { event(0, 0, false, false); }

    std::array<PeLabel, PE_EFFECTS> saved_labels;
    PosteffectParams saved_block;
};

TEST_F(PipelineEditor, DropOnAnotherBoxRowIsRefusedAtAnyDistanceAndTheDragGoesOn) {
    place(0, 0, 101);
    place(1, 300, 151);
    drag(1, 300, 101);  // 300 columns away, same row
    EXPECT_EQ(at(1).x, 300);
    EXPECT_EQ(at(1).y, 151);
    EXPECT_EQ(gui_capture, 1);
    EXPECT_EQ(pe_pipeline_drag.index, 1);
    event(300 + 2, 102 + 3, false, true);  // one row lower is free
    EXPECT_EQ(at(1).y, 102);
    release();
    EXPECT_EQ(gui_capture, 0);
    EXPECT_EQ(pe_pipeline_drag.index, -1);
}

TEST_F(PipelineEditor, BoxesWhoseColumnsMeetKeepTenRowsApart) {
    // Effect 0 covers columns 100..120; effect 1 is dragged beside it.
    struct Case {
        int32_t x, y;
        bool moves;
    };
    const Case cases[] = {
        {120, 110, false},  // touching on the right, 9 rows below
        {120, 111, true},   // 10 rows below
        {120, 92, false},   // 9 rows above
        {120, 91, true},    // 10 rows above
        {80, 110, false},   // touching on the left (80 + 20 = 100)
        {80, 111, true},
        {110, 111, true},   // overlapping columns, 10 rows
        {121, 102, true},   // one column apart, one row
        {79, 102, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " y " << c.y);
        place(0, 100, 101);
        place(1, 0, 20);
        drag(1, c.x, c.y);
        const PipelinePair p = at(1);
        if (c.moves) {
            EXPECT_EQ(p.x, c.x);
            EXPECT_EQ(p.y, c.y);
        } else {
            EXPECT_EQ(p.x, 0);
            EXPECT_EQ(p.y, 20);
        }
        release();
    }
}

TEST_F(PipelineEditor, PressOnEmptySpaceOrWithoutAPressEdgeStartsNoDrag) {
    place(0, 100, 101);
    const PosteffectParams before = pe_edit_block;
    struct Case {
        int32_t dx, dy;
        bool click;
    };
    const Case cases[] = {
        {50, 50, true},             // empty diagram
        {100 + BOX_W, 101, true},   // one column right of the box
        {100, 101 + 9, true},       // one row below it
        {99, 101, true},            // one column left of it
        {100 + 2, 101 + 3, false},  // on the box, but the button was down already
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.dx << ", " << c.dy);
        event(c.dx, c.dy, c.click, true);
        EXPECT_EQ(gui_capture, 0);
        EXPECT_EQ(pe_pipeline_drag.index, -1);
        event(c.dx + 40, c.dy + 40, false, true);  // held and moved: nothing follows
    }
    EXPECT_EQ(0, std::memcmp(&before, &pe_edit_block, sizeof before));
    event(100, 101, true, true);  // the box's own corner takes it
    EXPECT_EQ(pe_pipeline_drag.index, 0);
}

TEST_F(PipelineEditor, OverlappingBoxesGiveTheLowerIndex) {
    place(7, 40, 60);
    place(4, 50, 63);
    event(55, 65, true, true);  // inside both
    EXPECT_EQ(pe_pipeline_drag.index, 4);
    EXPECT_EQ(pe_pipeline_drag.grab_x, 5);
    EXPECT_EQ(pe_pipeline_drag.grab_y, 2);
}

TEST_F(PipelineEditor, MovesClampToTheDiagram) {
    place(0, 100, 101);
    drag(0, 1000, -50);
    EXPECT_EQ(at(0).x, PE_PIPE_WIDTH - BOX_W);
    EXPECT_EQ(at(0).y, 0);
    event(-500 + 2, 1000 + 3, false, true);
    EXPECT_EQ(at(0).x, 0);
    EXPECT_EQ(at(0).y, PE_PIPE_MAX_Y);
}

TEST_F(PipelineEditor, ADropReordersTheSetAndItsLayerRunsTheNewOrder) {
    place(0, 0, 10);
    place(1, 100, 30);
    place(2, 200, 50);
    pe_sort_pipeline(1, pe_edit_block);
    ASSERT_EQ(pe_edit_block.order[0], 0);
    pe_pipeline_editor_frame().pixel_countdown = 0;
    drag(2, 200, 0);
    EXPECT_EQ(pe_pipeline_editor_frame().pixel_countdown, 2);
    release();
    EXPECT_EQ(pe_edit_block.order[0], 2);
    EXPECT_EQ(pe_edit_block.order[1], 0);
    EXPECT_EQ(pe_edit_block.order[2], 1);
    // The layer takes the edited set and sorts it at its next apply, whatever order it held.
    PosteffectParams layer = pe_edit_block;
    std::iota(std::begin(layer.order), std::end(layer.order), 0);
    pe_sort_pipeline(1, layer);
    EXPECT_EQ(layer.order[0], 2);
    EXPECT_EQ(layer.order[1], 0);
    EXPECT_EQ(layer.order[2], 1);
    EXPECT_EQ(layer.order[3], 3);
}

TEST_F(PipelineEditor, RefusedMoveLeavesOrderAndRedrawAlone) {
    place(0, 0, 10);
    place(1, 100, 30);
    pe_sort_pipeline(1, pe_edit_block);
    pe_pipeline_editor_frame().pixel_countdown = 0;
    drag(1, 300, 10);
    EXPECT_EQ(pe_pipeline_editor_frame().pixel_countdown, 0);
    EXPECT_EQ(pe_edit_block.order[0], 0);
    EXPECT_EQ(pe_edit_block.order[1], 1);
}

TEST_F(PipelineEditor, WatcherRedrawsOnceTheFlagIsSet) {
    GuiCanvasDesc& frame = pe_pipeline_editor_frame();
    frame.pixel_countdown = 0;
    pe_pipeline_watch(2);
    EXPECT_EQ(frame.pixel_countdown, 0);
    pe_pipeline_changed.store(1);
    pe_pipeline_watch(2);
    EXPECT_EQ(frame.pixel_countdown, 2);
    EXPECT_EQ(pe_pipeline_changed.load(), 0);
}

TEST_F(PipelineEditor, TableBindsTheWatcherBothFramesAndReset) {
    const GuiRow* rows = pe_pipeline_table();
    ASSERT_EQ(rows[0].type, GUI_WIDGET_MSG_FN);
    EXPECT_EQ(static_cast<GuiMsgFnDesc*>(rows[0].descriptor)->callback, pe_pipeline_watch);
    ASSERT_EQ(rows[1].type, GUI_WIDGET_CANVAS);
    auto* outer = static_cast<GuiCanvasDesc*>(rows[1].descriptor);
    EXPECT_EQ(outer->pixel_draw, pe_pipeline_frame_draw);
    EXPECT_EQ(outer->cell_draw, gui_panel_clear_cells);
    ASSERT_EQ(rows[2].type, GUI_WIDGET_CANVAS);
    EXPECT_EQ(rows[2].descriptor, &pe_pipeline_editor_frame());
    EXPECT_EQ(pe_pipeline_editor_frame().input, pe_pipeline_input);
    EXPECT_EQ(pe_pipeline_editor_frame().pixel_draw, pe_pipeline_draw);
    EXPECT_EQ(rows[3].type, GUI_WIDGET_BUTTON);
    EXPECT_EQ(rows[3].x, 41);
    EXPECT_EQ(rows[3].y, 52);
    EXPECT_EQ(rows[4].type, -1);
}

class PipelineDrawing : public PipelineEditor {
protected:
    void SetUp() override {
        PipelineEditor::SetUp();
        start(400, 448);
        for (PeLabel& l : pe_labels) {
            pic_alloc8(l.off, BOX_W, 9);
            pic_alloc8(l.on, BOX_W, 9);
            std::fill(l.off.pixels, l.off.pixels + BOX_W * 9, uint8_t(255));
            std::fill(l.on.pixels, l.on.pixels + BOX_W * 9, uint8_t(255));
        }
    }
    void TearDown() override {
        for (PeLabel& l : pe_labels) {
            pic_release(l.off);
            pic_release(l.on);
        }
        PipelineEditor::TearDown();
    }
};

TEST_F(PipelineDrawing, BoxesShowOnAndOffAndTheChainRunsInOrder) {
    // Order: 0 above 1 (columns overlap: linked centre to centre), 1 left of NEGA (side to side).
    place(0, 100, 10);
    place(1, 100, 40);
    place(NEGA, 200, 41);
    pe_edit_block.nega = 1;
    pe_sort_pipeline(0, pe_edit_block);
    ASSERT_EQ(pe_edit_block.order[2], NEGA);
    std::fill(picture.begin(), picture.end(), 0x123456u);
    pe_pipeline_draw(0, 0, nullptr);
    EXPECT_EQ(px(8 + 100, 31 + 10), 0xffffffu);        // effect 0 off: grey
    EXPECT_EQ(px(8 + 200, 31 + 41), 0xffa000u);        // NEGA on: tinted
    EXPECT_EQ(px(186, 23), 0xc8c8c8u);                  // the top anchor
    EXPECT_EQ(px(8, 22), 0x123456u);                    // above the area: untouched
    EXPECT_EQ(px(8 + 50, 31 + 100), 0u);                // the area is cleared
    EXPECT_EQ(px(8 + 110, 31 + 10 + 9), 0xc8c8c8u);     // 0's bottom centre down to 1
    EXPECT_EQ(px(8 + 100 + 20, 31 + 40 + 4), 0xc8c8c8u);  // 1's right edge to NEGA
}

TEST_F(PipelineDrawing, FrameTakesTheEditedLayersColourAndAMissingPictureIsLoggedOnce) {
    const uint32_t colours[4] = {0xc00000, 0x008000, 0x0000c0, 0xc0c0c0};
    log_reset_for_test();
    for (int32_t layer = 0; layer < 4; ++layer) {
        SCOPED_TRACE(layer);
        pe_gui_channel = layer;
        std::fill(picture.begin(), picture.end(), 0x123456u);
        pe_pipeline_frame_draw(0, 0, nullptr);
        EXPECT_EQ(px(330, 411), colours[layer]);  // the corner lines
        EXPECT_EQ(px(320, 420), colours[layer]);
        EXPECT_EQ(px(330, 423), 0u);
        EXPECT_EQ(px(375, 418), 0u);
        EXPECT_EQ(px(200, 200), 0u);  // the black box
        EXPECT_EQ(px(0, 0), 0x123456u);
    }
    pe_gui_channel = 0;
    int32_t lines = 0;
    for (const std::string& text : log_recent_text(256))
        if (text.find("pipeline: velmora\\gui\\wpe_pipe_in.tga not loaded") != std::string::npos) ++lines;
    EXPECT_EQ(lines, pe_pipeline_pictures[0].pixels ? 0 : 1);
}

TEST_F(PipelineDrawing, PanelFrameClearsItsCellsOnly) {
    start(8 * 48, 8 * 56);
    gui_grid_fill_rect(0, 0, gui_grid_cols, gui_grid_rows, GLYPH_FULL, 7);
    gui_panel_clear_cells(0, 1, nullptr);
    EXPECT_EQ(ch(0, 2), GLYPH_FULL);
    EXPECT_EQ(ch(1, 1), GLYPH_FULL);
    EXPECT_NE(ch(1, 2), GLYPH_FULL);
    EXPECT_NE(ch(45, 53), GLYPH_FULL);
    EXPECT_EQ(ch(46, 53), GLYPH_FULL);
    EXPECT_EQ(ch(45, 54), GLYPH_FULL);
}

}  // namespace
