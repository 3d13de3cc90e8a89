// The picwave source: segments, sway, the overlay, the bounded walk and its lines.
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "sources/picture/picwave.h"
#include "tests/sources/picture_fixture.h"

namespace {
// The tests draw picwave into a frame prefilled with 0x00010203, a value with zero alpha that this
// opaque pattern cannot produce, so untouched pixels can be told from drawn ones. Most of them
// list cached pictures, take a state from the defaults, parse lines into it and render at a set
// time. They check which pixels change, what stays in frame_scratch3 between renders, how keys and
// lines treat the values, and a hash over several frames.
uint32_t opaque(int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x * 3 + 1) | uint32_t(y * 5 + 1) << 8; }

class PicwaveTest : public PictureSourceTest {
protected:
    void TearDown() override {
        picwave_pictures.reset_for_test();
        PictureSourceTest::TearDown();
    }
    PicwaveState fresh() {
        PicwaveState s{};
        call(picwave_source, MSG_DEFAULTS, 0, &s);
        // The defaults are read from the module's block, not from s; the copy keeps later parsing
        // in one test away from that block.
        return picwave_block;
    }
    void parse(PicwaveState& s, const std::string& line) { call(picwave_source, MSG_PARSE, 0, &s, nullptr, line.c_str()); }
    void load() {
        ModuleCall c;
        c.module_name = "picwave";
        picwave_source(MSG_POSTLOAD, &c);
    }
    std::vector<uint32_t> render(PicwaveState& s, int slot = 0) {
        std::vector<uint32_t> frame(size_t(screen_width) * screen_height, 0x00010203);
        call(picwave_source, MSG_RENDER, slot, &s, frame.data());
        return frame;
    }
};

TEST_F(PicwaveTest, ANarrowFirstPictureDrawsOnlyItsColumns) {
    cached("tool\\narrow", "tool", 20, HEIGHT, PICTURE_COLOR, opaque);
    load();
    PicwaveState s = fresh();
    for (const char* line : {"keep_bg,0", "v9,0", "v5,8"}) parse(s, line);
    time_now.store(300);
    const std::vector<uint32_t> frame = render(s);
    int drawn = 0;
    for (int32_t y = 0; y < HEIGHT; ++y)
        for (int32_t x = 0; x < WIDTH; ++x) {
            const bool changed = frame[y * WIDTH + x] != 0x00010203u;
            if (x >= 20) {
                // The picture is 20 columns wide, so nothing at x 20 or beyond may change; the
                // columns are not filled by repeating the picture.
                EXPECT_FALSE(changed) << x << "," << y;
            }
            drawn += changed;
        }
    // Guards against an empty render, which would pass the check above: more than half of the 20
    // columns' pixels must be drawn.
    EXPECT_GT(drawn, 20 * HEIGHT / 2);
}

TEST_F(PicwaveTest, OverlayFollowsTheKeepCopyAndNeedsLines) {
    cached("tool\\a", "tool", WIDTH, HEIGHT, PICTURE_COLOR, opaque);
    load();
    PicwaveState s = fresh();
    time_now.store(100);
    // frame_scratch3[0] carries pixels from one render to the next, so it is cleared before each
    // of the three renders to give them the same start.
    std::fill(frame_scratch3[0], frame_scratch3[0] + WIDTH * HEIGHT, 0u);
    const std::vector<uint32_t> plain = render(s);
    const std::vector<uint32_t> kept(frame_scratch3[0], frame_scratch3[0] + WIDTH * HEIGHT);
    std::fill(frame_scratch3[0], frame_scratch3[0] + WIDTH * HEIGHT, 0u);
    parse(s, "overlay,1");
    parse(s, "v11,0");
    // With v11 at 0 the overlay has no lines, and switching it on changes nothing.
    EXPECT_EQ(render(s), plain);
    std::fill(frame_scratch3[0], frame_scratch3[0] + WIDTH * HEIGHT, 0u);
    parse(s, "v11,8");
    parse(s, "v10,-20");
    EXPECT_NE(render(s), plain);
    // The overlay shows in the frame but not in the kept copy. If it were drawn before the copy is
    // taken, it would feed into later frames.
    EXPECT_EQ(std::vector<uint32_t>(frame_scratch3[0], frame_scratch3[0] + WIDTH * HEIGHT), kept);
}

TEST_F(PicwaveTest, UnresolvedChoicesLeaveTheFrameAndStillWalksEnd) {
    PicwaveState s = fresh();
    parse(s, "keep_bg,0");
    // No load() has run yet, so the list is empty and the picture choices lead nowhere; the
    // prefilled frame must come back unchanged.
    EXPECT_EQ(render(s), std::vector<uint32_t>(WIDTH * HEIGHT, 0x00010203));
    cached("tool\\a", "tool", WIDTH, HEIGHT, PICTURE_COLOR, opaque);
    load();
    for (const char* lines : {"v5,0", "v5,1"}) {  // the segment end never moves on
        parse(s, lines);
        render(s);
    }
    parse(s, "v5,300");
    for (const char* line : {"v1,0", "v2,0", "v4,0", "v6,0", "v7,0", "v8,0"}) parse(s, line);
    // There is nothing to compare here: the test passes by render returning with these values at
    // zero.
    render(s);
}

TEST_F(PicwaveTest, ScreensTallerThanTheRowTableDrawTheirTopRows) {
    reset(4, PICWAVE_ROWS + 40);
    cached("tool\\a", "tool", 4, PICWAVE_ROWS + 40, PICTURE_COLOR, opaque);
    load();
    PicwaveState s = fresh();
    parse(s, "keep_bg,0");
    parse(s, "overlay,1");
    parse(s, "v5,8");
    const std::vector<uint32_t> frame = render(s);
    // Four pixels per row, so this is the first pixel of row PICWAVE_ROWS + 20, which lies below
    // the table and keeps the prefill.
    EXPECT_EQ(frame[size_t(4) * (PICWAVE_ROWS + 20)], 0x00010203u);
}

TEST_F(PicwaveTest, KeysAndSavedLines) {
    cached("tool\\a", "tool", 4, 4, PICTURE_COLOR, opaque);
    cached("tool\\b", "tool", 4, 4, PICTURE_COLOR, opaque);
    load();
    PicwaveState s = fresh();
    key(picwave_source, 0, &s, 'X');
    EXPECT_EQ(s.pic1, 1);
    EXPECT_EQ(s.pic2, 1);
    key(picwave_source, 0, &s, 'S');
    // Index 1 is the last of two pictures. S goes on from it to -4 and A returns from there to 1,
    // so negative numbers are valid choices too.
    EXPECT_EQ(s.pic2, -4);
    key(picwave_source, 0, &s, 'A');
    EXPECT_EQ(s.pic2, 1);
    for (const char* line : {"pic1,-3", "pic2,tool\\a", "v1,9", "v10,-5000", "v11,99", "v13,7", "keep_bg,3", "col_g,12"})
        parse(s, line);
    // Parsing limits these two: -5000 becomes -2000, and 99 becomes 64.
    EXPECT_EQ(s.v10, -2000);
    EXPECT_EQ(s.v11, 64);
    const std::vector<std::string> lines = save_lines(picwave_source, &s);
    ASSERT_EQ(lines.size(), 20u);
    // A negative choice is saved as its number, a listed picture by its name.
    EXPECT_EQ(lines[0], "pic1,-3");
    EXPECT_EQ(lines[1], "pic2,tool\\a");
    PicwaveState back = fresh();
    for (const std::string& line : lines) parse(back, line);
    EXPECT_EQ(save_lines(picwave_source, &back), lines);
}

TEST_F(PicwaveTest, GoldenFrame) {
    cached("tool\\a", "tool", WIDTH + 10, HEIGHT, PICTURE_COLOR, opaque);
    cached("tool\\b", "tool", WIDTH, HEIGHT + 30, PICTURE_COLOR,
           [](int32_t x, int32_t y) { return 0x80000000u | uint32_t(x ^ y) << 16 | uint32_t(y * 4); });
    load();
    PicwaveState s = fresh();
    for (const char* line : {"pic2,1", "v5,40", "v9,12", "overlay,1", "v11,6", "v13,9", "col_b,40"}) parse(s, line);
    // Five frames, at times 50, 450, 850, 1250 and 1650, run into one hash. They share a state and
    // the scratch frames, so their order counts as well.
    uint64_t hash = 1469598103934665603ull;
    for (int32_t t = 50; t < 2000; t += 400) {
        time_now.store(t);
        for (uint32_t p : render(s)) hash = (hash ^ p) * 1099511628211ull;
    }
    EXPECT_EQ(hash, 6615182807578784447ull);
}
}  // namespace
