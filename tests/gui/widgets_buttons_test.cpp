// Buttons, button rows, toggles, choices, radio groups, spinners and key selectors on a live
// grid, driven through the window routing.
#include <string>
#include <vector>

#include "core/ini.h"
#include "widgets_fixture.h"

namespace {

using ButtonTest = WidgetsTest;

int32_t button_calls = 0;
void button_pressed() { ++button_calls; }

TEST_F(ButtonTest, ClickOnTheLabelCallsBack) {
    // The launch window's button: 7 cells, pixels 0..55 from the widget's origin.
    GuiButtonDesc d{"#0b#~133~WATCH~134~", button_pressed, ""};
    show_one(2, 1, &d, GUI_WIDGET_BUTTON);
    EXPECT_EQ(cells(2, 1, 7), "\x85WATCH\x86");
    EXPECT_EQ(colour(2, 1), 0x0b);
    struct {
        int32_t rel_x, rel_y;
        int32_t click;
        int32_t calls;
    } const cases[] = {{0, 0, 1, 1}, {55, 7, 1, 1}, {56, 3, 1, 0}, {10, 8, 1, 0}, {-1, 3, 1, 0}, {10, 3, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rel_x << "," << c.rel_y << " click " << c.click);
        button_calls = 0;
        pointer(16 + c.rel_x, 8 + c.rel_y, 1, c.click);
        pointer(16 + c.rel_x, 8 + c.rel_y, 0);
        EXPECT_EQ(button_calls, c.calls);
    }
    d.callback = nullptr;  // no callback: a click does nothing
    click(16, 8);
}

std::vector<int32_t> row_hits;
void row_clicked(int32_t index) { row_hits.push_back(index); }

using ButtonRowTest = WidgetsTest;

struct Row {
    GuiButtonRowDesc head;
    GuiPlacedItem items[3];
};

TEST_F(ButtonRowTest, OverlappingItemsEachCallBackInOrderAndHideEmptiesThem) {
    Row row{{3, row_clicked}, {{0, 0, "abc", ""}, {2, 0, "#01#xyz", ""}, {0, 1, "%d", ""}}};
    uint8_t flag = 1;
    GuiToggleDesc beside{&flag, -1, "off", "", "on!", ""};
    GuiWindow* window = window_at(0, 0, 40, 12);
    gui_window_add_widget(window, 1, 2, &row, GUI_WIDGET_BUTTON_ROW);
    gui_window_add_widget(window, 20, 2, &beside, GUI_WIDGET_TOGGLE);
    gui_window_show(window);
    EXPECT_EQ(cells(1, 2, 5), "abxyz");
    EXPECT_EQ(colour(3, 2), 0x01);
    EXPECT_EQ(cells(1, 3, 2), "%d");  // item texts are data

    row_hits.clear();
    click(8 + 16 + 3, 16 + 2);  // cell 2 of the row: "c" of item 0 under "x" of item 1
    EXPECT_EQ(row_hits, (std::vector<int32_t>{0, 1}));
    row_hits.clear();
    click(8 + 40, 16 + 2);  // cell 5: past both
    click(8 + 12, 16 + 8);  // row 1, cell 1 of "%d"
    EXPECT_EQ(row_hits, (std::vector<int32_t>{2}));

    gui_widget_disable(window, &row);
    gui_widget_disable(window, &beside);
    EXPECT_EQ(cells(1, 2, 5), "\xff\xff\xff\xff\xff");
    EXPECT_EQ(cells(1, 3, 2), "\xff\xff");
    EXPECT_EQ(colour(3, 2), 0);
    EXPECT_EQ(cells(20, 2, 3), "on!");  // other widgets leave their text on hide
}

using ToggleTest = WidgetsTest;

TEST_F(ToggleTest, AnyNonzeroByteIsOnAndAClickFlipsBitZero) {
    const char* off = "fullscreen~166~#05#~160~~161~";
    const char* on = "fullscreen~166~#01#~162~~163~";
    const std::string off_cells = std::string("fullscreen") + "\xa6\xa0\xa1";
    const std::string on_cells = std::string("fullscreen") + "\xa6\xa2\xa3";
    uint8_t flag = 2;  // set by other code
    GuiToggleDesc d{&flag, -1, off, "", on, ""};
    show_one(0, 5, &d, GUI_WIDGET_TOGGLE);
    EXPECT_EQ(cells(0, 5, 13), on_cells);
    EXPECT_EQ(d.shown, 2);

    click(12 * 8 + 4, 5 * 8 + 4);  // the last cell of the text
    EXPECT_EQ(flag, 3);
    gui_refresh_windows();
    EXPECT_EQ(cells(0, 5, 13), on_cells);
    EXPECT_EQ(colour(11, 5), 0x01);

    click(13 * 8, 5 * 8 + 4);  // just past the text
    EXPECT_EQ(flag, 3);
    click(0, 5 * 8);
    EXPECT_EQ(flag, 2);
    flag = 0;
    gui_refresh_windows();
    EXPECT_EQ(cells(0, 5, 13), off_cells);
    EXPECT_EQ(colour(11, 5), 0x05);
    click(0, 5 * 8);
    EXPECT_EQ(flag, 1);
}

using ChoiceTest = WidgetsTest;

int32_t choice_index = 0;
std::vector<int32_t> choice_set;
int32_t choice_get() { return choice_index; }
void choice_put(int32_t index) { choice_set.push_back(index); }

struct Choice {
    GuiChoiceDesc head;
    GuiTextItem items[2];
};

TEST_F(ChoiceTest, IndexOutsideTheItemsShowsNothingAndTakesNoClick) {
    Choice c{{2, -1, choice_get, choice_put},
             {{"#03#seq~166~#05#~160~~161~", ""}, {"#03#seq~166~#01#~162~~163~", ""}}};
    choice_set.clear();
    choice_index = 5;
    show_one(1, 1, &c, GUI_WIDGET_CHOICE);
    gui_refresh_windows();
    EXPECT_EQ(cells(1, 1, 6), std::string(6, '\xff'));
    EXPECT_EQ(c.head.shown, 5);
    click(8 + 4, 8 + 4);
    EXPECT_TRUE(choice_set.empty());

    choice_index = 1;
    gui_refresh_windows();
    EXPECT_EQ(cells(1, 1, 6), "seq\xa6\xa2\xa3");
    click(8 + 47, 8 + 7);  // last pixel of the 6 cells: the next item, wrapping
    click(8 + 48, 8 + 4);  // past them
    EXPECT_EQ(choice_set, (std::vector<int32_t>{0}));
    choice_index = 0;
    gui_refresh_windows();
    EXPECT_EQ(cells(1, 1, 6), "seq\xa6\xa0\xa1");
    click(8, 8);
    EXPECT_EQ(choice_set, (std::vector<int32_t>{0, 1}));
}

using RadioTest = WidgetsTest;

int32_t radio_index = 0;
std::vector<int32_t> radio_clicks;
int32_t radio_get() { return radio_index; }
void radio_click(int32_t index) { radio_clicks.push_back(index); }

struct Radio {
    GuiRadioDesc head;
    GuiPlacedItem items[3];
};

Radio radio(uint8_t no_mark) {
    return Radio{{no_mark, 3, -1, radio_get, radio_click, 0x01, 0x00},
                 {{0, 0, "lum", ""}, {5, 0, "red", ""}, {10, 0, "a10", ""}}};
}

TEST_F(RadioTest, SelectedItemShowsInCapitalsWithOrWithoutMark) {
    struct {
        uint8_t no_mark;
        const char* row;  // 15 cells after the draw with item 0 selected
    } const cases[] = {
        {1, "LUM\xff\xffred\xff\xff" "a10\xff\xff"},
        {0, "LUM\xfb\xffred\xff\xff" "a10\xff\xff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.no_mark));
        SetUp();
        radio_index = 0;
        Radio r = radio(c.no_mark);
        show_one(2, 2, &r, GUI_WIDGET_RADIO);
        EXPECT_EQ(cells(2, 2, 15), c.row);
        EXPECT_EQ(colour(2, 2), 0x01);
        EXPECT_EQ(colour(7, 2), 0x00);
        TearDown();
    }
}

TEST_F(RadioTest, RefreshMovesTheSelectionAndClicksOnlyCallBack) {
    radio_index = 0;
    radio_clicks.clear();
    Radio r = radio(0);
    show_one(2, 2, &r, GUI_WIDGET_RADIO);

    radio_index = 2;
    gui_refresh_windows();
    // The old item back in its normal form, its mark covered; the new one with digit glyphs.
    EXPECT_EQ(cells(2, 2, 15), "lum \xffred\xff\xff" "A\x01\x0a\xfb\xff");
    EXPECT_EQ(colour(12, 2), 0x01);
    EXPECT_EQ(colour(15, 2), 0x00);

    click(16 + 40 + 3, 16 + 3);  // "red"
    click(16 + 80, 16);          // the selected item calls back as well
    click(16 + 24, 16);          // the blank after "lum"
    EXPECT_EQ(radio_clicks, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(r.head.shown, 2);  // the getter decides what shows

    radio_index = 7;  // outside the items: the old one goes back to normal, none selected
    gui_refresh_windows();
    EXPECT_EQ(cells(12, 2, 4), "a10 ");
}

using SpinnerTest = WidgetsTest;

struct Spinner {
    GuiSpinnerDesc head;
    GuiTextItem items[10];
};

Spinner spinner(uint8_t* index) {
    Spinner s{{10, index, -1}, {}};
    static const char* const texts[10] = {"i0", "i1", "i2", "i3", "i4", "i5", "i6", "i7", "i8", "i9"};
    for (int i = 0; i < 10; ++i) s.items[i] = GuiTextItem{texts[i], ""};
    return s;
}

TEST_F(SpinnerTest, PrintsArrowsAroundTheItemAtTheFirstRefresh) {
    uint8_t index = 3;
    Spinner s = spinner(&index);
    show_one(0, 0, &s, GUI_WIDGET_SPINNER);
    EXPECT_EQ(s.head.shown, -1);
    EXPECT_EQ(cells(0, 0, 1), "\xff");
    gui_refresh_windows();
    EXPECT_EQ(cells(0, 0, 6), "\x11\xb5i3\xb5\x10");
    EXPECT_EQ(colour(0, 0), 0x0a);
    EXPECT_EQ(colour(2, 0), 0x00);
    EXPECT_EQ(colour(5, 0), 0x0a);
}

TEST_F(SpinnerTest, ArrowsAndWheelStepAndWrap) {
    // Items of 2 cells: left arrow hit on pixels 0..13, right arrow on 32..45, text 16..32.
    struct {
        uint8_t start;
        int32_t rel_x;
        int32_t click, notches;
        uint8_t expected;
    } const cases[] = {
        {9, 32, 1, 0, 0},  {9, 45, 1, 0, 0},   {4, 46, 1, 0, 4},  {0, 0, 1, 0, 9},   {5, 13, 1, 0, 4},
        {5, 14, 1, 0, 5},  {1, 16, 0, -3, 8},  {1, 32, 0, 12, 3}, {1, 33, 0, 1, 1},  {1, 15, 0, 1, 1},
        {8, 20, 1, 2, 0},  // a click on the text does nothing; the wheel still steps
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.start) << " at " << c.rel_x << " click " << c.click << " wheel "
                                        << c.notches);
        SetUp();
        uint8_t index = c.start;
        Spinner s = spinner(&index);
        show_one(1, 1, &s, GUI_WIDGET_SPINNER);
        gui_refresh_windows();
        pointer(8 + c.rel_x, 8 + 4, c.click, c.click, c.notches);
        EXPECT_EQ(int(index), int(c.expected));
        TearDown();
    }
}

TEST_F(SpinnerTest, IndexPastTheItemsShowsNothingAndIgnoresInput) {
    uint8_t index = 12;
    Spinner s = spinner(&index);
    show_one(0, 0, &s, GUI_WIDGET_SPINNER);
    gui_refresh_windows();
    EXPECT_EQ(cells(0, 0, 6), std::string(6, '\xff'));
    click(32, 4);
    click(0, 4);
    wheel(20, 4, 1);
    EXPECT_EQ(index, 12);
    index = 2;
    gui_refresh_windows();
    EXPECT_EQ(cells(0, 0, 6), "\x11\xb5i2\xb5\x10");
}

using KeySelectTest = WidgetsTest;

GuiKeySelectDesc key_select(uint8_t* key) { return GuiKeySelectDesc{"#03#lft", "#03#rgt", 37, 39, key, "", 0, 0, -1, -1}; }

TEST_F(KeySelectTest, DrawReadsOptionAndStateFromTheKeyByte) {
    struct {
        uint8_t key;
        int32_t option, on;
        const char* line;
    } const cases[] = {
        {0, 0, 0, "lft\xa6\xa0\xa1"},
        {39, 1, 1, "rgt\xa6\xa2\xa3"},
        {76, 2, 1, "tpx\xa6\xa2\xa3"},
        {77, 3, 1, "tpy\xa6\xa2\xa3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.key));
        SetUp();
        uint8_t key = c.key;
        GuiKeySelectDesc d = key_select(&key);
        show_one(0, 0, &d, GUI_WIDGET_KEY_SELECT);
        EXPECT_EQ(d.option, c.option);
        EXPECT_EQ(d.on, c.on);
        gui_refresh_windows();
        EXPECT_EQ(cells(0, 0, 6), c.line);
        TearDown();
    }
}

TEST_F(KeySelectTest, OptionClicksCycleTwoOrFourAndTheMarkSwitches) {
    ini_clear_for_test();
    uint8_t key = 0;
    GuiKeySelectDesc d = key_select(&key);
    show_one(0, 0, &d, GUI_WIDGET_KEY_SELECT);
    // Off: the option changes, the key stays 0.
    click(4, 4);
    EXPECT_EQ(d.option, 1);
    EXPECT_EQ(key, 0);
    click(4, 4);
    EXPECT_EQ(d.option, 0);
    click(23, 4);  // cell 2 of the option text
    click(24, 4);  // the separator: neither part
    EXPECT_EQ(d.option, 1);
    click(32, 4);  // the mark: on with option 1's key
    EXPECT_EQ(d.on, 1);
    EXPECT_EQ(key, 39);
    gui_refresh_windows();
    EXPECT_EQ(cells(0, 0, 6), "rgt\xa6\xa2\xa3");
    click(4, 4);
    EXPECT_EQ(key, 37);
    click(47, 4);  // the mark's last pixel: off again
    EXPECT_EQ(key, 0);

    // With the touch pad switched on the pad's axes join the cycle.
    ini_add_line("midi_touchpad_on");
    click(32, 4);
    const uint8_t keys[] = {39, 76, 77, 37};
    for (uint8_t expected : keys) {
        click(4, 4);
        EXPECT_EQ(key, expected);
    }
    ini_clear_for_test();
}

}  // namespace
