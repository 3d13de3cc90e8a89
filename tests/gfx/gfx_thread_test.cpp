// The 2D library across threads: render workers read the cache while the core thread adds to
// it, and draw with the shared tables into frames of their own.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/engine.h"
#include "data/picture.h"
#include "gfx/gfx.h"
#include "gfx_fixture.h"

namespace {

// Runs the library from several threads at once and looks for half-written cache entries or
// drawing that differs between workers. In the first test three readers poll the cache while the
// main thread adds pictures; in the second, four workers draw the same scene into separate frames
// that must end up equal. Threads report through atomics or their own buffers, and results are
// checked after they have been joined.
TEST(GfxThreads, CacheReadersSeeWholeEntriesWhileTheCoreThreadAdds) {
    constexpr int ADDED = 300;
    std::vector<uint32_t> pixels(64 * 48, 0x00808080u);
    // The cache hands back the address of an added picture, so this vector must not grow or go
    // away before the reset below.
    std::vector<Picture> pictures(ADDED, Picture{PICTURE_COLOR, 64, 48, reinterpret_cast<uint8_t*>(pixels.data())});
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    std::atomic<int> bad{0};
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            while (!done.load()) {
                // Looks at the newest entry, the one most likely to be caught unfinished: once
                // counted, its picture and thumbnail must be complete.
                const int count = img_cache_count();
                if (count == 0) continue;
                const Picture* pic = img_cache_get(count - 1);
                const Picture* thumb = img_cache_thumb(count - 1);
                if (!pic || pic->width != 64 || !thumb || !thumb->pixels || thumb->pixels[0] != 0x80) ++bad;
                if (img_cache_nth_except(0, "other") != &pictures[0]) ++bad;
            }
        });
    for (Picture& p : pictures) ASSERT_EQ(img_cache_add(&p, "p", "module"), 1);
    // Readers loop until this is set, so it has to come before the joins.
    done.store(true);
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(bad.load(), 0);
    img_cache_reset_for_test();
}

TEST(GfxThreads, FourWorkersDrawWithTheSharedTables) {
    ScreenSize screen(320, 240);
    TestBlendTable table;
    // The shared tables are built before any worker starts, so the workers only read them.
    gfx_bilinear_weights_build();
    resample_weights_init();
    Picture sprite = make_picture32(40, 30, [](int32_t x, int32_t y) { return uint32_t(x * 6) << 24 | uint32_t(y * 8); });
    // Sized up front; each worker writes only its own element.
    std::vector<std::vector<uint32_t>> frames(4, make_frame());
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&, t] {
            uint32_t* f = frames[t].data();
            std::vector<uint32_t> other = make_frame(0x00402010u), thumb(36 * 27);
            for (int i = 0; i < 20; ++i) {
                // Clearing each round means the final frame shows only the last one, with the
                // sprite at 19 * 7 - 20 = 113, 95.
                gfx_frame_clear(f);
                gfx_blit_alpha(f, i * 7 - 20, i * 5, -1, -1, sprite, 0, 0, 1, 0, 200);
                gfx_blit_add(f, 100, 50, -1, -1, sprite, 0, 0);
                gfx_frame_blend(f, other.data(), 100, -1);
                gfx_scale_bilinear(thumb.data(), 36, 27, f, 320, 240, 0, 0);
                resample_bilinear(thumb.data(), 36, 27, f, 320, 240, 0);
            }
        });
    for (std::thread& w : workers) w.join();
    for (int t = 1; t < 4; ++t) EXPECT_EQ(frames[t], frames[0]);
    free_picture(sprite);
}

}  // namespace
