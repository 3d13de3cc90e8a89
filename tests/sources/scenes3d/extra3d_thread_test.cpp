// The extra 3D source in slots 1 and 2 on two scenes and gridconnect in slots 0 and 3, all at
// once: each render matches the same render made alone.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/mixer_state.h"
#include "core/timing.h"
#include "tests/sources/scenes3d/extra3d_fixture.h"

namespace {

constexpr int32_t FRAMES = 3;

// The states are made before the threads start: the defaults are the module's one template.
uint64_t render_extra3d(Extra3dWorld& world, int slot, int type, Extra3dState s) {
    extra3d_call(MSG_PARSE, slot, s, nullptr, ("type," + std::to_string(type)).c_str());
    uint64_t sum = 0;
    for (int32_t f = 0; f < FRAMES; ++f) {
        extra3d_call(MSG_TICK, slot, s, nullptr, nullptr, 40);
        extra3d_call(MSG_RENDER, slot, s, world.frame(slot));
        sum = sum * 31 + world.checksum(slot);
    }
    return sum;
}

uint64_t render_grid(Extra3dWorld& world, int slot, int type, GridconnectState g) {
    g.type = type;
    uint64_t sum = 0;
    for (int32_t f = 0; f < FRAMES; ++f) {
        gridconnect_call(MSG_RENDER, slot, g, world.frame(slot));
        sum = sum * 31 + world.checksum(slot);
    }
    return sum;
}

}  // namespace

TEST(Extra3dThreads, SlotsRenderAtOnceAsAlone) {
    Extra3dWorld world(320, 240);
    time_now.store(6000);
    const Extra3dState e = extra3d_fresh();
    const GridconnectState g = gridconnect_fresh();
    uint64_t alone[4], together[4] = {};
    alone[1] = render_extra3d(world, 1, 4, e);
    alone[2] = render_extra3d(world, 2, 5, e);
    alone[0] = render_grid(world, 0, 0, g);
    alone[3] = render_grid(world, 3, 1, g);
    // Points never projected start at the screen centre again, as in the renders alone.
    gridconnect_unload();
    gridconnect_load();
    std::vector<std::thread> threads;
    threads.emplace_back([&] { together[1] = render_extra3d(world, 1, 4, e); });
    threads.emplace_back([&] { together[2] = render_extra3d(world, 2, 5, e); });
    threads.emplace_back([&] { together[0] = render_grid(world, 0, 0, g); });
    threads.emplace_back([&] { together[3] = render_grid(world, 3, 1, g); });
    for (std::thread& t : threads) t.join();
    for (int k = 0; k < 4; ++k) EXPECT_EQ(together[k], alone[k]) << k;
    mixer_frame.slot_refs[1][0] = 0;
    time_now.store(0);
}
