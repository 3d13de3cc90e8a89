// Arrow choosers and the generator source selector on a live grid, driven through the window
// routing.
#include <string>
#include <vector>

#include "core/ini.h"
#include "posteffects/module.h"
#include "widgets_fixture.h"

namespace {

// ---- getter chooser ----

int32_t page_index = 0;
std::vector<int32_t> page_sets;
int32_t get_page() {
    return page_index;
}
void set_page(int32_t i) {
    page_sets.push_back(i);
    page_index = i;
}

using PageChoice = GuiItems<GuiGetChoiceDesc, GuiTextItem, 9>;
PageChoice nine_pages() {
    return {{9, get_page, set_page, -1},
            {{"PAGE ~1~", ""},
             {"PAGE ~2~", ""},
             {"PAGE ~3~", ""},
             {"PAGE ~4~", ""},
             {"PAGE ~5~", ""},
             {"PAGE ~6~", ""},
             {"PAGE ~7~", ""},
             {"PAGE ~8~", ""},
             {"PAGE ~9~", ""}}};
}

using ChoiceTest = WidgetsTest;

TEST_F(ChoiceTest, GetterChooserOfNinePagesWrapsThroughTheSetter) {
    PageChoice d = nine_pages();
    show_one(1, 1, &d, GUI_WIDGET_GET_CHOICE);
    // "PAGE ~9~" takes 6 cells: left arrow 0..13, text from 16, right arrow 64..77 (pixels).
    struct {
        int32_t start;
        int32_t x;  // pixel from the widget's origin
        int32_t click, wheel;
        std::vector<int32_t> sets;
    } const cases[] = {
        {8, 64, 1, 0, {0}},                       // right arrow at the last page wraps to the first
        {8, 77, 1, 0, {0}},  {8, 78, 1, 0, {}},   // past the arrow
        {0, 13, 1, 0, {8}},                       // left arrow at the first page wraps to the last
        {4, 14, 1, 0, {}},                        // between the arrow and the text
        {1, 20, 0, -3, {7}},                      // three notches back from index 1
        {7, 63, 0, 4, {2}},  {1, 80, 0, -3, {}},  // wheel beside the text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.start << " at " << c.x);
        page_index = c.start;
        page_sets.clear();
        pointer(8 + c.x, 8 + 3, c.click, c.click, c.wheel);
        pointer(8 + c.x, 8 + 3, 0);
        EXPECT_EQ(page_sets, c.sets);
    }
    page_index = 4;
    gui_refresh_windows();
    EXPECT_EQ(cells(1, 1, 10), "\x11\xb5PAGE \x05\xb5\x10");
    page_index = 9;  // outside the pages: printed as nothing, clicks do nothing
    gui_refresh_windows();
    EXPECT_EQ(cells(1, 1, 10), "\x11\xb5PAGE \x05\xb5\x10");
    page_sets.clear();
    click(8 + 70, 8 + 3);
    EXPECT_TRUE(page_sets.empty());
}

// ---- label-function chooser ----

int32_t fn_getter_calls = 0, fn_setter_calls = 0, fn_value = 1;
int32_t fn_get() {
    ++fn_getter_calls;
    return fn_value;
}
void fn_set(int32_t i) {
    ++fn_setter_calls;
    fn_value = i;
}
const char* fn_text(int32_t i) {
    static const char* const texts[] = {"zero", "one", "two"};
    return texts[i];
}

TEST_F(ChoiceTest, LabelFunctionChooserUsesEitherItsByteOrItsFunctions) {
    uint8_t byte = 2;
    GuiFnChoiceDesc with_byte{3, &byte, -1, fn_text, fn_get, fn_set};
    GuiFnChoiceDesc without{3, nullptr, -1, fn_text, fn_get, fn_set};
    GuiWindow* window = window_at(0, 0, 40, 12);
    gui_window_add_widget(window, 0, 0, &with_byte, GUI_WIDGET_FN_CHOICE);
    gui_window_add_widget(window, 0, 2, &without, GUI_WIDGET_FN_CHOICE);
    gui_window_show(window);
    fn_getter_calls = fn_setter_calls = 0;
    gui_refresh_windows();
    EXPECT_EQ(cells(2, 0, 3), "two");
    EXPECT_EQ(cells(2, 2, 3), "one");
    EXPECT_EQ(fn_getter_calls, 1);  // the byte's chooser never asks the getter

    click(8 * 3 + 16 + 2, 3);  // right arrow of "two": wraps to 0 in the byte
    EXPECT_EQ(byte, 0);
    EXPECT_EQ(fn_setter_calls, 0);
    EXPECT_EQ(fn_value, 1);
    click(8 * 3 + 16 + 2, 16 + 3);  // right arrow of "one": through the setter
    EXPECT_EQ(fn_value, 2);
    EXPECT_EQ(fn_setter_calls, 1);
    EXPECT_EQ(byte, 0);
}

// ---- index chooser ----

struct Named {
    const char* name;
    int32_t other;
};

TEST_F(ChoiceTest, IndexChooserTakesItsTextsFromTheRecordsFirstField) {
    static const Named a{"alpha", 1}, b{"be", 2}, c{"gamma", 3};
    uint8_t index = 1;
    GuiIndexChoiceDesc d{3, &index, -1, {}};
    d.entries[0] = &a.name;
    d.entries[1] = &b.name;
    d.entries[2] = &c.name;
    show_one(0, 0, &d, GUI_WIDGET_INDEX_CHOICE);
    gui_refresh_windows();
    EXPECT_EQ(cells(2, 0, 2), "be");
    click(8 * 2 + 16, 3);
    EXPECT_EQ(index, 2);
    gui_refresh_windows();
    EXPECT_EQ(cells(2, 0, 5), "gamma");
    click(8 * 5 + 16, 3);
    EXPECT_EQ(index, 0);
    click(5, 3);
    EXPECT_EQ(index, 2);
}

// ---- generator source selector ----

class GenSourceTest : public WidgetsTest {
protected:
    void TearDown() override {
        ini_clear_for_test();
        pe_gens_all = 0;
        WidgetsTest::TearDown();
    }
    static std::string text_of(uint8_t code) {
        switch (code) {
            case 1: return "gn1";
            case 2: return "gn2";
            case 3: return "gn3";
            case 4: return "gn4";
            case 5: return "gn5";
            case 6: return "gn6";
            case 0x4C: return "tpx";
            case 0x4D: return "tpy";
            case 0x0C: return "g12";
            case 0x22: return "g34";
            case 0x38: return "g56";
            case 0x4B: return "txy";
            default: return "?" + std::to_string(code);
        }
    }
};

TEST_F(GenSourceTest, StepsOnlyThroughTheRowsOfferedToTheParameter) {
    struct {
        int32_t own_a, own_b;
        bool gens_all, touchpad;
        std::vector<std::string> steps;  // texts after each click on the name, from own a
    } const cases[] = {
        {1, 2, false, false, {"gn2", "gn1", "gn2"}},
        {1, 2, true, false, {"gn2", "gn3", "gn4", "gn5", "gn6", "gn1"}},
        {1, 2, false, true, {"gn2", "tpx", "tpy", "gn1"}},
        {1, 2, true, true, {"gn2", "gn3", "gn4", "gn5", "gn6", "tpx", "tpy", "gn1"}},
        {6, 5, false, false, {"gn5", "gn6"}},  // steps by row, from own a
        {12, 34, false, false, {"g34", "g56", "g12"}},
        {12, 34, true, false, {"g34", "g56", "g12"}},  // all generators only for single parameters
        {12, 34, false, true, {"g34", "g56", "txy", "g12"}},
        {56, 12, false, true, {"txy", "g12", "g34", "g56"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "own " << c.own_a << "," << c.own_b << " all " << c.gens_all
                                        << " touchpad " << c.touchpad);
        ini_clear_for_test();
        if (c.touchpad) ini_add_line("midi_touchpad_on");
        pe_gens_all = c.gens_all ? 1 : 0;
        uint8_t source = 0;
        GuiGenSourceDesc d{c.own_a, c.own_b, &source, "", 0, 0, -1, -1};
        GuiWindow* window = show_one(0, 0, &d, GUI_WIDGET_GEN_SOURCE);
        click(40, 3);  // the mark: on at own a's row
        ASSERT_EQ(d.on, 1);
        std::vector<std::string> seen;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            click(12, 3);
            seen.push_back(text_of(source));
        }
        EXPECT_EQ(seen, c.steps);
        gui_refresh_windows();
        EXPECT_EQ(cells(0, 0, 3), c.steps.back());
        gui_widget_disable(window, &d);
    }
}

TEST_F(GenSourceTest, TheMarkSwitchesOffWithZeroAndOnWithTheSameCode) {
    uint8_t source = 4;
    GuiGenSourceDesc d{3, 4, &source, "", 0, 0, -1, -1};
    show_one(1, 1, &d, GUI_WIDGET_GEN_SOURCE);
    gui_refresh_windows();
    EXPECT_EQ(d.on, 1);
    EXPECT_EQ(cells(1, 1, 6), "gn4\xa6\xa2\xa3");
    EXPECT_EQ(colour(5, 1), 0x01);
    click(8 + 32, 8 + 3);
    EXPECT_EQ(source, 0);
    EXPECT_EQ(d.row, 3);
    gui_refresh_windows();
    EXPECT_EQ(cells(1, 1, 6), "gn4\xa6\xa0\xa1");
    EXPECT_EQ(colour(5, 1), 0x05);
    click(8 + 12, 8 + 3);  // stepping while off writes 0
    EXPECT_EQ(source, 0);
    EXPECT_EQ(d.row, 2);
    click(8 + 47, 8 + 7);
    EXPECT_EQ(source, 3);
    click(8 + 48, 8 + 3);  // past the mark
    click(8 + 24, 8 + 3);  // between name and mark
    EXPECT_EQ(source, 3);

    // A byte of 0 shows as off on the row of the parameter's own first generator.
    source = 0;
    GuiGenSourceDesc pair{56, 12, &source, "", 0, 1, -1, -1};
    show_one(1, 4, &pair, GUI_WIDGET_GEN_SOURCE);
    EXPECT_EQ(pair.on, 0);
    EXPECT_EQ(pair.row, 10);
}

}  // namespace
