// Core thread start-up: the number of render threads that "auto" stands for.
#include <gtest/gtest.h>

#include "app/core_thread.h"

namespace {
TEST(CoreStartupTest, AutoRenderThreadsFollowTheProcessorCount) {
    struct Case {
        uint32_t processors;  // 0: the count is unknown
        int32_t threads;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {2, 2}, {3, 2}, {4, 4}, {8, 4}, {15, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(render_threads_for_processors(c.processors), c.threads) << c.processors;
}
}  // namespace
