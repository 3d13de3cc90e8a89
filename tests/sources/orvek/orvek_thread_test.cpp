// The show's source in slots 0 and 1 at once: slot 0 renders the held picture on this
// thread while a worker posts its time and copies the held picture out; every copy is one
// whole picture, never a mix of two.
#include <gtest/gtest.h>

#include <thread>

#include "core/engine.h"
#include "core/timing.h"
#include "orvek_fixture.h"

TEST(OrvekThreads, HeldPictureHandoverIsWhole) {
    screen_width = SHOW_WIDTH;
    screen_height = SHOW_HEIGHT;
    time_now = 0;
    orvek_held = OrvekHeld{};
    FakeShowPart part;
    ShowPartInstall install(&part);
    OrvekState s0 = orvek_defaults(0), s1 = orvek_defaults(1);
    constexpr int FRAMES = 60;
    bool torn = false;
    std::thread worker([&] {
        std::vector<uint32_t> frame(size_t{SHOW_WIDTH} * SHOW_HEIGHT);
        for (int i = 0; i < FRAMES; ++i) {
            orvek_call(MSG_RENDER, 1, s1, frame.data());
            if (frame.front() != frame.back()) torn = true;
        }
    });
    std::vector<uint32_t> frame(size_t{SHOW_WIDTH} * SHOW_HEIGHT);
    for (int i = 0; i < FRAMES; ++i) {
        part.fill = 0x00010101u * static_cast<uint32_t>(i + 1);
        orvek_call(MSG_RENDER, 0, s0, frame.data());
    }
    worker.join();
    EXPECT_FALSE(torn);
    EXPECT_EQ(orvek_slot_origins[0].load(), s0.origin);
    EXPECT_EQ(orvek_slot_origins[1].load(), s1.origin);
    screen_width = 640;
    screen_height = 480;
}
