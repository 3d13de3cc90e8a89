// 3D plane and kaleidoscopes: coverage, collapse and the tile grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/picture.h"
#include "kernels/textured.h"
#include "screen_fixture.h"

namespace {
// Coverage is tested by marking: the frame is filled with a value the picture cannot hold, a
// kernel draws, and count() or at() tells drawn pixels from untouched ones.
class Textured : public KernelScreen {
protected:
    // A picture of the screen's size whose pixels are never 0 (fourth byte 0x80).
    Picture picture(bool uniform = false) {
        // Sized from the current screen, so use() has to run first. The returned Picture points
        // into pixels_, and another call overwrites those texels or moves them.
        pixels_.resize(pixels());
        fill_noise(pixels_.data(), pixels_.size());
        // Setting the top bit keeps noise texels non-zero, so a 0 in the frame can only mean black
        // or not drawn.
        for (auto& p : pixels_) p = uniform ? 0x80123456u : (p | 0x80000000u);
        Picture pic;
        pic.kind = PICTURE_COLOR, pic.width = screen_width, pic.height = screen_height;
        pic.pixels = reinterpret_cast<uint8_t*>(pixels_.data());
        return pic;
    }
    size_t count(uint32_t value) const {
        size_t n = 0;
        for (size_t i = 0; i < pixels(); ++i) n += frame[i] == value;
        return n;
    }
    std::vector<uint32_t> pixels_;
};

struct Tile {
    int32_t x, y;
    bool mirrored;
};
// Tile callback: user must be the std::vector<Tile> handed over with it. It only appends, so each
// tiling needs its own empty vector.
void collect(void* user, int32_t x, int32_t y, bool mirrored) {
    static_cast<std::vector<Tile>*>(user)->push_back({x, y, mirrored});
}
}  // namespace

TEST_F(Textured, PlaneUnturnedAtScaleOneCoversTheScreen) {
    for (auto [w, h] : {std::pair{640, 480}, {1280, 720}}) {
        use(w, h);
        const Picture pic = picture();
        for (size_t i = 0; i < pixels(); ++i) frame[i] = 0;
        pe_3dplane(frame, 0, &pic, 0.0f, 0.0f, 0.0f, 1.0f, 0, 0);
        EXPECT_EQ(count(0), 0u) << w;
        // Sampled 0.25 % inside the edges, a slight enlargement: the centre shows a texel within
        // the filler's rounding (a few columns) of the picture's centre.
        const uint32_t centre = at(frame, w / 2, h / 2);
        // The texels are noise, so finding the centre's value among these 21 neighbours pins its
        // position and not just its colour.
        bool near = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -3; dx <= 3; ++dx) near |= centre == pixels_[size_t(h / 2 + dy) * size_t(w) + size_t(w / 2 + dx)];
        // On failure the printed index gives the texel's place in the picture: row index / w,
        // column index % w, or the picture's size if the value is not there.
        EXPECT_TRUE(near) << w << " " << (std::find(pixels_.begin(), pixels_.end(), centre) - pixels_.begin());
    }
}

TEST_F(Textured, PlaneScaleZeroCollapsesAndSmallerScalesCentre) {
    use(640, 480);
    const Picture pic = picture();
    for (size_t i = 0; i < pixels(); ++i) frame[i] = 0;
    pe_3dplane(frame, 1, &pic, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0);
    EXPECT_LE(pixels() - count(0), 1u);
    // Half scale leaves 320 x 240 in the middle, x 160 to 480 and y 120 to 360: (170, 130) is just
    // inside the corner, (150, 240) just outside the left edge.
    pe_3dplane(frame, 1, &pic, 0.0f, 0.0f, 0.0f, 0.5f, 0, 0);
    EXPECT_EQ(at(frame, 10, 10), 0u);
    EXPECT_NE(at(frame, 320, 240), 0u);
    EXPECT_NE(at(frame, 170, 130), 0u);
    EXPECT_EQ(at(frame, 150, 240), 0u);
    // Shifted by 320 pixels left: the right half stays black.
    for (size_t i = 0; i < pixels(); ++i) frame[i] = 0;
    // The clear above matters: the half-scale plane reached x 480, so its pixels would still be
    // lit at (400, 240).
    pe_3dplane(frame, 1, &pic, 0.0f, 0.0f, 0.0f, 1.0f, 320, 0);
    EXPECT_NE(at(frame, 100, 240), 0u);
    EXPECT_EQ(at(frame, 400, 240), 0u);
}

TEST_F(Textured, KaleidoTileGrids) {
    use(1280, 720);
    std::vector<Tile> v1, v2;
    pe_kaleido_v1_tiles(256, 0, 0, collect, &v1);
    ASSERT_EQ(v1.size(), 48u);
    const int32_t xs[8] = {-384, -128, 128, 384, 640, 896, 1152, 1408};
    const int32_t v1_rows[6] = {-300, -80, 140, 360, 580, 800};
    for (size_t i = 0; i < v1.size(); ++i) {
        EXPECT_EQ(v1[i].x, xs[i % 8]);
        EXPECT_EQ(v1[i].y, v1_rows[i / 8]);
        // Rows hold eight tiles, an even number, so the parity of i is that of the column and
        // mirroring is the same in every row.
        EXPECT_EQ(v1[i].mirrored, i % 2 == 1) << i;
    }
    // Index 28 is row 3, column 4: (640, 360), the middle of the screen.
    EXPECT_FALSE(v1[3 * 8 + 4].mirrored) << "the centre tile";
    pe_kaleido_v2_tiles(256, 0, 0, collect, &v2);
    ASSERT_EQ(v2.size(), 56u);
    const int32_t v2_rows[7] = {-600, -280, 40, 360, 680, 1000, 1320};
    for (size_t i = 0; i < v2.size(); ++i) {
        const bool odd_row = (i / 8) % 2 == 0;  // the first row's counter is 3
        // Rows 0, 2, 4 and 6 sit half a column step to the right, 128 of 256, which leaves row 3
        // with a tile exactly on the centre.
        EXPECT_EQ(v2[i].x, xs[i % 8] + (odd_row ? 128 : 0)) << i;
        EXPECT_EQ(v2[i].y, v2_rows[i / 8]);
    }
    EXPECT_EQ(v2[3 * 8 + 4].x, 640);
    EXPECT_FALSE(v2[3 * 8 + 4].mirrored);
    // pos_x 64 moves the tiling g to the left; pos_y 64 moves v2 up by g.
    std::vector<Tile> moved;
    pe_kaleido_v2_tiles(256, 64, 64, collect, &moved);
    EXPECT_EQ(moved[0].x, v2[0].x - 128);
    EXPECT_EQ(moved[0].y, v2[0].y - 128);
}

TEST_F(Textured, KaleidoUniformCentreGivesAUniformScreen) {
    for (int size : {32, 101, 256}) {
        use(640, 480);
        const Picture pic = picture(true);
        // 7 is neither black nor the picture's colour, so any pixel the tiles miss is counted as
        // missing.
        for (size_t i = 0; i < pixels(); ++i) frame[i] = 7;
        pe_kaleido_v1(frame, 2, &pic, size, 13, -40, 0);
        EXPECT_EQ(count(0x80123456u), pixels()) << size;
        for (size_t i = 0; i < pixels(); ++i) frame[i] = 7;
        pe_kaleido_v2(frame, 3, &pic, size, -64, 64, 0);
        EXPECT_EQ(count(0x80123456u), pixels()) << size;
        // Turned: the old content never shows, uncovered corners are black.
        for (size_t i = 0; i < pixels(); ++i) frame[i] = 7;
        pe_kaleido_v1(frame, 2, &pic, size, 0, 0, 21);
        EXPECT_EQ(count(7), 0u);
        EXPECT_EQ(count(0x80123456u) + count(0), pixels());
    }
}
