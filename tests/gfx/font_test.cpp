// Bitmap fonts, formatted printing, measuring, single glyphs and picture fonts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/engine.h"
#include "core/memory.h"
#include "gfx/fonts/fonts.h"
#include "gfx_fixture.h"

namespace {

constexpr int W = 64, H = 40;

struct Frame {
    ScreenSize size{W, H};
    std::vector<uint32_t> px = std::vector<uint32_t>(W * H, 0);
    uint32_t at(int x, int y) const { return px[y * W + x]; }
    // Columns that hold ink anywhere.
    std::vector<int> columns() const {
        std::vector<int> out;
        for (int x = 0; x < W; ++x)
            for (int y = 0; y < H; ++y)
                if (at(x, y)) {
                    out.push_back(x);
                    break;
                }
        return out;
    }
    // The rectangle that holds all ink, as {x0, y0, x1, y1}; x0 = -1 when there is none.
    std::vector<int> ink_box() const {
        int x0 = W, y0 = H, x1 = -1, y1 = -1;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (at(x, y)) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        return x1 < 0 ? std::vector<int>{-1} : std::vector<int>{x0, y0, x1, y1};
    }
};

TEST(Fonts, TableShapes) {
    const struct {
        int width, height, row_bytes, proportional, first, last, table;
    } expected[BITMAP_FONT_COUNT] = {
        {6, 6, 1, 1, 0, 127, 768}, {6, 6, 1, 0, 32, 127, 0}, {8, 8, 1, 0, 0, 255, 0},
        {16, 16, 2, 0, 32, 127, 0}, {8, 16, 1, 0, 0, 255, 0}, {8, 14, 1, 0, 0, 255, 0},
    };
    for (int i = 0; i < BITMAP_FONT_COUNT; ++i) {
        const BitmapFont& f = bitmap_fonts[i];
        EXPECT_EQ(f.width, expected[i].width) << i;
        EXPECT_EQ(f.height, expected[i].height) << i;
        EXPECT_EQ(f.row_bytes, expected[i].row_bytes) << i;
        EXPECT_EQ(f.proportional != 0, expected[i].proportional != 0) << i;
        EXPECT_EQ(f.first, expected[i].first) << i;
        EXPECT_EQ(f.last, expected[i].last) << i;
        EXPECT_EQ(f.width_table, expected[i].table) << i;
        // Nothing is stored past the glyphs (and the width table).
        const int used = (f.last - f.first + 1) * f.height * f.row_bytes + (f.proportional ? 128 : 0);
        for (int b = used; b < BITMAP_FONT_DATA; ++b) ASSERT_EQ(f.data[b], 0) << "font " << i << " byte " << b;
    }
    const uint8_t widths[96] = {4, 2, 4, 6, 6, 6, 6, 2, 3, 3, 6, 6, 3, 5, 2, 6, 5, 4, 5, 5, 4, 5, 5, 5,
                                5, 5, 2, 3, 4, 5, 4, 4, 6, 5, 5, 5, 5, 5, 5, 5, 5, 4, 5, 5, 5, 6, 5, 5,
                                5, 5, 5, 5, 6, 5, 5, 6, 5, 6, 5, 3, 6, 3, 6, 7, 4, 5, 5, 5, 5, 5, 4, 5,
                                5, 2, 4, 4, 2, 6, 5, 5, 5, 5, 5, 5, 4, 5, 5, 6, 5, 5, 5, 3, 2, 3, 5, 6};
    const uint8_t* table = bitmap_fonts[0].data + 768;
    EXPECT_EQ(0, std::memcmp(table + 32, widths, 96));
    for (int c = 0; c < 32; ++c) EXPECT_EQ(table[c], c >= 1 && c <= 4 ? 6 : c == 7 ? 1 : 0) << c;
}

TEST(Fonts, Measuring) {
    const struct {
        uint8_t font;
        const char* text;
        int w, h;
    } cases[] = {
        {0, "Hi", 7, 6},  {1, "Hi", 12, 6}, {1, "ab\n", 12, 12}, {1, "", 0, 6},       {0, "", 0, 6},
        {3, "Hi", 32, 16}, {4, "a\nbcd", 24, 32}, {0, "_", 7, 6},  {0, "\x07\x01", 7, 6}, {1, "\x01\xC8", 12, 6},
        {0, "\xC8", 0, 6},
    };
    for (const auto& c : cases) {
        int32_t w = -5, h = -5;
        font_measure(&w, &h, c.font, "%s", c.text);
        EXPECT_EQ(w, c.w) << int(c.font) << " '" << c.text << "'";
        EXPECT_EQ(h, c.h) << int(c.font) << " '" << c.text << "'";
    }
    int32_t w = 0, h = 0;
    font_measure(&w, &h, 1, "%d-%s", 42, "x");
    EXPECT_EQ(w, 24);
    std::string long_text(300, 'a');
    font_measure(&w, &h, 1, "%s", long_text.c_str());
    EXPECT_EQ(w, 255 * 6);  // cut to 255 characters
}

TEST(Fonts, PrintDrawsInTheSharedColourAndDropsGlyphsLeftOfTheFrame) {
    Frame f;
    font_colour = 0xFF0000;
    font_print(f.px.data(), 1, 2, 1, "%s", "H");
    font_colour = 0xFFFFFF;
    EXPECT_EQ(f.ink_box(), (std::vector<int>{1, 2, 4, 6}));  // H is four columns, five rows
    EXPECT_EQ(f.at(1, 2), 0xFF0000u);

    Frame g;
    font_print(g.px.data(), -3, 0, 1, "%s", "HH");
    EXPECT_EQ(g.ink_box(), (std::vector<int>{3, 0, 6, 4}));  // the first glyph left out whole

    Frame e;  // crossing the right edge: clipped pixel by pixel, nothing wraps
    font_print(e.px.data(), W - 2, 0, 1, "%s", "H");
    EXPECT_EQ(e.ink_box(), (std::vector<int>{W - 2, 0, W - 1, 4}));

    Frame lf;  // a line feed returns to the caller's x
    font_print(lf.px.data(), 10, 0, 1, "%s", "H\nH");
    EXPECT_EQ(lf.ink_box(), (std::vector<int>{10, 0, 13, 10}));

    Frame pct;  // outside text through "%s" prints its percent signs
    font_print(pct.px.data(), 0, 0, 1, "%s", "%n%s");
    Frame ref;
    font_print(ref.px.data(), 0, 0, 1, "%%n%%s");
    EXPECT_EQ(pct.px, ref.px);
    EXPECT_FALSE(pct.columns().empty());

    Frame outside;  // codes outside the font draw nothing; fixed fonts still advance
    font_print(outside.px.data(), 0, 0, 1, "%s", "\x01\xC8H");
    EXPECT_EQ(outside.ink_box(), (std::vector<int>{12, 0, 15, 4}));
    Frame none;
    font_print(none.px.data(), 0, 0, 6, "%s", "H");
    EXPECT_EQ(none.ink_box(), std::vector<int>{-1});
}

TEST(Fonts, CodePageGlyphs) {
    Frame f;
    font_glyph(f.px.data(), 0, 0, 4, 219, 0x123456);
    EXPECT_EQ(f.ink_box(), (std::vector<int>{0, 0, 7, 15}));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(f.at(x, y), 0x123456u);

    Frame bar;  // 179: one vertical bar, the same columns in all 16 rows
    font_glyph(bar.px.data(), 0, 0, 4, 179, 1);
    const std::vector<int> box = bar.ink_box();
    ASSERT_EQ(box.size(), 4u);
    EXPECT_EQ(box[1], 0);
    EXPECT_EQ(box[3], 15);
    EXPECT_LE(box[2] - box[0], 1);
    for (int y = 0; y < 16; ++y)
        for (int x = box[0]; x <= box[2]; ++x) EXPECT_EQ(bar.at(x, y), 1u) << x << "," << y;

    Frame big;
    font_glyph2x(big.px.data(), 3, 1, 4, 219, 7);
    EXPECT_EQ(big.ink_box(), (std::vector<int>{3, 1, 3 + 15, 1 + 31}));

    // Font 2's frame pieces are one pixel thin; 205 is a full-width line.
    Frame piece;
    font_glyph(piece.px.data(), 0, 0, 2, 205, 1);
    EXPECT_EQ(piece.ink_box(), (std::vector<int>{0, 3, 7, 3}));
    // Font 5 leaves accented letters empty, font 4 does not.
    Frame empty, accented;
    font_glyph(empty.px.data(), 0, 0, 5, 130, 1);
    font_glyph(accented.px.data(), 0, 0, 4, 130, 1);
    EXPECT_EQ(empty.ink_box(), std::vector<int>{-1});
    EXPECT_NE(accented.ink_box(), std::vector<int>{-1});
}

TEST(Fonts, PrintIntoPicturesSkipsGlyphsThatDoNotFitWhole) {
    Picture p;
    ASSERT_TRUE(alloc_mem(&p.pixels, 20 * 8, false));
    p.kind = PICTURE_GREY;
    p.width = 20;
    p.height = 8;
    font_print_pic(p, 0x1FF, 10, 0, 1, "%s", "HHH");
    int ink_left = 0, ink_right = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 20; ++x) {
            const uint8_t v = p.pixels[y * 20 + x];
            if (!v) continue;
            EXPECT_EQ(v, 0xFF);
            (x < 16 ? ink_left : ink_right)++;
        }
    EXPECT_GT(ink_left, 0);
    EXPECT_EQ(ink_right, 0);

    std::memset(p.pixels, 0, 160);
    font_print_pic(p, 255, 0, 3, 1, "%s", "H");  // 3 + 6 rows > 8: skipped
    for (int i = 0; i < 160; ++i) ASSERT_EQ(p.pixels[i], 0);
    font_glyph_pic(p, 200, 0, 2, 'H' - 32, 1);
    EXPECT_EQ(p.pixels[2 * 20], 200);
    free_mem(p.pixels, 160, false);

    Picture c;
    ASSERT_TRUE(alloc_mem(&c.pixels, 16 * 8 * 4, false));
    c.kind = PICTURE_COLOR;
    c.width = 16;
    c.height = 8;
    font_print_pic(c, 0xAABBCCDD, 0, 0, 1, "%s", "H");
    EXPECT_EQ(reinterpret_cast<uint32_t*>(c.pixels)[0], 0xAABBCCDDu);
    free_mem(c.pixels, 16 * 8 * 4, false);
}

// Row 0: a space cell 3 wide, separator, a "!" cell 2 wide, separator; height 3 (row 3
// starts with 127).
Picture picture_font(std::vector<uint8_t>& px) {
    const int w = 7, h = 5;
    px.assign(w * h, 0);
    px[3] = 127;
    px[6] = 127;
    px[3 * w] = 127;
    for (int r = 0; r < 3; ++r) px[r * w + 4] = px[r * w + 5] = 255;  // "!" ink in both columns
    px[1 * w + 4] = 254;                                                // not ink
    Picture p;
    p.kind = PICTURE_GREY;
    p.width = w;
    p.height = h;
    p.pixels = px.data();
    return p;
}

TEST(Fonts, PictureFont) {
    std::vector<uint8_t> px;
    const Picture font = picture_font(px);
    const uint8_t rgb[3] = {1, 2, 3};
    Frame f;
    gfx_text_picfont(f.px.data(), font, 10, 4, "! !", rgb);
    EXPECT_EQ(f.columns(), (std::vector<int>{10, 11, 17, 18}));
    EXPECT_EQ(f.at(10, 4), 0x010203u);
    EXPECT_EQ(f.at(10, 5), 0u);  // 254 is not ink
    EXPECT_EQ(f.at(11, 5), 0x010203u);
    EXPECT_EQ(f.ink_box()[3], 6);  // three rows

    Frame lines;  // CR LF is two line feeds, each back to x
    gfx_text_picfont(lines.px.data(), font, 5, 0, "!\r\n!", rgb);
    EXPECT_EQ(lines.ink_box(), (std::vector<int>{5, 0, 6, 8}));

    Frame odd;  // codes without a cell are skipped and do not advance
    gfx_text_picfont(odd.px.data(), font, 0, 0, "\x01\xC8#~!", rgb);
    EXPECT_EQ(odd.columns(), (std::vector<int>{0, 1}));

    // A font whose row 0 never closes its cells, and one without a 127 row: no reads outside.
    std::vector<uint8_t> open_px(4, 255);
    Picture open;
    open.kind = PICTURE_GREY;
    open.width = 4;
    open.height = 1;
    open.pixels = open_px.data();
    Frame none;
    gfx_text_picfont(none.px.data(), open, 0, 0, " !", rgb);
    EXPECT_EQ(none.ink_box(), std::vector<int>{-1});
}

}  // namespace
