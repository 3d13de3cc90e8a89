// TrueType text rendered from four threads at once gives what one thread gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gfx/fonts/truetype.h"
#include "truetype_fixture.h"

namespace {

TEST(TrueTypeThreads, FourThreadsRenderAtOnce) {
    FontFolder folder;
    const char* fonts[2] = {"fonts\\disk.ttf", "fonts\\packed.ttf"};
    auto text_of = [](int t, int k) { return "thread " + std::to_string(t) + " line " + std::to_string(k); };
    // Rendered on this thread before the others start, so the expected pictures cannot be affected
    // by concurrent work.
    std::vector<std::vector<uint8_t>> expected;
    for (int t = 0; t < 4; ++t) {
        RenderedText r(text_of(t, 0), fonts[t % 2], uint8_t(12 + t));
        expected.emplace_back(r.pic.pixels, r.pic.pixels + r.pic.width * r.pic.height);
    }
    // One counter for each thread, so they need no lock; the check waits until all have been
    // joined.
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < 20; ++k) {
                RenderedText r(text_of(t, 0), fonts[t % 2], uint8_t(12 + t));
                // Uses the font that the neighbouring threads compare with, at a changing size
                // from 10 to 29. Thread 1 draws with disk.ttf here while thread 0 needs it at size
                // 12, so a size leaking between threads would change the pixels compared below.
                RenderedText other(text_of(t, k), fonts[(t + 1) % 2], uint8_t(10 + k));
                const std::vector<uint8_t> got(r.pic.pixels, r.pic.pixels + r.pic.width * r.pic.height);
                if (r.result != 0 || other.result != 0 || got != expected[size_t(t)]) ++mismatches[size_t(t)];
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(mismatches, (std::vector<int>{0, 0, 0, 0}));
}

}  // namespace
