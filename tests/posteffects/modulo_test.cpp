// Modulo: ramp values read back through the remainders.
#include <gtest/gtest.h>

#include "kernels/streaming.h"
#include "screen_fixture.h"

namespace {
class Modulo : public KernelScreen {};
}  // namespace

// G = 200 shows the column ramp c as c mod 200, B = 200 the row ramp.
TEST_F(Modulo, TentRampsAt1280x720) {
    use(1280, 720);
    for (size_t i = 0; i < pixels(); ++i) frame[i] = 0x5500C8C8u;
    at(frame, 639, 359) = 0x12FFFFFFu;
    pe_modulo(frame, 0);
    const struct {
        int x;
        uint32_t g;
    } cols[] = {{0, 0}, {3, 1}, {639, 55}, {640, 55}, {1279, 0}, {1276, 1}};
    for (const auto& c : cols) EXPECT_EQ(at(frame, c.x, 10) >> 8 & 255, c.g) << c.x;
    EXPECT_EQ(at(frame, 10, 0) & 255, 0u);
    EXPECT_EQ(at(frame, 10, 358) & 255, 54u);  // r = 254
    EXPECT_EQ(at(frame, 639, 359), 0x12000000u) << "white at the peak turns black";
    EXPECT_EQ(at(frame, 0, 0), 0x55000000u) << "corners black, A kept";
}

TEST_F(Modulo, FallingRampsAndOddTent) {
    use(1280, 720);
    for (size_t i = 0; i < pixels(); ++i) frame[i] = 0x00C8C8C8u;
    pe_modulo(frame, 2);
    EXPECT_EQ(at(frame, 0, 0), uint32_t((510 % 200) << 16 | 55 << 8 | 55));
    EXPECT_EQ(at(frame, 1, 0) >> 8 & 255, 54u);
    EXPECT_EQ(at(frame, 1279, 719), 0u);

    use(5, 5);
    for (size_t i = 0; i < pixels(); ++i) frame[i] = 0x00C8C8C8u;
    pe_modulo(frame, 0);  // tent 0, 255, 255, 255, 0: the odd middle is the peak
    EXPECT_EQ(at(frame, 2, 2), uint32_t((510 % 200) << 16 | 55 << 8 | 55));
    EXPECT_EQ(at(frame, 2, 0), uint32_t(55 << 16 | 55 << 8));
}

TEST_F(Modulo, ZeroAndOneBytesAndUnknownModes) {
    use(8, 6);
    for (size_t i = 0; i < pixels(); ++i) frame[i] = 0x99000100u;
    pe_modulo(frame, 1);
    for (size_t i = 0; i < pixels(); ++i) ASSERT_EQ(frame[i], 0x99000000u);
    for (size_t i = 0; i < pixels(); ++i) frame[i] = 0x99808080u;
    pe_modulo(frame, 3);
    for (size_t i = 0; i < pixels(); ++i) ASSERT_EQ(frame[i], 0x99808080u);
}

// Every byte value against every ramp value: mode 2 on a 256 x 256 screen whose falling ramps
// take every value 255..0 once, each pixel's bytes a different mix.
TEST_F(Modulo, EveryRemainder) {
    use(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) at(frame, x, y) = 0x3C000000u | uint32_t((x + y) & 255) << 16 | uint32_t(x) << 8 | uint32_t(y);
    pe_modulo(frame, 2);
    for (uint32_t y = 0; y < 256; ++y)
        for (uint32_t x = 0; x < 256; ++x) {
            const uint32_t r = 255 - y, c = 255 - x, bb = y, gg = x, rr = (x + y) & 255;
            const uint32_t want = 0x3C000000u | (rr ? (r + c) % rr : 0) << 16 | (gg ? c % gg : 0) << 8 | (bb ? r % bb : 0);
            ASSERT_EQ(at(frame, int(x), int(y)), want) << x << "," << y;
        }
}
