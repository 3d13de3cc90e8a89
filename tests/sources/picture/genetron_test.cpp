// The genetron source: where the three types put their boxes, the rows of squares, the tick,
// the keys and the parameter lines.
#include <cmath>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "platform/crt_rand.h"
#include "sources/picture/genetron.h"
#include "tests/sources/picture_fixture.h"
#include "tests/sources/picture_golden.h"

namespace {
// Hashes a position into a noise pixel with unsigned arithmetic, which wraps by definition, so the
// same picture comes out in each run and the stored frame fingerprints can hold. The two
// coordinates have different multipliers, so swapping the arguments gives a different picture.
uint32_t grain(int32_t x, int32_t y) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Drives the source through its messages alone. A test caches pictures, has scan() list them,
// takes a state from fresh(), changes it with parse() and draws it with render(). The picture list
// and genetron_block are globals, so a state is held by value and the list is emptied after each
// test.
class GenetronTest : public PictureSourceTest {
protected:
    void TearDown() override {
        // The list outlives the fixture object. Left filled, it would break the next test that
        // counts on an empty one, such as the first half of the key test.
        genetron_pictures.reset_for_test();
        PictureSourceTest::TearDown();
    }
    GenetronState fresh() {
        GenetronState s{};
        call(genetron_source, MSG_DEFAULTS, 0, &s);
        // The defaults are read from genetron_block, not from the s that was passed in. The return
        // copies them, so later changes to the test's state do not reach the global.
        return genetron_block;
    }
    void parse(GenetronState& s, const std::string& line) { call(genetron_source, MSG_PARSE, 0, &s, nullptr, line.c_str()); }
    // Names and indices resolve against the list built here, so this has to run after the cached()
    // calls and again when a picture is added later.
    void scan() {
        ModuleCall c;
        c.module_name = "genetron";
        genetron_source(MSG_POSTLOAD, &c);
    }
    // Two screen pictures: the first of one colour (or grain), the second black (no squares).
    void pictures_of(uint32_t first) {
        // A first of 0 selects the noise, so plain black cannot be asked for here; that is what
        // the second picture is for. In list order the three get the indices 0, 1 and 2.
        cached("tool\\first", "tool", screen_width, screen_height, PICTURE_COLOR,
               [first](int32_t x, int32_t y) { return first ? first : grain(x, y); });
        cached("tool\\black", "tool", screen_width, screen_height, PICTURE_COLOR, [](int32_t, int32_t) { return 0u; });
        cached("tool\\grain", "tool", screen_width, screen_height, PICTURE_COLOR,
               [](int32_t x, int32_t y) { return grain(y, x); });
        scan();
    }
    // Takes the state by reference because drawing can change it: type 2 moves its points during
    // the render. A test that draws the same state twice has to render copies.
    std::vector<uint32_t> render(GenetronState& s, int slot = 0) {
        // Starts out white, so a pixel the source never wrote cannot pass for its black
        // background.
        std::vector<uint32_t> frame(size_t(screen_width) * screen_height, 0x00FFFFFFu);
        call(genetron_source, MSG_RENDER, slot, &s, frame.data());
        return frame;
    }
    uint32_t rgb(const std::vector<uint32_t>& frame, int32_t x, int32_t y) {
        return frame[size_t(y) * screen_width + x] & 0xFFFFFF;
    }
};

TEST_F(GenetronTest, GridBoxesSitAtTheCellPlusTheColourOffset) {
    // Default state: angles 0, scale 256, no scroll: cell (x, y)'s box at ((x + ox) mod W,
    // (y + oy) mod H), cut at the left and top where the remainder is negative.
    struct Case {
        uint32_t pixel;  // r, g, b = b2, b1, b0
        int32_t dx, dy;  // ox and oy of that colour
    } cases[] = {{0x010081u, 1, 128}, {0x000085u, 5, -128}, {0x02017Fu, -1 | 256, 1 + 512 - 128}};
    for (const Case& c : cases) {
        genetron_pictures.reset_for_test();
        reset(WIDTH, HEIGHT);
        pictures_of(c.pixel);
        GenetronState s = fresh();
        parse(s, "pic2,tool\\black");
        const uint32_t b0 = c.pixel & 255, b1 = c.pixel >> 8 & 255, b2 = c.pixel >> 16;
        // For 0x010081 the bytes are 129, 0 and 1: their sum 130 x 32 >> 9 gives a width of 8, and
        // their exclusive or 128 x 32 >> 9 a height of 8. Both are distances to the last pixel, so
        // such a box covers 9 x 9 pixels.
        const int32_t bw0 = int32_t((b0 + b1 + b2) * 32) >> 9, bh0 = int32_t((b0 ^ b1 ^ b2) * 32) >> 9;
        std::vector<uint32_t> expected(size_t(WIDTH) * HEIGHT, 0);
        // With 64 x 48 the steps are 8 and 5. Five does not divide 64, so x runs 0, 5 ... 60 and
        // gives thirteen columns, not twelve.
        for (int32_t y = 0; y < HEIGHT; y += HEIGHT / 6)
            for (int32_t x = 0; x < WIDTH; x += WIDTH / 12) {
                // The C++ remainder keeps the sign of its left side, so a negative offset can
                // leave the box before the edge. With dy -128, y 0 gives -32 and y 32 gives 0.
                int32_t px = (x + c.dx) % WIDTH, py = (y + c.dy) % HEIGHT, bw = bw0, bh = bh0;
                // Cutting takes the hidden part off the size before moving the corner to 0: px -1
                // with width 8 becomes px 0 with width 7, and the right edge stays at 7.
                if (px < 0) bw += px, px = 0;
                if (py < 0) bh += py, py = 0;
                // Ends the box on the last column. At px 61 a width of 8 becomes 2, which covers
                // 61 to 63.
                if (px + bw >= WIDTH) bw = WIDTH - 1 - px;
                if (py + bh >= HEIGHT) bh = HEIGHT - 1 - py;
                // A size of exactly 0 is skipped too, although the inclusive loops below would
                // paint one row for it. With dy -128 the cells at y 24 come to py -8 and height 0,
                // and they draw nothing.
                if (bw <= 0 || bh <= 0) continue;
                for (int32_t j = py; j <= py + bh; ++j)
                    for (int32_t i = px; i <= px + bw; ++i) expected[size_t(j) * WIDTH + i] = c.pixel;
            }
        std::vector<uint32_t> frame = render(s);
        for (uint32_t& p : frame) p &= 0xFFFFFF;
        EXPECT_EQ(frame, expected) << std::hex << c.pixel;
    }
}

TEST_F(GenetronTest, LinesDivideTheirSumsByTwelveWhateverTheCellCount) {
    // The size has to change before the pictures are made, since pictures_of() takes their size
    // from the screen.
    reset(1280, 720);
    pictures_of(0x010081u);  // ox 1, oy 128, boxes 8 x 8
    GenetronState s = fresh();
    parse(s, "type,1");
    parse(s, "pic2,tool\\black");
    // Cells 106 wide, 13 a row: the sum of x + 1 over them is 8281, over 12 gives 690 (13
    // would give 637); the widths 12 x 8 + 6 (the last one cut at the edge) give 8.
    const std::vector<uint32_t> frame = render(s);
    // Grid boxes would cover rows 8 to 16, 128 to 136, 248 to 256 and so on in steps of 120. These
    // three rows lie between them, so colour found here shows a line running down the frame.
    for (int32_t y : {140, 300, 700}) {
        EXPECT_EQ(rgb(frame, 690, y), 0x010081u) << y;
        EXPECT_EQ(rgb(frame, 698, y), 0x010081u) << y;
        EXPECT_EQ(rgb(frame, 689, y), 0u) << y;
        EXPECT_EQ(rgb(frame, 699, y), 0u) << y;
        EXPECT_EQ(rgb(frame, 637, y), 0u) << y;
    }
}

TEST_F(GenetronTest, DriftMovesEachPointOncePerCellThatUsesIt) {
    pictures_of(0x0000C8u);  // b0 200: 8/256 x 200 = 6.25 pixels a use
    GenetronState s = fresh();
    parse(s, "type,2");
    parse(s, "pic2,tool\\black");
    // Cell 12 of the first row and cell 0 of the second both use point 12, while point 1 has one
    // user. From the same start they show one move against two: 10 + 6.25 and 10 + 2 x 6.25.
    for (int k : {1, 12}) s.points[k] = {10.0f, 10.0f};
    render(s);
    // 64 / 12 = 5: thirteen cells a row, the thirteenth sharing the next row's first point.
    EXPECT_FLOAT_EQ(s.points[1].x, 16.25f);
    EXPECT_FLOAT_EQ(s.points[12].x, 22.5f);
    EXPECT_FLOAT_EQ(s.points[1].y, 10.0f - 8.0f / 256.0f * 0.0f);
    // Placed just before the right edge, so that one move crosses it: 63 + 6.25 = 69.25, less 64
    // leaves 5.25.
    s.points[1] = {63.0f, 0.0f};
    parse(s, "pos_yspeed,-256");
    render(s);
    EXPECT_FLOAT_EQ(s.points[1].x, 63.0f + 6.25f - 64.0f) << "one wrap at the right";
    EXPECT_FLOAT_EQ(s.points[1].y, 0.0f) << "b1 0 with cross_y 0 does not move it";
}

TEST_F(GenetronTest, ScaleZeroPutsEveryBoxAtTheCentre) {
    pictures_of(0x010081u);
    GenetronState s = fresh();
    parse(s, "pic2,tool\\black");
    parse(s, "scale,0");
    const std::vector<uint32_t> frame = render(s);
    // The scale takes the colour offsets to zero along with the cell positions: the one visible
    // box starts at exactly (32, 24), although this colour has offsets of 1 and 128. Its size is
    // not scaled and stays 9 x 9.
    for (int32_t y = 0; y < HEIGHT; ++y)
        for (int32_t x = 0; x < WIDTH; ++x) {
            const bool inside = x >= 32 && x <= 40 && y >= 24 && y <= 32;
            EXPECT_EQ(rgb(frame, x, y), inside ? 0x010081u : 0u) << x << "," << y;
        }
}

TEST_F(GenetronTest, RowsOfSquaresRunFromEachBoxAndWrapOnTheSameLine) {
    // A bright second picture: every box starts a row of 255 x row_len / 768 squares.
    pictures_of(0x010081u);
    cached("tool\\white", "tool", WIDTH, HEIGHT, PICTURE_COLOR, [](int32_t, int32_t) { return 0xFFFFFFFFu; });
    // pictures_of() has already scanned, but before this picture existed. Without a second scan
    // the name in the next pic2 line would not be found.
    scan();
    GenetronState s = fresh();
    parse(s, "pic2,tool\\white");
    parse(s, "alfa,255");
    // Two squares of 1 pixel a row, cells 16 apart so that the boxes stay apart.
    for (const char* line : {"row_len,3", "row_wid,2", "len_x,4"}) parse(s, line);
    const std::vector<uint32_t> frame = render(s);
    // The cell at (0, 0): its box covers x 1..9 from row 32; the squares follow at 10 and 11.
    EXPECT_EQ(rgb(frame, 9, 32), 0x010081u);
    EXPECT_EQ(rgb(frame, 10, 32), 0xFFFFFFu);
    EXPECT_EQ(rgb(frame, 11, 32), 0xFFFFFFu);
    // The next cell's box starts at column 17, so a lit pixel here could only come from a third
    // square. At the default spacing of 5 the neighbouring boxes would cover these columns.
    EXPECT_EQ(rgb(frame, 12, 32), 0u);
    // A dark second picture gives no squares at all.
    parse(s, "pic2,tool\\black");
    const std::vector<uint32_t> plain = render(s);
    EXPECT_EQ(rgb(plain, 10, 32), 0u);
}

TEST_F(GenetronTest, EachTypeDrawsTheSameFrameForTheSameStateAndTime) {
    pictures_of(0);
    // Seeded before fresh(), so that whatever the defaults draw from the generator repeats from
    // run to run. The fingerprints below depend on this order.
    crt_srand(11);
    GenetronState s = fresh();
    for (const char* line : {"pic1,tool\\first", "pic2,tool\\grain", "rot_ang1,40", "rot_ang2,-90", "rot_ang3,17",
                             "scale,300", "row_len,64", "row_wid,12", "cross2_x,-100", "cross3_y,200", "alfa,200",
                             "pos_x,7", "pos_y,3", "len_x,9", "len_y,7"})
        parse(s, line);
    // The clock is part of the input to the frame, so it is pinned before any render.
    time_now.store(12345);
    struct Case {
        int type;
        uint64_t print;
    } cases[] = {{0, 0x75a70104d92821cbull}, {1, 0xeaa21a67ff01a0a6ull}, {2, 0x0ccb24a985c1813cull}};
    for (const Case& c : cases) {
        parse(s, "type," + std::to_string(c.type));
        // Each render gets its own copy of s, because type 2 writes moved points back into the
        // state. Rendering s itself would make the second frame start from other points and would
        // carry them into the next case.
        GenetronState copy = s;
        const std::vector<uint32_t> frame = render(copy);
        EXPECT_EQ(frame_print(frame), c.print) << "type " << c.type << ": 0x" << std::hex << frame_print(frame);
        GenetronState again = s;
        EXPECT_EQ(render(again), frame);
    }
}

TEST_F(GenetronTest, WithoutPicturesOnlyTheFillOrTheKeptFrameShows) {
    GenetronState s = fresh();
    parse(s, "col_r,10");
    parse(s, "col_b,30");
    // The colour packs red above green above blue: 10 is 0x0A, the green left at 0 is 00, and 30
    // is 0x1E.
    EXPECT_EQ(render(s), std::vector<uint32_t>(size_t(WIDTH) * HEIGHT, 0x000A001Eu));
    // Planted after the first render, so that 0x445566 in the next one can only come from slot 0's
    // kept frame.
    std::fill_n(frame_scratch3[0], WIDTH * HEIGHT, 0x00445566u);
    parse(s, "clear_bg,0");
    EXPECT_EQ(render(s), std::vector<uint32_t>(size_t(WIDTH) * HEIGHT, 0x00445566u));
    fill_channel(0, 0xFF808080u);
    // Choice -1 means channel 1, which is slot 0. Drawn from slot 0 that is the source's own
    // output, and it counts as no picture even though the channel has just been filled.
    parse(s, "pic1,-1");
    parse(s, "pic2,-1");
    EXPECT_EQ(render(s, 0), std::vector<uint32_t>(size_t(WIDTH) * HEIGHT, 0x00445566u)) << "its own channel";
    EXPECT_NE(render(s, 1), std::vector<uint32_t>(size_t(WIDTH) * HEIGHT, 0x00445566u)) << "channel 1 from slot 1";
}

TEST_F(GenetronTest, KeysStepBothChoicesThroughChannelsAndPictures) {
    GenetronState s = fresh();
    key(genetron_source, 0, &s, 'W');
    key(genetron_source, 0, &s, 'W');
    EXPECT_EQ(s.pic1, 2) << "an empty list counts on without wrapping";
    pictures_of(0x010101u);  // three pictures
    s.pic1 = 2;
    key(genetron_source, 0, &s, 'W');
    // With three pictures the choices run from -4 to 2, the negative ones being channels. Stepping
    // up from 2 wraps to -4, and stepping down from -4 wraps back to 2.
    EXPECT_EQ(s.pic1, -4);
    key(genetron_source, 0, &s, 'Q');
    EXPECT_EQ(s.pic1, 2);
    key(genetron_source, 0, &s, 'X');
    EXPECT_EQ(s.pic1, -4);
    EXPECT_EQ(s.pic2, -4);
    key(genetron_source, 0, &s, 'Z');
    EXPECT_EQ(s.pic2, 2);
    key(genetron_source, 0, &s, 'A');
    EXPECT_EQ(s.pic2, 1);
    key(genetron_source, 0, &s, '3');
    // The digit keys count from one and the types from zero, so '3' selects type 2.
    EXPECT_EQ(s.type, 2);
    key(genetron_source, 0, &s, '1', true);
    // With the last argument set, the same kind of key press leaves the state alone.
    EXPECT_EQ(s.type, 2);
}

TEST_F(GenetronTest, TickScrollsWithOneWrapEachWay) {
    GenetronState s = fresh();
    // A cross value of 512 moves half a pixel a step. The wrap comes once the position passes 63,
    // not 64, and takes off the whole width: 62.75 + 0.5 = 63.25 becomes -0.75. Positions slightly
    // below zero are therefore valid after a tick.
    struct Case {
        const char* cross;
        float from;
        uint8_t steps;
        float to;
    } cases[] = {{"cross_x,512", 10.0f, 1, 10.5f}, {"cross_x,512", 63.0f, 2, 0.0f}, {"cross_x,-512", 0.0f, 1, 63.5f},
                 {"cross_x,512", 62.75f, 1, -0.75f}};
    for (const Case& c : cases) {
        parse(s, c.cross);
        s.pos_x = c.from;
        call(genetron_source, MSG_TICK, 0, &s, nullptr, nullptr, c.steps);
        EXPECT_FLOAT_EQ(s.pos_x, c.to) << c.cross << " from " << c.from;
    }
}

TEST_F(GenetronTest, ParameterLinesClampAndSaveBackTheSameLines) {
    pictures_of(0x010101u);
    GenetronState s = fresh();
    struct Case {
        const char* line;
        // A pointer to member lets one loop check a different field for each line. The cases share
        // one state, so the unknown name in the last row has to leave the 2 set by the rows before
        // it.
        int32_t GenetronState::*field;
        int32_t value;
    } cases[] = {{"len_x,0", &GenetronState::len_x, 1},         {"len_x,99", &GenetronState::len_x, 64},
                 {"len_y,40", &GenetronState::len_y, 32},        {"rot_time1,3", &GenetronState::rot_time1, 250},
                 {"rot_ang3,-999", &GenetronState::rot_ang3, -256}, {"rot_zrnd,0", &GenetronState::rot_zrnd, 1},
                 {"scale,5000", &GenetronState::scale, 1024},    {"type,7", &GenetronState::type, 2},
                 {"pic1,9", &GenetronState::pic1, 2},            {"pic2,-9", &GenetronState::pic2, -4},
                 {"pic1,tool\\grain", &GenetronState::pic1, 2},  {"pic1,nope", &GenetronState::pic1, 2}};
    for (const Case& c : cases) {
        parse(s, c.line);
        EXPECT_EQ(s.*c.field, c.value) << c.line;
    }
    EXPECT_TRUE(log_has("genetron: image nope not found"));
    // Saving writes whole pixels, so the fraction is lost: 12.75 is saved as 12 and loads as 12.0.
    // Only the second save can match the first exactly.
    s.pos_x = 12.75f;
    parse(s, "pos_y,999");
    parse(s, "keep_bg,0");
    parse(s, "col_g,77");
    const std::vector<std::string> saved = save_lines(genetron_source, &s);
    // An assertion and not an expectation, because the indices below reach 33 and would read past
    // the end of a shorter list.
    ASSERT_EQ(saved.size(), 34u);
    // A listed picture is saved by name and a channel by its number, so the saved line does not
    // depend on the picture's place in the list.
    EXPECT_EQ(saved[0], "pic1,tool\\grain");
    EXPECT_EQ(saved[1], "pic2,-4");
    EXPECT_EQ(saved[2], "keep_bg,0");
    EXPECT_EQ(saved[21], "pos_x,12");
    EXPECT_EQ(saved[22], "pos_y,47");
    EXPECT_EQ(saved[33], "col_b,0");
    GenetronState back = fresh();
    for (const std::string& line : saved) parse(back, line);
    EXPECT_EQ(save_lines(genetron_source, &back), saved);
    EXPECT_EQ(back.pos_x, 12.0f);
    parse(s, "pic1,-3");
    EXPECT_EQ(save_lines(genetron_source, &s)[0], "pic1,-3");
}
}  // namespace
