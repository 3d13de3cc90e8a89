// The picmaze source: walkers that bounce, strips of two pictures, lines, rings and lines.
#include <algorithm>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "platform/crt_rand.h"
#include "sources/picture/picmaze.h"
#include "tests/sources/picture_fixture.h"

namespace {
// Feeds the picmaze source hand-made pictures through its messages and checks where walkers go,
// which pixels change and what is saved. Pictures must be cached before the post-load message,
// which fills the list that choices such as "pic2,1" index. A state then comes from the defaults
// message, is altered by parsed lines or direct field writes, and is handed to tick and render.
// That list and the clock outlive a single state, so tests set the time they need and the teardown
// empties the list.
uint32_t first(int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x * 3) << 16 | uint32_t(y * 5); }
// The blue byte is a constant 7, which is no multiple of 5, so a pixel from here cannot be
// mistaken for one from first while y * 5 fits in a byte.
uint32_t second(int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x + y) << 8 | 7u; }

class PicmazeTest : public PictureSourceTest {
protected:
    void TearDown() override {
        picmaze_pictures.reset_for_test();
        PictureSourceTest::TearDown();
    }
    // The defaults are read back from picmaze_block, not from the zeroed state passed in;
    // returning by value gives the test its own copy to change.
    PicmazeState fresh(int slot = 0) {
        PicmazeState s{};
        call(picmaze_source, MSG_DEFAULTS, slot, &s);
        return picmaze_block;
    }
    void parse(PicmazeState& s, const std::string& line) { call(picmaze_source, MSG_PARSE, 0, &s, nullptr, line.c_str()); }
    void load() {
        ModuleCall c;
        c.module_name = "picmaze";
        picmaze_source(MSG_POSTLOAD, &c);
    }
    // The dim grey prefill stands for what lies under the source: pixels still 0x00202020 were not
    // drawn, and dimming shows as a darker grey.
    std::vector<uint32_t> render(PicmazeState& s, int slot = 0) {
        std::vector<uint32_t> frame(size_t(screen_width) * screen_height, 0x00202020);
        call(picmaze_source, MSG_RENDER, slot, &s, frame.data());
        return frame;
    }
};

// Each walker starts one pixel inside an edge and faces it. Five steps from x 62 would reach 67,
// so the walk has to hold it at 63 and begin a new run. The new direction and length are random,
// hence forty seeds per edge.
TEST_F(PicmazeTest, WalkersLeavingTheScreenStayOnTheEdgeAndNeverTurnBackOut) {
    struct Case {
        int32_t x, y, dir, outward;
    } cases[] = {{WIDTH - 2, 10, 0, 0}, {1, 10, 1, 1}, {10, HEIGHT - 2, 2, 2}, {10, 1, 3, 3}};
    PicmazeState s = fresh();
    for (const Case& c : cases)
        for (uint32_t seed = 0; seed < 40; ++seed) {
            crt_srand(seed);
            PicmazeWalker& w = s.walkers[0];
            // The run's origin and the current place are set together, because the position is
            // worked out from run_x, run_y and the time since run_start.
            w.run_x = w.x = c.x, w.run_y = w.y = c.y, w.dir = c.dir, w.run_start = 0, w.step_ms = 1, w.run_steps = 100;
            picmaze_walk(s, 5);
            EXPECT_TRUE(w.x == 0 || w.x == WIDTH - 1 || w.y == 0 || w.y == HEIGHT - 1) << c.dir;
            EXPECT_NE(w.dir, c.outward) << c.dir << " seed " << seed;
            EXPECT_EQ(w.run_start, 5);
            EXPECT_GE(w.run_steps, 7);
            EXPECT_LT(w.run_steps, 7 + 66);
        }
    // Within its run a walker moves one pixel a step from the run's start.
    PicmazeWalker& w = s.walkers[1];
    // At 161 the run is 61 ms old, which is three whole steps of 20 ms: y goes from 20 to 23.
    // Three steps are fewer than ten, so the run is not restarted.
    w.run_x = w.x = 20, w.run_y = w.y = 20, w.dir = 2, w.run_start = 100, w.step_ms = 20, w.run_steps = 10;
    picmaze_walk(s, 161);
    EXPECT_EQ(w.y, 23);
    EXPECT_EQ(w.run_start, 100);
}

TEST_F(PicmazeTest, StripsShowTheFirstPictureAcrossAndTheSecondDownAtTheDefaults) {
    cached("tool\\a", "tool", WIDTH, HEIGHT, PICTURE_COLOR, first);
    cached("tool\\b", "tool", WIDTH, HEIGHT, PICTURE_COLOR, second);
    load();
    PicmazeState s = fresh();
    for (const char* line : {"pic2,1", "slides,2", "keep_bg,0"}) parse(s, line);
    s.walkers[0].x = 10, s.walkers[0].y = 10, s.walkers[0].dir = 0;
    s.walkers[1].x = 30, s.walkers[1].y = 30, s.walkers[1].dir = 3;
    const std::vector<uint32_t> frame = render(s);
    // Strips lie across the walking direction: walker 0 moves along x and draws down column 10,
    // walker 1 moves along y and draws along row 30. The picture is read one row below the screen
    // row, so screen (10, 10) shows first(10, 11), which is 0x1E0037.
    for (int32_t k = 0; k < 10; ++k) {
        EXPECT_EQ(frame[(10 + k) * WIDTH + 10] & 0xFFFFFF, first(10, 11 + k) & 0xFFFFFF) << k;
        EXPECT_EQ(frame[30 * WIDTH + 30 + k] & 0xFFFFFF, second(30 + k, 31) & 0xFFFFFF) << k;
    }
    EXPECT_EQ(frame[20 * WIDTH + 10], 0x00202020u);  // the strip is ten pixels long
    EXPECT_EQ(s.walkers[0].length, 10);
}

TEST_F(PicmazeTest, NothingDrawnStillDimsAndKeeps) {
    cached("tool\\a", "tool", WIDTH, HEIGHT, PICTURE_COLOR, first);
    load();
    PicmazeState s = fresh();
    parse(s, "keep_bg,0");
    parse(s, "type,2");
    parse(s, "overlay,1");
    EXPECT_EQ(render(s), std::vector<uint32_t>(WIDTH * HEIGHT, 0x00202020));
    parse(s, "type,0");
    parse(s, "slides,0");
    parse(s, "levels,128");
    // With no walkers the level still applies: 0x20 at 128 becomes 0x10 in each colour byte.
    EXPECT_EQ(render(s)[0] & 0xFFFFFF, 0x00101010u);
    parse(s, "slides,80");
    parse(s, "pic1,-2");
    parse(s, "overlay,0");
    parse(s, "levels,255");
    // Choice -2 is the second mixer channel, which is slot 1 itself, so there is no picture to
    // show, and level 255 leaves the frame as it was.
    EXPECT_EQ(render(s, 1), std::vector<uint32_t>(WIDTH * HEIGHT, 0x00202020));
}

// No pixels are compared; the test passes by getting through the frames. The pictures are one
// larger and one smaller than the screen, so reads are tried against both kinds of bounds.
TEST_F(PicmazeTest, ZeroDivisorsAndBothTypesDrawWithoutFault) {
    cached("tool\\a", "tool", WIDTH * 2, HEIGHT * 2, PICTURE_COLOR, first);
    cached("tool\\b", "tool", 10, 10, PICTURE_COLOR, second);
    load();
    PicmazeState s = fresh();
    for (const char* line : {"v4,0", "v5,0", "v7,0", "v10,0", "v14,0", "v15,0", "v13,100000", "v16,100000",
                             "v6,100000", "v9,100000", "mid,1", "skew,1", "overlay,1", "slides,255", "pic2,1", "v1,300", "v2,300"})
        parse(s, line);
    s.len_jitter = 50;
    for (int32_t type : {0, 1}) {
        s.type = type;
        for (int32_t t = 0; t < 400; t += 40) {
            time_now.store(t);
            call(picmaze_source, MSG_TICK, 0, &s);
            render(s);
        }
    }
}

// Walkers in a cluster ring every pair of them, up to a bound a frame can afford: the default 80
// walkers all their pairs, 255 (the most) as many.
TEST_F(PicmazeTest, RingsOfAClusterStopAtTheirBound) {
    for (const int32_t slides : {2, 80, 255}) {
        SCOPED_TRACE(slides);
        PicmazeState s = fresh();
        parse(s, "overlay,1");
        parse(s, "slides," + std::to_string(slides));
        // Rows of sixteen neighbouring pixels keep the walkers close together while giving each a
        // place of its own.
        for (int32_t i = 0; i < PICMAZE_WALKERS; ++i)
            s.walkers[i].x = 20 + i % 16, s.walkers[i].y = 10 + i / 16;
        std::vector<uint32_t> frame(size_t(screen_width) * screen_height, 0);
        // A pair counts once from either end: 2 walkers give 2 rings, 80 give 6320, and 255 would
        // give 64770 without the bound.
        EXPECT_EQ(picmaze_draw_rings(s, frame.data()), std::min(slides * (slides - 1), PICMAZE_RINGS_MAX));
    }
}

TEST_F(PicmazeTest, KeysAndSavedLines) {
    cached("tool\\a", "tool", 4, 4, PICTURE_COLOR, first);
    cached("tool\\b", "tool", 4, 4, PICTURE_COLOR, second);
    load();
    PicmazeState s = fresh();
    key(picmaze_source, 0, &s, 'Z');
    EXPECT_EQ(s.pic1, -1);
    EXPECT_EQ(s.pic2, -1);
    key(picmaze_source, 0, &s, 'W');
    EXPECT_EQ(s.pic1, 0);
    // Out-of-range values are held, not refused: slides 300 becomes 255 and levels -3 becomes 0.
    for (const char* line : {"pic2,tool\\b", "slides,300", "v3,5", "v16,9", "mid,1", "type,1", "levels,-3", "col_b,1"})
        parse(s, line);
    EXPECT_EQ(s.slides, 255);
    EXPECT_EQ(s.levels, 0);
    const std::vector<std::string> lines = save_lines(picmaze_source, &s);
    ASSERT_EQ(lines.size(), 28u);
    // A listed picture is saved by its cache name, although the state holds an index.
    EXPECT_EQ(lines[1], "pic2,tool\\b");
    EXPECT_EQ(lines[19], "mid,1");
    PicmazeState back = fresh();
    for (const std::string& line : lines) parse(back, line);
    EXPECT_EQ(save_lines(picmaze_source, &back), lines);
}

TEST_F(PicmazeTest, GoldenFrames) {
    cached("tool\\a", "tool", WIDTH + 20, HEIGHT + 10, PICTURE_COLOR, first);
    cached("tool\\b", "tool", WIDTH, HEIGHT, PICTURE_COLOR, second);
    load();
    // One running hash covers both types and all their frames, xor then multiply for each pixel
    // with 64-bit wrap-around, so pixel order and frame order count too.
    uint64_t hash = 1469598103934665603ull;
    for (int32_t type : {0, 1}) {
        // Reseeding before the defaults starts both types from the same point of the random
        // sequence.
        crt_srand(3);
        PicmazeState s = fresh();
        for (const char* line : {"pic2,1", "slides,40", "v9,8", "v11,200", "v10,700", "overlay,1", "v1,128", "v2,200"}) parse(s, line);
        s.type = type;
        for (int32_t t = 0; t < 600; t += 40) {
            time_now.store(t);
            call(picmaze_source, MSG_TICK, 0, &s);
            for (uint32_t p : render(s)) hash = (hash ^ p) * 1099511628211ull;
        }
    }
    EXPECT_EQ(hash, 2891868514471851840ull);
}
}  // namespace
