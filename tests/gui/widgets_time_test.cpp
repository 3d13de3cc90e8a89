// Time edits, the timeline view and drag strips on a live grid and target, driven through the
// window routing.
#include <set>
#include <string>
#include <vector>

#include "gfx/picture.h"
#include "guikit/widgets/time_timeline.h"
#include "widgets_fixture.h"

namespace {

// ---- time edit ----

int32_t time_changes = 0;
void time_changed() {
    ++time_changes;
}

class TimeEditTest : public WidgetsTest {
protected:
    void TearDown() override {
        input_event.lctrl = input_event.lalt = 0;
        WidgetsTest::TearDown();
    }
};

TEST_F(TimeEditTest, WheelMovesOnePartAndCarriesToTheEnds) {
    constexpr int32_t H1 = 3600000;
    struct {
        const char* name;
        int32_t short_form, min, max;
        int32_t start;
        int32_t x;  // pixel from the widget's origin
        int32_t notches;
        uint8_t ctrl, alt;
        int32_t after;
    } const cases[] = {
        {"zero, hours back", 0, -1, -1, 0, 4, -1, 0, 0, 0},
        {"zero, milliseconds back", 0, -1, -1, 0, 80, -1, 0, 0, 0},
        {"one hour less 1 ms", 0, -1, -1, H1, 80, -1, 0, 0, H1 - 1},
        {"several notches move by one", 0, -1, -1, 5000, 80, 5, 0, 0, 5001},
        {"ctrl steps 100", 0, -1, -1, 5000, 95, 1, 1, 0, 5100},
        {"alt steps 10", 0, -1, -1, 5050, 72, -2, 0, 1, 5040},
        {"a borrow sets 999", 0, -1, -1, 5000, 72, -1, 0, 1, 4999},
        {"a carry does not keep the remainder", 0, -1, -1, 950, 80, 1, 1, 0, 1000},
        {"59 minutes and one more", 0, -1, -1, 59 * 60000 + 7, 30, 1, 0, 0, H1 + 7},
        {"minutes back at zero stay", 0, -1, -1, 3000, 24, -1, 0, 0, 3000},
        {"seconds back borrow a minute", 0, -1, -1, 60000, 50, -1, 0, 0, 59000},
        {"hours stop at 99", 0, -1, -1, 99 * H1, 8, 1, 0, 0, 99 * H1},
        {"between parts: nothing moves", 0, -1, -1, 5000, 20, 1, 0, 0, 5000},
        {"outside the widget", 0, -1, -1, 5000, 96, 1, 0, 0, 5000},
        {"min raises", 0, 4000, -1, 4000, 50, -1, 0, 0, 4000},
        {"short form at the max", 1, -1, 59999, 59999, 30, 1, 0, 0, 59999},
        {"short form seconds", 1, -1, 59999, 1500, 8, 1, 0, 0, 2500},
        {"short form past its parts", 1, -1, 59999, 1500, 60, 1, 0, 0, 1500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t value = c.start;
        GuiTimeEditDesc d{&value, "", c.min, c.max, c.short_form, nullptr, "", -1, 0, 0, 0, 0};
        GuiWindow* window = show_one(1, 1, &d, GUI_WIDGET_TIME_EDIT);
        gui_refresh_windows();  // the wheel edits the parts last printed
        input_event.lctrl = c.ctrl;
        input_event.lalt = c.alt;
        wheel(8 + c.x, 8 + 3, c.notches);
        input_event.lctrl = input_event.lalt = 0;
        EXPECT_EQ(value, c.after);
        gui_widget_disable(window, &d);
    }
}

TEST_F(TimeEditTest, PrintsTheNewValueOnceAndClampsItInPlace) {
    int32_t value = 3600000;
    GuiTimeEditDesc d{&value, "#02#~169~~170~time", -1, -1, 0, time_changed, "", -1, 0, 0, 0, 0};
    show_one(1, 1, &d, GUI_WIDGET_TIME_EDIT);
    time_changes = 0;
    gui_refresh_windows();
    EXPECT_EQ(cells(1, 1, 12), "01:00:00.000");
    EXPECT_EQ(colour(1, 1), 0x0a);
    EXPECT_EQ(colour(3, 1), 0x00);
    EXPECT_EQ(cells(13, 1, 6), "\xa9\xaatime");
    wheel(8 + 80, 8 + 3, -1);
    gui_refresh_windows();
    gui_refresh_windows();
    EXPECT_EQ(cells(1, 1, 12), "00:59:59.999");
    EXPECT_EQ(time_changes, 2);

    int32_t shorter = 75000;
    GuiTimeEditDesc s{&shorter, "-", -1, 59999, 1, time_changed, "", -1, 0, 0, 0, 0};
    show_one(1, 3, &s, GUI_WIDGET_TIME_EDIT);
    gui_refresh_windows();
    EXPECT_EQ(shorter, 59999);  // an engine value past the max is brought back
    EXPECT_EQ(cells(1, 3, 7), "59.999-");
}

// ---- timeline view ----

struct Item {
    int32_t id, time;
};
std::vector<Item> timeline_items;
Picture item_picture;
std::vector<std::pair<int32_t, int32_t>> moves;
std::vector<int32_t> item_clicks;
int32_t item_count() {
    return static_cast<int32_t>(timeline_items.size());
}
void item_at(int32_t i, GuiTimelineItem* out) {
    out->id = timeline_items[i].id;
    out->time = timeline_items[i].time;
    out->picture = &item_picture;
}
void item_moved(int32_t id, int32_t time) {
    moves.emplace_back(id, time);
    for (Item& item : timeline_items)
        if (item.id == id) item.time = time;
}
void item_clicked(GuiTimelineItem* item) {
    item_clicks.push_back(item->id);
}

class TimelineTest : public WidgetsTest {
protected:
    static constexpr uint32_t BACKGROUND = 0x123456;
    void SetUp() override {
        WidgetsTest::SetUp();
        timeline_items.clear();
        moves.clear();
        item_clicks.clear();
        pic_alloc32(item_picture, 40, 40);
    }
    void TearDown() override {
        gui_timeline_msg(GUI_MSG_RELEASE, &d);
        pic_release(item_picture);
        WidgetsTest::TearDown();
    }
    // A 40 x 8 cell view at the grid's origin: 320 pixels, its bottom at row 64. The black
    // box starts left of the picture and is left out, so what the labels cover shows.
    GuiWindow* show_view() {
        GuiWindow* window = window_at(0, 0, 40, 12);
        gui_window_add_widget(window, 0, 0, &d, GUI_WIDGET_TIMELINE);
        gui_window_prepare(window);
        gui_window_show(window);
        return window;
    }
    // First columns of the runs of label pixels in the row under the text, which only the
    // labels' blank last row reaches.
    std::vector<int32_t> label_starts() const {
        std::vector<int32_t> starts;
        for (int32_t x = 0; x < W; ++x)
            if (pixel(x, BOTTOM + 1) == 0 && (x == 0 || pixel(x - 1, BOTTOM + 1) != 0)) starts.push_back(x);
        return starts;
    }
    static constexpr int32_t BOTTOM = 64;
    int32_t length = 600000, zoom = 20, scroll = 0;
    GuiTimelineDesc d{40,           8,  0, &length, &zoom, &scroll, item_count, item_at, item_moved, nullptr,
                      item_clicked, "", 0, -1,      -1,    -1,      0,          0,       0,          {}};
};

TEST_F(TimelineTest, LabelsAtMinutesThirtySecondsTensAndEverySecondByZoom) {
    // Pixels per minute: 327 at zoom 20, 344 at 21, 3276 at 200, 3440 at 210.
    struct {
        int32_t zoom;
        std::vector<int32_t> starts;
    } const cases[] = {
        {20, {0, 163}},                 // the minute and its 30 seconds
        {21, {0, 57, 114, 172, 229}},   // and every ten seconds
        {200, {0}},                     // one second at 54 pixels: no label yet
        {210, {0, 57, 114, 172, 229}},  // every second; the fifth at 286 would pass the edge
    };
    show_view();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom);
        std::fill(target.begin(), target.end(), BACKGROUND);
        zoom = c.zoom;
        gui_refresh_windows();
        EXPECT_EQ(label_starts(), c.starts);
        EXPECT_EQ(pixel(0, BOTTOM - 10), 0xffc000u);   // the minute's orange tick
        EXPECT_EQ(pixel(100, BOTTOM - 8), 0xffffffu);  // the ruler's base
    }
    // At zoom 210 the tick of second 5 (x 286) is drawn although its label is not.
    EXPECT_EQ(pixel(286, BOTTOM - 10), 0xffffffu);
    // A change draws in two refreshes, then nothing until the next change.
    int drawn = 0;
    for (int i = 0; i < 4; ++i) {
        std::fill(target.begin(), target.end(), BACKGROUND);
        gui_refresh_windows();
        drawn += pixel(100, BOTTOM - 8) == 0xffffffu;
    }
    EXPECT_EQ(drawn, 1);

    // Disabled and enabled again without a new prepare, the view still prints its labels.
    GuiWindow* window = windows.front();
    gui_widget_disable(window, &d);
    gui_widget_enable(window, &d);
    std::fill(target.begin(), target.end(), BACKGROUND);
    gui_refresh_windows();
    EXPECT_EQ(label_starts(), (std::vector<int32_t>{0, 57, 114, 172, 229}));
}

TEST_F(TimelineTest, ItemsHoverClickAndDragToTheEdges) {
    zoom = 210;  // 3440 pixels a minute: 5581 ms over 320 pixels
    EXPECT_EQ(gui_timeline_span(&d), 5581);
    scroll = 1024;
    EXPECT_EQ(gui_timeline_start(&d), 300000);
    scroll = 0;
    timeline_items = {{7, 1000}, {9, 6000}};  // 9 lies past the span: not shown, not hovered
    show_view();
    gui_refresh_windows();
    // Item 7 at x 1000 * 320 / 5581 = 57.
    EXPECT_EQ(d.hovered, -1);
    pointer(57 + 39, 16 + 20, 0);
    EXPECT_EQ(d.hovered, 7);
    EXPECT_EQ(d.hovered_x, 57);
    pointer(57 + 40, 16 + 20, 0);
    EXPECT_EQ(d.hovered, -1);

    auto x_of = [](int32_t time) { return int64_t{time} * 320 / 5581; };
    struct {
        int32_t to_x;
        int64_t x_after;
    } const drags[] = {{-30, 0}, {400, 320 - 8}};
    for (const auto& drag : drags) {
        SCOPED_TRACE(drag.to_x);
        const int32_t from = static_cast<int32_t>(x_of(timeline_items[0].time)) + 5;
        item_clicks.clear();
        pointer(from, 30, 1, 1);
        EXPECT_EQ(item_clicks, std::vector<int32_t>{7});
        EXPECT_EQ(gui_capture, 1);
        pointer(drag.to_x, 30, 1);
        EXPECT_EQ(x_of(timeline_items[0].time), drag.x_after);
        pointer(drag.to_x, 30, 0);
        EXPECT_EQ(gui_capture, 0);
        gui_refresh_windows();
        gui_refresh_windows();
    }
    moves.clear();
    pointer(200, 30, 1, 1);  // a press beside every item starts no drag
    pointer(150, 30, 1);
    EXPECT_EQ(gui_capture, 0);
    EXPECT_TRUE(moves.empty());
}

// ---- drag strip ----

int32_t handle_x = 50;
int32_t grab_ok = 1, jump_ok = 0;
std::vector<std::pair<int32_t, int32_t>> handle_draws;
int32_t handle_position(int32_t) {
    return handle_x;
}
void handle_move(int32_t x, int32_t) {
    handle_x = x;
}
void handle_draw(int32_t x, int32_t y) {
    handle_draws.emplace_back(x, y);
}
int32_t handle_grab(int32_t, int32_t) {
    return grab_ok;
}
int32_t handle_jump() {
    return jump_ok;
}

using DragStripTest = WidgetsTest;

TEST_F(DragStripTest, HandleFollowsTheTotalMovementWithinTheStrip) {
    GuiDragStripDesc d{0, 160, handle_position, handle_move, handle_draw, handle_grab, handle_jump, "", 0,
                       0, 0};
    show_one(2, 3, &d, GUI_WIDGET_DRAG_STRIP);
    handle_x = 50;
    handle_draws.clear();
    gui_refresh_windows();
    EXPECT_EQ(handle_draws, (std::vector<std::pair<int32_t, int32_t>>{{50 + 16, 24}}));

    struct {
        int32_t grab, jump;
        int32_t press_x;
        std::vector<int32_t> drag_xs;
        int32_t after;
        uint8_t captured;
    } const cases[] = {
        {0, 0, 60, {90}, 50, 0},      // grab refuses: no capture, no move
        {1, 0, 60, {90}, 80, 1},      // follows the movement: 50 + 30
        {1, 0, 60, {90, 40}, 30, 1},  // from the grab's position, not the last one
        {1, 0, 60, {-5}, 0, 1},       // left of the strip
        {1, 0, 60, {200}, 159, 1},    // right of it
        {1, 0, 60, {0}, 50, 1},       // 50 + (0 - 60) would leave it: no move
        {0, 1, 120, {}, 120, 0},      // jump moves to the pointer; grab refuses
        {1, 1, 120, {130}, 130, 1},   // jump, then grabbed at the new place
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "grab " << c.grab << " jump " << c.jump << " press " << c.press_x);
        handle_x = 50;
        gui_refresh_windows();  // held at 50
        grab_ok = c.grab;
        jump_ok = c.jump;
        pointer(16 + c.press_x, 24 + 3, 1, 1);
        EXPECT_EQ(gui_capture, c.captured);
        for (int32_t x : c.drag_xs) pointer(16 + x, 24 + 3, 1);
        EXPECT_EQ(handle_x, c.after);
        pointer(16 + 10, 24 + 3, 0);
        EXPECT_EQ(gui_capture, 0);
        EXPECT_EQ(d.dragging, 0);
    }
    grab_ok = 1;
    jump_ok = 0;
}

}  // namespace
