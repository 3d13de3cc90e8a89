// The browser's slot drawn by a render worker while input on the core thread loads one
// picture after another into the same state and pans the view: every frame shows one whole
// picture (never freed pixels, never half of one).
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/engine.h"
#include "core/input.h"
#include "tests/core/module_fixture.h"
#include "tests/data/png_fixture.h"
#include "tools/browser.h"

namespace {

constexpr int W = 32, H = 16;

std::vector<uint8_t> flat_png(uint8_t r, uint8_t g, uint8_t b) {
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(H * 2));
    for (auto& row : rows)
        for (int x = 0; x < W * 2; ++x) row.insert(row.end(), {r, g, b});
    return PngFile().header(W * 2, H * 2, 8, 2).rows(rows).end();
}

TEST(BrowserThreadTest, RenderWorkerNeverSeesAPictureBeingReplaced) {
    engine_test_reset(W, H);
    browser_reset_for_test();
    char pattern[] = "/tmp/browser_threadXXXXXX";
    const std::string folder = std::string(mkdtemp(pattern)) + "/";
    std::ofstream(folder + "a.png", std::ios::binary) << std::string(
        reinterpret_cast<const char*>(flat_png(200, 0, 0).data()), flat_png(200, 0, 0).size());
    std::ofstream(folder + "b.png", std::ios::binary) << std::string(
        reinterpret_cast<const char*>(flat_png(0, 0, 200).data()), flat_png(0, 0, 200).size());

    BrowserState state{};
    browser_load_defaults(state);
    std::snprintf(state.path, sizeof state.path, "%s", folder.c_str());
    browser_list_build(state.path);  // the drive, "..", a.png, b.png
    browser_move(1);                 // on a.png

    std::atomic<bool> stop{false};
    std::atomic<int> mixed{0}, frames{0}, red{0}, blue{0};
    std::thread worker([&] {
        std::vector<uint32_t> frame(size_t(W) * (H + 1));
        while (!stop.load()) {
            ModuleCall call;
            call.state = &state;
            uint32_t* f = frame.data();
            call.frame = &f;
            browser_tool(MSG_RENDER, &call);
            for (int i = 1; i < W * H; ++i)
                if (frame[size_t(i)] != frame[0]) {
                    mixed.fetch_add(1);
                    break;
                }
            if ((frame[0] & 0xffffffu) == 0xc80000u) red.fetch_add(1);
            if ((frame[0] & 0xffffffu) == 0x0000c8u) blue.fetch_add(1);
            frames.fetch_add(1);
        }
    });
    // Until the worker has seen both pictures, and always ending on a 'Q' (odd n): a.png selected.
    for (int n = 0; n < 200 || ((red.load() == 0 || blue.load() == 0) && n < 200000) || n % 2 != 0; ++n) {
        InputEvent key{};
        key.event_type = INPUT_KEY_DOWN;
        key.key = n % 2 ? 'Q' : 'A';  // b.png, then a.png again
        key.enter_down = 1;
        ModuleCall call;
        call.input = &key;
        call.state = &state;
        browser_tool(MSG_INPUT, &call);
        InputEvent mouse{};
        mouse.event_type = INPUT_MOUSE;
        mouse.button0 = 1;
        mouse.pointer_x = n % W;
        mouse.pointer_y = n % H;
        call.input = &mouse;
        browser_tool(MSG_INPUT, &call);
    }
    stop = true;
    worker.join();
    EXPECT_EQ(mixed.load(), 0);
    EXPECT_GT(red.load(), 0);
    EXPECT_GT(blue.load(), 0);
    EXPECT_TRUE(state.loaded);
    EXPECT_EQ(browser_find_selected(), 2);
    browser_release(state);
    browser_reset_for_test();
    std::system(("rm -rf '" + folder + "'").c_str());
    engine_test_reset();
}

}  // namespace
