// TrueType text: picture sizes, baselines, margins, grey levels, two-byte text, the face
// cache and its failures.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "core/memory.h"
#include "gfx/fonts/truetype.h"
#include "truetype_fixture.h"

namespace {

// The unhinted advance of `code` in whole pixels, straight from FreeType.
int32_t advance_of(uint32_t code, int size) {
    FT_Library lib;
    FT_Face face;
    EXPECT_EQ(FT_Init_FreeType(&lib), 0);
    EXPECT_EQ(FT_New_Face(lib, DEJAVU_SANS, 0, &face), 0);
    // Sizes are in 26.6 fixed point, so 20 becomes 1280 units, 20 points; at 96 dpi that makes an
    // em of 20 * 96 / 72, about 26.7 pixels. A width of 0 means the same as the height.
    FT_Set_Char_Size(face, 0, size * 64, 96, 96);
    FT_Set_Charmap(face, face->charmaps[0]);
    FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_NO_HINTING);
    // The advance is in 64ths of a pixel and rounds up: 1280 gives 1343 / 64 = 20, while 1281
    // gives 1344 / 64 = 21.
    const int32_t a = (static_cast<int32_t>(face->glyph->advance.x) + 63) / 64;
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return a;
}

// Rows that hold ink.
std::pair<int, int> ink_rows(const RenderedText& t) {
    // Both stay -1 for a picture with no ink, so a blank picture never passes for one with ink in
    // row 0.
    int first = -1, last = -1;
    for (int y = 0; y < t.pic.height; ++y)
        for (int x = 0; x < t.pic.width; ++x)
            if (t.at(x, y)) {
                // Rows are visited from the top down, so `first` is set once and `last` is
                // overwritten until the lowest inked row.
                if (first < 0) first = y;
                last = y;
            }
    return {first, last};
}

TEST(TrueType, EmptyTextGivesAFourBy41PictureOfZeros) {
    FontFolder folder;
    // Both a zero and a negative length count as empty text. The string still holds one byte, so
    // the text pointer is a real one.
    for (int32_t length : {0, -1}) {
        RenderedText t(std::string(1, '\0'), "fonts\\disk.ttf", 20, 1.0f, 1.3f, 0, 0, 0, length);
        ASSERT_EQ(t.result, 0);
        EXPECT_EQ(t.pic.kind, PICTURE_GREY);
        EXPECT_EQ(t.pic.width, 4);
        // One line at size 20 takes 2 * 20 + 1 rows; the line spacing of 1.3 only matters from the
        // second line on.
        EXPECT_EQ(t.pic.height, 41);
        for (int i = 0; i < 4 * 41; ++i) ASSERT_EQ(t.pic.pixels[i], 0);
    }
}

TEST(TrueType, SizesFollowTheAdvancesLinesAndMargins) {
    FontFolder folder;
    const int32_t h = advance_of('H', 20), i = advance_of('i', 20);
    // The width is the widest line plus both side margins, taken to the next multiple of 4 above
    // it: 40 and 41 both give 44. Each further line adds size * spacing rows, 26 at 1.3 and 32 at
    // 1.6, and the vertical margin counts twice. The carriage return adds no advance. A width of 0
    // in the table marks a text that must be refused.
    const struct {
        std::string text;
        float spacing;
        int32_t mx, my, width, height;
    } cases[] = {
        {"HiH", 1.3f, 0, 0, 4 * ((2 * h + i) / 4) + 4, 41},
        {"H\nHiH", 1.3f, 0, 0, 4 * ((2 * h + i) / 4) + 4, 67},
        {"H\n", 1.3f, 0, 0, 4 * (h / 4) + 4, 67},  // an empty last line still counts
        {"H\r\nH", 1.6f, 3, 5, 4 * ((h + 6) / 4) + 4, 1 + 32 + 40 + 10},
        {"H", 1.3f, -20, 0, 0, 41},  // margins that leave no width: refused
    };
    for (const auto& c : cases) {
        RenderedText t(c.text, "fonts\\disk.ttf", 20, 1.0f, c.spacing, c.mx, c.my);
        if (c.width <= 0) {
            EXPECT_EQ(t.result, 1) << c.text;
            continue;
        }
        ASSERT_EQ(t.result, 0) << c.text;
        EXPECT_EQ(t.pic.width, c.width) << c.text;
        EXPECT_EQ(t.pic.height, c.height) << c.text;
    }
    // The advance scale applies before rounding up: at 0 every glyph advances nothing.
    RenderedText zero("HHHH", "fonts\\disk.ttf", 20, 0.0f);
    EXPECT_EQ(zero.pic.width, 4);
}

TEST(TrueType, BaselinesAndTheTopMargin) {
    FontFolder folder;
    // "H" sits on the baseline: its last ink row is the row above the baseline's top edge.
    RenderedText one("H", "fonts\\disk.ttf", 20);
    // At size 20 the baseline of the first line is at row 20, so an H ends in row 19.
    EXPECT_EQ(ink_rows(one).second, 19);
    RenderedText two("\nH", "fonts\\disk.ttf", 20);
    EXPECT_EQ(ink_rows(two).second, 45);  // baseline of line 1 at row 20 + 26
    RenderedText margin("H", "fonts\\disk.ttf", 20, 1.0f, 1.3f, 2, 3);
    // A top margin of 3 moves the ink down by 6 rows, from 19 to 25: twice the margin, the same
    // amount by which the picture grows.
    EXPECT_EQ(ink_rows(margin).second, 25);

    // A tall glyph reaching above the top margin is cut at it: rows 0..4 stay 0.
    const std::string tall = {char(0xC9), 0};  // two-byte E with acute
    RenderedText cut(tall, "fonts\\disk.ttf", 40, 1.0f, 1.3f, 0, 5, 1);
    ASSERT_EQ(cut.result, 0);
    EXPECT_EQ(ink_rows(cut).first, 5);
}

TEST(TrueType, PixelsTakeFiveGreyLevelsOnly) {
    FontFolder folder;
    RenderedText t("Velmora, quartz & glyph 0123", "fonts\\packed.ttf", 17);
    ASSERT_EQ(t.result, 0);
    // Comparing whole sets checks both ways: no other value turns up, and each of the five does.
    // The steps are 64 apart, with the last held at 255 because 256 does not fit a byte.
    std::set<int> levels;
    for (int k = 0; k < t.pic.width * t.pic.height; ++k) levels.insert(t.pic.pixels[k]);
    EXPECT_EQ(levels, (std::set<int>{0, 64, 128, 192, 255}));
}

TEST(TrueType, TwoByteTextBreaksLinesOnlyWithAZeroHighByte) {
    FontFolder folder;
    // Two-byte text stores the low byte first. The middle characters are 0x000A, a line break;
    // 0x010A, glyph 266, whose low byte alone would look like a break; and 0x000D, which is
    // dropped. The brace lists keep the zero bytes, which a C string literal would end at.
    const std::string broken = {'H', 0, 10, 0, 'H', 0};
    const std::string glyph266 = {'H', 0, 10, 1, 'H', 0};
    const std::string skipped = {'H', 0, 13, 0, 'H', 0};
    const std::string plain = {'H', 0, 'H', 0};
    RenderedText a(broken, "fonts\\disk.ttf", 20, 1.0f, 1.3f, 0, 0, 1);
    RenderedText b(glyph266, "fonts\\disk.ttf", 20, 1.0f, 1.3f, 0, 0, 1);
    RenderedText c(skipped, "fonts\\disk.ttf", 20, 1.0f, 1.3f, 0, 0, 1);
    RenderedText d(plain, "fonts\\disk.ttf", 20, 1.0f, 1.3f, 0, 0, 1);
    EXPECT_EQ(a.pic.height, 67);
    EXPECT_EQ(b.pic.height, 41);
    EXPECT_GT(b.pic.width, d.pic.width);
    // This has to stop the test on a mismatch, since the comparison below reads both pictures at
    // the size of the first.
    ASSERT_EQ(c.pic.width, d.pic.width);
    EXPECT_EQ(0, std::memcmp(c.pic.pixels, d.pic.pixels, size_t(c.pic.width) * c.pic.height));
}

TEST(TrueType, TheSameTextFromThePackAndFromDiskIsTheSamePicture) {
    FontFolder folder;
    RenderedText pack("Quiet hours", "fonts\\packed.ttf", 24);
    RenderedText disk("Quiet hours", "fonts\\disk.ttf", 24);
    ASSERT_EQ(pack.result, 0);
    ASSERT_EQ(disk.result, 0);
    ASSERT_EQ(pack.pic.width, disk.pic.width);
    EXPECT_EQ(0, std::memcmp(pack.pic.pixels, disk.pic.pixels, size_t(pack.pic.width) * pack.pic.height));
    // One face for each font name. The next text uses another size of a font already open, and the
    // count stays at 2, so the size is not part of what tells faces apart.
    EXPECT_EQ(freetype_face_count(), 2);
    RenderedText again("x", "fonts\\disk.ttf", 12);
    EXPECT_EQ(freetype_face_count(), 2);  // opened once
}

TEST(TrueType, FailuresLeaveThePictureAndTheCacheAlone) {
    FontFolder folder;
    // Kept in a named string because the table below holds only a pointer to its characters.
    const std::string too_long = "fonts\\" + std::string(246, 'a');  // 252 characters
    const struct {
        const char* font;
        const char* log;
    } cases[] = {
        {too_long.c_str(), "!! freetype: can't load fonts\\aaaa"},
        {"fonts\\missing.ttf", "!! freetype: can't load fonts\\missing.ttf font !!"},
        {"..\\..\\etc\\passwd", "refused"},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "refused"},
    };
    for (const auto& c : cases) {
        Picture p;
        // A marker value: a failed call that touched the picture would overwrite it.
        p.width = 7;
        EXPECT_EQ(freetype_render_text(reinterpret_cast<const uint8_t*>("a"), 0, 1, c.font, 12, 1.0f, 1.0f, p, 0, 0, 0),
                  1);
        EXPECT_TRUE(log_has(c.log)) << c.font;
        EXPECT_EQ(p.pixels, nullptr);
        EXPECT_EQ(p.width, 7);
    }
    // Not a font: "velmora.dat" lies outside dat/, so make one inside.
    std::filesystem::copy_file(folder.path() / "velmora.dat", folder.path() / "dat" / "fonts" / "junk.ttf");
    RenderedText junk("a", "fonts\\junk.ttf", 12);
    EXPECT_EQ(junk.result, 1);
    // None of the failed loads above may leave an entry behind, or bad names would use up places
    // in the cache.
    EXPECT_EQ(freetype_face_count(), 0);

    // The font is good this time, so the call gets as far as allocating the picture, and that is
    // the step made to fail.
    alloc_mem_fail_next(1);
    Picture p;
    EXPECT_EQ(freetype_render_text(reinterpret_cast<const uint8_t*>("a"), 0, 1, "fonts\\disk.ttf", 20, 1.0f, 1.0f, p,
                                   0, 0, 0),
              1);
    EXPECT_TRUE(log_has("!! freetype: no memory for allocing image ("));
    EXPECT_EQ(p.pixels, nullptr);

    // Last in the test, because any render after it fails with the message below.
    freetype_done();
    EXPECT_EQ(freetype_render_text(reinterpret_cast<const uint8_t*>("a"), 0, 1, "fonts\\disk.ttf", 20, 1.0f, 1.0f, p,
                                   0, 0, 0),
              1);
    EXPECT_TRUE(log_has("!! freetype uninitialised !!"));
}

TEST(TrueType, ThirtyTwoFacesAtMost) {
    FontFolder folder;
    // Links to one font file under 33 names: faces are told apart by name, so f0 to f31 fill the
    // cache and f32 is one too many.
    for (int k = 0; k < 33; ++k)
        std::filesystem::create_symlink(folder.path() / "dat" / "fonts" / "disk.ttf",
                                        folder.path() / "dat" / "fonts" / ("f" + std::to_string(k) + ".ttf"));
    for (int k = 0; k < 32; ++k) {
        const std::string name = "fonts\\f" + std::to_string(k) + ".ttf";
        RenderedText t("a", name.c_str(), 10);
        ASSERT_EQ(t.result, 0) << k;
    }
    RenderedText extra("a", "fonts\\f32.ttf", 10);
    EXPECT_EQ(extra.result, 1);
    EXPECT_TRUE(log_has("!! freetype: can't load fonts\\f32.ttf font !!"));
    // A full cache refuses newcomers but drops nobody: the first face still renders, and the count
    // stays at 32.
    RenderedText still("a", "fonts\\f0.ttf", 10);
    EXPECT_EQ(still.result, 0);
    EXPECT_EQ(freetype_face_count(), 32);
}

TEST(TrueType, ReuseDrawsIntoTheCallersBlockWithoutAllocating) {
    FontFolder folder;
    RenderedText full("Banner text", "fonts\\disk.ttf", 20);
    ASSERT_EQ(full.result, 0);
    // Taken after the first render, so the counter already includes that picture's block and any
    // later allocation would show as a difference.
    const int64_t before = mem_counter.load();
    uint8_t* block = full.pic.pixels;
    std::memset(block, 0, size_t(full.pic.width) * full.pic.height);
    Picture& p = full.pic;
    const int32_t old_width = p.width;
    // The final 1 asks for the picture's own block to be reused. "Ban" is narrower than "Banner
    // text" and both are one line of 41 rows, so the new picture fits in the old block.
    EXPECT_EQ(freetype_render_text(reinterpret_cast<const uint8_t*>("Ban"), 0, 3, "fonts\\disk.ttf", 20, 1.0f, 1.3f, p,
                                   0, 0, 1),
              0);
    EXPECT_EQ(mem_counter.load(), before);
    EXPECT_EQ(p.pixels, block);
    EXPECT_LT(p.width, old_width);
    EXPECT_EQ(p.height, 41);
    p.width = old_width;  // released at the size it was allocated
}

}  // namespace
