// The perspective-textured filler and the picture rotation built on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "gfx/raster/raster.h"
#include "tests/gfx/raster_fixture.h"

namespace {

// Draws textured faces and turned pictures into small frames and reads back which texel landed on
// each pixel. A texel holds its own column in the low 16 bits and its row above them, so
// row_texels turns a drawn row into coordinates that can be compared with worked ones. The tests
// give a face its corner coordinates and depths, fill it in some context, whose row table the
// filler builds from the texture, and check the row. BACK decodes to column 0xCDEF, far beyond the
// textures used here, so it can't be mistaken for a drawn texel.
constexpr uint32_t BACK = 0xFFABCDEF;

using Texels = std::vector<std::pair<uint32_t, uint32_t>>;  // (column, row) in drawing order

// The texels written along row y, left to right.
Texels row_texels(RasterFrame& frame, int32_t y) {
    Texels out;
    // Pixels still in BACK are skipped, so the size of the result is the number of drawn pixels,
    // and a gap inside a span shortens the list.
    for (int32_t x = 0; x < frame.width(); ++x)
        if (frame.at(x, y) != BACK) out.emplace_back(frame.at(x, y) & 0xFFFF, frame.at(x, y) >> 16);
    return out;
}

Texels columns_of_row(std::initializer_list<uint32_t> columns, uint32_t row) {
    Texels out;
    for (uint32_t c : columns) out.emplace_back(c, row);
    return out;
}

TEST(RasterTextured, AffineFaceReadsTheInterpolatedTexelColumns) {
    CoordTexture texture(8, 8);
    TestFace face(0, 0, 10, 0, 0, 10);
    face.with_texture(&texture.picture).with_uv(0, 0, 0, 1).with_uv(1, 1, 0, 1).with_uv(2, 0, 1, 1);
    RasterFrame frame(32, 24, BACK);
    triangle_fill_textured(frame.data(), 0, &face.face, 0);
    // Row 0 uses the values at y = 1, where the right edge has u = 0.9, or 0.9 * 7 = 6.3 texels.
    // Over the span's ten pixels that is 0.63 a pixel: 0, 0.63, 1.26, 1.89, 2.52, 3.15 and so on,
    // with the fraction cut off.
    EXPECT_EQ(row_texels(frame, 0), columns_of_row({0, 0, 1, 1, 2, 3, 3, 4, 5, 5}, 0));
    // Row 8 uses v at y = 9: 0.9 * 7 = 6.3, so texel row 6.
    EXPECT_EQ(row_texels(frame, 8), columns_of_row({0, 0}, 6));
    for (int32_t r = 0; r <= 8; ++r) EXPECT_EQ(row_texels(frame, r).size(), static_cast<size_t>(10 - r)) << r;
    EXPECT_TRUE(row_texels(frame, 9).empty());
    EXPECT_TRUE(row_texels(frame, 10).empty()) << "the bottom corner's row is never drawn";
}

TEST(RasterTextured, PerspectiveFollowsOneOverDepth) {
    CoordTexture texture(16, 16);
    TestFace face(0, 0, 8, 0, 0, 8);
    face.with_texture(&texture.picture).with_uv(0, 0, 0, 1).with_uv(1, 1, 0, 3).with_uv(2, 0, 1, 1);
    RasterFrame frame(32, 24, BACK);
    triangle_fill_textured(frame.data(), 6, &face.face, 0);
    // At y = 1 the right edge has 1/z = 1/3 + (2/3) / 8 = 0.4167 and u/z = (7/8) / 3 = 0.2917.
    // These run evenly along the span and are divided at each pixel: the eighth has u = 0.2552 /
    // 0.4896 = 0.521, times 15 is 7.8, so column 7.
    EXPECT_EQ(row_texels(frame, 0), (Texels{{0, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 3}, {7, 3}}));

    // With equal depths the mapping turns affine: 7/8 * 15 = 13.125 texels over eight pixels, 1.64
    // a pixel, and v stays at 1.875 along the row.
    face.with_uv(1, 1, 0, 1);
    frame.fill(BACK);
    triangle_fill_textured(frame.data(), 6, &face.face, 0);
    EXPECT_EQ(row_texels(frame, 0), columns_of_row({0, 1, 3, 4, 6, 8, 9, 11}, 1));
}

TEST(RasterTextured, CornerOrderDoesNotMatterAndFourthBytesAreCopied) {
    CoordTexture texture(64, 64);
    // Rows up to 63 need only bits 16 to 21, which leaves the top byte free for a marker.
    for (uint32_t& p : texture.pixels) p |= 0x5A000000u;
    const int32_t xy[3][2] = {{3, 2}, {27, 9}, {11, 21}};
    const float uvz[3][3] = {{0.1f, 0.0f, 1.0f}, {0.9f, 0.2f, 2.5f}, {0.3f, 1.0f, 1.5f}};
    std::vector<uint32_t> first;
    // Must start sorted: next_permutation returns false when it wraps round to this order, so the
    // loop covers all six.
    std::array<int, 3> order{0, 1, 2};
    do {
        TestFace face(xy[order[0]][0], xy[order[0]][1], xy[order[1]][0], xy[order[1]][1], xy[order[2]][0],
                      xy[order[2]][1]);
        face.with_texture(&texture.picture);
        // Coordinates and depth travel with their corner, so the triangle stays the same and only
        // the order of its corners changes.
        for (int i = 0; i < 3; ++i) face.with_uv(i, uvz[order[i]][0], uvz[order[i]][1], uvz[order[i]][2]);
        RasterFrame frame(32, 24, BACK);
        triangle_fill_textured(frame.data(), 0, &face.face, 0);
        std::vector<uint32_t> pixels(frame.data(), frame.data() + 32 * 24);
        if (first.empty()) first = pixels;
        EXPECT_EQ(pixels, first) << order[0] << order[1] << order[2];
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(first[static_cast<size_t>(10 * 32 + 12)] >> 24, 0x5Au);
}

TEST(RasterTextured, ClipsToTheScreenOnEverySide) {
    CoordTexture texture(32, 32);
    // The top corner above the screen: row 0 takes the edges' values at y = 1.
    TestFace high(0, -10, 20, 10, 0, 10);
    high.with_texture(&texture.picture).with_uv(0, 0, 0, 1).with_uv(1, 1, 1, 1).with_uv(2, 0, 1, 1);
    // The same triangle ten rows lower, with its top on the screen.
    TestFace same_shape(0, 0, 20, 20, 0, 20);
    same_shape.with_texture(&texture.picture).with_uv(0, 0, 0, 1).with_uv(1, 1, 1, 1).with_uv(2, 0, 1, 1);
    RasterFrame clipped(40, 30, BACK), whole(40, 30, BACK);
    triangle_fill_textured(clipped.data(), 0, &high.face, 0);
    triangle_fill_textured(whole.data(), 0, &same_shape.face, 0);
    for (int32_t y = 0; y < 10; ++y) EXPECT_EQ(row_texels(clipped, y), row_texels(whole, y + 10)) << y;

    // The left end of a span beyond the left border starts at column 0, advanced.
    TestFace left(-5, 0, 14, 0, -5, 8);
    left.with_texture(&texture.picture).with_uv(0, 0, 0, 1).with_uv(1, 1, 0, 1).with_uv(2, 0, 1, 1);
    RasterFrame frame(40, 30, BACK);
    triangle_fill_textured(frame.data(), 0, &left.face, 0);
    const Texels row0 = row_texels(frame, 0);
    // At y = 1 the right edge is at 14 - 19 / 8 = 11.625, which is 16.625 from the left edge; the
    // length is one more. The check has to stop the test on failure, because front() needs a
    // texel.
    ASSERT_EQ(row0.size(), 12u) << "columns 0..11: the span ends before -5 + trunc(17.625)";
    EXPECT_EQ(row0.front().first, 7u) << "u after five of the span's steps of 31 / 19 texels";

    // Reaching below the screen stops at its last row; nothing lands outside the frame.
    TestFace low(2, 20, 30, 25, 5, 90);
    low.with_texture(&texture.picture).with_uv(1, 1, 0, 1).with_uv(2, 0, 1, 1);
    frame.fill(BACK);
    triangle_fill_textured(frame.data(), 0, &low.face, 0);
    EXPECT_FALSE(row_texels(frame, 29).empty());
    EXPECT_TRUE(frame.guards_intact());

    TestFace flat(2, 5, 30, 5, 15, 5);
    flat.with_texture(&texture.picture).with_uv(1, 1, 0, 1);
    frame.fill(BACK);
    triangle_fill_textured(frame.data(), 0, &flat.face, 0);
    EXPECT_TRUE(frame.changed(BACK).empty()) << "three corners on one row";
}

TEST(RasterTextured, TexelsOutsideTheTextureAreClampedIntoIt) {
    CoordTexture texture(8, 8);
    TestFace face(0, 0, 20, 0, 0, 20);
    face.with_texture(&texture.picture).with_uv(0, -1, -1, 1).with_uv(1, 3, -1, 1).with_uv(2, -1, 3, 1);
    RasterFrame frame(32, 24, BACK);
    triangle_fill_textured(frame.data(), 0, &face.face, 0);
    // Row 0 has v = -1 + 4 / 20 = -0.8, held at texel row 0. Row 17 takes y = 18, where v = -1 + 4
    // * 0.9 = 2.6, held at texel row 7.
    const Texels top = row_texels(frame, 0), low = row_texels(frame, 17);
    ASSERT_EQ(top.size(), 20u);
    EXPECT_EQ(top.front(), (std::pair<uint32_t, uint32_t>{0, 0}));
    EXPECT_EQ(top.back(), (std::pair<uint32_t, uint32_t>{7, 0}));
    EXPECT_EQ(low.front(), (std::pair<uint32_t, uint32_t>{0, 7}));
}

TEST(RasterTextured, RowTableReachesTheLastRowAndNoDrawOnlyBuildsIt) {
    CoordTexture texture(8, 5);
    TestFace face(0, 0, 10, 0, 0, 10);
    face.with_texture(&texture.picture).with_uv(1, 1, 0, 1).with_uv(2, 0, 1, 1);
    RasterFrame frame(16, 12, BACK);
    triangle_fill_textured(frame.data(), 7, &face.face, 0x100);  // only the low byte counts
    // With eight pixels to a row, row 2 starts at 16 and the last row, 4, at 32. Later entries
    // repeat the last row, so a row index beyond the texture still leads to real pixels.
    EXPECT_EQ(texture_row_tables[7][2], texture.pixels.data() + 16);
    EXPECT_EQ(texture_row_tables[7][5], texture.pixels.data() + 32);
    EXPECT_EQ(texture_row_tables[7][4095], texture.pixels.data() + 32);
    EXPECT_FALSE(frame.changed(BACK).empty());
    frame.fill(BACK);
    triangle_fill_textured(frame.data(), 7, &face.face, 1);
    EXPECT_TRUE(frame.changed(BACK).empty());
}

TEST(RasterRotozoom, UnturnedPictureCoversItsRectangleAboutTheCentre) {
    CoordTexture texture(100, 60);
    RasterFrame frame(640, 480, BACK);
    gfx_blit_rotozoom(frame.data(), 2, 320, 240, 1.0f, 0.0f, &texture.picture);
    // Corners (270, 210), (370, 210), (270, 270), (370, 270). The filler leaves the bottom
    // corners' row undrawn and ends a span before its truncated length, so the pixels are
    // columns 270..369 of rows 210..269, give or take the diagonal the two faces share.
    for (int32_t y = 210; y < 270; ++y)
        for (int32_t x = 270; x < 370; ++x) ASSERT_NE(frame.at(x, y), BACK) << x << "," << y;
    for (auto [x, y] : frame.changed(BACK)) {
        EXPECT_TRUE(x >= 269 && x <= 370 && y >= 210 && y < 270) << x << "," << y;
    }
    // u from 0 to 0.99 across, v from 0.01 to 0.99 down; each row drawn with the values one
    // row below it.
    EXPECT_EQ(frame.at(270, 210), 1u << 16);
    // The top row has v = 0.01 + 0.98 / 60 = 0.026, times 59 is 1.55, hence texel row 1 above; the
    // bottom one has 0.99 * 59 = 58.4.
    EXPECT_EQ(frame.at(270, 269) >> 16, 58u);
    uint32_t column = 0;
    // Columns may repeat but must not step back, even where the row passes from one face to the
    // other.
    for (int32_t x = 270; x < 370; ++x) {
        EXPECT_GE(frame.at(x, 240) & 0xFFFF, column) << x;
        column = frame.at(x, 240) & 0xFFFF;
    }
    EXPECT_GE(column, 96u);  // the span's last pixel sits one step short of its right end
    EXPECT_LE(column, 98u);

    // A quarter turn clockwise stands the picture on end: 60 wide, 100 high.
    frame.fill(BACK);
    gfx_blit_rotozoom(frame.data(), 2, 320, 240, 1.0f, 1.5707964f, &texture.picture);
    const auto turned = frame.changed(BACK);
    // The bounds start inside out, so a blank frame gives a width of -640 and fails.
    int32_t x_lo = 640, x_hi = 0, y_lo = 480, y_hi = 0;
    for (auto [x, y] : turned) x_lo = std::min(x_lo, x), x_hi = std::max(x_hi, x), y_lo = std::min(y_lo, y), y_hi = std::max(y_hi, y);
    EXPECT_NEAR(x_hi - x_lo, 60, 1);
    EXPECT_NEAR(y_hi - y_lo, 100, 1);
}

}  // namespace
