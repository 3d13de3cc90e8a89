// The PC emulator across threads: keys handed over from the core thread while workers render
// the source (two slots take turns on the one machine) and a reset comes from the page.
#include <atomic>
#include <thread>
#include <vector>

#include "core/engine.h"
#include "sources/msdos/msdos.h"
#include "tests/sources/msdos/msdos_fixture.h"

namespace {
using MsdosThreadTest = MsdosMachine;

TEST_F(MsdosThreadTest, KeysFromTheCoreThreadMeetBatchesOnWorkers) {
    msdos_clear_machine();
    msdos_load_test_bios();
    msdos_set_reg(R_CS, 0xF000), msdos_cpu.ip = 0x100;
    const int32_t w0 = screen_width, h0 = screen_height;
    screen_width = 320, screen_height = 200;
    std::atomic<int> running{2};
    auto slot = [&] {
        std::vector<uint32_t> frame(size_t(320) * 200);
        for (int i = 0; i < 20; ++i) msdos_render(frame.data());
        --running;
    };
    std::thread one(slot), two(slot);
    int presses = 0;
    while (running > 0) {
        msdos_key_input('k', 0, 0, 0);
        if (++presses == 50) msdos_key_input('l', 0, 1, 1);  // Ctrl and Alt: the flag bytes go with it
        std::this_thread::yield();
    }
    one.join(), two.join();
    screen_width = w0, screen_height = h0;
    int echoed = 0;
    for (int i = 0; i < 2000; ++i) echoed += msdos_mem[MSDOS_SCREEN + 2 * i] == 'k';
    EXPECT_GT(echoed, 0);
}

// The keyboard buffer between the core thread and a render worker: nothing lost, nothing
// reordered, whatever the interleaving (the writer here waits while the buffer is full, so
// none is dropped).
TEST_F(MsdosThreadTest, TheKeyboardBufferPassesEveryKeyInOrderBetweenThreads) {
    constexpr uint32_t KEYS = 20000;
    std::vector<uint32_t> got;
    got.reserve(KEYS);
    std::thread reader([&] {
        uint32_t key;
        while (got.size() < KEYS)
            if (msdos_key_take(key))
                got.push_back(key);
            else
                std::this_thread::yield();
    });
    for (uint32_t k = 0; k < KEYS; ++k) {
        while (msdos_keys_waiting() == MSDOS_KEY_BUFFER) std::this_thread::yield();
        ASSERT_TRUE(msdos_key_push(k & 0x2FFFF));
    }
    reader.join();
    EXPECT_EQ(msdos_keys_dropped(), 0u);
    for (uint32_t k = 0; k < KEYS; ++k) ASSERT_EQ(got[k], k & 0x2FFFF) << k;
}
}  // namespace
