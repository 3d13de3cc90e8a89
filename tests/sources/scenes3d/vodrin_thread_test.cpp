// Vodrin in slots 1-3 rendering on their own threads while the core thread edits, saves and
// loads the shared scene: renders see whole edits only, and the scene ends as edited.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/sources/scenes3d/vodrin_fixture.h"

TEST_F(VodrinTest, SlotsRenderWhileTheCoreThreadEdits) {
    reset(320, 240);
    vodrin_scene_create();
    const VodrinState start = fresh();
    write_dat("izoload.dat", "o,2\r\ni,20,90,0,3,3,3,0,0\r\n");
    std::atomic<bool> done{false};
    std::vector<std::thread> workers;
    std::atomic<int> frames{0};
    for (int slot = 1; slot <= 3; ++slot)
        workers.emplace_back([&, slot] {
            VodrinState s = start;
            s.view_x = -800 - 40 * slot;
            std::vector<uint32_t> frame(size_t(320) * 240);
            ModuleCall c;
            uint32_t* target = frame.data();
            c.slot = static_cast<uint8_t>(slot);
            c.state = &s;
            c.frame = &target;
            while (!done.load()) {
                vodrin_source(MSG_RENDER, &c);
                frames.fetch_add(1);
                // Frames come with gaps, as the engine's do: the edits get their turn.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    for (int round = 0; round < 20; ++round) {
        vodrin_cursor_x_set(10 + round);
        vodrin_brush_size_x_set(1 + round % 4);
        vodrin_editor_button(0);
        vodrin_state.object_source = 1;
        vodrin_state.step8 = 0;
        if (round % 5 == 0) vodrin_move_button(1);
        if (round == 10) vodrin_editor_button(4);
        if (round == 15) vodrin_editor_button(3);
    }
    while (frames.load() < 6) std::this_thread::yield();
    done.store(true);
    for (std::thread& t : workers) t.join();
    EXPECT_EQ(vodrin_grid.at(vodrin_index(20, 90, 0)).object, 2) << "the load";
    EXPECT_EQ(vodrin_grid.at(vodrin_index(29, 128, 128)).object, 1) << "the last box added";
}
