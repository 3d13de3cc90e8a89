// The colors tool: the values the model viewer reads before and after the page edits them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"
#include "sources/model3d/mk3d.h"
#include "sources/model3d/mk3d_page.h"
#include "sources/page_builder.h"
#include "tools/colors.h"
#include "tools/tools.h"

namespace {

class ColorsTest : public ::testing::Test {
protected:
    void SetUp() override { gui_windows_reset_for_test(); }
    void TearDown() override {
        for (GuiWindow& w : colors_pages) gui_window_free_for_test(&w);
        gui_windows_reset_for_test();
    }
    static std::vector<GuiWidget*> widgets(GuiWindow& w) {
        std::vector<GuiWidget*> list;
        for (GuiWidget* g = w.widgets; g; g = g->next) list.push_back(g);
        return list;
    }
    // The getter-bound widgets of a page by label ("sin@7" for the fader at row 7, the wrap
    // choice as "wrap@10"): their getter and setter.
    struct Access {
        GuiGetter get;
        GuiSetter set;
    };
    static std::map<std::string, Access> access(GuiWindow& w) {
        std::map<std::string, Access> m;
        for (GuiWidget* g : widgets(w)) {
            const std::string at = "@" + std::to_string(g->y);
            if (g->type == GUI_WIDGET_GET_FADER) {
                auto* d = static_cast<GuiGetFaderDesc*>(g->descriptor);
                m[d->label + at] = {d->getter, d->setter};
            } else if (g->type == GUI_WIDGET_GET_INT) {
                auto* d = static_cast<GuiGetIntDesc*>(g->descriptor);
                m[std::string(d->label) + at] = {d->getter, d->setter};
            } else if (g->type == GUI_WIDGET_GET_CHOICE) {
                auto* d = static_cast<GuiGetChoiceDesc*>(g->descriptor);
                m["wrap" + at] = {d->getter, d->setter};
            }
        }
        return m;
    }
};

// The picture sources' "col" buttons read the first picker through the reader the tools put in.
TEST_F(ColorsTest, PictureSourcesReadTheFirstPicker) {
    picture_shared_colour = [](int, uint8_t rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 7; };
    tools_install_hooks();
    colors_pickers[0] = {.blue = 30, .green = 20, .red = 10};
    colors_pickers[1] = {.blue = 60, .green = 50, .red = 40};
    uint8_t rgb[3] = {};
    picture_shared_colour(1, rgb);
    EXPECT_EQ(rgb[0], 10);
    EXPECT_EQ(rgb[1], 20);
    EXPECT_EQ(rgb[2], 30);
    uint8_t red = 0, green = 0, blue = 0;
    picture_copy_colour(red, green, blue);
    EXPECT_EQ(red, 10) << "the button copies the first colour, not another";
    EXPECT_EQ(green, 20);
    EXPECT_EQ(blue, 30);
    colors_pickers[0] = colors_pickers[1] = {255, 255, 255};
}

// With the page never opened the viewer sees white colours (the sixth picker too) and the
// start values of the dot layers.
TEST_F(ColorsTest, StartValuesAsTheViewerReadsThem) {
    tools_install_hooks();
    for (int k = 1; k <= 6; ++k) {
        uint8_t rgb[3] = {1, 2, 3};
        mk3d_shared_colour(k, rgb);
        EXPECT_EQ(rgb[0], 255) << k;
        EXPECT_EQ(rgb[1], 255) << k;
        EXPECT_EQ(rgb[2], 255) << k;
    }
    // A colour the page set reaches the viewer in red, green, blue order.
    colors_pickers[1] = {.blue = 30, .green = 20, .red = 10};
    uint8_t rgb[3];
    mk3d_shared_colour(2, rgb);
    EXPECT_EQ(rgb[0], 10);
    EXPECT_EQ(rgb[1], 20);
    EXPECT_EQ(rgb[2], 30);
    colors_pickers[1] = {255, 255, 255};
    for (const DotStyle& d : mk3d_dot_styles) {
        EXPECT_EQ(d.col.load(), 0);
        EXPECT_EQ(d.size.load(), 8);
        EXPECT_EQ(d.sin.load(), 5000);
        EXPECT_EQ(d.size_sin.load(), 5000);
        EXPECT_EQ(d.amp.load() | d.mul.load() | d.zsub.load() | d.size_amp.load() | d.size_mul.load() |
                      d.size_wrap.load(),
                  0);
    }
}

// Every widget of either page edits the viewer's own value of its layer; what one page
// writes the other shows.
TEST_F(ColorsTest, BothPagesEditTheSameValues) {
    ModuleCall call;
    colors_tool(MSG_GUI, &call);
    ASSERT_EQ(call.gui_page, &colors_pages[0]);
    ASSERT_EQ(call.gui_page2, &colors_pages[1]);
    EXPECT_STREQ(colors_pages[0].title, "MK-COLORS");
    const struct {
        const char* key;  // label@row
        int layer;
        std::atomic<int32_t> DotStyle::* field;
    } cases[] = {
        {"#02#~169~dot1 col@7", 0, &DotStyle::col},     {"#02#~169~dot1 size@9", 0, &DotStyle::size},
        {"sin@7", 0, &DotStyle::sin},                   {"amp@8", 0, &DotStyle::amp},
        {"mul@9", 0, &DotStyle::mul},                   {"wrap@10", 0, &DotStyle::size_wrap},
        {"ssn@7", 0, &DotStyle::size_sin},              {"sam@8", 0, &DotStyle::size_amp},
        {"sml@9", 0, &DotStyle::size_mul},              {"z--@10", 0, &DotStyle::zsub},
        {"#02#~169~dot2 col@12", 1, &DotStyle::col},    {"ssn@12", 1, &DotStyle::size_sin},
        {"wrap@15", 1, &DotStyle::size_wrap},           {"z--@15", 1, &DotStyle::zsub},
        {"#02#~169~dot3 size@19", 2, &DotStyle::size},  {"mul@19", 2, &DotStyle::mul},
        {"wrap@20", 2, &DotStyle::size_wrap},           {"sml@19", 2, &DotStyle::size_mul},
    };
    std::map<std::string, Access> page[2] = {access(colors_pages[0]), access(colors_pages[1])};
    EXPECT_EQ(page[0].size(), 3u * 10u);
    int value = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(page[0].count(c.key) && page[1].count(c.key));
        std::atomic<int32_t>& target = mk3d_dot_styles[c.layer].*c.field;
        const int32_t before = target.load();
        page[0][c.key].set(value);
        EXPECT_EQ(target.load(), value);
        EXPECT_EQ(page[1][c.key].get(), value);
        page[1][c.key].set(before);
        EXPECT_EQ(target.load(), before);
        ++value;
    }
    // The swatches of both pages point at the same colours.
    int swatches = 0;
    for (GuiWindow& w : colors_pages)
        for (GuiWidget* g : widgets(w))
            if (g->type == GUI_WIDGET_COLOUR) {
                auto* d = static_cast<GuiColourDesc*>(g->descriptor);
                const int k = swatches++ % SHARED_COLOURS;
                EXPECT_EQ(d->red, &colors_pickers[k].red);
                EXPECT_EQ(d->blue, &colors_pickers[k].blue);
                EXPECT_EQ(g->x, 1 + 6 * k);
            }
    EXPECT_EQ(swatches, 2 * SHARED_COLOURS);
}

}  // namespace
