// The swinging head's band pieces drawn by the bands' own steppers against the rasterizer's
// band forms: every anti-aliased line piece and every fill piece, band by band, gives the bytes
// draw_line_alpha_rows and triangle_fill_rows give.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/engine.h"
#include "gfx/raster/raster.h"
#include "sources/scenes3d/extra3d.h"
#include "tests/gfx/raster_fixture.h"

namespace {

// Noise in every byte, the fourth included: the line blend must keep it.
void noise(uint32_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint32_t>(i * 2654435761u) ^ 0x5A00A55Au;
}

uint32_t word(const uint8_t* c) { return uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2]; }

}  // namespace

// x- and y-major lines crossing band borders a row at a time (their far pixels a row below the
// near ones), lines off every border and through the last row and column, single points, at
// the opacities that keep all, some or none of the frame; bands of one row up to one band,
// drawn last band first.
TEST(Extra3dBandPieces, LinePiecesEqualTheRasterBands) {
    struct Size {
        int32_t w, h;
    } sizes[] = {{2, 2}, {3, 2}, {17, 9}, {64, 48}, {101, 37}};
    constexpr uint8_t colours[2][3] = {{255, 255, 255}, {200, 17, 96}};
    for (const Size s : sizes) {
        RasterFrame fast(s.w, s.h);
        std::vector<std::array<int32_t, 4>> ends;
        const int32_t cx = s.w / 2, cy = s.h / 2, r = s.w - 2, b = s.h - 2;
        for (int32_t dx = -7; dx <= 7; dx += 2)
            for (int32_t dy = -7; dy <= 7; ++dy) ends.push_back({cx, cy, cx + dx * 3, cy + dy});
        for (const auto& e : std::vector<std::array<int32_t, 4>>{
                 {0, 0, r, b},      {r, b, 0, 0},           {0, b, r, 0},   {r, 0, r, b},  {0, b, r, b},
                 {r + 1, 0, 0, b},  {0, 0, r, b + 1},       {-1, 2, 5, 3},  {3, -1, 4, 8}, {-20, -9, 90, 70},
                 {-40, 3 * s.h, 5 * s.w, -s.h}, {r, b, r, b}, {0, 0, 0, 0}, {-5, -5, -1, -9}, {2, 0, 3, b}})
            ends.push_back(e);
        for (const int32_t bands : {1, 2, 3, 7, s.h}) {
            SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + " bands " + std::to_string(bands));
            std::vector<uint32_t> plain(static_cast<size_t>(s.w) * s.h);
            noise(plain.data(), plain.size());
            std::copy(plain.begin(), plain.end(), fast.data());
            for (const auto& e : ends)
                for (const uint8_t skip : {0, 1})
                    for (const uint8_t opacity : {255, 128, 7, 0})
                        for (const auto& colour : colours) {
                            AaLineSetup line;
                            Extra3dLinePiece piece;
                            const bool drawn = draw_line_alpha_setup(e[0], e[1], e[2], e[3], skip, line);
                            ASSERT_EQ(extra3d_line_piece(e[0], e[1], e[2], e[3], colour, opacity, skip, piece), drawn)
                                << e[0] << "," << e[1] << " " << e[2] << "," << e[3];
                            if (!drawn) continue;
                            for (int32_t k = bands - 1; k >= 0; --k) {
                                const int32_t first = s.h * k / bands, end = s.h * (k + 1) / bands;
                                draw_line_alpha_rows(plain.data(), line, word(colour), opacity, first, end);
                                extra3d_bands_draw_line(fast.data(), piece, first, end);
                            }
                        }
            EXPECT_TRUE(std::equal(plain.begin(), plain.end(), fast.data()));
            EXPECT_TRUE(fast.guards_intact());
        }
    }
}

// Fill pieces as small as the head's subdivided faces, long thin ones walked along either
// axis, corners off every border, on the edge of the four-screen window and outside it,
// degenerate ones; bands that cut through them, down to more bands than rows. A screen taller
// and wider than 65536 / 8 rows and columns, drawn on its first rows only, reaches edges whose
// slope needs 64 bits.
TEST(Extra3dBandPieces, FillPiecesEqualTheRasterBands) {
    struct Case {
        int32_t w, h, rows;  // screen size; rows of it drawn
    } cases[] = {{17, 9, 9}, {64, 48, 48}, {101, 37, 37}, {8200, 8200, 6}};
    for (const Case c : cases) {
        const int32_t W = c.w, H = c.h;
        const std::vector<std::array<int32_t, 6>> corners = {
            {1, 1, 2, 1, 1, 2},                           // a pixel or two
            {5, 3, 6, 5, 4, 4},                           // a few rows, a few columns
            {3, 2, 3, 2, 3, 2},                           // a point
            {2, 1, 9, 1, 5, 1},                           // one row
            {0, 0, W - 1, H / 3, 2, H - 1},               // across the frame
            {3, H - 2, W - 3, 1, W / 3, H / 2},           // a long thin sliver
            {-3, H - 1, W + 2, H - 1, W / 2, H + 5},      // from the last row down
            {-4 * W, -4 * H, 4 * W - 1, 0, 0, 4 * H - 1}, // the window's own corners
            {-4 * W, -4 * H, 4 * W - 1, 4 * H - 1, 0, 0}, // a diagonal across the window
            {-4 * W, -4 * H, 4 * W - 1, 4 * H - 2, 0, 1}, // and one a row short of it: x-major
            {-4 * W, 1, 4 * W - 1, 3, 0, 2},              // x-major edges across the window
            {1, -4 * H, 2, 4 * H - 1, 3, 0},              // y-major edges across the window
            {10, 4 * H, 0, 0, 3, 3},                      // a corner outside the window
            {-4 * W - 1, 0, 3, 3, 0, 1},                  // another, to the left
            {W - 1, 2, W - 1, H - 2, W - 1, H / 2},       // the last column
            {5, 3 * H, 6, 2 * H, 7, H},                   // wholly below
        };
        std::vector<uint32_t> plain(static_cast<size_t>(W) * c.rows), fast(plain.size());
        const int32_t saved_w = screen_width, saved_h = screen_height;
        screen_width = W, screen_height = H;
        for (const int32_t bands : {1, 2, 3, 7, 40}) {
            SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H) + " bands " + std::to_string(bands));
            noise(plain.data(), plain.size());
            fast = plain;
            EdgeTable plain_table, fast_table;  // of EDGE_ROWS rows, as the contexts' until start-up
            for (size_t i = 0; i < corners.size(); ++i) {
                const auto& p = corners[i];
                TestFace face(p[0], p[1], p[2], p[3], p[4], p[5]);
                // A colour of its own: a fill must not hide behind the one before it.
                Extra3dFillPiece piece{{p[0], p[2], p[4]}, {p[1], p[3], p[5]}, 0x102030u + uint32_t(i) * 0x030507u};
                for (int32_t k = 0; k < bands; ++k) {
                    const int32_t first = c.rows * k / bands, end = c.rows * (k + 1) / bands;
                    triangle_fill_rows(plain.data(), plain_table, &face.face, piece.colour, first, end);
                    extra3d_bands_draw_fill(fast.data(), fast_table, piece, first, end);
                }
                EXPECT_EQ(fast, plain) << "face " << p[0] << "," << p[1] << " " << p[2] << "," << p[3] << " " << p[4]
                                       << "," << p[5];
            }
        }
        screen_width = saved_w, screen_height = saved_h;
    }
}
