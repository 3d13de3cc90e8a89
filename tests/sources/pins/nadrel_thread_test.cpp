// The pin-field source in three slots at once: slots 1-3 hold three scenes and render on their
// own threads, as the render workers do, after the core thread's ticks. Each slot's frames must
// equal what the slot draws alone. Scene 4's painting shared out on threads must equal the plain
// twin's.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/timing.h"
#include "mixer/mixer.h"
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

// Pieces at once on threads of their own, last piece first.
void threads_runner(int32_t pieces, SliceFn fn, void* ctx) {
    std::vector<std::thread> threads;
    for (int32_t k = pieces - 1; k >= 0; --k) threads.emplace_back([=] { fn(ctx, k, pieces); });
    for (std::thread& t : threads) t.join();
}

// Scene 4 from its start through the build-up to the whole field with the layer blended in,
// with targets and with or without pins and underlays, rendered shared out on threads (slot 1)
// and plainly (slot 2) from the same state and view: the same bytes, state and view every frame.
// Sizes whose rows split unevenly into the bands.
TEST(NadrelThread, SharedSceneFourPaintsAsThePlainTwin) {
    const auto saved = mixer_slice_runner;
    mixer_slice_runner = threads_runner;
    nadrel_set_spectrum(0.02f, 0.0002f);
    const struct {
        int32_t w, h, pins, underlays;
    } cases[] = {{320, 180, 1, 1}, {203, 97, 1, 0}, {160, 90, 0, 1}};
    for (const auto& c : cases) {
        NadrelWorld world(c.w, c.h);
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " pins " + std::to_string(c.pins) +
                     " underlays " + std::to_string(c.underlays));
        std::memset(nadrel_views, 0, sizeof nadrel_views);
        time_now = 0;
        auto shared = nadrel_fresh();
        nadrel_call(MSG_PARSE, 1, *shared, nullptr, "scene,4");
        shared->targets_on = 1, shared->pins_on = c.pins, shared->underlay_on = c.underlays;
        auto plain = nadrel_fresh();
        int blended = 0;
        for (int32_t now = 40; now <= 1600; now += 40) {
            SCOPED_TRACE(now);
            time_now = now;
            nadrel_call(MSG_TICK, 1, *shared, nullptr, nullptr, 40);
            *plain = *shared;
            nadrel_views[2] = nadrel_views[1];
            nadrel_render_frame(*shared, nadrel_views[1], world.frame(1), 1);
            nadrel_render_frame_plain(*plain, nadrel_views[2], world.frame(2), 2);
            ASSERT_EQ(std::memcmp(world.frame(1), world.frame(2), world.count() * 4), 0);
            ASSERT_EQ(std::memcmp(shared.get(), plain.get(), sizeof(NadrelState)), 0);
            ASSERT_EQ(std::memcmp(&nadrel_views[1], &nadrel_views[2], sizeof(NadrelView)), 0);
            blended += shared->mix_count > 9;
        }
        EXPECT_EQ(nadrel_first_entry(*shared, nadrel_depth_count[1], time_now), 0) << "built up";
        EXPECT_GT(blended, 0);
    }
    time_now = 0;
    mixer_slice_runner = saved;
}

}  // namespace
