// Channels 1-3 at once on three threads give the frames of one channel after another.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "kernels/kernels.h"
#include "screen_fixture.h"

using CallingFormThreads = KernelScreen;

namespace {
// A channel's small pipeline: three usual-form kernels, each reading the last one's result.
void pipeline(uint32_t** frame, int32_t channel) {
    blur_box_hor(frame, 5 + channel, channel);
    blur_box_square(frame, channel, channel);
    blur_box_ver(frame, 3 * channel, channel);
}
}  // namespace

TEST_F(CallingFormThreads, ChannelsAtOnceMatchOneAfterAnother) {
    use(320, 180);
    std::vector<uint32_t> frames[4];
    for (int c = 1; c < 4; ++c) {
        frames[c].assign(pixels() + size_t(screen_width), 0);
        fill_noise(frames[c].data(), pixels(), 1000u + c);
    }
    // One after another, on copies.
    std::vector<uint32_t> serial_out[4];
    for (int c = 1; c < 4; ++c) {
        std::vector<uint32_t> copy = frames[c];
        uint32_t* f = copy.data();
        pipeline(&f, c);
        serial_out[c].assign(f, f + pixels());
    }
    // At once: fresh scratch buffers, the same inputs.
    use(320, 180);
    uint32_t* heads[4] = {};
    for (int c = 1; c < 4; ++c) heads[c] = frames[c].data();
    std::vector<std::thread> threads;
    for (int c = 1; c < 4; ++c) threads.emplace_back([&heads, c] { pipeline(&heads[c], c); });
    for (auto& t : threads) t.join();
    for (int c = 1; c < 4; ++c)
        EXPECT_TRUE(std::equal(serial_out[c].begin(), serial_out[c].end(), heads[c])) << "channel " << c;
}
