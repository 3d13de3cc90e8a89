// The mk-schm source: its motion types, keys, lines and the guards on its windows and tiles.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "gfx/resample.h"
#include "sources/picture/mkschm.h"
#include "tests/sources/picture/slot_frame_fixture.h"

namespace {
// Packs the position into the pixel, so a frame shows where each pixel was taken from. For y below
// 256 each position has its own value, and the high bit keeps even (0, 0) from looking like black.
uint32_t place(int32_t x, int32_t y) { return uint32_t(x) | uint32_t(y) << 16 | 0x01000000u; }

// Adds the source's messages to the slot frames of the base fixture. A test caches pictures and
// calls load(), sets time_now, then lets tick() move the state and render_slot() draw it. Motion
// depends on the clock, so the time has to be set before the tick.
class MkschmTest : public SlotFrameTest {
protected:
    void TearDown() override {
        mkschm_pictures.reset_for_test();
        // fresh() hands out what this global holds, so it is cleared along with the list to keep
        // one test's values out of the next.
        mkschm_block = MkschmState{};
        SlotFrameTest::TearDown();
    }
    MkschmState fresh() {
        MkschmState s{};
        call(mkschm_source, MSG_DEFAULTS, 0, &s);
        return mkschm_block;
    }
    void parse(MkschmState& s, const std::string& line) { call(mkschm_source, MSG_PARSE, 0, &s, nullptr, line.c_str()); }
    // Applies the lines in the order given, so a later line for the same key wins.
    void parse(MkschmState& s, std::initializer_list<const char*> lines) {
        for (const char* line : lines) parse(s, line);
    }
    void load() {
        ModuleCall c;
        c.module_name = "mk-schm";
        mkschm_source(MSG_POSTLOAD, &c);
    }
    void tick(MkschmState& s) { call(mkschm_source, MSG_TICK, 0, &s); }
};

TEST_F(MkschmTest, ListsColourCachePicturesOfOthersAndRoundTripsItsLines) {
    cached("a\\grey", "a", 8, 8, PICTURE_GREY, place);
    cached("mk\\own", "mkscheme", 8, 8, PICTURE_COLOR, place);
    cached("a\\one", "a", 8, 8, PICTURE_COLOR, place);
    cached("mk-schm\\two", "mk-schm", 300, 5, PICTURE_COLOR, place);
    load();
    // The grey picture and the one of group mkscheme are left out. The group mk-schm is not, and
    // neither is a picture whose size differs from the screen's. That leaves a\one at index 0 and
    // mk-schm\two at 1.
    ASSERT_EQ(mkschm_pictures.size(), 2);
    // Set before fresh(), because the defaults record the current time as the start time.
    time_now.store(777);
    MkschmState s = fresh();
    EXPECT_EQ(s.start_time, 777);
    EXPECT_EQ(save_lines(mkschm_source, &s),
              (std::vector<std::string>{"v1,10", "v2,10", "v3,0", "v4,640", "v5,640", "v6,1000", "v7,2000", "v8,1000",
                                        "v9,2000", "scheme,a\\one", "type,0", "keep_bg,1"}));
    parse(s, {"v4,-3", "v9,200000", "type,100001", "keep_bg,7", "scheme,mk-schm\\two"});
    EXPECT_EQ(s.v4, 0);
    EXPECT_EQ(s.v9, 100000);
    // Types are held to 100000, far above the last type with a motion, so drawing has to cope with
    // numbers it has no case for.
    EXPECT_EQ(s.type, 100000);
    EXPECT_EQ(s.keep_bg, 1);
    EXPECT_EQ(s.scheme, 1);
    parse(s, "scheme,mk\\own");  // cached, but not listed
    // A name that is not in the list is logged and leaves the choice as it was, whereas a number
    // out of range is clamped to the nearest end.
    EXPECT_EQ(s.scheme, 1);
    EXPECT_TRUE(log_has("MK-Scheme: image mk\\own not found"));
    parse(s, "scheme,-9");
    EXPECT_EQ(s.scheme, -4);
    const std::vector<std::string> lines = save_lines(mkschm_source, &s);
    // Starts from the defaults and not from s, so each value that was changed has to come back
    // through its line.
    MkschmState copy = fresh();
    for (const std::string& line : lines) parse(copy, line);
    EXPECT_EQ(save_lines(mkschm_source, &copy), lines);
}

TEST_F(MkschmTest, KeysWrapSchemeAndType) {
    for (const char* name : {"a\\0", "a\\1", "a\\2", "a\\3", "a\\4"}) cached(name, "a", 4, 4, PICTURE_COLOR, place);
    load();
    MkschmState s = fresh();
    const struct {
        // One table serves both fields. Five pictures make the schemes run from -4 to 4, and
        // channels and pictures form one range without a gap: down from 0 is -1. Types wrap
        // between 0 and 6.
        int32_t MkschmState::*field;
        int32_t from;
        uint8_t key;
        int32_t to;
    } steps[] = {{&MkschmState::scheme, -4, 'Q', 4}, {&MkschmState::scheme, 4, 'W', -4},
                 {&MkschmState::scheme, 0, 'Q', -1}, {&MkschmState::type, 6, 'X', 0},
                 {&MkschmState::type, 0, 'Z', 6},    {&MkschmState::type, 3, 'X', 4}};
    for (const auto& step : steps) {
        s.*step.field = step.from;
        key(mkschm_source, 0, &s, step.key);
        EXPECT_EQ(s.*step.field, step.to) << step.from << " " << step.key;
    }
}

TEST_F(MkschmTest, AnEmptyListClampsNumbersLogsNamesAndDoesNotMove) {
    MkschmState s = fresh();
    parse(s, "scheme,2");
    // The upper limit is the list size less one. With no pictures that is -1, so the number 2
    // lands on a channel and not on a missing index 0.
    EXPECT_EQ(s.scheme, -1);
    parse(s, "scheme,some\\name");
    EXPECT_EQ(s.scheme, -1);
    EXPECT_TRUE(log_has("MK-Scheme: image some\\name not found"));
    for (int32_t type : {0, 1, 3, 4, 5}) {
        s.type = type;
        // The whole state is compared after the tick, so a write to any field shows, not just one
        // to the positions.
        const MkschmState before = s;
        time_now.store(4321);
        tick(s);
        EXPECT_EQ(std::memcmp(&before, &s, sizeof s), 0) << type;
    }
}

TEST_F(MkschmTest, OwnChannelGivesBlackAndTypesTwoAndPastSixKeepTheFrame) {
    cached("a\\pic", "a", WIDTH, HEIGHT, PICTURE_COLOR, place);
    load();
    MkschmState s = fresh();
    s.scheme = -2;
    fill_slot(1, [](int32_t, int32_t) { return 0x445566u; });
    std::vector<uint32_t> frame = render_slot(mkschm_source, &s, 1);
    // The slot was filled with 0x445566 first, so black here was written by the source and not
    // left over.
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uint32_t p) { return p == 0; }));
    s.scheme = 0;
    for (int32_t type : {2, 7, 100000}) {
        s.type = type;
        // Filled again for each type, so that a type that does draw cannot hide behind the pass
        // before it.
        fill_slot(0, [](int32_t, int32_t) { return 0x445566u; });
        frame = render_slot(mkschm_source, &s);
        EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uint32_t p) { return p == 0x445566u; })) << type;
    }
}

TEST_F(MkschmTest, TypeZeroScrollsByTheSubtrahendAndWraps) {
    cached("a\\pic", "a", WIDTH, HEIGHT, PICTURE_COLOR, place);
    load();
    MkschmState s = fresh();
    // With v1 and v3 both 0 the tick has nothing to add or take off, so the position holds at 7
    // whatever the clock says.
    parse(s, {"v1,0", "v3,0", "v4,0", "v5,0"});
    s.pos1 = 7;
    for (int32_t t : {100, 2000, 33333}) {
        time_now.store(t);
        tick(s);
        EXPECT_EQ(s.pos1, 7);
    }
    parse(s, "v3,5");
    // From 7 the ticks give 2, then -3, which wraps to 45, then 40.
    for (int32_t want : {2, HEIGHT - 3, HEIGHT - 8}) {  // five rows a tick, wrapping at the height
        tick(s);
        EXPECT_EQ(s.pos1, want);
    }
    const std::vector<uint32_t> frame = render_slot(mkschm_source, &s);
    // At position 40 row 7 shows the picture's last row, 47, and row 8 its first, so these two
    // rows sit on either side of the seam.
    for (int32_t y : {0, 7, 8, 47}) EXPECT_EQ(frame[size_t(y) * WIDTH + 3], place(3, (y + s.pos1) % HEIGHT)) << y;
}

TEST_F(MkschmTest, ZeroPeriodsAndDivisorsActAsOne) {
    cached("a\\pic", "a", 100, 80, PICTURE_COLOR, place);
    load();
    for (int32_t type : {0, 1, 3, 4, 5, 6}) {
        // Two states that differ only in 0 against 1 for the listed keys. Equal positions, windows
        // and frames then mean that a zero acts as a one and is not divided by.
        MkschmState zero = fresh(), one = fresh();
        for (const char* key : {"v2", "v4", "v6", "v7", "v8"}) {
            parse(zero, std::string(key) + ",0");
            parse(one, std::string(key) + ",1");
        }
        zero.type = one.type = type;
        if (type == 6) parse(zero, {"v2,1", "v3,2"}), parse(one, {"v2,1", "v3,2"});  // type 6: v2 columns, v3 rows
        time_now.store(12345);
        tick(zero);
        tick(one);
        const std::vector<uint32_t> a = render_slot(mkschm_source, &zero), b = render_slot(mkschm_source, &one);
        EXPECT_EQ(zero.pos1, one.pos1) << type;
        EXPECT_EQ(zero.win_w, one.win_w) << type;
        EXPECT_EQ(a, b) << type;
    }
}

TEST_F(MkschmTest, TypeOneShowsAScreenSizePictureWholeAndFillsInPeriodNine) {
    const Picture* p = cached("a\\pic", "a", WIDTH, HEIGHT, PICTURE_COLOR, place);
    load();
    MkschmState s = fresh();
    parse(s, {"type,1", "v9,0"});
    time_now.store(2500);
    tick(s);
    // The tick writes the replacement period into the state itself, so saving afterwards gives
    // 1000 and no longer the 0 that was parsed.
    EXPECT_EQ(s.v9, 1000);
    EXPECT_EQ(save_lines(mkschm_source, &s)[8], "v9,1000");
    EXPECT_EQ(s.win_w, WIDTH);
    EXPECT_EQ(s.win_h, HEIGHT);
    const std::vector<uint32_t> frame = render_slot(mkschm_source, &s);
    // The whole picture resampled to the screen.
    std::vector<uint32_t> whole(frame.size());
    // The expected frame goes through the resampler even though the sizes match, so any rounding
    // it does is the same on both sides.
    resample_bilinear(whole.data(), WIDTH, HEIGHT, reinterpret_cast<const uint32_t*>(p->pixels), WIDTH, HEIGHT, WIDTH);
    EXPECT_EQ(frame, whole);
}

// Windows whose corner or size leave the picture are held inside it: ASan sees every read.
TEST_F(MkschmTest, WindowsStayInsideThePicture) {
    // One picture is smaller than the 64 x 48 screen both ways, the other narrow but far taller,
    // so windows can overrun in either direction.
    cached("a\\small", "a", 20, 10, PICTURE_COLOR, place);
    cached("a\\tall", "a", 10, 400, PICTURE_COLOR, place);
    load();
    for (int32_t scheme : {0, 1})
        for (int32_t type : {1, 3, 4, 5})
            for (int32_t t : {0, 250, 500, 750, 999}) {
                // A new state for each combination, so that no position or window carries over
                // from another type or time.
                MkschmState s = fresh();
                s.scheme = scheme, s.type = type;
                parse(s, {"v4,100000", "v5,100000", "v2,1000", "v8,4000"});
                time_now.store(t);
                tick(s);
                // Moved after the tick, which sets the window, so the bad corner reaches the
                // drawing as it is.
                s.win_x -= 5;  // a corner off the picture
                s.win_y += 3;
                render_slot(mkschm_source, &s);
            }
    // A window of zero draws nothing: the frame keeps what it held.
    MkschmState s = fresh();
    // The corner (10, 5) lies inside the 20 x 10 picture and the height is valid, so the zero
    // width alone is what stops the drawing.
    s.type = 5, s.pos1 = 10, s.pos2 = 5, s.win_w = 0, s.win_h = 4;
    fill_slot(0, [](int32_t, int32_t) { return 0x777777u; });
    const std::vector<uint32_t> frame = render_slot(mkschm_source, &s);
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uint32_t p) { return p == 0x777777u; }));
}

TEST_F(MkschmTest, TypeSixDrawsTwelveTilesCentredInTheirCells) {
    // Each 20 x 20 tile has one flat colour: green 40 to 160 by column, blue 40 to 120 by row.
    // Flat tiles keep the centre pixel's value independent of how large the tile is drawn.
    cached("a\\pic", "a", 80, 60, PICTURE_COLOR,
           [](int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x / 20 + 1) * 40 << 8 | uint32_t(y / 20 + 1) * 40; });
    load();
    MkschmState s = fresh();
    // For this type v2 and v3 are the columns and rows, which divides the 64 x 48 screen into
    // cells of 16 x 16.
    parse(s, {"type,6", "v1,256", "v2,4", "v3,3"});
    // Cells of 16 x 16; every tile covers its cell's middle and shows its own tile of the
    // picture (column i + 1 in green, row j + 1 in blue, each 40 a step; the resampler's weights
    // lose a few).
    for (int32_t t : {0, 333, 1500}) {
        time_now.store(t);
        // Cleared before each time, so a tile that is not drawn leaves 0 and cannot pass on the
        // previous frame's colours.
        fill_slot(0, [](int32_t, int32_t) { return 0u; });
        const std::vector<uint32_t> frame = render_slot(mkschm_source, &s);
        for (int32_t j = 0; j < 3; ++j)
            for (int32_t i = 0; i < 4; ++i) {
                // The middle of cell (i, j): for i 2 and j 1 it is pixel (40, 24), where green 120
                // and blue 80 are expected. Tiles differ by 40 and the tolerance is 4, so a
                // neighbouring tile cannot pass.
                const uint32_t centre = frame[size_t(j * 16 + 8) * WIDTH + i * 16 + 8];
                EXPECT_NEAR(double((centre >> 8) & 255), (i + 1) * 40, 4) << t << ": " << i << "," << j;
                EXPECT_NEAR(double(centre & 255), (j + 1) * 40, 4) << t << ": " << i << "," << j;
            }
    }
    // One huge tile is held to the scratch frame's size.
    parse(s, {"v1,100000", "v2,1", "v3,1"});
    for (int32_t t : {0, 100, 250, 400}) {
        time_now.store(t);
        render_slot(mkschm_source, &s);
    }
}

TEST_F(MkschmTest, GoldenFrames) {
    cached("a\\pic", "a", 90, 70, PICTURE_COLOR, [](int32_t x, int32_t y) { return uint32_t(x * 2654435761u ^ y * 40503u); });
    load();
    for (int32_t type : {0, 1, 3, 4, 5, 6}) {
        MkschmState s = fresh();
        s.type = type;
        // Type 6 takes its grid from v2 and v3, and the default v3 is 0, so it gets a grid of its
        // own here.
        if (type == 6) parse(s, {"v1,256", "v2,4", "v3,3"});
        std::vector<uint32_t> frame;
        // Five ticks, from 1000 to 3000. Positions and the slot's frame carry over from one to the
        // next and only the last frame is hashed, so changing the number or spacing of the ticks
        // can change the value.
        for (int32_t t = 1000; t <= 3000; t += 500) {
            time_now.store(t);
            tick(s);
            frame = render_slot(mkschm_source, &s);
        }
        // Indexed by type. The entry for type 2 is a filler that is never compared, since the loop
        // leaves that type out.
        static const uint64_t golden[] = {2385626734627689027ull, 942791259602088625ull,  0,
                                          15653847018847649240ull, 9766042914444423917ull, 6517853019088545257ull,
                                          1170579174443585264ull};
        EXPECT_EQ(hash_of(frame), golden[type]) << type;
    }
}
}  // namespace
