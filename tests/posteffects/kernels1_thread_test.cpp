// Four channels running every kernel at once on four threads give the frames of the four
// running one after another.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/posteffects/kernels1_pipeline.h"
#include "tests/posteffects/screen_fixture.h"

namespace {
// Feeds the same noise through the pipeline twice for channels 0 to 3, first in turn on copies,
// then on the inputs themselves with a thread for each channel. One set of shared tables is built
// before both runs and stays in place until the threads have joined. Results are compared through
// the frame pointers the pipeline moved, not through the buffers first passed in.
class Kernels1Threads : public KernelScreen {};

TEST_F(Kernels1Threads, ChannelsAtOnceMatchOneAfterAnother) {
    Kernels1Shared shared;
    use(640, 480);
    std::vector<uint32_t> inputs[4];
    for (int c = 0; c < 4; ++c) {
        inputs[c].assign(pixels() + size_t(screen_width), 0);
        fill_noise(inputs[c].data(), pixels(), 300u + uint32_t(c));
    }
    std::vector<uint32_t> serial[4];
    for (int c = 0; c < 4; ++c) {
        std::vector<uint32_t> copy = inputs[c];
        Kernels1Channel channel(pixels());
        uint32_t* f = copy.data();
        kernels1_pipeline(&f, c, channel);
        serial[c].assign(f, f + pixels());
    }
    use(640, 480);
    uint32_t* heads[4];
    // Filled completely before a thread starts, because a growing vector may move its elements
    // while a thread holds a reference to one.
    std::vector<Kernels1Channel> channels;
    for (int c = 0; c < 4; ++c) {
        heads[c] = inputs[c].data();
        channels.emplace_back(pixels());
    }
    std::vector<std::thread> threads;
    for (int c = 0; c < 4; ++c) threads.emplace_back([&, c] { kernels1_pipeline(&heads[c], c, channels[size_t(c)]); });
    for (auto& t : threads) t.join();
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::equal(serial[c].begin(), serial[c].end(), heads[c])) << "channel " << c;
}
}  // namespace
