// The generated GUI content: the 8 x 8 font has a glyph for every code the GUI texts print,
// and the launch picture is a colour picture that ends above the window's widget row.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/picture.h"
#include "data/tga.h"
#include "gfx/fonts/bitmap_fonts.h"
#include "tools-host/gui_shapes.h"

namespace {
std::vector<uint8_t> generated(const char* name) {
    std::ifstream in(std::string(VELMORA_BINARY_DIR) + "/generated/pack/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool blank(const std::vector<uint8_t>& font, int code) {
    for (int r = 0; r < 8; ++r)
        if (font[size_t(code) * 8 + size_t(r)] != 0) return false;
    return true;
}
}  // namespace

TEST(SetupContent, TheGuiFontHasEveryGlyphTheTextsPrint) {
    const std::vector<uint8_t> font = generated("velmora/gui/guidev7.fnt");
    ASSERT_EQ(font.size(), 2048u);
    // Digit glyphs 0-10 (10 is a 0), arrows, frame pieces, marks, caps, fillers and the
    // other codes the widget and setup texts name.
    const int named[] = {0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  14,  16,  17,  24,  25,  26,
                         29,  128, 129, 130, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144,
                         145, 146, 147, 148, 150, 151, 152, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163,
                         165, 166, 167, 169, 170, 174, 175, 181, 182, 183, 184, 190, 196, 198, 199, 200, 201,
                         203, 207, 208, 209, 210, 211, 212, 213, 214, 215, 221, 231, 241, 250, 251};
    for (int code : named) EXPECT_FALSE(blank(font, code)) << code;
    for (int code = '!'; code <= '~'; ++code) EXPECT_FALSE(blank(font, code)) << code;
    EXPECT_TRUE(blank(font, ' '));
    EXPECT_TRUE(blank(font, 255));  // the grid's empty-cell marker
    // A digit glyph is not the plain digit, and 10 draws like 0.
    for (int d = 0; d <= 9; ++d)
        EXPECT_NE(std::vector<uint8_t>(font.begin() + d * 8, font.begin() + d * 8 + 8),
                  std::vector<uint8_t>(font.begin() + ('0' + d) * 8, font.begin() + ('0' + d) * 8 + 8));
    EXPECT_EQ(std::vector<uint8_t>(font.begin(), font.begin() + 8),
              std::vector<uint8_t>(font.begin() + 80, font.begin() + 88));
    // The toggle's off and on marks differ.
    EXPECT_NE(std::vector<uint8_t>(font.begin() + 160 * 8, font.begin() + 162 * 8),
              std::vector<uint8_t>(font.begin() + 162 * 8, font.begin() + 164 * 8));
}

// The launch screen's and setup pages' codes are drawn in no VJ panel: the font itself carries
// their shapes, and every code 128 or above that a text means as a shape draws it rather than
// the console font's letter (codes kept from the console font stay as it draws them).
TEST(SetupContent, TheGuiFontDrawsEveryShapeNotTheConsoleLetter) {
    const std::vector<uint8_t> font = generated("velmora/gui/guidev7.fnt");
    ASSERT_EQ(font.size(), 2048u);
    auto glyph = [&](int code) { return std::vector<uint8_t>(font.begin() + code * 8, font.begin() + code * 8 + 8); };
    auto console = [](int code) {
        const uint8_t* g = bitmap_fonts[2].data + size_t(code) * 8;
        return std::vector<uint8_t>(g, g + 8);
    };
    for (const GuiShape& s : gui_shapes) {
        SCOPED_TRACE(s.use);
        const auto want = gui_shape_bytes(s);
        EXPECT_EQ(glyph(s.code), std::vector<uint8_t>(want.begin(), want.end())) << int(s.code);
        EXPECT_NE(glyph(s.code), console(s.code)) << int(s.code);
    }
    for (const GuiConsoleShape& s : gui_console_shapes) EXPECT_EQ(glyph(s.code), console(s.code)) << int(s.code);
}

TEST(SetupContent, TheLaunchPictureEndsAboveTheWidgetRow) {
    const std::vector<uint8_t> tga = generated("pellorind.tga");
    Picture picture;
    ASSERT_EQ(tga_decode(tga.data(), tga.size(), picture, TGA_FROM_PACK, "pellorind.tga"), 0);
    EXPECT_EQ(picture.kind, PICTURE_COLOR);
    EXPECT_EQ(picture.width, 960);
    EXPECT_LE(picture.height, 35 * 8);  // the toggle and WATCH stand on row 35
    free_picture(picture);
}
