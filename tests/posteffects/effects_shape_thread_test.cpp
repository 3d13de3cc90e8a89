// Shape effects on four channels at once: each channel's chain gives the picture it gives
// alone, and no channel's pass touches another's buffers.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/posteffects/effects_rows.h"
#include "tests/posteffects/effects_shape_cases.h"
#include "tests/posteffects/pe_fixture.h"

TEST(ShapeEffectsThread, FourChannelsRenderTheirChainsAsAlone) {
    ASSERT_TRUE(pe_test_start(320, 240));
    // Channel c runs every case whose index is c modulo 4 (three rows each).
    for (int c = 0; c < 4; ++c) {
        PosteffectParams& s = pe_test_set(c);
        effects_all_off(s);
        for (int k = c; k < SHAPE_CASES; k += 4) shape_cases[k].on(s);
    }
    auto render = [](int c) {
        crt_srand(99);
        std::vector<uint32_t> f = effects_picture();
        effects_render(c, f);
        return effects_checksum(f);
    };
    uint64_t alone[4];
    for (int c = 0; c < 4; ++c) alone[c] = render(c);
    uint64_t together[4][8] = {};
    std::vector<std::thread> threads;
    for (int c = 0; c < 4; ++c)
        threads.emplace_back([c, &render, &together] {
            for (uint64_t& sum : together[c]) sum = render(c);
        });
    for (std::thread& t : threads) t.join();
    for (int c = 0; c < 4; ++c)
        for (uint64_t sum : together[c]) EXPECT_EQ(sum, alone[c]) << "channel " << c;
}
