// The GUI tests' fixture.
#include "tests/gui/gui_fixture.h"

#include "core/gui_shared.h"
#include "core/input.h"
#include "core/timing.h"
#include "gfx/gui_dirty.h"
#include "gfx/target.h"
#include "guikit/widgets/widgets.h"

namespace {
// Eight row bytes per glyph for 256 glyphs; static zeroes keep every glyph that build_font leaves
// alone blank.
uint8_t font[2048];
void build_font() {
    for (int r = 0; r < 8; ++r) font[8 * GLYPH_FULL + r] = 0xFF;
    font[8 * GLYPH_DOT] = 0x80;
}
}  // namespace

void GuiTest::SetUp() {
    build_font();
    gui_core_reset_for_test();
    for (int32_t t = 0; t < GUI_WIDGET_TYPE_COUNT; ++t) gui_widget_handler_swap_for_test(t, nullptr);
    gui_cursor = {};
    tgt_dirty_on = 0;
    gui_dirty_clear();
    time_now = 0;
    // Comes after the reset, which drops the font in use, and before start, so that the GUI does
    // not go looking for a font file.
    gui_font_use(font);
    start(128, 64);
}

void GuiTest::TearDown() {
    for (int32_t t = 0; t < GUI_WIDGET_TYPE_COUNT; ++t) gui_widget_handler_swap_for_test(t, nullptr);
    gui_core_reset_for_test();
    gui_cursor = {};
    tgt_dirty_on = 0;
    gui_redraw_count = 0;
}

void GuiTest::start(int32_t w, int32_t h) {
    width = w;
    height = h;
    picture.assign(size_t(w) * size_t(h), 0x123456u);
    // The drawing bounds are the GUI picture's size, as the GUI start sets them.
    gui_width = w;
    gui_height = h;
    gui_core_start(w, h, false);
    // Taken after the assign, which may move the buffer. The pitch is in bytes: 512 for a width of
    // 128.
    tgt_pixels = picture.data();
    tgt_pitch = w * 4;
}

std::vector<int> GuiTest::row_codes(int32_t y) const {
    std::vector<int> codes;
    // The column bound is tested first, so a full row ends without a read past it.
    for (int32_t x = 0; x < gui_grid_cols && ch(x, y) != GUI_CELL_EMPTY; ++x) codes.push_back(ch(x, y));
    return codes;
}
