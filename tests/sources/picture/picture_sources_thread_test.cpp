// Picture lists grow on the core thread while render threads draw from them.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "sources/picture/noise.h"
#include "sources/picture/picliner.h"
#include "tests/sources/picture_fixture.h"

namespace {
// Three threads keep rendering noise and picliner while the test thread announces 200 more
// pictures to both sources. The renderers work on their own states and frames, so the picture
// lists are what both sides touch at the same time. A flag set after the last announcement ends
// the renderers, and the final list sizes show that no picture was lost.
class PictureSourcesThreadTest : public PictureSourceTest {
protected:
    void TearDown() override {
        picliner_pictures.reset_for_test();
        noise_pictures.reset_for_test();
        PictureSourceTest::TearDown();
    }
};

TEST_F(PictureSourcesThreadTest, RendersReadListsThatTheCoreThreadExtends) {
    std::vector<Picture*> added;
    // All 200 pictures are built before the threads start, so the later loop does nothing but
    // announce them.
    for (int i = 0; i < 200; ++i)
        added.push_back(picture(WIDTH, HEIGHT + i % 5, PICTURE_COLOR, [i](int32_t x, int32_t y) { return uint32_t(x * i + y); }));
    // One picture is listed from the start: the renderers take n modulo the list size, which must
    // not be zero.
    cached("tool\\first", "tool", WIDTH, HEIGHT, PICTURE_COLOR, [](int32_t x, int32_t) { return uint32_t(x); });
    ModuleCall load;
    load.module_name = "x";
    picliner_source(MSG_POSTLOAD, &load);
    noise_source(MSG_POSTLOAD, &load);
    NoiseState noise_start{};
    call(noise_source, MSG_DEFAULTS, 0, &noise_start);
    PiclinerState liner_start{};
    call(picliner_source, MSG_DEFAULTS, 0, &liner_start);
    const NoiseState noise_defaults = noise_block;
    const PiclinerState liner_defaults = picliner_block;
    std::atomic<bool> done{false};
    std::vector<std::thread> renders;
    for (int slot = 1; slot <= 3; ++slot)
        renders.emplace_back([&, slot] {
            NoiseState noise = noise_defaults;
            PiclinerState liner = liner_defaults;
            std::vector<uint32_t> frame(size_t(WIDTH) * HEIGHT);
            // At least 50 rounds run even if the additions are over before this thread gets going.
            for (int n = 0; !done.load() || n < 50; ++n) {
                noise.pic = liner.photo = n % picliner_pictures.size();  // the newest entries too
                call(noise_source, MSG_RENDER, slot, &noise, frame.data());
                call(picliner_source, MSG_RENDER, slot, &liner, frame.data());
            }
        });
    for (Picture* p : added) {
        ModuleCall c;
        c.picture = p;
        picliner_source(MSG_PICTURE_ADDED, &c);
        noise_source(MSG_PICTURE_ADDED, &c);
    }
    done.store(true);
    for (std::thread& t : renders) t.join();
    // The cached picture plus the 200 announced ones.
    EXPECT_EQ(noise_pictures.size(), 201);
    EXPECT_EQ(picliner_pictures.size(), 201);
}
}  // namespace
