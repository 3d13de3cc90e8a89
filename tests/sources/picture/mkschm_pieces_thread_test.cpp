// The mk-schm windows resampled in row pieces on threads of their own against the whole-frame
// plain twin (no slice runner).
#include <cstdint>
#include <thread>
#include <vector>

#include "core/engine.h"
#include "mixer/mixer.h"
#include "sources/picture/mkschm.h"
#include "tests/sources/picture_fixture.h"

namespace {
// Every piece at once on a thread of its own, the last started first.
void threads_runner(int32_t pieces, SliceFn fn, void* ctx) {
    std::vector<std::thread> threads;
    for (int32_t k = pieces - 1; k >= 0; --k) threads.emplace_back([=] { fn(ctx, k, pieces); });
    for (std::thread& t : threads) t.join();
}

uint32_t mix(uint32_t v) {
    v ^= v >> 16, v *= 0x7feb352dU, v ^= v >> 15, v *= 0x846ca68bU;
    return v ^ (v >> 16);
}

class MkschmPiecesTest : public PictureSourceTest {
protected:
    void TearDown() override {
        mixer_slice_runner = nullptr;
        PictureSourceTest::TearDown();
    }
};

struct Case {
    int32_t width, height;  // screen
    int32_t pic_width, pic_height;
    int32_t type, x, y, w, h;  // the window (x, y: win_x/win_y for type 1, pos1/pos2 otherwise)
};

// The show's size and an odd one; windows that enlarge, shrink and squeeze, one a row high and
// one off the picture's corner (held inside).
TEST_F(MkschmPiecesTest, WindowsInPiecesGiveThePlainTwinsFrame) {
    const Case cases[] = {
        {1280, 720, 1280, 720, 1, 0, 0, 1280, 720},
        {1280, 720, 1600, 900, 5, 173, 91, 1100, 610},
        {1280, 720, 640, 480, 3, 50, 0, 500, 480},
        {1280, 720, 2000, 300, 4, 0, 17, 1280, 1},
        {161, 97, 300, 200, 1, 37, 11, 211, 150},
        {161, 97, 90, 40, 5, 80, 30, 50, 50},  // off the corner
        {161, 97, 161, 97, 4, 0, 3, 161, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " picture " << c.pic_width << "x"
                                        << c.pic_height << " type " << c.type << " window " << c.x << "," << c.y
                                        << " " << c.w << "x" << c.h);
        reset(c.width, c.height);
        const Picture* p = picture(c.pic_width, c.pic_height, PICTURE_COLOR,
                                   [](int32_t x, int32_t y) { return mix(uint32_t(x * 7919 + y * 104729)); });
        MkschmState s{};
        s.type = c.type, s.win_w = c.w, s.win_h = c.h;
        s.win_x = c.x, s.win_y = c.y, s.pos1 = c.x, s.pos2 = c.y;
        const size_t n = size_t(c.width) * size_t(c.height);
        std::vector<uint32_t> plain(n), pieces(n);
        for (size_t i = 0; i < n; ++i) plain[i] = pieces[i] = mix(uint32_t(i) + 1);
        const std::vector<uint32_t> start = plain;
        mixer_slice_runner = nullptr;
        mkschm_draw(s, *p, 0, plain.data(), nullptr);
        mixer_slice_runner = threads_runner;
        mkschm_draw(s, *p, 0, pieces.data(), nullptr);
        mixer_slice_runner = nullptr;
        ASSERT_EQ(pieces, plain);
        ASSERT_NE(plain, start);  // the window drew
    }
}
}  // namespace
