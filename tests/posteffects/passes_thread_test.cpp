// Posteffect passes of four channels at once, one of them applying another channel's set
// as its follow-on pass while that channel renders its own.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/engine.h"
#include "core/slots.h"
#include "posteffects/module.h"
#include "tests/posteffects/pe_fixture.h"

TEST(PosteffectPassesThread, FourChannelsAndACrossChannelFollowOn) {
    ASSERT_TRUE(pe_test_start(96, 64));
    for (int c = 0; c < 4; ++c) {
        pe_test_set(c).gapper = 0;  // its active test writes the countdown: the set lock covers it
        pe_test_set(c).gray = c == 2;
        pe_test_set(c).red_level = 200;
    }
    pe_test_set(0).plusfx = 1;
    pe_test_set(0).plusfx_pos = 2;  // channel 0's thread applies set 2 while channel 2 renders it

    std::vector<std::vector<uint32_t>> frames(4, pe_ramp_frame());
    std::vector<std::thread> threads;
    for (int c = 0; c < 4; ++c) {
        threads.emplace_back([c, &frames] {
            for (int i = 0; i < 50; ++i) {
                frames[c] = pe_ramp_frame();
                uint32_t* p = frames[c].data();
                slot_render(c, &p);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    // Empty slots render black; the passes keep black black.
    for (const auto& f : frames)
        for (size_t i = 0; i < size_t(screen_width) * size_t(screen_height); ++i) ASSERT_EQ(f[i] & 0xffffffu, 0u);
}
