// The anaglyph row through the module in row pieces on threads of their own against its plain
// twin (no slice runner), at the show's size and an odd one.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "mixer/mixer.h"
#include "tests/posteffects/effects_rows.h"
#include "tests/posteffects/pe_fixture.h"

namespace {
// Every piece at once on a thread of its own, the last started first.
void threads_runner(int32_t pieces, SliceFn fn, void* ctx) {
    std::vector<std::thread> threads;
    for (int32_t k = pieces - 1; k >= 0; --k) threads.emplace_back([=] { fn(ctx, k, pieces); });
    for (std::thread& t : threads) t.join();
}

struct Case {
    int32_t width, height, level;
};

// Levels from none to the top (runs past both row ends); every channel has its own scratch.
TEST(AnaglyphPieces, PiecesOnThreadsGiveThePlainTwinsFrame) {
    const Case cases[] = {{1280, 720, 320}, {1280, 720, 40}, {161, 97, 320}, {161, 97, 0}, {161, 97, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " level " << c.level);
        ASSERT_TRUE(pe_test_start(c.width, c.height));
        for (int ch : {0, 2}) {
            PosteffectParams& s = pe_test_set(ch);
            effects_all_off(s);
            s.anaglyph = 1, s.anaglyph_level = c.level;
            mixer_slice_runner = nullptr;
            std::vector<uint32_t> plain = effects_picture();
            const std::vector<uint32_t> start = plain;
            effects_render(ch, plain);
            mixer_slice_runner = threads_runner;
            std::vector<uint32_t> pieces = effects_picture();
            effects_render(ch, pieces);
            mixer_slice_runner = nullptr;
            EXPECT_EQ(effects_checksum(pieces), effects_checksum(plain)) << "channel " << ch;
            EXPECT_NE(effects_checksum(plain), effects_checksum(start)) << "channel " << ch;
        }
    }
}
}  // namespace
