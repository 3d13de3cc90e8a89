// Integer value, static text and callback text widgets on a live grid, driven through the
// window routing.
#include <string>
#include <vector>

#include "widgets_fixture.h"

namespace {

using IntTest = WidgetsTest;

GuiIntDesc int_desc(int32_t* value, const char* label, int32_t min = 0, int32_t max = 255) {
    return GuiIntDesc{label, min, max, value, -1, "", -1};
}

struct IntPrintCase {
    int32_t first;
    const char* label;
    const char* drawn;
    int32_t next;
    const char* refreshed;  // the label stays where the draw put it
};

TEST_F(IntTest, DrawsDigitsAndLabelThenRefreshesOnlyTheDigits) {
    const IntPrintCase cases[] = {
        {7, "x", "007x", 12, "012x"},
        {7, "xyz", "007xyz", 1000, "1000yz"},
        {5, "ab", "005ab", -5, "-05ab"},
        {1234, "q", "1234q", 3, "0034q"},
        {9, "%%p", "009%p", 10, "010%p"},  // a label's "%%" is one '%'
        {9, "5%d", "0095%d", 1, "0015%d"},  // any other '%' prints itself
    };
    for (const IntPrintCase& c : cases) {
        SCOPED_TRACE(c.drawn);
        SetUp();
        int32_t value = c.first;
        GuiIntDesc d = int_desc(&value, c.label);
        show_one(1, 2, &d, GUI_WIDGET_INT);
        const int32_t n = int32_t(std::string(c.drawn).size());
        EXPECT_EQ(cells(1, 2, n), c.drawn);
        EXPECT_EQ(d.shown, c.first);
        value = c.next;
        gui_refresh_windows();
        EXPECT_EQ(cells(1, 2, n), c.refreshed);
        EXPECT_EQ(d.shown, c.next);
        TearDown();
    }
}

struct WheelCase {
    int32_t value, min, max;
    int32_t notches;
    bool ctrl;
    int32_t rel_x, rel_y;  // pointer relative to the widget
    int32_t expected;
};

TEST_F(IntTest, WheelOverTheDigitsStepsAndClamps) {
    const WheelCase cases[] = {
        {255, 0, 255, 1, false, 3, 3, 255},   // at the top a notch forward stays
        {100, 0, 255, -1, true, 3, 3, 96},    // left Ctrl: 4 a notch
        {10, 0, 255, 3, true, 24, 7, 22},     // the hit area's last pixel
        {5, 0, 255, -9, false, 0, 0, 0},      // clamped at the bottom
        {5, 0, 255, 1, false, 25, 3, 5},      // right of the hit area
        {5, 0, 255, 1, false, 3, 8, 5},       // below it
        {5, 10, 3, 1, false, 3, 3, 10},       // min above max: min wins
    };
    for (const WheelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " " << c.notches << " at " << c.rel_x << "," << c.rel_y);
        SetUp();
        int32_t value = c.value;
        GuiIntDesc d = int_desc(&value, "v", c.min, c.max);
        show_one(2, 3, &d, GUI_WIDGET_INT);
        input_event.lctrl = c.ctrl ? 1 : 0;
        wheel(16 + c.rel_x, 24 + c.rel_y, c.notches);
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(gui_capture, 0);
        TearDown();
    }
}

TEST_F(IntTest, VerticalDragAddsPixelsMovedUpUntilReleased) {
    int32_t value = 50;
    GuiIntDesc d = int_desc(&value, "v", 0, 70);
    int32_t other = 0;
    GuiIntDesc beside = int_desc(&other, "w");
    GuiWindow* window = window_at(0, 0, 40, 12);
    gui_window_add_widget(window, 2, 3, &d, GUI_WIDGET_INT);
    gui_window_add_widget(window, 2, 5, &beside, GUI_WIDGET_INT);
    gui_window_show(window);

    pointer(16 + 5, 24 + 4, 1, 1);  // press on the digits at y = 4
    EXPECT_EQ(gui_capture, 1);
    EXPECT_EQ(d.drag_anchor, 4);
    pointer(16 + 5, 24 - 6, 1);  // above the widget: y = -6 relative to it
    EXPECT_EQ(value, 60);
    pointer(16 + 5, 24 - 6, 1, 0, 3);  // a wheel notch while dragging changes nothing
    EXPECT_EQ(value, 60);
    pointer(16 + 5, 24 + 20, 1);  // down over the other widget: only the dragged one moves
    EXPECT_EQ(value, 60 - 26);
    EXPECT_EQ(other, 0);
    pointer(16 + 5, 0, 1);  // far up: 44 more, clamped at the maximum
    EXPECT_EQ(value, 70);
    pointer(16 + 5, 0, 0);  // released: the drag ends at this event
    EXPECT_EQ(gui_capture, 0);
    EXPECT_EQ(d.drag_anchor, -1);
    pointer(16 + 5, 24 + 4, 0);
    EXPECT_EQ(value, 70);
}

using TextTest = WidgetsTest;

TEST_F(TextTest, StaticTextPrintsOnceAtDraw) {
    GuiTextDesc d{"#0a#50%% done"};
    show_one(3, 1, &d, GUI_WIDGET_TEXT);
    EXPECT_EQ(cells(3, 1, 8), "50% done");
    EXPECT_EQ(colour(3, 1), 0x0a);
    gui_grid_clear_rect(3, 1, 8, 1);
    gui_refresh_windows();
    EXPECT_EQ(cells(3, 1, 1), "\xff");
}

// The page's text callback: the text to return and whether to force a print.
std::string page_text;
uint8_t page_force = 0;
int32_t page_calls = 0;
const char* page_text_fn(int32_t user, uint8_t* force) {
    ++page_calls;
    EXPECT_EQ(user, 77);
    *force = page_force;
    return page_text.c_str();
}
std::vector<int32_t> clicks_seen;
void page_click(int32_t user) { clicks_seen.push_back(user); }

GuiTextFnDesc text_fn_desc() {
    GuiTextFnDesc d{};
    d.text_fn = page_text_fn;
    d.user = 77;
    d.click = page_click;
    return d;
}

TEST_F(TextTest, CallbackTextReprintsOnChangeOrWhenForced) {
    page_text = "1000", page_force = 0;
    GuiTextFnDesc d = text_fn_desc();
    show_one(0, 4, &d, GUI_WIDGET_TEXT_FN);
    EXPECT_EQ(cells(0, 4, 4), "1000");
    EXPECT_EQ(d.shown_length, 4);

    page_text = "999";  // shorter: the fourth cell keeps its 0
    gui_refresh_windows();
    EXPECT_EQ(cells(0, 4, 4), "9990");
    EXPECT_EQ(std::string(d.text), "999");

    gui_grid_clear_rect(0, 4, 4, 1);  // unchanged text: not printed again
    gui_refresh_windows();
    EXPECT_EQ(cells(0, 4, 1), "\xff");

    page_force = 1;  // forced: printed at every refresh
    for (int i = 0; i < 2; ++i) {
        gui_grid_clear_rect(0, 4, 4, 1);
        gui_refresh_windows();
        EXPECT_EQ(cells(0, 4, 3), "999");
    }
}

TEST_F(TextTest, CallbackTextIsDataNotAFormat) {
    page_text = "#0c#100%d%s%%", page_force = 0;
    GuiTextFnDesc d = text_fn_desc();
    show_one(0, 0, &d, GUI_WIDGET_TEXT_FN);
    EXPECT_EQ(cells(0, 0, 9), "100%d%s%%");
    EXPECT_EQ(colour(0, 0), 0x0c);
    EXPECT_EQ(d.shown_length, 9);
}

TEST_F(TextTest, CallbackTextLongerThanItsFieldIsCutNotOverrun) {
    page_text = std::string(600, 'a') + "tail", page_force = 0;
    GuiTextFnDesc d = text_fn_desc();
    show_one(0, 0, &d, GUI_WIDGET_TEXT_FN);
    EXPECT_EQ(std::string(d.text), std::string(GUI_TEXT_FN_MAX - 1, 'a'));
    EXPECT_EQ(cells(0, 0, 40), std::string(40, 'a'));
    // The same long text again counts as unchanged.
    gui_grid_clear_rect(0, 0, 40, 1);
    gui_refresh_windows();
    EXPECT_EQ(cells(0, 0, 1), "\xff");
}

TEST_F(TextTest, ClickCallbackSeesEveryEventOverTheText) {
    page_text = "abc", page_force = 0;
    clicks_seen.clear();
    GuiTextFnDesc d = text_fn_desc();
    show_one(1, 1, &d, GUI_WIDGET_TEXT_FN);
    pointer(8 + 3, 8 + 3, 0);        // motion over the text
    pointer(8 + 10, 8 + 0, 1, 1);    // a click
    pointer(8 + 24, 8 + 7, 0);       // one pixel past the last cell still counts
    pointer(8 + 25, 8 + 3, 0);       // beyond: nothing
    pointer(8 + 3, 8 + 8, 0);        // below: nothing
    EXPECT_EQ(clicks_seen, (std::vector<int32_t>{77, 77, 77}));

    d.click = nullptr;  // without a click callback events pass by
    gui_window_show(windows[0]);
    pointer(8 + 3, 8 + 3, 1, 1);
    EXPECT_EQ(clicks_seen.size(), 3u);
}

TEST_F(TextTest, NullTextCallbackPrintsAnEmptyText) {
    GuiTextFnDesc d{};
    show_one(0, 0, &d, GUI_WIDGET_TEXT_FN);
    gui_refresh_windows();
    EXPECT_EQ(d.shown_length, 0);
    EXPECT_EQ(cells(0, 0, 1), "\xff");
}

}  // namespace
