// The noise source: list acceptance, keys, scrolling, the sheared trail and its lines.
#include <cstring>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "gfx/image_cache.h"
#include "sources/picture/noise.h"
#include "tests/sources/picture_fixture.h"

namespace {
// Each case caches pictures, calls `load` so that the source lists them, takes a state from
// `fresh`, and then sends it ticks, keys or renders. The tick moves the state and the render draws
// from it, so a case can set attr_pos directly and skip the ticks. The list is global and is
// emptied after each case.
class NoiseTest : public PictureSourceTest {
protected:
    void TearDown() override {
        noise_pictures.reset_for_test();
        PictureSourceTest::TearDown();
    }
    NoiseState fresh() {
        NoiseState s{};
        call(noise_source, MSG_DEFAULTS, 0, &s);
        return noise_block;
    }
    void parse(NoiseState& s, const std::string& line) { call(noise_source, MSG_PARSE, 0, &s, nullptr, line.c_str()); }
    // The frame starts out filled with a marker value instead of black, so a render that writes
    // nothing can be told from one that draws black.
    std::vector<uint32_t> render(NoiseState& s, int slot = 0) {
        std::vector<uint32_t> frame(size_t(screen_width) * screen_height, 0xDEADBEEF);
        call(noise_source, MSG_RENDER, slot, &s, frame.data());
        return frame;
    }
    // A picture whose blue byte is its column and green byte its row.
    Picture* grid(const char* name, int32_t w, int32_t h) {
        // Both bytes wrap at 256, so positions can be read back directly as long as the picture
        // area looked at stays below that.
        return cached(name, "tool", w, h, PICTURE_COLOR, [](int32_t x, int32_t y) { return uint32_t(x & 255) | uint32_t(y & 255) << 8; });
    }
    void load() {
        ModuleCall c;
        c.module_name = "noise";
        noise_source(MSG_POSTLOAD, &c);
    }
};

TEST_F(NoiseTest, ListPicturesAreKeptScaledToTheWidthOrDropped) {
    reset(640, 480);
    // At a width of 640, half.tga doubles from 320 x 1000 to 640 x 2000. Doubling small.tga would
    // give 640 x 400, less than the 480 rows of the screen, and it is the one refused with a log
    // line.
    auto fill = [](int32_t x, int32_t y) { return uint32_t(x * 3 + y) & 0xFFFFFF; };
    open_pack({{"noise\\list.txt", text_bytes("tall.tga\nhalf.tga\nsmall.tga\n")},
               {"noise\\tall.tga", tga_bytes(640, 2000, PICTURE_COLOR, fill)},
               {"noise\\half.tga", tga_bytes(320, 1000, PICTURE_COLOR, fill)},
               {"noise\\small.tga", tga_bytes(320, 200, PICTURE_COLOR, fill)}});
    ModuleCall c;
    c.module_name = "noise";
    noise_source(MSG_LOAD, &c);
    ASSERT_EQ(noise_pictures.size(), 2);
    EXPECT_EQ(noise_pictures.at(0)->width, 640);
    EXPECT_EQ(noise_pictures.at(0)->height, 2000);
    EXPECT_EQ(noise_pictures.at(1)->width, 640);
    EXPECT_EQ(noise_pictures.at(1)->height, 2000);
    EXPECT_STREQ(img_cache_name_of(noise_pictures.at(1)), "noise\\half.tga");
    EXPECT_TRUE(log_has("can't load noise\\small.tga to noise source"));
    EXPECT_EQ(c.state_block, &noise_block);
    EXPECT_EQ(c.state_size, int32_t(sizeof(NoiseState)));
}

TEST_F(NoiseTest, KeysRecordTheSequenceWrapTheChoiceAndStopAtTheirLimits) {
    for (int i = 0; i < 3; ++i) grid(("tool\\g" + std::to_string(i)).c_str(), WIDTH, 60);
    load();
    NoiseState s = fresh();
    // Number keys do two things: they choose the picture and append its index to the sequence.
    // With three pictures, 1 to 3 record 0, 1 and 2, while 5 neither records nor changes the
    // choice.
    for (uint8_t k : {'1', '2', '3', '5'}) key(noise_source, 0, &s, k);  // '5' is past the count
    EXPECT_EQ(s.seq[0], 0);
    EXPECT_EQ(s.seq[1], 1);
    EXPECT_EQ(s.seq[2], 2);
    EXPECT_EQ(s.seq_record_pos, 3);
    EXPECT_EQ(s.pic, 2);
    key(noise_source, 0, &s, 'W');
    EXPECT_EQ(s.pic, 0);
    key(noise_source, 0, &s, 'Q');
    EXPECT_EQ(s.pic, 2);
    key(noise_source, 0, &s, 'W', true);  // Ctrl: nothing
    EXPECT_EQ(s.pic, 2);

    // Both values already stand at a limit, so L and S must leave them there; K is then tried at
    // the lower end of the blur.
    s.attr_blur = 127, s.attr_add = 2;
    key(noise_source, 0, &s, 'L');
    key(noise_source, 0, &s, 'S');
    EXPECT_EQ(s.attr_blur, 127);
    EXPECT_EQ(s.attr_add, 2);
    s.attr_blur = 0;
    key(noise_source, 0, &s, 'K');
    EXPECT_EQ(s.attr_blur, 0);
    key(noise_source, 0, &s, 'V');
    key(noise_source, 0, &s, 'O');
    EXPECT_EQ(s.attr_hadd_rand, 64);
    EXPECT_EQ(s.pic_seq, 1);
    // Nine single steps move the sequence on by one place, not by nine: playing runs slower than
    // the tick.
    for (int t = 0; t < 9; ++t) call(noise_source, MSG_TICK, 0, &s, nullptr, nullptr, 1);
    EXPECT_EQ(s.seq_play_pos, 1);
}

TEST_F(NoiseTest, TheTickScrollsAndWrapsInsideThePictureAndLeavesAShortOneAlone) {
    grid("tool\\g", WIDTH, 58);  // span (58 - 8) x 64 = 3200
    // Eight rows make the span (8 - 8) x 64 = 0, which leaves nothing to wrap within. The picture
    // still enters the list, so the tick itself has to cope with it.
    Picture* flat = grid("tool\\flat", WIDTH, 8);
    load();
    NoiseState s = fresh();
    s.attr_add = 19, s.attr_addw = WIDTH;  // one row a step
    call(noise_source, MSG_TICK, 0, &s, nullptr, nullptr, 3);
    EXPECT_DOUBLE_EQ(s.attr_pos, 3.0 * WIDTH);
    // 192 + 50 x 64 = 3392, and 3392 - 3200 is 192 again: a full turn ends where it began.
    call(noise_source, MSG_TICK, 0, &s, nullptr, nullptr, 50);
    EXPECT_DOUBLE_EQ(s.attr_pos, 3.0 * WIDTH);
    // Going backwards, 192 - 4 x 64 = -64 wraps to 3200 - 64 = 3136, so a negative position never
    // remains.
    s.attr_addw = -WIDTH;
    call(noise_source, MSG_TICK, 0, &s, nullptr, nullptr, 4);
    EXPECT_DOUBLE_EQ(s.attr_pos, 3200.0 - WIDTH);
    s.attr_pos = 1e300;  // a parsed extreme still lands inside
    call(noise_source, MSG_TICK, 0, &s, nullptr, nullptr, 1);
    // The exact place is left open and just the range is checked. Subtracting the span in a loop
    // would not end here, since 1e300 - 3200 is still 1e300 in a double.
    EXPECT_GE(s.attr_pos, 0.0);
    EXPECT_LT(s.attr_pos, 3200.0);

    ASSERT_EQ(noise_pictures.at(1), flat);
    s.pic = 1, s.attr_pos = 5;
    call(noise_source, MSG_TICK, 0, &s, nullptr, nullptr, 10);
    EXPECT_EQ(s.attr_pos, 5);
}

TEST_F(NoiseTest, TheShearMovesOnePixelARowAt256) {
    // Double width leaves room to the right for the shift, so a sheared read does not run over
    // into the next row.
    grid("tool\\g", 2 * WIDTH, 100);
    load();
    NoiseState s = fresh();
    // Blur 0 shows the new pixels unmixed. The position 999 is a decoy: with attr_static set, row
    // y must still read picture row y.
    s.attr_blur = 0, s.attr_hadd = 256, s.attr_static = 1, s.attr_pos = 999;
    const std::vector<uint32_t> frame = render(s);
    for (int32_t y = 0; y < HEIGHT; y += 7)
        for (int32_t x = 0; x < WIDTH; x += 5) {
            EXPECT_EQ(frame[y * WIDTH + x] & 0xFF, uint32_t(x + y)) << x << "," << y;
            EXPECT_EQ((frame[y * WIDTH + x] >> 8) & 0xFF, uint32_t(y)) << x << "," << y;
        }
    // The history is the slot's scratch frame and the fourth byte is the history's.
    EXPECT_EQ(std::memcmp(frame.data(), frame_scratch[0], frame.size() * 4), 0);
}

TEST_F(NoiseTest, ReadingPastTheEndWrapsWhenSolidAndRestartsAtTheTopOtherwise) {
    grid("tool\\g", WIDTH, 60);
    load();
    NoiseState s = fresh();
    // Frame rows 0 to 19 read picture rows 40 to 59, and row 20 is the first to need a row that
    // does not exist. Solid mode steps back by 59 rows, not 60, and so continues at row 1.
    s.attr_blur = 0, s.attr_pos = 40.0 * WIDTH;  // rows 40.. then past the end (row 59)
    const std::vector<uint32_t> solid = render(s);
    s.attr_solid = 0;
    const std::vector<uint32_t> restart = render(s);
    auto row_of = [](const std::vector<uint32_t>& f, int y) { return (f[y * WIDTH] >> 8) & 0xFF; };
    EXPECT_EQ(row_of(solid, 0), 40u);
    EXPECT_EQ(row_of(solid, 19), 59u);
    EXPECT_EQ(row_of(solid, 20), 1u);  // (60 - 59) rows past the end, from the top
    EXPECT_EQ(row_of(restart, 19), 59u);
    EXPECT_EQ(row_of(restart, 20), 0u);
    s.attr_static = 1;
    EXPECT_EQ(row_of(render(s), 0), 0u);
}

TEST_F(NoiseTest, TheTrailBlendsOldAndNewAndTheEmptyListShowsChannelOne) {
    NoiseState s = fresh();
    fill_channel(0, 0x00FEFEFE);
    // The history is seeded with black and a top byte of 0xAA. Each colour byte becomes 254 x 64 /
    // 127 = 128, or 0x80, while 0xAA must come through unblended.
    std::fill(frame_scratch[1], frame_scratch[1] + WIDTH * HEIGHT, 0xAA000000);
    std::vector<uint32_t> frame = render(s, 1);  // blur 63: 63/127 old + 64/127 new
    EXPECT_EQ(frame[0], 0xAA000000u | 0x808080u);
    EXPECT_EQ(render(s, 0), std::vector<uint32_t>(WIDTH * HEIGHT, 0xDEADBEEF));  // own channel: untouched
}

TEST_F(NoiseTest, UnusableParsedValuesAreHeldAtUse) {
    grid("tool\\g", WIDTH, 60);
    load();
    NoiseState s = fresh();
    // Parsing accepts these extremes, so render and tick must each limit what they use. Apart from
    // the choice of 77 there is no result to compare: the case asks that both blur types get
    // through.
    for (const char* line : {"attr_blur,100000", "attr_blur_rand,-7", "attr_hadd_freq,0", "attr_hadd_amp,2000000000",
                             "attr_hadd_rand,-2147483648", "attr_hadd_rand_line,99999999", "attr_hadd_line,2147483647",
                             "attr_pos,-1e308", "seq,3,77"})
        parse(s, line);
    for (uint8_t type : {0, 1}) {
        s.attr_blur_type = type;
        render(s);
        call(noise_source, MSG_TICK, 0, &s, nullptr, nullptr, 200);
    }
    // Place 3 of the sequence holds the parsed 77, far past a list of one picture, so the marker
    // must survive in the whole frame.
    s.pic_seq = 1, s.seq_play_pos = 3;
    EXPECT_EQ(render(s), std::vector<uint32_t>(WIDTH * HEIGHT, 0xDEADBEEF));  // choice 77: nothing
}

TEST_F(NoiseTest, SavedLinesParseBackIntoTheSameState) {
    grid("tool\\a", WIDTH, 60);
    grid("tool\\b", WIDTH, 60);
    load();
    NoiseState s = fresh();
    // Several lines are odd on purpose: 1.9 is cut to 1, sequence place 9 is held to the last one,
    // 7, while its value -3 is kept, 257 is stored as 1, and the unknown name is skipped.
    for (const char* line : {"pic,tool\\b", "pic_rand,1.9", "pic_seq,1", "seq,9,-3", "seq,0,1", "attr_pos,12.5",
                             "attr_add,7", "attr_addw,-3", "attr_hadd,256", "attr_hadd_freq,500", "attr_hadd_amp,30",
                             "attr_hadd_rand,8", "attr_hadd_rand_line,4", "attr_hadd_line,2", "attr_blur,70",
                             "attr_blur_rand,3", "attr_blur_type,257", "attr_static,1", "attr_solid,0", "nothing,5"})
        parse(s, line);
    EXPECT_EQ(s.pic, 1);
    EXPECT_EQ(s.pic_rand, 1);
    EXPECT_EQ(s.seq[7], -3);
    EXPECT_EQ(s.attr_blur_type, 1);
    const std::vector<std::string> lines = save_lines(noise_source, &s);
    // Three choice lines, eight sequence places and fourteen attributes make 25, which puts
    // attr_pos at index 11. A new field shifts these numbers.
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[0], "pic,tool\\b");
    EXPECT_EQ(lines[3], "seq,0,1");
    EXPECT_EQ(lines[11], "attr_pos,12.500000");
    NoiseState back = fresh();
    for (const std::string& line : lines) parse(back, line);
    EXPECT_EQ(save_lines(noise_source, &back), lines);
}

// A fixed state, seed and steps give these very pixels.
TEST_F(NoiseTest, GoldenFrame) {
    grid("tool\\g", WIDTH + 16, 90);
    load();
    NoiseState s = fresh();
    for (const char* line : {"attr_hadd,100", "attr_hadd_amp,300", "attr_hadd_freq,700", "attr_hadd_rand,50",
                             "attr_hadd_rand_line,20", "attr_hadd_line,3", "attr_blur_rand,20"})
        parse(s, line);
    time_now.store(1234);
    uint64_t hash = 1469598103934665603ull;
    // The trail of one step feeds the next and the hash runs on over all five frames, so an early
    // difference carries through to the end.
    for (int step = 0; step < 5; ++step) {
        call(noise_source, MSG_TICK, 0, &s, nullptr, nullptr, 2);
        for (uint32_t p : render(s)) hash = (hash ^ p) * 1099511628211ull;
    }
    EXPECT_EQ(hash, 14436102324571974967ull);
}
}  // namespace
