// The alfapic source: its list file, the layers' paths, the plain, smoothed and rotozoomed
// draws, the blend modes, the keys and the lines.
#include <cmath>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "gfx/image_cache.h"
#include "gfx/pixel_ops.h"
#include "mixer/mixer.h"
#include "sources/picture/alfapic.h"
#include "tests/sources/picture_fixture.h"
#include "tests/sources/picture_golden.h"

namespace {
// Drives the alfapic source through its module messages and compares frames, path positions, log
// lines and saved lines with expected values. Pictures come from small formulas, and the list the
// source picks from is global, so a test fills it before parsing picture names and the fixture
// empties it afterwards. A typical test takes a fresh state, feeds it parameter lines, sets the
// clock where motion matters and renders one slot. Lines change the same state one after another,
// so their order within a test counts.
uint32_t stripes(int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 5) << 8 | uint32_t((x ^ y) * 3); }
// Alpha falls with the squared distance d from (32, 24): 255 at the centre and 0 once d / 4
// reaches 255. At pixel (0, 0) d is 1024 + 576 = 1600, so the corner is fully transparent.
uint32_t rings(int32_t x, int32_t y) {
    const int32_t d = (x - 32) * (x - 32) + (y - 24) * (y - 24);
    return uint32_t(255 - std::min(255, d / 4)) << 24 | uint32_t(d & 255) << 16 | uint32_t(200) << 8 | uint32_t(d / 8 & 255);
}

class AlfapicTest : public PictureSourceTest {
protected:
    // The list outlives a test and holds plain pointers, so it is emptied before the base fixture
    // cleans up; leftovers would also upset the next test's counts and indices.
    void TearDown() override {
        alfapic_pictures.reset_for_test();
        PictureSourceTest::TearDown();
    }
    // The defaults are read back from the module's own alfapic_block; the local state only gives
    // the call something to point at.
    AlfapicState fresh() {
        AlfapicState s{};
        call(alfapic_source, MSG_DEFAULTS, 0, &s);
        return alfapic_block;
    }
    void parse(AlfapicState& s, const std::string& line) { call(alfapic_source, MSG_PARSE, 0, &s, nullptr, line.c_str()); }
    void message(int m, Picture* picture = nullptr) {
        ModuleCall c;
        c.module_name = "alfapic";
        c.picture = picture;
        alfapic_source(m, &c);
    }
    // Screen-size pictures: "tool\\stripes" opaque, "tool\\rings" with a round alpha.
    void pictures() {
        cached("tool\\stripes", "tool", WIDTH, HEIGHT, PICTURE_COLOR, stripes);
        cached("tool\\rings", "tool", WIDTH, HEIGHT, PICTURE_COLOR, rings);
        message(MSG_POSTLOAD);
    }
    // One render of slot `slot` into its engine frame that starts as `start`; the frame
    // pointers are put back afterwards (blend mode exchanges them).
    std::vector<uint32_t> render(AlfapicState& s, int slot = 0, uint32_t start = 0u) {
        uint32_t* frame = channel_buffers[slot];
        // A known starting colour makes anything the source leaves untouched visible.
        std::fill_n(frame, WIDTH * HEIGHT, start);
        ModuleCall c;
        c.slot = static_cast<uint8_t>(slot);
        c.state = &s;
        c.frame = &frame;
        alfapic_source(MSG_RENDER, &c);
        std::vector<uint32_t> out(frame, frame + WIDTH * HEIGHT);
        // The exchange happens through the local pointer, so channel_buffers itself is unchanged
        // but frame_scratch now holds this slot's buffer. Swapping again undoes that; otherwise
        // the next render would have one buffer as both frame and scratch. The pixels are copied
        // out first.
        if (frame != channel_buffers[slot]) swap_frame_buffers(&frame, &frame_scratch[slot]);
        // The top byte is dropped, so comparisons look at colour only.
        for (uint32_t& p : out) p &= 0xFFFFFF;
        return out;
    }
    static std::vector<uint32_t> flat(uint32_t colour) { return std::vector<uint32_t>(size_t(WIDTH) * HEIGHT, colour); }
};

TEST_F(AlfapicTest, TheListLoadsEveryLineAndRegistersItsPictures) {
    // The list has no comment syntax: ";note" is tried as a file name and logged as an error,
    // while the empty line adds no picture. With missing.tga failing too, two of the entries
    // remain.
    open_pack({{"alfapic\\list.txt", text_bytes("a.tga\n;note\n\nb.tga\nmissing.tga\n")},
               {"alfapic\\a.tga", tga_bytes(8, 8, PICTURE_COLOR, rings)},
               {"alfapic\\b.tga", tga_bytes(8, 8, PICTURE_GREY, [](int32_t x, int32_t) { return uint32_t(x * 30); })}});
    message(MSG_LOAD);
    ASSERT_EQ(alfapic_pictures.size(), 2);
    EXPECT_EQ(img_cache_find("alfapic\\a.tga"), alfapic_pictures.at(0));
    // A grey picture is accepted from the source's own list file, unlike one met in the cache scan
    // below.
    EXPECT_EQ(alfapic_pictures.at(1)->kind, PICTURE_GREY);
    for (const char* line : {"error loading alfapic picture alfapic\\;note", "error loading alfapic picture alfapic\\missing.tga"})
        EXPECT_TRUE(log_has(line)) << line;
    // The scan takes other owners' 32-bit pictures whatever their size; later pictures as they come.
    cached("tool\\wide", "tool", 300, 10, PICTURE_COLOR, stripes);
    cached("tool\\grey", "tool", 8, 8, PICTURE_GREY, stripes);
    message(MSG_POSTLOAD);
    // Only tool\wide is new: the grey one is passed over, and a.tga, although it is in the cache
    // as well, is not listed twice.
    EXPECT_EQ(alfapic_pictures.size(), 3);
    Picture* later = picture(4, 4, PICTURE_COLOR, stripes);
    message(MSG_PICTURE_ADDED, later);
    EXPECT_EQ(alfapic_pictures.at(3), later);
    message(MSG_PICTURE_ADDED, picture(4, 4, PICTURE_GREY, stripes));
    EXPECT_EQ(alfapic_pictures.size(), 4);
}

TEST_F(AlfapicTest, AMissingListLeavesTheListEmptyAndTheFrameBlack) {
    open_pack({{"other.txt", text_bytes("x")}});
    message(MSG_LOAD);
    EXPECT_EQ(alfapic_pictures.size(), 0);
    AlfapicState s = fresh();
    // Starting from magenta proves that the source itself blackens the frame when it has no
    // picture to draw.
    EXPECT_EQ(render(s, 0, 0x00FF00FFu), flat(0u));
    // Stepping through an empty list has to leave the index at 0.
    key(alfapic_source, 0, &s, 'W');
    key(alfapic_source, 0, &s, 'S');
    EXPECT_EQ(s.pic1, 0);
    EXPECT_EQ(s.pic2, 0);
    const std::vector<std::string> saved = save_lines(alfapic_source, &s);
    EXPECT_EQ(saved[10], "pic1,unknown");
    EXPECT_EQ(saved[27], "pic2,unknown");
}

TEST_F(AlfapicTest, PathsEnterHoldAndLeaveLinearlyOrEased) {
    AlfapicState s = fresh();
    // Layer 1 rests at x 100, enters from 50 to its right and leaves by -3010, holding for 200 ms
    // and leaving over 300 ms.
    for (const char* line : {"xx1,100", "xx1s,50", "xx1e,-3010", "time1_still,200", "time1_fade,300", "yy1,7"})
        parse(s, line);
    // The clock is set first because parsing time1_dur stamps time1_start with the current time.
    time_now.store(1000);
    parse(s, "time1_dur,499");  // S = 1000, S + D = 1499, T = 1699
    EXPECT_EQ(s.time1_start, 1000);
    // Linear entry at 1250 is half way: 150 - 50 x 250 / 500 = 125. At 1700 the exit has run 1 of
    // 300 ms, about -10, giving 90; from 1999 on it stays at 100 - 3010 = -2910. Before the start
    // the entry position 150 holds.
    struct Case {
        uint8_t lin;
        int32_t t, x;
    } cases[] = {{1, 900, 150},  {1, 1000, 150}, {1, 1250, 125}, {1, 1499, 100}, {1, 1699, 100}, {1, 1700, 90},
                 {1, 1999, -2910}, {1, 9000, -2910},
                 // Eased: half way the picture is at rest + entry offset x (1 - sin(Q / 2)).
                 {0, 1000, 150}, {0, 1250, 114}, {0, 1499, 100}, {0, 1699, 100}, {0, 1700, 99}};
    // Half way through the eased entry, 50 x (1 - 0.707) is about 14.6, hence 114. The eased exit
    // starts slowly, so 1700 gives 99 where the linear one gives 90.
    for (const Case& c : cases) {
        s.int1_lin = c.lin;
        const AlfapicPlace at = alfapic_place(s, 1, c.t);
        EXPECT_EQ(at.x, c.x) << "lin " << int(c.lin) << " t " << c.t;
        EXPECT_EQ(at.y, 7);
    }
    s.int1_lin = 1;
    EXPECT_FLOAT_EQ(alfapic_place(s, 1, 1250).xf, 150.0f - 50.0f * 250.0f / 500.0f) << "layer 1's float place";
    // Without a duration the layer jumps to rest on the first frame; the wobble adds on top.
    for (const char* line : {"time1_dur,0", "time1_still,100000", "x1addt,1000", "x1add,20", "y1addt,-1000", "y1add,4"})
        parse(s, line);
    const AlfapicPlace at = alfapic_place(s, 1, 1250);
    // 1250 is a quarter period past a whole 1000 ms turn, where the sine is 1, so the full 20 is
    // added to the resting 100.
    EXPECT_EQ(at.x, 120);
    EXPECT_EQ(at.y, 7 - 4) << "a negative period: sin of 250 over -1000";
    EXPECT_FLOAT_EQ(at.xf, 100.0f) << "the float place is not wobbled";
    EXPECT_EQ(alfapic_place(s, 2, 1250).x, 0) << "layer 2 keeps its own path";
}

TEST_F(AlfapicTest, BlendModesCombineLayerOneWithLayerTwoInTheSlotFrame) {
    pictures();
    AlfapicState s = fresh();
    for (const char* line : {"pic1,tool\\stripes", "pic2,tool\\rings", "level,100"}) parse(s, line);
    // Each layer is rendered alone, before blend_mode is turned on, to serve as input for the
    // expected mixes.
    s.on1 = 0;
    const std::vector<uint32_t> layer2 = render(s, 1);
    s.on1 = 1, s.on2 = 0;
    const std::vector<uint32_t> layer1 = render(s, 1);
    s.on2 = 1;
    parse(s, "blend_mode,1");
    // Recomputes the expected frame with the frame routines directly. It works on copies, because
    // the routines write into their arguments and every type must start from the same two layers.
    auto combined = [&](int blend) {
        std::vector<uint32_t> a(layer1), b(layer2);
        const int32_t L = 100;
        switch (blend) {
            case 0: gfx_frame_blend(a.data(), b.data(), L, -1); break;
            // The ramp has to be built before the blend reads its weights; the comma operator
            // keeps that order.
            case 1: fader_build_key_ramp(1, 0), gfx_frame_blend_lumakey(key_ramps[1].weights, a.data(), b.data(), L, -1); break;
            case 2: frame_lumashade(1, a.data(), b.data(), L); break;
            case 3: gfx_frame_xfade_mul(a.data(), b.data(), L); break;
            case 4: gfx_frame_xfade_add(a.data(), b.data(), L, -1); break;
            case 5: gfx_frame_xfade_add2(a.data(), b.data(), L, -1); break;
            case 6: gfx_frame_xfade_sub(a.data(), b.data(), L); break;
            // This routine leaves its result in b, so it is copied to a, which the lambda returns.
            case 7: gfx_frame_displace(b.data(), a.data(), b.data(), L), a = b; break;
            case 8: frame_key_bright(a.data(), b.data(), L); break;
            // The dark key takes the level reversed, here 255 - 100 = 155.
            case 9: frame_key_dark(a.data(), b.data(), 255 - L); break;
        }
        for (uint32_t& p : a) p &= 0xFFFFFF;
        return a;
    };
    for (int blend = 0; blend <= 9; ++blend) {
        parse(s, "blend," + std::to_string(blend));
        EXPECT_EQ(render(s, 1), combined(blend)) << "blend " << blend;
    }
    // The upper half of type 7 blends the displaced layer 2 back toward layer 1.
    parse(s, "level,200");
    parse(s, "blend,7");
    std::vector<uint32_t> a(layer1), b(layer2);
    // Above the middle the displacement weakens again: level 200 passes 255 - 200 = 55, where
    // level 100 was passed as it is.
    gfx_frame_displace(b.data(), a.data(), b.data(), 55);
    gfx_frame_blend(b.data(), a.data(), 144, -1);
    for (uint32_t& p : b) p &= 0xFFFFFF;
    EXPECT_EQ(render(s, 1), b);
    for (const char* line : {"level,255", "level,0", "blend,10"}) {
        // The level goes back to 100 each time, so that "blend,10" is tried at a level that would
        // otherwise mix, not at the 0 left by the case before.
        parse(s, "level,100");
        parse(s, line);
        EXPECT_EQ(render(s, 1), layer1) << line << ": layer 1 alone";
    }
    // Were both layers alike, the checks for layer 1 alone could not tell them apart.
    EXPECT_NE(layer1, layer2);
}

TEST_F(AlfapicTest, BlendModeStartsLayerOneFromBlackOnEveryPath) {
    pictures();
    AlfapicState s = fresh();
    for (const char* line : {"blend_mode,1", "level,255", "on1,0"}) parse(s, line);
    // The scratch frame is dirtied by hand, since render only fills the slot's own frame. Level
    // 255 shows layer 1 alone, so a leftover grey would reach the result.
    std::fill_n(frame_scratch[0], WIDTH * HEIGHT, 0x00777777u);
    EXPECT_EQ(render(s), flat(0u)) << "layer 1 off";
    // Dirtied again because the render before has used the buffer.
    std::fill_n(frame_scratch[0], WIDTH * HEIGHT, 0x00777777u);
    parse(s, "on1,1");
    parse(s, "roto1,1");
    parse(s, "pic1,tool\\rings");
    const std::vector<uint32_t> turned = render(s);
    // Rings is transparent in its corners, so these pixels show what lay under the layer.
    for (uint32_t p : {turned[0], turned[WIDTH - 1], turned[WIDTH * HEIGHT - 1]}) EXPECT_EQ(p, 0u) << "corners";
}

TEST_F(AlfapicTest, PlainDrawsPanInsideThePictureAndGreyPicturesNeverTurn) {
    // Each pixel stores its column number, so frame pixel 0 tells directly how far the picture was
    // panned.
    cached("tool\\wide", "tool", 3 * WIDTH, HEIGHT, PICTURE_COLOR, [](int32_t x, int32_t) { return 0xFF000000u | uint32_t(x); });
    cached("tool\\grey", "tool", 8, 8, PICTURE_GREY, [](int32_t, int32_t) { return 0x80u; });
    message(MSG_POSTLOAD);
    ASSERT_EQ(alfapic_pictures.size(), 1) << "grey cache pictures are not taken";
    AlfapicState s = fresh();
    s.on2 = 0;
    // 0 to 1024 spans the pan range: 1024 reaches column 128 and 512 half of it, 64. Values beyond
    // either end, 5000 and -300, are held at 128 and 0.
    struct Case {
        const char* x1;
        uint32_t first;  // frame pixel 0: the picture column shown at x 0 (its blue byte)
    } cases[] = {{"x1,0", 0}, {"x1,512", 64}, {"x1,1024", 128}, {"x1,5000", 128}, {"x1,-300", 0}};
    for (const Case& c : cases) {
        parse(s, c.x1);
        EXPECT_EQ(render(s)[0], c.first) << c.x1;
    }
    // A grey list picture: drawn plain, without pan; rotozoomed it leaves the layer empty.
    Picture* grey = picture(8, 8, PICTURE_GREY, [](int32_t, int32_t) { return 0x80u; });
    // Appended directly, because neither the scan nor MSG_PICTURE_ADDED takes a grey picture. It
    // follows tool\wide and so has index 1.
    alfapic_pictures.append(grey);
    s.pic1 = 1;
    EXPECT_EQ(render(s)[0], 0x808080u);
    // Pixel 8 is the first one to the right of the 8-pixel picture.
    EXPECT_EQ(render(s)[8], 0u);
    parse(s, "roto1,1");
    EXPECT_EQ(render(s), flat(0u));
}

TEST_F(AlfapicTest, KeysStepPicturesAndBlendTypesWithWrapAround) {
    pictures();
    AlfapicState s = fresh();
    // Each case sets its own starting value, so none depends on the one before. With two pictures
    // in the list, a step either way lands on the other one; Z and X wrap between blend types 0
    // and 9.
    struct Case {
        uint8_t key;
        int32_t AlfapicState::*field;
        int32_t from, to;
    } cases[] = {{'Q', &AlfapicState::pic1, 0, 1}, {'W', &AlfapicState::pic1, 1, 0}, {'S', &AlfapicState::pic2, 1, 0},
                 {'A', &AlfapicState::pic2, 0, 1}, {'Z', &AlfapicState::blend, 0, 9}, {'X', &AlfapicState::blend, 9, 0},
                 {'X', &AlfapicState::blend, 4, 5}};
    for (const Case& c : cases) {
        s.*c.field = c.from;
        key(alfapic_source, 0, &s, c.key);
        EXPECT_EQ(s.*c.field, c.to) << c.key << " at " << c.from;
    }
    // With the last argument true the key is ignored, and blend keeps the 5 left by the last case.
    key(alfapic_source, 0, &s, 'X', true);
    EXPECT_EQ(s.blend, 5);
}

TEST_F(AlfapicTest, PictureKeysTakeCacheNamesAndTheLinesRoundTrip) {
    pictures();
    cached("elsewhere\\p", "tool", 4, 4, PICTURE_COLOR, stripes);  // in the cache, not in the list
    AlfapicState s = fresh();
    // The short key "pic" sets layer 1's picture.
    parse(s, "pic,tool\\rings");
    EXPECT_EQ(s.pic1, 1);
    parse(s, "pic1,0");
    EXPECT_TRUE(log_has("Alfapic: image1 0 not found")) << "a number is a name too";
    parse(s, "pic2,nowhere");
    EXPECT_TRUE(log_has("Alfapic: image2 nowhere not found"));
    // Taken here to show that a name found in the cache but not in the list leaves pic2 alone
    // without logging anything.
    const size_t logged = log_size();
    parse(s, "pic2,elsewhere\\p");
    EXPECT_EQ(s.pic2, 0);
    EXPECT_EQ(log_size(), logged);
    // Trailing letters after a number are ignored, and out-of-range values are treated per key:
    // overlay 999 is held at 255, smooth 3 becomes 1, on2 keeps 258 - 256 = 2, and alfa1 keeps
    // 300.
    for (const char* line : {"roto1_time,500s", "roto2_scale,-7s", "on2,258", "smooth,3", "overlay,999", "level,-5",
                             "xx2e,12x", "time2_fade,44", "int2_lin,0", "blend,12", "alfa1,300"})
        parse(s, line);
    EXPECT_EQ(s.roto1_time, 500);
    EXPECT_EQ(s.on2, 2) << "the low byte";
    EXPECT_EQ(s.smooth, 1);
    EXPECT_EQ(s.overlay, 255);
    EXPECT_EQ(s.xx2e, 12);
    const std::vector<std::string> saved = save_lines(alfapic_source, &s);
    // The count and the fixed positions below pin the order of the saved lines, so a new or moved
    // key changes them.
    ASSERT_EQ(saved.size(), 56u);
    EXPECT_EQ(saved[0], "overlay,255");
    EXPECT_EQ(saved[10], "pic1,tool\\rings");
    EXPECT_EQ(saved[44], "alfa1,300");
    EXPECT_EQ(saved[46], "roto1_time,500s");
    EXPECT_EQ(saved[55], "roto2_scale,-7s");
    // Comparing a second save with the first shows that parsing loses nothing that the lines hold.
    // The pictures are still listed here, so their names resolve.
    AlfapicState back = fresh();
    for (const std::string& line : saved) parse(back, line);
    EXPECT_EQ(save_lines(alfapic_source, &back), saved);
}

TEST_F(AlfapicTest, EachDrawKindGivesItsOwnFixedFrame) {
    pictures();
    AlfapicState s = fresh();
    for (const char* line : {"pic1,tool\\rings", "pic2,tool\\stripes", "x1,512", "y1,512", "xx1,5", "yy1,-3", "xx1s,40", "time1_dur,1000",
                             "alfa1,200", "alfa2,120", "xx2,-9", "y2add,6", "y2addt,700"})
        parse(s, line);
    // Set after the lines, because time1_dur has already stamped its start; the path and wobble
    // depend on the clock, so the prints hold for this time only.
    time_now.store(333);
    struct Case {
        const char* line;
        uint64_t print;
    } cases[] = {{"smooth,0", 0xf249ef38cec98c39ull},
                 {"smooth,1", 0x5fb5b8bb672f2e7dull},
                 {"int1_lin,0", 0x4acb9b04986073fbull},
                 {"roto1,1", 0xabf6ea71c62b37bcull},
                 {"roto1_angle_add,900s", 0x7cde5b79f3062095ull},
                 {"roto1_time,300s", 0x7cde5b79f3062095ull},  // t mod 300 = 33: no swing yet without an amplitude
                 {"roto1_time_angle,77s", 0xc90bea8dfd041003ull},
                 {"roto2,1", 0x7436c5da180cfdc8ull}};
    for (const Case& c : cases) {
        parse(s, c.line);
        const std::vector<uint32_t> frame = render(s);
        EXPECT_EQ(frame_print(frame), c.print) << c.line << ": 0x" << std::hex << frame_print(frame);
        // A second render must match, so drawing leaves nothing behind in the state that alters
        // the next frame.
        EXPECT_EQ(render(s), frame);
        EXPECT_NE(frame, flat(0u)) << c.line;
    }
}
}  // namespace
