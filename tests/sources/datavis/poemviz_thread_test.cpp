// The poem visualiser in slots 1-3 on three threads at once, all on one poem, with the layered
// paintings beside them, while the core thread ticks, changes layouts and adds a poem between
// the renders: each slot keeps its own projected points and scratch picture, and two slots
// that draw the same poem at the same settings draw the same frame.
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/engine.h"
#include "core/input.h"
#include "core/timing.h"
#include "data/datapack_writer.h"
#include "gfx/fonts/truetype.h"
#include "sources/datavis/oltrena.h"
#include "sources/datavis/poemviz.h"
#include "tests/gfx/truetype_fixture.h"
#include "tests/sources/picture_fixture.h"

namespace {
std::vector<uint8_t> utf16(const std::string& text) {
    std::vector<uint8_t> out = {0xFF, 0xFE};
    for (unsigned char c : text) out.push_back(c), out.push_back(0);
    return out;
}
std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

class PoemvizThreadTest : public PictureSourceTest {
protected:
    void TearDown() override {
        poemviz_reset();
        oltrena_unload();
        freetype_done();
        pack.reset();
        PictureSourceTest::TearDown();
    }
    std::unique_ptr<PackFolder> pack;
};

TEST_F(PoemvizThreadTest, SlotsRenderOnePoemTogetherWhileTheCoreThreadMovesIt) {
    pack = std::make_unique<PackFolder>(std::vector<DatapackInput>{
        {"fonts\\default.ttf", file_bytes(DEJAVU_SANS), true},
        {"poemviz\\list.txt", bytes("a p.txt name=p font=default.ttf size=16\n"), false},
        {"poemviz\\p.txt", utf16("The lamps go out. Hi, you! Who keeps them late?"), false},
        {"oltrena\\00-obloha.tga", tga_bytes(1900, HEIGHT, 2, [](int32_t x, int32_t) { return 0xFF000000u | uint32_t(x); }), false},
    });
    freetype_done();
    freetype_init();
    ModuleCall load;
    poemviz_source(MSG_LOAD, &load);
    oltrena_source(MSG_LOAD, &load);
    ASSERT_EQ(poem_count.load(), 1);
    poemviz_source(MSG_DEFAULTS, &load);
    oltrena_source(MSG_DEFAULTS, &load);
    PoemvizState poems[3] = {poemviz_state, poemviz_state, poemviz_state};
    for (PoemvizState& s : poems) s.poem = 0, s.pos_z = 6000, s.scale = 60, s.rot_yadd = 3000, s.line = 1, s.circ = 1, s.shift_x = 40;
    poems[2].mid_x += 3;
    OltrenaState paintings = oltrena_state;
    std::vector<std::vector<uint32_t>> frames(4, std::vector<uint32_t>(size_t(WIDTH) * HEIGHT));
    auto send = [](int (*proc)(int, ModuleCall*), int message, int slot, void* state, uint32_t* frame,
                   uint8_t key = 0) {
        ModuleCall c;
        c.slot = static_cast<uint8_t>(slot);
        c.state = state;
        uint32_t* f = frame;
        c.frame = &f;
        c.tick_steps = 20;
        InputEvent e{};
        e.event_type = INPUT_KEY_DOWN;
        e.key = key;
        c.input = &e;
        proc(message, &c);
    };
    int differing = 0;
    for (int frame = 0; frame < 30; ++frame) {
        time_now.store(frame * 40);
        // The core thread's part of the frame: a layout key, the ticks, a poem added.
        if (frame % 10 == 3) send(poemviz_source, MSG_INPUT, 1, &poems[0], nullptr, uint8_t('1' + frame % 4));
        for (int k = 0; k < 3; ++k) send(poemviz_source, MSG_TICK, k + 1, &poems[k], nullptr);
        send(oltrena_source, MSG_TICK, 0, &paintings, nullptr);
        if (frame == 15) {
            ModuleCall c;
            c.state = &poems[1];
            c.param_line = "load,b p.txt name=q font=default.ttf size=12";
            poemviz_source(MSG_PARSE, &c);
        }
        // The slots render at once, each on its thread.
        std::vector<std::thread> workers;
        for (int k = 0; k < 3; ++k)
            workers.emplace_back([&, k] { send(poemviz_source, MSG_RENDER, k + 1, &poems[k], frames[k + 1].data()); });
        workers.emplace_back([&] { send(oltrena_source, MSG_RENDER, 0, &paintings, frames[0].data()); });
        for (std::thread& t : workers) t.join();
        ASSERT_EQ(frames[1], frames[2]) << "frame " << frame << ": the same poem and settings in two slots";
        differing += frames[3] != frames[1];
    }
    EXPECT_EQ(poem_count.load(), 2);
    EXPECT_GT(differing, 20) << "the slot with its own centre draws its own points";
}
}  // namespace
