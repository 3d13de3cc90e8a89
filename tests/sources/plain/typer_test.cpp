// The typer: joining the lines, the font path, placement and the picture swap.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/ini.h"
#include "data/datapack_writer.h"
#include "gfx/fonts/truetype.h"
#include "sources/page_builder.h"
#include "sources/plain/typer.h"
#include "tests/gfx/truetype_fixture.h"
#include "tests/sources/picture_fixture.h"

namespace {
// Runs the typer source through its module messages and checks the picture it makes from two text
// lines. The set-up supplies a font pack, restarts FreeType and sends MSG_LOAD; a test then sets
// the size, fills the lines and renders the text, and compares the picture or a drawn frame. The
// typer's lines, state and picture are globals shared by the tests, so the size must be set before
// the text is rendered.
class TyperTest : public PictureSourceTest {
protected:
    void SetUp() override {
        PictureSourceTest::SetUp();
        ini_clear_for_test();
        DatapackInput font{"fonts\\default.ttf", file_bytes(DEJAVU_SANS), true};
        // The entry has the same path that typer_font_path gives when no typer_font line is set,
        // so the default font resolves to it.
        fonts = std::make_unique<PackFolder>(std::vector<DatapackInput>{font});
        freetype_done();
        freetype_init();
        ModuleCall c;
        typer_source(MSG_LOAD, &c);
    }
    void TearDown() override {
        ModuleCall c;
        typer_source(MSG_LOAD, &c);  // drops the picture
        // Tear-down runs backwards through the set-up: picture, FreeType, then the folder that
        // supplied the font.
        freetype_done();
        fonts.reset();
        ini_clear_for_test();
        PictureSourceTest::TearDown();
    }
    // strncpy zero-fills the rest of the count, so a short line leaves nothing of a longer earlier
    // one; the last byte of each buffer is not written.
    void lines(const char* a, const char* b) {
        std::strncpy(typer_line1, a, TYPER_LINE_SIZE - 1);
        std::strncpy(typer_line2, b, TYPER_LINE_SIZE - 1);
        typer_render_text();
    }
    std::vector<uint32_t> render(TyperState& s) {
        // The non-black fill exposes any pixel the source leaves unwritten: an expected black
        // frame must really have been cleared.
        std::vector<uint32_t> frame(size_t(WIDTH) * HEIGHT, 0x00ABCDEFu);
        call(typer_source, MSG_RENDER, 0, &s, frame.data());
        // Drops the top byte, so comparisons cover colour only.
        for (uint32_t& p : frame) p &= 0xFFFFFF;
        return frame;
    }
    std::unique_ptr<PackFolder> fonts;
};

TEST_F(TyperTest, BarBreaksTheLineAndTheLinesJoinWithoutIt) {
    typer_state.size = 12;
    lines("ab", "cd");
    // Holding a shared_ptr keeps this picture alive when the next render replaces it.
    const std::shared_ptr<const Picture> one = typer_picture();
    ASSERT_TRUE(one && one->pixels);
    lines("ab|", "cd");
    const std::shared_ptr<const Picture> two = typer_picture();
    ASSERT_TRUE(two && two->pixels);
    // A second line adds trunc(12 * 1.3) rows; the joined line is wider than either half.
    EXPECT_EQ(two->height - one->height, 15);
    EXPECT_GT(one->width, two->width);
    // The first picture, still held here, was not freed by the swap.
    EXPECT_NE(one->pixels, nullptr);
}

TEST_F(TyperTest, FontPathFromTheConfigurationOrTheDefault) {
    EXPECT_EQ(typer_font_path(), "fonts\\default.ttf");
    ini_add_line("typer_font=missing.ttf");
    EXPECT_EQ(typer_font_path(), "fonts\\missing.ttf");
    lines("a", "");
    EXPECT_EQ(typer_picture(), nullptr);  // the font can't be read: no picture, a black frame
    TyperState s{};
    EXPECT_EQ(render(s), std::vector<uint32_t>(size_t(WIDTH) * HEIGHT, 0u));
}

TEST_F(TyperTest, PlacementAtXYOrCentredAndClippedWhenLarger) {
    TyperState s{};
    EXPECT_EQ(render(s), std::vector<uint32_t>(size_t(WIDTH) * HEIGHT, 0u)) << "nothing after the load";
    typer_set_size(40);
    lines("WWWWW", "");
    const std::shared_ptr<const Picture> p = typer_picture();
    ASSERT_TRUE(p && p->pixels);
    ASSERT_GT(p->width, WIDTH);
    ASSERT_GT(p->height, HEIGHT);
    // Maps each screen pixel back into the picture; outside it stays black. With offset (5, -3),
    // screen (5, 0) shows picture column 0, row 3. Multiplying by 0x010101 spreads a grey value
    // over three channels: 0x80 becomes 0x808080.
    auto expected = [&](int32_t ox, int32_t oy) {
        std::vector<uint32_t> f(size_t(WIDTH) * HEIGHT, 0u);
        for (int32_t y = 0; y < HEIGHT; ++y)
            for (int32_t x = 0; x < WIDTH; ++x) {
                const int32_t px = x - ox, py = y - oy;
                if (px >= 0 && py >= 0 && px < p->width && py < p->height)
                    f[size_t(y) * WIDTH + x] = 0x010101u * p->pixels[size_t(py) * p->width + px];
            }
        return f;
    };
    s.center = 1;
    // Both differences are negative here, and the shift rounds them down: -5 gives -3, where
    // division by 2 would give -2.
    EXPECT_EQ(render(s), expected((WIDTH - p->width) >> 1, (HEIGHT - p->height) >> 1));
    s.center = 0;
    // The position is expected from typer_state, although the state passed to render holds 0, 0;
    // centring follows the passed state.
    typer_state.x = 5, typer_state.y = -3;
    EXPECT_EQ(render(s), expected(5, -3));
}

TEST_F(TyperTest, DefaultsResetThePositionOnly) {
    // Every field starts non-zero, so a reset field can be told from a kept one.
    typer_state = TyperState{7, 8, 50, 1};
    ModuleCall c;
    typer_source(MSG_DEFAULTS, &c);
    EXPECT_EQ(typer_state.x, 0);
    EXPECT_EQ(typer_state.y, 0);
    EXPECT_EQ(typer_state.size, 50);
    EXPECT_EQ(typer_state.center, 1);
    EXPECT_EQ(c.state_block, &typer_state);
}
}  // namespace

namespace {
TEST_F(TyperTest, PageEditsTheLinesAndRendersWhenAnEditEnds) {
    ModuleCall c;
    typer_source(MSG_GUI, &c);
    ASSERT_EQ(c.gui_page, &typer_page);
    EXPECT_STREQ(typer_page.title, "TYPER");
    std::vector<GuiTextFieldDesc*> fields;
    GuiXyPadDesc* pad = nullptr;
    GuiGetIntDesc* size = nullptr;
    // The type tag decides which descriptor a widget carries, so it must be checked before the
    // cast. Fields are collected in list order.
    for (GuiWidget* w = typer_page.widgets; w; w = w->next) {
        if (w->type == GUI_WIDGET_TEXT_FIELD) fields.push_back(static_cast<GuiTextFieldDesc*>(w->descriptor));
        if (w->type == GUI_WIDGET_XY_PAD) pad = static_cast<GuiXyPadDesc*>(w->descriptor);
        if (w->type == GUI_WIDGET_GET_INT) size = static_cast<GuiGetIntDesc*>(w->descriptor);
    }
    ASSERT_EQ(fields.size(), 2u);
    ASSERT_TRUE(pad && size);
    EXPECT_EQ(pad->x_max, WIDTH - 1);
    EXPECT_EQ(pad->y_reset, HEIGHT / 2);
    // What the field writes into its line, then its end-of-edit callback.
    std::strcpy(fields[0]->text, "hi");
    fields[0]->done();
    ASSERT_NE(typer_picture(), nullptr);
    TyperState s{};
    // Centring makes the check independent of any position an earlier test left in typer_state.
    s.center = 1;
    const std::vector<uint32_t> frame = render(s);
    EXPECT_NE(frame, std::vector<uint32_t>(size_t(WIDTH) * HEIGHT, 0u));
    size->setter(20);
    EXPECT_EQ(size->getter(), 20);
    page_reset(typer_page);
}
}  // namespace
