// Hue: the cycle of colours through a blend table whose row k scales by k / 127.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/tables.h"
#include "kernels/streaming.h"
#include "screen_fixture.h"

namespace {
// Replaces the global blend table with a simple scaling table so that the hue kernel's results can
// be worked out by hand. pe_hue changes the frame in place, so each case refills it first. A pixel
// is written just past the frame to show that the kernel stops at its end. TearDown restores the
// saved table.
class Hue : public KernelScreen {
protected:
    void SetUp() override {
        saved_table_ = blend_table;
        table_.resize(256 * 256);
        // Row 127 is the identity and row 0 gives 0; the mask makes rows 128 to 255 repeat them.
        // Division floors, so two weighted parts may sum to slightly less than the exact mix.
        for (int k = 0; k < 256; ++k)
            for (int x = 0; x < 256; ++x) table_[size_t(k) * 256 + size_t(x)] = uint8_t(x * (k & 127) / 127);
        blend_table = table_.data();
    }
    void TearDown() override {
        blend_table = saved_table_;
        KernelScreen::TearDown();
    }
    std::vector<uint8_t> table_;
    uint8_t* saved_table_ = nullptr;
};
constexpr uint32_t RGB(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 0x5A) { return a << 24 | r << 16 | g << 8 | b; }
}  // namespace

TEST_F(Hue, LevelsAlongTheCycle) {
    use(4, 2);
    const struct {
        int32_t level;
        uint32_t out;
    } cases[] = {
        {0, RGB(200, 100, 50)},   {128, RGB(100, 50, 200)}, {256, RGB(50, 200, 100)},
        {384, RGB(200, 100, 50)}, {-1, RGB(200, 100, 50)},
        // L = 64: red T(63, 200) + T(64, 100) = 99 + 50, green 49 + 25, blue 24 + 100
        {64, RGB(149, 74, 124)},
    };
    for (const auto& c : cases) {
        for (size_t i = 0; i < pixels(); ++i) frame[i] = RGB(200, 100, 50);
        frame[pixels()] = 0x12345678u;  // past the frame
        // A count of -1 covers the whole frame, unlike the -5 below, which changes nothing.
        pe_hue(frame, c.level, -1);
        for (size_t i = 0; i < pixels(); ++i) ASSERT_EQ(frame[i], c.out) << c.level;
        EXPECT_EQ(frame[pixels()], 0x12345678u);
    }
}

TEST_F(Hue, CountLimitsThePixelsAndIsHeldToTheFrame) {
    use(4, 2);
    const struct {
        int32_t count;
        size_t changed;  // leading pixels changed
    } cases[] = {{3, 3}, {0, 0}, {-5, 0}, {9, 8}, {1 << 30, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        for (size_t i = 0; i < pixels(); ++i) frame[i] = RGB(200, 100, 50);
        frame[pixels()] = 0x12345678u;  // past the frame
        pe_hue(frame, 128, c.count);
        for (size_t i = 0; i < pixels(); ++i)
            ASSERT_EQ(frame[i], i < c.changed ? RGB(100, 50, 200) : RGB(200, 100, 50)) << i;
        EXPECT_EQ(frame[pixels()], 0x12345678u);
    }
}
