// The picliner frame cut into pieces on threads of their own against its whole-frame twin.
#include <cstdint>
#include <thread>
#include <vector>

#include "core/engine.h"
#include "mixer/mixer.h"
#include "sources/picture/picliner.h"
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

class PiclinerPiecesTest : public PictureSourceTest {
protected:
    void TearDown() override {
        mixer_slice_runner = nullptr;
        PictureSourceTest::TearDown();
    }
};

struct Case {
    int32_t width, height;      // screen
    int32_t pic_width, pic_height;
    int32_t lines, spacing, lag;  // v1, v7, and v5 / v13 (0: every line on one place)
    int32_t pieces;
    bool keep, exact_table;
    bool threads = true;  // the pieces on threads of their own, else in turn on this one
    int32_t swing = 300;  // v9: how far the reads move (a band reads off the frame's columns)
};

// Sizes off the eight-pixel groups and below one; lines spread or all on one place (as at the
// top count, where the tiles cut columns too); fewer pieces than rows, more, and one; with and
// without the kept background; the blend table exact (wide lanes) and not (looked up); the
// pieces on threads and in turn on one.
TEST_F(PiclinerPiecesTest, PiecesOnThreadsGiveThePlainTwinsFrameAndKeptBackground) {
    const Case cases[] = {
        {64, 48, 64, 80, 100000, 0, 0, 16, true, true},  // the top count: one column, one band
        {64, 48, 64, 80, 100000, 3, 7, 16, true, true},
        {37, 29, 90, 29, 40, 5, 11, 3, false, true},   // wider picture: reads move along x
        {37, 29, 90, 29, 40, 5, 11, 40, true, false},  // more pieces than rows, looked-up blends
        {13, 5, 20, 9, 100000, 1, 3, 16, true, true},  // fewer rows than a group
        {1, 11, 1, 30, 100000, 0, 5, 4, true, true},   // one column
        {100, 61, 100, 61, 100000, 2, 13, 1, false, false},
        {100, 61, 30, 17, 100000, 7, 0, 7, true, true},     // a picture smaller than the screen
        {203, 37, 260, 37, 100000, 1, 9, 16, true, true},   // rows of whole sixteens, eights and a tail
        {203, 37, 260, 37, 100000, 0, 0, 16, false, true},  // every line on one place: strips of columns
        {203, 37, 260, 37, 100000, 1, 9, 16, true, true, false},
        {203, 37, 260, 37, 100000, 0, 0, 16, true, true, false},
        {203, 37, 260, 37, 100000, 2, 5, 16, true, true, true, 0},  // the bands over whole rows
        {131, 90, 140, 120, 100000, 1, 3, 16, true, false},
        {131, 90, 140, 120, 60, 3, 3, 16, true, true},  // a few lines: most tiles without any
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << "x" << c.height << " picture " << c.pic_width << "x" << c.pic_height
                     << " lines " << c.lines << " spacing " << c.spacing << " lag " << c.lag << " pieces "
                     << c.pieces << " keep " << c.keep << " exact " << c.exact_table << " threads "
                     << c.threads << " swing " << c.swing);
        reset(c.width, c.height);
        if (!c.exact_table) blend_rows[40 * 256 + 200] ^= 1;
        const Picture* p = picture(c.pic_width, c.pic_height, PICTURE_COLOR,
                                   [](int32_t x, int32_t y) { return mix(uint32_t(x * 7919 + y * 104729)); });
        PiclinerState s{};
        call(picliner_source, MSG_DEFAULTS, 0, &s);
        s = picliner_block;
        s.hor = 1, s.ver = 1, s.v1 = c.lines, s.v7 = c.spacing, s.v5 = c.lag, s.v13 = c.lag, s.v9 = c.swing;
        s.v9_m = c.lag, s.v8 = 700, s.v3 = 900;
        const size_t n = size_t(c.width) * c.height;
        for (int32_t t : {0, 333, 5017}) {
            SCOPED_TRACE(t);
            std::vector<uint32_t> frame(n), keep(n);
            for (size_t i = 0; i < n; ++i) frame[i] = mix(uint32_t(i) + 1), keep[i] = mix(uint32_t(i) + 99);
            const std::vector<uint32_t> start = c.keep ? keep : frame;
            std::vector<uint32_t> plain_frame = frame, plain_keep = keep;
            mixer_slice_runner = nullptr;
            picliner_draw(s, t, *p, plain_frame.data(), c.keep ? plain_keep.data() : nullptr, 0);
            mixer_slice_runner = c.threads ? threads_runner : nullptr;
            picliner_draw(s, t, *p, frame.data(), c.keep ? keep.data() : nullptr, c.pieces);
            mixer_slice_runner = nullptr;
            ASSERT_EQ(frame, plain_frame);
            ASSERT_EQ(keep, plain_keep);
            ASSERT_NE(plain_frame, start);  // the lines drew
        }
    }
}
}  // namespace
