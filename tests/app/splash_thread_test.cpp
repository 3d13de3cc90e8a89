// The loader thread: passes drawn until it is told to stop, and no pass when the stop comes
// first.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "app/splash.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/log.h"
#include "data/datapack.h"

namespace {
std::atomic<int> prints{0};
void counting_print(Picture&, uint32_t, int32_t, int32_t, int, const char*) {
    prints.fetch_add(1);
}

class LoaderThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string pack = std::string(VELMORA_BINARY_DIR) + "/run/velmora.dat";
        ASSERT_EQ(datapack_open_paths(nullptr, pack.c_str()), 0);
        splash_reset_for_test();
        ini_clear_for_test();
        ini_add_line("loader_priority=0");  // a pass every millisecond
        engine_hooks.gfx.font_print_pic = counting_print;
        prints = 0;
        log_line("> test < one entry for the splash");
        ASSERT_TRUE(splash_prepare());
    }
    void TearDown() override {
        splash_reset_for_test();
        engine_hooks_reset();
        ini_clear_for_test();
        datapack_close();
    }
};

TEST_F(LoaderThreadTest, PassesRunUntilTheStopAndTheThreadReportsItsEnd) {
    ASSERT_TRUE(loader_start());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (prints.load() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(prints.load(), 3);
    splash_blank_request.fetch_add(1);  // the core thread's request, while the thread runs
    loader_stop = 1;
    splash.loader.join();
    EXPECT_EQ(loader_done.load(), 1);
    const int after = prints.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(prints.load(), after);
}

TEST_F(LoaderThreadTest, AStopBeforeTheFirstPassDrawsNothing) {
    loader_stop = 1;
    ASSERT_TRUE(loader_start());
    splash.loader.join();
    EXPECT_EQ(loader_done.load(), 1);
    EXPECT_EQ(prints.load(), 0);
}
}  // namespace
