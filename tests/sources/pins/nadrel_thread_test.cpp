// The pin-field source in three slots at once: slots 1-3 hold three scenes and render on their
// own threads, as the render workers do, after the core thread's ticks. Each slot's frames must
// equal what the slot draws alone.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/timing.h"
#include "sources/pins/nadrel/nadrel.h"
#include "tests/sources/pins/nadrel_fixture.h"

namespace {

constexpr int FRAMES = 6;
const int scenes[4] = {0, 1, 3, 4};

std::unique_ptr<NadrelState> slot_state(int slot) {
    auto s = nadrel_fresh();
    const std::string line = "scene," + std::to_string(scenes[slot]);
    nadrel_call(MSG_PARSE, slot, *s, nullptr, line.c_str());
    return s;
}

// Ticks every listed slot on this thread, then renders them on one thread each (or inline).
std::vector<uint64_t> run(NadrelWorld& world, const std::vector<int>& slots, bool threads) {
    std::unique_ptr<NadrelState> states[4];
    for (int s : slots) states[s] = slot_state(s);
    std::vector<uint64_t> sums;
    for (int f = 0; f < FRAMES; ++f) {
        time_now = 5000 + 40 * f;
        for (int s : slots) nadrel_call(MSG_TICK, s, *states[s], nullptr, nullptr, 40);
        std::vector<std::thread> workers;
        for (int s : slots) {
            auto render = [&world, &states, s] { nadrel_call(MSG_RENDER, s, *states[s], world.frame(s)); };
            if (threads) workers.emplace_back(render);
            else render();
        }
        for (std::thread& t : workers) t.join();
        for (int s : slots) sums.push_back(world.checksum(s));
    }
    time_now = 0;
    return sums;
}

TEST(NadrelThread, ThreeSlotsRenderApartAsTheyDoAlone) {
    NadrelWorld world(320, 180);
    nadrel_set_spectrum(0.02f, 0.0002f);
    const std::vector<uint64_t> together = run(world, {1, 2, 3}, true);
    for (int s : {1, 2, 3}) {
        std::memset(nadrel_views, 0, sizeof nadrel_views);
        const std::vector<uint64_t> alone = run(world, {s}, false);
        for (int f = 0; f < FRAMES; ++f) EXPECT_EQ(together[size_t(f) * 3 + (s - 1)], alone[size_t(f)]) << "slot " << s << " frame " << f;
    }
}

}  // namespace
