// The page builder's row kinds that carry their own items, texts, reset point and help: two
// bound pages built from one table keep each widget on a record of their own, holding what
// the row gave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guikit/core/window.h"
#include "sources/page_builder.h"

namespace {

// Builds pages from literal row tables and reads the resulting widget lists back, checking kind,
// position and descriptor against what each row gave. The variables and callbacks here are targets
// that rows bind by address, so many checks compare pointers. The builders are static because the
// widgets' descriptors stay in them. The first test builds two pages from one table to show that
// they share no record; the second covers the reset point computed for a pad row.
int32_t pad_x, pad_y;
// Byte-sized because the toggle row takes its flag by uint8_t address and refuses an int32_t at
// compile time.
uint8_t flag, step;
float gain;
int32_t colour[3];
// -1 is no button's index, so a press of item 2 shows as a change.
int32_t pressed = -1;
int32_t got = 7;
int32_t get_level() { return got; }
void set_level(int32_t v) { got = v; }
const char* line(int32_t, uint8_t*) { return "line"; }
void press(int32_t index) { pressed = index; }

// The third item has no help text, so a null has to come through the builder as null.
const GuiPlacedItem buttons[] = {{0, 0, "a", "ha"}, {6, 0, "b", "hb"}, {0, 2, "c", nullptr}};
const GuiTextItem steps[] = {{"x-", ""}, {"x+", "h"}};
Picture picture;
GuiPictureDesc* shown[2];

TEST(PageBuilderRows, TwoBoundPagesFromOneTableKeepSeparateRecordsOfWhatTheRowsGave) {
    // Row i sits at cell 1 + 2 x i on both axes, so positions can be checked from the index alone:
    // the pad is row 4 and sits at 9, 9.
    const PageWidget rows[] = {
        PageTextFn{1, 1, line},
        PageButtonRow{3, 3, press, buttons},
        PageSpinnerItems{5, 5, &step, steps},
        PageToggleTexts{7, 7, &flag, "8x", "~8~X", "t"},
        PageXyPad{9, 9, 56, 40, &pad_x, &pad_y, 0, 2048, -10, 10, 2000, -4, "pad"},
        PageGetValue{11, 11, "get", get_level, set_level, 1, 33, "gv"},
        PageColour{13, 13, &colour[2], &colour[1], &colour[0], "col"},
        PageGetFader{15, 15, 2, "gf", get_level, set_level, 0, 255, ""},
        PageFloat{17, 17, "f", &gain, 0.1f, 320.0f, 0.5f, "fl"},
        PageChoiceItems{19, 19, get_level, set_level, steps},
    };
    GuiWindow pages[2];
    static PageBuilder builders[2];  // a builder's records live to the end, as a page's do
    // Each pass destroys its table while the records are read further down, so a descriptor must
    // not depend on the row it was built from.
    for (int p = 0; p < 2; ++p) {
        // A picture row whose record each page's refresh would point elsewhere.
        std::vector<PageWidget> table(std::begin(rows), std::end(rows));
        table.push_back(PagePicture{.x = 21, .y = 21, .picture = &picture, .record = &shown[p], .help = "pic"});
        builders[p].build(pages[p], "ROWS", table, true);
    }

    std::vector<GuiWidget*> widgets[2];
    for (int p = 0; p < 2; ++p) {
        EXPECT_STREQ(pages[p].title, "ROWS");
        EXPECT_TRUE(pages[p].bound);
        // Starting at next skips the page frame, which heads the list.
        for (GuiWidget* w = pages[p].widgets->next; w; w = w->next) widgets[p].push_back(w);
    }
    // Fatal on a mismatch, because the checks below index widgets 0 to 10 directly.
    ASSERT_EQ(widgets[0].size(), std::size(rows) + 1);
    ASSERT_EQ(widgets[1].size(), std::size(rows) + 1);
    const int32_t types[] = {GUI_WIDGET_TEXT_FN, GUI_WIDGET_BUTTON_ROW, GUI_WIDGET_SPINNER,
                             GUI_WIDGET_TOGGLE,  GUI_WIDGET_XY_PAD,     GUI_WIDGET_GET_INT,
                             GUI_WIDGET_COLOUR,  GUI_WIDGET_GET_FADER,  GUI_WIDGET_FLOAT,
                             GUI_WIDGET_CHOICE,  GUI_WIDGET_PICTURE};
    for (size_t i = 0; i < std::size(types); ++i) {
        SCOPED_TRACE(i);
        for (int p = 0; p < 2; ++p) {
            EXPECT_EQ(widgets[p][i]->type, types[i]);
            EXPECT_EQ(widgets[p][i]->x, 1 + 2 * int32_t(i));
            EXPECT_EQ(widgets[p][i]->y, 1 + 2 * int32_t(i));
        }
        EXPECT_NE(widgets[0][i]->descriptor, widgets[1][i]->descriptor) << "each page on its own record";
    }

    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        const std::vector<GuiWidget*>& w = widgets[p];
        EXPECT_EQ(static_cast<GuiTextFnDesc*>(w[0]->descriptor)->text_fn, line);

        auto* row = static_cast<GuiButtonRowDesc*>(w[1]->descriptor);
        ASSERT_EQ(row->count, 3);
        const GuiPlacedItem* items = gui_items_of<GuiPlacedItem>(row);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(items[k].x, buttons[k].x);
            EXPECT_EQ(items[k].y, buttons[k].y);
            EXPECT_STREQ(items[k].text, buttons[k].text);
            // Compared as pointers: the builder has to hand on the same string, or the same null.
            EXPECT_EQ(items[k].help, buttons[k].help);
        }
        row->callback(2);
        EXPECT_EQ(pressed, 2);

        auto* spinner = static_cast<GuiSpinnerDesc*>(w[2]->descriptor);
        EXPECT_EQ(spinner->count, 2);
        EXPECT_EQ(spinner->index, &step);
        EXPECT_STREQ(gui_items_of<GuiTextItem>(spinner)[1].text, "x+");
        EXPECT_STREQ(gui_items_of<GuiTextItem>(spinner)[1].help, "h");

        const auto* toggle = static_cast<GuiToggleDesc*>(w[3]->descriptor);
        EXPECT_STREQ(toggle->off_text, "8x");
        EXPECT_STREQ(toggle->on_text, "~8~X");
        EXPECT_STREQ(toggle->on_help, "t");

        // The pad goes back to the row's point, not to the middle of its ranges.
        const auto* pad = static_cast<GuiXyPadDesc*>(w[4]->descriptor);
        EXPECT_EQ(pad->width, 56);
        EXPECT_EQ(pad->height, 40);
        // Halving the ranges 0..2048 and -10..10 would give 1024 and 0, so 2000 and -4 can be told
        // apart from a computed middle.
        EXPECT_EQ(pad->x_reset, 2000);
        EXPECT_EQ(pad->y_reset, -4);
        EXPECT_EQ(pad->y_min, -10);
        EXPECT_STREQ(pad->help, "pad");

        const auto* get = static_cast<GuiGetIntDesc*>(w[5]->descriptor);
        EXPECT_EQ(get->getter, get_level);
        EXPECT_EQ(get->setter, set_level);
        EXPECT_EQ(get->max, 33);
        EXPECT_STREQ(get->help, "gv");

        const auto* picker = static_cast<GuiColourDesc*>(w[6]->descriptor);
        // The row names the array backwards, red as element 2 and blue as element 0, so an
        // exchanged channel order would show here.
        EXPECT_EQ(picker->red, &colour[2]);
        EXPECT_EQ(picker->blue, &colour[0]);
        EXPECT_STREQ(picker->help, "col");

        const auto* fader = static_cast<GuiGetFaderDesc*>(w[7]->descriptor);
        EXPECT_EQ(fader->width, 2);
        // The row gives the width 2 but no height; the 8 comes from the builder.
        EXPECT_EQ(fader->height, 8);
        EXPECT_EQ(fader->max, 255);

        const auto* value = static_cast<GuiFloatDesc*>(w[8]->descriptor);
        EXPECT_EQ(value->value, &gain);
        EXPECT_EQ(value->step, 0.5f);
        EXPECT_STREQ(value->help, "fl");

        auto* choice = static_cast<GuiChoiceDesc*>(w[9]->descriptor);
        EXPECT_EQ(choice->count, 2);
        EXPECT_EQ(choice->getter, get_level);
        EXPECT_STREQ(gui_items_of<GuiTextItem>(choice)[1].help, "h");

        // The build stored the descriptor's address through the row's record pointer, one element
        // of shown per page.
        EXPECT_EQ(shown[p], w[10]->descriptor) << "the record is this page's own picture";
        EXPECT_STREQ(shown[p]->help, "pic");
    }
    for (GuiWindow& page : pages) page_reset(page);
}

// The 65 x 65 pad row goes back to the middle of each range, rounded towards its minimum.
TEST(PageBuilderRows, APadRowResetsToTheMiddleOfItsRanges) {
    // The expected middle is minimum + (maximum - minimum) / 2 in whole numbers. For -5..4 that is
    // -5 + 4 = -1, where halving the sum -1 would truncate to 0; for 3..10 it is 3 + 3 = 6.
    const struct {
        int32_t x_min, x_max, y_min, y_max, x_reset, y_reset;
    } cases[] = {
        {0, 1024, 0, 1024, 512, 512},  {-64, 64, -32, 32, 0, 0},        {-256, 256, 1, 512, 0, 256},
        {250, 40000, 0, 256, 20125, 128}, {-5, 4, 3, 10, -1, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x_min << ".." << c.x_max << " x " << c.y_min << ".." << c.y_max);
        GuiWindow page;
        static PageBuilder builder;  // its records live to the end, as a page's do
        const PageWidget rows[] = {PagePad{2, 3, &pad_x, &pad_y, c.x_min, c.x_max, c.y_min, c.y_max}};
        builder.build(page, "PAD", rows, false);
        ASSERT_NE(page.widgets->next, nullptr);
        // The descriptor carries no type of its own, so the widget's kind is settled before the
        // cast.
        ASSERT_EQ(page.widgets->next->type, GUI_WIDGET_XY_PAD);
        const auto* pad = static_cast<GuiXyPadDesc*>(page.widgets->next->descriptor);
        EXPECT_EQ(pad->width, 65);
        EXPECT_EQ(pad->height, 65);
        EXPECT_EQ(pad->x_min, c.x_min);
        EXPECT_EQ(pad->y_max, c.y_max);
        EXPECT_EQ(pad->x_reset, c.x_reset);
        EXPECT_EQ(pad->y_reset, c.y_reset);
        EXPECT_EQ(pad->x_value, &pad_x);
        page_reset(page);
    }
}

}  // namespace
