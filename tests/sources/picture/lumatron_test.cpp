// The lumatron source: the luminance windows, the layer offsets, the keys and the lines.
#include <string>
#include <vector>

#include "core/engine.h"
#include "sources/picture/lumatron.h"
#include "tests/sources/picture_fixture.h"
#include "tests/sources/picture_golden.h"

namespace {
// Left half black (luminance 0), right half a grey ramp of luminance 7..230; the second
// picture red.
uint32_t split(int32_t x, int32_t y) {
    // Multiplying by 0x010101 copies one grey value into all three colour bytes. The largest value
    // is 8 + 31 x 7 + 7 = 232, so no byte carries into the next and the ramp stays below the 254
    // used as an unreachable window.
    return x < 32 ? 0xFF000000u : 0xFF000000u | 0x010101u * uint32_t(8 + (x - 32) * 7 + y % 8);
}

// Works like a small host for the source: pictures() fills the cache and has it listed, fresh()
// hands out a copy of the default state, and render() returns only the colour bytes. Window
// bounds, offsets and speeds are set as fields, since no parameter line reaches them.
class LumatronTest : public PictureSourceTest {
protected:
    void TearDown() override {
        lumatron_pictures.reset_for_test();
        PictureSourceTest::TearDown();
    }
    LumatronState fresh() {
        LumatronState s{};
        // The defaults are taken from lumatron_block after this call; the local s only serves as
        // the argument.
        call(lumatron_source, MSG_DEFAULTS, 0, &s);
        return lumatron_block;
    }
    void parse(LumatronState& s, const std::string& line) { call(lumatron_source, MSG_PARSE, 0, &s, nullptr, line.c_str()); }
    void pictures() {
        cached("tool\\split", "tool", WIDTH, HEIGHT, PICTURE_COLOR, split);
        cached("tool\\red", "tool", WIDTH, HEIGHT, PICTURE_COLOR, [](int32_t, int32_t) { return 0xFFFF0000u; });
        cached("tool\\small", "tool", WIDTH / 2, HEIGHT, PICTURE_COLOR, split);  // not screen size
        ModuleCall c;
        lumatron_source(MSG_POSTLOAD, &c);
    }
    // The start colour marks a frame that was left alone, which a black start could not tell from
    // an empty composition.
    std::vector<uint32_t> render(LumatronState& s, int slot = 0, uint32_t start = 0x00ABCDEFu) {
        std::vector<uint32_t> frame(size_t(WIDTH) * HEIGHT, start);
        call(lumatron_source, MSG_RENDER, slot, &s, frame.data());
        for (uint32_t& p : frame) p &= 0xFFFFFF;
        return frame;
    }
};

TEST_F(LumatronTest, WindowsKeyTheLayersByThePictureOnesLuminance) {
    pictures();
    // Three pictures were cached, but the one of half width is left out. The split picture becomes
    // index 0 and the red one index 1.
    ASSERT_EQ(lumatron_pictures.size(), 2);
    LumatronState s = fresh();
    parse(s, "pic2,tool\\red");
    struct Case {
        // Both windows test the luminance of picture 1, even for the layer that shows picture 2. A
        // window with lo above hi, such as 1 to 0, matches nothing and switches its layer off.
        int32_t lo1, hi1, lo2, hi2;
        const char* what;
        uint32_t (*expect)(int32_t x, int32_t y);
    } cases[] = {
        {0, 0, 0, 0, "defaults: only luminance 0 draws, from picture 2",
         [](int32_t x, int32_t) { return x < 32 ? 0xFF0000u : 0u; }},
        {0, 255, 1, 0, "the whole first picture", [](int32_t x, int32_t y) { return split(x, y) & 0xFFFFFF; }},
        {254, 255, 1, 0, "luminance never reaches 254", [](int32_t, int32_t) { return 0u; }},
        {200, 100, 1, 0, "lo above hi", [](int32_t, int32_t) { return 0u; }},
        {256 + 1, 511, 1, 255, "low 8 bits; picture 2 over picture 1",
         [](int32_t x, int32_t) { return x < 32 ? 0u : 0xFF0000u; }},
    };
    for (const Case& c : cases) {
        // Only the low byte of a bound counts: 257 and 511 act as 1 and 255, so the black half
        // with luminance 0 falls outside.
        s.lo1 = c.lo1, s.hi1 = c.hi1, s.lo2 = c.lo2, s.hi2 = c.hi2;
        std::vector<uint32_t> expected(size_t(WIDTH) * HEIGHT);
        for (int32_t y = 0; y < HEIGHT; ++y)
            for (int32_t x = 0; x < WIDTH; ++x) expected[size_t(y) * WIDTH + x] = c.expect(x, y);
        EXPECT_EQ(render(s), expected) << c.what;
    }
}

TEST_F(LumatronTest, OffsetsShiftTheLayersAndTheTickWrapsThemOnce) {
    pictures();
    LumatronState s = fresh();
    s.hi1 = 255;
    // An empty window for the second layer, so that only the shifted first one shows.
    s.lo2 = 1, s.hi2 = 0;
    s.pos1_x = 10;
    const std::vector<uint32_t> frame = render(s);
    // The ramp repeats every 8 rows; a step of 7 visits different phases of it without comparing
    // each row.
    for (int32_t y = 0; y < HEIGHT; y += 7)
        for (int32_t x = 0; x < WIDTH; ++x)
            EXPECT_EQ(frame[size_t(y) * WIDTH + x], x < 10 ? 0u : split(x - 10, y) & 0xFFFFFF) << x << "," << y;
    s.speed1_x = 200;
    s.speed2_y = -5;
    call(lumatron_source, MSG_TICK, 0, &s, nullptr, nullptr, 1);
    // 10 + 200 = 210, and one wrap takes off 64. The 146 left is still past the right edge, so the
    // layer stays out of view until later ticks bring it back.
    EXPECT_EQ(s.pos1_x, 10 + 200 - WIDTH) << "one wrap only";
    EXPECT_EQ(s.pos2_y, HEIGHT - 5);
    EXPECT_EQ(render(s), std::vector<uint32_t>(size_t(WIDTH) * HEIGHT, 0u)) << "the layer lies beyond the frame";
    s.speed1_x = -50;
    call(lumatron_source, MSG_TICK, 0, &s, nullptr, nullptr, 2);
    // Two steps in one tick move twice the speed: 146 - 2 x 50 = 46, which needs no wrap.
    EXPECT_EQ(s.pos1_x, 146 - 100);
}

TEST_F(LumatronTest, AnUnresolvedChoiceComposesNothingAndLeavesTheFrame) {
    pictures();
    LumatronState s = fresh();
    s.hi1 = 255;
    // Index 1 because this test draws from slot 1; each slot has a kept frame of its own.
    std::fill_n(frame_scratch3[1], WIDTH * HEIGHT, 0x00101010u);
    parse(s, "pic2,-2");  // slot 1's own channel
    // The first choice still resolves and its window is fully open, yet nothing of it is drawn:
    // one unresolved choice stops the whole composition.
    EXPECT_EQ(render(s, 1), std::vector<uint32_t>(size_t(WIDTH) * HEIGHT, 0x101010u)) << "the kept frame";
    parse(s, "keep_bg,0");
    EXPECT_EQ(render(s, 1), std::vector<uint32_t>(size_t(WIDTH) * HEIGHT, 0xABCDEFu)) << "what the frame held";
    fill_channel(0, 0xFF204060u);
    // Seen from slot 1, channel 1 is another slot's output, so the choice resolves, unlike -2
    // above.
    parse(s, "pic1,-1");
    parse(s, "pic2,-1");
    EXPECT_EQ(render(s, 1), std::vector<uint32_t>(size_t(WIDTH) * HEIGHT, 0x204060u)) << "channel 1's frame";
    parse(s, "keep_bg,1");
    render(s, 1);
    // The buffer held 0x101010 at the start of the test, so this colour shows that the render
    // wrote its result back.
    EXPECT_EQ(frame_scratch3[1][5] & 0xFFFFFF, 0x204060u) << "the result is kept";
}

TEST_F(LumatronTest, KeysStepBothChoices) {
    pictures();
    LumatronState s = fresh();
    // The last index of a list of two, so the next step up has to wrap to -4, the lowest channel.
    s.pic1 = 1;
    key(lumatron_source, 0, &s, 'X');
    EXPECT_EQ(s.pic1, -4);
    EXPECT_EQ(s.pic2, -4);
    key(lumatron_source, 0, &s, 'Z');
    EXPECT_EQ(s.pic1, 1);
    EXPECT_EQ(s.pic2, 1);
    key(lumatron_source, 0, &s, 'S');
    EXPECT_EQ(s.pic2, -4);
    key(lumatron_source, 0, &s, 'Q', true);
    EXPECT_EQ(s.pic1, 1);
}

TEST_F(LumatronTest, OnlyPicturesKeepAndColoursAreLinesAndTheyRoundTrip) {
    pictures();
    LumatronState s = fresh();
    // Set directly, then addressed by lines of the same names. Values that differ from those in
    // the lines show that the lines are ignored.
    s.lo1 = 9, s.hi1 = 99, s.pos1_x = 5, s.speed1_x = 3;
    for (const char* line : {"lo1,0", "hi1,1", "pos1_x,0", "speed1_x,0", "pic1,tool\\red", "pic2,-3", "keep_bg,5",
                             "overlay,1", "col_g,300", "col_b,-4", "pic1,nothing"})
        parse(s, line);
    EXPECT_TRUE(log_has("lumatron: image nothing not found"));
    EXPECT_EQ(s.lo1, 9);
    EXPECT_EQ(s.hi1, 99);
    EXPECT_EQ(s.pos1_x, 5);
    EXPECT_EQ(s.speed1_x, 3);
    const std::vector<std::string> saved = save_lines(lumatron_source, &s);
    // Comparing the whole list fixes the order and also shows that no window, offset or speed is
    // saved. The out-of-range numbers come back clamped: 5 to 1, 300 to 255 and -4 to 0.
    EXPECT_EQ(saved, (std::vector<std::string>{"pic1,tool\\red", "pic2,-3", "keep_bg,1", "overlay,1", "col_r,255",
                                               "col_g,255", "col_b,0"}));
    LumatronState back = fresh();
    for (const std::string& line : saved) parse(back, line);
    EXPECT_EQ(save_lines(lumatron_source, &back), saved);
    parse(s, "pic1,tool\\small");  // in the cache but never listed
    // The name exists in the cache, but lookups go through the list, so the earlier choice of the
    // red picture stands.
    EXPECT_EQ(s.pic1, 1);
}

TEST_F(LumatronTest, TheCompositionIsTheSameFrameForTheSameState) {
    pictures();
    LumatronState s = fresh();
    // The windows overlap from 100 to 200 and the offsets all differ, so the fingerprint covers
    // the stacking order and both shifts at once.
    s.lo1 = 40, s.hi1 = 200, s.lo2 = 100, s.hi2 = 253, s.pos1_x = 3, s.pos1_y = 5, s.pos2_x = 17, s.pos2_y = 1;
    parse(s, "pic2,tool\\red");
    const std::vector<uint32_t> frame = render(s);
    EXPECT_EQ(frame_print(frame), 0xa1de2ddd29ea1cafull) << std::hex << frame_print(frame);
    // The same state is drawn again without a copy, so this also fails if a render alters the
    // state in a way that shows.
    EXPECT_EQ(render(s), frame);
}
}  // namespace
