// The extra 3D scene that picks output shader 3 rendering on three worker threads while the
// core thread selects shaders and reads the shader state, as the frame loop does: the render
// only asks, and the core thread's next frame start carries the request out.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/timing.h"
#include "gfx/shaders/glshaders.h"
#include "tests/sources/scenes3d/extra3d_fixture.h"

TEST(Extra3dShaderThreads, WorkersRequestAndTheCoreThreadSelects) {
    Extra3dWorld world(160, 120);
    time_now.store(6000);
    const int32_t saved = glshader_state.current;
    glshaders_select(0);
    glshaders_apply_request();  // nothing left over from another test
    std::atomic<int> running{3};
    std::vector<std::thread> workers;
    // The states are made before the threads start: the defaults are the module's one block.
    const Extra3dState fresh = extra3d_fresh();
    for (int slot = 1; slot <= 3; ++slot)
        workers.emplace_back([&world, &running, fresh, slot] {
            Extra3dState s = fresh;
            extra3d_call(MSG_PARSE, slot, s, nullptr, "type,3");
            for (int f = 0; f < 3; ++f) {
                extra3d_call(MSG_TICK, slot, s, nullptr, nullptr, 40);
                extra3d_call(MSG_RENDER, slot, s, world.frame(slot));
            }
            running.fetch_sub(1);
        });
    // The core thread's own use of the state while the workers render.
    int last = 0, flips = 0, seen = 0;
    while (running.load() > 0) {
        last = 1 - last;
        glshaders_select(last);
        ++flips;
        seen += glshader_state.current == last;
    }
    for (std::thread& t : workers) t.join();
    EXPECT_EQ(seen, flips) << "a render changed the state itself";
    EXPECT_EQ(glshader_state.current, last);
    glshaders_apply_request();
    EXPECT_EQ(glshader_state.current, 3);
    EXPECT_EQ(glshader_state.selected, 3);
    glshaders_apply_request();  // a request is carried out once
    glshaders_select(0);
    glshaders_apply_request();
    EXPECT_EQ(glshader_state.current, 0);
    glshaders_select(saved);
    time_now.store(0);
}
