// Glyph mosaics: means, glyph choice and the cells they cover.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kernels/streaming.h"
#include "screen_fixture.h"

namespace {
// Feeds the mosaic kernels a three-glyph font whose shapes tell at once which glyph was chosen. A
// cell's mean goes through the map to a glyph, whose set bits show the mean and whose clear bits
// show 0. The rgb forms do this for each colour byte and keep alpha, while the luma forms use one
// mean and write alpha 0. glyphs() must run with the glyph's byte size, 8, 16 or 32, before a
// kernel draws.
class Fonts : public KernelScreen {
protected:
    // Glyph 0 empty, glyph 1 full, glyph 2 only its top-left pixel; map: odd -> 1, even -> 2, 0 -> 0.
    void glyphs(int bytes) {
        bits.assign(size_t(bytes) * 3, 0);
        std::memset(bits.data() + bytes, 0xFF, size_t(bytes));
        bits[size_t(bytes) * 2] = 0x80;
        for (int k = 0; k < 256; ++k) map[k] = uint8_t(k == 0 ? 0 : k % 2 ? 1 : 2);
    }
    std::vector<uint8_t> bits;
    uint8_t map[256];
};
}  // namespace

TEST_F(Fonts, FloorMeansPickTheGlyph) {
    use(16, 16);
    glyphs(32);
    for (size_t i = 0; i < pixels(); ++i) frame[i] = 0xAB000000u;
    // 511 / 256 floors to 1, the full glyph; rounding to nearest would give 2 and light only the
    // top-left pixel.
    frame[0] |= 255, frame[1] |= 255, frame[2] |= 1;  // blue sum 511: mean 1
    frame[3] |= 0x020000u;                              // red sum 2: mean 0
    pe_font16x16_rgb(frame, bits.data(), map);
    for (size_t i = 0; i < pixels(); ++i) ASSERT_EQ(frame[i], 0xAB000001u) << i;

    for (size_t i = 0; i < pixels(); ++i) frame[i] = 0x99040404u;  // means 4: glyph 2
    pe_font16x16_luma(frame, bits.data(), map);
    EXPECT_EQ(frame[0], 0x00040404u);
    for (size_t i = 1; i < pixels(); ++i) ASSERT_EQ(frame[i], 0u) << i;
}

TEST_F(Fonts, RgbGlyphPerColourByte) {
    use(8, 8);
    glyphs(8);
    // 7 and 3 are odd and fill the cell, while 2 is even, so green survives only in pixel 0.
    for (size_t i = 0; i < pixels(); ++i) frame[i] = 0x55030200u | 0x07;  // B 7, G 2, R 3
    pe_font8x8_rgb(frame, bits.data(), map);
    EXPECT_EQ(frame[0], 0x55030207u);
    for (size_t i = 1; i < pixels(); ++i) ASSERT_EQ(frame[i], 0x55030007u) << i;
}

TEST_F(Fonts, PartialCellsAreLeftAlone) {
    use(24, 1080);
    glyphs(16);
    for (size_t i = 0; i < pixels(); ++i) frame[i] = 0x11050505u;
    pe_font8x16_luma(frame, bits.data(), map);  // L 5: full glyph, A 0
    // 1080 / 16 leaves 67 whole cells, which end at row 1072.
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 24; ++x) ASSERT_EQ(at(frame, x, y), y < 1072 ? 0x00050505u : 0x11050505u) << y;

    use(1366, 768);
    glyphs(32);
    for (size_t i = 0; i < pixels(); ++i) frame[i] = 0x11050505u;
    pe_font16x16_luma(frame, bits.data(), map);
    for (int y = 0; y < 768; y += 97)
        for (int x = 1350; x < 1366; ++x) ASSERT_EQ(at(frame, x, y), x < 1360 ? 0x00050505u : 0x11050505u) << x;

    // No whole 8x8 cell fits, so nothing is drawn.
    use(7, 7);
    for (size_t i = 0; i < pixels(); ++i) frame[i] = 0x11050505u;
    pe_font8x8_luma(frame, bits.data(), map);
    for (size_t i = 0; i < pixels(); ++i) ASSERT_EQ(frame[i], 0x11050505u);
}
