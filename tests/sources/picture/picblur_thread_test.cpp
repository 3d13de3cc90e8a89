// Picblur in slots 1-3 on render threads while the core thread browses a shared entry (through
// a GIF and JPEGs), reads "load" lines and takes cache pictures (which re-size the work
// pictures); the slots take turns on a GIF entry, whose frames the first holder makes.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/engine.h"
#include "core/input.h"
#include "sources/picture/picblur.h"
#include "tests/sources/picture/picblur_fixture.h"
#include "tests/sources/picture_fixture.h"

namespace {
class PicblurThreadTest : public PictureSourceTest {
protected:
    void TearDown() override {
        folder.reset();
        picblur_reset_for_test();
        PictureSourceTest::TearDown();
    }
    std::unique_ptr<PicblurDatFolder> folder;
};

TEST_F(PicblurThreadTest, RendersShareEntriesThatTheCoreThreadChanges) {
    folder = std::make_unique<PicblurDatFolder>(true);
    const auto pixel = [](int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x * 5 + y * 3); };
    open_pack({{"pictures\\list.txt", text_bytes("b <browse> browse\n1 big.tga\nbank,0,lazy,noload\ng orbit.gif\n")},
               {"pictures\\big.tga", tga_bytes(90, 70, PICTURE_COLOR, pixel)},
               {"pictures\\lazy\\list.txt", text_bytes("a one.tga\nb two.tga\n")},
               {"pictures\\lazy\\one.tga", tga_bytes(WIDTH, HEIGHT, PICTURE_COLOR, pixel)},
               {"pictures\\lazy\\two.tga", tga_bytes(30, 20, PICTURE_GREY, pixel)},
               {"pictures\\p.tga", tga_bytes(50, 40, PICTURE_COLOR, pixel)}});
    ModuleCall load;
    load.module_name = "picblur";
    picblur_source(MSG_LOAD, &load);
    ASSERT_EQ(picblur_entry_count.load(), 5);
    constexpr int32_t GIF_ENTRY = 4;
    std::vector<Picture*> added;
    for (int i = 0; i < 40; ++i) added.push_back(picture(20 + i * 4, 10 + i * 3, PICTURE_COLOR, pixel));
    PicblurState core_state{};
    call(picblur_source, MSG_DEFAULTS, 0, &core_state);
    core_state = picblur_block;  // on the browse entry
    const PicblurState defaults = picblur_block;

    std::atomic<bool> done{false};
    std::vector<std::thread> renders;
    for (int slot = 1; slot <= 3; ++slot)
        renders.emplace_back([&, slot] {
            PicblurState s = defaults;
            std::vector<uint32_t> frame(size_t(WIDTH) * HEIGHT);
            for (int n = 0; !done.load() || n < 60; ++n) {
                // Each slot takes turns over the GIF, the browse entry, the on-demand pictures and
                // the newest.
                if (n % 7 == 0) picblur_select(s, n % 2 ? GIF_ENTRY : (n / 7 + slot) % picblur_entry_count.load());
                s.scale = (n * 37) % 256;
                s.fire = n & 1;
                call(picblur_source, MSG_RENDER, slot, &s, frame.data());
            }
            call(picblur_source, MSG_CLOSE, slot, &s);
        });
    for (int i = 0; i < 40; ++i) {
        InputEvent step{};
        step.event_type = INPUT_KEY_DOWN, step.key = 'W', step.lalt = step.alt = 1;
        call(picblur_source, MSG_INPUT, 0, &core_state, nullptr, nullptr, 0, &step);
        ModuleCall c;
        c.picture = added[i];
        picblur_source(MSG_PICTURE_ADDED, &c);
        if (i % 10 == 0) call(picblur_source, MSG_PARSE, 0, &core_state, nullptr, "load,p pictures\\p.tga");
        std::this_thread::yield();
    }
    done.store(true);
    for (std::thread& t : renders) t.join();
    call(picblur_source, MSG_CLOSE, 0, &core_state);
    EXPECT_EQ(picblur_entry_count.load(), 5 + 40 + 4);
    EXPECT_EQ(picblur_entries[GIF_ENTRY].frames, nullptr);
    for (int i = 0; i < picblur_entry_count.load(); ++i) EXPECT_EQ(picblur_entries[i].users.load(), 0) << i;
}
}  // namespace
