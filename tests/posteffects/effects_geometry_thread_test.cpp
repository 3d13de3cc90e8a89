// The geometry rows on four channels at once, each on its own thread as the render workers
// run them: every channel gives the pictures a lone channel gives.
#include <gtest/gtest.h>

#include <thread>

#include "tests/posteffects/effects_geometry_fixture.h"

TEST_F(GeometryEffects, FourChannelsAtOnceGiveTheGoldenPictures) {
    start(1280, 720);
    const auto in = geometry_picture();
    // The sets are made on this thread: "init" goes through the shared edit block.
    std::vector<PosteffectParams> sets;
    for (const GeometryCase& k : geometry_cases()) {
        PosteffectParams& s = fresh(0);
        k.setup(s);
        sets.push_back(s);
    }
    for (int c = 0; c < 4; ++c) mouse(c, 700, 333);
    std::vector<uint32_t> sums[4];
    std::vector<std::thread> threads;
    for (int c = 0; c < 4; ++c)
        threads.emplace_back([c, &sets, &in, &sums] {
            // Twice through: the second round finds every table already built.
            for (int round = 0; round < 2; ++round)
                for (const PosteffectParams& set : sets) {
                    pe_test_set(c) = set;
                    sums[c].push_back(geometry_checksum(render(c, in)));
                }
        });
    for (std::thread& t : threads) t.join();
    const auto& cases = geometry_cases();
    for (int c = 0; c < 4; ++c)
        for (size_t i = 0; i < sums[c].size(); ++i)
            EXPECT_EQ(sums[c][i], cases[i % cases.size()].checksum_1280x720) << "channel " << c << " " << cases[i % cases.size()].name;
}
