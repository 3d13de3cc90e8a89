// Circles, discs and rings: symmetric points, coverage quirks, random gaps, clipping.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/engine.h"
#include "gfx/raster/raster.h"
#include "gfx/shapes.h"
#include "gfx/tables.h"
#include "platform/crt_rand.h"

namespace {

// Pins down the exact pixels that the ring and disc routines write into a small W x H frame. The
// fixture sets the global screen size and blend table to its own values; a typical test then fills
// the frame with one background, draws, and compares colours at chosen offsets, often with the
// whole set of changed pixels. Repeated visits matter, since a blended pixel is blended again on
// the next visit and the expected values count this. Other tests compare two drawings: a clipped
// ring with a whole one, a disc with lines, and bands of rows with a single call.
constexpr int W = 40, H = 30;

class Shapes : public ::testing::Test {
protected:
    std::vector<uint32_t> frame = std::vector<uint32_t>(W * H, 0);
    std::vector<uint8_t> table = std::vector<uint8_t>(BLEND_TABLE_BYTES, 0);
    int32_t saved_w = screen_width, saved_h = screen_height;
    uint8_t* saved_table = blend_table;

    void SetUp() override {
        screen_width = W;
        screen_height = H;
        // Row k scales a byte by k / 127, rounded down: row 0 gives 0, row 127 gives x itself and
        // row 64 turns 254 into 128.
        for (int k = 0; k < 128; ++k)
            for (int x = 0; x < 256; ++x) table[k * 256 + x] = static_cast<uint8_t>(x * k / 127);
        blend_table = table.data();
    }
    void TearDown() override {
        screen_width = saved_w;
        screen_height = saved_h;
        // The table dies with the fixture, so the global must not keep pointing into it.
        blend_table = saved_table;
    }
    uint32_t& at(int x, int y) { return frame[y * W + x]; }
    void fill(uint32_t v) { frame.assign(W * H, v); }
    // Offsets from (cx, cy) of the pixels that differ from `background`.
    std::set<std::pair<int, int>> changed(int cx, int cy, uint32_t background) {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (frame[y * W + x] != background) out.insert({x - cx, y - cy});
        return out;
    }
};

const uint8_t GREY200[3] = {200, 200, 200};
const uint8_t RGB[3] = {0x11, 0x22, 0x33};

TEST_F(Shapes, SolidRingsForSmallAndNegativeRadii) {
    using S = std::set<std::pair<int, int>>;
    const S r1 = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    // Radius 2 has twelve pixels: four on the axes and eight from (1, 2) with both signs and the
    // coordinates swapped.
    S r2 = {{2, 0}, {-2, 0}, {0, 2}, {0, -2}};
    for (int a : {1, -1})
        for (int b : {2, -2}) r2.insert({a, b}), r2.insert({b, a});
    const struct {
        int r;
        S pixels;
    } cases[] = {{0, {{0, 0}}}, {1, r1}, {2, r2}, {-1, {}}, {-5, {}}};
    for (const auto& c : cases) {
        // The fourth byte of the background is nonzero, so the check for 0x112233 also shows that
        // the ring overwrites this byte with 0.
        fill(0xAB000000);
        gfx_ring(frame.data(), 10, 10, c.r, RGB);
        EXPECT_EQ(changed(10, 10, 0xAB000000), c.pixels) << "r = " << c.r;
        for (const auto& [dx, dy] : c.pixels) EXPECT_EQ(at(10 + dx, 10 + dy), 0x112233u);  // fourth byte 0
    }
}

TEST_F(Shapes, AlphaRingOfRadiusZeroBlendsTheCentreEightTimes) {
    fill(0x00C8C8C8);  // 200 per channel; coverage 0 still takes one step a visit
    gfx_ring_alpha(frame.data(), 5, 5, 0, GREY200, 256);  // only the low 8 bits: alpha 0
    // 0xC8 is 200 and 0xC0 is 192: eight visits, one step lost on each.
    EXPECT_EQ(at(5, 5), 0x00C0C0C0u);
    EXPECT_EQ(changed(5, 5, 0x00C8C8C8).size(), 1u);
}

// Background 100, colour 200 at level 255: a full-coverage pixel becomes 199 (c - 1), a
// coverage-0 pixel loses one step a visit.
TEST_F(Shapes, AntiAliasedRingsForSmallAndNegativeRadii) {
    const uint32_t bg = 0x00646464;
    auto grey = [](int v) { return uint32_t(v) * 0x010101u; };
    struct Case {
        int r;
        std::vector<std::pair<std::pair<int, int>, int>> pixels;  // offset, grey value
    };
    std::vector<Case> cases;
    // At radius 0 the centre gets full coverage, while each neighbour is visited twice at coverage
    // 0: 100 - 2 = 98.
    cases.push_back({0, {{{0, 0}, 199}, {{1, 0}, 98}, {{-1, 0}, 98}, {{0, 1}, 98}, {{0, -1}, 98}}});
    Case one{1, {}};
    // On each axis the pixel at distance 1 is fully covered, and the one at distance 2 drops to 98
    // through two coverage-0 visits.
    for (auto [dx, dy] : std::vector<std::pair<int, int>>{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        one.pixels.push_back({{dx, dy}, 199});
        one.pixels.push_back({{2 * dx, 2 * dy}, 98});
    }
    for (int a : {1, -1})
        for (int b : {1, -1}) one.pixels.push_back({{a, b}, 98});
    cases.push_back(one);
    // Radius -1 must give the same picture as radius 1.
    Case minus_one = one;
    minus_one.r = -1;
    cases.push_back(minus_one);
    Case minus_two{-2, {}};  // only the first step of radius 2
    for (auto [dx, dy] : std::vector<std::pair<int, int>>{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        minus_two.pixels.push_back({{2 * dx, 2 * dy}, 199});
        minus_two.pixels.push_back({{3 * dx, 3 * dy}, 98});
    }
    cases.push_back(minus_two);
    cases.push_back({-3, {}});
    for (const Case& c : cases) {
        fill(bg);
        gfx_ring_aa(frame.data(), 15, 15, c.r, GREY200, 255);
        std::set<std::pair<int, int>> expected;
        for (const auto& [offset, v] : c.pixels) {
            expected.insert(offset);
            EXPECT_EQ(at(15 + offset.first, 15 + offset.second), grey(v))
                << "r = " << c.r << " at " << offset.first << "," << offset.second;
        }
        // The values alone would miss stray pixels, so the set of changed offsets has to match
        // exactly too.
        EXPECT_EQ(changed(15, 15, bg), expected) << "r = " << c.r;
    }
}

TEST_F(Shapes, AntiAliasedRingLevelsWrapAndLevelZeroStillDarkens) {
    fill(0x00646464);
    gfx_ring_aa(frame.data(), 15, 15, 3, GREY200, 256);  // s is whole: inner coverage 256 & 255 = 0
    // (18, 15) is visited four times: twice at i = 0 and twice at the last step (i = 3, t = 0).
    EXPECT_EQ(at(18, 15), 0x00606060u);
    fill(0x00646464);
    // Level 0 also takes four steps, from 100 down to 96 (0x60), so it is not the same as drawing
    // nothing.
    gfx_ring_aa(frame.data(), 15, 15, 3, GREY200, 0);
    EXPECT_EQ(at(18, 15), 0x00606060u);
    EXPECT_EQ(at(15, 15), 0x00646464u);
}

// The gates are the calling thread's next eight values; octant k of step x = 1 of a radius-10
// ring is a pixel of its own.
TEST_F(Shapes, RandomRingsTakeEightDrawsAndKeepWholeOctants) {
    const int r = 10, cx = 20, cy = 15;
    // Step 1 of radius 10 lies at sqrt(99), about 9.95: the solid ring's pixel is at 10, the
    // anti-aliased one checked here at 9. The two tables list the octants in different orders,
    // because entry k must be the octant that gate k controls.
    const std::pair<int, int> solid_octant[8] = {{1, 10}, {-1, 10}, {-1, -10}, {1, -10},
                                                 {10, 1}, {-10, 1}, {-10, -1}, {10, -1}};
    const std::pair<int, int> aa_octant[8] = {{9, 1}, {-9, 1}, {-9, -1}, {9, -1}, {1, 9}, {-1, 9}, {-1, -9}, {1, -9}};
    for (uint32_t seed : {1u, 7u, 12345u}) {
        // Gates run from 0 to 255, so density 0 admits no octant, 256 admits all eight and 128
        // only those with a gate below 128.
        for (int density : {0, 128, 256}) {
            for (int aa = 0; aa < 2; ++aa) {
                // The generator is seeded twice with the same value. The first pass records the
                // eight gates and the ninth value; the second lets the ring draw the same gates,
                // after which the next value must be that ninth one.
                crt_srand(seed);
                int gate[8];
                for (int& g : gate) g = crt_rand() % 256;
                const int after = crt_rand();
                fill(0x00646464);
                crt_srand(seed);
                if (aa) gfx_ring_aa_random(frame.data(), cx, cy, r, density, GREY200, 255);
                else gfx_ring_random(frame.data(), cx, cy, r, density, GREY200);
                EXPECT_EQ(crt_rand(), after) << "eight values per call";
                for (int k = 0; k < 8; ++k) {
                    const auto [dx, dy] = aa ? aa_octant[k] : solid_octant[k];
                    // The comparison works both ways: an admitted octant must show, and a rejected
                    // one must keep the background.
                    EXPECT_EQ(at(cx + dx, cy + dy) != 0x00646464u, gate[k] < density)
                        << "seed " << seed << " density " << density << " octant " << k + 1;
                }
                if (density == 0) {
                    EXPECT_TRUE(changed(0, 0, 0x00646464).empty());
                }
            }
        }
    }
    crt_srand(3);
    for (int i = 0; i < 8; ++i) crt_rand();
    const int ninth = crt_rand();
    crt_srand(3);
    gfx_ring_aa_random(frame.data(), 0, 0, -7, 256, GREY200, 255);  // nothing drawn, still eight values
    EXPECT_EQ(crt_rand(), ninth);
}

TEST_F(Shapes, RingsCrossingTheEdgesNeverWrapToAnotherRow) {
    auto column_clear = [&](int x) {
        for (int y = 0; y < H; ++y)
            if (at(x, y) != 0) return false;
        return true;
    };
    // A pixel at x = -1 of row y has the same index as column W - 1 of row y - 1, so an unclipped
    // write would turn up in the far columns. The rings are too small to reach those columns on
    // their own side.
    fill(0);
    gfx_ring(frame.data(), 0, 15, 5, RGB);
    gfx_ring_alpha(frame.data(), 1, 15, 5, GREY200, 255);
    gfx_ring_aa(frame.data(), 2, 15, 5, GREY200, 255);
    // Something must have been drawn at the edge, or the clear far columns would prove nothing.
    EXPECT_FALSE(column_clear(0));
    EXPECT_TRUE(column_clear(W - 1));
    EXPECT_TRUE(column_clear(W - 2));
    fill(0);
    gfx_ring(frame.data(), W - 1, 15, 5, RGB);
    gfx_ring_aa(frame.data(), W - 2, 15, 5, GREY200, 255);
    EXPECT_FALSE(column_clear(W - 1));
    EXPECT_TRUE(column_clear(0));
    EXPECT_TRUE(column_clear(1));
}

// A ring larger than the screen, or centred off it, shows the part of the same ring that a screen
// wide enough to hold it whole has under the small screen's window.
TEST_F(Shapes, AntiAliasedRingsClippedByTheScreenAreTheWindowOfTheWholeRing) {
    // No screen pixel is more than 25 away from (20, 15), so radii 30, 71 and 200 pass round the
    // screen and leave it untouched. The last case lies wholly inside it.
    const struct {
        int cx, cy, r;
    } cases[] = {{20, 15, 30},  {20, 15, 71},  {20, 15, 200},   {0, 0, 45},      {W - 1, H - 1, 45},
                 {-30, 10, 35}, {10, -25, 40}, {W + 20, 5, 25}, {5, H + 60, 64}, {-80, -80, 120},
                 {-200, 15, 5}, {20, 15, 24},  {3, 27, 1}};
    for (int level : {255, 77}) {
        for (const auto& c : cases) {
            fill(0x00646464);
            gfx_ring_aa(frame.data(), c.cx, c.cy, c.r, GREY200, level);
            // The padding keeps the whole ring on the big screen. For centre x -200 and radius 5
            // it is 2 * 9 + 200 = 218, which puts the centre at 18 and the outermost pixel, 6
            // away, at column 12.
            const int pad = 2 * (c.r + 4) + 200;
            const int bw = W + 2 * pad, bh = H + 2 * pad;
            std::vector<uint32_t> big(size_t(bw) * bh, 0x00646464);
            // The ring routine works from these globals, so they must match the buffer passed in.
            // They go back to W and H before the small frame is drawn again.
            screen_width = bw, screen_height = bh;
            gfx_ring_aa(big.data(), c.cx + pad, c.cy + pad, c.r, GREY200, level);
            screen_width = W, screen_height = H;
            int differ = 0;
            // Small pixel (x, y) is big pixel (x + pad, y + pad). Counting the differences gives
            // one message per ring instead of one per pixel.
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) differ += at(x, y) != big[size_t(y + pad) * bw + x + pad];
            EXPECT_EQ(differ, 0) << "ring at " << c.cx << "," << c.cy << " of radius " << c.r << ", level "
                                 << level;
        }
    }
}

TEST_F(Shapes, DiscsAreRowsOfAntiAliasedLinesDrawnAgainWhereStepsRepeatThem) {
    std::vector<uint32_t> expected(W * H, 0x00646464);
    // With r = 0 the four spans of the single step all shrink to the centre, which is therefore
    // blended four times.
    for (int k = 0; k < 4; ++k) draw_line_alpha(expected.data(), 10, 10, 10, 10, RGB, 200, 0);  // r = 0
    fill(0x00646464);
    gfx_disc(frame.data(), 10, 10, 0, RGB, 200);
    EXPECT_EQ(frame, expected);

    expected.assign(W * H, 0x00646464);  // r = 2: steps (0, 2) and (1, 2)
    // Step (0, 2) gives half width 0 on rows 12 and 8, and half width 2 on row 10, twice because
    // +0 and -0 are the same row. Step (1, 2) gives half width 1 on rows 12 and 8, and 2 on rows
    // 11 and 9. Row 10 is thus blended twice, and so is column 10 of rows 12 and 8.
    for (auto [x0, x1, y] : std::vector<std::tuple<int, int, int>>{
             {10, 10, 12}, {10, 10, 8}, {8, 12, 10}, {8, 12, 10}, {9, 11, 12}, {9, 11, 8}, {8, 12, 11}, {8, 12, 9}})
        draw_line_alpha(expected.data(), x0, y, x1, y, RGB, 128, 0);
    fill(0x00646464);
    gfx_disc(frame.data(), 10, 10, 2, RGB, 128);
    EXPECT_EQ(frame, expected);
    // Rules out that the two pictures match only because neither was drawn on.
    EXPECT_NE(at(10, 10), 0x00646464u);

    fill(0x00646464);
    gfx_disc(frame.data(), 10, 10, -1, RGB, 255);
    EXPECT_TRUE(changed(0, 0, 0x00646464).empty());
}

// Level 128: S is row 64, D row 63. Source 254 over 0 gives 128 once, 191 twice.
TEST_F(Shapes, DiscBlendMixesSpansOnceForEveryStepThatEmitsThem) {
    std::vector<uint32_t> src(W * H, 0x00FEFEFE);
    // The source pixels have fourth byte 0, but the blended results carry 0xFF there.
    auto grey = [](int v) { return 0xFF000000u | uint32_t(v) * 0x010101u; };
    struct Case {
        int r;
        std::vector<std::pair<std::pair<int, int>, int>> pixels;
    };
    Case r2{2, {}};
    // These spans leave out their right end: half width 2 covers x = -2 to 1, and half width 0
    // covers nothing. Row 0 is emitted twice by step (0, 2), giving 128 + 128 * 63 / 127 = 191,
    // rounded down.
    for (int x = -2; x <= 1; ++x) {
        r2.pixels.push_back({{x, -1}, 128});
        r2.pixels.push_back({{x, 1}, 128});
        r2.pixels.push_back({{x, 0}, 191});
    }
    for (int x = -1; x <= 0; ++x) {
        r2.pixels.push_back({{x, -2}, 128});
        r2.pixels.push_back({{x, 2}, 128});
    }
    // Radius 1 keeps only two pixels of row 0, since rows 1 and -1 have half width 0. Radius 0 is
    // empty for the same reason.
    const std::vector<Case> cases = {{0, {}}, {1, {{{-1, 0}, 191}, {{0, 0}, 191}}}, r2, {-2, {}}};
    for (const Case& c : cases) {
        fill(0);
        gfx_disc_blend(frame.data(), 10, 10, c.r, src.data(), 128);
        std::set<std::pair<int, int>> expected;
        for (const auto& [offset, v] : c.pixels) {
            expected.insert(offset);
            EXPECT_EQ(at(10 + offset.first, 10 + offset.second), grey(v)) << "r = " << c.r;
        }
        EXPECT_EQ(changed(10, 10, 0), expected) << "r = " << c.r;
    }
    // Over the left edge: spans are cut there, the row above keeps its last pixel.
    fill(0);
    // With the centre at column 1 the spans would start as far left as x = -3; uncut, they would
    // land in the last columns of the row above.
    gfx_disc_blend(frame.data(), 1, 10, 4, src.data(), 255);
    for (int y = 5; y <= 15; ++y) EXPECT_EQ(at(W - 1, y), 0u) << y;
    EXPECT_EQ(at(0, 10), 0xFFFEFEFEu);
}

// Rings and discs drawn band by band over any split of the rows give the whole call's bytes:
// circles across band edges, leaving the frame on every side, around it entirely, of zero and
// negative radius; bands of one row up to one band.
TEST_F(Shapes, BandsOfRowsTogetherEqualTheWholeShape) {
    struct Circle {
        int32_t cx, cy, r;
    } const circles[] = {{20, 15, 9}, {20, 10, 4}, {3, 3, 6}, {W - 2, H - 1, 7}, {-4, 12, 8},  {20, H + 3, 5},
                         {20, 15, 60}, {20, 15, 0}, {7, 0, 0}, {20, 15, -1},    {20, 15, -2}, {20, 15, -5}};
    struct Kind {
        const char* name;
        void (*whole)(uint32_t*, int32_t, int32_t, int32_t, const uint8_t*, int32_t);
        // Takes the arguments of `whole` plus a first row and an end row, the end not included.
        void (*rows)(uint32_t*, int32_t, int32_t, int32_t, const uint8_t*, int32_t, int32_t, int32_t);
    } const kinds[] = {
        {"disc", gfx_disc, gfx_disc_rows},
        {"ring_aa", gfx_ring_aa, gfx_ring_aa_rows},
        {"ring_alpha", gfx_ring_alpha, gfx_ring_alpha_rows},
    };
    for (const Kind& k : kinds)
        for (const int32_t bands : {1, 2, 3, 7, H}) {
            SCOPED_TRACE(std::string(k.name) + " in " + std::to_string(bands) + " bands");
            std::vector<uint32_t> banded(W * H);
            // The odd multiplier gives each pixel a different start value, so that a skipped or
            // misplaced write shows.
            for (size_t i = 0; i < frame.size(); ++i) banded[i] = frame[i] = static_cast<uint32_t>(i * 2654435761u);
            for (const Circle& c : circles)
                for (const int32_t level : {255, 130, 9}) {
                    k.whole(frame.data(), c.cx, c.cy, c.r, RGB, level);
                    // Neighbouring bands share a boundary, so they meet without gap or overlap:
                    // seven bands start at rows 0, 4, 8, 12, 17, 21 and 25. Going from the bottom
                    // up shows that top-down order is not needed.
                    for (int32_t b = bands - 1; b >= 0; --b)
                        k.rows(banded.data(), c.cx, c.cy, c.r, RGB, level, H * b / bands, H * (b + 1) / bands);
                }
            // Both frames gather all circles and levels before this one comparison, so later
            // shapes are blended over earlier ones.
            EXPECT_EQ(banded, frame);
        }
}

}  // namespace
