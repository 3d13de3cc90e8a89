// The picplasma source: the blue-keyed ribbon walk, its keys and its lines.
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "sources/picture/picplasma.h"
#include "tests/sources/picture_fixture.h"

namespace {
// Checks the picplasma source by reading a picture as one long ribbon of pixels, where the blue
// byte of a pixel decides how far the next read jumps. Pictures are cached first, then listed by
// the post-load message, after which states are built from defaults and parsed lines and rendered
// at a set time. With the jump turned off the expected pixel can be computed by hand; other tests
// fix the blue byte, compare a hash, or only require that rendering finishes.
uint32_t pattern(int32_t x, int32_t y) { return uint32_t(x * 37 + y * 11) & 0xFFFFFF; }

class PicplasmaTest : public PictureSourceTest {
protected:
    void TearDown() override {
        picplasma_pictures.reset_for_test();
        PictureSourceTest::TearDown();
    }
    PicplasmaState fresh() {
        PicplasmaState s{};
        call(picplasma_source, MSG_DEFAULTS, 0, &s);
        return picplasma_block;
    }
    void parse(PicplasmaState& s, const std::string& line) {
        call(picplasma_source, MSG_PARSE, 0, &s, nullptr, line.c_str());
    }
    void load() {
        ModuleCall c;
        c.module_name = "picplasma";
        picplasma_source(MSG_POSTLOAD, &c);
    }
    // The prefill has a non-zero top byte, which pattern never produces, so a pixel left unwritten
    // cannot pass for a picture pixel.
    std::vector<uint32_t> render(PicplasmaState& s, int slot = 0) {
        std::vector<uint32_t> frame(size_t(screen_width) * screen_height, 0xDEADBEEF);
        call(picplasma_source, MSG_RENDER, slot, &s, frame.data());
        return frame;
    }
};

TEST_F(PicplasmaTest, WithoutAJumpTheFrameCopiesThePictureAndSmallPicturesRepeat) {
    const Picture* screen = cached("tool\\screen", "tool", WIDTH, HEIGHT, PICTURE_COLOR, pattern);
    cached("tool\\small", "tool", 10, 7, PICTURE_COLOR, pattern);
    load();
    PicplasmaState s = fresh();
    EXPECT_EQ(s.pic, 0);
    parse(s, "v3,0");
    parse(s, "v8,0");
    parse(s, "v2,0");
    // An arbitrary time: with these values at zero the frame must not depend on the clock.
    time_now.store(4321);
    const std::vector<uint32_t> frame = render(s);
    EXPECT_EQ(std::vector<uint32_t>(reinterpret_cast<const uint32_t*>(screen->pixels),
                                    reinterpret_cast<const uint32_t*>(screen->pixels) + WIDTH * HEIGHT),
              frame);
    s.pic = 1;  // 10 x 7: row y starts at picture row y mod 7 and runs on through the ribbon
    const std::vector<uint32_t> small = render(s);
    for (int32_t y : {0, 6, 7, 20})
        for (int32_t x : {0, 9, 10, 63}) {
            // The ribbon is 70 pixels long and wraps as a whole, not row by row. For x 63, y 20: 6
            // * 10 + 63 is 123, which wraps to 53, so column 3 of picture row 5.
            const int32_t pos = ((y % 7) * 10 + x) % 70;
            EXPECT_EQ(small[y * WIDTH + x], pattern(pos % 10, pos / 10)) << x << "," << y;
        }
}

TEST_F(PicplasmaTest, BlueBytesSetTheJump) {
    // Blue 127 everywhere: with v3 4 and no wave every step jumps 1 + 4 pixels.
    cached("tool\\blue", "tool", 400, HEIGHT, PICTURE_COLOR, [](int32_t x, int32_t y) { return 127u | uint32_t(x) << 8 | uint32_t(y) << 24; });
    load();
    PicplasmaState s = fresh();
    for (const char* line : {"v2,0", "v7,0"}) parse(s, line);
    const std::vector<uint32_t> frame = render(s);
    // Screen column 30 shows picture column 150. Columns past 255 need more than the green byte,
    // so sixteen bits are compared. At 400 wide the last read, column 315, is still inside its own
    // row.
    for (int32_t x : {0, 1, 30}) EXPECT_EQ((frame[3 * WIDTH + x] >> 8) & 0xFFFF, uint32_t(5 * x) & 0xFFFF) << x;
}

TEST_F(PicplasmaTest, KeysStepThroughChannelsAndPictures) {
    PicplasmaState s = fresh();
    EXPECT_EQ(s.pic, -2);  // nothing listed: mixer channel 2
    s.pic = -1;
    key(picplasma_source, 0, &s, 'W');
    // Choices run from -4 to the last list index and wrap. With an empty list -1 is the top, so
    // stepping up lands on -4.
    EXPECT_EQ(s.pic, -4);
    cached("tool\\a", "tool", 4, 4, PICTURE_COLOR, pattern);
    cached("tool\\b", "tool", 4, 4, PICTURE_COLOR, pattern);
    load();
    // The list now holds two pictures, so stepping down from -4 wraps to index 1, although the
    // state was made before they were listed.
    key(picplasma_source, 0, &s, 'Q');
    EXPECT_EQ(s.pic, 1);
    key(picplasma_source, 0, &s, 'W');
    EXPECT_EQ(s.pic, -4);
    // With the last argument set the same key leaves the choice alone.
    key(picplasma_source, 0, &s, 'W', true);
    EXPECT_EQ(s.pic, -4);
}

// The scan lists colour pictures only, so the grey one cannot be found by name and the earlier
// choice, -2, stays. That choice is mixer channel 1 counted from zero: slot 1 would be showing
// itself and draws nothing, while slot 0 shows the channel's fill.
TEST_F(PicplasmaTest, OwnChannelDrawsNothingAndGreyNamesAreNotFound) {
    cached("tool\\grey", "tool", WIDTH, HEIGHT, PICTURE_GREY, pattern);
    load();
    PicplasmaState s = fresh();
    parse(s, "pic,tool\\grey");
    EXPECT_TRUE(log_has("Picplasma: image tool\\grey not found"));
    EXPECT_EQ(s.pic, -2);
    EXPECT_EQ(render(s, 1), std::vector<uint32_t>(WIDTH * HEIGHT, 0xDEADBEEF));
    fill_channel(1, 0x00ABCDEF);
    // The channel is one flat colour, so the default jumps cannot change what a pixel shows.
    EXPECT_EQ(render(s, 0)[100], 0x00ABCDEFu);
}

// Blue runs from 0 to 248 along a row, so short and long jumps meet a picture of only 165 pixels.
// Nothing is compared; the frames just have to finish.
TEST_F(PicplasmaTest, ExtremeParsedValuesStayInsideThePicture) {
    cached("tool\\a", "tool", 33, 5, PICTURE_COLOR, [](int32_t x, int32_t) { return uint32_t(x * 8); });
    load();
    PicplasmaState s = fresh();
    for (const char* line : {"v1,0", "v4,0", "v5,0", "v6,100000", "v7,100000", "v8,100000", "v3,100000", "v2,100000"})
        parse(s, line);
    for (int32_t t : {0, 1, 999, 123456}) {
        time_now.store(t);
        render(s);
    }
}

TEST_F(PicplasmaTest, SavedLinesParseBackIntoTheSameState) {
    cached("tool\\a", "tool", 4, 4, PICTURE_COLOR, pattern);
    cached("tool\\b", "tool", 4, 4, PICTURE_COLOR, pattern);
    load();
    PicplasmaState s = fresh();
    for (const char* line : {"pic,tool\\b", "v1,1", "v2,2", "v3,3", "v4,4", "v5,5", "v6,6", "v7,7", "v8,200000"}) parse(s, line);
    // One line for the picture and one for each of v1 to v8, in that order; v8 comes back as
    // 100000, its upper limit.
    const std::vector<std::string> lines = save_lines(picplasma_source, &s);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "pic,tool\\b");
    EXPECT_EQ(lines[8], "v8,100000");
    PicplasmaState back = fresh();
    for (const std::string& line : lines) parse(back, line);
    EXPECT_EQ(save_lines(picplasma_source, &back), lines);
}

TEST_F(PicplasmaTest, GoldenFrame) {
    // The picture is wider and shorter than the screen, so its rows do not line up with the
    // frame's and the ribbon's wrap takes part in the hash.
    cached("tool\\g", "tool", WIDTH + 9, HEIGHT - 5, PICTURE_COLOR,
           [](int32_t x, int32_t y) { return uint32_t((x * 13 + y * 7) & 255) | uint32_t(x) << 8 | uint32_t(y) << 16; });
    load();
    PicplasmaState s = fresh();
    for (const char* line : {"v1,700", "v2,40", "v4,900", "v5,1100", "v6,3", "v7,20"}) parse(s, line);
    uint64_t hash = 1469598103934665603ull;
    for (int32_t t = 0; t < 1000; t += 250) {
        time_now.store(t);
        for (uint32_t p : render(s)) hash = (hash ^ p) * 1099511628211ull;
    }
    EXPECT_EQ(hash, 18347622538699781905ull);
}
}  // namespace
