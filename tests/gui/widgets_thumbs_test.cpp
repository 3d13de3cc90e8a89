// Thumbnail grids and picture button rows on a live grid and target, driven through the
// window routing.
#include <tuple>
#include <vector>

#include "gfx/picture.h"
#include "widgets_fixture.h"

namespace {

// ---- thumbnail grid ----

// A 4 x 2 grid of 20 x 10 pixel cells, offset (2, 1), at cell (1, 1): cell i's pixels from
// (8 + 2 + 20 * (i % 4), 8 + 1 + 10 * (i / 4)).
struct Draw {
    int32_t index, exists, x, y, state;
    bool operator==(const Draw&) const = default;
};
std::vector<Draw> grid_draws;
std::vector<std::tuple<int32_t, int32_t, int32_t>> grid_clicks;
int32_t empty_cell = 6;
int32_t grid_exists(int32_t i) {
    return i != empty_cell;
}
void grid_draw(int32_t i, int32_t exists, int32_t x, int32_t y, int32_t state) {
    grid_draws.push_back({i, exists, x, y, state});
}
void grid_click(int32_t i, int32_t part, int32_t button) {
    grid_clicks.emplace_back(i, part, button);
}
// The page tests the pointer itself: relative during input, absolute while drawing.
int32_t grid_hit(int32_t, int32_t x, int32_t y) {
    const bool inside = gui_mouse_x >= x && gui_mouse_x < x + 20 && gui_mouse_y >= y && gui_mouse_y < y + 10;
    return inside ? 5 : 0;
}

class ThumbGridTest : public WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        grid_draws.clear();
        grid_clicks.clear();
    }
    // The pointer over cell i (pixels of the GUI).
    static void over(int32_t i, int32_t left = 0, int32_t click = 0, int32_t right_click = 0) {
        gui_mouse_right_click = right_click;
        gui_mouse_right = right_click;
        pointer(8 + 2 + 20 * (i % 4) + 5, 8 + 1 + 10 * (i / 4) + 5, left, click);
        gui_mouse_right_click = gui_mouse_right = 0;
    }
    static Draw drawn(int32_t i, int32_t exists, int32_t state) {
        return {i, exists, 8 + 2 + 20 * (i % 4), 8 + 1 + 10 * (i / 4), state};
    }
    GuiThumbGridDesc d{4, 2, 2, 1, grid_exists, 20, 10, grid_draw, grid_click, grid_hit, "", 0, 0, 0};
};

TEST_F(ThumbGridTest, FullDrawThenHoverRedrawsTwoCellsTwice) {
    show_one(1, 1, &d, GUI_WIDGET_THUMB_GRID);
    gui_refresh_windows();
    gui_refresh_windows();
    ASSERT_EQ(grid_draws.size(), 16u);         // every cell, twice
    EXPECT_EQ(grid_draws[6], drawn(6, 0, 0));  // the empty cell is drawn too, with exists 0
    EXPECT_EQ(d.hovered, -1);
    grid_draws.clear();
    gui_refresh_windows();
    EXPECT_TRUE(grid_draws.empty());

    over(3);
    over(3);  // every event over a cell redraws its highlight
    gui_refresh_windows();
    gui_refresh_windows();
    EXPECT_EQ(grid_draws, (std::vector<Draw>{drawn(3, 1, 1), drawn(3, 1, 1)}));
    grid_draws.clear();
    over(4);
    gui_refresh_windows();
    gui_refresh_windows();
    gui_refresh_windows();
    EXPECT_EQ(grid_draws,
              (std::vector<Draw>{drawn(4, 1, 1), drawn(3, 1, 0), drawn(4, 1, 1), drawn(3, 1, 0)}));

    grid_draws.clear();
    // Another widget's press left the capture raised; the grid is served directly.
    gui_capture = 1;
    gui_cell_x = gui_cell_y = 1;
    gui_mouse_x = 2 + 20 * 2 + 5;  // the empty cell 6, relative to the grid
    gui_mouse_y = 1 + 10 + 5;
    gui_thumb_grid_msg(GUI_MSG_INPUT, &d);  // never hovered: leaving the cells releases the capture
    EXPECT_EQ(gui_capture, 0);
    EXPECT_EQ(d.hovered, -1);
    gui_refresh_windows();
    gui_refresh_windows();
    EXPECT_EQ(grid_draws, (std::vector<Draw>{drawn(4, 1, 0), drawn(4, 1, 0)}));
    EXPECT_EQ(d.previous, -1);
}

TEST_F(ThumbGridTest, ClicksReachThePageWithTheirButtons) {
    show_one(1, 1, &d, GUI_WIDGET_THUMB_GRID);
    struct {
        int32_t cell;
        int32_t click, right_click;
        std::vector<std::tuple<int32_t, int32_t, int32_t>> clicks;
    } const cases[] = {
        {5, 1, 0, {{5, 5, 0}}},
        {5, 0, 1, {{5, 5, 1}}},
        {2, 1, 1, {{2, 5, 0}, {2, 5, 1}}},  // both in one event: reported twice, left first
        {6, 1, 1, {}},                      // the empty cell
        {1, 0, 0, {}},                      // hovering only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "cell " << c.cell);
        grid_clicks.clear();
        over(c.cell, c.click, c.click, c.right_click);
        EXPECT_EQ(grid_clicks, c.clicks);
        pointer(0, 0, 0);
    }
    // Clicks reach the page while a redraw still counts down, the hover waits for its end.
    EXPECT_EQ(d.hovered, -11);
}

// ---- picture buttons ----

// Sheet: four 11 x 11 buttons side by side, four states 11 rows apart; pixel colour
// 0x100 * state + button.
struct PicButtons {
    GuiPicButtonsDesc head;
    GuiPicButton buttons[4];
};

std::vector<int32_t> selects;
int32_t selected_by_function = 2;
int32_t is_selected(int32_t i) {
    return i == selected_by_function;
}
void select_button(int32_t i) {
    selects.push_back(i);
}

class PicButtonsTest : public WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        pic_alloc32(sheet, 44, 44);
        auto* px = reinterpret_cast<uint32_t*>(sheet.pixels);
        for (int32_t y = 0; y < 44; ++y)
            for (int32_t x = 0; x < 44; ++x) px[y * 44 + x] = 0x100 * uint32_t(y / 11) + uint32_t(x / 11);
        selects.clear();
    }
    void TearDown() override {
        pic_release(sheet);
        WidgetsTest::TearDown();
    }
    PicButtons row(int32_t* selected) {
        PicButtons r{{4, 3, 2, &sheet, 11, -1, selected, is_selected, select_button}, {}};
        for (int32_t i = 0; i < 4; ++i) r.buttons[i] = {11 * i, 0, 11, 11, -1, 0, "", -1, 0};
        r.buttons[3].dest_x = 60;  // the last one placed apart
        r.buttons[3].dest_y = 20;
        return r;
    }
    // Colour drawn at button i's top left (row at cell (1, 1), offset (3, 2)).
    uint32_t shown(const PicButtons& r, int32_t i) const {
        const GuiPicButton& b = r.buttons[i];
        const int32_t x = b.dest_x == -1 ? b.source_x : b.dest_x, y = b.dest_x == -1 ? b.source_y : b.dest_y;
        return pixel(8 + 3 + x, 8 + 2 + y);
    }
    Picture sheet{};
};

TEST_F(PicButtonsTest, StatesFollowTheEngineValueAndTheHover) {
    int32_t selected = 1;
    PicButtons r = row(&selected);
    show_one(1, 1, &r, GUI_WIDGET_PIC_BUTTONS);
    gui_refresh_windows();
    EXPECT_EQ(shown(r, 0), 0x000u);
    EXPECT_EQ(shown(r, 1), 0x101u);  // state 1: selected
    EXPECT_EQ(shown(r, 3), 0x003u);

    selected = 3;  // the engine changes it: no click needed
    gui_refresh_windows();
    EXPECT_EQ(shown(r, 1), 0x001u);
    EXPECT_EQ(shown(r, 3), 0x103u);

    pointer(8 + 3 + 60 + 10, 8 + 2 + 20 + 10, 0);  // hovering the selected, placed button
    EXPECT_EQ(r.head.hovered, 3);
    gui_refresh_windows();
    EXPECT_EQ(shown(r, 3), 0x303u);  // state 3: selected and hovered
    pointer(8 + 3 + 11 * 2 + 5, 8 + 2 + 5, 0);
    gui_refresh_windows();
    EXPECT_EQ(shown(r, 2), 0x202u);
    EXPECT_EQ(shown(r, 3), 0x103u);

    // Clicks write the engine value; button 3 answers only at its own place.
    struct {
        int32_t x, y;
        int32_t after;
    } const clicks[] = {{5, 5, 0},   {0, 0, 0},   {32, 10, 2}, {32, 11, -1},
                        {38, 5, -1}, {60, 20, 3}, {70, 30, 3}, {71, 20, -1}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        selected = -1;
        click(8 + 3 + c.x, 8 + 2 + c.y);
        EXPECT_EQ(selected, c.after);
    }
    EXPECT_TRUE(selects.empty());  // the pointer is used, not the function
}

TEST_F(PicButtonsTest, WithoutAPointerTheFunctionsSelect) {
    PicButtons r = row(nullptr);
    show_one(1, 1, &r, GUI_WIDGET_PIC_BUTTONS);
    gui_refresh_windows();
    EXPECT_EQ(shown(r, 2), 0x102u);
    click(8 + 3 + 11 * 2 + 5, 8 + 2 + 5);  // the selected button is selected again
    click(8 + 3 + 11 + 5, 8 + 2 + 5);
    EXPECT_EQ(selects, (std::vector<int32_t>{2, 1}));
}

}  // namespace
