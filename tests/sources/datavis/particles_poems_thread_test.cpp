// Particles in slots 1 and 2 and the poem visualiser in slot 3 on one poem, each slot rendering
// on its own thread as the render workers do, the core thread ticking between frames: the
// poem's frames must equal what it draws alone (the TSan build runs this to find any write
// that the slots share).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/timing.h"
#include "data/datapack_writer.h"
#include "gfx/fonts/truetype.h"
#include "sources/datavis/poemviz.h"
#include "tests/gfx/truetype_fixture.h"
#include "tests/sources/datavis/particles_fixture.h"

namespace {
constexpr int FRAMES = 4;

// Little-endian UTF-16 with its byte order mark; the zero high byte makes this right for plain
// ASCII text only.
std::vector<uint8_t> utf16(const std::string& text) {
    std::vector<uint8_t> out = {0xFF, 0xFE};
    for (unsigned char c : text) out.push_back(c), out.push_back(0);
    return out;
}

// Plays the poem from its defaults with the same settings and times on each call, so the particles
// are the only difference between two runs.
std::vector<std::vector<uint32_t>> run(ParticlesWorld& world, bool with_particles) {
    ParticlesState particles[3];
    for (int s : {1, 2}) {
        // The slots start 8 s apart: at 13300 ms slot 1 is already in its reveal, while slot 2 is
        // only 5300 ms into its scene.
        time_now = s == 1 ? 0 : 8000;
        particles_call(MSG_DEFAULTS, s, particles[s]);
        // MSG_DEFAULTS fills the global state, so it is copied out before the next slot's call
        // overwrites it.
        particles[s] = particles_state;
    }
    ModuleCall c;
    poemviz_source(MSG_DEFAULTS, &c);
    PoemvizState poem = poemviz_state;
    poem.poem = 0, poem.pos_z = 6000, poem.scale = 200, poem.rot_yadd = 4000, poem.line = 1, poem.circ = 1;
    std::vector<uint32_t> frame(size_t(world.width()) * world.height());
    std::vector<std::vector<uint32_t>> shown;
    for (int f = 0; f < FRAMES; ++f) {
        time_now = 13300 + 120 * f;
        ModuleCall call;
        call.slot = 3;
        call.state = &poem;
        call.tick_steps = 120;
        uint32_t* target = frame.data();
        call.frame = &target;
        // Ticks run on this thread before any worker of the frame exists, so no state is stepped
        // while it is being drawn.
        poemviz_source(MSG_TICK, &call);
        std::vector<std::thread> workers;
        if (with_particles) {
            for (int s : {1, 2}) particles_call(MSG_TICK, s, particles[s], nullptr, nullptr, 120);
            // The slot number is captured by value because the loop variable is gone by the time
            // the thread may run; the objects captured by reference outlive the joins.
            for (int s : {1, 2})
                workers.emplace_back([&world, &particles, s] { particles_call(MSG_RENDER, s, particles[s], world.frame(s)); });
        }
        workers.emplace_back([&call] { poemviz_source(MSG_RENDER, &call); });
        // Every worker must end before the frame is copied and the next pass changes the clock and
        // the states.
        for (std::thread& t : workers) t.join();
        shown.push_back(frame);
    }
    time_now = 0;
    return shown;
}

TEST(ParticlesPoemsThread, PoemInSlot3RendersBesideTwoParticleSlotsAsAlone) {
    ParticlesWorld world(320, 180);
    PackFolder pack({{"fonts\\default.ttf", file_bytes(DEJAVU_SANS), true},
                     {"poemviz\\list.txt", {'a', ' ', 'p', '.', 't', 'x', 't', ' ', 's', 'i', 'z', 'e', '=', '2', '0', ' ',
                                            'f', 'o', 'n', 't', '=', 'd', 'e', 'f', 'a', 'u', 'l', 't', '.', 't', 't', 'f'},
                      false},
                     {"poemviz\\p.txt", utf16("The lamps go out. Hi, you! Who keeps them late?"), false}});
    // Shut down first, so the font library starts afresh whatever ran earlier in this process.
    freetype_done();
    freetype_init();
    ModuleCall load;
    poemviz_source(MSG_LOAD, &load);
    ASSERT_EQ(poem_count.load(), 1);
    // Ten words: the punctuation adds none of its own.
    ASSERT_EQ(poem_table[0].words.size(), 10u);
    // Both runs use one world; the particle sets left by the first are neither ticked nor drawn in
    // the second.
    const std::vector<std::vector<uint32_t>> together = run(world, true);
    const std::vector<std::vector<uint32_t>> alone = run(world, false);
    ASSERT_EQ(together.size(), alone.size());
    for (int f = 0; f < FRAMES; ++f) EXPECT_TRUE(together[f] == alone[f]) << "frame " << f;
    // The first and last poem frames must differ, or a blank or frozen picture would pass the
    // comparison above.
    EXPECT_TRUE(together[0] != together[FRAMES - 1]) << "the poem turns";
    poemviz_reset();
    freetype_done();
}
}  // namespace
