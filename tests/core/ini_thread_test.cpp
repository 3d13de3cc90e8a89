// The one late write to the configuration (removing a key) against readers on other threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/ini.h"

namespace {

TEST(IniThreads, RemovalWhileOthersRead) {
    ini_clear_for_test();
    ini_load("velmora.ini", false, false);
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            while (!stop.load()) {
                // The row reads either whole or removed, never half; its neighbours never change.
                const int32_t width = ini_get_int("res_x");
                if (width != 1280 && width != -1) bad.fetch_add(1);
                if (ini_get_int("bpm") != 123 || ini_has("fastquit") != 1) bad.fetch_add(1);
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ini_remove("res_x");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop.store(true);
    for (auto& r : readers) r.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(ini_has("res_x"), 0);
    ini_clear_for_test();
}

}  // namespace
