// K77 in slots 1 and 2 rendering on two threads at once, every layer switched on by keys and
// records of a generated event file falling due: the shared cursor, channels and layer
// globals are taken under the module's lock, so every record plays once and both slots draw
// (the TSan build runs this to find a shared write).
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/sources/oldschool/k77_fixture.h"

namespace {
std::vector<uint8_t> records(int32_t count) {
    std::vector<uint8_t> b;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t channel = 1 + i % 13;
        for (const int32_t w : {i * 10, channel, 1, 1, i, channel == 7 || channel == 12 ? 2 : 0})
            for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * k)));
    }
    return b;
}

class K77ThreadTest : public K77Test {};

TEST_F(K77ThreadTest, TwoSlotsRenderAtOnceUnderOneLock) {
    open_pack({{"demos\\k77\\inst.dat", records(400)}});
    call(k77_source, MSG_LOAD, 1, copy.get());
    K77State second = *copy;
    for (const char c : std::string("BCDFGHIJKMN")) key(k77_source, 1, copy.get(), static_cast<uint8_t>(c));
    std::vector<uint32_t> f1(frame.size()), f2(frame.size());
    int32_t lit1 = 0, lit2 = 0;
    for (int f = 0; f < 30; ++f) {
        call(k77_source, MSG_TICK, 1, copy.get(), nullptr, nullptr, 1);
        call(k77_source, MSG_TICK, 2, &second, nullptr, nullptr, 1);
        time_now.store(1000 + 160 * f);
        std::thread a([&] { call(k77_source, MSG_RENDER, 1, copy.get(), f1.data()); });
        std::thread b([&] { call(k77_source, MSG_RENDER, 2, &second, f2.data()); });
        a.join();
        b.join();
        for (size_t i = 0; i < f1.size(); ++i) lit1 += (f1[i] & 0xFFFFFF) != 0, lit2 += (f2[i] & 0xFFFFFF) != 0;
    }
    EXPECT_EQ(k77_event_cursor, K77_EVENT_COUNT) << "the 400 records and the zeros after them, each once";
    EXPECT_GT(lit1, 0);
    EXPECT_GT(lit2, 0);
}
}  // namespace
