// The scanline polygon filler: rows and columns covered, even-odd rule, alpha levels, and
// outlines with many crossings per row.
#include <gtest/gtest.h>

#include <cmath>

#include "gfx/raster/raster.h"
#include "tests/gfx/raster_fixture.h"

namespace {

// Fills polygons given as point lists and checks which pixels change and what word they get. Most
// tests go through filled(), which draws into a fresh guarded frame and returns the changed pixels
// in row order, so an expected rectangle can be compared directly. The alpha test reads pixel
// words instead and needs the hand-built blend table in place while it draws.
const uint8_t ORANGE[3] = {250, 120, 8};
constexpr uint32_t ORANGE_WORD = 0x00FA7808;
// Differs from ORANGE_WORD in every byte, so an opaque fill always shows as a change and the fate
// of the fourth byte is visible.
constexpr uint32_t BACK = 0x33406080;

using Points = std::vector<std::pair<int32_t, int32_t>>;

Points filled(int32_t w, int32_t h, const std::vector<PolyPoint>& points, int32_t alpha = 255) {
    RasterFrame frame(w, h, BACK);
    polygon_fill_alpha(frame.data(), ORANGE, points.data(), static_cast<int32_t>(points.size()), alpha);
    EXPECT_TRUE(frame.guards_intact());
    return frame.changed(BACK);
}

Points rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    Points out;
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) out.emplace_back(x, y);
    return out;
}

// An edge counts for the rows after its top up to and including its bottom: points on rows 10 and
// 20 fill rows 11 to 20.
TEST(RasterPolygon, SquareCoversRowsBelowItsTopAndBothEndColumns) {
    EXPECT_EQ(filled(40, 30, {{10, 10}, {20, 10}, {20, 20}, {10, 20}}), rect(10, 11, 20, 20));
}

TEST(RasterPolygon, CrossingsTruncateTowardZeroAndClipAtTheBorders) {
    // Truncation moves -0.7 to column 0 and 3.9 to column 3. A span ending at column 0 draws
    // nothing, yet one ending at column 1 fills both 0 and 1.
    EXPECT_EQ(filled(40, 30, {{-0.7f, 0}, {3.9f, 0}, {3.9f, 3}, {-0.7f, 3}}), rect(0, 1, 3, 3));
    EXPECT_TRUE(filled(40, 30, {{-5, 0}, {0, 0}, {0, 3}, {-5, 3}}).empty()) << "a span ending at column 0";
    EXPECT_EQ(filled(40, 30, {{-5, 0}, {1, 0}, {1, 3}, {-5, 3}}), rect(0, 1, 1, 3));
    EXPECT_EQ(filled(40, 30, {{30, 26}, {90, 26}, {90, 60}, {30, 60}}), rect(30, 27, 39, 29));
    EXPECT_TRUE(filled(40, 30, {{40, 2}, {90, 2}, {90, 6}, {40, 6}}).empty());
    EXPECT_TRUE(filled(40, 30, {{1, 5}, {20, 5}, {9, 5}}).empty()) << "all points on one row";
    EXPECT_TRUE(filled(40, 30, {}).empty());
}

TEST(RasterPolygon, SelfCrossingPartsFollowTheEvenOddRule) {
    // A bow-tie: on row 15 the crossings are 10, 15, 25 and 30.
    const Points got = filled(40, 40, {{10, 10}, {30, 30}, {30, 10}, {10, 30}});
    auto on = [&](int32_t x, int32_t y) { return std::find(got.begin(), got.end(), std::make_pair(x, y)) != got.end(); };
    for (int32_t x = 10; x <= 15; ++x) EXPECT_TRUE(on(x, 15)) << x;
    for (int32_t x = 16; x <= 24; ++x) EXPECT_FALSE(on(x, 15)) << x;
    for (int32_t x = 25; x <= 30; ++x) EXPECT_TRUE(on(x, 15)) << x;
}

// Only the low byte of alpha counts, so 256 acts as 0 and 511 as 255. Level 255 writes the plain
// colour word; 254 halves to 127 and goes through the table, which gives the same colour but a
// fourth byte of 255.
TEST(RasterPolygon, AlphaLevelsHalveTheAlphaByte) {
    HandBlendTable table;
    const std::vector<PolyPoint> square{{2, 2}, {9, 2}, {9, 9}, {2, 9}};
    auto frame_at = [&](int32_t alpha) {
        RasterFrame frame(12, 12, BACK);
        polygon_fill_alpha(frame.data(), ORANGE, square.data(), 4, alpha);
        return std::vector<uint32_t>(frame.data(), frame.data() + 144);
    };
    EXPECT_EQ(frame_at(255)[5 * 12 + 5], ORANGE_WORD);
    EXPECT_EQ(frame_at(254)[5 * 12 + 5], 0xFF000000u | ORANGE_WORD) << "rows 0 and 127, fourth byte 255";
    EXPECT_EQ(frame_at(256)[5 * 12 + 5], 0xFF000000u | (BACK & 0xFFFFFF)) << "256 counts as 0";
    EXPECT_EQ(frame_at(256), frame_at(0));
    EXPECT_EQ(frame_at(511), frame_at(255));
}

TEST(RasterPolygon, ManyCrossingsOnOneRowAreAllKept) {
    // A comb of 16 teeth drawn as a 64-point outline: every row through the teeth crosses 32
    // edges.
    std::vector<PolyPoint> comb;
    for (int t = 0; t < 16; ++t) {
        const float x = 4.0f + 6.0f * t;
        comb.push_back({x, 30});
        comb.push_back({x, 5});
        comb.push_back({x + 3, 5});
        comb.push_back({x + 3, 30});
    }
    ASSERT_EQ(comb.size(), 64u);
    // Close along the bottom through a bar below the teeth.
    const Points got = filled(120, 40, comb);
    // Each tooth is 3 wide with both end columns filled: tooth 0 covers columns 4 to 7 and tooth 1
    // starts at 10. A lost crossing would leave a tooth empty or pair the wrong edges and fill a
    // gap.
    for (int t = 0; t < 16; ++t)
        for (int32_t x = 4 + 6 * t; x <= 7 + 6 * t; ++x)
            EXPECT_NE(std::find(got.begin(), got.end(), std::make_pair(x, 10)), got.end()) << "tooth " << t << " x " << x;
    EXPECT_EQ(std::find(got.begin(), got.end(), std::make_pair(9, 10)), got.end()) << "between the teeth";
}

}  // namespace
