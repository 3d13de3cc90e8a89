// Log lines from several threads at once: every call lands and the dot ring stays in step.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/log.h"

namespace {

TEST(LogThreads, ConcurrentLinesKeepTheRingInOrder) {
    log_reset_for_test();
    constexpr int threads = 4, lines = 250;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t] {
            for (int i = 0; i < lines; ++i) log_printf("worker %d line %d", t, i);
        });
    for (auto& w : workers) w.join();
    const std::vector<std::string> ring = {".", " .", "  .", "   .", "    .", "   .", "  .", " ."};
    const auto entries = log_recent(threads * lines);
    ASSERT_EQ(entries.size(), static_cast<size_t>(threads * lines));
    for (size_t i = 0; i < entries.size(); ++i) ASSERT_EQ(entries[i], ring[i % ring.size()]) << i;
}

}  // namespace
