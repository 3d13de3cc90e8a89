// The vodrin editor's callbacks over the module's state and the grid, and its page.
#include <string>
#include <vector>

#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"
#include "sources/page_builder.h"
#include "tests/sources/scenes3d/vodrin_fixture.h"

namespace {

class VodrinEditorTest : public VodrinTest {
protected:
    void SetUp() override {
        VodrinTest::SetUp();
        fresh();
        vodrin_grid.clear();
    }
    static int32_t object_at(int32_t x, int32_t y, int32_t z) { return vodrin_grid.at(vodrin_index(x, y, z)).object; }
    static void cursor(int32_t x, int32_t y, int32_t z) {
        vodrin_cursor_x_set(x);
        vodrin_cursor_y_set(y);
        vodrin_cursor_z_set(z);
    }
};

TEST_F(VodrinEditorTest, ItemAndObjectSelection) {
    put(5, 0, 0, 2, 3, 4);
    put(1, 1, 0, 2);
    put(9, 9, 9, 2);
    vodrin_object_set(2);
    vodrin_item_set(5);  // three cells: back to item 0
    EXPECT_EQ(vodrin_item_get(), 0);
    EXPECT_EQ(vodrin_state.cursor_index, vodrin_index(5, 0, 0));
    EXPECT_EQ(vodrin_brush_size_x_get(), 3);
    EXPECT_EQ(vodrin_brush_colour_get(), 4);
    vodrin_item_set(2);
    EXPECT_EQ(vodrin_state.cursor_index, vodrin_index(9, 9, 9));
    EXPECT_EQ(vodrin_item_get(), 2);
    // An object without cells keeps the cursor and loads the brush from the cursor cell.
    vodrin_object_set(7);
    EXPECT_EQ(vodrin_state.cursor_index, vodrin_index(9, 9, 9));
    EXPECT_EQ(object_at(9, 9, 9), 2);
    EXPECT_EQ(vodrin_object_get(), 7);
}

TEST_F(VodrinEditorTest, AddEditAndCursorMoves) {
    // Without "add" the old position gets its earlier content back.
    cursor(20, 20, 0);
    EXPECT_EQ(object_at(20, 20, 0), 1) << "the brush preview";
    cursor(21, 20, 0);
    EXPECT_EQ(object_at(20, 20, 0), 0);
    // "add" keeps the box when the cursor moves on.
    vodrin_editor_button(0);
    cursor(22, 20, 0);
    EXPECT_EQ(object_at(21, 20, 0), 1);
    EXPECT_EQ(object_at(22, 20, 0), 1);
    // A selected box, "edit" and a move carry it away and leave its cell empty.
    put(40, 40, 1, 3, 6);
    vodrin_object_set(3);
    EXPECT_EQ(vodrin_state.cursor_index, vodrin_index(40, 40, 1));
    vodrin_editor_button(2);
    vodrin_cursor_x_set(41);
    EXPECT_EQ(object_at(40, 40, 1), 0);
    EXPECT_EQ(object_at(41, 40, 1), 3);
    EXPECT_EQ(vodrin_grid.at(vodrin_index(41, 40, 1)).size_x, 6.0f);
    // "del" empties the cursor cell for good.
    vodrin_editor_button(1);
    vodrin_cursor_x_set(60);
    EXPECT_EQ(object_at(41, 40, 1), 0);
}

TEST_F(VodrinEditorTest, CopiesMergesAndDeletes) {
    struct Case {
        const char* name;
        int32_t direction, distance, source, target;
        std::vector<std::pair<int32_t, int32_t>> before, after;  // index, object
    } cases[] = {
        {"distance 0 renames", 1, 0, 2, 5, {{10, 2}, {20, 2}}, {{10, 5}, {20, 5}}},
        {"x+ by 3", 1, 3, 2, 5, {{10, 2}, {11, 2}}, {{10, 2}, {11, 2}, {13, 5}, {14, 5}}},
        {"z- wraps to the top", 4, 1, 2, 4, {{5, 2}}, {{5, 2}, {(5 - 65536) & (VODRIN_CELLS - 1), 4}}},
        // Smaller than the object's extent along the scan: a cell ahead is overwritten
        // with the target and is not copied itself.
        {"partial overwrite", 1, 1, 2, 5, {{10, 2}, {11, 2}}, {{10, 2}, {11, 5}}},
    };
    for (const Case& c : cases) {
        vodrin_grid.clear();
        for (const auto& [i, o] : c.before) put(i & 255, (i >> 8) & 255, i >> 16, o);
        vodrin_state.copy_direction = static_cast<uint8_t>(c.direction);
        vodrin_state.copy_distance = c.distance;
        vodrin_state.object_source = c.source;
        vodrin_state.object_target = c.target;
        vodrin_object_button(0);
        EXPECT_EQ(occupied(), c.after) << c.name;
    }
    // With source and target equal a copy toward higher indexes repeats to the end of the
    // grid, and the last copy wraps to its start.
    vodrin_grid.clear();
    put(0, 0, 250, 2);
    vodrin_state.copy_direction = 5;
    vodrin_state.copy_distance = 2;
    vodrin_state.object_source = vodrin_state.object_target = 2;
    vodrin_object_button(0);
    const auto repeated = occupied();
    ASSERT_EQ(repeated.size(), 4u);
    EXPECT_EQ(repeated[0].first, vodrin_index(0, 0, 0));
    EXPECT_EQ(repeated[3].first, vodrin_index(0, 0, 254));
    vodrin_state.object_target = 6;
    vodrin_object_button(1);
    for (const auto& cell : occupied()) EXPECT_EQ(cell.second, 6);
    vodrin_state.object_source = 6;
    vodrin_object_button(2);
    EXPECT_TRUE(occupied().empty());
}

TEST_F(VodrinEditorTest, MovesStopAtTheEdge) {
    struct Case {
        int32_t button, step8;
        std::vector<int32_t> xs_before, xs_after;  // x of object 2's cells on row (0, 0)
    } cases[] = {
        {1, 0, {0, 5, 255}, {1, 6, 255}},     // x+ by 1 leaves x = 255
        {1, 1, {0, 247, 250}, {8, 250, 255}},  // x+ by 8: 250 stays; 247 reaches 255
        {0, 1, {3, 8, 100}, {0, 3, 92}},       // x- by 8: 3 stays
    };
    for (const Case& c : cases) {
        vodrin_grid.clear();
        for (int32_t x : c.xs_before) put(x, 0, 0, 2);
        put(30, 0, 0, 3);  // another object stays put
        vodrin_state.object_source = 2;
        vodrin_state.step8 = static_cast<uint8_t>(c.step8);
        vodrin_move_button(c.button);
        std::vector<int32_t> xs;
        for (const auto& [i, o] : occupied())
            if (o == 2) xs.push_back(i & 255);
        EXPECT_EQ(xs, c.xs_after) << c.button << " " << c.step8;
        EXPECT_EQ(object_at(30, 0, 0), 3);
    }
    vodrin_grid.clear();
    put(4, 4, 4, 2);
    vodrin_state.step8 = 0;
    vodrin_move_button(5);
    vodrin_move_button(3);
    EXPECT_EQ(occupied(), (std::vector<std::pair<int32_t, int32_t>>{{vodrin_index(4, 5, 5), 2}}));
}

TEST_F(VodrinEditorTest, ColoursShadesAndPalettes) {
    put(1, 1, 1, 1);
    put(2, 2, 2, 2);
    vodrin_state.brush_colour = 7;
    vodrin_state.brush_shade = 11;
    vodrin_editor_button(5);
    vodrin_editor_button(6);
    EXPECT_EQ(vodrin_grid.at(vodrin_index(1, 1, 1)).colour, 7);
    EXPECT_EQ(vodrin_grid.at(vodrin_index(1, 1, 1)).shade, 11);
    EXPECT_EQ(vodrin_grid.at(vodrin_index(2, 2, 2)).colour, 0);
    vodrin_palette_set(3);
    EXPECT_EQ(vodrin_state.edit_colour[1][2], 128) << "left entry red";
    vodrin_state.edit_colour[2][0] = 99;  // the top picker's blue
    EXPECT_EQ(vodrin_palette_get(), 3);
    EXPECT_EQ(vodrin_state.palettes[2][3][2], 99);
    EXPECT_EQ(vodrin_state.palettes[2][4][2], 0);
}

TEST_F(VodrinEditorTest, SaveTwiceThenLoadRestoresThePreviewCell) {
    put(50, 50, 0, 4);
    cursor(50, 50, 0);  // the preview covers the box
    vodrin_editor_button(3);
    vodrin_editor_button(3);
    EXPECT_FALSE(read_dat("izosave.dat").empty());
    EXPECT_EQ(read_dat("izosave001.dat"), read_dat("izosave.dat"));
    write_dat("izoload.dat", "o,9\r\ni,1,2,3,1,1,1,0,0\r\n");
    vodrin_editor_button(4);
    EXPECT_EQ(object_at(50, 50, 0), 0) << "the load cleared the scene";
    vodrin_cursor_x_set(51);
    EXPECT_EQ(object_at(50, 50, 0), 4) << "the pre-load content comes back";
    EXPECT_EQ(object_at(1, 2, 3), 9);
}

// Every setter of the page's widgets, reached through the widgets' own ranges.
TEST_F(VodrinEditorTest, PageIsTheSameEachBuildAndKeepsRanges) {
    std::vector<std::pair<int32_t, int32_t>> first;
    for (int build = 0; build < 2; ++build) {
        ModuleCall c;
        vodrin_source(MSG_GUI, &c);
        ASSERT_NE(c.gui_page, nullptr);
        EXPECT_STREQ(c.gui_page->title, "BLACK");
        std::vector<std::pair<int32_t, int32_t>> cells;
        for (GuiWidget* w = c.gui_page->widgets; w; w = w->next) {
            cells.emplace_back(w->x, w->y);
            if (w->type == GUI_WIDGET_GET_FADER) {
                const auto* d = static_cast<const GuiGetFaderDesc*>(w->descriptor);
                if (d->setter == vodrin_brush_size_x_set) {
                    EXPECT_EQ(d->min, 1) << "a size never reaches 0";
                }
            }
            if (w->type == GUI_WIDGET_GET_INT) {
                const auto* d = static_cast<const GuiGetIntDesc*>(w->descriptor);
                if (d->setter == vodrin_object_set) {
                    EXPECT_EQ(d->min, 1);
                    EXPECT_EQ(d->max, 33);
                }
            }
            if (w->type == GUI_WIDGET_INT) {
                const auto* d = static_cast<const GuiIntDesc*>(w->descriptor);
                if (d->value == &vodrin_state.object_source || d->value == &vodrin_state.object_target) {
                    EXPECT_EQ(d->min, 1);
                    EXPECT_EQ(d->max, 33);
                }
            }
        }
        EXPECT_EQ(cells.size(), 25u);
        if (build == 0) {
            first = cells;
        } else {
            EXPECT_EQ(cells, first);
        }
        page_reset(*c.gui_page);
    }
}

}  // namespace
