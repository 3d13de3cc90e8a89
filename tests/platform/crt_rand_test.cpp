// The C runtime's random sequence, per thread.
#include <gtest/gtest.h>

#include <thread>

#include "platform/clock.h"
#include "platform/crt_rand.h"
#include "platform/paths.h"

// Seeding first puts this thread at the start of the sequence, so the three values hold whatever
// was drawn on it before.
TEST(CrtRand, SeedOneSequence) {
    crt_srand(1);
    EXPECT_EQ(crt_rand(), 41);
    EXPECT_EQ(crt_rand(), 18467);
    EXPECT_EQ(crt_rand(), 6334);
}

TEST(CrtRand, UnseededThreadDrawsSeedOne) {
    crt_srand(777);  // seeding this thread must not touch a new one
    int values[3] = {};
    // The thread writes into values by reference; join returns only after it has ended, so the
    // checks below read finished results.
    std::thread([&] {
        for (int& v : values) v = crt_rand();
    }).join();
    EXPECT_EQ(values[0], 41);
    EXPECT_EQ(values[1], 18467);
    EXPECT_EQ(values[2], 6334);
}

TEST(Clock, FixedStepsAndWrap) {
    clock_use_fixed(0xfffffff0u, 20);
    EXPECT_EQ(clock_ms(), 0xfffffff0u);
    // 0xfffffff0 + 20 is 0x100000004, which keeps only its low 32 bits: 4. The unsigned difference
    // 4 - 0xfffffff0 still comes out as 20.
    clock_step();
    EXPECT_EQ(clock_ms(), 4u);
    EXPECT_EQ(clock_elapsed(clock_ms(), 0xfffffff0u), 20u);
    clock_use_real();
    EXPECT_FALSE(clock_is_fixed());
}

TEST(Paths, DiskFormAndConfinement) {
    EXPECT_EQ(path_to_disk("Velmora\\Shaders\\List.TXT"), "velmora/shaders/list.txt");
    // Two dots are refused only as a whole path component, so a..b passes.
    struct Case { const char* name; bool ok; } cases[] = {
        {"state.tesbrak\\intro.crs", true}, {"a/b.tga", true}, {"", false}, {"/etc/passwd", false},
        {"\\x", false}, {"c:\\windows", false}, {"..\\up", false}, {"a/../b", false}, {"a/..", false},
        {"a..b/c", true},
    };
    for (const auto& c : cases) EXPECT_EQ(path_is_confined(c.name), c.ok) << c.name;
    EXPECT_EQ(path_join("velmora\\shaders\\", "list.txt"), "velmora\\shaders\\list.txt");
    EXPECT_EQ(path_join("swfplay", "list.txt"), "swfplay\\list.txt");
    EXPECT_EQ(path_join("", "x"), "x");
}
