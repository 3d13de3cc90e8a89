// The extra 3D source in slots 1 and 2 on two scenes and gridconnect in slots 0 and 3, all at
// once: each render matches the same render made alone; the swinging head's bands of rows on
// threads of their own match its straight draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "core/engine.h"
#include "core/mixer_state.h"
#include "core/timing.h"
#include "mixer/mixer.h"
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

namespace {

// The bands at once, each on a thread of its own, the last started first.
int32_t bands_run = 0;
void threads_runner(int32_t pieces, SliceFn fn, void* ctx) {
    bands_run = pieces;
    std::vector<std::thread> threads;
    for (int32_t k = pieces - 1; k >= 0; --k) threads.emplace_back([=] { fn(ctx, k, pieces); });
    for (std::thread& t : threads) t.join();
}

void render_type5(Extra3dState s, uint32_t* frame, int32_t bands) {
    ModuleCall call;
    call.slot = 1;
    call.state = &s;
    call.frame = &frame;
    extra3d_render_bands(&call, bands);
}

}  // namespace

// The swinging head drawn by bands of rows on threads of their own against the straight draw:
// frame sizes whose rows do not divide into the bands (down to fewer rows than bands), the
// four facings, moments through the swing and the spread, over a frame left full of noise.
TEST(Extra3dBands, BandedSwingingHeadEqualsTheStraightDraw) {
    struct Size {
        int32_t w, h;
    } sizes[] = {{1280, 720}, {320, 240}, {161, 97}, {33, 7}};
    const auto saved = mixer_slice_runner;
    mixer_slice_runner = threads_runner;
    int drawn = 0;
    for (const Size sz : sizes) {
        Extra3dWorld world(sz.w, sz.h);
        for (const int32_t phase : {0, 1, 2, 3})
            for (const int32_t now : {1200, 5000, 13777}) {
                time_now.store(1000);
                Extra3dState s = extra3d_fresh();
                extra3d_call(MSG_PARSE, 1, s, nullptr, "type,5");
                extra3d_call(MSG_PARSE, 1, s, nullptr, ("phase," + std::to_string(phase)).c_str());
                time_now.store(now);
                for (int k = 0; k < 5; ++k) extra3d_call(MSG_TICK, 1, s, nullptr, nullptr, 40);
                std::vector<uint32_t> straight(world.count());
                for (size_t i = 0; i < straight.size(); ++i) straight[i] = uint32_t(i * 2654435761u);
                render_type5(s, straight.data(), 0);
                drawn += std::count(straight.begin(), straight.end(), 0u) != std::ptrdiff_t(straight.size());
                for (const int32_t bands : {1, 2, 3, EXTRA3D_BANDS, 13}) {
                    SCOPED_TRACE(std::to_string(sz.w) + "x" + std::to_string(sz.h) + " phase " + std::to_string(phase) +
                                 " at " + std::to_string(now) + " bands " + std::to_string(bands));
                    uint32_t* frame = world.frame(1);
                    for (size_t i = 0; i < world.count(); ++i) frame[i] = uint32_t(i * 40503u + 7);
                    render_type5(s, frame, bands);
                    EXPECT_EQ(bands_run, bands);
                    EXPECT_TRUE(std::equal(straight.begin(), straight.end(), frame));
                }
            }
    }
    mixer_slice_runner = saved;
    time_now.store(0);
    EXPECT_GE(drawn, 36);  // every case of the three larger sizes reaches the drawing
}

// Frames on through the swing (rising, turning at the top, falling), each drawn straight and in
// bands, the bands' pieces made and drawn on threads of their own or all in order on the
// rendering thread (no render threads to share them), and through the module's own choice.
TEST(Extra3dBands, BandsEqualTheStraightDrawThroughTheSwing) {
    enum Runner { THREADS, IN_ORDER };
    struct Case {
        int32_t w, h;
        int32_t ticks;  // 40 ms ticks before the first frame
        Runner runner;
    } cases[] = {
        {1280, 720, 1, THREADS},  {1280, 720, 80, IN_ORDER}, {1280, 720, 200, THREADS}, {1920, 1080, 80, THREADS},
        {320, 240, 80, THREADS},  {320, 240, 200, IN_ORDER}, {161, 97, 1, IN_ORDER},    {33, 7, 200, THREADS},
    };
    const auto saved = mixer_slice_runner;
    for (const Case c : cases) {
        Extra3dWorld world(c.w, c.h);
        time_now.store(1000);
        Extra3dState s = extra3d_fresh();
        extra3d_call(MSG_PARSE, 1, s, nullptr, "type,5");
        for (int32_t k = 0; k < c.ticks; ++k) extra3d_call(MSG_TICK, 1, s, nullptr, nullptr, 40);
        for (int32_t frame = 0; frame < 3; ++frame) {
            SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " after " + std::to_string(c.ticks) +
                         " ticks, frame " + std::to_string(frame) + (c.runner == THREADS ? " threads" : " in order"));
            time_now.store(1000 + 40 * (c.ticks + frame));
            std::vector<uint32_t> straight(world.count(), 0x00FFFFFFu);
            render_type5(s, straight.data(), 0);
            mixer_slice_runner = c.runner == THREADS ? threads_runner : nullptr;
            bands_run = 0;
            std::vector<uint32_t> banded(world.count(), 0x12345678u);
            render_type5(s, banded.data(), EXTRA3D_BANDS);
            EXPECT_EQ(bands_run, c.runner == THREADS ? EXTRA3D_BANDS : 0);
            EXPECT_TRUE(straight == banded);
            // The module picks the bands when render threads can share them, the straight draw
            // otherwise.
            std::vector<uint32_t> chosen(world.count(), 0x9ABCDEF0u);
            extra3d_call(MSG_RENDER, 1, s, chosen.data());
            EXPECT_TRUE(straight == chosen);
            mixer_slice_runner = saved;
            extra3d_call(MSG_TICK, 1, s, nullptr, nullptr, 40);
        }
    }
    mixer_slice_runner = saved;
    time_now.store(0);
}
