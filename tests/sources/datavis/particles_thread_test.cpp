// The particle source in two slots at once: slots 1 and 2 tick on this thread and render on one
// thread each, as the render workers do; slot 2 starts its scene later. Each slot has its own
// particles, canvas and reveal copy, so each slot's frames must equal what it draws alone (the
// TSan build runs this to find any shared write).
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/timing.h"
#include "tests/sources/datavis/particles_fixture.h"

namespace {

constexpr int FRAMES = 4;
// Show times of the two scenes' starts: slot 1 is past 13 s (the reveal) when slot 2 lands.
constexpr int32_t starts[3] = {0, 0, 8000};

std::vector<uint64_t> run(ParticlesWorld& world, const std::vector<int>& slots, bool threads) {
    ParticlesState states[3];
    for (int s : slots) {
        time_now = starts[s];
        particles_call(MSG_DEFAULTS, s, states[s]);
        states[s] = particles_state;
    }
    std::vector<uint64_t> sums;
    for (int f = 0; f < FRAMES; ++f) {
        time_now = 13300 + 120 * f;
        for (int s : slots) particles_call(MSG_TICK, s, states[s], nullptr, nullptr, 120);
        std::vector<std::thread> workers;
        for (int s : slots) {
            auto render = [&world, &states, s] { particles_call(MSG_RENDER, s, states[s], world.frame(s)); };
            if (threads) workers.emplace_back(render);
            else render();
        }
        for (std::thread& t : workers) t.join();
        for (int s : slots) sums.push_back(world.checksum(s));
    }
    time_now = 0;
    return sums;
}

TEST(ParticlesThread, TwoSlotsRenderApartAsTheyDoAlone) {
    ParticlesWorld world(320, 180);
    const std::vector<uint64_t> together = run(world, {1, 2}, true);
    for (int s : {1, 2}) {
        const std::vector<uint64_t> alone = run(world, {s}, false);
        for (int f = 0; f < FRAMES; ++f)
            EXPECT_EQ(together[size_t(f) * 2 + (s - 1)], alone[size_t(f)]) << "slot " << s << " frame " << f;
    }
    // The two scenes differ: slot 1 shows the reveal, slot 2 is 8 s behind.
    EXPECT_NE(together[0], together[1]);
}

}  // namespace
