// The loader thread: passes drawn until it is told to stop, and no pass when the stop comes
// first. A pass is seen by the blank request it takes up.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "app/splash.h"
#include "core/ini.h"
#include "core/log.h"
#include "data/datapack.h"

namespace {
// Raises a blank request and waits until a pass has taken it up.
bool one_pass() {
    splash_blank_request = 1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (splash_blank_request.load() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return splash_blank_request.load() == 0;
}

class LoaderThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string pack = std::string(VELMORA_BINARY_DIR) + "/run/velmora.dat";
        ASSERT_EQ(datapack_open_paths(nullptr, pack.c_str()), 0);
        splash_reset_for_test();
        ini_clear_for_test();
        ini_add_line("loader_priority=0");  // a pass every millisecond
        splash_blank_request = 0;
        log_line("> test < one entry for the splash");
        ASSERT_TRUE(splash_prepare());
    }
    void TearDown() override {
        splash_reset_for_test();
        splash_blank_request = 0;
        ini_clear_for_test();
        datapack_close();
    }
};

TEST_F(LoaderThreadTest, PassesRunUntilTheStopAndTheThreadReportsItsEnd) {
    ASSERT_TRUE(loader_start());
    for (int pass = 0; pass < 3; ++pass) ASSERT_TRUE(one_pass()) << pass;
    loader_stop = 1;
    splash.loader.join();
    EXPECT_EQ(loader_done.load(), 1);
    splash_blank_request = 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(splash_blank_request.load(), 1);  // no pass after the end
}

TEST_F(LoaderThreadTest, AStopBeforeTheFirstPassDrawsNothing) {
    loader_stop = 1;
    splash_blank_request = 1;
    ASSERT_TRUE(loader_start());
    splash.loader.join();
    EXPECT_EQ(loader_done.load(), 1);
    EXPECT_EQ(splash_blank_request.load(), 1);
}
}  // namespace
