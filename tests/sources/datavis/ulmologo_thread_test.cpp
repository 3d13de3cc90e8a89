// The logo show in three slots at once: slots 1-3 start at different times and render on their
// own threads, as the render workers do. Each slot's frames must equal what it draws alone.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/timing.h"
#include "tests/sources/datavis/ulmologo_fixture.h"

TEST(UlmologoThread, ThreeSlotsRenderApartAsTheyDoAlone) {
    LogoWorld world;
    ASSERT_GT(logo_circle_count, 0);
    UlmologoState states[4];
    for (int s : {1, 2, 3}) states[s] = world.reset(-1500 * s);
    auto run = [&](const std::vector<int>& slots, bool threads) {
        std::vector<std::vector<uint32_t>> frames;
        for (int f = 0; f < 5; ++f) {
            time_now = 800 * f;
            std::vector<std::thread> workers;
            for (int s : slots) {
                auto render = [&world, &states, s] { world.render_now(states[s], s); };
                if (threads) workers.emplace_back(render);
                else render();
            }
            for (std::thread& t : workers) t.join();
            for (int s : slots) frames.push_back(world.frame(s));
        }
        return frames;
    };
    const auto together = run({1, 2, 3}, true);
    for (int s : {1, 2, 3}) {
        const auto alone = run({s}, false);
        for (size_t f = 0; f < alone.size(); ++f)
            EXPECT_TRUE(together[f * 3 + size_t(s - 1)] == alone[f]) << "slot " << s << " frame " << f;
    }
}
