// The edge walk and the face fillers on the edge tables: solid, outlined, alpha, frame-blend
// and tinted, their windows and render contexts.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "core/log.h"
#include "gfx/raster/raster.h"
#include "tests/gfx/raster_fixture.h"

namespace {

// The bytes run red, green, blue, while a pixel word holds red in bits 16 to 23 and blue in the
// low byte, so 250, 120, 8 becomes 0xFA, 0x78, 0x08. The two constants must change together.
const uint8_t ORANGE[3] = {250, 120, 8};  // red, green, blue
constexpr uint32_t ORANGE_WORD = 0x00FA7808;
// All four bytes matter. The fills set the fourth byte to 0 or 0xFF, so with 0x33 here a covered
// pixel counts as changed even when its colour comes out the same.
constexpr uint32_t BACK = 0x33406080;

using Points = std::vector<std::pair<int32_t, int32_t>>;

// Rows' (left, right) after walking one edge into fresh tables of `rows` rows.
std::vector<std::pair<int32_t, int32_t>> walk(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t rows) {
    // Both tables hold one row more than the limit passed to edge_walk, so a write one row too far
    // lands inside the vector and shows up as a lost sentinel.
    std::vector<int32_t> left(static_cast<size_t>(rows) + 1, EDGE_EMPTY_LEFT);
    std::vector<int32_t> right(static_cast<size_t>(rows) + 1, EDGE_EMPTY_RIGHT);
    edge_walk(x0, y0, x1, y1, left.data(), right.data(), rows);
    EXPECT_EQ(left[static_cast<size_t>(rows)], EDGE_EMPTY_LEFT) << "a row past the limit was written";
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t y = 0; y < rows; ++y) out.emplace_back(left[static_cast<size_t>(y)], right[static_cast<size_t>(y)]);
    return out;
}

// What a row looks like when no edge point fell in it: both sentinels still in place.
constexpr std::pair<int32_t, int32_t> EMPTY{EDGE_EMPTY_LEFT, EDGE_EMPTY_RIGHT};

TEST(RasterEdgeWalk, PointListsFollowTheTruncatedStepAndTheDirection) {
    // The edge is wider than tall, so a row collects several x. At x = 1 the exact y is 0.4, which
    // rounds to row 0; at x = 2 it is 0.8, which rounds to row 1. Row 0 therefore spans 0 to 1,
    // and row 3, below the edge, stays empty.
    EXPECT_EQ(walk(0, 0, 5, 2, 4), (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {2, 3}, {4, 5}, EMPTY}));
    // Halfway down, at row 3, the exact x is 0.5. The step of 1/6 is cut towards zero, so three
    // steps from 0 end just short of a half and round to 0. Starting from 1 in the reversed walk
    // below, they end just above a half and round to 1.
    EXPECT_EQ(walk(0, 0, 1, 6, 7),
              (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 1}, {1, 1}, {1, 1}}));
    // Walked the other way the truncated step puts row 3 one pixel over.
    EXPECT_EQ(walk(1, 6, 0, 0, 7),
              (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 0}, {0, 0}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}));
    // Rows outside 0..rows-1 are dropped; x is kept unclamped.
    EXPECT_EQ(walk(-50, -3, -50, 9, 3), (std::vector<std::pair<int32_t, int32_t>>{{-50, -50}, {-50, -50}, {-50, -50}}));
    // Rounding has to go downwards for negative rows as well. At x = 28, y is about -0.23 and
    // belongs to row 0; at x = 29 it is about -0.62, which is row -1 and is dropped. Adding a half
    // and cutting towards zero would put x = 29 in row 0 too.
    EXPECT_EQ(walk(4, 9, 30, -1, 2), (std::vector<std::pair<int32_t, int32_t>>{{27, 28}, {24, 26}}));
}

// The filled pixels of a face on a frame of BACK.
Points fill(int32_t w, int32_t h, TestFace& face) {
    // Returns the coordinates that differ from BACK, row by row from the top and left to right, so
    // callers can compare the list directly with hand-written points. It also checks the colour
    // word and the guards around the frame for every face passed through it.
    RasterFrame frame(w, h, BACK);
    triangle_fill(frame.data(), 0, &face.face, ORANGE);
    EXPECT_TRUE(frame.guards_intact());
    for (auto [x, y] : frame.changed(BACK)) EXPECT_EQ(frame.at(x, y), ORANGE_WORD);
    return frame.changed(BACK);
}

TEST(RasterTriangleFill, AcceptsCornersFromMinusFourToUnderFourScreens) {
    // With these sizes a corner may have x from -160 to 159 and y from -120 to 119.
    constexpr int32_t W = 40, H = 30;
    struct Case {
        const char* name;
        int32_t corner[2];
        bool drawn;
    } cases[] = {
        {"x at 4W", {4 * W, 10}, false},         {"y at 4H", {10, 4 * H}, false},
        {"x at -4W - 1", {-4 * W - 1, 10}, false}, {"y at -4H - 1", {10, -4 * H - 1}, false},
        {"x at -4W", {-4 * W, 10}, true},        {"y at -4H", {10, -4 * H}, true},
        {"x at 4W - 1", {4 * W - 1, 10}, true},  {"y at 4H - 1", {10, 4 * H - 1}, true},
    };
    for (const Case& c : cases) {
        // The other two corners are on the screen, so the tested corner alone decides. A face with
        // one corner outside the limits is dropped whole, not clipped.
        TestFace face(c.corner[0], c.corner[1], 0, 0, W - 1, H - 1);
        EXPECT_EQ(!fill(W, H, face).empty(), c.drawn) << c.name;
    }
}

TEST(RasterTriangleFill, SpansRunFromTheLeftmostToTheRightmostEdgePoint) {
    TestFace point(7, 4, 7, 4, 7, 4);
    EXPECT_EQ(fill(20, 10, point), (Points{{7, 4}}));
    // The corners give a span from -6 to 30, which is cut to columns 0 to 19. The middle corner in
    // x comes first, so taking the ends from the corner order would fail.
    TestFace row(15, 3, -6, 3, 30, 3);
    Points want;
    for (int32_t x = 0; x < 20; ++x) want.emplace_back(x, 3);
    EXPECT_EQ(fill(20, 10, row), want) << "one row from the smallest to the largest x, clamped";
    TestFace column(5, 8, 5, 2, 5, 6);
    EXPECT_EQ(fill(20, 10, column), (Points{{5, 2}, {5, 3}, {5, 4}, {5, 5}, {5, 6}, {5, 7}, {5, 8}}));
    // The span has to be rejected before its ends are clamped: clamping a right end of -1 to 0
    // would light column 0. The next face is the mirror case, its leftmost point being at the
    // screen width.
    TestFace left_of_screen(-30, 0, -1, 5, -20, 9);
    EXPECT_TRUE(fill(20, 10, left_of_screen).empty()) << "a rightmost point at x = -1 fills nothing";
    TestFace right_of_screen(20, 0, 40, 5, 25, 9);
    EXPECT_TRUE(fill(20, 10, right_of_screen).empty());

    // Crossing the top-left corner: only rows and columns from 0.
    TestFace corner(-10, -10, 20, -10, -10, 20);
    // The long edge runs from (20, -10) to (-10, 20), where x + y = 10. Row y is thus filled from
    // column 0 to 10 - y, which is 11 - y pixels: 11 in row 0 and 2 in row 9.
    const Points got = fill(20, 10, corner);
    for (int32_t y = 0; y < 10; ++y)
        EXPECT_EQ(std::count_if(got.begin(), got.end(), [&](auto p) { return p.second == y; }), 11 - y) << y;
}

TEST(RasterTriangleFill, SameFaceSameContextSamePixelsWhateverCameBefore) {
    RasterFrame frame(64, 48, BACK);
    // Reaches past the top and bottom of the frame, so it leaves its edge points in context 3 on
    // rows that the smaller face uses as well as on rows it does not.
    TestFace big(-100, -80, 200, 10, 5, 140);
    TestFace face(10, 5, 50, 20, 22, 40);
    triangle_fill(frame.data(), 3, &face.face, ORANGE);
    const Points first = frame.changed(BACK);
    triangle_fill(frame.data(), 3, &big.face, ORANGE);
    // Clears the pixels but not the context's edge rows, so a difference in the last comparison
    // can come only from what the big face left in the context.
    frame.fill(BACK);
    triangle_fill(frame.data(), 3, &face.face, ORANGE);
    EXPECT_EQ(frame.changed(BACK), first);
}

// The fill that resets and scans only a face's own rows against its plain twin, which does
// every row, and against the face filled band by band: faces drawn one after another into one
// context, so each meets the rows the one before left behind.
TEST(RasterTriangleFill, FaceRowsFormEqualsThePlainTwin) {
    struct Size {
        int32_t w, h;
    } sizes[] = {{1, 1}, {2, 3}, {7, 5}, {33, 17}, {641, 361}};
    // Frames are not cleared between faces, so a wrong pixel stays in the comparison until a later
    // face covers it.
    for (const Size s : sizes) {
        const int32_t W = s.w, H = s.h;
        // The labels describe the larger sizes. On the 1 x 1 frame the limit is 4, so the small
        // face with its corner at y = 4 is refused, and the forms must then agree on drawing
        // nothing.
        const int32_t corners[][6] = {
            {0, 0, W - 1, 0, 0, H - 1},                       // the whole frame's corner half
            {W / 2, H / 2, W / 2, H / 2, W / 2, H / 2},       // one pixel
            {1, 1, 3, 2, 2, 4},                               // a small face
            {-W, -H, 2 * W, H / 3, W / 4, 3 * H},             // over every border
            {5, -3 * H, 6, -H, 7, -1},                        // wholly above
            {5, H, 9, 2 * H, 1, 4 * H - 1},                   // wholly below
            {-3, H - 1, W + 2, H - 1, W / 2, H + 5},          // from the last row down
            {-4 * W, -4 * H, 4 * W - 1, 0, 0, 4 * H - 1},     // the window's own corners
            {10, 4 * H, 0, 0, 3, 3},                          // a corner outside the window
            {W - 1, 2, W - 1, H - 2, W - 1, H / 2},           // the last column
            {3, H - 2, W - 3, 1, W / 3, H / 2},               // a long thin sliver
        };
        RasterFrame fast(W, H, BACK);
        std::vector<uint32_t> plain(fast.data(), fast.data() + static_cast<size_t>(W) * H);
        constexpr int32_t band_counts[] = {1, 2, 3, 7, 40};
        std::vector<uint32_t> banded[std::size(band_counts)];
        for (std::vector<uint32_t>& b : banded) b = plain;
        EdgeTable own_table;  // of EDGE_ROWS rows, as the contexts' until start-up
        for (const auto& c : corners) {
            TestFace face(c[0], c[1], c[2], c[3], c[4], c[5]);
            // The corner numbers are cut to bytes, which varies the colour from face to face. For
            // the face over every border at 33 x 17, -33, 5 and 51 give 223, 5, 51, the word
            // 0x00DF0533.
            const uint8_t colour[3] = {static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[3]), static_cast<uint8_t>(c[5])};
            triangle_fill(fast.data(), 6, &face.face, colour);
            // Context 7 keeps the plain form's edge rows apart from those of context 6, so neither
            // form can hide a stale row by rewriting it for the other.
            triangle_fill_plain(plain.data(), 7, &face.face, colour);
            const std::vector<uint32_t> got(fast.data(), fast.data() + plain.size());
            EXPECT_EQ(got, plain) << W << "x" << H << " face " << c[0] << "," << c[1] << " " << c[2] << ","
                                  << c[3] << " " << c[4] << "," << c[5];
            // The same face filled band by band, in bands that do not divide the rows evenly
            // (down to more bands than rows), the band edges landing inside the faces.
            for (size_t n = 0; n < std::size(band_counts); ++n) {
                const int32_t bands = band_counts[n];
                // Each band starts where the one before ended, so no row is missed or filled
                // twice. With 5 rows in 7 bands the starts are 0, 0, 1, 2, 2, 3, 4: bands 0 and 3
                // are empty and must draw nothing.
                for (int32_t k = 0; k < bands; ++k)
                    triangle_fill_rows(banded[n].data(), own_table, &face.face,
                                       uint32_t{colour[0]} << 16 | uint32_t{colour[1]} << 8 | colour[2], H * k / bands,
                                       H * (k + 1) / bands);
                EXPECT_EQ(banded[n], plain) << W << "x" << H << " face " << c[0] << "," << c[1] << " in " << bands
                                            << " bands";
            }
        }
        EXPECT_TRUE(fast.guards_intact());
    }
}

TEST(RasterTriangleFill, NothingOnAZeroHeightScreen) {
    // There are no pixels to compare here, so the guards are what shows a stray write.
    RasterFrame frame(16, 0);
    TestFace face(0, 0, 5, 5, 0, 5);
    triangle_fill(frame.data(), 0, &face.face, ORANGE);
    EXPECT_TRUE(frame.guards_intact());
}

TEST(RasterTriangleFill, RowsBeyondTheTablesAreNotDrawn) {
    // A frame taller than the tables (before start-up sized them for it).
    const int32_t rows = edge_table_rows();
    RasterFrame frame(8, rows + 40, BACK);
    // The face has pixels in every row down to the last one, so rows absent from the result were
    // cut by the table size and not by the shape.
    TestFace face(0, 0, 7, rows + 39, 0, rows + 39);
    triangle_fill(frame.data(), 1, &face.face, ORANGE);
    const Points got = frame.changed(BACK);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().second, rows - 1);
    EXPECT_TRUE(frame.guards_intact());
}

TEST(RasterTriangleFillAa, InsideTheSpansEqualToTriangleFillOutsideOnlyTheOutline) {
    const TestFace* faces[] = {new TestFace(5, 3, 60, 17, 20, 44), new TestFace(50, 2, 3, 30, 61, 45),
                               new TestFace(-20, 10, 30, 60, 70, -9)};
    for (const TestFace* f : faces) {
        RasterFrame solid(64, 48, BACK);
        triangle_fill(solid.data(), 2, &f->face, ORANGE);
        RasterFrame outlined(64, 48, BACK);
        // The outline alone on the same background. Where the solid fill has no pixel, the
        // outlined face must match this frame; inside the spans the fill colour must win over the
        // line.
        RasterFrame lines(64, 48, BACK);
        face_draw_wire(lines.data(), &f->face, ORANGE);
        triangle_fill_aa(outlined.data(), 2, &f->face, ORANGE);
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                if (solid.at(x, y) != BACK)
                    ASSERT_EQ(outlined.at(x, y), solid.at(x, y)) << x << "," << y;
                else
                    ASSERT_EQ(outlined.at(x, y), lines.at(x, y)) << x << "," << y;
            }
        delete f;
    }
    // A face the window refuses leaves the frame untouched, outline included.
    RasterFrame frame(64, 48, BACK);
    // x = 256 is the first value refused on a 64-pixel-wide frame. The other corners are on the
    // screen, so an outline drawn before the window test would leave visible pixels.
    TestFace refused(10, 10, 40, 30, 4 * 64, 20);
    triangle_fill_aa(frame.data(), 2, &refused.face, ORANGE);
    EXPECT_TRUE(frame.changed(BACK).empty());
}

TEST(RasterTriangleFillAlpha, LevelsAreHalvedAlphaBytesAndCoverTheSolidFillsPixels) {
    HandBlendTable table;
    TestFace face(3, 2, 30, 12, 9, 23);
    RasterFrame solid(32, 24, BACK);
    triangle_fill(solid.data(), 0, &face.face, ORANGE);
    auto alpha_frame = [&](int32_t alpha) {
        std::vector<uint32_t> out;
        RasterFrame frame(32, 24, BACK);
        triangle_fill_alpha(frame.data(), 4, &face.face, ORANGE, alpha);
        out.assign(frame.data(), frame.data() + 32 * 24);
        // Holds even at level 0, where the colour is kept, because the fourth byte still goes from
        // 0x33 to 0xFF.
        EXPECT_EQ(frame.changed(BACK), solid.changed(BACK)) << alpha;
        return out;
    };
    // The alpha is cut to a byte and halved: 254 and 255 both give level 127, 256 wraps to level
    // 0, and 2 gives level 1, the first one that differs from 0.
    EXPECT_EQ(alpha_frame(254), alpha_frame(255));
    EXPECT_EQ(alpha_frame(256), alpha_frame(0));
    EXPECT_NE(alpha_frame(2), alpha_frame(0));
    const std::vector<uint32_t> zero = alpha_frame(0);
    EXPECT_EQ(zero[static_cast<size_t>(12 * 32 + 10)], 0xFF000000u | (BACK & 0xFFFFFF)) << "level 0 still marks the pixel";
    const std::vector<uint32_t> full = alpha_frame(255);
    EXPECT_EQ(full[static_cast<size_t>(12 * 32 + 10)], 0xFF000000u | ORANGE_WORD);
    const std::vector<uint32_t> mid = alpha_frame(100);
    // Alpha 100 gives level 50 for the new colour, leaving 127 - 50 = 77 for the background. A
    // table row holds 256 entries, so value v at level n is at n * 256 + v.
    const uint8_t* keep = &table.rows[77 * 256];
    const uint8_t* add = &table.rows[50 * 256];
    EXPECT_EQ(mid[static_cast<size_t>(12 * 32 + 10)],
              0xFF000000u | uint32_t(uint8_t(keep[0x40] + add[250])) << 16 | uint32_t(uint8_t(keep[0x60] + add[120])) << 8 |
                  uint8_t(keep[0x80] + add[8]));
}

TEST(RasterFillWindows, AlphaAndFrameBlendTakeTwoScreensTintEight) {
    HandBlendTable table;
    constexpr int32_t W = 40, H = 30;
    std::vector<uint32_t> source(W * H, 0x00102030u);
    struct Case {
        int32_t x;
        bool alpha_drawn, tint_drawn;
    } cases[] = {{2 * W, false, true}, {2 * W - 1, true, true}, {-2 * W, true, true}, {-2 * W - 1, false, true},
                 {5 * W, false, true}, {8 * W - 1, false, true}, {8 * W, false, false}, {-8 * W, false, true}};
    // At W = 40 the alpha and frame-blend fills take x from -80 to 79, and the tint takes -320 to
    // 319.
    for (const Case& c : cases) {
        TestFace face(c.x, 5, 0, 0, 10, 20);
        RasterFrame a(W, H, BACK), b(W, H, BACK), t(W, H, BACK), s(W, H, BACK);
        triangle_fill_alpha(a.data(), 0, &face.face, ORANGE, 128);
        triangle_blend_frame(b.data(), 0, &face.face, source.data(), 128);
        triangle_fill_tint(t.data(), 0, &face.face, ORANGE);
        EXPECT_EQ(!a.changed(BACK).empty(), c.alpha_drawn) << c.x;
        EXPECT_EQ(b.changed(BACK), a.changed(BACK)) << c.x;
        EXPECT_EQ(!t.changed(BACK).empty(), c.tint_drawn) << c.x;
        if (c.tint_drawn) {
            // The tint covers what the walk records, the same edge points the solid fill records.
            triangle_fill(s.data(), 0, &face.face, ORANGE);
            // The solid fill refuses corners beyond its own four screens, so at 5 * W or -8 * W it
            // has no pixels to compare with the tint.
            if (c.x >= -4 * W && c.x < 4 * W) {
                EXPECT_EQ(t.changed(BACK), s.changed(BACK)) << c.x;
            }
        }
    }
}

TEST(RasterFrameBlend, MixesWithTheSourceAtTheSamePlace) {
    HandBlendTable table;
    constexpr int32_t W = 16, H = 12;
    std::vector<uint32_t> source(W * H);
    // Every source pixel gets a different colour, so reading from a neighbouring place would show.
    // The largest product, 191 * 0x010305, stays below bit 24 and leaves 0xAB whole; that byte
    // must not reach the frame, where 0xFF is expected.
    for (size_t i = 0; i < source.size(); ++i) source[i] = 0xAB000000u | static_cast<uint32_t>(i * 0x010305);
    const std::vector<uint32_t> before = source;
    TestFace face(1, 1, 14, 3, 6, 10);
    RasterFrame frame(W, H, BACK);
    triangle_blend_frame(frame.data(), 9, &face.face, source.data(), 61);
    EXPECT_EQ(source, before);
    // Level 61 halves to 30 for the source, leaving 97 for the frame.
    const uint8_t* keep = &table.rows[97 * 256];
    const uint8_t* add = &table.rows[30 * 256];
    for (auto [x, y] : frame.changed(BACK)) {
        const uint32_t s = source[static_cast<size_t>(y * W + x)];
        const uint32_t want = 0xFF000000u | uint32_t(uint8_t(keep[0x40] + add[(s >> 16) & 255])) << 16 |
                              uint32_t(uint8_t(keep[0x60] + add[(s >> 8) & 255])) << 8 | uint8_t(keep[0x80] + add[s & 255]);
        ASSERT_EQ(frame.at(x, y), want) << x << "," << y;
    }
}

TEST(RasterTint, EachChannelScaledByItsColourChannel) {
    HandBlendTable table;
    TestFace face(0, 0, 15, 0, 0, 11);
    RasterFrame frame(16, 12, 0xEE8040C8u);
    const uint8_t colour[3] = {255, 0, 101};  // red keeps, green drops, blue at level 50
    triangle_fill_tint(frame.data(), 5, &face.face, colour);
    // Red at level 127 stays 0x80, green at level 0 vanishes, and blue at level 101 >> 1 = 50 is
    // read from the table. The old fourth byte 0xEE is cleared.
    EXPECT_EQ(frame.at(0, 0), 0x00800000u | table.rows[50 * 256 + 0xC8]);
    RasterFrame odd(16, 12, 0xEE8040C8u);
    const uint8_t colour_odd[3] = {254, 1, 100};
    triangle_fill_tint(odd.data(), 5, &face.face, colour_odd);
    EXPECT_TRUE(std::equal(frame.data(), frame.data() + 16 * 12, odd.data())) << "2k and 2k + 1 give the same level";
}

TEST(RasterContexts, NumbersOutsideZeroToNineDrawNothingAndLogOnce) {
    HandBlendTable table;
    CoordTexture texture(4, 4);
    std::vector<uint32_t> source(32 * 24, 0x00FFFFFFu);
    TestFace face(2, 2, 30, 5, 8, 20);
    // With a texture and its coordinates set, the textured fill has something to draw, so an
    // untouched frame is due to the context number.
    face.with_texture(&texture.picture).with_uv(1, 1, 0, 1).with_uv(2, 0, 1, 1);
    // The low byte of 1 << 20 is 0, so a number cut to a byte before the range test would pass as
    // context 0.
    for (int32_t context : {10, -1, 255, 1 << 20}) {
        RasterFrame frame(32, 24, BACK);
        const size_t logged = log_count();
        triangle_fill(frame.data(), context, &face.face, ORANGE);
        triangle_fill_aa(frame.data(), context, &face.face, ORANGE);
        triangle_fill_alpha(frame.data(), context, &face.face, ORANGE, 200);
        triangle_blend_frame(frame.data(), context, &face.face, source.data(), 200);
        triangle_fill_tint(frame.data(), context, &face.face, ORANGE);
        triangle_fill_textured(frame.data(), context, &face.face, 0);
        gfx_blit_rotozoom(frame.data(), context, 16, 12, 1.0f, 0.5f, &texture.picture);
        EXPECT_TRUE(frame.changed(BACK).empty()) << context;
        // One message for each of the seven calls above, counted from the log's length before
        // them.
        EXPECT_EQ(log_count() - logged, 7u) << context;
        EXPECT_NE(log_recent_text(1).back().find("render context"), std::string::npos);
    }
    RasterFrame frame(32, 24, BACK);
    triangle_fill(frame.data(), 9, &face.face, ORANGE);
    EXPECT_FALSE(frame.changed(BACK).empty()) << "context 9 is the last one";
}

}  // namespace
