// The slider and the banner rendering in slots 1-3 on three threads at once, frame after
// frame, while the core thread changes banks and texts between and during the renders: each
// slot keeps to its own pictures and buffers.
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "data/datapack_writer.h"
#include "gfx/fonts/truetype.h"
#include "sources/plain/banner.h"
#include "sources/plain/slider.h"
#include "tests/gfx/truetype_fixture.h"
#include "tests/sources/picture_fixture.h"

namespace {
std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

class PlainSourcesThreadTest : public PictureSourceTest {
protected:
    // Takes things down in the reverse of the order the test sets them up: modules, FreeType, the
    // pack their files came from, and the base fixture last.
    void TearDown() override {
        banner_reset_for_test();
        slider_reset_for_test();
        freetype_done();
        pack.reset();
        PictureSourceTest::TearDown();
    }
    // A member, so the pack outlives an ASSERT that leaves the test early and goes only in
    // TearDown.
    std::unique_ptr<PackFolder> pack;
};

TEST_F(PlainSourcesThreadTest, SlotsRenderTogetherWhileTheCoreThreadChangesBanksAndTexts) {
    // Ors the row number into the low byte, so red and green pictures differ from row to row; blue
    // already fills that byte and stays flat.
    auto flat = [](uint32_t c) { return tga_bytes(WIDTH, HEIGHT * 2, 2, [c](int32_t, int32_t y) { return 0xFF000000u | c | uint32_t(y); }); };
    pack = std::make_unique<PackFolder>(std::vector<DatapackInput>{
        {"fonts\\default.ttf", file_bytes(DEJAVU_SANS), true},
        {"banner\\list.txt", bytes("A one.txt name=one font=default.ttf size=12\nB two.txt name=two font=default.ttf size=16\n"), false},
        {"banner\\one.txt", bytes("one banner\nof two lines"), false},
        {"banner\\two.txt", bytes("another"), false},
        {"slider\\list.txt", bytes("1 p 60 60\n2 p 40 80 rand\n"), false},
        {"slider\\p\\list.txt", bytes("a.tga\nb.tga\nc.tga\n"), false},
        {"slider\\p\\a.tga", flat(0xFF0000u), false},
        {"slider\\p\\b.tga", flat(0x00FF00u), false},
        {"slider\\p\\c.tga", flat(0x0000FFu), false},
    });
    // FreeType starts over with the pack in place and before the modules load.
    freetype_done();
    freetype_init();
    ModuleCall load;
    slider_source(MSG_LOAD, &load);
    banner_source(MSG_LOAD, &load);
    ASSERT_EQ(banner_count.load(), 2);
    ASSERT_EQ(slider_banks[2].count, 3);

    slider_source(MSG_DEFAULTS, &load);
    banner_source(MSG_DEFAULTS, &load);
    // Copies of the defaults, one state per slot, so no two renders share a state block.
    SliderState sliders[2] = {slider_state, slider_state};
    BannerState banners[2] = {banner_state, banner_state};
    std::vector<std::vector<uint32_t>> frames(4, std::vector<uint32_t>(size_t(WIDTH) * HEIGHT));
    // Each message gets its own ModuleCall on the sender's stack, so threads share nothing through
    // it. c.frame points at the local f and is valid only until proc returns.
    auto send = [](int (*proc)(int, ModuleCall*), int message, int slot, void* state, uint32_t* frame,
                   const char* line = nullptr) {
        ModuleCall c;
        c.slot = static_cast<uint8_t>(slot);
        c.state = state;
        uint32_t* f = frame;
        c.frame = &f;
        c.param_line = line;
        c.tick_steps = 20;
        proc(message, &c);
    };
    // Each state gets a different first text and the same second one. banners[0] is later drawn in
    // slot 3 and banners[1] in slot 0.
    for (int k = 0; k < 2; ++k) {
        send(banner_source, MSG_PARSE, k, &banners[k], nullptr, k ? "banner,two" : "banner,one");
        send(banner_source, MSG_PARSE, k, &banners[k], nullptr, "show");
        send(banner_source, MSG_PARSE, k, &banners[k], nullptr, "banner2,one");
        send(banner_source, MSG_PARSE, k, &banners[k], nullptr, "show2");
    }
    for (int frame = 0; frame < 40; ++frame) {
        time_now.store(frame * 20);
        // The core thread's part of the frame: bank changes, then the ticks.
        send(slider_source, MSG_PARSE, 1, &sliders[0], nullptr, frame % 10 < 5 ? "bank,1" : "bank,2");
        // Slot 1 changes bank every 5 frames; slot 2 takes bank 2 at frames 0, 14 and 28 and bank
        // 1 at 7, 21 and 35, so the slots mostly change apart.
        if (frame % 7 == 0) send(slider_source, MSG_PARSE, 2, &sliders[1], nullptr, frame % 14 ? "bank,1" : "bank,2");
        // Parsing and ticking write the slider states, so they finish before the workers that read
        // them start.
        send(slider_source, MSG_TICK, 1, &sliders[0], nullptr);
        send(slider_source, MSG_TICK, 2, &sliders[1], nullptr);
        // The workers: slots 1 and 2 show the slider, slot 3 and the core thread's slot 0 the banner.
        std::thread w1([&] { send(slider_source, MSG_RENDER, 1, &sliders[0], frames[1].data()); });
        std::thread w2([&] { send(slider_source, MSG_RENDER, 2, &sliders[1], frames[2].data()); });
        std::thread w3([&] { send(banner_source, MSG_RENDER, 3, &banners[0], frames[3].data()); });
        send(banner_source, MSG_RENDER, 0, &banners[1], frames[0].data());
        // A text added while the workers draw.
        if (frame % 10 == 3 && banner_count.load() < BANNER_ENTRIES_MAX)
            send(banner_source, MSG_PARSE, 0, &banners[1], nullptr, "load,C two.txt name=more font=default.ttf size=10");
        // All three must end before the next frame changes the clock and states, and before the
        // thread objects go out of scope, which would terminate the program if unjoined.
        w1.join();
        w2.join();
        w3.join();
    }
    ModuleCall close;
    for (SliderState& s : sliders) {
        close.state = &s;
        slider_source(MSG_CLOSE, &close);
    }
    // Two entries from the list plus one load at each of frames 3, 13, 23 and 33.
    EXPECT_EQ(banner_count.load(), 6);
}
}  // namespace
