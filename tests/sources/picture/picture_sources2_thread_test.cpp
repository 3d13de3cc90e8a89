// Genetron and alfapic render in slots 1-3 at once with render slots that read the ring the
// mixer stores between the frames.
#include <barrier>
#include <string>
#include <thread>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "mixer/mixer.h"
#include "mixer/mixer_local.h"
#include "sources/picture/alfapic.h"
#include "sources/picture/genetron.h"
#include "sources/picture/render.h"
#include "tests/sources/picture_fixture.h"

namespace {
// Three worker threads render genetron, alfapic and render into slots 1-3 while the test thread
// plays the mixer. For 30 frames the workers draw, meet at one barrier, wait while the test thread
// moves the clock and stores a mix, and go on after a second barrier. Rendering and storing
// therefore never overlap, while the renders of the three slots do. The shared picture lists are
// filled before the threads start, and each worker changes only its own copies of the states.
class PictureSources2ThreadTest : public PictureSourceTest {
protected:
    void TearDown() override {
        genetron_pictures.reset_for_test();
        alfapic_pictures.reset_for_test();
        // The store counters are globals that outlive the test, so they go back to zero here; the
        // final check on store_point_index relies on a start at 0.
        store_point_users = store_point = store_point_index = store_point_users_prev = 0;
        PictureSourceTest::TearDown();
    }
    template <typename State>
    State fresh(ModuleProc proc, State& block, const std::vector<std::string>& lines) {
        // MSG_DEFAULTS leaves its values in the module's shared block, so the result is copied
        // from block and s serves only as the argument. The lines are then parsed into the copy.
        State s{};
        call(proc, MSG_DEFAULTS, 0, &s);
        State out = block;
        for (const std::string& line : lines) call(proc, MSG_PARSE, 0, &out, nullptr, line.c_str());
        return out;
    }
};

TEST_F(PictureSources2ThreadTest, SlotsRenderTogetherBetweenTheMixersStores) {
    for (int k = 0; k < 3; ++k)
        cached(("tool\\p" + std::to_string(k)).c_str(), "tool", WIDTH, HEIGHT, PICTURE_COLOR,
               [k](int32_t x, int32_t y) { return 0x80000000u | uint32_t(x * 37 + y * 11 + k * 50) * 0x010203u; });
    ModuleCall load;
    load.module_name = "x";
    genetron_source(MSG_POSTLOAD, &load);
    alfapic_source(MSG_POSTLOAD, &load);
    const GenetronState genetron = fresh(genetron_source, genetron_block, {"pic2,1", "rot_ang1,30", "row_len,80"});
    const AlfapicState alfapic =
        fresh(alfapic_source, alfapic_block, {"blend_mode,1", "level,90", "blend,1", "roto1,1", "x1,512", "y1,512"});
    const RenderState render = fresh(render_source, render_block, {"render_pos,0"});
    fresh(render_source, render_block, {});  // a second reader
    constexpr int frames = 30;
    // Four parties: the three workers and the test thread. A different worker count needs a
    // different number here, or the waits never end.
    std::barrier rendered(4), stored(4);
    std::vector<std::thread> workers;
    for (int slot = 1; slot <= 3; ++slot)
        workers.emplace_back([&, slot] {
            GenetronState g = genetron;
            AlfapicState a = alfapic;
            RenderState r = render;
            for (int n = 0; n < frames; ++n) {
                // 3 and 10 share no factor, so the 30 frames go through each pair of type and
                // blend exactly once.
                g.type = n % 3;
                a.blend = n % 10;
                uint32_t* frame = channel_buffers[slot];
                call(genetron_source, MSG_RENDER, slot, &g, frame);
                ModuleCall c;
                c.slot = static_cast<uint8_t>(slot);
                c.state = &a;
                c.frame = &frame;
                alfapic_source(MSG_RENDER, &c);
                // alfapic gets the address of the frame pointer and can leave another buffer
                // there. When it has, the pointer is exchanged with this slot's scratch pointer
                // before the next source draws into channel_buffers[slot].
                if (frame != channel_buffers[slot]) swap_frame_buffers(&frame, &frame_scratch[slot]);
                call(render_source, MSG_RENDER, slot, &r, channel_buffers[slot]);
                rendered.arrive_and_wait();
                stored.arrive_and_wait();
            }
        });
    for (int n = 0; n < frames; ++n) {
        rendered.arrive_and_wait();
        // The core thread's part of the frame: the mixer stores while no slot renders.
        time_now.store(n * 40);
        const std::vector<uint32_t> mix(size_t(WIDTH) * HEIGHT, uint32_t(n));
        mixer_store_point(0, mix.data());
        store_point_users_prev = store_point_users;
        stored.arrive_and_wait();
    }
    for (std::thread& t : workers) t.join();
    // One store per frame in a ring of 8: 30 stores end at index 6.
    EXPECT_EQ(store_point_index, frames % 8);
}
}  // namespace
