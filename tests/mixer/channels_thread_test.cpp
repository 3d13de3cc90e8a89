// Render threads at once: four channels rebuilding their own key ramp blocks, and sources on
// several threads pushing into the one motion trail ring.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "core/mixer_state.h"
#include "mixer/mixer_local.h"
#include "tests/mixer/mixer_fixture.h"

namespace {
class ChannelsThreadTest : public ::testing::Test {
protected:
    void SetUp() override { mixer_test_reset(32, 16); }
    void TearDown() override { mixer_test_reset(32, 16); }
};

TEST_F(ChannelsThreadTest, FourChannelsBuildTheirRampBlocksAtOnce) {
    // What each block must hold afterwards, built alone first.
    std::vector<KeyRampBlock> expected(4);
    const int32_t thresholds[4] = {0, 127, -255, 200};
    // Each reference block is built with no other thread running, copied out, and the live block
    // cleared, so a result left over from this pass can't satisfy the comparison below.
    for (int c = 0; c < 4; ++c) {
        fader_build_key_ramp(c, thresholds[c]);
        expected[size_t(c)] = key_ramps[c];
        key_ramps[c] = KeyRampBlock{};
    }
    std::vector<std::thread> channels;
    // `c` is captured by value because the loop changes it while threads run; `thresholds` can be
    // a reference since the joins come before it goes out of scope.
    for (int c = 0; c < 4; ++c)
        channels.emplace_back([c, &thresholds] {
            // Odd passes use the channel's own threshold and even ones 0, so channels 1 to 3 keep
            // switching contents while the others build.
            for (int i = 0; i < 200; ++i) fader_build_key_ramp(c, i % 2 ? thresholds[c] : 0);
            fader_build_key_ramp(c, thresholds[c]);
        });
    for (std::thread& t : channels) t.join();
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(std::memcmp(&key_ramps[c], &expected[size_t(c)], sizeof(KeyRampBlock)), 0) << c;
}

TEST_F(ChannelsThreadTest, SourcesOnSeveralThreadsPushIntoTheTrailInTurn) {
    const uint32_t colours[4] = {0, 0, 0, 0};
    ASSERT_TRUE(mixer_test_start(colours));
    mixer_state.time_distort = 64;
    mixer_state.time_distort_type = 1;
    std::vector<std::thread> sources;
    for (int s = 0; s < 3; ++s)
        sources.emplace_back([s] {
            std::vector<uint32_t> frame(32 * 16);
            // Each thread keeps its own `primed` flag and frame; the ring is what they share.
            int32_t primed = 0;
            for (int i = 0; i < 50; ++i) {
                std::fill(frame.begin(), frame.end(), uint32_t(s * 50 + i));
                motion_trail_push(frame.data(), &primed);
            }
        });
    for (std::thread& t : sources) t.join();
    // Three threads of 50 pushes make 150 steps, taken modulo the ring's length; a single lost
    // step would leave another index.
    EXPECT_EQ(trail_write_index, (3 * 50) % MOTION_TRAIL_FRAMES);
}
}  // namespace
