// The crypto source's factor plate: figures from the tens and units of each pair's factors,
// rows centred in the 950-pixel square, the spans it leaves in the pairs.
#include <gtest/gtest.h>

#include <vector>

#include "core/engine.h"
#include "gfx/fonts/fonts.h"
#include "sources/crypto/crypto_plates.h"
#include "tests/sources/crypto/crypto_fixture.h"
#include "tests/sources/picture_golden.h"

namespace {

class CryptoFactorPlateTest : public CryptoTest {
protected:
    void SetUp() override {
        CryptoTest::SetUp();
        reset(1280, 1000);
        font_colour = 0xFFFFFF;
        state = block();
    }
    std::vector<uint32_t> draw() {
        std::vector<uint32_t> frame(size_t(screen_width) * screen_height, 0);
        crypto_draw_factor_plate(frame.data(), *state);
        for (uint32_t& p : frame) p &= 0xFFFFFF;
        return frame;
    }
    bool lit(const std::vector<uint32_t>& f, int32_t x, int32_t y) const {
        return f[size_t(y) * screen_width + x] == 0xFFFFFFu;
    }
    std::unique_ptr<CryptoState> state;
};

// Pair 9 (row 1, second figure) is 57/83, every other pair 120/100: a 12 x 10 rectangle.
TEST_F(CryptoFactorPlateTest, Pair57By83GrowsAcrossAndNestsDown) {
    for (FactorPair& p : state->factor_pairs) p.factor_a = 120, p.factor_b = 100;
    state->factor_pairs[9].factor_a = 57, state->factor_pairs[9].factor_b = 83;
    const std::vector<uint32_t> f = draw();
    const FactorPair& odd = state->factor_pairs[9];
    EXPECT_EQ(odd.span_a, 18);
    EXPECT_EQ(odd.span_b, 7);
    EXPECT_EQ(state->factor_pairs[0].span_a, 11);
    EXPECT_EQ(state->factor_pairs[0].span_b, 9);
    // Row 1: seven figures of 11 + 16 and one of 18 + 16: 223 wide, starting at 363.
    const int32_t xl = (950 - (7 * 27 + 34)) / 2 + 27 + 7, yt = 80 + 100 + 46;
    // Across: (xl - k, yt) to (xl + 4 + k, yt + 7) for k = 0..7, so columns xl - 7 .. xl + 11
    // are lit on the top row; down: nested (xl, yt + k) to (xl + 4, yt + 7 - k), k = 0..3.
    for (int32_t x = xl - 7; x <= xl + 11; ++x) EXPECT_TRUE(lit(f, x, yt)) << x;
    EXPECT_FALSE(lit(f, xl - 8, yt));
    EXPECT_FALSE(lit(f, xl + 12, yt));
    for (int32_t y = yt; y <= yt + 7; ++y) EXPECT_TRUE(lit(f, xl - 7, y)) << y;
    EXPECT_FALSE(lit(f, xl - 7, yt - 1));
    EXPECT_FALSE(lit(f, xl - 7, yt + 8));
    for (int32_t y = yt; y <= yt + 7; ++y) EXPECT_TRUE(lit(f, xl + 2, y)) << "rows of the nested rectangles " << y;
    // A 120/100 figure: one 12 x 10 rectangle, hollow.
    const int32_t x0 = (950 - (7 * 27 + 34)) / 2, y0 = 180 + (100 - 9) / 2;
    EXPECT_TRUE(lit(f, x0, y0));
    EXPECT_TRUE(lit(f, x0 + 11, y0 + 9));
    EXPECT_FALSE(lit(f, x0 + 12, y0));
    EXPECT_FALSE(lit(f, x0 + 5, y0 + 5));
    // The square.
    EXPECT_TRUE(lit(f, 0, 0));
    EXPECT_TRUE(lit(f, 950, 950));
    EXPECT_FALSE(lit(f, 951, 500));
}

TEST_F(CryptoFactorPlateTest, RowsCentreAndTheAddressPrintsUnderThem) {
    crypto_settings_parse(shipped_settings(), crypto_settings);
    // Row 0 exactly 950 wide with its gaps (7 x 103 + 101 + 8 x 16) starts at x = 0.
    for (FactorPair& p : state->factor_pairs) p.factor_a = 1040, p.factor_b = 50;
    state->factor_pairs[7].factor_a = 1020;
    const std::vector<uint32_t> f = draw();
    EXPECT_EQ(state->factor_pairs[0].span_a, 103);
    EXPECT_FALSE(lit(f, 1, 80 + (100 - 4) / 2 - 1));
    EXPECT_TRUE(lit(f, 934, 80 + (100 - 4) / 2)) << "the last figure ends 16 before the square";
    EXPECT_FALSE(lit(f, 935, 80 + (100 - 4) / 2));
    EXPECT_TRUE(lit(f, 0, 80 + (100 - 4) / 2));
    size_t text = 0;
    for (int32_t y = 920; y < 940; ++y)
        for (int32_t x = 300; x < 1280; ++x) text += lit(f, x, y);
    EXPECT_GT(text, 100u);
}

TEST_F(CryptoFactorPlateTest, GoldenPlateOfTheShippedPuzzleKey) {
    crypto_settings_parse(shipped_settings(), crypto_settings);
    state = fresh();
    const std::vector<uint32_t> f = draw();
    EXPECT_EQ(frame_print(f), 0xd7896726d1e21667ull) << std::hex << frame_print(f);
    EXPECT_EQ(draw(), f);
}

}  // namespace
