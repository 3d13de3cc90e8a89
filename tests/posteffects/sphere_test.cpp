// 3D sphere: weak relief keeps the picture, unreached pixels show the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/memory.h"
#include "kernels/sphere.h"
#include "screen_fixture.h"

namespace {
class Sphere : public KernelScreen {
protected:
    void TearDown() override {
        pe_3dsphere_tables_free();
        KernelScreen::TearDown();
    }
    std::vector<uint32_t> run(int32_t level, int32_t type, bool half = false) {
        fill_noise(frame, pixels());
        const std::vector<uint32_t> input(frame, frame + pixels());
        pe_3dsphere(&frame, 1, level, type, half);
        return input;
    }
};
}  // namespace

TEST_F(Sphere, LevelOneKeepsTheCentreAndTheRays) {
    use(64, 48, 0xEEEEEEEEu);
    ASSERT_TRUE(pe_3dsphere_tables_init());
    uint32_t* input_buffer = frame;
    const auto input = run(1, 0);
    ASSERT_NE(frame, input_buffer);
    EXPECT_EQ(at(frame, 32, 24), input[24 * 64 + 32]);
    // The rightward ray turns a hair short of the full turn: its sample r lands one row above the
    // axis, at (cx + r, cy - 1).
    for (int x = 34; x < 64; ++x) EXPECT_EQ(at(frame, x, 24), input[23 * 64 + size_t(x)]) << x;
    for (size_t i = 0; i < pixels(); ++i) ASSERT_NE(frame[i], 0xEEEEEEEEu) << "every pixel is written";
}

TEST_F(Sphere, NoReliefOnBlackOrWhiteAndFarPixelsShowTheInput) {
    use(1280, 720, 0xEEEEEEEEu);
    ASSERT_TRUE(pe_3dsphere_tables_init());
    for (size_t i = 0; i < pixels(); ++i) frame[i] = 0xAA000000u;  // black: V = 0 for "light"
    pe_3dsphere(&frame, 0, 200, 0, false);
    for (size_t i = 0; i < pixels(); ++i) ASSERT_EQ(frame[i], 0xAA000000u);
    // Weak relief: the far left and right ends lie beyond every ray and show the input.
    const auto input = run(1, 1);
    for (int y = 300; y < 420; y += 7) {
        EXPECT_EQ(at(frame, 0, y), input[size_t(y) * 1280]) << y;
        EXPECT_EQ(at(frame, 1279, y), input[size_t(y) * 1280 + 1279]) << y;
    }
    EXPECT_EQ(at(frame, 640, 360), input[360 * 1280 + 640]);
    const auto strong = run(200, 1);
    EXPECT_EQ(at(frame, 640, 360), strong[360 * 1280 + 640]);
}

TEST_F(Sphere, HalfResolutionDoublesBlocks) {
    use(640, 480, 0xEEEEEEEEu);
    ASSERT_TRUE(pe_3dsphere_tables_init());
    const auto input = run(120, 0, true);
    for (int y = 0; y < 480; y += 2)
        for (int x = 0; x < 640; x += 2) {
            ASSERT_EQ(at(frame, x + 1, y), at(frame, x, y));
            ASSERT_EQ(at(frame, x, y + 1), at(frame, x, y));
        }
    EXPECT_EQ(at(frame, 320, 240), input[240 * 640 + 320]);
    pe_3dsphere(&frame, 1, 120, 0, false);  // the full mode after the half one reads no stale samples
}

TEST_F(Sphere, TablesForAnotherScreenDoNothing) {
    use(64, 48);
    ASSERT_TRUE(pe_3dsphere_tables_init());
    use(80, 48);
    uint32_t* before = frame;
    run(100, 0);
    EXPECT_EQ(frame, before);
    alloc_mem_fail_next(1);
    EXPECT_FALSE(pe_3dsphere_tables_init());
    use(64, 48);
    before = frame;
    run(100, 0);
    EXPECT_EQ(frame, before) << "no tables: nothing drawn";
}

// The walk along each ray answers every pixel as its own search did, on noise (short reaches)
// and on a smooth ramp with bright bands (long ones), at the half form's screen and others.
TEST_F(Sphere, RayWalkReachesTheSamplesEachPixelsSearchReaches) {
    struct Case {
        int32_t w, h;
        bool half;
    };
    for (const Case c : {Case{64, 48, false}, Case{37, 23, false}, Case{1, 5, false}, Case{640, 480, true},
                         Case{640, 480, false}, Case{1280, 720, false}, Case{1100, 37, false}})
        for (const int ramp : {0, 1}) {
            use(c.w, c.h);
            ASSERT_TRUE(pe_3dsphere_tables_init());
            std::vector<uint32_t> input(pixels());
            fill_noise(input.data(), input.size(), uint32_t(c.w * 7 + ramp));
            if (ramp)
                for (size_t i = 0; i < input.size(); ++i) {
                    const uint32_t x = uint32_t(i % size_t(c.w)), y = uint32_t(i / size_t(c.w));
                    const uint32_t v = (x + 3 * y) % 97 < 11 ? 255 : (x * 255) / uint32_t(c.w);
                    input[i] = 0xFF000000u | v << 16 | ((y * 7) & 255) << 8 | (255 - v);
                }
            for (const int level : {1, 2, 60, 200, 255})
                for (const int type : {0, 1}) {
                    const auto pass = [&](auto kernel) {
                        use(c.w, c.h);
                        std::copy(input.begin(), input.end(), frame);
                        kernel(&frame, 2, level, type, c.half);
                        return std::vector<uint32_t>(frame, frame + pixels());
                    };
                    const auto want = pass(pe_3dsphere_plain);
                    const auto got = pass(pe_3dsphere);
                    for (size_t i = 0; i < want.size(); ++i)
                        ASSERT_EQ(got[i], want[i]) << c.w << "x" << c.h << " half " << c.half << " ramp " << ramp
                                                   << " level " << level << " type " << type << " at " << i;
                }
            pe_3dsphere_tables_free();
        }
}
