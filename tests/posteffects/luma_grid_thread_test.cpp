// Four luma grids drawn at once, each into its own frame, match the grids drawn one by one.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "kernels/kernels.h"
#include "screen_fixture.h"

using LumaGridThreads = KernelScreen;

// Draws four grids in turn for reference, then the same four on separate threads, and requires
// equal frames. Each pair starts from copies of one noise input, so a difference can come only
// from state shared between the calls.
TEST_F(LumaGridThreads, FourAtOnceMatchOneByOne) {
    use(640, 480);
    std::vector<uint32_t> inputs[4], serial[4], parallel[4];
    LumaGridParams p[4] = {};
    for (int k = 0; k < 4; ++k) {
        inputs[k].assign(pixels() + size_t(screen_width), 0);
        fill_noise(inputs[k].data(), pixels(), 31u * (k + 1));
        p[k].corner_scale_x = 40 * (k + 1), p[k].corner_scale_y = -30 * k;
        p[k].centre_scale_x = 25 * k, p[k].centre_scale_y = 60;
        p[k].centre_x = 4 * k, p[k].colour[0] = uint8_t(60 * k), p[k].colour[1] = 200, p[k].opacity = 180;
        p[k].clear = uint8_t(k & 1);
        serial[k] = inputs[k];
        luma_grid_draw(serial[k].data(), p[k]);
        parallel[k] = inputs[k];
    }
    std::vector<std::thread> threads;
    // k is captured by value because the loop changes it while threads run; the threads only read
    // p.
    for (int k = 0; k < 4; ++k) threads.emplace_back([&parallel, &p, k] { luma_grid_draw(parallel[k].data(), p[k]); });
    // All threads must be joined before their frames are compared.
    for (auto& t : threads) t.join();
    for (int k = 0; k < 4; ++k) EXPECT_EQ(parallel[k], serial[k]) << k;
}
