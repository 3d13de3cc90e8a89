// The plasma in slots 2 and 3 rendering on two threads while slot 2 serves a rebuild request
// every frame: the rebuilt table (the load-time waves again) is swapped in whole, so slot 3's
// frames equal what it draws alone (the TSan build runs this to find a shared write).
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/timing.h"
#include "sources/oldschool/plasma.h"
#include "tests/sources/picture_fixture.h"

namespace {
class PlasmaThreadTest : public PictureSourceTest {
protected:
    void TearDown() override {
        plasma_tables_free();
        PictureSourceTest::TearDown();
    }
};

TEST_F(PlasmaThreadTest, RebuildInOneSlotLeavesTheOtherSlotsFrames) {
    reset(320, 240);
    ModuleCall load;
    plasma_source(MSG_LOAD, &load);
    ASSERT_FALSE(load.load_failed);
    PlasmaState unused{};
    call(plasma_source, MSG_DEFAULTS, 2, &unused);
    PlasmaState states[4];
    states[2] = states[3] = plasma_state;
    states[2].plasma1 = {1.520796f, 3.141593f, 0.785398f, 4.86239f, 0.02f, 0.011f, 0.009f, 0.019f};
    states[3].colour1[2] = 255;
    constexpr int FRAMES = 4;
    auto frames = [&](bool threads) {
        std::vector<std::vector<uint32_t>> out;
        std::vector<uint32_t> f2(size_t(320) * 240), f3(size_t(320) * 240);
        for (int f = 0; f < FRAMES; ++f) {
            time_now = 700 * f;
            states[2].gen1 = 1;
            auto r2 = [&] { call(plasma_source, MSG_RENDER, 2, &states[2], f2.data()); };
            auto r3 = [&] { call(plasma_source, MSG_RENDER, 3, &states[3], f3.data()); };
            if (threads) {
                std::thread a(r2), b(r3);
                a.join();
                b.join();
                EXPECT_EQ(states[2].gen1, 0);
            } else {
                r3();
            }
            out.push_back(f3);
        }
        return out;
    };
    const auto alone = frames(false);
    const auto together = frames(true);
    for (int f = 0; f < FRAMES; ++f) EXPECT_EQ(together[f], alone[f]) << "frame " << f;
    EXPECT_NE(alone[0], alone[1]) << "the windows move";
    time_now = 0;
}
}  // namespace
